// Switching the interface colour of a 500 x 452 form of 300 styled kit controls (buttons, check
// boxes, edits, labels, combo boxes and the styled layouts holding them) the way the program does:
// the colour, the broadcast, re-styling and one offscreen paint; prints the median switch against
// the 33 ms target (two frames at 60 Hz). An optional argument sets the number of switches timed
// (default 100), fewer for a run under a profiler.

#include "bench/BenchSupport.h"
#include "bench/uikit/KitBenchSupport.h"

#include "runtime/StringList.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.Messages.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.ComboBox.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tk;
using namespace vx;

namespace {

constexpr int DefaultRuns = 100;
constexpr int Rows = 23, ControlsPerRow = 12; // with the window and its rows: 300 styled controls
constexpr float FormWidth = 500, FormHeight = 452, RowHeight = 18, TargetMs = 33;

template <class T> T* AddControl(TFmxObject* parent, float width) {
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetAlign(TAlignLayout::Left);
    control->SetWidth(width);
    control->Margins()->SetRight(1);
    return control;
}

// One control of each kind in turn across the row.
void FillRow(TvxStyledLayout* row, int first) {
    const float width = (FormWidth - 12) / ControlsPerRow - 1;
    TStringList items;
    items.Add("One");
    items.Add("Two");
    for (int c = 0; c < ControlsPerRow; ++c) {
        const std::string caption = "#" + std::to_string(first + c);
        switch (c % 5) {
        case 0:
            AddControl<TvxButton>(row, width)->SetText(caption);
            break;
        case 1:
            AddControl<TvxCheckBox>(row, width)->SetText(caption);
            break;
        case 2:
            AddControl<TvxEdit>(row, width)->SetText(caption);
            break;
        case 3:
            AddControl<TvxLabel>(row, width)->SetText(caption);
            break;
        default: {
            auto* combo = AddControl<TvxComboBox>(row, width);
            combo->SetItems(items);
            combo->SetItemIndex(0);
        }
        }
    }
}

void BuildForm(TForm& form) {
    auto* window = new TvxStyledLayout(&form);
    window->SetParent(&form);
    window->SetAlign(TAlignLayout::Client);
    window->SetStyleLookup("vx.window.bk2.style");
    window->Padding()->SetRect(6, 6, 6, 6);
    for (int r = 0; r < Rows; ++r) {
        auto* row = new TvxStyledLayout(window);
        row->SetParent(window);
        row->SetAlign(TAlignLayout::Top);
        row->SetHeight(RowHeight);
        row->Margins()->SetBottom(1);
        FillRow(row, r * ControlsPerRow);
    }
}

int CountStyled(const TFmxObject& object) {
    int count = dynamic_cast<const TStyledControl*>(&object) ? 1 : 0;
    for (const TFmxObject* child : object.Children())
        count += CountStyled(*child);
    return count;
}

TvxInterfaceColorType Other(TvxInterfaceColorType color) {
    return color == TvxInterfaceColorType::icDark ? TvxInterfaceColorType::icLight
                                                  : TvxInterfaceColorType::icDark;
}

// As the main window switches: the colour, the message style resources follow, the form's styles
// looked up again, then the one frame that shows it.
void SwitchColour(TForm& form, TvxInterfaceColorType color) {
    SetInterfaceColor(color);
    TMessageManager::DefaultManager().SendMessage(&form, std::make_unique<TvxInterfaceColorChangedMessage>());
    ReapplyStyles(&form);
    form.PaintWindow();
}

// The window's padding in the frame just painted.
TAlphaColor WindowPixel(const TForm& form) {
    return form.BackBuffer()->Pixel(2, 2);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = std::max(argc > 1 ? std::atoi(argv[1]) : DefaultRuns, 1);
    vx::bench::StartKit();
    vx::bench::TKitForm kitForm(FormWidth, FormHeight);
    TForm& form = kitForm.Form();
    BuildForm(form);
    const int styled = CountStyled(form);
    if (styled != 300) {
        std::fprintf(stderr, "the form holds %d styled controls, not 300\n", styled);
        return 1;
    }

    // A switch that showed nothing new would be fast too: both looks must reach the frame.
    SwitchColour(form, TvxInterfaceColorType::icLight);
    const TAlphaColor light = WindowPixel(form);
    SwitchColour(form, TvxInterfaceColorType::icDark);
    const TAlphaColor dark = WindowPixel(form);
    if (light == dark) {
        std::fprintf(stderr, "both looks paint the window %08X: the figure is void\n", light);
        return 1;
    }

    TvxInterfaceColorType color = GetInterfaceColor();
    const double ms = vx::bench::MedianMilliseconds(
        [&] {
            color = Other(color);
            SwitchColour(form, color);
        },
        runs);
    if (WindowPixel(form) != (color == TvxInterfaceColorType::icDark ? dark : light)) {
        std::fprintf(stderr, "the last switch did not reach the frame: the figure is void\n");
        return 1;
    }
    std::printf("interface colour switch: %d styled kit controls in a %g x %g form, window %08X / %08X\n",
                styled, FormWidth, FormHeight, light, dark);
    std::printf("  colour, broadcast, re-styling and one paint: %.2f ms median of %d (target < %g ms): %s\n",
                ms, runs, TargetMs, vx::bench::Verdict(ms < TargetMs));
    return 0;
}
