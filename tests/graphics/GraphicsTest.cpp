// The division that tolerates zero, fitting by aspect ratio, colour blends and the colour hook.

#include "graphics/VX.Graphics.h"
#include "graphics/VX.PixelFormats.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace vx {
namespace {

using tk::TRect;

// A zero divisor yields 0 rather than an infinity or NaN, and 0/0 does too; otherwise the quotient
// is fractional, so 7/2 gives 3.5 and not 3.
TEST(Graphics, SafeDivide) {
    EXPECT_EQ(SafeDivide(7, 2), 3.5);
    EXPECT_EQ(SafeDivide(7, 0), 0);
    EXPECT_EQ(SafeDivide(0, 0), 0);
}

// When keepOrigin is false the start rect is ignored and the fit is placed from (0,0). In the
// tall-box case the content is 40x20 in a 50x100 box, so it is scaled to 50x25 and centred: top =
// (100 - 25) / 2 = 37.5, which rounds to 38, and bottom = 63. The ratios are compared at `digits`
// decimals. At 2 digits, 4000/3000 and 1333/1000 are both 1.33, so the box is returned whole. At 4
// digits they are 1.3333 and 1.3330, so the width becomes 3000 x 1.333 = 3999.
TEST(Graphics, AspectFitRect) {
    struct Case {
        const char* name;
        TRect start;
        int boxW, boxH, contentW, contentH;
        bool keepOrigin;
        int digits;
        TRect expected;
    } const cases[] = {
        {"wide box, square content", TRect(5, 5, 9, 9), 100, 50, 20, 20, false, 2, TRect(25, 0, 75, 50)},
        {"tall box, wide content", TRect(), 50, 100, 40, 20, false, 2, TRect(0, 38, 50, 63)},
        {"ratios equal at 2 digits", TRect(), 4000, 3000, 1333, 1000, false, 2, TRect(0, 0, 4000, 3000)},
        {"ratios differ at 4 digits", TRect(), 4000, 3000, 1333, 1000, false, 4, TRect(0, 0, 3999, 3000)},
        {"origin kept", TRect(10, 20, 0, 0), 100, 50, 20, 20, true, 2, TRect(35, 20, 85, 70)},
        {"zero content width", TRect(), 100, 50, 0, 20, false, 2, TRect(50, 0, 50, 50)},
        {"zero content height", TRect(), 100, 50, 20, 0, false, 2, TRect(0, 25, 100, 25)},
        {"zero box height", TRect(), 100, 0, 20, 20, false, 1, TRect(50, 0, 50, 0)},
        {"empty box and content", TRect(), 0, 0, 0, 0, false, 1, TRect()},
        {"height shrunk, halves to even", TRect(), 40000, 30000, 60000, 20000, false, 2,
         TRect(0, 8333, 40000, 21666)},
        // 60000 x 50000 overflows 32 bits: the wrong sign would shrink the height instead of the width.
        {"products beyond 32 bits", TRect(), 60000, 40000, 50000, 50000, false, 2,
         TRect(10000, 0, 50000, 40000)},
    };
    // Each case fits a copy of `start`, so the const table is never written. The message prints
    // the four edges so a failure shows where the rect landed.
    for (const auto& c : cases) {
        TRect r = c.start;
        AspectFitRect(r, c.boxW, c.boxH, c.contentW, c.contentH, c.keepOrigin, c.digits);
        EXPECT_EQ(r, c.expected) << c.name << ": " << r.Left << "," << r.Top << "," << r.Right << ","
                                 << r.Bottom;
    }
}

// Every row matches c1 + (c2 - c1) x weight / 256, rounded down per channel. For example, 255 x
// 255 / 256 = 254.0 gives 0xFE, and 255 - 255 x 64 / 256 = 191.25 gives 0xBF.
TEST(Graphics, BlendColorsByteWeight) {
    struct Case {
        tk::TAlphaColor c1, c2;
        uint8_t weight;
        tk::TAlphaColor expected;
    } const cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0, 0xFF000000},
        {0xFF000000, 0xFFFFFFFF, 255, 0xFFFEFEFE}, // just short of c2
        {0xFF000000, 0xFFFFFFFF, 128, 0xFF7F7F7F},
        {0xFFFFFFFF, 0x00000000, 128, 0x7F7F7F7F}, // falling channels round down too
        {0x10203040, 0x10203040, 200, 0x10203040},
        {0x00FF0000, 0xFF0000FF, 64, 0x3FBF003F},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendColors(c.c1, c.c2, c.weight), c.expected)
            << std::hex << c.c1 << " " << c.c2 << " " << int(c.weight);
}

// The float is the first colour's share, so the results line up with the byte weights: 1.0 matches
// byte 0, 0.5 matches byte 128 (0x7F), and 0.0 and NaN both match byte 255 (0xFE).
TEST(Graphics, BlendColorsFloatWeightIsTheShareOfTheFirst) {
    EXPECT_EQ(BlendColors(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF7F7F7Fu);
    EXPECT_EQ(BlendColors(0xFF102030, 0xFFFFFFFF, 1.0f), 0xFF102030u);
    EXPECT_EQ(BlendColors(0xFF000000, 0xFFFFFFFF, 0.0f), 0xFFFEFEFEu);
    EXPECT_EQ(BlendColors(0xFF000000, 0xFFFFFFFF, 7.0f), 0xFF000000u) << "weights beyond 1 are 1";
    EXPECT_EQ(BlendColors(0xFF000000, 0xFFFFFFFF, NAN), 0xFFFEFEFEu);
}

TEST(Graphics, ColorConversionHook) {
    // The hook exchanges red and blue in 0xFF112233. The values 0, 1 and 2 are pinned because they
    // map differently from that plain exchange.
    EXPECT_EQ(ColorConversionHook(0xFF112233), 0xFF332211u);
    EXPECT_EQ(ColorConversionHook(0), 0x1FFFFFFFu);
    EXPECT_EQ(ColorConversionHook(1), 0x20000000u);
    EXPECT_EQ(ColorConversionHook(2), 0x00020000u);
    // The order matters here. Before InitializeGraphics the returned proc is the plain exchange,
    // which maps 0 to 0. After it, the proc maps 0 as the hook does. Once FinalizeGraphics has
    // run, the swap of 0xFF112233 still holds.
    EXPECT_EQ(GetColorConversionProc()(0), 0u) << "the plain exchange before start-up";
    InitializeGraphics();
    EXPECT_EQ(GetColorConversionProc()(0), 0x1FFFFFFFu);
    FinalizeGraphics();
    EXPECT_EQ(GetColorConversionProc()(0xFF112233), 0xFF332211u);
}

} // namespace
} // namespace vx
