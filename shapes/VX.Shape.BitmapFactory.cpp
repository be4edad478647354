/*
 * Turns shapes into pixels in four steps. First it picks a renderer by the shape's kind: DrawingML
 * support is tested before SVG support. Then it measures the shape with a throwaway 1 x 1 renderer
 * and turns the measured rectangle into whole device pixels by the raster rule. Next it sizes and
 * clears a toolkit bitmap to that rectangle and draws with the shape's origin moved into the
 * bitmap. Finally it measures once more at the client origin so that a transformer ends up where
 * the client sees the shape. The canvas entry points draw into a temporary bitmap and then copy it
 * onto the canvas one-to-one.
 */
#include "shapes/VX.Shape.BitmapFactory.h"

#include "shapes/VX.Shape.BVE.SVGRender.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Far outside any bitmap, and the difference of two still fits in an int.
constexpr double MaxRasterCoordinate = 1 << 29;

// Every layer, handles included; used by the fit drawing and the trial render in ValidateShape.
const TvxShapeRenderLayers AllLayers{srlFill, srlStroke, srlHandles};

bool IsDrawingML(const IvxShapePtr& shape) {
    return bool(std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape));
}

bool IsSVG(const IvxShapePtr& shape) {
    return bool(std::dynamic_pointer_cast<IvxShapeSVGSupport>(shape));
}

tk::TBitmap& BitmapOf(tk::TPersistent& object) {
    auto* bitmap = dynamic_cast<tk::TBitmap*>(&object);
    if (!bitmap) throw Exception("Unsupported Bitmap type.");
    return *bitmap;
}

// Held around a scope so that Unlock runs on every exit, exceptions included;
// RenderShapeAndSizeBitmap takes it again through SizeAndClear while its own lock is held.
class TBitmapLock {
  public:
    explicit TBitmapLock(tk::TBitmap& bitmap) : FBitmap(bitmap) { FBitmap.Lock(); }
    ~TBitmapLock() { FBitmap.Unlock(); }
    TBitmapLock(const TBitmapLock&) = delete;
    TBitmapLock& operator=(const TBitmapLock&) = delete;

  private:
    tk::TBitmap& FBitmap;
};

void SizeAndClear(tk::TBitmap& bitmap, const tk::TSize& size) {
    TBitmapLock lock(bitmap);
    bitmap.SetSize(size.cx, size.cy);
    bitmap.Clear(0);
}

// NaN gives 0, and infinities and huge values stop at plus or minus 2^29, so the int conversion
// cannot overflow: 1e12 gives 536870912.
int ToRaster(double value) {
    if (std::isnan(value)) return 0;
    return int(std::clamp(value, -MaxRasterCoordinate, MaxRasterCoordinate));
}

// Written with negated comparisons so that a NaN edge also counts as empty; a zero width or height
// is empty too.
bool IsEmpty(const tk::TRectF& r) {
    return !(r.Left < r.Right) || !(r.Top < r.Bottom);
}

// The rule on one rectangle; answers whether it clipped.
bool RasterRule(tk::TRectF v, const tk::TRectF& clipping, tk::TRect& p) {
    bool clipped = false;
    // The intersection with the clipping; if the rectangle lies wholly beside the clipping, the
    // result is inverted and takes the empty branch below.
    if (!(clipping == tk::TRectF(0, 0, 0, 0))) {
        const tk::TRectF clippedV(std::max(v.Left, clipping.Left), std::max(v.Top, clipping.Top),
                                  std::min(v.Right, clipping.Right), std::min(v.Bottom, clipping.Bottom));
        clipped = !(clippedV == v);
        v = clippedV;
    }
    // Non-empty example: (10.2, 5, 30.7, 20) becomes floor(9.7)=9, floor(4.5)=4, ceil(31.2)=32,
    // ceil(20.5)=21, so (9, 4, 32, 21) is 23 x 17 pixels.
    if (IsEmpty(v))
        p = tk::TRect(ToRaster(std::nearbyint(v.Left)), ToRaster(std::nearbyint(v.Top)),
                      ToRaster(std::nearbyint(v.Right)), ToRaster(std::nearbyint(v.Bottom)));
    else
        p = tk::TRect(ToRaster(std::floor(double(v.Left) - 0.5)), ToRaster(std::floor(double(v.Top) - 0.5)),
                      ToRaster(std::ceil(double(v.Right) + 0.5)),
                      ToRaster(std::ceil(double(v.Bottom) + 0.5)));
    // This limit alone also sets clipped: a 9000-pixel-wide rectangle keeps its left edge and ends
    // 8100 pixels later.
    if (p.Width() > MaxShapeRasterSide) {
        p.Right = p.Left + MaxShapeRasterSide;
        clipped = true;
    }
    if (p.Height() > MaxShapeRasterSide) {
        p.Bottom = p.Top + MaxShapeRasterSide;
        clipped = true;
    }
    return clipped;
}

