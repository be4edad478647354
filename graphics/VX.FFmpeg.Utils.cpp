#include "graphics/VX.FFmpeg.Utils.h"

#include "graphics/VX.FFmpeg.Dependecies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vx {

using tk::TPixelFormat;

TAVPixelFormat PixelFormatToAV(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::RGB:
        return AV_PIX_FMT_RGB24;
    case TPixelFormat::RGBA:
        return AV_PIX_FMT_RGBA;
    case TPixelFormat::BGRA:
        return AV_PIX_FMT_BGRA;
    case TPixelFormat::BGR_565:
        return AV_PIX_FMT_BGR565BE;
    case TPixelFormat::BGR4:
        return AV_PIX_FMT_BGR4;
    case TPixelFormat::L:
    case TPixelFormat::A:
        return AV_PIX_FMT_GRAY8;
    case TPixelFormat::LA:
        return AV_PIX_FMT_YA8;
    default:
        return AV_PIX_FMT_BGR24;
    }
}

int ResampleQualityToFlags(TvxResampleQuality quality) {
    switch (quality) {
    case TvxResampleQuality::rqLow:
        return SWS_POINT;
    case TvxResampleQuality::rqMedium:
        return SWS_FAST_BILINEAR;
    default:
        return SWS_BICUBLIN;
    }
}

namespace {

const TvxFFmpegFunctions* Scaler() {
    return TvxFFmpegDependecies::Functions();
}

int RowBytesWith(const TvxFFmpegFunctions& f, const TvxBitmapData& data) {
    return f.av_image_get_linesize(PixelFormatToAV(data.FPixelFormat), data.Width, 0);
}

bool Acceptable(const TvxFFmpegFunctions& f, const TvxBitmapData& data) {
    if (!data.Data || data.Width <= 0 || data.Height <= 0) return false;
    // Both the step between rows and the row's own pixels must hold the FFmpeg layout's row: a 1- or
    // 2-byte format taken as 3-byte BGR24 would otherwise be written past its last row.
    const int rowBytes = RowBytesWith(f, data);
    return rowBytes > 0 && std::abs(int64_t(data.Pitch)) >= rowBytes && data.RowBytes() >= size_t(rowBytes);
}

// The scaler reads or writes up to about 32 bytes past a row's pixels: rows whose reach would leave
// the block's memory go through scratch rows with room after them.
bool NeedsScratch(const TvxBitmapData& data) {
    return data.SpareBytes < int32_t(PixelBufferSpareBytes);
}

// Rows running upwards in memory: what the scaler writes past a row lands in the row above it, which
// is already done, unless the padding between rows takes it.
bool SpillsIntoWrittenRows(const TvxFFmpegFunctions& f, const TvxBitmapData& dest) {
    return dest.Pitch < 0 && -int64_t(dest.Pitch) - RowBytesWith(f, dest) < int64_t(PixelBufferSpareBytes);
}

struct TScratch {
    std::vector<uint8_t> Bytes;
    int Stride = 0;
    uint8_t* Row(int i) { return Bytes.data() + size_t(i) * size_t(Stride); }
};

TScratch MakeScratch(int rows, int rowBytes) {
    TScratch s;
    s.Stride = rowBytes;
    s.Bytes.assign(size_t(rows) * size_t(rowBytes) + PixelBufferSpareBytes, 0);
    return s;
}

// Rows at the high end of the memory whose spill could pass its end: enough for the spare room.
int RowsAtTheEnd(const TvxBitmapData& data) {
    const int64_t pitch = std::abs(int64_t(data.Pitch));
    const int64_t rows = pitch > 0 ? (int64_t(PixelBufferSpareBytes) + pitch - 1) / pitch + 1 : data.Height;
    return int(std::min<int64_t>(rows, data.Height));
}

class TScalerContext {
  public:
    TScalerContext(const TvxFFmpegFunctions& f, const TvxBitmapData& dest, const TvxBitmapData& source,
                   int flags)
        : F(f), Context(f.sws_getContext(source.Width, source.Height, PixelFormatToAV(source.FPixelFormat),
                                         dest.Width, dest.Height, PixelFormatToAV(dest.FPixelFormat), flags,
                                         nullptr, nullptr, nullptr)) {}
    ~TScalerContext() {
        if (Context) F.sws_freeContext(Context);
    }
    TScalerContext(const TScalerContext&) = delete;
    TScalerContext& operator=(const TScalerContext&) = delete;
    explicit operator bool() const { return Context != nullptr; }

