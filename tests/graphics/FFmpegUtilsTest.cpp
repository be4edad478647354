// Conversions through FFmpeg's scaler between the mapped formats, checked against colours computed
// here from each format's FFmpeg layout; refused blocks; and blocks ending right at a guard page.

#include "graphics/VX.FFmpeg.Utils.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vx {
namespace {

using tk::TPixelFormat;

// Channels are plain ints, so differences and the reference arithmetic do not wrap.
struct Rgba {
    int r, g, b, a;
};

// One pixel in FFmpeg's layout for the record's format.
Rgba ReadAV(const uint8_t* p, TPixelFormat f) {
    switch (PixelFormatToAV(f)) {
    case AV_PIX_FMT_RGB24:
        return {p[0], p[1], p[2], 255};
    case AV_PIX_FMT_BGR24:
        return {p[2], p[1], p[0], 255};
    case AV_PIX_FMT_RGBA:
        return {p[0], p[1], p[2], p[3]};
    case AV_PIX_FMT_BGRA:
        return {p[2], p[1], p[0], p[3]};
    case AV_PIX_FMT_GRAY8:
        return {p[0], p[0], p[0], 255};
    case AV_PIX_FMT_YA8:
        return {p[0], p[0], p[0], p[1]};
    case AV_PIX_FMT_BGR565BE: {
        const int v = p[0] << 8 | p[1]; // (msb) 5 blue, 6 green, 5 red (lsb)
        // A 5-bit value v is spread over 0 to 255 as v * 255 / 31, so 31 gives 255 and 25 gives
        // 205; 6-bit green divides by 63.
        return {(v & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v >> 11) * 255 / 31, 255};
    }
    default:
        ADD_FAILURE() << "no layout for format " << int(f);
        return {};
    }
}

void WriteAV(uint8_t* p, TPixelFormat f, const Rgba& c) {
    // Rounded luminance with weights 0.299, 0.587 and 0.114, kept in thousandths. Pure red 255
    // gives (76245 + 500) / 1000 = 76.
    const int grey = (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
    switch (PixelFormatToAV(f)) {
    case AV_PIX_FMT_RGB24:
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        return;
    case AV_PIX_FMT_BGR24:
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
        return;
    case AV_PIX_FMT_RGBA:
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        return;
    case AV_PIX_FMT_BGRA:
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
        return;
    // Plain grey stores only luminance; alpha is dropped.
    case AV_PIX_FMT_GRAY8:
        p[0] = grey;
        return;
    case AV_PIX_FMT_YA8:
        p[0] = grey, p[1] = c.a;
        return;
    case AV_PIX_FMT_BGR565BE: {
        // Each channel is cut to its top bits: blue in the high five, green in the middle six, red
        // in the low five. The value is then stored high byte first.
        const int v = (c.b >> 3) << 11 | (c.g >> 2) << 5 | (c.r >> 3);
        p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
        return;
    }
    default:
        ADD_FAILURE() << "no layout for format " << int(f);
    }
}

// True for the layouts whose pixel keeps an alpha byte. Only for these does the irregular picture
// vary alpha.
bool HasAlpha(TPixelFormat f) {
    const int av = PixelFormatToAV(f);
    return av == AV_PIX_FMT_RGBA || av == AV_PIX_FMT_BGRA || av == AV_PIX_FMT_YA8;
}

// The colour as the format holds it: grey formats keep luminance, formats without alpha are opaque.
Rgba Quantize(const Rgba& c, TPixelFormat f) {
    // Writing and reading back gives what the format can store. For example, red 200 in BGR_565
    // becomes 200 >> 3 = 25 and reads back as 25 * 255 / 31 = 205.
    uint8_t pixel[4];
    WriteAV(pixel, f, c);
    return ReadAV(pixel, f);
}

// A smooth picture: red along x, green along y, blue and alpha fixed.
Rgba Gradient(double x, double y, int width, int height) {
    // Coordinates are doubles so the expected colour can be taken at fractional source positions.
    // max(width - 1, 1) keeps a 1-pixel picture from dividing by zero. Red runs 40 to 220 and
    // green 30 to 230.
    return {int(std::lround(40 + 180 * x / std::max(width - 1, 1))),
            int(std::lround(30 + 200 * y / std::max(height - 1, 1))), 150, 255};
}

constexpr TPixelFormat Formats[] = {TPixelFormat::RGB,  TPixelFormat::BGR,    TPixelFormat::RGBA,
                                    TPixelFormat::BGRA, TPixelFormat::L,      TPixelFormat::A,
                                    TPixelFormat::LA,   TPixelFormat::BGR_565};

int Tolerance(TPixelFormat from, TPixelFormat to, bool scaled) {
    // 5- and 6-bit channels are dithered by the scaler.
    const bool packed = from == TPixelFormat::BGR_565 || to == TPixelFormat::BGR_565;
    // A scaled conversion into BGR_565 allows 6 + 12 = 18 per channel; a same-size RGB to BGR
    // conversion allows 2.
    return (scaled ? 6 : 2) + (packed ? 12 : 0);
}

class FFmpegUtils : public test::FFmpegTest {};

void Fill(TvxBitmapData d, const std::vector<Rgba>& picture) {
    // Writes through LinePtr, so bytes past each row's pixels are left alone. The picture is read
    // row-major by width.
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x)
            WriteAV(d.LinePtr(y) + x * d.BytesPerPixel, d.FPixelFormat, picture[size_t(y) * d.Width + x]);
}

TEST_F(FFmpegUtils, EveryFormatPairAndSizeMatchesTheReference) {
    struct Size {
        int sw, sh, dw, dh;
    } const sizes[] = {{7, 5, 7, 5}, {1, 1, 1, 1}, {33, 9, 33, 9}, {40, 20, 20, 10}, {16, 16, 48, 32}};
    for (TPixelFormat from : Formats)
        for (TPixelFormat to : Formats)
            for (const Size& s : sizes) {
                const bool scaled = s.sw != s.dw || s.sh != s.dh;
                // Scaling filters blur: a smooth picture for them, an irregular one for plain conversions.
                const bool smooth = scaled;
                std::vector<Rgba> picture;
                for (int y = 0; y < s.sh; ++y)
                    for (int x = 0; x < s.sw; ++x)
                        picture.push_back(smooth
                                              ? Gradient(x, y, s.sw, s.sh)
                                              : Rgba{(x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256,
                                                     (x * y * 13) % 256, HasAlpha(from) ? 255 - x * 3 : 255});
                // The source pitch has 5 spare bytes, so rows do not start where the previous one
                // ends. For irregular pictures, alpha falls by 3 per column; with widths up to 33
                // it stays at least 159.
                TvxPixelBuffer source(s.sw, s.sh, from, s.sw * BitmapBytesPerPixel(from) + 5),
                    dest(s.dw, s.dh, to);
                Fill(source.Data(), picture);
                // Same size by point sampling, scaled by the bicubic-bilinear filter.
                ConvertBitmapData(dest.Data(), source.Data(),
                                  scaled ? TvxResampleQuality::rqHigh : TvxResampleQuality::rqLow);
                const TvxBitmapData d = dest.Data();
                const int tolerance = Tolerance(from, to, scaled);
                int worst = 0;
                for (int y = 0; y < s.dh; ++y)
                    for (int x = 0; x < s.dw; ++x) {
                        // The destination pixel's centre in source coordinates.
                        const double sx = (x + 0.5) * s.sw / s.dw - 0.5, sy = (y + 0.5) * s.sh / s.dh - 0.5;
                        // In same-size cases the destination index equals the source index, so the
                        // picture is read directly.
                        Rgba want = smooth ? Gradient(std::clamp(sx, 0.0, s.sw - 1.0),
                                                      std::clamp(sy, 0.0, s.sh - 1.0), s.sw, s.sh)
                                           : picture[size_t(y) * s.sw + x];
                        // The reference passes through both formats' storage, so precision that
                        // either format cannot hold is not counted against the conversion.
                        want = Quantize(Quantize(want, from), to);
                        const Rgba got = ReadAV(d.LinePtr(y) + x * d.BytesPerPixel, to);
                        worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g),
                                          std::abs(got.b - want.b), std::abs(got.a - want.a)});
                    }
                EXPECT_LE(worst, tolerance) << "from " << int(from) << " to " << int(to) << " size " << s.sw
                                            << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
            }
}