bool HasArea(const tk::TSize& size) {
    return size.cx > 0 && size.cy > 0;
}

bool HasSize(const IvxShapePtr& shape) {
    const tk::TSizeF size = shape->GetSize();
    return size.cx > 0 && size.cy > 0;
}

// The source is the whole bitmap and the destination has the same size, so pixels are copied
// unscaled, at opacity 1, with the top-left corner at the given point.
void DrawWhole(tk::TCanvas& canvas, const tk::TBitmap& bitmap, tk::TPoint at) {
    const auto width = float(bitmap.Width()), height = float(bitmap.Height());
    canvas.DrawBitmap(bitmap, tk::TRectF(0, 0, width, height),
                      tk::TRectF(float(at.X), float(at.Y), float(at.X) + width, float(at.Y) + height), 1,
                      false);
}

// The renderer drew with the transformer placed at the bitmap's origin, which moved its frame, handles and
// hit-test paths into the bitmap; measuring at the client's origin, as the bounds were measured, puts all
// of them back where the client sees the shape.
void PlaceTransformerAtClient(const TvxShapeBitmapFactoryRasterBounds& rasterBounds, const IvxShapePtr& shape,
                              const IvxShapeTransformerPtr& transformer) {
    // Without a transformer there is nothing to put back.
    if (!transformer) return;
    tk::TRectF bounds, fillOnly;
    // The rectangles are thrown away; the call is made only for what measuring does to the
    // transformer, at the zoom and window scale the raster bounds were measured with.
    TvxShapeBitmapFactory::GetRenderBounds(shape, rasterBounds.ClientOrigin, transformer,
                                           rasterBounds.ClientZoom, rasterBounds.ClientWindowScale, bounds,
                                           fillOnly);
}

} // namespace

// A 1 x 1 bitmap is enough, because this renderer is only used for measuring and for trial
// renders.
std::shared_ptr<IvxShapeRenderer> TRenderFactory::NewShapeMemRenderer(const IvxShapePtr& shape) {
    if (IsDrawingML(shape)) return NewDrawingMLMemRenderer(1, 1);
    if (IsSVG(shape)) return TvxSVGShapeBVERender::CreateMem(1, 1);
    throw Exception("No memory renderer available for this shape.");
}

std::shared_ptr<IvxShapeRenderer> TRenderFactory::NewShapeBitmapRenderer(const IvxShapePtr& shape,
                                                                         tk::TPersistent& bitmap) {
    // The DrawingML path checks the bitmap type here; the SVG renderer's CreateBitmap checks it
    // itself.
    if (IsDrawingML(shape)) return NewDrawingMLBitmapRenderer(BitmapOf(bitmap));
    if (IsSVG(shape)) return TvxSVGShapeBVERender::CreateBitmap(bitmap);
    throw Exception("No memory renderer available for this shape.");
}

void TvxShapeBitmapFactory::GetRenderBounds(const IvxShapePtr& shape, tk::TPointF shapeOrigin,
                                            const IvxShapeTransformerPtr& transformer, float zoom,
                                            float windowScale, tk::TRectF& bounds, tk::TRectF& fillOnly) {
    // A new renderer on each call; the transformer is set before Calculate2 so that its frame and
    // handles count in the rectangle, and measuring also places it at shapeOrigin.
    const std::shared_ptr<IvxShapeRenderer> renderer = TRenderFactory::NewShapeMemRenderer(shape);
    renderer->SetTransformer(transformer);
    bounds = renderer->Calculate2(shape, shapeOrigin, fillOnly, zoom, windowScale);
}

TvxShapeBitmapFactoryRasterBounds TvxShapeBitmapFactory::GetBoundsMulti(
    const IvxShapePtr& shape, tk::TPointF clientOrigin, const tk::TRectF& clientClipping,
    const IvxShapeTransformerPtr& transformer, float zoom, float windowScale) {
    TvxShapeBitmapFactoryRasterBounds result;
    // The client origin, zoom and window scale are kept so that drawing and putting the
    // transformer back later use exactly the values the bounds were measured with.
    result.ClientOrigin = clientOrigin;
    result.ClientZoom = zoom;
    result.ClientWindowScale = windowScale;
    GetRenderBounds(shape, clientOrigin, transformer, zoom, windowScale, result.ClientVectorBounds,
                    result.ClientFillBounds);
    UpdateBoundsMulti(result, clientClipping);
    return result;
}

