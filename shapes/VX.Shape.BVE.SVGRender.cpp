/*
 * Renders an SVG shape into a bitmap, either one the caller hands in or one this renderer creates
 * and owns. Every public entry funnels into RenderStep. RenderStep takes the parsed document from
 * the shape and prepares the optional transformer. It then builds one matrix from flip, centre
 * rotation, live adjustment, zoom and origin, and draws through it. Measuring runs the same steps
 * without painting and returns the extent the shape and its handles would cover.
 */
#include "shapes/VX.Shape.BVE.SVGRender.h"

#include "graphics/VX.Bitmap.h"
#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.FMX.HandleRender.h"
#include "shapes/VX.Shape.FMX.Utils.h"

namespace vx {

namespace {

const TvxSVGDocument& DocumentOf(const IvxShapePtr& shape) {
    // Two casts: the shape must offer SVG support and its SVG object must be a TvxSVGRoot; either
    // failure raises.
    const auto support = std::dynamic_pointer_cast<IvxShapeSVGSupport>(shape);
    if (!support) throw Exception("Shape does not support IvxShapeSVGObject");
    const auto root = std::dynamic_pointer_cast<TvxSVGRoot>(support->GetSVGObject());
    if (!root) throw Exception("Unsupported SVG object");
    return root->Document();
}

// The matrix maps into the bitmap's units; its pixels are as many more as its scale says, as the
// bitmap's canvas counts them for the DrawingML renderer and for the handles.
void DrawDocument(tk::TBitmap& bitmap, const TvxSVGDocument& document, const tk::TMatrix& matrix,
                  const tk::TSizeF& size) {
    tk::TBitmapData pixels;
    if (!bitmap.Map(tk::TMapAccess::ReadWrite, pixels)) return; // an empty bitmap has nothing to draw on
    const float scale = bitmap.BitmapScale();
    // The bitmap scale is applied after origin and zoom, so the origin counts in units too: origin
    // x 5 at scale 2 lands on pixel 10.
    document.Draw(pixels, matrix * tk::TMatrix::CreateScaling(scale, scale), size.cx, size.cy);
    bitmap.Unmap(pixels);
}

// Measuring and DrawingML output use every layer, so handles count in the extent whenever the
// transformer supports them.
const TvxShapeRenderLayers AllLayers{srlFill, srlStroke, srlHandles};

} // namespace

TvxSVGShapeBVERender::TvxSVGShapeBVERender(std::unique_ptr<tk::TBitmap> memBitmap, tk::TBitmap& bitmap)
    : FMemBitmap(std::move(memBitmap)), FBitmap(&bitmap) {}

std::shared_ptr<TvxSVGShapeBVERender> TvxSVGShapeBVERender::CreateBitmap(tk::TPersistent& bitmap) {
    auto* target = dynamic_cast<tk::TBitmap*>(&bitmap);
    if (!target) throw Exception("Unsupported Bitmap type.");
    // Owns nothing: FMemBitmap stays null and FBitmap points at the caller's bitmap, which must
    // outlive this renderer.
    return std::shared_ptr<TvxSVGShapeBVERender>(new TvxSVGShapeBVERender(nullptr, *target));
}

std::shared_ptr<TvxSVGShapeBVERender> TvxSVGShapeBVERender::CreateMem(int width, int height) {
    std::unique_ptr<tk::TBitmap> bitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, width, height);
    tk::TBitmap& target = *bitmap;
    // The reference is taken before the move, since the unique_ptr is empty afterwards; the
    // renderer then owns the bitmap.
    return std::shared_ptr<TvxSVGShapeBVERender>(new TvxSVGShapeBVERender(std::move(bitmap), target));
}

void TvxSVGShapeBVERender::Render(const IvxShapePtr& shape, const TvxShapeRenderLayers& renderLayers) {
    // Origin (0, 0) and zoom 1.
    RenderStep(shape, tk::TPointF(0, 0), renderLayers, false, 1);
}

void TvxSVGShapeBVERender::Render(const IvxShapePtr& shape, tk::TPointF origin,
                                  const TvxShapeRenderLayers& renderLayers, float zoom, float) {
    RenderStep(shape, origin, renderLayers, false, zoom);
}

tk::TRectF TvxSVGShapeBVERender::Calculate(const IvxShapePtr& shape, tk::TPointF origin, float zoom, float) {
    return RenderStep(shape, origin, AllLayers, true, zoom);
}

tk::TRectF TvxSVGShapeBVERender::Calculate2(const IvxShapePtr& shape, tk::TPointF origin,
                                            tk::TRectF& fillOnly, float zoom, float) {
    // No separate fill-only extent is computed, so the out parameter and the result are the same
    // full extent.
    fillOnly = RenderStep(shape, origin, AllLayers, true, zoom);
    return fillOnly;
}