TEST_F(FFmpegUtils, BottomUpBlocksAreReadAndWrittenTopToBottom) {
    TvxPixelBuffer source(3, 4, TPixelFormat::RGB), dest(3, 4, TPixelFormat::BGR);
    TvxBitmapData up = source.Data();
    // Memory row y holds red y * 60, and column x holds green x * 100.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            WriteAV(up.LinePtr(y) + x * 3, TPixelFormat::RGB, {y * 60, x * 100, 7, 255});
    up.Flip(); // row 0 of the view is row 3 of the memory
    ConvertBitmapData(dest.Data(), up, TvxResampleQuality::rqLow);
    const TvxBitmapData d = dest.Data();
    // Offset 3 is the second pixel. After the flip, the view's row y is memory row 3 - y, so its
    // red must read (3 - y) * 60.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(ReadAV(d.LinePtr(y) + 3, TPixelFormat::BGR).r, (3 - y) * 60) << y;
}

// Each case breaks one requirement: a pitch shorter than a row, a row too short for the mapped
// layout, or an empty or negative size. The destination must keep every 0x5A byte, so a refused
// conversion writes nothing at all.
TEST_F(FFmpegUtils, RefusedBlocksLeaveTheTargetAsItWas) {
    struct Case {
        const char* name;
        TPixelFormat destFormat;
        int destWidth, destHeight, destPitchDelta;
        TPixelFormat sourceFormat;
        int sourceWidth, sourceHeight, sourcePitchDelta;
    } const cases[] = {
        {"short destination row", TPixelFormat::RGB, 8, 4, -1, TPixelFormat::BGRA, 8, 4, 0},
        {"short source row", TPixelFormat::BGRA, 8, 4, 0, TPixelFormat::RGBA, 8, 4, -2},
        // A 1-byte format without its own FFmpeg layout converts as 3-byte BGR24: its rows are short.
        {"one-byte row taken as BGR24", TPixelFormat::LA4, 8, 4, 0, TPixelFormat::BGRA, 8, 4, 0},
        {"zero width", TPixelFormat::BGRA, 0, 4, 0, TPixelFormat::BGRA, 8, 4, 0},
        {"negative height", TPixelFormat::BGRA, 8, -4, 0, TPixelFormat::BGRA, 8, 4, 0},
        {"empty source", TPixelFormat::BGRA, 8, 4, 0, TPixelFormat::BGRA, 8, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> destBytes(4096, 0x5A), sourceBytes(4096, 0x33);
        // The pitch is width times bytes per pixel plus the delta; for example, 8 RGB pixels with
        // delta -1 give 23 bytes for a 24-byte row.
        const auto dest = TvxBitmapData::Create(
            destBytes.data(), c.destWidth * BitmapBytesPerPixel(c.destFormat) + c.destPitchDelta, c.destWidth,
            c.destHeight, c.destFormat);
        const auto source = TvxBitmapData::Create(
            sourceBytes.data(), c.sourceWidth * BitmapBytesPerPixel(c.sourceFormat) + c.sourcePitchDelta,
            c.sourceWidth, c.sourceHeight, c.sourceFormat);
        ConvertBitmapData(dest, source, TvxResampleQuality::rqHigh);
        EXPECT_TRUE(std::all_of(destBytes.begin(), destBytes.end(), [](uint8_t b) { return b == 0x5A; }))
            << c.name;
    }
    // A source with no pixel memory must also be refused without touching the destination.
    const auto nowhere = TvxBitmapData::Create(nullptr, 32, 8, 4, TPixelFormat::BGRA);
    std::vector<uint8_t> bytes(128, 0x5A);
    ConvertBitmapData(TvxBitmapData::Create(bytes.data(), 32, 8, 4, TPixelFormat::BGRA), nowhere,
                      TvxResampleQuality::rqLow);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0x5A; }));
}

