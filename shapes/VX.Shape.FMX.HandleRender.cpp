/*
 * Builds each piece of a transformer's decoration as a path in device units, snaps it to the pixel
 * grid when the canvas allows, adds its grown bounds to the caller's extent and only then, unless
 * skipDrawing, paints it with a solid brush made on the spot. Visible properties come from the
 * transformer, or the default look when it has none, and each painter resolves them again. The
 * entry points check which handle interfaces the transformer answers and which handles it supports
 * before calling the painters that need them. The painters call AlignPathToPixels before
 * measuring, so the extent covers the shifted path.
 */
#include "shapes/VX.Shape.FMX.HandleRender.h"

#include "shapes/VX.Shape.FMX.Utils.h"
#include "shapes/VX.Shape.HandleVisibleProps.h"

#include <cmath>
#include <memory>

namespace vx {

namespace {

using tk::TPathData;
using tk::TPointF;
using tk::TRectF;

// Compares all nine entries within 1e-5; a NaN entry fails the test, so a canvas matrix that is
// not finite never counts as the identity.
bool IsIdentity(const tk::TMatrix& m) {
    const tk::TMatrix identity;
    const float actual[] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33};
    const float expected[] = {identity.m11, identity.m12, identity.m13, identity.m21, identity.m22,
                              identity.m23, identity.m31, identity.m32, identity.m33};
    for (size_t i = 0; i < std::size(actual); ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= 1e-5f)) return false;
    return true;
}

// Rounded halves to even; false for widths that are no number or infinite.
bool RoundsOdd(double width) {
    // A negative width counts by its size: fmod(-3, 2) is -1, and fabs turns that into 1, so it is
    // odd.
    return std::fabs(std::fmod(std::nearbyint(width), 2.0)) == 1.0;
}

// The transformer's own properties, or the standard look for one that has none.
IvxShapeAdjustmentHandleVisiblePropertiesPtr
PropertiesOrDefault(const IvxShapeAdjustmentHandleVisiblePropertiesPtr& properties) {
    return properties ? properties : DefaultHandleVisibleProperties();
}

// The cast only checks the interface; throwing here stops a painter before it draws anything.
IvxShapeOutsideAdjustHandles& OutsideHandlesOf(const IvxShapeTransformerPtr& transformer) {
    auto* outside = dynamic_cast<IvxShapeOutsideAdjustHandles*>(transformer.get());
    if (!outside) throw Exception("IvxShapeOutsideAdjustHandles must be supported by Transformer");
    return *outside;
}

// The rectangle of the path's points grown by width on every side.
TRectF GrownBounds(const TPathData& path, float width) {
    // The path is grown by the full line width, not half, so the extent also holds the stroke's
    // outer half with room to spare.
    TRectF bounds = GetPathBounds(path, true);
    bounds.Left -= width;
    bounds.Top -= width;
    bounds.Right += width;
    bounds.Bottom += width;
    return bounds;
}

bool IsPainted(const IvxShapeColorPtr& color) {
    return color && !color->GetIsClear();
}

// A miter join keeps the corners of square handles and the frame sharp; the thickness is in the
// canvas's user units.
tk::TStrokeBrush SolidStroke(const IvxShapeColorPtr& color, float thickness) {
    tk::TStrokeBrush stroke(tk::TBrushKind::Solid, color->GetAlphaColor());
    stroke.SetThickness(thickness);
    stroke.SetJoin(tk::TStrokeJoin::Miter);
    return stroke;
}

struct THandleColors {
    IvxShapeColorPtr Fill, Outline;
};

THandleColors ColorsOf(IvxShapeAdjustmentHandleVisibleProperties& properties,
                       TvxShapeHandlePaintKind paintKind) {
    // Handles drawn on a point share one pair of colours, control-point handles another, and both
    // outer kinds a third.
    switch (paintKind) {
    case hpkInsidePolar:
    case hpkInsideXY:
        return {properties.GetPointFillColor(), properties.GetPointStrokeColor()};
    case hpkInsideCP:
        return {properties.GetControlPointFillColor(), properties.GetControlPointStrokeColor()};
    case hpkOutsideRotation:
    case hpkOutsideXY:
        return {properties.GetOuterOuterFillColor(), properties.GetOuterStrokeColor()};
    }
    // Reached only by a value outside the listed enumerators.
    throw Exception("Unhandled adjustment handle paint kind");
}

