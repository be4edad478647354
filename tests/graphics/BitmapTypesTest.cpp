// The pixel record: its cursors and flip, the clamped fills for every pixel size, and the drawing
// wrappers' geometry and refusals.

#include "graphics/VX.BitmapTypes.h"
#include "graphics/VX.PixelFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx {
namespace {

using tk::TPixelFormat;
using tk::TRect;

// A block with a canary byte pattern everywhere, rows padded past their pixels.
struct Block {
    // The initialisers depend on declaration order (bpp, pitch, bytes, then data): pitch is built
    // from bpp, and the vector size from pitch. For example, 6 x 4 BGRA with the default padding
    // of 3 gives pitch 27 and 108 bytes, all 0xAB. The padding bytes reveal any write past a row's
    // last pixel. data points into bytes, so it stays valid only while the vector is not resized
    // or moved.
    Block(int width, int height, TPixelFormat format, int padding = 3)
        : bpp(BitmapBytesPerPixel(format)), pitch(width * bpp + padding),
          bytes(size_t(pitch) * height, 0xAB) {
        data = TvxBitmapData::Create(bytes.data(), pitch, width, height, format);
    }
    // Address of pixel (x, y) in memory order, top row first, whatever the sign of a view's pitch;
    // e.g. with 5 BGR pixels and padding 3 (pitch 18), At(2, 3) is byte 3 * 18 + 2 * 3 = 60.
    uint8_t* At(int x, int y) { return bytes.data() + size_t(y) * pitch + size_t(x) * bpp; }
    // True only when every byte of the pixel equals value; with 0xAB it confirms a pixel was left
    // untouched.
    bool PixelIs(int x, int y, uint8_t value) {
        for (int i = 0; i < bpp; ++i)
            if (At(x, y)[i] != value) return false;
        return true;
    }
    int bpp, pitch;
    std::vector<uint8_t> bytes;
    TvxBitmapData data;
};

// RGB and BGR are packed into 3 bytes, not padded to 4. SetPixelFormat recomputes BytesPerPixel
// rather than keeping the value set at creation.
TEST(BitmapTypes, BytesPerPixelPacksThe24BitFormats) {
    EXPECT_EQ(BitmapBytesPerPixel(TPixelFormat::RGB), 3);
    EXPECT_EQ(BitmapBytesPerPixel(TPixelFormat::BGR), 3);
    EXPECT_EQ(BitmapBytesPerPixel(TPixelFormat::RGBA32F), 16);
    EXPECT_EQ(BitmapBytesPerPixel(TPixelFormat::LA4), 1);
    TvxBitmapData d = TvxBitmapData::CreateBGR(nullptr, 30, 10, 2);
    EXPECT_EQ(d.BytesPerPixel, 3);
    d.SetPixelFormat(TPixelFormat::RGBA16);
    EXPECT_EQ(d.BytesPerPixel, 8);
}

// The source reports a negative pitch and Create keeps it as given; Line starts at Data itself,
// not at another row. A 5 x 4 surface gives pitch 20, four BGRA bytes per pixel.
TEST(BitmapTypes, CreatedFromASourceAndASurface) {
    struct Source : IvxBitmapDataSource {
        void GetBitmapData(void*& data, int& pitch, int& width, int& height, TPixelFormat& format) override {
            data = bytes;
            pitch = -12;
            width = 3;
            height = 2;
            format = TPixelFormat::RGBA;
        }
        uint8_t bytes[24];
    } source;
    const TvxBitmapData fromSource = TvxBitmapData::Create(source);
    EXPECT_EQ(fromSource.Data, source.bytes);
    EXPECT_EQ(fromSource.Pitch, -12);
    EXPECT_EQ(fromSource.BytesPerPixel, 4);
    EXPECT_EQ(fromSource.Line, fromSource.Data);

    tk::TBitmapSurface surface;
    surface.SetSize(5, 4);
    const TvxBitmapData fromSurface = TvxBitmapData::Create(surface);
    EXPECT_EQ(fromSurface.Data, surface.Bits());
    EXPECT_EQ(fromSurface.Pitch, 20);
    EXPECT_EQ(fromSurface.Size(), tk::TSize({5, 4}));
    EXPECT_EQ(fromSurface.PixelFormat(), TPixelFormat::BGRA);
}

// a and b are different memory with pitches 16 and -32, yet the records compare equal; only format
// and size (width and height) make them differ.
TEST(BitmapTypes, EqualityComparesTheShapeOnly) {
    uint8_t a[64], b[128];
    const auto x = TvxBitmapData::Create(a, 16, 4, 4, TPixelFormat::BGRA);
    const auto y = TvxBitmapData::Create(b, -32, 4, 4, TPixelFormat::BGRA);
    EXPECT_TRUE(x == y);
    EXPECT_FALSE(x != y);
    EXPECT_NE(x, TvxBitmapData::Create(a, 16, 4, 4, TPixelFormat::RGBA));
    EXPECT_NE(x, TvxBitmapData::Create(a, 16, 4, 3, TPixelFormat::BGRA));
}

// BGR 5 x 4 with padding 3 gives pitch 18. DataPtrSetLineToXY puts both Line and Pixel on the
// pixel, AdvPixel moves Pixel alone by one pixel, and AdvLine moves Line by the pitch and brings
// Pixel back to the line's start.
TEST(BitmapTypes, CursorsWalkRowsAndPixels) {
    Block block(5, 4, TPixelFormat::BGR);
    TvxBitmapData& d = block.data;
    d.DataPtrSetLineToXY(tk::TPoint{2, 3});
    EXPECT_EQ(d.Line, block.At(2, 3));
    EXPECT_EQ(static_cast<void*>(d.Pixel), block.At(2, 3));
    d.DataPtrResetToTop();
    d.DataPtrAdvPixel();
    EXPECT_EQ(static_cast<void*>(d.Pixel), block.At(1, 0));
    EXPECT_EQ(d.Line, block.At(0, 0));
    d.DataPtrAdvLine();
    EXPECT_EQ(d.Line, block.At(0, 1));
    EXPECT_EQ(static_cast<void*>(d.Pixel), block.At(0, 1));
    EXPECT_EQ(d.Bounds(), TRect(0, 0, 5, 4));
    EXPECT_EQ(d.SizeF(), tk::TSizeF(5, 4));
}

// Flip moves Data to the last memory row (row 3 of 4) and negates the pitch. It also puts Line
// back on Data even though Line had been advanced. After the flip, LinePtr(3) and LowestRow both
// reach memory row 0. A second flip restores Data and the pitch and resets Pixel to the top.
TEST(BitmapTypes, FlipTwiceRestoresTheView) {
    Block block(3, 4, TPixelFormat::BGRA);
    TvxBitmapData d = block.data;
    d.DataPtrAdvLine();
    d.Flip();
    EXPECT_EQ(d.Data, block.At(0, 3));
    EXPECT_EQ(d.Pitch, -block.pitch);
    EXPECT_EQ(d.Line, d.Data);
    EXPECT_EQ(d.LinePtr(3), block.At(0, 0));
    EXPECT_EQ(d.LowestRow(), block.At(0, 0));
    d.Flip();
    EXPECT_EQ(d.Data, block.At(0, 0));
    EXPECT_EQ(d.Pitch, block.pitch);
    EXPECT_EQ(d.Pixel, reinterpret_cast<TAlphaColorRec*>(block.At(0, 0)));
}

// Each case gets a fresh 6 x 4 block, and written is the rectangle after clamping to (0, 0)-(6,
// 4). Rectangles that are outside, reversed or of zero width write nothing, so every byte must
// keep its canary.
TEST(BitmapTypes, ClearRectClampsToTheBlock) {
    struct Case {
        const char* name;
        TRect rect;
        TRect written; // empty: nothing written
    } const cases[] = {
        {"inside", TRect(1, 1, 3, 2), TRect(1, 1, 3, 2)},
        {"overhanging every side", TRect(-5, -5, 50, 50), TRect(0, 0, 6, 4)},
        {"wholly left", TRect(-9, 0, -2, 4), TRect()},
        {"wholly above", TRect(0, -9, 6, -1), TRect()},
        {"left beyond the width", TRect(7, 0, 9, 4), TRect()},
        {"top beyond the height", TRect(0, 5, 6, 9), TRect()},
        {"reversed", TRect(4, 3, 2, 1), TRect()},
        {"zero width", TRect(2, 0, 2, 4), TRect()},
        {"right edge overhang", TRect(4, 2, 10, 3), TRect(4, 2, 6, 3)},
    };
    for (const auto& c : cases) {
        Block block(6, 4, TPixelFormat::BGRA);
        block.data.ClearRect(c.rect, 0xFF102030);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside =
                    x >= c.written.Left && x < c.written.Right && y >= c.written.Top && y < c.written.Bottom;
                // 0xFF102030 stored as BGRA: blue 0x30, green 0x20, red 0x10, alpha 0xFF.
                const uint8_t expected[4] = {0x30, 0x20, 0x10, 0xFF};
                if (inside)
                    EXPECT_EQ(std::memcmp(block.At(x, y), expected, 4), 0)
                        << c.name << " at " << x << "," << y;
                else
                    EXPECT_TRUE(block.PixelIs(x, y, 0xAB)) << c.name << " at " << x << "," << y;
            }
    }
}