// Caller's blocks (no spare bytes known) that end right at an inaccessible page: the scaler's reach
// past the last row must not get there, for either side, any format and small and odd widths.
TEST_F(FFmpegUtils, BlocksEndingAtAGuardPageAreNeverOverrun) {
    const TPixelFormat formats[] = {TPixelFormat::RGB,  TPixelFormat::RGBA, TPixelFormat::BGRA,
                                    TPixelFormat::L,    TPixelFormat::LA,   TPixelFormat::BGR_565,
                                    TPixelFormat::BGR4, TPixelFormat::BGR};
    for (TPixelFormat from : formats)
        for (TPixelFormat to : formats)
            for (int width : {1, 3, 7, 16, 31, 33, 100})
                for (bool bottomUp : {false, true}) {
                    const int height = 5;
                    // AVRowBytes gives the row length the conversion uses for this format and
                    // width. The source pitch is exactly that, so the last row ends at the guard
                    // with no spare byte.
                    const int sourcePitch = AVRowBytes(TvxBitmapData::Create(nullptr, 0, width, 1, from));
                    // The destination is 2 wider and 1 taller, so every pair is scaled, not only
                    // converted.
                    const int destPitch = AVRowBytes(TvxBitmapData::Create(nullptr, 0, width + 2, 1, to));
                    ASSERT_GT(sourcePitch, 0);
                    test::GuardedBytes sourceBytes(size_t(sourcePitch) * height),
                        destBytes(size_t(destPitch) * (height + 1));
                    std::memset(sourceBytes.Data(), 0x80, size_t(sourcePitch) * height);
                    TvxBitmapData source =
                        TvxBitmapData::Create(sourceBytes.Data(), sourcePitch, width, height, from);
                    TvxBitmapData dest =
                        TvxBitmapData::Create(destBytes.Data(), destPitch, width + 2, height + 1, to);
                    // Flipping both views makes the last row in memory the first one read or
                    // written.
                    if (bottomUp) source.Flip(), dest.Flip();
                    // No expectation follows: the case passes if neither quality reads or writes
                    // past either block.
                    ConvertBitmapData(dest, source, TvxResampleQuality::rqHigh);
                    ConvertBitmapData(dest, source, TvxResampleQuality::rqLow);
                }
}