    void Scale(const uint8_t* rows, int stride, int firstRow, int count, uint8_t* dest, int destStride) {
        const uint8_t* srcPlanes[8] = {rows};
        const int srcStrides[8] = {stride};
        uint8_t* dstPlanes[8] = {dest};
        const int dstStrides[8] = {destStride};
        F.sws_scale(Context, srcPlanes, srcStrides, firstRow, count, dstPlanes, dstStrides);
    }

  private:
    const TvxFFmpegFunctions& F;
    SwsContext* Context;
};

void CopyRows(uint8_t* to, ptrdiff_t toStride, const uint8_t* from, ptrdiff_t fromStride, int rows,
              size_t bytes) {
    for (int i = 0; i < rows; ++i)
        std::memcpy(to + i * toStride, from + i * fromStride, bytes);
}

// Feeds the source in top-to-bottom slices, the rows at its memory's high end from a padded copy.
void ScaleSource(TScalerContext& scaler, const TvxFFmpegFunctions& f, const TvxBitmapData& source,
                 uint8_t* dest, int destStride) {
    const auto* data = static_cast<const uint8_t*>(source.Data);
    if (!NeedsScratch(source)) {
        scaler.Scale(data, source.Pitch, 0, source.Height, dest, destStride);
        return;
    }
    const int rowBytes = RowBytesWith(f, source);
    const int endRows = RowsAtTheEnd(source);
    TScratch scratch = MakeScratch(endRows, rowBytes);
    // With rows running downwards in memory the high end holds the last rows, else the first.
    const int scratchFirst = source.Pitch >= 0 ? source.Height - endRows : 0;
    CopyRows(scratch.Row(0), scratch.Stride, source.LinePtr(scratchFirst), source.Pitch, endRows,
             size_t(rowBytes));
    if (scratchFirst > 0) scaler.Scale(data, source.Pitch, 0, scratchFirst, dest, destStride);
    scaler.Scale(scratch.Row(0), scratch.Stride, scratchFirst, endRows, dest, destStride);
    if (scratchFirst == 0 && endRows < source.Height)
        scaler.Scale(source.LinePtr(endRows), source.Pitch, endRows, source.Height - endRows, dest,
                     destStride);
}

} // namespace

int AVRowBytes(const TvxBitmapData& data) {
    const TvxFFmpegFunctions* f = Scaler();
    if (!f || data.Width <= 0) return -1;
    return RowBytesWith(*f, data);
}

void ConvertBitmapData(const TvxBitmapData& dest, const TvxBitmapData& source, TvxResampleQuality quality) {
    const TvxFFmpegFunctions* f = Scaler();
    if (!f || !Acceptable(*f, dest) || !Acceptable(*f, source)) return;
    TScalerContext scaler(*f, dest, source, ResampleQualityToFlags(quality));
    if (!scaler) return;
    if (!NeedsScratch(dest) && !SpillsIntoWrittenRows(*f, dest)) {
        ScaleSource(scaler, *f, source, static_cast<uint8_t*>(dest.Data), dest.Pitch);
        return;
    }
    // The whole destination into padded rows, then its rows into place.
    const int rowBytes = RowBytesWith(*f, dest);
    TScratch scratch = MakeScratch(dest.Height, rowBytes);
    ScaleSource(scaler, *f, source, scratch.Row(0), scratch.Stride);
    CopyRows(dest.LinePtr(0), dest.Pitch, scratch.Row(0), scratch.Stride, dest.Height, size_t(rowBytes));
}

} // namespace vx
