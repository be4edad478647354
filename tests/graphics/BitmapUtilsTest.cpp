// Block copies in both row orders, the transparency test and the dominant-luminance percentage on
// made-up histograms.

#include "graphics/VX.BitmapUtils.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include "toolkit/FMX.Graphics.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vx {
namespace {

using tk::TPixelFormat;

// Rows numbered into their bytes: byte x of memory row y holds y * 16 + x.
std::vector<uint8_t> NumberedRows(int rows, int pitch) {
    // Byte x of row y holds y * 16 + x; e.g. with pitch 8, byte 3 of row 2 holds 35. Row and pitch
    // stay small here, so values do not wrap.
    std::vector<uint8_t> bytes(size_t(rows) * pitch);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < pitch; ++x)
            bytes[size_t(y) * pitch + x] = uint8_t(y * 16 + x);
    return bytes;
}

TEST(BitmapUtils, DirectCopyRefusesOtherShapes) {
    std::vector<uint8_t> a(64, 1), b(64, 2);
    const auto dest = TvxBitmapData::Create(a.data(), 16, 4, 4, TPixelFormat::BGRA);
    EXPECT_FALSE(CopyBitmapDataDirect(dest, TvxBitmapData::Create(b.data(), 16, 4, 4, TPixelFormat::RGBA)));
    EXPECT_FALSE(CopyBitmapDataDirect(dest, TvxBitmapData::Create(b.data(), 12, 3, 4, TPixelFormat::BGRA)));
    EXPECT_FALSE(CopyBitmapDataDirect(dest, TvxBitmapData::Create(b.data(), 15, 4, 4, TPixelFormat::BGRA)))
        << "rows shorter than their pixels";
    EXPECT_EQ(a, std::vector<uint8_t>(64, 1));
    std::vector<uint8_t> none;
    EXPECT_FALSE(CopyBitmapDataDirect(TvxBitmapData::Create(none.data(), 0, 0, 0, TPixelFormat::BGRA),
                                      TvxBitmapData::Create(none.data(), 0, 0, 0, TPixelFormat::BGRA)));
}

TEST(BitmapUtils, DirectCopyKeepsEachRowsContentInOrder) {
    struct Case {
        const char* name;
        int destPitch, sourcePitch; // negative: bottom-up view of the same memory layout
    } const cases[] = {
        {"equal pitches", 8, 8},
        {"different pitches", 9, 8},
        {"top-down from bottom-up", 8, -8},
        {"equal negative pitches", -8, -8},
    };
    // 2 BGR pixels make 6 bytes per row.
    const int rows = 3, rowBytes = 6; // 2 BGR pixels
    for (const auto& c : cases) {
        std::vector<uint8_t> source = NumberedRows(rows, std::abs(c.sourcePitch));
        // The destination's highest row ends at its last pixel: a copy of whole pitches would overrun.
        std::vector<uint8_t> dest(size_t(rows - 1) * std::abs(c.destPitch) + rowBytes, 0);
        auto s = TvxBitmapData::CreateBGR(source.data(), std::abs(c.sourcePitch), 2, rows);
        auto d = TvxBitmapData::CreateBGR(dest.data(), std::abs(c.destPitch), 2, rows);
        // Flipping after Create gives a view that starts at the last row with a negative pitch
        // over the same memory.
        if (c.sourcePitch < 0) s.Flip();
        if (c.destPitch < 0) d.Flip();
        // Rows are compared through LinePtr, so row y of each view matches in that view's own
        // order.
        ASSERT_TRUE(CopyBitmapDataDirect(d, s)) << c.name;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < rowBytes; ++x)
                EXPECT_EQ(d.LinePtr(y)[x], s.LinePtr(y)[x]) << c.name << " row " << y << " byte " << x;
    }
}

TEST(BitmapUtils, CopyConvertsWhenTheShapesDiffer) {
    // The comma operator runs Initialize and then checks Loaded again.
    ASSERT_TRUE(TvxFFmpegDependecies::Loaded() ||
                (TvxFFmpegDependecies::Initialize(), TvxFFmpegDependecies::Loaded()));
    TvxPixelBuffer source(4, 4, TPixelFormat::BGRA), dest(2, 2, TPixelFormat::RGB);
    source.Data().Clear(0xFF204080);
    // Sizes and formats differ (4 x 4 BGRA to 2 x 2 RGB), so the copy converts. 0xFF204080 has red
    // 0x20 and blue 0x80, which land in RGB bytes 0 and 2.
    CopyBitmapData(dest.Data(), source.Data(), TvxResampleQuality::rqLow);
    EXPECT_EQ(dest.Bytes()[0], 0x20);
    EXPECT_EQ(dest.Bytes()[2], 0x80);
}

TEST(BitmapUtils, CopyBetweenMappedToolkitBitmaps) {
    tk::TBitmap from(3, 2), to(3, 2);
    from.Clear(0xFF10C040);
    tk::TBitmapData source, dest;
    ASSERT_TRUE(from.Map(tk::TMapAccess::Read, source));
    ASSERT_TRUE(to.Map(tk::TMapAccess::Write, dest));
    CopyBitmapData(dest, source);
    // Both bitmaps are unmapped before Pixel reads the result.
    to.Unmap(dest);
    from.Unmap(source);
    EXPECT_EQ(to.Pixel(2, 1), 0xFF10C040u);
}