void PaintHandleAt(tk::TCanvas& canvas, const IvxShapeAdjustmentHandlePtr& handle,
                   const IvxShapeAdjustmentHandleVisiblePropertiesPtr& properties,
                   TvxShapeHandlePaintKind paintKind, bool skipDrawing, TRectF& extent, float rotation) {
    // Position and side come from the handle itself; only colours, width and rotation come from
    // outside.
    PaintHandle(canvas, TPointF(handle->GetX(), handle->GetY()), properties, paintKind, skipDrawing, extent,
                rotation, handle->GetSize());
}

TvxShapeHandlePaintKind InsidePaintKindOf(IvxShapeAdjustmentHandle& handle) {
    // A handle with a control line takes the control-point colours whatever its style.
    if (handle.GetHasLineTo()) return hpkInsideCP;
    switch (handle.GetHandleStyle()) {
    case srhsR:
    case srhsA:
    case srhsRA:
        return hpkInsidePolar;
    default:
        return hpkInsideXY;
    }
}

} // namespace

void AlignPathToPixels(const tk::TCanvas& canvas, TPathData& path, float lineWidth) {
    if (!IsIdentity(canvas.Matrix())) return;
    const double scale = canvas.Scale();
    // Example: scale 3 with width 1 gives 3 device pixels, which is odd, so the path moves by 0.5
    // / 3 user units, that is half a device pixel. Scale 1.5 with width 1 gives 1.5, which rounds
    // to 2, so nothing moves.
    if (!RoundsOdd(double(lineWidth) * scale)) return;
    const float half = float(0.5 / scale);
    path.Translate(half, half);
}

void PaintTransformerBorder(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                            TRectF& extent) {
    // Called only for its check: a transformer without outside handles throws even when it has no
    // border.
    OutsideHandlesOf(transformer);
    if (!transformer->GetSupportHandles().Contains(stfBorder)) return;
    TPointF topLeft, topRight, bottomLeft, bottomRight;
    transformer->GetDeviceCorners(topLeft, topRight, bottomLeft, bottomRight);
    TPathData frame;
    frame.MoveTo(topLeft);
    frame.LineTo(topRight);
    frame.LineTo(bottomRight);
    frame.LineTo(bottomLeft);
    frame.ClosePath();
    const auto properties = PropertiesOrDefault(transformer->GetHandleVisibleProperties());
    const float width = properties->GetOuterBoundsLineWidth();
    AlignPathToPixels(canvas, frame, width);
    // Measured before the skipDrawing test, so a measuring pass and a drawing pass report the same
    // extent.
    ExtendRect(extent, GrownBounds(frame, width));
    if (skipDrawing) return;
    const IvxShapeColorPtr color = properties->GetOuterBoundsLineColor();
    // Only a missing colour leaves the frame undrawn; it is still measured.
    if (color) canvas.DrawPath(frame, 1, SolidStroke(color, width));
}

void PaintTransformerHandles(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                             TRectF& extent) {
    const TvxShapeTransformerHandles supported = transformer->GetSupportHandles();
    // Each interface is checked before its painter is called, so this entry point never throws for
    // a missing interface and simply skips those handles.
    if (std::dynamic_pointer_cast<IvxShapeOutsideAdjustHandles>(transformer) &&
        (supported.Contains(stfBorder) || supported.Contains(stfRotation)))
        PaintOuterHandles(canvas, transformer, skipDrawing, extent);
    if (std::dynamic_pointer_cast<IvxShapeInsideAdjustHandles>(transformer) &&
        supported.Contains(stfInsideAdjust))
        PaintInsideHandles(canvas, transformer, skipDrawing, extent);
}

void PaintOuterHandles(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                       TRectF& extent) {
    IvxShapeOutsideAdjustHandles& outside = OutsideHandlesOf(transformer);
    const TvxShapeTransformerHandles supported = transformer->GetSupportHandles();
    const float rotation = transformer->GetRotation();
    const auto properties = PropertiesOrDefault(transformer->GetHandleVisibleProperties());
    if (supported.Contains(stfBorder)) {
        // A transformer that returns no bounds handles paints none; the rotation handle is still
        // tried.
        if (const IvxShapeAdjustmentHandlesPtr bounds = outside.BoundsAdjustHandles())
            for (int i = 0; i < bounds->GetHandleCount(); ++i)
                PaintHandleAt(canvas, bounds->GetHandle(i), properties, hpkOutsideXY, skipDrawing, extent,
                              rotation);
    }
    if (supported.Contains(stfRotation)) {
        if (const IvxShapeAdjustmentHandlePtr handle = outside.RotationAdjustHandle())
            PaintHandleAt(canvas, handle, properties, hpkOutsideRotation, skipDrawing, extent, rotation);
    }
}

