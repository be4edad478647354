#pragma once
// A form with the kit's edit on small styles of its own, driven through the form's dispatch of keys
// and mouse presses, with a test clock for the style animations.

#include "tests/support/AddChild.h"
#include "uikit/VX.Edit.Style.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include "runtime/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vx::test {

// Colours the styles use, far apart so that probes can tell them by a channel.
inline constexpr tk::TAlphaColor EditFill = 0xFFFFFFFF;
inline constexpr tk::TAlphaColor EditText = 0xFF000000;
inline constexpr tk::TAlphaColor SelectionFill = 0xFF0000FF;
inline constexpr tk::TAlphaColor SelectedText = 0xFFFF0000;
inline constexpr tk::TAlphaColor PromptText = 0xFF00A000;
inline constexpr tk::TAlphaColor FormFill = 0xFF000000;

// The text and selection colours of the edit styles.
inline const std::string EditBrushes = R"(  object foreground: TBrushObject
    StyleName = 'foreground'
    Brush.Color = xFF000000
  end
  object selection: TBrushObject
    StyleName = 'selection'
    Brush.Color = xFF0000FF
  end
)";

// A style with the parts the edit looks for, and `selectedText` as its "foreground.selection".
inline std::string PlainEditStyle(const std::string& name, const std::string& selectedText) {
    std::string objectName = name;
    std::replace(objectName.begin(), objectName.end(), '.', '_');
    return "object " + objectName + ": TLayout\n  StyleName = '" + name + R"('
  object background: TRectangle
    StyleName = 'background'
    Align = Client
    Fill.Color = xFFFFFFFF
  end
  object content: TLayout
    StyleName = 'content'
    Align = Client
    Margins.Left = 4
  end
)" + EditBrushes +
           selectedText + "end\n";
}

// "vx.edit.style" as the book has it (frame animated on focus, prompt, selection colours);
// "edit.noseltext.style" lacks "foreground.selection", "edit.gradient.style" has a gradient there.
inline std::string EditStyles() {
    return R"(
object vxedit: TLayout
  StyleName = 'vx.edit.style'
  Size.Width = 100
  Size.Height = 22
  object background: TRectangle
    StyleName = 'background'
    Align = Client
    Fill.Color = xFFFFFFFF
    Stroke.Color = xFF646464
    object framed: TFloatAnimation
      PropertyName = 'Stroke.Thickness'
      StartValue = 1
      StopValue = 2
      Duration = 0.1
      Trigger = 'IsFocused=true'
      TriggerInverse = 'IsFocused=false'
    end
  end
  object content: TLayout
    StyleName = 'content'
    Align = Client
    Margins.Left = 4
    Margins.Top = 3
    Margins.Right = 3
    Margins.Bottom = 3
  end
  object textprompt: TText
    StyleName = 'textprompt'
    Align = Client
    TextSettings.HorzAlign = Leading
    TextSettings.FontColor = xFF00A000
  end
)" + EditBrushes +
           R"(  object selectedtext: TBrushObject
    StyleName = 'foreground.selection'
    Brush.Color = xFFFF0000
  end
end
)" + PlainEditStyle("edit.noseltext.style", "") +
           PlainEditStyle("edit.gradient.style", R"(  object selectedtext: TBrushObject
    StyleName = 'foreground.selection'
    Brush.Kind = Gradient
    Brush.Color = xFFFF0000
  end
)");
}

struct KitEditFixture : ::testing::Test {
    void SetUp() override {
        tk::InitializeToolkit();
        InitializeEdit();
        tk::SetClock([this] { return Now; });
        Book.LoadFromText(EditStyles());
        Form->SetStyleBook(&Book);
        Form->SetClientSize({300, 100});
        Form->Fill()->SetColor(FormFill);
        Edit = AddChild<TvxEdit>(Form.get(), {10, 10, 200, 24});
        Edit->TextSettings()->Font()->SetSize(16);
        Other = AddChild<TvxEdit>(Form.get(), {10, 50, 200, 24});
        Paint();
    }
    void TearDown() override {
        Form.reset();
        tk::SetClock(nullptr);
    }
    TvxStyledEdit& Presentation() {
        auto* p = dynamic_cast<TvxStyledEdit*>(Edit->EnsurePresentation());
        EXPECT_TRUE(p) << "the kit's edit shows the kit's presentation";
        return *p;
    }
    TvxTextEditor& Editor() { return Presentation().TextEditor(); }
    void Paint() { Form->PaintTo(Shot); }
    void Advance(double ms) {
        for (double done = 0; done < ms; done += tk::TAnimation::TimerInterval) {
            Now += tk::TAnimation::TimerInterval;
            tk::TTimer::ProcessTimers();
        }
    }
    // A key as the window delivers it: down, then up.
    void Key(uint16_t key, tk::TShiftState shift = 0, char32_t ch = 0) {
        uint16_t k = key;
        char32_t c = ch;
        Form->KeyDown(k, c, shift);
        k = key;
        c = ch;
        Form->KeyUp(k, c, shift);
    }
    void Type(const std::string& text) {
        for (char32_t c : Utf8ToUtf32(text))
            Key(0, 0, c);
    }
    // The form point of the boundary before the character at `position`, halfway down the edit.
    tk::TPointF PointAt(int position) {
        Paint();
        return Edit->LocalToAbsolute({Editor().PositionToX(position), 12});
    }
    void Press(const tk::TPointF& p, tk::TShiftState shift = 0) {
        Form->MouseDown(tk::TMouseButton::mbLeft, shift | tk::ssLeft, p.X, p.Y);
    }
    void Release(const tk::TPointF& p) { Form->MouseUp(tk::TMouseButton::mbLeft, 0, p.X, p.Y); }
    void Click(const tk::TPointF& p) {
        Press(p);
        Release(p);
    }
    // Pixels of the edit's content area for which `match` holds.
    template <class TMatch> int CountInContent(TMatch match) {
        Paint();
        const tk::TRectF content = Editor().ContentRect();
        const tk::TPointF origin = Edit->LocalToAbsolute(content.TopLeft());
        int count = 0;
        for (int y = int(origin.Y); y < int(origin.Y + content.Height()); ++y)
            for (int x = int(origin.X); x < int(origin.X + content.Width()); ++x)
                if (match(Shot.Pixel(x, y))) ++count;
        return count;
    }

    double Now = 10000;
    tk::TStyleBook Book{nullptr};
    std::unique_ptr<tk::TForm> Form{new tk::TForm(nullptr)};
    TvxEdit* Edit = nullptr;
    TvxEdit* Other = nullptr;
    tk::TBitmap Shot;
};

// Channel tests for the probes: mostly one colour, allowing the blend at glyph edges.
inline int Red(tk::TAlphaColor c) {
    return (c >> 16) & 0xFF;
}
inline int Green(tk::TAlphaColor c) {
    return (c >> 8) & 0xFF;
}
inline int Blue(tk::TAlphaColor c) {
    return c & 0xFF;
}
inline bool IsReddish(tk::TAlphaColor c) {
    return Red(c) - std::max(Green(c), Blue(c)) > 100;
}
inline bool IsDark(tk::TAlphaColor c) {
    return Red(c) < 80 && Green(c) < 80 && Blue(c) < 80;
}
inline bool IsGreenish(tk::TAlphaColor c) {
    return Green(c) - std::max(Red(c), Blue(c)) > 60;
}

} // namespace vx::test
