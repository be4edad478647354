#include "graphics/VX.BitmapUtils.h"

#include "graphics/VX.FFmpeg.Utils.h"
#include "graphics/VX.PixelFormats.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vx {

using tk::TPixelFormat;

namespace {

bool RowsHoldTheirPixels(const TvxBitmapData& d) {
    return d.Data && d.Width > 0 && d.Height > 0 && d.BytesPerPixel > 0 &&
           size_t(std::abs(int64_t(d.Pitch))) >= d.RowBytes();
}

// Hands the bitmap's pixels to `use` under its lock. A read does not map: unmapping would run the
// bitmap's own refresh of what it derives from its pixels and report a change that did not happen.
template <typename Use> auto WithBitmapPixels(tk::TBitmap& bitmap, Use&& use) {
    struct TLock {
        tk::TBitmap& Bitmap;
        explicit TLock(tk::TBitmap& b) : Bitmap(b) { Bitmap.Lock(); }
        ~TLock() { Bitmap.Unlock(); }
    } lock(bitmap);
    // Only read, though the block's type allows writing.
    auto* pixels = const_cast<uint8_t*>(bitmap.Bits().data());
    return use(TvxBitmapData::Create(pixels, bitmap.Width() * 4, bitmap.Width(), bitmap.Height(),
                                     bitmap.PixelFormat()));
}

} // namespace

bool CopyBitmapDataDirect(const TvxBitmapData& dest, const TvxBitmapData& source) {
    if (!(dest == source) || !RowsHoldTheirPixels(dest) || !RowsHoldTheirPixels(source)) return false;
    if (dest.Pitch == source.Pitch) {
        // One move from the lowest rows, up to the last pixel (not the highest row's padding, which
        // the memory need not hold).
        std::memmove(dest.LowestRow(), source.LowestRow(), source.SpanBytes());
        return true;
    }
    for (int y = 0; y < source.Height; ++y)
        std::memmove(dest.LinePtr(y), source.LinePtr(y), source.RowBytes());
    return true;
}

void CopyBitmapData(const TvxBitmapData& dest, const TvxBitmapData& source, TvxResampleQuality quality) {
    if (dest == source)
        CopyBitmapDataDirect(dest, source);
    else
        ConvertBitmapData(dest, source, quality);
}

void CopyBitmapData(const tk::TBitmapData& dest, const tk::TBitmapData& source) {
    CopyBitmapData(TvxBitmapData::Create(dest), TvxBitmapData::Create(source), TvxResampleQuality::rqLow);
}

bool BitmapHasTransparency(const TvxBitmapData& data) {
    if (data.FPixelFormat != TPixelFormat::RGBA && data.FPixelFormat != TPixelFormat::BGRA) return false;
    if (!RowsHoldTheirPixels(data)) return false;
    for (int y = 0; y < data.Height; ++y) {
        const uint8_t* row = data.LinePtr(y);
        for (int x = 0; x < data.Width; ++x)
            if (row[x * 4 + 3] != 255) return true;
    }
    return false;
}

bool BitmapHasTransparency(tk::TBitmap& bitmap) {
    if (bitmap.IsEmpty()) return true;
    const TPixelFormat format = bitmap.PixelFormat();
    if (format != TPixelFormat::RGBA && format != TPixelFormat::BGRA) return false;
    return WithBitmapPixels(bitmap, [](const TvxBitmapData& d) { return BitmapHasTransparency(d); });
}

namespace {

using THistogram = std::array<uint64_t, 256>;

int Level(uint32_t r, uint32_t g, uint32_t b) {
    return int((3 * r + 4 * g + b) / 8);
}

// B, G, R bytes read directly; four histograms so that runs of one colour do not stall on one counter.
void CountBGRBytes(const TvxBitmapData& data, THistogram& histogram) {
    std::array<THistogram, 4> partial{};
    const int step = data.BytesPerPixel;
    for (int y = 0; y < data.Height; ++y) {
        const uint8_t* p = data.LinePtr(y);
        int x = 0;
        for (; x + 4 <= data.Width; x += 4, p += 4 * step) {
            ++partial[0][Level(p[2], p[1], p[0])];
            ++partial[1][Level(p[step + 2], p[step + 1], p[step])];
            ++partial[2][Level(p[2 * step + 2], p[2 * step + 1], p[2 * step])];
            ++partial[3][Level(p[3 * step + 2], p[3 * step + 1], p[3 * step])];
        }
        for (; x < data.Width; ++x, p += step)
            ++partial[0][Level(p[2], p[1], p[0])];
    }
    for (int level = 0; level < 256; ++level)
        histogram[level] = partial[0][level] + partial[1][level] + partial[2][level] + partial[3][level];
}

void CountConvertedPixels(const TvxBitmapData& data, THistogram& histogram) {
    for (int y = 0; y < data.Height; ++y) {
        const uint8_t* p = data.LinePtr(y);
        for (int x = 0; x < data.Width; ++x, p += data.BytesPerPixel) {
            const tk::TAlphaColor c = PixelToAlphaColor(p, data.FPixelFormat);
            ++histogram[Level(tk::RedOf(c), tk::GreenOf(c), tk::BlueOf(c))];
        }
    }
}

// The largest count over 16 consecutive levels, kept as 16 running sums in a ring.
uint64_t LargestWindow(const THistogram& histogram) {
    constexpr int Window = 16;
    std::array<uint64_t, Window> sums{};
    uint64_t best = 0;
    for (int level = 0; level < 256; ++level) {
        uint64_t& finished = sums[level % Window];
        best = std::max(best, finished);
        finished = 0;
        for (uint64_t& sum : sums)
            sum += histogram[level];
    }
    for (uint64_t sum : sums)
        best = std::max(best, sum);
    return best;
}

} // namespace

int DominantLuminancePercent(const TvxBitmapData& data) {
    if (!RowsHoldTheirPixels(data)) return 0;
    THistogram histogram{};
    if (data.FPixelFormat == TPixelFormat::BGRA || data.FPixelFormat == TPixelFormat::BGR)
        CountBGRBytes(data, histogram);
    else
        CountConvertedPixels(data, histogram);
    const double pixels = double(data.Width) * double(data.Height);
    return int(std::nearbyint(double(LargestWindow(histogram)) / pixels * 100));
}

int DominantLuminancePercent(tk::TBitmap& bitmap) {
    if (bitmap.IsEmpty()) return 0;
    return WithBitmapPixels(bitmap, [](const TvxBitmapData& d) { return DominantLuminancePercent(d); });
}

} // namespace vx