// Alpha 0 zeroes every channel whatever the colour. 0x80FF0000 premultiplies red to 255 * 0x80 /
// 255 = 0x80, giving the bytes B 0, G 0, R 0x80, A 0x80.
TEST(BitmapTypes, ClearPremultipliesAndZeroesTransparentColours) {
    Block block(2, 2, TPixelFormat::BGRA);
    block.data.Clear(0x00FF8040);
    EXPECT_TRUE(block.PixelIs(1, 1, 0));
    block.data.Clear(0x80FF0000);
    const uint8_t half[4] = {0, 0, 0x80, 0x80};
    EXPECT_EQ(std::memcmp(block.At(1, 0), half, 4), 0);
}

// The loop runs over every format from 1 to RGBA32F. The expected bytes come from
// AlphaColorToPixel of the premultiplied colour, so Clear is checked against the per-format
// conversion. Padding 1 makes At(5, y) the single byte after each row. ASSERT_EQ ends the whole
// test at the first wrong pixel.
TEST(BitmapTypes, ClearOfEveryPixelSizeStaysInsideItsRows) {
    // Each format, including the 3-byte and the wide ones, with a colour that needs its own bytes.
    for (int f = 1; f <= int(TPixelFormat::RGBA32F); ++f) {
        const auto format = TPixelFormat(f);
        for (tk::TAlphaColor color : {tk::TAlphaColor(0xFF000000), tk::TAlphaColor(0xFFFFFFFF),
                                      tk::TAlphaColor(0xFF336699), tk::TAlphaColor(0xC0123456)}) {
            Block block(5, 3, format, 1);
            block.data.Clear(color);
            uint8_t expected[MaxPixelBytes] = {};
            AlphaColorToPixel(PremultiplyAlpha(color), expected, format);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x)
                    ASSERT_EQ(std::memcmp(block.At(x, y), expected, size_t(block.bpp)), 0)
                        << "format " << f << " colour " << std::hex << color;
                EXPECT_EQ(block.At(5, y)[0], 0xAB) << "byte after row " << y << ", format " << f;
            }
        }
    }
}

