/*
 * Stores a canvas factory, installs it on construction, and hands it to each sized copy along with
 * the bitmap type. The sized constructor delegates, so the factory is set before SetSize.
 */
#include "graphics/VX.Bitmap.Custom.FMX.h"

namespace vx {

TvxCustomCanvasBitmap::TvxCustomCanvasBitmap(tk::TCanvasFactory canvasClass)
    : FCanvasClass(std::move(canvasClass)) {
    SetCanvasFactory(FCanvasClass);
}

TvxCustomCanvasBitmap::TvxCustomCanvasBitmap(tk::TCanvasFactory canvasClass, int width, int height)
    : TvxCustomCanvasBitmap(std::move(canvasClass)) {
    SetSize(width, height);
}

std::unique_ptr<TvxBitmap> TvxCustomCanvasBitmap::CreateSizedInstance(int width, int height) const {
    auto bitmap = std::make_unique<TvxCustomCanvasBitmap>(FCanvasClass, width, height);
    bitmap->SetBitmapType(BitmapType());
    return bitmap;
}

} // namespace vx
