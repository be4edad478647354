/*
 * Builds button tests on StyleResourceFixture by registering the kit classes and loading the style
 * below. Buttons are placed on the fixture's form, and mouse and key input goes to the form's
 * handlers, so the form picks the control that receives each event.
 */
#pragma once
// Kit buttons in a form on the test clock, with a button style whose background takes its fill from
// "test.fill.clr" through a state selector, and mouse and keys through the form's own dispatch.

#include "StyleResourceTestSupport.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Objects.h"

#include <string>

namespace vx::test {

// A layout with StyleName 'vx.button.style', 80 x 24. Its background rectangle gets its Fill from
// the selector. It also holds a centred, auto-sized row made of a 16 x 16 glyph, the text and a 1
// x 20 spacer.
inline const char* const TestButtonStyle = R"(
object vx_button_style: TLayout
  StyleName = 'vx.button.style'
  Width = 80
  Height = 24
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
    object fill: TvxStyleResourceSelector
      PropertyName = 'Fill'
      StyleLookup = 'test.fill.clr'
    end
  end
  object layoutmain: TvxStyledLayout
    StyleName = 'layoutmain'
    Align = Center
    AutoSize = True
    object glyphstyle: TvxGlyph
      StyleName = 'glyphstyle'
      Align = Left
      Width = 16
      Height = 16
    end
    object text: TText
      StyleName = 'text'
      Align = Left
      AutoSize = True
    end
    object height_fix: TLayout
      StyleName = 'height_fix'
      Align = Left
      Width = 1
      Height = 20
    end
  end
end
)";

struct ButtonFixture : StyleResourceFixture {
    void SetUp() override {
        // The base set-up runs first. The three Initialize calls come before LoadStyles, whose
        // text names kit classes such as TvxStyledLayout and TvxGlyph.
        StyleResourceFixture::SetUp();
        InitializeLayouts();
        InitializeGlyph();
        InitializeButtons();
        LoadStyles(TestButtonStyle);
    }
    void TearDown() override {
        // The form, and the buttons it owns, go first. The objects released on the way are then
        // freed, all before the base fixture tears down.
        Form.reset();
        tk::TFmxObject::FreeReleasedObjects();
        StyleResourceFixture::TearDown();
    }
    template <class B = TvxButton> B* AddButton(float x, float y, const std::string& text = "OK") {
        auto* button = AddChild<B>(Form.get(), {x, y, 80, 24});
        button->SetText(text);
        // Applying the lookup at once lets FillOf find 'background' straight after AddButton
        // returns.
        button->ApplyStyleLookup();
        return button;
    }
    void Move(float x, float y) { Form->MouseMove(0, x, y); }
    // The shift defaults to ssLeft, so the left button reads as held during the press. Up passes
    // an empty state.
    void Down(float x, float y, tk::TShiftState shift = tk::ssLeft) {
        Form->MouseDown(tk::TMouseButton::mbLeft, shift, x, y);
    }
    void Up(float x, float y) { Form->MouseUp(tk::TMouseButton::mbLeft, 0, x, y); }
    // A whole click, then long enough for the next press to count.
    void ClickAt(float x, float y) {
        Move(x, y);
        Down(x, y);
        Up(x, y);
        Advance(400);
    }
    void Key(uint16_t key, char32_t keyChar = 0, tk::TShiftState shift = 0) {
        Form->KeyDown(key, keyChar, shift);
    }
    // Reads the fill colour of the applied style's 'background' rectangle. The result is 0 when no
    // such resource is found.
    static tk::TAlphaColor FillOf(const tk::TStyledControl& button) {
        tk::TRectangle* background = nullptr;
        return button.FindStyleResource("background", background) ? background->Fill()->Color() : 0;
    }
};

} // namespace vx::test