// Black has all colour channels at zero, so each of the 3 bytes must be written as 0; the one
// padding byte after each row keeps 0xAB.
TEST(BitmapTypes, OpaqueBlackOnBGRWritesZeroBytes) {
    Block block(4, 2, TPixelFormat::BGR, 1);
    block.data.Clear(tk::TAlphaColors::Black);
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(block.PixelIs(x, 1, 0));
    EXPECT_EQ(block.At(4, 0)[0], 0xAB);
    EXPECT_EQ(block.At(4, 1)[0], 0xAB);
}

// In the flipped view, row 0 is memory row 2, so the view's first row is filled there and memory
// row 0 is untouched.
TEST(BitmapTypes, ClearOfABottomUpBlockFillsItsOwnRows) {
    Block block(3, 3, TPixelFormat::BGRA);
    TvxBitmapData flipped = block.data;
    flipped.Flip();
    flipped.ClearRect(TRect(0, 0, 3, 1), 0xFFFFFFFF);
    EXPECT_TRUE(block.PixelIs(0, 2, 0xFF));
    EXPECT_TRUE(block.PixelIs(0, 0, 0xAB));
}

// ---------------------------------------------------------------- drawing wrappers

struct Canvas {
    // Padding 0 and zeroed bytes, so alpha 0 marks every pixel that nothing was drawn on.
    Canvas(int width, int height, TPixelFormat format) : block(width, height, format, 0) {
        std::fill(block.bytes.begin(), block.bytes.end(), 0);
    }
    // Byte 3 is alpha in both BGRA and RGBA.
    uint8_t Alpha(int x, int y) { return block.At(x, y)[3]; }
    Block block;
};

TEST(BitmapTypes, DrawRectangleUsesTheSizeOfTheRectangleOnly) {
    Canvas canvas(40, 30, TPixelFormat::BGRA);
    canvas.block.data.DrawRectangle(0xFFFF0000, 0xFF0000FF, TRect(10, 10, 30, 20), 2, 0);
    // The box (1, 1)-(19, 9) stroked 2 wide: its outside edge runs along x = 0 and x = 20.
    EXPECT_EQ(canvas.Alpha(0, 5), 255);
    EXPECT_EQ(canvas.Alpha(19, 5), 255);
    EXPECT_EQ(canvas.Alpha(10, 9), 255);
    EXPECT_EQ(canvas.Alpha(21, 5), 0);
    EXPECT_EQ(canvas.Alpha(10, 11), 0);
    // (25, 15) lies inside the given rectangle yet stays empty: only its 20 x 10 size is used,
    // drawn from the origin.
    EXPECT_EQ(canvas.Alpha(25, 15), 0);
    // The second colour, 0xFF0000FF, fills the inside; in BGRA order its bytes are FF 00 00 FF.
    const uint8_t blue[4] = {0xFF, 0, 0, 0xFF};
    EXPECT_EQ(std::memcmp(canvas.block.At(10, 5), blue, 4), 0);
}

