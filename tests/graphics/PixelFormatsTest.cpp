// One pixel of every pixel format written from a colour and read back, and the premultiplication.

#include "graphics/VX.BitmapTypes.h"
#include "graphics/VX.PixelFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vx {
namespace {

using tk::TPixelFormat;

// Channels describes what one format keeps, and how far a read-back value may drift from the
// colour that was written.
struct Channels {
    bool r, g, b, a; // which ones the format keeps
    int step;        // largest rounding error of a kept colour channel
    bool grey = false;
    int alphaStep = 0; // the same for alpha, when it has fewer bits
};

// The steps are about half of one quantisation level. A 4-bit channel moves in steps of 17, so the
// tolerance is 9. A 2-bit alpha moves in steps of 85, so it is 43. A 1-bit alpha gets 127.
Channels KeptBy(TPixelFormat f) {
    switch (f) {
    case TPixelFormat::RGB:
    case TPixelFormat::BGR:
        // Aggregate order is r, g, b, a, step, grey, alphaStep. Omitted trailing fields keep their
        // defaults, so grey is false and alphaStep is 0.
        return {true, true, true, false, 0};
    case TPixelFormat::RGBA:
    case TPixelFormat::BGRA:
    case TPixelFormat::RGBA16:
    case TPixelFormat::RGBA32F:
        return {true, true, true, true, 0};
    case TPixelFormat::RGBA16F:
        return {true, true, true, true, 1, false, 1};
    case TPixelFormat::BGR_565:
        return {true, true, true, false, 4};
    case TPixelFormat::BGRA4:
        return {true, true, true, true, 9, false, 9};
    case TPixelFormat::BGR4:
        return {true, true, true, false, 9};
    case TPixelFormat::BGR5_A1:
        return {true, true, true, true, 4, false, 127};
    case TPixelFormat::BGR5:
        return {true, true, true, false, 4};
    case TPixelFormat::BGR10_A2:
    case TPixelFormat::RGB10_A2:
        return {true, true, true, true, 1, false, 43};
    case TPixelFormat::L:
    case TPixelFormat::L16:
        return {true, true, true, false, 1, true};
    case TPixelFormat::LA:
        return {true, true, true, true, 1, true, 0};
    case TPixelFormat::LA4:
        return {true, true, true, true, 9, true, 9};
    case TPixelFormat::A:
        return {false, false, false, true, 0};
    case TPixelFormat::R16F:
        return {true, false, false, false, 1};
    case TPixelFormat::R32F:
        return {true, false, false, false, 0};
    case TPixelFormat::RG16F:
        return {true, true, false, false, 1};
    case TPixelFormat::RG32F:
        return {true, true, false, false, 0};
    case TPixelFormat::None:
        break;
    }
    // None and any value missing from the switch fall through to keeping nothing.
    return {false, false, false, false, 0};
}

TEST(PixelFormats, EveryFormatReadsBackWhatItKeeps) {
    for (int f = 1; f <= int(TPixelFormat::RGBA32F); ++f) {
        const auto format = TPixelFormat(f);
        const Channels kept = KeptBy(format);
        for (tk::TAlphaColor color : {0xFF000000u, 0xFFFFFFFFu, 0x80336699u, 0x00FF8001u, 0xC0C0C0C0u}) {
            // The buffer has one byte more than MaxPixelBytes and is filled with 0xEE. A write
            // past the pixel's own bytes therefore changes the sentinel.
            uint8_t pixel[MaxPixelBytes + 1];
            std::memset(pixel, 0xEE, sizeof pixel);
            AlphaColorToPixel(color, pixel, format);
            const int bytes = BitmapBytesPerPixel(format);
            // Three-byte formats also fill a fourth byte with 255, so their sentinel is checked
            // one byte further on.
            const int written = bytes == 3 ? 4 : bytes;
            EXPECT_EQ(pixel[written], 0xEE) << "format " << f << " wrote too far";
            const tk::TAlphaColor back = PixelToAlphaColor(pixel, format);
            // This is rounded luma with weights 299, 587 and 114. For 0x80336699 it is (51 x 299 +
            // 102 x 587 + 153 x 114 + 500) / 1000 = 93.
            const int grey =
                (tk::RedOf(color) * 299 + tk::GreenOf(color) * 587 + tk::BlueOf(color) * 114 + 500) / 1000;
            // A channel the format drops must read back as `absent` instead of the written value.
            auto check = [&](bool keeps, int want, int got, int absent, const char* channel, int step) {
                const int expected = keeps ? want : absent;
                EXPECT_LE(std::abs(got - expected), step)
                    << "format " << f << " channel " << channel << " of " << std::hex << color;
            };
            check(kept.r, kept.grey ? grey : tk::RedOf(color), tk::RedOf(back), 0, "red", kept.step);
            check(kept.g, kept.grey ? grey : tk::GreenOf(color), tk::GreenOf(back), 0, "green", kept.step);
            check(kept.b, kept.grey ? grey : tk::BlueOf(color), tk::BlueOf(back), 0, "blue", kept.step);
            const bool alphaOnly = format == TPixelFormat::A;
            // A format without alpha must read back as fully opaque, 255.
            check(kept.a, tk::AlphaOf(color), tk::AlphaOf(back), alphaOnly ? 0 : 255, "alpha",
                  kept.alphaStep);
        }
    }
}

// BGR puts blue (0x30) in byte 0 and red (0x10) in byte 2. Byte 3 becomes 0xFF even though the
// colour's alpha is 0.
TEST(PixelFormats, ThreeByteFormatsFillAFourthByteWith255) {
    uint8_t pixel[4] = {};
    AlphaColorToPixel(0x00102030, pixel, TPixelFormat::BGR);
    EXPECT_EQ(pixel[0], 0x30);
    EXPECT_EQ(pixel[2], 0x10);
    EXPECT_EQ(pixel[3], 0xFF);
}

TEST(PixelFormats, PremultiplyTheToolkitsWay) {
    // Zero alpha clears every channel. Full alpha leaves the colour unchanged.
    EXPECT_EQ(PremultiplyAlpha(0x00FFFFFF), 0u);
    EXPECT_EQ(PremultiplyAlpha(0xFF123456), 0xFF123456u);
    EXPECT_EQ(PremultiplyAlpha(0x80FF8040),
              0x80804020u); // 255*128/255, 128*128/255 = 64.25, 64*128/255 = 32.1
}

} // namespace
} // namespace vx
