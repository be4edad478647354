#pragma once
// Pixel blocks converted and rescaled with FFmpeg's scaler.

#include "graphics/VX.BitmapTypes.h"

namespace vx {

// FFmpeg's AVPixelFormat numbers (the same in FFmpeg 5.1 and 6).
enum TAVPixelFormat : int {
    AV_PIX_FMT_RGB24 = 2,
    AV_PIX_FMT_BGR24 = 3,
    AV_PIX_FMT_GRAY8 = 8,
    AV_PIX_FMT_BGR4 = 18,
    AV_PIX_FMT_RGBA = 26,
    AV_PIX_FMT_BGRA = 28,
    AV_PIX_FMT_BGR565BE = 40,
    AV_PIX_FMT_YA8 = 56,
};

// Scaler flags.
inline constexpr int SWS_FAST_BILINEAR = 1;
inline constexpr int SWS_POINT = 16;
inline constexpr int SWS_BICUBLIN = 64;

TAVPixelFormat PixelFormatToAV(tk::TPixelFormat format);
int ResampleQualityToFlags(TvxResampleQuality quality);

// Bytes one row of the block needs in its FFmpeg layout; -1 when the FFmpeg set is not loaded or
// the width is refused.
int AVRowBytes(const TvxBitmapData& data);

// Converts Source's pixels into Dest, scaling to Dest's size and converting the pixel format. Nothing
// changes when the FFmpeg set is not loaded, the scaler refuses the formats, a size is not positive,
// or a row is shorter than its FFmpeg layout needs. Blocks without spare bytes after them are read or
// written through a padded scratch copy, since the scaler reaches a little past the last row.
void ConvertBitmapData(const TvxBitmapData& dest, const TvxBitmapData& source, TvxResampleQuality quality);

} // namespace vx
