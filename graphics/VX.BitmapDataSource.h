#pragma once
// Something that hands out a block of raw pixels to describe with a TvxBitmapData.

#include "toolkit/FMX.Graphics.h"

namespace vx {

class IvxBitmapDataSource {
  public:
    virtual ~IvxBitmapDataSource() = default;
    virtual void GetBitmapData(void*& data, int& pitch, int& width, int& height,
                               tk::TPixelFormat& format) = 0;
};

} // namespace vx
