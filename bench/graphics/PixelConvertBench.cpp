// ConvertBitmapData against the same swscale calls made directly (BGRA to RGB24 at 1080p, and a 4K to
// 1080p bicubic scale), and DominantLuminancePercent of a 4K bitmap against one pass of reading its
// memory. Prints each ratio with its target.

#include "bench/BenchSupport.h"
#include "graphics/VX.BitmapUtils.h"
#include "graphics/VX.FFmpeg.Dependecies.h"
#include "graphics/VX.FFmpeg.Utils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

namespace vx {
namespace {

constexpr int Runs = 21;

// A picture with some structure, so that no converter meets only one colour.
void FillPattern(TvxPixelBuffer& buffer) {
    uint32_t state = 12345;
    for (size_t i = 0; i < buffer.Size(); ++i) {
        state = state * 1103515245u + 12345u;
        buffer.Bytes()[i] = uint8_t((i / 7 + (state >> 28)) & 0xFF);
    }
}

template <typename Work> double Milliseconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The scaler called directly, the way a user of FFmpeg would: one context per call, as ours does.
void DirectScale(const TvxFFmpegFunctions& f, const TvxBitmapData& dest, const TvxBitmapData& source,
                 int flags) {
    SwsContext* context =
        f.sws_getContext(source.Width, source.Height, PixelFormatToAV(source.FPixelFormat), dest.Width,
                         dest.Height, PixelFormatToAV(dest.FPixelFormat), flags, nullptr, nullptr, nullptr);
    const uint8_t* src[8] = {static_cast<const uint8_t*>(source.Data)};
    const int srcStride[8] = {source.Pitch};
    uint8_t* dst[8] = {static_cast<uint8_t*>(dest.Data)};
    const int dstStride[8] = {dest.Pitch};
    f.sws_scale(context, src, srcStride, 0, source.Height, dst, dstStride);
    f.sws_freeContext(context);
}

void CompareConversion(const char* name, const TvxFFmpegFunctions& f, TvxPixelBuffer& source,
                       TvxPixelBuffer& dest, TvxResampleQuality quality) {
    FillPattern(source);
    const TvxBitmapData s = source.Data(), d = dest.Data();
    // Runs taken in turns, so that a change of the machine's load falls on both sides alike.
    std::vector<double> ours, theirs;
    ConvertBitmapData(d, s, quality); // warm-up
    auto runOurs = [&] { ours.push_back(Milliseconds([&] { ConvertBitmapData(d, s, quality); })); };
    auto runTheirs = [&] {
        theirs.push_back(Milliseconds([&] { DirectScale(f, d, s, ResampleQualityToFlags(quality)); }));
    };
    for (int run = 0; run < Runs; ++run) {
        // Which side goes first alternates too: the first one meets the caches the other left.
        if (run % 2)
            runOurs(), runTheirs();
        else
            runTheirs(), runOurs();
    }
    bench::ReportRatio(name, Median(ours), Median(theirs), 1.05);
}

void CompareLuminance() {
    TvxPixelBuffer picture(3840, 2160, tk::TPixelFormat::BGRA);
    FillPattern(picture);
    const TvxBitmapData d = picture.Data();
    int percent = 0;
    uint64_t sum = 0;
    const double ours = bench::MedianMilliseconds([&] { percent = DominantLuminancePercent(d); }, Runs);
    const double theirs = bench::MedianMilliseconds(
        [&] {
            const auto* words = reinterpret_cast<const uint64_t*>(picture.Bytes());
            sum = std::accumulate(words, words + picture.Size() / 8, sum);
        },
        Runs);
    std::printf("(dominant luminance %d%%, checksum %llu)\n", percent,
                static_cast<unsigned long long>(sum & 0xFF));
    bench::ReportRatio("DominantLuminancePercent 4K BGRA vs one read pass", ours, theirs, 6);
}

} // namespace
} // namespace vx

int main() {
    using namespace vx;
    TvxFFmpegDependecies::Initialize();
    const TvxFFmpegFunctions* f = TvxFFmpegDependecies::Functions();
    if (!f) {
        std::fprintf(stderr, "the FFmpeg set did not load from %s\n",
                     TvxFFmpegDependecies::LibraryFolder().c_str());
        return 1;
    }
    {
        TvxPixelBuffer source(1920, 1080, tk::TPixelFormat::BGRA), dest(1920, 1080, tk::TPixelFormat::RGB);
        CompareConversion("ConvertBitmapData BGRA->RGB24 1080p vs swscale", *f, source, dest,
                          TvxResampleQuality::rqLow);
    }
    {
        TvxPixelBuffer source(3840, 2160, tk::TPixelFormat::BGRA), dest(1920, 1080, tk::TPixelFormat::BGRA);
        CompareConversion("ConvertBitmapData 4K->1080p bicubic vs swscale", *f, source, dest,
                          TvxResampleQuality::rqHigh);
    }
    CompareLuminance();
    TvxFFmpegDependecies::Finalize();
    return 0;
}