TEST(BitmapUtils, TransparencyOfBlocks) {
    struct Case {
        const char* name;
        TPixelFormat format;
        int width, height;
        int transparentPixel; // index of the pixel given alpha 254; -1 for none
        bool expected;
    } const cases[] = {
        {"opaque BGRA", TPixelFormat::BGRA, 5, 3, -1, false},
        {"one pixel of alpha 254", TPixelFormat::BGRA, 5, 3, 14, true},
        {"RGBA, first pixel", TPixelFormat::RGBA, 5, 3, 0, true},
        {"RGB never", TPixelFormat::RGB, 5, 3, 2, false},
        {"grey never", TPixelFormat::LA, 5, 3, 2, false},
        {"empty block", TPixelFormat::BGRA, 0, 0, -1, false},
    };
    for (const auto& c : cases) {
        // Each row is padded by 4 bytes. Filling every byte with 0xFF makes every pixel opaque
        // before one alpha byte is lowered.
        TvxPixelBuffer buffer(c.width, c.height, c.format, c.width * BitmapBytesPerPixel(c.format) + 4);
        TvxBitmapData d = buffer.Data();
        std::fill(buffer.Bytes(), buffer.Bytes() + buffer.Size(), 0xFF);
        if (c.transparentPixel >= 0) {
            // e.g. pixel 14 in a row of 5 is x 4, y 2.
            const int x = c.transparentPixel % c.width, y = c.transparentPixel / c.width;
            // The last byte of the pixel: alpha for BGRA and RGBA. RGB has no alpha byte, and LA
            // still reports no transparency.
            d.LinePtr(y)[x * d.BytesPerPixel + d.BytesPerPixel - 1] = 254;
        }
        EXPECT_EQ(BitmapHasTransparency(d), c.expected) << c.name;
    }
}

TEST(BitmapUtils, TransparencyOfToolkitBitmaps) {
    tk::TBitmap empty;
    EXPECT_TRUE(BitmapHasTransparency(empty));
    tk::TBitmap bitmap(3, 2);
    bitmap.Clear(0xFFFF0000);
    EXPECT_FALSE(BitmapHasTransparency(bitmap));
    bitmap.Clear(0x80FF0000);
    EXPECT_TRUE(BitmapHasTransparency(bitmap));
}

// A BGRA block whose pixels are greys at the given luminance levels, in turn.
int PercentOfLevels(const std::vector<int>& levels, TPixelFormat format = TPixelFormat::BGRA) {
    // One row with one pixel per level: an opaque BGRA grey, or for L a single luminance byte.
    TvxPixelBuffer buffer(int(levels.size()), 1, format);
    TvxBitmapData d = buffer.Data();
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto v = uint8_t(levels[i]);
        // Line is put on pixel i itself, so Line[0] is that pixel's byte.
        d.DataPtrSetLineToXY(int(i), 0);
        if (format == TPixelFormat::BGRA)
            *d.Pixel = {v, v, v, 255};
        else
            static_cast<uint8_t*>(d.Line)[0] = v; // L: one byte of luminance
    }
    return DominantLuminancePercent(d);
}

TEST(BitmapUtils, DominantLuminanceOfMadeUpHistograms) {
    std::vector<int> evenSpread(256);
    std::iota(evenSpread.begin(), evenSpread.end(), 0);
    // 100 pixels at 200, of which the first 30 are reset to 10: 70 and 30.
    std::vector<int> mostlyBand(100, 200);
    std::fill(mostlyBand.begin(), mostlyBand.begin() + 30, 10);
    struct Case {
        const char* name;
        std::vector<int> levels;
        int expected;
    } const cases[] = {
        {"one flat colour", std::vector<int>(50, 77), 100},
        {"half black, half white", {0, 0, 255, 255}, 50},
        {"levels 0 and 15 share a window", {0, 15, 0, 15}, 100},
        {"levels 0 and 16 do not", {0, 16, 0, 16}, 50},
        {"band at the top end", {240, 255, 0, 100}, 50},
        {"even spread", evenSpread, 6}, // round(16 / 256 * 100)
        {"70 in one band, 30 in another", mostlyBand, 70},
        {"12.5 rounds half to even", {0, 32, 64, 96, 128, 160, 192, 224}, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentOfLevels(c.levels), c.expected) << c.name;
}

TEST(BitmapUtils, DominantLuminanceReadsOtherFormatsThroughTheirColours) {
    // 6 of 8 luminance bytes at 255 gives 75.
    EXPECT_EQ(PercentOfLevels({0, 0, 255, 255, 255, 255, 255, 255}, TPixelFormat::L), 75);
    TvxPixelBuffer bgr(4, 2, TPixelFormat::BGR);
    bgr.Data().ClearRect(tk::TRect(0, 0, 4, 1), 0xFFFFFFFF); // upper half white, lower half black
    EXPECT_EQ(DominantLuminancePercent(bgr.Data()), 50);
    // An empty block and an empty toolkit bitmap give 0, and a bitmap of one colour gives 100.
    EXPECT_EQ(DominantLuminancePercent(TvxBitmapData::Create(nullptr, 0, 0, 0, TPixelFormat::BGRA)), 0);
    tk::TBitmap empty;
    EXPECT_EQ(DominantLuminancePercent(empty), 0);
    tk::TBitmap bitmap(10, 10);
    bitmap.Clear(0xFF336699);
    EXPECT_EQ(DominantLuminancePercent(bitmap), 100);
}

} // namespace
} // namespace vx
