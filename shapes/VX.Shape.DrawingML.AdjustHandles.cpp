/*
 * Exposes one adjust-handle element of a DrawingML geometry to the transformer as a draggable
 * handle in device units. Reads evaluate the element's guide names through the DrawingML object
 * and map the EMU result to device space with the transform. Moves run the other way: the device
 * point is mapped back to shape EMU, rounded, and handed to AdjustHandle with a tolerance of about
 * half a device pixel. Before the first move of a line's control point, the marked straight line
 * is promoted to a cubic curve. GetDrawingMLHandleNode gets the element back from a generic handle
 * pointer.
 */
#include "shapes/VX.Shape.DrawingML.AdjustHandles.h"

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vx {

using tk::TPointF;

namespace {

// Drawn size in device units at window scale 1; NewDrawingMLAdjustHandle multiplies it, so a scale
// of 1.5 gives 12.
constexpr float HandleSize = 8;

} // namespace

TvxDrawingMLAdjustHandle::TvxDrawingMLAdjustHandle(IvxShapeDrawingMLPtr drawingML, IXMLNodePtr node,
                                                   IvxShapeTransformMatrixPtr transform, float size,
                                                   TPointF shapeOrigin)
    : FDrawingML(std::move(drawingML)), FNode(std::move(node)), FTransform(std::move(transform)), FSize(size),
      FOriginalShapeOrigin(shapeOrigin) {}

TPointF TvxDrawingMLAdjustHandle::GetXY() {
    TvxDrawingMLPoints points;
    // Only the first evaluated pos pair is used.
    if (FDrawingML->GetChildPosValues(FNode, points) < 1)
        throw EvxDrawingMLException(FNode->LocalName() + " missing pos");
    TPointF point = points.front();
    FTransform->TransformPointToDevice(point);
    return point;
}

TPointF TvxDrawingMLAdjustHandle::LineTo() {
    std::string x, y;
    // The anchor attributes hold guide names such as "x3", evaluated in EMU the same way as the
    // handle's own pos.
    if (!GetHandleLineAnchor(FNode, x, y)) return GetXY();
    TPointF anchor(FDrawingML->CalcValue(x, nullptr), FDrawingML->CalcValue(y, nullptr));
    FTransform->TransformPointToDevice(anchor);
    return anchor;
}

bool TvxDrawingMLAdjustHandle::GetHasLineTo() {
    return HasHandleLineAnchor(FNode);
}

TvxShapeRenderHandleStyle TvxDrawingMLAdjustHandle::GetHandleStyle() {
    return FDrawingML->GetHandleAdjustStyle(FNode);
}

bool TvxDrawingMLAdjustHandle::GetCanDeletePoint() {
    return FDrawingML->GetCanDeletePoint(FNode);
}

void TvxDrawingMLAdjustHandle::TransformerMoveX(float value) {
    // GetY re-reads the element and maps it to device units, so the kept coordinate makes a round
    // trip through the transform.
    TransformerMoveXY(value, GetY());
}

void TvxDrawingMLAdjustHandle::TransformerMoveY(float value) {
    TransformerMoveXY(GetX(), value);
}

void TvxDrawingMLAdjustHandle::TransformerMoveXY(float x, float y) {
    // Promotion must come before solving, so that the drag moves the new curve's control point
    // rather than the straight line.
    PromoteMarkedLine();
    TPointF target(x, y);
    FTransform->TransformPointToShape(target);
    // Guides hold whole EMU, so the shape-space target is rounded to the nearest integer first.
    FDrawingML->AdjustHandle(FNode, std::nearbyint(target.X), std::nearbyint(target.Y), ToleranceEmus());
}

void TvxDrawingMLAdjustHandle::PromoteMarkedLine() {
    std::string promoID;
    // No mark means either a plain point handle or a line that has already been promoted.
    if (!GetLineToPromoID(FNode, promoID)) return;
    const IXMLNodePtr paths = FDrawingML->GetCustGeomPathLstNode(false);
    if (!paths) throw EvxDrawingMLException(Format("lineTo ID %s not found", promoID.c_str()));
    PromoteLineToCubic(promoID, paths, FDrawingML->GetAdjustHandleNodes());
}

// Half a device pixel in EMU along the finer axis, at least 1. A shape squeezed flat maps no device
// size onto its flat axis (its transform holds the pseudo-inverse there), so only an axis with extent
// counts; every other matrix without a finite inverse is refused when its transform is made.
float TvxDrawingMLAdjustHandle::ToleranceEmus() {
    // Maps one device unit to shape EMU per axis. With 12700 EMU on x and 25400 on y, half is
    // min(6350, 12700) = 6350.
    float w = 1, h = 1;
    FTransform->TransformSizeToShape(w, h);
    float half = std::numeric_limits<float>::infinity();
    for (float size : {std::fabs(w), std::fabs(h)})
        if (size > 0 && std::isfinite(size)) half = std::min(half, size / 2);
    // Floors the value and keeps it at 1 or more, so 0.8 gives 1. When neither axis has a positive
    // finite size, the result is 1.
    return std::isfinite(half) ? std::max(std::floor(half), 1.0f) : 1.0f;
}

IvxShapeAdjustmentHandlePtr NewDrawingMLAdjustHandle(const IvxShapeDrawingMLPtr& drawingML,
                                                     const IXMLNodePtr& node,
                                                     const IvxShapeTransformMatrixPtr& transform,
                                                     float windowScale, TPointF shapeOrigin) {
    return std::make_shared<TvxDrawingMLAdjustHandle>(drawingML, node, transform, HandleSize * windowScale,
                                                      shapeOrigin);
}

IXMLNodePtr GetDrawingMLHandleNode(const IvxShapeAdjustmentHandlePtr& handle) {
    // Gives null for any handle that is not a DrawingML adjust handle.
    const auto drawingMLHandle = std::dynamic_pointer_cast<TvxDrawingMLAdjustHandle>(handle);
    return drawingMLHandle ? drawingMLHandle->Node() : nullptr;
}

} // namespace vx