// Stroke colour 0 and width 0 leave only the fill. The view's rows 0 to 2 are memory rows 9 to 7,
// so memory row 1 stays empty.
TEST(BitmapTypes, DrawingIntoABottomUpBlockKeepsItsFirstRowOnTop) {
    Canvas canvas(10, 10, TPixelFormat::RGBA);
    TvxBitmapData flipped = canvas.block.data;
    flipped.Flip();
    flipped.DrawRectangle(0, 0xFF00FF00, TRect(0, 0, 10, 3), 0, 0);
    EXPECT_EQ(canvas.block.At(5, 8)[1], 255); // row 1 of the flipped view is row 8 of the memory
    EXPECT_EQ(canvas.block.At(5, 1)[1], 0);
}

// For each refused format, every byte, padding included, keeps 0xAB. Then the one-byte grey format
// L shows that drawing does happen: the circle's centre is 255 and its corner stays 0.
TEST(BitmapTypes, DrawingOnlyIntoLayoutsItCanWrite) {
    for (TPixelFormat format : {TPixelFormat::RGB, TPixelFormat::BGR, TPixelFormat::BGR_565, TPixelFormat::LA,
                                TPixelFormat::RGBA16}) {
        Block block(8, 8, format, 1);
        block.data.DrawRectangle(0xFFFFFFFF, 0xFFFFFFFF, TRect(0, 0, 8, 8), 1, 0);
        block.data.DrawLine(0xFFFFFFFF, 0, 0, 7, 7);
        EXPECT_TRUE(std::all_of(block.bytes.begin(), block.bytes.end(), [](uint8_t b) { return b == 0xAB; }))
            << "format " << int(format);
    }
    Canvas grey(8, 8, TPixelFormat::L);
    grey.block.data.DrawCircle(0, 0xFFFFFFFF, TRect(0, 0, 8, 8), 0);
    EXPECT_EQ(grey.block.At(4, 4)[0], 255);
    EXPECT_EQ(grey.block.At(0, 0)[0], 0);
}

// The stroke colour is 0, so only the fill shows. The square (2, 2)-(12, 12) with line width 4 is
// filled as (4, 4)-(14, 14): (13, 13) is covered and (3, 3) is not.
TEST(BitmapTypes, DrawPolygonShiftsByHalfTheLineWidth) {
    Canvas canvas(20, 20, TPixelFormat::BGRA);
    const tk::TPoint points[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    canvas.block.data.DrawPolygon(0, 0xFFFFFFFF, points, 4, 4);
    EXPECT_EQ(canvas.Alpha(4, 4), 0xFF);
    EXPECT_EQ(canvas.Alpha(13, 13), 0xFF); // the fill moved by (2, 2)
    EXPECT_EQ(canvas.Alpha(3, 3), 0);
}

TEST(BitmapTypes, DrawCaretStrokesBothSegmentsAsOnePath) {
    // The caret runs out and straight back, half transparent: drawn as two strokes the shared pixels
    // would be covered twice and come out darker than the colour's own alpha.
    auto darkest = [](Canvas& c) {
        // The highest alpha anywhere on the 30 x 20 canvas.
        uint8_t most = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                most = std::max(most, c.Alpha(x, y));
        return most;
    };
    Canvas caret(30, 20, TPixelFormat::BGRA);
    // The caret path runs from (5, 10) to (25, 10) and back to (5, 10), drawn as one stroke.
    caret.block.data.DrawCaret(0x80000000, {5, 10}, {25, 10}, {5, 10});
    EXPECT_EQ(darkest(caret), 0x80);
    Canvas apart(30, 20, TPixelFormat::BGRA);
    apart.block.data.DrawLine(0x80000000, 5, 10, 25, 10);
    apart.block.data.DrawLine(0x80000000, 25, 10, 5, 10);
    // Two 0x80 strokes over the same pixels compound to more than 0x80.
    EXPECT_GT(darkest(apart), 0x80);
}

} // namespace
} // namespace vx
