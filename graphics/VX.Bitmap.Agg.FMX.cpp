/*
 * Defines the bitmap drawn through the AGG canvas: both constructors pass CreateAggPasCanvas as
 * the canvas factory. CreateSizedInstance keeps this class and the bitmap type, and
 * InitializeBitmapAgg makes this class the one created for the safe and local types.
 */
#include "graphics/VX.Bitmap.Agg.FMX.h"

#include "graphics/FMX.Canvas.AggPas.h"

namespace vx {

TvxBitmapAgg::TvxBitmapAgg() : TvxCustomCanvasBitmap(CreateAggPasCanvas) {}

TvxBitmapAgg::TvxBitmapAgg(int width, int height)
    : TvxCustomCanvasBitmap(CreateAggPasCanvas, width, height) {}

std::unique_ptr<TvxBitmap> TvxBitmapAgg::CreateSizedInstance(int width, int height) const {
    auto bitmap = std::make_unique<TvxBitmapAgg>(width, height);
    bitmap->SetBitmapType(BitmapType());
    return bitmap;
}

void InitializeBitmapAgg() {
    TvxBitmap::SetSafeBitmapClass(BitmapClassOf<TvxBitmapAgg>());
    TvxBitmap::SetLocalBitmapClass(BitmapClassOf<TvxBitmapAgg>());
}

} // namespace vx