// Applies a new clipping without measuring again, since the vector bounds are kept; BitmapClipped
// reflects only the vector bounds, not the fill bounds.
void TvxShapeBitmapFactory::UpdateBoundsMulti(TvxShapeBitmapFactoryRasterBounds& b,
                                              const tk::TRectF& newClientClipping) {
    b.ClientClipping = newClientClipping;
    b.BitmapClipped = RasterRule(b.ClientVectorBounds, newClientClipping, b.ClientRasterBounds);
    RasterRule(b.ClientFillBounds, newClientClipping, b.ClientRasterFillBounds);
    // A clipping beside the bounds leaves them inverted: no pixels.
    b.BitmapSize = {std::max(b.ClientRasterBounds.Width(), 0), std::max(b.ClientRasterBounds.Height(), 0)};
    b.ClientBitmapPlacement = {b.ClientRasterBounds.Left, b.ClientRasterBounds.Top};
    // Example: a client origin of (20, 10) with raster bounds starting at (9, 4) gives an internal
    // origin of (11, 6), so the bitmap drawn at (9, 4) puts the shape's origin back at (20, 10).
    b.BitmapInternalOrigin = tk::TPointF(b.ClientOrigin.X - float(b.ClientBitmapPlacement.X),
                                         b.ClientOrigin.Y - float(b.ClientBitmapPlacement.Y));
}

void TvxShapeBitmapFactory::RenderShape(const IvxShapePtr& shape, tk::TPersistent& bitmap,
                                        tk::TPointF internalOriginAdjustment, bool mask,
                                        const TvxShapeRenderLayers& renderLayers,
                                        const IvxShapeTransformerPtr& transformer, float zoom,
                                        float windowScale) {
    // Checked before the factory is called, so a shape of neither kind fails with this message
    // instead of the factory's.
    if (!IsDrawingML(shape) && !IsSVG(shape)) throw Exception("Unsupported shape.");
    // The renderer draws on the caller's bitmap and is released when this method returns.
    const std::shared_ptr<IvxShapeRenderer> renderer = TRenderFactory::NewShapeBitmapRenderer(shape, bitmap);
    renderer->SetTransformer(transformer);
    if (mask)
        renderer->RenderMask(shape, internalOriginAdjustment, renderLayers, zoom, windowScale);
    else
        renderer->Render(shape, internalOriginAdjustment, renderLayers, zoom, windowScale);
}

tk::TPoint TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(
    const TvxShapeBitmapFactoryRasterBounds& rasterBounds, const IvxShapePtr& shape, tk::TPersistent& bitmap,
    bool mask, const TvxShapeRenderLayers& renderLayers, const IvxShapeTransformerPtr& transformer) {
    tk::TBitmap& target = BitmapOf(bitmap);
    TBitmapLock lock(target);
    // Sized and cleared before the early return, so the bitmap is always left at the bounds' size,
    // 0 x 0 included, with no stale pixels.
    SizeAndClear(target, rasterBounds.BitmapSize);
    // A bitmap without pixels has no scene to draw in.
    if (!HasArea(rasterBounds.BitmapSize)) return rasterBounds.ClientBitmapPlacement;
    try {
        RenderShape(shape, target, rasterBounds.BitmapInternalOrigin, mask, renderLayers, transformer,
                    rasterBounds.ClientZoom, rasterBounds.ClientWindowScale);
    } catch (...) {
        // The drawing's failure is the one to report; the placement is given back as far as it goes.
        try {
            PlaceTransformerAtClient(rasterBounds, shape, transformer);
        } catch (...) {
        }
        throw;
    }
    // Drawing left the transformer placed at the bitmap's internal origin; measuring again at the
    // client origin moves it back.
    PlaceTransformerAtClient(rasterBounds, shape, transformer);
    return rasterBounds.ClientBitmapPlacement;
}

tk::TPoint TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(const IvxShapePtr& shape, tk::TPointF origin,
                                                           tk::TPersistent& bitmap, bool mask,
                                                           const TvxShapeRenderLayers& renderLayers,
                                                           const IvxShapeTransformerPtr& transformer,
                                                           float zoom, float windowScale) {
    // Measuring here already places the transformer at origin; drawing moves it into the bitmap
    // and the overload then moves it back.
    const TvxShapeBitmapFactoryRasterBounds bounds =
        GetBoundsMulti(shape, origin, tk::TRectF(0, 0, 0, 0), transformer, zoom, windowScale);
    return RenderShapeAndSizeBitmap(bounds, shape, bitmap, mask, renderLayers, transformer);
}

