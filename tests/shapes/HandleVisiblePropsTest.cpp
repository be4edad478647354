/*
 * Checks the handle-appearance properties object. A table of colour getters with their expected
 * RGBA drives the default check. The other tests show that each new object owns separate colour
 * objects, that setters keep the very colour pointer they are given, and that the shared default
 * stays one object from initialisation until finalisation, after which a new standard one is made.
 */
#include "shapes/VX.Shape.HandleVisibleProps.h"

#include "shapes/VX.Shape.Color.h"

#include <array>

#include <gtest/gtest.h>

namespace vx {
namespace {

using Props = IvxShapeAdjustmentHandleVisibleProperties;

// One row of the defaults table; get is a pointer to a colour getter on Props, called through an
// object with .* so that one loop covers each colour.
struct ColourDefault {
    const char* name;
    IvxShapeColorPtr (Props::*get)();
    int r, g, b, a;
};

const ColourDefault ColourDefaults[] = {
    {"OuterStroke", &Props::GetOuterStrokeColor, 0, 0, 0, 255},
    {"OuterBoundsLine", &Props::GetOuterBoundsLineColor, 128, 128, 128, 255},
    {"OuterOuterFill", &Props::GetOuterOuterFillColor, 255, 255, 255, 255},
    {"PointStroke", &Props::GetPointStrokeColor, 0, 0, 0, 255},
    {"PointFill", &Props::GetPointFillColor, 255, 255, 0, 255},
    {"ControlLine", &Props::GetControlLineColor, 255, 0, 0, 200},
    {"ControlPointStroke", &Props::GetControlPointStrokeColor, 0, 0, 0, 255},
    {"ControlPointFill", &Props::GetControlPointFillColor, 255, 255, 255, 255},
};

TEST(HandleVisiblePropsTest, NewObjectsHaveTheStandardLook) {
    auto props = NewHandleVisibleProperties();
    for (const auto& c : ColourDefaults) {
        // Dereferencing props gives the object that the member pointer is applied to.
        auto colour = ((*props).*c.get)();
        ASSERT_TRUE(colour) << c.name;
        int r, g, b, a;
        colour->GetRGBA(r, g, b, a);
        // Comparing whole arrays reports all four channels at once when a default is wrong, and
        // the streamed name says which row failed.
        EXPECT_EQ((std::array{r, g, b, a}), (std::array{c.r, c.g, c.b, c.a})) << c.name;
    }
    EXPECT_EQ(props->GetOuterBoundsLineWidth(), 1.0f);
    EXPECT_EQ(props->GetPointSize(), 8.0f);
    EXPECT_EQ(props->GetPointStrokeWidth(), 1.0f);
    EXPECT_EQ(props->GetControlLineWidth(), 1.0f);
}

TEST(HandleVisiblePropsTest, EveryObjectHasColoursOfItsOwn) {
    auto first = NewHandleVisibleProperties();
    auto second = NewHandleVisibleProperties();
    for (const auto& c : ColourDefaults)
        EXPECT_NE(((*first).*c.get)(), ((*second).*c.get)()) << c.name;
    // Rows 0 and 3 expect the same RGBA, so this shows that two colours of one object are distinct
    // objects even when their values match.
    EXPECT_NE(((*first).*ColourDefaults[0].get)(), ((*first).*ColourDefaults[3].get)());
}

TEST(HandleVisiblePropsTest, ColourSettersKeepTheObjectTheyAreGiven) {
    auto props = NewHandleVisibleProperties();
    auto colour = TvxShapeColor::Color(1, 2, 3, 4);
    props->SetPointFillColor(colour);
    // The colour is changed after it was set; the getter then answers the new values, so the
    // setter holds on to the pointer it was given.
    colour->SetRGBA(9, 8, 7, 6);
    EXPECT_EQ(props->GetPointFillColor(), colour);
    EXPECT_EQ(props->GetPointFillColor()->GetAlphaColor(), tk::MakeColor(9, 8, 7, 6));
    props->SetControlLineWidth(2.5f);
    EXPECT_EQ(props->GetControlLineWidth(), 2.5f);
}

TEST(HandleVisiblePropsTest, TheDefaultIsOneSharedObjectUntilFinalized) {
    InitializeHandleVisibleProperties();
    auto shared = DefaultHandleVisibleProperties();
    ASSERT_TRUE(shared);
    EXPECT_EQ(DefaultHandleVisibleProperties(), shared);
    EXPECT_NE(NewHandleVisibleProperties(), shared);
    // Changes to the shared object are seen by every later call to DefaultHandleVisibleProperties
    // until finalisation.
    shared->SetOuterBoundsLineWidth(3);
    EXPECT_EQ(DefaultHandleVisibleProperties()->GetOuterBoundsLineWidth(), 3);
    // The next use after finalisation starts again from the standard look.
    FinalizeHandleVisibleProperties();
    EXPECT_NE(DefaultHandleVisibleProperties(), shared);
    EXPECT_EQ(DefaultHandleVisibleProperties()->GetOuterBoundsLineWidth(), 1);
}

} // namespace
} // namespace vx
