#pragma once
// A system bitmap whose canvas class its creator chooses; its copies keep that canvas.

#include "graphics/VX.Bitmap.h"

namespace vx {

class TvxCustomCanvasBitmap : public TvxBitmap {
  public:
    explicit TvxCustomCanvasBitmap(tk::TCanvasFactory canvasClass);
    TvxCustomCanvasBitmap(tk::TCanvasFactory canvasClass, int width, int height);
    const tk::TCanvasFactory& CanvasClass() const { return FCanvasClass; }
    std::unique_ptr<TvxBitmap> CreateSizedInstance(int width, int height) const override;

  private:
    tk::TCanvasFactory FCanvasClass;
};

} // namespace vx
