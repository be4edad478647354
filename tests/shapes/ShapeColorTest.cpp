/*
 * Checks how the shape colour's constructors and class functions fill its red, green, blue and
 * alpha channels, that clones and copies ignore later changes to their source, and when a colour
 * counts as clear. It also checks how the channels pack into one 32-bit alpha colour and how greys
 * pass through HLSA and back.
 */
#include "shapes/VX.Shape.Color.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Fields are in the order GetRGBA fills them, and the defaulted == lets EXPECT_EQ compare all four
// at once.
struct Channels {
    int r, g, b, a;
    bool operator==(const Channels&) const = default;
};

Channels ChannelsOf(const IvxShapeColorPtr& color) {
    Channels c{};
    color->GetRGBA(c.r, c.g, c.b, c.a);
    return c;
}

TEST(ShapeColorTest, ConstructorsAndClassFunctions) {
    // The default is opaque black, and three channels alone get alpha 255.
    EXPECT_EQ(ChannelsOf(std::make_shared<TvxShapeColor>()), (Channels{0, 0, 0, 255}));
    EXPECT_EQ(ChannelsOf(std::make_shared<TvxShapeColor>(1, 2, 3)), (Channels{1, 2, 3, 255}));
    EXPECT_EQ(ChannelsOf(TvxShapeColor::Color(10, 20, 30, 40)), (Channels{10, 20, 30, 40}));
    // A toolkit colour value has red in the low byte.
    EXPECT_EQ(ChannelsOf(TvxShapeColor::FromColorValue(0xEBCE87, 255)), (Channels{135, 206, 235, 255}));
    // Values outside 0 to 255 are stored as given.
    EXPECT_EQ(ChannelsOf(TvxShapeColor::FromIntegers(-1, 300, 7, 1000)), (Channels{-1, 300, 7, 1000}));
    // Luminance 240 is white, as the grey cases show, so 120 is half; with saturation 240 and hue
    // 0 the result is pure red.
    EXPECT_EQ(ChannelsOf(TvxShapeColor::FromHLSA(0, 120, 240, 99)), (Channels{255, 0, 0, 99}));
}

TEST(ShapeColorTest, CopiesAreIndependentOfTheirSource) {
    auto source = TvxShapeColor::FromIntegers(1, 2, 3, 4);
    auto clone = source->Clone();
    auto copy = TvxShapeColor::CopyOf(source);
    source->SetRGBA(9, 9, 9, 9);
    EXPECT_EQ(ChannelsOf(clone), (Channels{1, 2, 3, 4}));
    EXPECT_EQ(ChannelsOf(copy), (Channels{1, 2, 3, 4}));
}

TEST(ShapeColorTest, IsClearOnlyWhenAllFourChannelsAreZero) {
    EXPECT_TRUE(TvxShapeColor::Color(0, 0, 0, 0)->GetIsClear());
    EXPECT_FALSE(std::make_shared<TvxShapeColor>()->GetIsClear());
    EXPECT_FALSE(TvxShapeColor::FromIntegers(0, 0, 0, 1)->GetIsClear());
}

TEST(ShapeColorTest, AlphaColorSplitsAndJoinsTheChannels) {
    auto color = std::make_shared<TvxShapeColor>();
    // Packed as alpha, red, green, blue from the top byte down: 0x80 is alpha 128.
    color->SetAlphaColor(0x80FF0000);
    EXPECT_EQ(ChannelsOf(color), (Channels{255, 0, 0, 128}));
    EXPECT_EQ(color->GetAlphaColor(), 0x80FF0000u);
    // Only the low 8 bits of each unclamped channel count.
    color->SetRGBA(0x112, 0x34, -1, 0x1FF);
    // 0x112 keeps 0x12, -1 becomes 0xFF and 0x1FF becomes 0xFF, giving FF 12 34 FF.
    EXPECT_EQ(color->GetAlphaColor(), 0xFF1234FFu);
}

TEST(ShapeColorTest, SetRGBKeepsAlpha) {
    auto color = TvxShapeColor::FromIntegers(0, 0, 0, 77);
    color->SetRGB(5, 6, 7);
    int r, g, b;
    color->GetRGB(r, g, b);
    // Alpha stays 77.
    EXPECT_EQ((Channels{r, g, b, 77}), ChannelsOf(color));
}

// A grey channel value, the luminance it should read as, and the channel value SetHLSA should give
// back.
struct GreyCase {
    int grey;
    int luminance;
    int back;
};

class ShapeColorGreyTest : public testing::TestWithParam<GreyCase> {};

TEST_P(ShapeColorGreyTest, GreyReadsAsAchromaticAndComesBackRounded) {
    const auto& c = GetParam();
    auto color = TvxShapeColor::FromIntegers(c.grey, c.grey, c.grey, 200);
    int h, l, s, a;
    color->GetHLSA(h, l, s, a);
    // Any grey reads with hue 160 and saturation 0.
    EXPECT_EQ(h, 160);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(l, c.luminance);
    EXPECT_EQ(a, 200);
    color->SetHLSA(h, l, s, a);
    EXPECT_EQ(ChannelsOf(color), (Channels{c.back, c.back, c.back, 200}));
}

// 9 does not come back: it reads as luminance 8, which returns 8, while 128 reads as 120 and
// returns 128; the ends 0 and 255 return unchanged.
INSTANTIATE_TEST_SUITE_P(Greys, ShapeColorGreyTest,
                         testing::Values(GreyCase{9, 8, 8}, GreyCase{128, 120, 128}, GreyCase{0, 0, 0},
                                         GreyCase{255, 240, 255}));

} // namespace
} // namespace vx