void PaintInsideHandles(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                        TRectF& extent) {
    auto* inside = dynamic_cast<IvxShapeInsideAdjustHandles*>(transformer.get());
    if (!inside) return;
    const IvxShapeAdjustmentHandlesPtr handles = inside->InsideAdjustHandles();
    // No handles means neither control lines nor handles, and the extent stays as it was.
    if (!handles || handles->GetHandleCount() == 0) return;
    const float rotation = transformer->GetRotation();
    const auto properties = PropertiesOrDefault(transformer->GetHandleVisibleProperties());
    if (!skipDrawing) {
        for (int i = 0; i < handles->GetHandleCount(); ++i) {
            const IvxShapeAdjustmentHandlePtr handle = handles->GetHandle(i);
            if (handle->GetHasLineTo())
                PaintControlLine(canvas, TPointF(handle->GetX(), handle->GetY()),
                                 TPointF(handle->GetLineToX(), handle->GetLineToY()), properties);
        }
    }
    for (int i = 0; i < handles->GetHandleCount(); ++i) {
        const IvxShapeAdjustmentHandlePtr handle = handles->GetHandle(i);
        // Each handle picks its own paint kind, so point and control-point handles can be mixed in
        // one list.
        PaintHandleAt(canvas, handle, properties, InsidePaintKindOf(*handle), skipDrawing, extent, rotation);
    }
}

void PaintHandle(tk::TCanvas& canvas, const TPointF& position,
                 const IvxShapeAdjustmentHandleVisiblePropertiesPtr& visibleProperties,
                 TvxShapeHandlePaintKind paintKind, bool skipDrawing, TRectF& extent, float rotation,
                 float size) {
    const auto properties = PropertiesOrDefault(visibleProperties);
    const THandleColors colors = ColorsOf(*properties, paintKind);
    const float width = properties->GetPointStrokeWidth();
    const float half = size / 2;
    TPathData outline;
    // The shape is built around (0, 0) so that the rotation turns the handle about its own centre
    // before it is moved to position.
    if (paintKind == hpkOutsideRotation) {
        outline.AddEllipse(TRectF(-half, -half, half, half));
    } else {
        outline.MoveTo(TPointF(-half, -half));
        outline.LineTo(TPointF(half, -half));
        outline.LineTo(TPointF(half, half));
        outline.LineTo(TPointF(-half, half));
        outline.ClosePath();
    }
    outline.ApplyMatrix(tk::TMatrix::CreateRotation(rotation));
    // Aligning before the move is enough: the shift depends only on the canvas and the width, not
    // on the position.
    AlignPathToPixels(canvas, outline, width);
    outline.Translate(position.X, position.Y);
    // Example: size 8, rotation 0, width 1 at scale 1 gives the square (-4, -4)–(4, 4), shifted to
    // (-3.5, -3.5)–(4.5, 4.5); at position (100, 50) that becomes (96.5, 46.5)–(104.5, 54.5), and
    // the extent grows by (95.5, 45.5)–(105.5, 55.5).
    ExtendRect(extent, GrownBounds(outline, width));
    if (skipDrawing) return;
    // The fill goes first so that the outline lies on top of it. Both use the point stroke width
    // whatever the kind.
    if (IsPainted(colors.Fill))
        canvas.FillPath(outline, 1, tk::TBrush(tk::TBrushKind::Solid, colors.Fill->GetAlphaColor()));
    if (IsPainted(colors.Outline)) canvas.DrawPath(outline, 1, SolidStroke(colors.Outline, width));
}

void PaintControlLine(tk::TCanvas& canvas, const TPointF& fromPoint, const TPointF& toPoint,
                      const IvxShapeAdjustmentHandleVisiblePropertiesPtr& visibleProperties) {
    const auto properties = PropertiesOrDefault(visibleProperties);
    const IvxShapeColorPtr color = properties->GetControlLineColor();
    // A missing colour draws nothing. A clear colour is still drawn, because only a null colour is
    // checked here.
    if (!color) return;
    const float width = properties->GetControlLineWidth();
    TPathData line;
    line.MoveTo(fromPoint);
    line.LineTo(toPoint);
    AlignPathToPixels(canvas, line, width);
    canvas.DrawPath(line, 1, SolidStroke(color, width));
}

} // namespace vx
