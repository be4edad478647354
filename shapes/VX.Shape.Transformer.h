#pragma once
// The interactive side of a shape on screen: places one shape at a device origin with a zoom, a rotation
// about its centre, a horizontal flip and the live translation of a resize; maps between shape units and
// device units; owns the outer handles (sizing, rotation, border and fill moves) and holds the inside
// handles the renderer builds. It never moves the shape itself: OnShapeMove asks the owner to, and
// OnShapeUpdate asks for a redraw. Main thread only.
//
// Handles refer back to their transformer without owning it, so made only by NewShapeTransformer. A
// handle that outlives its transformer raises on use.

#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.Shape.Mapping.h"

#include <memory>

namespace vx {

enum TvxHandleAction : uint8_t {
    haRotation,
    haBorderMove,
    haShapeFillMove,
    haTopLeft,
    haTop,
    haTopRight,
    haLeft,
    haRight,
    haBottomLeft,
    haBottom,
    haBottomRight
};

class TvxShapeTransformer;

class TvxOuterHandle final : public IvxShapeAdjustmentHandle,
                             public std::enable_shared_from_this<TvxOuterHandle> {
  public:
    TvxOuterHandle(std::weak_ptr<TvxShapeTransformer> transformer, TvxHandleAction action, float size);

    TvxHandleAction Action() const { return FAction; }
    // Where the pointer was against the origin when a move began.
    void _SetMoveOriginDelta(float x, float y) { FMoveOriginDelta = {x, y}; }

    float GetSize() override { return FSize; }
    float GetX() override { return GetXY().X; }
    float GetY() override { return GetXY().Y; }
    tk::TPointF GetXY() override;
    float GetLineToX() override { return GetX(); }
    float GetLineToY() override { return GetY(); }
    bool GetHasLineTo() override { return false; }
    TvxShapeRenderHandleStyle GetHandleStyle() override;
    TvxShapeRenderHandleMovement GetHandleMovement() override;
    TvxShapeHandleKind GetHandleKind() override;
    TCursor GetCursor() override;
    bool GetCanDeletePoint() override { return false; }
    // The transformer's current origin.
    tk::TPointF GetOriginalShapeOrigin() override;
    // Keeps Y for a move.
    void TransformerMoveX(float value) override;
    // Keeps X for a move.
    void TransformerMoveY(float value) override;
    void TransformerMoveXY(float x, float y) override;

  private:
    std::shared_ptr<TvxShapeTransformer> Transformer() const;
    void MoveLocked(bool& lock, float x, float y);
    void Rotate(TvxShapeTransformer& transformer, float x, float y);
    void MoveShape(TvxShapeTransformer& transformer, float x, float y);
    void Resize(TvxShapeTransformer& transformer, float x, float y);
    TCursor SizeCursor();

    tk::TPointF FMoveOriginDelta;
    bool FBorderMoveLockX = false;
    bool FBorderMoveLockY = false;
    TvxHandleAction FAction;
    float FSize;
    // The direction of a sizing handle from the centre.
    int32_t FSizerDegrees;
    std::weak_ptr<TvxShapeTransformer> FTransformer;
};

class TvxShapeTransformer final : public TvxShapeMapped<IvxShapeTransformer>,
                                  public IvxShapeInsideAdjustHandles,
                                  public IvxShapeOutsideAdjustHandles,
                                  public IvxShapeTransformerPathExtSupport,
                                  public std::enable_shared_from_this<TvxShapeTransformer> {
    struct Token {};

  public:
    // Only through NewShapeTransformer, which gives the handles their back reference.
    explicit TvxShapeTransformer(Token);
    friend std::shared_ptr<TvxShapeTransformer> NewShapeTransformer();

    // IvxShapeTransformMatrix, on FMapping. Before InitShape every mapping is the identity.
    tk::TPointF Transform_GetOrigin() override { return FOrigin; }

    // IvxShapeTransformer.
    IvxShapeAdjustmentHandleVisiblePropertiesPtr GetHandleVisibleProperties() override {
        return FHandleVisProps;
    }
    void SetHandleVisibleProperties(const IvxShapeAdjustmentHandleVisiblePropertiesPtr& value) override {
        FHandleVisProps = value;
    }
    // Takes the shape's maker of path records (none drops the records). Raises EvxDrawingMLException
    // for a zoom of 0 or not finite, or a placement that cannot be inverted, and keeps the previous one.
    // The size a handle gave the shape in an unfinished drag keeps the centre.
    void InitShape(const IvxShapePtr& shape, tk::TPointF origin, float zoom) override;
    void InitShapeUserMatrix(const IvxShapePtr& shape, const tk::TMatrix& toUserMatrix) override;
    float GetRotation() override { return FRotation; }
    // The matrix follows at the next InitShape.
    void SetRotation(float value) override;
    // Rebuilds the matrix at once, without an event.
    void ApplyRotation(float value) override;
    float GetCenterX() override;
    float GetCenterY() override;
    tk::TPointF GetLiveAdjustmentTranslate() override { return FLiveAdjustmentTranslate; }
    tk::TPointF GetOrigin() override;
    bool GetOriginSet() override { return FOriginSet; }
    float GetZoom() override { return FZoom; }
    tk::TSizeF GetLastSize() override { return FLastSize; }
    void ResetCenter() override { FCenterSet = false; }
    bool GetResetCenterOnNewSize() override { return FResetCenterOnNewSize; }
    void SetResetCenterOnNewSize(bool value) override { FResetCenterOnNewSize = value; }
    bool GetIsFlipped() override { return FIsFlipped; }
    void SetIsFlipped(bool value) override;
    IvxShapeAdjustmentHandlePtr GetSelectedHandle() override { return FSelectedHandle; }
    void SetSelectedHandle(const IvxShapeAdjustmentHandlePtr& value) override { FSelectedHandle = value; }
    IvxShapeAdjustmentHandlePtr GetPenEditAdjustHandle(bool select) override;
    TvxShapeTransformerUpdate GetOnShapeUpdate() override { return FOnShapeUpdate; }
    void SetOnShapeUpdate(const TvxShapeTransformerUpdate& value) override { FOnShapeUpdate = value; }
    TvxShapeTransformerMove GetOnShapeMove() override { return FOnShapeMove; }
    void SetOnShapeMove(const TvxShapeTransformerMove& value) override { FOnShapeMove = value; }
    TvxShapeTransformerHandles GetSupportHandles() override { return FShowHandles; }
    void SetSupportHandles(const TvxShapeTransformerHandles& value) override { FShowHandles = value; }
    // Origin: the dragged edge is the one on the origin side, so the live translation keeps the far edge.
    void AdjustDeviceWidth(float width, bool origin) override;
    void AdjustDeviceHeight(float height, bool origin) override;
    // Only asks the owner to move the shape.
    void AdjustDeviceOrigin(float x, float y) override;
    void GetProperties(float& rotation, float& zoom, float& width, float& height) override;
    void GetDeviceCenter(float& x, float& y) override;
    void GetDeviceCorners(tk::TPointF& topLeft, tk::TPointF& topRight, tk::TPointF& bottomLeft,
                          tk::TPointF& bottomRight) override;
    void GetShapeCorners(tk::TPointF& topLeft, tk::TPointF& topRight, tk::TPointF& bottomLeft,
                         tk::TPointF& bottomRight) override;
    // The pointer of a drag: the handle last found under it keeps the spot it was pressed on under it.
    void MoveHandleX(const IvxShapeAdjustmentHandlePtr& handle, float value) override;
    void MoveHandleY(const IvxShapeAdjustmentHandlePtr& handle, float value) override;
    void MoveHandleXY(const IvxShapeAdjustmentHandlePtr& handle, float x, float y) override;
    // Ends a drag: the live translation of a resize becomes a new origin that keeps the centre, and the
    // spot pressed is forgotten.
    void FinishMovement(bool allowShapeCustom, bool forceNewOrigin) override;
    // Nothing before InitShape or when no decorations are supported. An inside handle's drawn mark comes
    // first, then the sizing and rotation handles, the rest of the inside handles' boxes, fill and frame.
    // The point is taken as a press: where on the handle it lies is kept for the drag.
    IvxShapeAdjustmentHandlePtr GetHandleAtXY(float x, float y) override;
    // From the recorded paths when there are any, else from the shape's rectangle.
    bool IsPointInFill(float x, float y) override;
    bool IsPointInStroke(float x, float y, float extra) override;
    bool RectIntersectsFill(const tk::TRectF& rect) override;
    bool RectIntersectsStroke(const tk::TRectF& rect, float extra) override;

    // IvxShapeInsideAdjustHandles.
    // An empty list is made on first use.
    IvxShapeAdjustmentHandlesPtr InsideAdjustHandles() override;
    IvxShapeAdjustmentHandlePtr InsideAdjustHandleLastPenPathPoint() override {
        return FInsideLastPenPathPointHandle;
    }
    void SetInsideAdjustHandles(const IvxShapeAdjustmentHandlesPtr& adjustmentHandles) override {
        FInsideHandles = adjustmentHandles;
    }
    void SetInsideAdjustHandleLastPenPathPoint(const IvxShapeAdjustmentHandlePtr& adjustmentHandle) override {
        FInsideLastPenPathPointHandle = adjustmentHandle;
    }
    void ClearInsideAdjustHandles() override;

    // IvxShapeOutsideAdjustHandles: the eight sizing handles, top-left to bottom-right by rows.
    IvxShapeAdjustmentHandlesPtr BoundsAdjustHandles() override { return FBoundsAdjustHandles; }
    IvxShapeAdjustmentHandlePtr RotationAdjustHandle() override { return FRotationHandle; }
    IvxShapeAdjustmentHandlePtr BorderHandle() override { return FBorderHandle; }

    // IvxShapeTransformerPathExtSupport. With createNew and a maker, a fresh collection replaces the
    // records.
    IvxShapeTransformerPathExtPtr GetPathExt(bool createNew) override;

    // Replaces the rectangle by the bounds of its four corners in device units.
    void TransfromBoundsToDevice(tk::TRectF& rectF);
    // The device position of the outer handle of an action.
    void _GetHandleXY(TvxHandleAction action, float& x, float& y);
    // The move handle of a press inside the fill (the border handle is the one on the frame).
    IvxShapeAdjustmentHandlePtr ShapeFillHandle() const { return FShapeFillHandle; }

  private:
    friend void RebaseTransformerShape(const IvxShapeTransformerPtr& transformer, const IvxShapePtr& shape,
                                       float offsetXEmu, float offsetYEmu);

    // Where a press took a handle, as the turn about the device centre and then the shift that take the
    // spot pressed to the handle's position. The move handles keep their own offset from the origin.
    struct TPress {
        std::weak_ptr<IvxShapeAdjustmentHandle> Handle;
        float Turn = 0;
        tk::TPointF Shift;
    };

    void CreateOuterHandles();
    IvxShapeAdjustmentHandlePtr HandleAt(float x, float y);
    void Pressed(const IvxShapeAdjustmentHandlePtr& handle, float x, float y);
    // Where the handle goes for a pointer at the point.
    tk::TPointF HandleTargetOf(const IvxShapeAdjustmentHandlePtr& handle, tk::TPointF pointer);
    void MoveHandleTo(const IvxShapeAdjustmentHandlePtr& handle, float x, float y);
    void RequireInitialized() const;
    // Width or height from a device length; with origin the live translation keeps the far side.
    void AdjustDeviceSide(bool horizontal, float deviceLength, bool origin);
    // F x T(-C) x T(live) x R x T(C) x S(zoom) x T(origin); raises when it cannot be inverted.
    void RebuildMatrix();
    tk::TMatrix ComposeShapeToDevice();
    tk::TPointF OriginKeepingCenter();
    void Rebase(const IvxShapePtr& shape, float offsetXEmu, float offsetYEmu);
    // Whether a handle sized the shape since the last finish; forgets it and the live translation.
    bool EndSizingDrag();
    void TakeCenterIfUnset();
    tk::TPointF ShapePoint(float deviceX, float deviceY);
    IvxShapeAdjustmentHandlePtr BorderHandleAt(float x, float y);
    tk::TRectF ShapeRect();
    bool RectIntersectsShapeRect(const tk::TRectF& rect);
    void RaiseShapeUpdate();
    void RaiseShapeMove(const tk::TPointF& newOrigin);

    IvxShapeAdjustmentHandleVisiblePropertiesPtr FHandleVisProps;
    TvxShapeTransformerUpdate FOnShapeUpdate;
    TvxShapeTransformerMove FOnShapeMove;
    TvxShapeTransformerHandles FShowHandles;
    bool FOriginSet = false;
    IvxShapePtr FShape;
    tk::TPointF FOrigin;
    float FZoom = 1;
    float FRotation = 0;
    bool FCenterSet = false;
    tk::TPointF FCenter;
    tk::TPointF FLiveAdjustmentTranslate;
    // A handle sized the shape and the drag has not been finished: the centre stays.
    bool FSizingDrag = false;
    tk::TSizeF FLastSize;
    tk::TPointF FLastOriginOffCenter;
    bool FResetCenterOnNewSize = true;
    bool FIsFlipped = false;
    TvxShapeNewPathExtProc FNewPathExtProc = nullptr;
    IvxShapeTransformerPathExtPtr FPathExt;
    IvxShapeAdjustmentHandlesPtr FInsideHandles;
    IvxShapeAdjustmentHandlesPtr FBoundsAdjustHandles;
    std::shared_ptr<TvxOuterHandle> FRotationHandle, FBorderHandle, FShapeFillHandle;
    IvxShapeAdjustmentHandlePtr FInsideLastPenPathPointHandle;
    IvxShapeAdjustmentHandlePtr FSelectedHandle;
    TPress FPress;
    std::shared_ptr<TvxOuterHandle> FTopLeft, FTop, FTopRight, FLeft, FRight, FBottomLeft, FBottom,
        FBottomRight;
};

std::shared_ptr<TvxShapeTransformer> NewShapeTransformer();

// After a DrawingML shape's geometry was replaced by a copy whose content moved by the offset: the
// transformer takes the shape and moves the origin so that the content stays where it was drawn. The
// shape must have DrawingML geometry and the transformer must have been placed (InitShape).
void RebaseTransformerShape(const IvxShapeTransformerPtr& transformer, const IvxShapePtr& shape,
                            float offsetXEmu, float offsetYEmu);

} // namespace vx
