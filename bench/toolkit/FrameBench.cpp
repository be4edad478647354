// Frame time of the toolkit: a 500 x 452 form of 300 styled controls in nested layouts, laid out and
// painted offscreen; prints the median milliseconds per frame against the 8 ms target. Then the
// pointer moves between two buttons and each frame repaints only the dirty region of the hover
// change (target 1 ms).

#include "bench/BenchSupport.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace tk;

namespace {

constexpr int FrameRuns = 200, WarmUpFrames = 20;
constexpr int Groups = 5, RowsPerGroup = 5, ControlsPerRow = 12; // 300 styled controls
constexpr float FormWidth = 500, FormHeight = 452, TargetMs = 8, HoverTargetMs = 1;

const char* const BenchStyles = R"(
object button: TLayout
  StyleName = 'benchbuttonstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
    XRadius = 3
    YRadius = 3
    Fill.Color = xFFE1E1E1
    Stroke.Color = xFF646464
    object hot: TColorAnimation
      PropertyName = 'Fill.Color'
      StartValue = xFFE1E1E1
      StopValue = xFFB8D4F0
      Duration = 0.01
      Trigger = 'IsMouseOver=true'
      TriggerInverse = 'IsMouseOver=false'
    end
  end
  object text: TText
    StyleName = 'text'
    Align = Client
    Margins.Left = 2
    Margins.Right = 2
    TextSettings.Font.Size = 9
    TextSettings.FontColor = xFF2A2A2A
    TextSettings.HorzAlign = Center
  end
end
object tag: TLayout
  StyleName = 'benchtagstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
    XRadius = 6
    YRadius = 6
    Fill.Color = xFF529AEF
    Stroke.Color = xFF3A6DCE
    Stroke.Thickness = 1.5
  end
  object text: TText
    StyleName = 'text'
    Align = Client
    TextSettings.Font.Size = 9
    TextSettings.FontColor = claWhite
    TextSettings.HorzAlign = Center
  end
end
object label: TLayout
  StyleName = 'benchlabelstyle'
  object text: TText
    StyleName = 'text'
    Align = Client
    TextSettings.Font.Size = 9
    TextSettings.FontColor = xFF2A2A2A
  end
end
object group: TLayout
  StyleName = 'benchgroupstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
    XRadius = 4
    YRadius = 4
    Fill.Color = xFFF9F9F9
    Stroke.Color = xFFD0D0D0
  end
end
)";

// A styled control showing a caption in its style's "text" part.
class TBenchControl : public TStyledControl {
  public:
    TBenchControl(TFmxObject* owner, const std::string& style, std::string caption)
        : TStyledControl(owner), FCaption(std::move(caption)) {
        SetStyleLookup(style);
    }

  protected:
    void ApplyStyle() override {
        if (TText * text; FindStyleResource("text", text)) text->SetText(FCaption);
    }

  private:
    std::string FCaption;
};

const char* const StyleOfColumn[] = {"benchlabelstyle", "benchbuttonstyle", "benchtagstyle"};

void BuildForm(TForm& form) {
    auto* content = new TLayout(&form);
    content->SetParent(&form);
    content->SetAlign(TAlignLayout::Client);
    content->Padding()->SetRect(6, 6, 6, 6);
    int number = 0;
    for (int g = 0; g < Groups; ++g) {
        auto* group = new TBenchControl(&form, "benchgroupstyle", "");
        group->SetParent(content);
        group->SetAlign(TAlignLayout::Top);
        group->SetHeight(81);
        group->Margins()->SetBottom(4);
        group->Padding()->SetRect(3, 3, 3, 3);
        for (int r = 0; r < RowsPerGroup; ++r) {
            auto* row = new TLayout(&form);
            row->SetParent(group);
            row->SetAlign(TAlignLayout::Top);
            row->SetHeight(14);
            row->Margins()->SetBottom(1);
            for (int c = 0; c < ControlsPerRow; ++c) {
                // The group frames are styled controls too: their rows hold the other 295.
                if (g * RowsPerGroup * ControlsPerRow + r * ControlsPerRow + c >= 300 - Groups) break;
                auto* control =
                    new TBenchControl(&form, StyleOfColumn[c % 3], "#" + std::to_string(++number));
                control->SetParent(row);
                control->SetAlign(c == ControlsPerRow - 1 ? TAlignLayout::Client : TAlignLayout::Left);
                control->SetWidth(37);
                control->Margins()->SetRight(2);
            }
        }
    }
}

