#pragma once
// Shapes into bitmaps: the renderer for a shape by its kind, where a shape lands in device pixels (the
// raster rule), and drawing a shape into a toolkit bitmap, at its own placement or scaled to fit. Every
// bitmap argument is an object that must be a toolkit bitmap ("Unsupported Bitmap type." otherwise).

#include "shapes/VX.Shape.Intf.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Types.h"

#include <memory>
#include <string>

namespace vx {

// No raster bitmap is wider or taller.
inline constexpr int MaxShapeRasterSide = 8100;

// Where a shape lands in device pixels.
struct TvxShapeBitmapFactoryRasterBounds {
    // The device position of the shape's origin.
    tk::TPointF ClientOrigin;
    // (0, 0, 0, 0): no clipping.
    tk::TRectF ClientClipping;
    float ClientZoom = 1;
    float ClientWindowScale = 1;
    // What drawing touches, as the renderer measures it.
    tk::TRectF ClientVectorBounds;
    // That on whole pixels, clipped and limited.
    tk::TRect ClientRasterBounds;
    tk::TSize BitmapSize;
    // The raster bounds are smaller than the vector bounds (by the clipping or the size limit).
    bool BitmapClipped = false;
    // The shape's origin inside the bitmap: ClientOrigin - ClientBitmapPlacement.
    tk::TPointF BitmapInternalOrigin;
    // The device position of the bitmap's top-left corner.
    tk::TPoint ClientBitmapPlacement;
    tk::TRectF ClientFillBounds;
    tk::TRect ClientRasterFillBounds;
};

class TRenderFactory {
  public:
    // For measuring: the renderer of the shape's kind on its own 1 x 1 bitmap; "No memory renderer
    // available for this shape." for a shape of neither kind.
    static std::shared_ptr<IvxShapeRenderer> NewShapeMemRenderer(const IvxShapePtr& shape);
    // The renderer of the shape's kind on the bitmap, which must outlive it.
    static std::shared_ptr<IvxShapeRenderer> NewShapeBitmapRenderer(const IvxShapePtr& shape,
                                                                    tk::TPersistent& bitmap);
};

class TvxShapeBitmapFactory {
  public:
    static void GetRenderBounds(const IvxShapePtr& shape, tk::TPointF shapeOrigin,
                                const IvxShapeTransformerPtr& transformer, float zoom, float windowScale,
                                tk::TRectF& bounds, tk::TRectF& fillOnly);
    static TvxShapeBitmapFactoryRasterBounds
    GetBoundsMulti(const IvxShapePtr& shape, tk::TPointF clientOrigin, const tk::TRectF& clientClipping,
                   const IvxShapeTransformerPtr& transformer, float zoom, float windowScale);
    // The raster rule: clipped to the clipping (unless it is (0, 0, 0, 0)); an empty rectangle rounded
    // (halves to even), any other widened by half a pixel on every side and rounded outwards; then held
    // to MaxShapeRasterSide from its left and top. Coordinates that are not finite or far outside any
    // bitmap are clamped before they become integers; an empty rectangle gives a bitmap size of 0.
    static void UpdateBoundsMulti(TvxShapeBitmapFactoryRasterBounds& boundsMulti,
                                  const tk::TRectF& newClientClipping);

    // Draws into the bitmap as it is; "Unsupported shape." for a shape of neither kind.
    static void RenderShape(const IvxShapePtr& shape, tk::TPersistent& bitmap,
                            tk::TPointF internalOriginAdjustment, bool mask,
                            const TvxShapeRenderLayers& renderLayers,
                            const IvxShapeTransformerPtr& transformer, float zoom, float windowScale);
    // Sizes the bitmap to the bounds' bitmap size, clears it and draws; answers the placement. The bitmap
    // stays locked throughout. A transformer is left placed at the bounds' client origin, as measuring
    // them left it, also when drawing fails.
    static tk::TPoint RenderShapeAndSizeBitmap(const TvxShapeBitmapFactoryRasterBounds& rasterBounds,
                                               const IvxShapePtr& shape, tk::TPersistent& bitmap, bool mask,
                                               const TvxShapeRenderLayers& renderLayers,
                                               const IvxShapeTransformerPtr& transformer);
    // Measured without clipping first.
    static tk::TPoint RenderShapeAndSizeBitmap(const IvxShapePtr& shape, tk::TPointF origin,
                                               tk::TPersistent& bitmap, bool mask,
                                               const TvxShapeRenderLayers& renderLayers,
                                               const IvxShapeTransformerPtr& transformer, float zoom,
                                               float windowScale);
    // As the one before: drawing the bitmap at the answered device position puts the shape where a direct
    // drawing at shapeOrigin would. clientRect is not used.
    static tk::TPoint RenderShapeBitmapForClientPlacement(const tk::TRect& clientRect,
                                                          tk::TPointF shapeOrigin, const IvxShapePtr& shape,
                                                          tk::TPersistent& bitmap, bool mask,
                                                          const TvxShapeRenderLayers& renderLayers,
                                                          const IvxShapeTransformerPtr& transformer,
                                                          float zoom, float windowScale);
    // The shape's whole drawn extent, margin included, scaled to fill the bitmap on one axis with its
    // aspect kept, at the top-left or centred on the other axis. The bitmap keeps its size and content:
    // callers size and clear it. A shape without a positive size, or one that draws nothing, draws nothing.
    static void RenderShapeFit(const IvxShapePtr& shape, tk::TPersistent& bitmap, bool center);
    // Fits the shape, centred, into rect on the canvas (at opacity 1); answers rect's top-left, (0, 0)
    // when rect is empty or the shape has no size.
    static tk::TPoint RenderShapeToCanvas(const IvxShapePtr& shape, tk::TCanvas& canvas,
                                          const tk::TRect& rect);
    // Draws the shape at its own placement on the canvas; answers the placement, (0, 0) when clientRect
    // is empty or the shape has no size. clientRect only decides whether anything is drawn.
    static tk::TPoint RenderShapeToCanvas(const IvxShapePtr& shape, tk::TCanvas& canvas,
                                          const tk::TRect& clientRect, tk::TPointF shapeOrigin, bool mask,
                                          const TvxShapeRenderLayers& renderLayers,
                                          const IvxShapeTransformerPtr& transformer, float zoom,
                                          float windowScale);
    // True when a trial render succeeds; else false with the failure's message.
    static bool ValidateShape(const IvxShapePtr& shape, std::string& error);
};

} // namespace vx