tk::TPoint TvxShapeBitmapFactory::RenderShapeBitmapForClientPlacement(
    const tk::TRect&, tk::TPointF shapeOrigin, const IvxShapePtr& shape, tk::TPersistent& bitmap, bool mask,
    const TvxShapeRenderLayers& renderLayers, const IvxShapeTransformerPtr& transformer, float zoom,
    float windowScale) {
    tk::TBitmap& target = BitmapOf(bitmap);
    // The lock covers measuring as well as drawing; clientRect plays no part.
    TBitmapLock lock(target);
    return RenderShapeAndSizeBitmap(shape, shapeOrigin, target, mask, renderLayers, transformer, zoom,
                                    windowScale);
}

void TvxShapeBitmapFactory::RenderShapeFit(const IvxShapePtr& shape, tk::TPersistent& bitmap, bool center) {
    if (!HasSize(shape)) return;
    // Measured at origin (0, 0), zoom 1 and window scale 1 without a transformer, so only the
    // shape's own extent is fitted.
    const TvxShapeBitmapFactoryRasterBounds b =
        GetBoundsMulti(shape, tk::TPointF(0, 0), tk::TRectF(0, 0, 0, 0), nullptr, 1, 1);
    // A shape that draws nothing gives a zero bitmap size; returning here keeps the divisions
    // below from dividing by zero.
    if (!HasArea(b.BitmapSize)) return;
    tk::TBitmap& target = BitmapOf(bitmap);
    const int width = target.Width(), height = target.Height();
    if (width < 1 || height < 1) return;
    const float sx = float(width) / float(b.BitmapSize.cx), sy = float(height) / float(b.BitmapSize.cy);
    // The smaller ratio lets the whole extent fit. Example: a 200 x 100 bitmap and a 50 x 50
    // extent give sx=4, sy=2 and s=2; since sx > sy, x gains (200 - 100) / 2 = 50 to centre the
    // shape.
    const float s = std::min(sx, sy);
    // The gap between the extent's corner and the shape's origin grows with the zoom, so the
    // internal origin scales by s as well.
    tk::TPointF origin(b.BitmapInternalOrigin.X * s, b.BitmapInternalOrigin.Y * s);
    if (center && sy > sx) origin.Y += (float(height) - float(b.BitmapSize.cy) * s) / 2;
    if (center && sx > sy) origin.X += (float(width) - float(b.BitmapSize.cx) * s) / 2;
    RenderShape(shape, target, origin, false, AllLayers, nullptr, s, 1);
}

tk::TPoint TvxShapeBitmapFactory::RenderShapeToCanvas(const IvxShapePtr& shape, tk::TCanvas& canvas,
                                                      const tk::TRect& rect) {
    if (rect.IsEmpty() || !HasSize(shape)) return {};
    tk::TBitmap fitted;
    // The temporary bitmap is exactly the rectangle's size, so the fitted image is copied onto the
    // canvas unscaled.
    SizeAndClear(fitted, {rect.Width(), rect.Height()});
    RenderShapeFit(shape, fitted, true);
    DrawWhole(canvas, fitted, {rect.Left, rect.Top});
    return {rect.Left, rect.Top};
}

tk::TPoint TvxShapeBitmapFactory::RenderShapeToCanvas(const IvxShapePtr& shape, tk::TCanvas& canvas,
                                                      const tk::TRect& clientRect, tk::TPointF shapeOrigin,
                                                      bool mask, const TvxShapeRenderLayers& renderLayers,
                                                      const IvxShapeTransformerPtr& transformer, float zoom,
                                                      float windowScale) {
    if (clientRect.IsEmpty() || !HasSize(shape)) return {};
    tk::TBitmap placed;
    const tk::TPoint at = RenderShapeBitmapForClientPlacement(clientRect, shapeOrigin, shape, placed, mask,
                                                              renderLayers, transformer, zoom, windowScale);
    // A shape that draws nothing leaves the bitmap at 0 x 0; nothing is copied then, but the
    // placement is still answered.
    if (placed.Width() > 0 && placed.Height() > 0) DrawWhole(canvas, placed, at);
    return at;
}

bool TvxShapeBitmapFactory::ValidateShape(const IvxShapePtr& shape, std::string& error) {
    error.clear();
    try {
        // A full trial render on a throwaway renderer at its default placement; after it, the text
        // rectangle is computed only when the shape defines one.
        TRenderFactory::NewShapeMemRenderer(shape)->Render(shape, AllLayers);
        if (shape->GetDefinesTextRect()) shape->GetTextRect();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

} // namespace vx
