// Random sizes, pitches and formats fed to the record helpers and the conversions, over memory of
// exactly the block's extent (a sanitizer build sees any byte touched outside it). Bad shapes must be
// refused or clamped, never followed out of the block.

#include "graphics/VX.BitmapUtils.h"
#include "graphics/VX.FFmpeg.Utils.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <random>
#include <vector>

namespace vx {
namespace {

using tk::TPixelFormat;

// Memory of exactly the extent the record describes, with the record over it.
struct RandomBlock {
    RandomBlock(std::mt19937& random, bool positive) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        const auto format = TPixelFormat(pick(0, int(TPixelFormat::RGBA32F)));
        const int width = pick(-2, 40), height = pick(-2, 12);
        const int rowBytes = std::max(width, 0) * BitmapBytesPerPixel(format);
        int pitch = std::max(rowBytes + pick(-4, 24), 0);
        if (!positive && pick(0, 2) == 0) pitch = -pitch;
        data = TvxBitmapData::Create(nullptr, pitch, width, height, format);
        bytes.resize(std::max<size_t>(data.SpanBytes(), 1));
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        data.Data = bytes.data();
        if (pitch < 0 && height > 0) data.Data = bytes.data() + size_t(height - 1) * size_t(-pitch);
        data.DataPtrResetToTop();
    }
    std::vector<uint8_t> bytes;
    TvxBitmapData data;
};

class PixelFuzz : public test::FFmpegTest {};

TEST_F(PixelFuzz, RecordHelpersStayInsideTheirBlocks) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round) {
        RandomBlock block(random, false);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        block.data.ClearRect(tk::TRect(pick(-50, 50), pick(-50, 50), pick(-50, 60), pick(-50, 60)),
                             uint32_t(random()));
        // Only blocks whose rows hold their pixels describe real memory for the other helpers.
        if (block.data.Width > 0 && block.data.Height > 0 &&
            size_t(std::abs(block.data.Pitch)) < block.data.RowBytes())
            continue;
        BitmapHasTransparency(block.data);
        const int percent = DominantLuminancePercent(block.data);
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        block.data.Flip();
        block.data.DrawRectangle(uint32_t(random()), uint32_t(random()),
                                 tk::TRect(pick(-9, 9), 0, pick(-9, 50), pick(-9, 20)), pick(0, 4),
                                 pick(0, 3));
        block.data.DrawLine(uint32_t(random()), pick(-20, 60), pick(-20, 20), pick(-20, 60), pick(-20, 20));
        block.data.Flip();
    }
}

TEST_F(PixelFuzz, CopiesAndConversionsStayInsideTheirBlocks) {
    std::mt19937 random(7);
    for (int round = 0; round < 1500; ++round) {
        RandomBlock source(random, false), dest(random, false);
        const std::vector<uint8_t> sourceBefore = source.bytes;
        CopyBitmapData(dest.data, source.data, TvxResampleQuality(round % 4));
        ConvertBitmapData(dest.data, source.data, TvxResampleQuality(round % 3));
        ASSERT_EQ(source.bytes, sourceBefore) << "the source is only read";
        // Same shape, so the direct copy is taken, with pitches of their own.
        RandomBlock twin(random, false);
        RandomBlock other = twin;
        other.data.Data = other.bytes.data() + (static_cast<uint8_t*>(twin.data.Data) - twin.bytes.data());
        CopyBitmapDataDirect(other.data, twin.data);
    }
}

} // namespace
} // namespace vx
