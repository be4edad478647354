#pragma once
// Checks of a style book's named parts shared by the style-book tests.

#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"
#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vx::test {

// A named part of a style: its class and the named part (or the style itself) it sits in.
struct TStylePart {
    const char* Style;
    const char* Part;
    const char* Parent; // nullptr: the style's root
    const char* ClassName;
};

// The style's part, checked to sit in the parent given; nullptr after a reported failure.
inline tk::TFmxObject* CheckPart(const tk::TStyleBook& book, const TStylePart& expected) {
    tk::TFmxObject* style = book.FindStyle(expected.Style);
    if (!style) {
        ADD_FAILURE() << "no style " << expected.Style;
        return nullptr;
    }
    tk::TFmxObject* part = style->FindStyleResource(expected.Part);
    if (!part) {
        ADD_FAILURE() << "no part " << expected.Part;
        return nullptr;
    }
    EXPECT_EQ(part->ClassName(), expected.ClassName);
    tk::TFmxObject* parent = expected.Parent ? style->FindStyleResource(expected.Parent) : style;
    EXPECT_TRUE(parent && part->Parent() == parent) << "misplaced";
    return part;
}

inline std::string StyleLookupOf(tk::TFmxObject* object) {
    auto* styled = dynamic_cast<tk::TStyledControl*>(object);
    return styled ? styled->StyleLookup() : "(not styled)";
}

// The classes the whole book is made of.
inline void InitializeBookClasses() {
    tk::InitializeToolkit();
    InitializeLayouts();
    InitializeInterfaceColor();
    InitializeStyleResourceObject();
    InitializeStyleResourceAnimation();
    InitializeStyleResourceSelector();
    InitializeGlyph();
}

// The resource that the part's selector for `property` reads, empty without one.
inline std::string ResourceOf(tk::TFmxObject* part, const std::string& property) {
    if (!part) return "(no part)";
    for (tk::TFmxObject* child : part->Children())
        if (auto* selector = dynamic_cast<TvxStyleResourceSelector*>(child))
            if (selector->PropertyName() == property) return selector->StyleLookup();
    return "";
}

// Each channel within tolerance.
inline bool Near(tk::TAlphaColor a, tk::TAlphaColor b, int tolerance = 6) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// `color` at `opacity` over an opaque `background`.
inline tk::TAlphaColor Over(tk::TAlphaColor color, float opacity, tk::TAlphaColor background) {
    tk::TAlphaColor out = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const float c = float((color >> shift) & 0xFF), b = float((background >> shift) & 0xFF);
        out |= tk::TAlphaColor(std::lround(c * opacity + b * (1 - opacity))) << shift;
    }
    return out;
}

// Switches the look as the main window does: the colour, then the message that style resources follow.
inline void SwitchTo(TvxInterfaceColorType color) {
    SetInterfaceColor(color);
    BroadcastInterfaceColorChanged();
}

// The whole form drawn at three times its size into the test output folder, for a person to look at.
inline void SaveForAPerson(tk::TCommonCustomForm& form, const std::string& name) {
    const std::filesystem::path folder = VX_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    tk::TBitmap big;
    form.PaintTo(big, 3);
    big.SaveToFile((folder / name).string());
}

} // namespace vx::test