// The scaler writes past the end of grey rows: with rows running upwards that would land in rows
// already written.
TEST_F(FFmpegUtils, BottomUpGreyRowsKeepTheirNeighbours) {
    // Converts one source into a top-down and a bottom-up grey buffer. Memory row 6 - y of the
    // bottom-up one must match row y of the top-down one, 13 bytes a row at one byte per pixel.
    TvxPixelBuffer source(40, 30, TPixelFormat::RGB);
    // The byte pattern varies within and between rows, so any shifted or overwritten row shows.
    for (size_t i = 0; i < source.Size(); ++i)
        source.Bytes()[i] = uint8_t(i * 7 + i / 5);
    TvxPixelBuffer topDown(13, 7, TPixelFormat::L), bottomUp(13, 7, TPixelFormat::L);
    ConvertBitmapData(topDown.Data(), source.Data(), TvxResampleQuality::rqHigh);
    TvxBitmapData flipped = bottomUp.Data();
    flipped.Flip();
    ConvertBitmapData(flipped, source.Data(), TvxResampleQuality::rqHigh);
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(bottomUp.Bytes() + (6 - y) * 13, topDown.Bytes() + y * 13, 13), 0)
            << "row " << y;
}

// Through the padded scratch rows (a caller's memory) the result is the same as with spare bytes.
TEST_F(FFmpegUtils, ScratchRowsGiveTheSameResultAsSpareBytes) {
    struct Case {
        TPixelFormat from, to;
        int sw, sh, dw, dh;
        TvxResampleQuality quality;
    } const cases[] = {
        {TPixelFormat::BGRA, TPixelFormat::RGB, 17, 9, 17, 9, TvxResampleQuality::rqLow},
        {TPixelFormat::RGB, TPixelFormat::L, 40, 30, 13, 7, TvxResampleQuality::rqHigh},
        {TPixelFormat::L, TPixelFormat::BGRA, 5, 40, 11, 80, TvxResampleQuality::rqHigh},
        {TPixelFormat::RGBA, TPixelFormat::LA, 64, 3, 31, 5, TvxResampleQuality::rqMedium},
    };
    for (const auto& c : cases)
        for (bool bottomUp : {false, true}) {
            // The padded side uses the program's own pixel buffers. The tight side copies the same
            // bytes, with the same pitch, into vectors of exactly the image size, so nothing
            // follows the last row.
            TvxPixelBuffer padded(c.sw, c.sh, c.from);
            for (size_t i = 0; i < padded.Size(); ++i)
                padded.Bytes()[i] = uint8_t(i * 7 + i / 5);
            std::vector<uint8_t> tight(padded.Bytes(), padded.Bytes() + padded.Size());
            TvxPixelBuffer expected(c.dw, c.dh, c.to);
            std::vector<uint8_t> got(expected.Size(), 0);
            TvxBitmapData source = padded.Data(), dest = expected.Data();
            TvxBitmapData tightSource = TvxBitmapData::Create(tight.data(), source.Pitch, c.sw, c.sh, c.from);
            TvxBitmapData tightDest = TvxBitmapData::Create(got.data(), dest.Pitch, c.dw, c.dh, c.to);
            if (bottomUp) source.Flip(), dest.Flip(), tightSource.Flip(), tightDest.Flip();
            ConvertBitmapData(dest, source, c.quality);
            ConvertBitmapData(tightDest, tightSource, c.quality);
            // Both sides get the same quality and direction and must produce identical bytes.
            EXPECT_EQ(got, std::vector<uint8_t>(expected.Bytes(), expected.Bytes() + expected.Size()))
                << int(c.from) << " to " << int(c.to) << (bottomUp ? " bottom-up" : "");
        }
}

TEST(ResampleQuality, MapsToTheScalerFlags) {
    // A value beyond the named qualities, such as 7, gets the same flags as rqHigh.
    EXPECT_EQ(ResampleQualityToFlags(TvxResampleQuality::rqLow), 16);
    EXPECT_EQ(ResampleQualityToFlags(TvxResampleQuality::rqMedium), 1);
    EXPECT_EQ(ResampleQualityToFlags(TvxResampleQuality::rqHigh), 64);
    EXPECT_EQ(ResampleQualityToFlags(TvxResampleQuality(7)), 64);
}

} // namespace
} // namespace vx
