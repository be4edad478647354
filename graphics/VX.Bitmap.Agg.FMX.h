#pragma once
// The system bitmap drawn by the AGG raster canvas: the class of the safe and local bitmap types.

#include "graphics/VX.Bitmap.Custom.FMX.h"

namespace vx {

class TvxBitmapAgg : public TvxCustomCanvasBitmap {
  public:
    TvxBitmapAgg();
    TvxBitmapAgg(int width, int height);
    std::unique_ptr<TvxBitmap> CreateSizedInstance(int width, int height) const override;
};

// Start-up: safe and local bitmaps become TvxBitmapAgg objects.
void InitializeBitmapAgg();

} // namespace vx