tk::TRectF TvxSVGShapeBVERender::RenderToDrawingMLShape(const IvxShapePtr& sourceShape,
                                                        const IvxShapePtr& targetShape, bool, float emuOffX,
                                                        float emuOffY, float) {
    if (!std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(targetShape))
        throw Exception("DrawingML not supported in TargetShape");
    // The EMU offsets serve as the origin at zoom 1, and the document is drawn into this
    // renderer's bitmap; the target shape is only checked for DrawingML support.
    return RenderStep(sourceShape, tk::TPointF(emuOffX, emuOffY), AllLayers, false, 1);
}

void TvxSVGShapeBVERender::PrepareTransformer(const IvxShapePtr& shape, tk::TPointF origin, float zoom) {
    FTransformer->InitShape(shape, origin, zoom);
    // An SVG shape has no inside adjust handles.
    const auto inside = std::dynamic_pointer_cast<IvxShapeInsideAdjustHandles>(FTransformer);
    // Cleared only when the transformer both offers inside adjust handles and lists them as
    // supported.
    if (inside && FTransformer->GetSupportHandles().Contains(stfInsideAdjust))
        inside->SetInsideAdjustHandles(nullptr);
}

bool TvxSVGShapeBVERender::PaintsHandles(const TvxShapeRenderLayers& renderLayers) const {
    // Handles need a transformer with at least one supported handle and a layer set that asks for
    // them.
    return FTransformer && !FTransformer->GetSupportHandles().IsEmpty() && renderLayers.Contains(srlHandles);
}

void TvxSVGShapeBVERender::PaintHandlePass(THandlePainter painter, bool measureOnly, tk::TRectF& extent) {
    tk::TCanvas& canvas = FBitmap->Canvas();
    if (!canvas.BeginScene()) return; // a bitmap that cannot be drawn on now gets no handles
    try {
        painter(canvas, FTransformer, measureOnly, extent);
    } catch (...) {
        canvas.EndScene();
        throw;
    }
    canvas.EndScene();
}

// A flipped shape is mirrored within its width first, as the transformer maps it.
tk::TMatrix TvxSVGShapeBVERender::ShapeMatrix(tk::TPointF origin, float zoom, float width) const {
    tk::TMatrix m;
    if (FTransformer) {
        // Flip maps x to width - x, so 0 lands on width and width on 0.
        if (FTransformer->GetIsFlipped())
            m = tk::TMatrix::CreateScaling(-1, 1) * tk::TMatrix::CreateTranslation(width, 0);
        const float cx = FTransformer->GetCenterX(), cy = FTransformer->GetCenterY();
        const tk::TPointF live = FTransformer->GetLiveAdjustmentTranslate();
        // Applied left to right: move the centre to the origin, shift by the live adjustment,
        // rotate, then move the centre back.
        m = m * tk::TMatrix::CreateTranslation(-cx, -cy) * tk::TMatrix::CreateTranslation(live.X, live.Y) *
            tk::TMatrix::CreateRotation(FTransformer->GetRotation()) * tk::TMatrix::CreateTranslation(cx, cy);
    }
    // Zoom and origin come last: zoom 2 and origin (10, 0) put x 5 at 20.
    return m * tk::TMatrix::CreateScaling(zoom, zoom) * tk::TMatrix::CreateTranslation(origin.X, origin.Y);
}

// The frame lies under the document, the handles over it. Measuring paints nothing, also no handles.
tk::TRectF TvxSVGShapeBVERender::RenderStep(const IvxShapePtr& shape, tk::TPointF origin,
                                            const TvxShapeRenderLayers& renderLayers, bool measureOnly,
                                            float zoom) {
    const TvxSVGDocument& document = DocumentOf(shape);
    // Done first, so the handle checks below see the transformer given this shape, origin and
    // zoom.
    if (FTransformer) PrepareTransformer(shape, origin, zoom);
    tk::TRectF extent;
    const bool handles = PaintsHandles(renderLayers);
    // The border pass runs only for transformers with outside adjust handles.
    if (handles && std::dynamic_pointer_cast<IvxShapeOutsideAdjustHandles>(FTransformer))
        PaintHandlePass(PaintTransformerBorder, measureOnly, extent);
    const tk::TSizeF size = shape->GetSize();
    const tk::TMatrix m = ShapeMatrix(origin, zoom, size.cx);
    // The extent grows by the shape's rectangle through the same matrix, so a rotated shape
    // measures by its transformed box.
    ExtendRect(extent, m.TransformRect(tk::TRectF(0, 0, size.cx, size.cy)));
    if (!measureOnly) DrawDocument(*FBitmap, document, m, size);
    if (handles) PaintHandlePass(PaintTransformerHandles, measureOnly, extent);
    return extent;
}

} // namespace vx
