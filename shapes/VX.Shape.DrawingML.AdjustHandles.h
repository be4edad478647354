#pragma once
// The inside adjust handles of a DrawingML shape: a draggable mark on an adjust-handle element (ahXY,
// ahPolar) that moves the shape's guide values. The renderer makes them on every run and gives them to the
// transformer.

#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include <memory>

namespace vx {

using IvxShapeTransformMatrixPtr = std::shared_ptr<IvxShapeTransformMatrix>;

class TvxDrawingMLAdjustHandle final : public IvxShapeAdjustmentHandle {
  public:
    // transform maps the geometry's EMU space to device units; size is the drawn size in device units.
    TvxDrawingMLAdjustHandle(IvxShapeDrawingMLPtr drawingML, IXMLNodePtr node,
                             IvxShapeTransformMatrixPtr transform, float size, tk::TPointF shapeOrigin);

    float GetSize() override { return FSize; }
    // The element's position in device units; "<local name> missing pos" for an element without one.
    tk::TPointF GetXY() override;
    float GetX() override { return GetXY().X; }
    float GetY() override { return GetXY().Y; }
    // The anchor a control point's line runs to, else the handle's own position.
    float GetLineToX() override { return LineTo().X; }
    float GetLineToY() override { return LineTo().Y; }
    bool GetHasLineTo() override;
    TvxShapeRenderHandleStyle GetHandleStyle() override;
    TvxShapeRenderHandleMovement GetHandleMovement() override { return srhmInsideAdjustHandle; }
    TvxShapeHandleKind GetHandleKind() override { return hskInternal; }
    // The hand-point cursor.
    TCursor GetCursor() override { return -21; }
    bool GetCanDeletePoint() override;
    tk::TPointF GetOriginalShapeOrigin() override { return FOriginalShapeOrigin; }
    // Each keeps the other coordinate where the element has it now.
    void TransformerMoveX(float value) override;
    void TransformerMoveY(float value) override;
    // Solves the guide values for the device point, within half a device pixel. The first drag of a
    // control point on a straight line turns the line into a cubic curve.
    void TransformerMoveXY(float x, float y) override;

    const IXMLNodePtr& Node() const { return FNode; }

  private:
    tk::TPointF LineTo();
    void PromoteMarkedLine();
    float ToleranceEmus();

    IvxShapeDrawingMLPtr FDrawingML;
    IXMLNodePtr FNode;
    IvxShapeTransformMatrixPtr FTransform;
    float FSize;
    tk::TPointF FOriginalShapeOrigin;
};

// A handle of size 8 x windowScale.
IvxShapeAdjustmentHandlePtr NewDrawingMLAdjustHandle(const IvxShapeDrawingMLPtr& drawingML,
                                                     const IXMLNodePtr& node,
                                                     const IvxShapeTransformMatrixPtr& transform,
                                                     float windowScale, tk::TPointF shapeOrigin);
// The adjust-handle element of a DrawingML adjust handle; nothing for any other handle.
IXMLNodePtr GetDrawingMLHandleNode(const IvxShapeAdjustmentHandlePtr& handle);

} // namespace vx
