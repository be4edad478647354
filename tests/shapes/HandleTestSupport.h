/*
 * Provides test doubles for the painters of transformer handles. StyledHandle adds a render style
 * and an optional control line end to InertHandle, and Handle builds one as a shared pointer.
 * HandleTransformer answers both the outside and inside adjust handle interfaces from public
 * fields. A test sets those fields directly before painting, and every getter reads them back
 * unchanged.
 */
#pragma once
// Adjust handles and a transformer whose frame and handles a test sets, for the tests of what paints them.

#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.AdjustmentHandleList.h"
#include "shapes/VX.Shape.HandleVisibleProps.h"

#include <memory>
#include <optional>

namespace vx::test {

// An inside handle of the given style, with a control line to lineTo when it has one.
class StyledHandle : public InertHandle {
  public:
    StyledHandle(float size, tk::TPointF xy, TvxShapeRenderHandleStyle style,
                 std::optional<tk::TPointF> lineTo = {})
        : InertHandle(size, xy), FStyle(style), FLineTo(lineTo) {}
    // A handle has a control line only when lineTo was given.
    bool GetHasLineTo() override { return FLineTo.has_value(); }
    // Without a line, the line end falls back to the handle's own position, so a caller that
    // ignores GetHasLineTo draws nothing visible.
    float GetLineToX() override { return FLineTo ? FLineTo->X : GetX(); }
    float GetLineToY() override { return FLineTo ? FLineTo->Y : GetY(); }
    TvxShapeRenderHandleStyle GetHandleStyle() override { return FStyle; }

  private:
    TvxShapeRenderHandleStyle FStyle;
    std::optional<tk::TPointF> FLineTo;
};

// Defaults to srhsXY with no control line, the plain square inside handle.
inline IvxShapeAdjustmentHandlePtr Handle(float size, tk::TPointF xy,
                                          TvxShapeRenderHandleStyle style = srhsXY,
                                          std::optional<tk::TPointF> lineTo = {}) {
    return std::make_shared<StyledHandle>(size, xy, style, lineTo);
}

// A transformer with a frame, outer and inside handles, a turn and a flip set by the test.
class HandleTransformer : public InertTransformer,
                          public IvxShapeOutsideAdjustHandles,
                          public IvxShapeInsideAdjustHandles {
  public:
    TvxShapeTransformerHandles GetSupportHandles() override { return Support; }
    float GetRotation() override { return Rotation; }
    IvxShapeAdjustmentHandleVisiblePropertiesPtr GetHandleVisibleProperties() override { return Properties; }
    // Corners come straight from Frame with no rotation applied; the turn is reported only through
    // GetRotation.
    void GetDeviceCorners(tk::TPointF& topLeft, tk::TPointF& topRight, tk::TPointF& bottomLeft,
                          tk::TPointF& bottomRight) override {
        topLeft = Frame.TopLeft();
        topRight = tk::TPointF(Frame.Right, Frame.Top);
        bottomLeft = tk::TPointF(Frame.Left, Frame.Bottom);
        bottomRight = Frame.BottomRight();
    }
    IvxShapeAdjustmentHandlesPtr BoundsAdjustHandles() override { return Bounds; }
    IvxShapeAdjustmentHandlePtr RotationAdjustHandle() override { return Rotator; }
    // No border handle and no last pen path point are ever answered; both are null.
    IvxShapeAdjustmentHandlePtr BorderHandle() override { return nullptr; }
    bool GetIsFlipped() override { return Flipped; }
    IvxShapeAdjustmentHandlesPtr InsideAdjustHandles() override { return Inside; }
    IvxShapeAdjustmentHandlePtr InsideAdjustHandleLastPenPathPoint() override { return nullptr; }
    // The list is replaced, not merged, while ClearInsideAdjustHandles empties the current list
    // and tolerates a null one.
    void SetInsideAdjustHandles(const IvxShapeAdjustmentHandlesPtr& handles) override { Inside = handles; }
    void SetInsideAdjustHandleLastPenPathPoint(const IvxShapeAdjustmentHandlePtr&) override {}
    void ClearInsideAdjustHandles() override {
        if (Inside) Inside->Clear();
    }

    // All three kinds are supported unless a test narrows the set.
    TvxShapeTransformerHandles Support{stfBorder, stfRotation, stfInsideAdjust};
    float Rotation = 0;
    bool Flipped = false;
    tk::TRectF Frame;
    // Each transformer gets its own look and lists, so tests may change them freely. Rotator stays
    // null until a test sets it.
    IvxShapeAdjustmentHandleVisiblePropertiesPtr Properties = NewHandleVisibleProperties();
    IvxShapeAdjustmentHandlesPtr Bounds = NewAdjustmentHandleList();
    IvxShapeAdjustmentHandlePtr Rotator;
    IvxShapeAdjustmentHandlesPtr Inside = NewAdjustmentHandleList();
};

} // namespace vx::test
