#pragma once
// Checks of a style book's named parts shared by the style-book tests.

#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Styles.h"

#include <gtest/gtest.h>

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

} // namespace vx::test
