#pragma once
// Pixel blocks copied into one another, and two cached properties of a picture: whether any pixel is
// transparent, and how much of it lies in its most common band of brightness.

#include "graphics/VX.BitmapTypes.h"

namespace tk {
class TBitmap;
}

namespace vx {

// A plain copy when the shapes agree, else a conversion.
void CopyBitmapData(const TvxBitmapData& dest, const TvxBitmapData& source, TvxResampleQuality quality);
void CopyBitmapData(const tk::TBitmapData& dest, const tk::TBitmapData& source);
// False, copying nothing, unless width, height and pixel format agree (and both blocks have positive
// sizes and rows long enough for their pixels).
bool CopyBitmapDataDirect(const TvxBitmapData& dest, const TvxBitmapData& source);

bool BitmapHasTransparency(tk::TBitmap& bitmap);
bool BitmapHasTransparency(const TvxBitmapData& data);

// Percentage (0-100) of the pixels in the 16 adjacent luminance levels that hold the most of them.
int DominantLuminancePercent(tk::TBitmap& bitmap);
int DominantLuminancePercent(const TvxBitmapData& data);

} // namespace vx
