/*
 * Checks the two conversions between 0..255 red, green and blue channels and a hue, luminance and
 * saturation triple whose luminance and saturation run 0..240. Parameterised tables give each
 * direction a set of inputs and the answer expected for them. A sweep sends colours through both
 * conversions and back, and a last test feeds channels outside 0..255.
 */
#include "shapes/VX.ColorHLS.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct RGBToHLSCase {
    int r, g, b;
    int h, l, s;
};

class RGBToHLSTest : public testing::TestWithParam<RGBToHLSCase> {};

TEST_P(RGBToHLSTest, GivesTheHueLuminanceAndSaturation) {
    const auto& c = GetParam();
    // Outputs start at -1, so one that the function leaves unwritten fails the comparison instead
    // of passing by chance.
    int h = -1, l = -1, s = -1;
    RGBToHLS(c.r, c.g, c.b, h, l, s);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(s, c.s);
}

// Luminance is (Max + Min) x 240 / 510, rounded: sky blue gives 370 x 240 / 510 = 174.1, so 174.
// Its saturation is 100 / (510 - 370) x 240 = 171.4, so 171. Black, white and grey all expect hue
// 160.
INSTANTIATE_TEST_SUITE_P(
    Colours, RGBToHLSTest,
    testing::Values(RGBToHLSCase{255, 255, 255, 160, 240, 0}, RGBToHLSCase{0, 0, 0, 160, 0, 0},
                    RGBToHLSCase{255, 0, 0, 0, 120, 240}, RGBToHLSCase{0, 255, 0, 80, 120, 240},
                    RGBToHLSCase{0, 0, 255, 160, 120, 240}, RGBToHLSCase{9, 9, 9, 160, 8, 0},
                    // Sky blue: light, so the second saturation formula.
                    RGBToHLSCase{135, 206, 235, 132, 174, 171},
                    // Magenta wraps the hue below 0 back into range.
                    RGBToHLSCase{255, 0, 128, 220, 120, 240}));

struct HLSToRGBCase {
    int h, l, s;
    int r, g, b;
};

class HLSToRGBTest : public testing::TestWithParam<HLSToRGBCase> {};

TEST_P(HLSToRGBTest, GivesTheChannels) {
    const auto& c = GetParam();
    int r = -1, g = -1, b = -1;
    HLSToRGB(c.h, c.l, c.s, r, g, b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, HLSToRGBTest,
    testing::Values(HLSToRGBCase{0, 120, 240, 255, 0, 0}, HLSToRGBCase{80, 120, 240, 0, 255, 0},
                    HLSToRGBCase{160, 120, 240, 0, 0, 255},
                    // 8 x 255 / 240 = 8.5 rounds to even.
                    HLSToRGBCase{160, 8, 0, 8, 8, 8}, HLSToRGBCase{160, 120, 0, 128, 128, 128},
                    // Beyond the scale the channels stop at 255.
                    HLSToRGBCase{160, 255, 0, 255, 255, 255}, HLSToRGBCase{131, 255, 170, 255, 255, 255}));

TEST(ColorHLSTest, SaturatedColoursSurviveTheRoundTrip) {
    // The tolerance of 4 allows for the coarser 0..240 scale losing a few steps of 255 on the way
    // out and back.
    for (int r : {0, 60, 200, 255})
        for (int g : {0, 128, 255})
            for (int b : {0, 255}) {
                int h, l, s, r2, g2, b2;
                RGBToHLS(r, g, b, h, l, s);
                HLSToRGB(h, l, s, r2, g2, b2);
                EXPECT_NEAR(r2, r, 4) << r << "," << g << "," << b;
                EXPECT_NEAR(g2, g, 4) << r << "," << g << "," << b;
                EXPECT_NEAR(b2, b, 4) << r << "," << g << "," << b;
            }
}

TEST(ColorHLSTest, OutOfRangeChannelsGiveNumbersNotTraps) {
    int h, l, s;
    // Max + Min is 0 and 510 - Max - Min is 0: divisors that would be zero.
    RGBToHLS(5, -5, 0, h, l, s);
    EXPECT_EQ(l, 0);
    RGBToHLS(300, 210, 255, h, l, s);
    EXPECT_EQ(s, 0);
}

} // namespace
} // namespace vx