int CountStyled(const TFmxObject& object) {
    int count = dynamic_cast<const TStyledControl*>(&object) ? 1 : 0;
    for (const TFmxObject* child : object.Children())
        count += CountStyled(*child);
    return count;
}

// Lays out every control again, top down, as a resize of the window would.
void RealignTree(TFmxObject& object) {
    if (auto* control = dynamic_cast<TControl*>(&object)) control->Realign();
    for (TFmxObject* child : object.Children())
        RealignTree(*child);
}

// The centre of the first control styled as a button in the n-th row of controls (scene points).
TPointF ButtonCentre(TForm& form, int n) {
    std::vector<TStyledControl*> buttons;
    std::function<void(TFmxObject&)> collect = [&](TFmxObject& o) {
        if (auto* c = dynamic_cast<TStyledControl*>(&o); c && c->StyleLookup() == "benchbuttonstyle")
            buttons.push_back(c);
        for (TFmxObject* child : o.Children())
            collect(*child);
    };
    collect(form);
    TStyledControl* button = buttons.at(size_t(n) * 4);
    return button->LocalToAbsolute({button->Width() / 2, button->Height() / 2});
}

// The pointer alternates between two buttons; the animation clock moves past the hover fade, so
// each frame shows a finished hover change of two controls, painted through the dirty region.
double MeasureHoverFrames(TForm& form) {
    double now = 0;
    SetClock([&] { return now; });
    const TPointF points[] = {ButtonCentre(form, 0), ButtonCentre(form, 7)};
    form.PaintWindow();
    int frame = 0;
    auto hoverFrame = [&] {
        const TPointF p = points[frame++ % 2];
        form.MouseMove(0, p.X, p.Y);
        now += 20;
        TTimer::ProcessTimers();
        form.PaintWindow();
    };
    for (int i = 0; i < WarmUpFrames; ++i)
        hoverFrame();
    const double ms = vx::bench::MedianMilliseconds(hoverFrame, FrameRuns);
    // A frame that painted nothing would be fast too: the hovered button must show its hot colour.
    const TPointF hovered = points[(frame - 1) % 2];
    const TAlphaColor shown = form.BackBuffer()->Pixel(int(hovered.X) + 8, int(hovered.Y));
    if ((shown & 0xFFFFFF) != 0xB8D4F0) {
        std::printf("  hover frames did not show the hot colour (%08X): the figure is void\n", shown);
        std::exit(1);
    }
    return ms;
}

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application().Initialize();
    TStyleBook book(nullptr);
    book.LoadFromText(BenchStyles);
    TForm form(nullptr);
    form.SetStyleBook(&book);
    form.SetClientSize({FormWidth, FormHeight});
    BuildForm(form);
    TBitmap frame;
    for (int i = 0; i < WarmUpFrames; ++i)
        form.PaintTo(frame);
    const int styled = CountStyled(form);

    const double layoutMs = vx::bench::MedianMilliseconds([&] { RealignTree(form); }, FrameRuns);
    const double paintMs = vx::bench::MedianMilliseconds([&] { form.PaintTo(frame); }, FrameRuns);
    const double frameMs = vx::bench::MedianMilliseconds(
        [&] {
            RealignTree(form);
            form.PaintTo(frame);
        },
        FrameRuns);
    std::printf("toolkit frame: %d styled controls at %g x %g points, %d x %d pixels\n", styled, FormWidth,
                FormHeight, frame.Width(), frame.Height());
    std::printf("  layout %.3f ms, paint %.3f ms (medians of %d)\n", layoutMs, paintMs, FrameRuns);
    std::printf("  frame %.3f ms per frame (median of %d), target < %g ms: %s\n", frameMs, FrameRuns,
                TargetMs, frameMs < TargetMs ? "met" : "MISSED");
    const double hoverMs = MeasureHoverFrames(form);
    std::printf(
        "  hover change through the dirty region %.3f ms per frame (median of %d), target < %g ms: %s\n",
        hoverMs, FrameRuns, HoverTargetMs, hoverMs < HoverTargetMs ? "met" : "MISSED");
    SetClock(nullptr);
    return 0;
}
