/*
 * Places one shape on the device and answers the pointer's questions about it. The placement is
 * composed from the shape's size, the mirror, the centre, a live translation kept while a side is
 * dragged, the rotation, the zoom and the origin, and is held as one TvxShapeMapping. InitShape
 * must succeed before most queries, and RequireInitialized enforces this. The outer handles hold
 * weak references back to the transformer; hit testing picks a handle and records where on it the
 * press fell. Moves and resizes are reported through the update and move handlers, which may
 * release the transformer, so methods that go on afterwards hold a shared pointer to themselves.
 */
#include "shapes/VX.Shape.Transformer.h"

#include "shapes/VX.Shape.AdjustmentHandleList.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.Factories.h"
#include "shapes/VX.Shape.HandleVisibleProps.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vx {

using tk::TMatrix;
using tk::TPointF;
using tk::TRectF;
using tk::TSizeF;

namespace {

// Given to each outer handle as its size; HandleHit compares a handle's GetSize with device
// distances.
constexpr float OuterHandleSize = 16;
constexpr float SizingHandleSize = 8;
// Where the rotation handle sits above the top edge, in device units.
constexpr float RotationHandleDistance = 20;
// 96 pixels over 914400 EMU to the inch, so 9525 EMU is one pixel; Rebase turns its EMU offsets
// into shape units with it.
constexpr float PixelsPerEmu = 96.0f / 914400.0f;

const char* const NotInitializedMessage = "Transformer must be initialized (usually by renderer)";

// Tells whether the shape was resized since the size last recorded in FLastSize.
bool SameShapeSize(const TSizeF& a, const TSizeF& b) {
    return SameShapeValue(a.cx, b.cx) && SameShapeValue(a.cy, b.cy);
}

// The strips of the frame in shape units: left and top inclusive, right and bottom exclusive.
bool InFrameStrips(const TPointF& p, float width, float height, float t) {
    // Each strip is 2t thick and centred on one edge. For a 100 by 50 shape with t = 2, the top
    // strip runs from (-2, -2) to (102, 2).
    const TRectF strips[] = {
        {-t, -t, width + t, t},
        {-t, -t, t, height + t},
        {width - t, -t, width + t, height + t},
        {-t, height - t, width + t, height + t},
    };
    // A corner point lies in two strips; either one answers.
    for (const auto& strip : strips)
        if (strip.Contains(p)) return true;
    return false;
}

// A handle reaches its size each way from its position; its drawn mark, half of that.
constexpr float WholeReach = 1;
// With a size of 8, the mark reach accepts a point within 4 units on each axis, and the whole
// reach within 8.
constexpr float MarkReach = 0.5f;

// The test is a square and not a circle: each axis is checked on its own.
bool HandleHit(const IvxShapeAdjustmentHandlePtr& handle, float x, float y, float reach = WholeReach) {
    const TPointF at = handle->GetXY();
    const float size = handle->GetSize() * reach;
    return std::fabs(x - at.X) <= size && std::fabs(y - at.Y) <= size;
}

// Scans from the last handle to the first, so where handles overlap the one added later wins. A
// null list or null entries give no hit.
IvxShapeAdjustmentHandlePtr LastHitOf(const IvxShapeAdjustmentHandlesPtr& handles, float x, float y,
                                      float reach = WholeReach) {
    if (!handles) return nullptr;
    for (int i = handles->GetHandleCount() - 1; i >= 0; --i) {
        auto handle = handles->GetHandle(i);
        if (handle && HandleHit(handle, x, y, reach)) return handle;
    }
    return nullptr;
}

// Radians in the range -pi to pi.
float AngleOf(const TPointF& v) {
    return std::atan2(v.Y, v.X);
}

// Turns p about the pivot by angle radians. For example, p (2, 0) about (0, 0) by pi/2 gives (0,
// 2).
TPointF TurnedAbout(const TPointF& p, const TPointF& pivot, float angle) {
    const TPointF v = p - pivot;
    const float c = std::cos(angle), s = std::sin(angle);
    return pivot + TPointF(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

} // namespace

// ---------------------------------------------------------------- TvxShapeTransformer

TvxShapeTransformer::TvxShapeTransformer(Token)
    : FHandleVisProps(DefaultHandleVisibleProperties()), FShowHandles{stfBorder, stfRotation,
                                                                      stfInsideAdjust} {}

// The handles need weak_from_this, which is empty until a shared_ptr owns the object, so they are
// made only after make_shared.
std::shared_ptr<TvxShapeTransformer> NewShapeTransformer() {
    auto transformer = std::make_shared<TvxShapeTransformer>(TvxShapeTransformer::Token{});
    transformer->CreateOuterHandles();
    return transformer;
}

// Handles keep only weak references, so they never keep the transformer alive. The sizers also go
// into FBoundsAdjustHandles in this order, and LastHitOf tries bottom-right first.
void TvxShapeTransformer::CreateOuterHandles() {
    const std::weak_ptr<TvxShapeTransformer> self = weak_from_this();
    auto make = [&](TvxHandleAction action, float size) {
        return std::make_shared<TvxOuterHandle>(self, action, size);
    };
    FRotationHandle = make(haRotation, OuterHandleSize);
    FBorderHandle = make(haBorderMove, OuterHandleSize);
    FShapeFillHandle = make(haShapeFillMove, OuterHandleSize);
    FBoundsAdjustHandles = NewAdjustmentHandleList();
    std::shared_ptr<TvxOuterHandle>* sizers[] = {&FTopLeft, &FTop,        &FTopRight, &FLeft,
                                                 &FRight,   &FBottomLeft, &FBottom,   &FBottomRight};
    const TvxHandleAction actions[] = {haTopLeft, haTop,        haTopRight, haLeft,
                                       haRight,   haBottomLeft, haBottom,   haBottomRight};
    for (size_t i = 0; i < std::size(sizers); ++i) {
        *sizers[i] = make(actions[i], SizingHandleSize);
        FBoundsAdjustHandles->AddHandle(*sizers[i]);
    }
}

// FOriginSet becomes true only after InitShape has rebuilt the matrix without error.
void TvxShapeTransformer::RequireInitialized() const {
    if (!FOriginSet) throw Exception(NotInitializedMessage);
}

void TvxShapeTransformer::TransfromBoundsToDevice(TRectF& rectF) {
    rectF = FMapping.ToDevice().TransformRect(rectF);
}

// The centre is taken lazily as half the current size. It then stays fixed while the size changes
// during a drag, until something clears FCenterSet. Without a shape it stays unset, and the
// getters answer 0.
void TvxShapeTransformer::TakeCenterIfUnset() {
    if (FCenterSet || !FShape) return;
    const TSizeF size = FShape->GetSize();
    FCenter = {size.cx / 2, size.cy / 2};
    FCenterSet = true;
}

float TvxShapeTransformer::GetCenterX() {
    TakeCenterIfUnset();
    return FCenterSet ? FCenter.X : 0;
}

float TvxShapeTransformer::GetCenterY() {
    TakeCenterIfUnset();
    return FCenterSet ? FCenter.Y : 0;
}

// Row vectors, applied left to right: mirror (x becomes width minus x), centre to zero, live
// translation along the shape's own axes, rotation, centre back, zoom, origin. For example, with
// no turn, no mirror, zoom 2 and origin (10, 20), the shape point (5, 5) becomes (20, 30).
TMatrix TvxShapeTransformer::ComposeShapeToDevice() {
    const TPointF center(GetCenterX(), GetCenterY());
    TMatrix m = TMatrix::Identity();
    if (FIsFlipped) m = TMatrix::CreateScaling(-1, 1) * TMatrix::CreateTranslation(FShape->GetWidth(), 0);
    return m * TMatrix::CreateTranslation(-center.X, -center.Y) *
           TMatrix::CreateTranslation(FLiveAdjustmentTranslate.X, FLiveAdjustmentTranslate.Y) *
           TMatrix::CreateRotation(FRotation) * TMatrix::CreateTranslation(center.X, center.Y) *
           TMatrix::CreateScaling(FZoom, FZoom) * TMatrix::CreateTranslation(FOrigin.X, FOrigin.Y);
}

// The TvxShapeMapping constructor sets its user matrix to the way back, so the previous user
// matrix is put back afterwards. If the constructor throws, FMapping is left as it was.
void TvxShapeTransformer::RebuildMatrix() {
    const TMatrix shapeToDevice = ComposeShapeToDevice();
    const TMatrix toUser = FMapping.ToUser();
    FMapping = TvxShapeMapping(shapeToDevice, "Transformer placement cannot be inverted");
    FMapping.SetToUser(toUser);
}

// The origin an unturned placement would need to keep the shape's centre where the current matrix
// puts it. For example, a 100 by 50 shape whose centre maps to (200, 100) at zoom 2 gives (100,
// 50).
TPointF TvxShapeTransformer::OriginKeepingCenter() {
    const TSizeF size = FShape->GetSize();
    const TPointF center(size.cx / 2, size.cy / 2);
    return center * FMapping.ToDevice() - center * FZoom;
}

// Zoom 0 would make the placement impossible to invert, and so would a zoom that is not finite.
void TvxShapeTransformer::InitShape(const IvxShapePtr& shape, TPointF origin, float zoom) {
    if (!std::isfinite(zoom) || zoom == 0)
        throw EvxDrawingMLException(Format("Transformer zoom must be finite and not 0 (%g)", double(zoom)));
    const TSizeF size = shape->GetSize();
    // A size this transformer gave the shape during a drag is not a new one: the drag keeps its centre,
    // or the far side it keeps in place would move with every redraw.
    const bool otherShape = shape != FShape;
    const bool newCenter =
        otherShape || (FResetCenterOnNewSize && !FSizingDrag && !SameShapeSize(size, FLastSize));
    // A placement that cannot be inverted leaves the previous one in place.
    auto previous = std::make_tuple(FShape, FOrigin, FZoom, FCenterSet, FCenter);
    // Cleared here, the centre is taken as half of the new size when RebuildMatrix reads it.
    if (newCenter) FCenterSet = false;
    FShape = shape;
    FOrigin = origin;
    FZoom = zoom;
    try {
        RebuildMatrix();
    } catch (...) {
        // FLastSize, FOriginSet and FMapping are untouched until after the rebuild, so they need
        // no restoring.
        std::tie(FShape, FOrigin, FZoom, FCenterSet, FCenter) = previous;
        throw;
    }
    FOriginSet = true;
    if (otherShape) {
        FSizingDrag = false;
        FPress = {};
    }
    FLastSize = size;
    // The baseline FinishMovement and Rebase compare against to tell whether the shape really
    // moved.
    FLastOriginOffCenter = OriginKeepingCenter();
    // This replaces the user matrix RebuildMatrix kept, so InitShapeUserMatrix must come after
    // InitShape to take effect.
    FMapping.SetToUser(FMapping.ToShape());
    // Records made for another shape, or for a shape without a maker, would answer for the wrong one.
    FNewPathExtProc = GetPathExtFactoryProcForShape(shape);
    // std::get<0>(previous) is the shape before this call.
    if (!FNewPathExtProc || shape != std::get<0>(previous)) FPathExt = nullptr;
}

void TvxShapeTransformer::InitShapeUserMatrix(const IvxShapePtr&, const TMatrix& toUserMatrix) {
    FMapping.SetToUser(toUserMatrix);
}

// Only stores the value and reports it. The matrix keeps the old rotation until ApplyRotation or
// another rebuild.
void TvxShapeTransformer::SetRotation(float value) {
    if (value == FRotation) return;
    FRotation = value;
    RaiseShapeUpdate();
}

// Without a shape, an origin and a centre the value is only stored for the next rebuild. A rebuild
// that fails restores the old rotation.
void TvxShapeTransformer::ApplyRotation(float value) {
    if (value == FRotation) return;
    const float previous = FRotation;
    FRotation = value;
    if (!FShape || !FOriginSet || !FCenterSet) return;
    try {
        RebuildMatrix();
    } catch (...) {
        FRotation = previous;
        throw;
    }
}

// Like SetRotation, this does not rebuild the matrix.
void TvxShapeTransformer::SetIsFlipped(bool value) {
    if (value == FIsFlipped) return;
    FIsFlipped = value;
    RaiseShapeUpdate();
}

TPointF TvxShapeTransformer::GetOrigin() {
    RequireInitialized();
    return FOrigin;
}

void TvxShapeTransformer::GetProperties(float& rotation, float& zoom, float& width, float& height) {
    RequireInitialized();
    rotation = FRotation;
    zoom = FZoom;
    width = FShape->GetWidth();
    height = FShape->GetHeight();
}

// The pivot of the rotation. Turning about the centre leaves the centre in place, so with no live
// translation it lands at origin plus centre times zoom.
void TvxShapeTransformer::GetDeviceCenter(float& x, float& y) {
    if (!FOriginSet) throw Exception("Transformer not initialized");
    const TPointF center = FOrigin + TPointF(GetCenterX(), GetCenterY()) * FZoom;
    x = center.X;
    y = center.Y;
}

// In shape units; GetDeviceCorners maps them.
void TvxShapeTransformer::GetShapeCorners(TPointF& topLeft, TPointF& topRight, TPointF& bottomLeft,
                                          TPointF& bottomRight) {
    RequireInitialized();
    const TSizeF size = FShape->GetSize();
    topLeft = {0, 0};
    topRight = {size.cx, 0};
    bottomLeft = {0, size.cy};
    bottomRight = {size.cx, size.cy};
}

void TvxShapeTransformer::GetDeviceCorners(TPointF& topLeft, TPointF& topRight, TPointF& bottomLeft,
                                           TPointF& bottomRight) {
    GetShapeCorners(topLeft, topRight, bottomLeft, bottomRight);
    for (TPointF* corner : {&topLeft, &topRight, &bottomLeft, &bottomRight})
        TransformPointToDevice(*corner);
}

void TvxShapeTransformer::AdjustDeviceWidth(float width, bool origin) {
    AdjustDeviceSide(true, width, origin);
}

void TvxShapeTransformer::AdjustDeviceHeight(float height, bool origin) {
    AdjustDeviceSide(false, height, origin);
}

// The centre is fixed before the size changes, so the drag turns about the old centre. FSizingDrag
// keeps InitShape from taking a new one. When the dragged side sits at the origin, the live
// translation takes off the change. For example, widening 100 to 120 from the left gives X -20,
// and shape x 120 then maps where x 100 did, so the right edge stays.
void TvxShapeTransformer::AdjustDeviceSide(bool horizontal, float deviceLength, bool origin) {
    RequireInitialized();
    const auto keepAlive = shared_from_this();
    const float length = deviceLength / FZoom;
    const float before = horizontal ? FShape->GetWidth() : FShape->GetHeight();
    if (length == before) return;
    TakeCenterIfUnset();
    FSizingDrag = true;
    if (horizontal)
        FShape->SetWidth(length);
    else
        FShape->SetHeight(length);
    // The shape may round the length: the far side moves by what the side really changed.
    const float change = (horizontal ? FShape->GetWidth() : FShape->GetHeight()) - before;
    if (origin) (horizontal ? FLiveAdjustmentTranslate.X : FLiveAdjustmentTranslate.Y) -= change;
    RebuildMatrix();
    RaiseShapeUpdate();
}

// FOrigin is not changed here; the point only goes to the move handler.
void TvxShapeTransformer::AdjustDeviceOrigin(float x, float y) {
    RaiseShapeMove({x, y});
}

// The press offset is applied to the moving coordinate only; the other coordinate stays the
// handle's current one.
void TvxShapeTransformer::MoveHandleX(const IvxShapeAdjustmentHandlePtr& handle, float value) {
    MoveHandleTo(handle, HandleTargetOf(handle, {value, handle->GetY()}).X, handle->GetY());
}

void TvxShapeTransformer::MoveHandleY(const IvxShapeAdjustmentHandlePtr& handle, float value) {
    MoveHandleTo(handle, handle->GetX(), HandleTargetOf(handle, {handle->GetX(), value}).Y);
}

void TvxShapeTransformer::MoveHandleXY(const IvxShapeAdjustmentHandlePtr& handle, float x, float y) {
    const TPointF target = HandleTargetOf(handle, {x, y});
    MoveHandleTo(handle, target.X, target.Y);
}

// The handle compares its target with the origin it was made against, so the difference from the
// current origin is added to make up for it.
void TvxShapeTransformer::MoveHandleTo(const IvxShapeAdjustmentHandlePtr& handle, float x, float y) {
    // A handle made before the shape moved still lands where the pointer is.
    const TPointF shift = handle->GetOriginalShapeOrigin() - FOrigin;
    handle->TransformerMoveXY(x + shift.X, y + shift.Y);
}

// A handle pressed off its centre would jump to the pointer on the first move. The rotation handle keeps
// the angle between the spot and its centre as seen from the centre it turns about, for the spot turns
// with it; every other handle keeps the offset, as the shape does not turn while they move.
void TvxShapeTransformer::Pressed(const IvxShapeAdjustmentHandlePtr& handle, float x, float y) {
    // The border and fill handles record no offset here: their press delta is set through
    // _SetMoveOriginDelta when they are hit.
    FPress = {};
    if (!handle || handle == FBorderHandle || handle == FShapeFillHandle) return;
    FPress.Handle = handle;
    const TPointF at = handle->GetXY(), pointer(x, y);
    if (handle == FRotationHandle) {
        TPointF pivot;
        GetDeviceCenter(pivot.X, pivot.Y);
        // For example, a handle at angle 0 from the pivot pressed at angle 0.1 gives Turn -0.1.
        // Each later pointer is turned by -0.1 back onto the handle's direction.
        FPress.Turn = AngleOf(at - pivot) - AngleOf(pointer - pivot);
    } else {
        FPress.Shift = at - pointer;
    }
}

TPointF TvxShapeTransformer::HandleTargetOf(const IvxShapeAdjustmentHandlePtr& handle, TPointF pointer) {
    // A target for any handle other than the one last pressed is left as the pointer.
    if (FPress.Handle.lock() != handle) return pointer;
    if (FPress.Turn != 0) {
        TPointF pivot;
        GetDeviceCenter(pivot.X, pivot.Y);
        pointer = TurnedAbout(pointer, pivot, FPress.Turn);
    }
    // Shift stays zero for the rotation handle, since FPress was reset before Turn was set.
    return pointer + FPress.Shift;
}

// The origin is read before the live translation and the centre are reset, because it needs the
// matrix the drag left. When the drag did not size the shape, an origin equal to the baseline
// keeps FOrigin, which avoids float drift. If the size is also unchanged, only an update is
// raised.
void TvxShapeTransformer::FinishMovement(bool allowShapeCustom, bool forceNewOrigin) {
    RequireInitialized();
    const auto keepAlive = shared_from_this();
    FPress = {};
    if (allowShapeCustom) {
        if (auto custom = std::dynamic_pointer_cast<IvxShapeCustomFinishMovement>(FShape))
            if (custom->DoCustomFinishMovement(keepAlive)) return;
    }
    // A resize drawn during the drag left its placement in the origin last computed too: that one is no
    // sign of an unchanged placement then.
    TPointF origin = OriginKeepingCenter();
    const bool sized = EndSizingDrag();
    ResetCenter();
    RebuildMatrix();
    if (!forceNewOrigin && !sized) {
        if (SameShapePoint(origin, FLastOriginOffCenter)) origin = FOrigin;
        if (SameShapePoint(origin, FOrigin) && SameShapeSize(FShape->GetSize(), FLastSize)) {
            RaiseShapeUpdate();
            return;
        }
    }
    RaiseShapeMove(origin);
    RaiseShapeUpdate();
}

// The EMU offset is added in shape units and mapped through the placement still held in FMapping;
// the matrix is rebuilt only afterwards.
void TvxShapeTransformer::Rebase(const IvxShapePtr& shape, float offsetXEmu, float offsetYEmu) {
    const auto keepAlive = shared_from_this();
    FShape = shape;
    ResetCenter();
    const TPointF center(GetCenterX(), GetCenterY());
    const TPointF moved = TPointF(center.X + offsetXEmu * PixelsPerEmu, center.Y + offsetYEmu * PixelsPerEmu);
    TPointF origin = moved * FMapping.ToDevice() - center * FZoom;
    // The new origin holds a resize's live translation: kept as well, it would move the shape twice.
    const bool sized = EndSizingDrag();
    if (!sized && SameShapePoint(origin, FLastOriginOffCenter))
        origin = FOrigin;
    else
        FOrigin = origin;
    RebuildMatrix();
    RaiseShapeMove(origin);
}

// Returns whether a side was dragged and clears the drag's live translation.
bool TvxShapeTransformer::EndSizingDrag() {
    const bool sized = FSizingDrag;
    FSizingDrag = false;
    FLiveAdjustmentTranslate = {};
    return sized;
}

// Refuses a shape without DrawingML support and a transformer of another kind or not yet
// initialised.
void RebaseTransformerShape(const IvxShapeTransformerPtr& transformer, const IvxShapePtr& shape,
                            float offsetXEmu, float offsetYEmu) {
    if (!std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape))
        throw Exception("shape is not drawingml");
    auto own = std::dynamic_pointer_cast<TvxShapeTransformer>(transformer);
    if (!own || !own->GetOriginSet()) throw Exception("transformer is not in a valid state");
    own->Rebase(shape, offsetXEmu, offsetYEmu);
}

// Device to shape units through the way back, which is the pseudo-inverse when the shape is
// squeezed flat.
TPointF TvxShapeTransformer::ShapePoint(float deviceX, float deviceY) {
    return TPointF(deviceX, deviceY) * FMapping.ToShape();
}

// t is half the border handle's size in shape units, and at least 1: a size of 16 at zoom 2 gives
// 4. The delta keeps the pointer's offset from the origin for MoveShape.
IvxShapeAdjustmentHandlePtr TvxShapeTransformer::BorderHandleAt(float x, float y) {
    const float t = std::max(FBorderHandle->GetSize() / FZoom / 2, 1.0f);
    if (!InFrameStrips(ShapePoint(x, y), FShape->GetWidth(), FShape->GetHeight(), t)) return nullptr;
    FBorderHandle->_SetMoveOriginDelta(x - FOrigin.X, y - FOrigin.Y);
    return FBorderHandle;
}

IvxShapeAdjustmentHandlePtr TvxShapeTransformer::GetHandleAtXY(float x, float y) {
    IvxShapeAdjustmentHandlePtr handle = HandleAt(x, y);
    Pressed(handle, x, y);
    return handle;
}

// Order of precedence: the inside handle's mark, then the sizers, then rotation, then the inside
// handle's whole box, then the fill, then the border. Recording the press is left to
// GetHandleAtXY.
IvxShapeAdjustmentHandlePtr TvxShapeTransformer::HandleAt(float x, float y) {
    if (FShowHandles.IsEmpty() || !FOriginSet) return nullptr;
    const bool border = FShowHandles.Contains(stfBorder);
    // The points of an editable outline sit on the corners: an inside handle takes what is on its drawn
    // mark, the sizing and rotation handles what is around it, and the inside handle the rest of its box.
    if (auto inside = LastHitOf(FInsideHandles, x, y, MarkReach)) return inside;
    if (border)
        if (auto sizer = LastHitOf(FBoundsAdjustHandles, x, y)) return sizer;
    if (FShowHandles.Contains(stfRotation) && HandleHit(FRotationHandle, x, y)) return FRotationHandle;
    if (auto inside = LastHitOf(FInsideHandles, x, y)) return inside;
    if (!border) return nullptr;
    // The fill is tried before the border strips, so a point on both moves by the fill handle.
    if (IsPointInFill(x, y)) {
        FShapeFillHandle->_SetMoveOriginDelta(x - FOrigin.X, y - FOrigin.Y);
        return FShapeFillHandle;
    }
    return BorderHandleAt(x, y);
}

TRectF TvxShapeTransformer::ShapeRect() {
    if (!FShape) return {};
    return {0, 0, FShape->GetWidth(), FShape->GetHeight()};
}

bool TvxShapeTransformer::RectIntersectsShapeRect(const TRectF& rect) {
    const TRectF normal = rect.Normalized();
    const TPointF a = ShapePoint(normal.Left, normal.Top);
    const TPointF b = ShapePoint(normal.Right, normal.Bottom);
    return TRectF(a.X, a.Y, b.X, b.Y).Normalized().IntersectsWith(ShapeRect());
}

bool TvxShapeTransformer::IsPointInFill(float x, float y) {
    // The path extension is given device coordinates; only the rectangle fallback converts them to
    // shape units.
    if (FPathExt) return FPathExt->ShapeFillHit(x, y, true) != nullptr;
    return ShapeRect().Contains(ShapePoint(x, y));
}

// The stroke width is turned into device units by the zoom before the extra tolerance is added.
bool TvxShapeTransformer::IsPointInStroke(float x, float y, float extra) {
    if (FPathExt)
        if (auto style = GetShapePaintStyle(FShape))
            return FPathExt->ShapePathHit(x, y, style->GetStrokeSize() * FZoom + extra) != nullptr;
    return ShapeRect().Contains(ShapePoint(x, y));
}

bool TvxShapeTransformer::RectIntersectsFill(const TRectF& rect) {
    if (FPathExt) return FPathExt->ShapeFillIntersectsRect(rect, true);
    return RectIntersectsShapeRect(rect);
}

bool TvxShapeTransformer::RectIntersectsStroke(const TRectF& rect, float extra) {
    if (FPathExt && GetShapePaintStyle(FShape)) return FPathExt->ShapeStrokeIntersectsRect(rect, extra);
    return RectIntersectsShapeRect(rect);
}

// With select set, the last pen path point handle also becomes the selected handle.
IvxShapeAdjustmentHandlePtr TvxShapeTransformer::GetPenEditAdjustHandle(bool select) {
    if (select) FSelectedHandle = FInsideLastPenPathPointHandle;
    return FInsideLastPenPathPointHandle;
}

IvxShapeAdjustmentHandlesPtr TvxShapeTransformer::InsideAdjustHandles() {
    if (!FInsideHandles) FInsideHandles = NewAdjustmentHandleList();
    return FInsideHandles;
}

void TvxShapeTransformer::ClearInsideAdjustHandles() {
    if (FInsideHandles) FInsideHandles->Clear();
    FInsideLastPenPathPointHandle = nullptr;
}

// With createNew set and a factory known for the shape, FPathExt is handed to the factory before
// it is returned.
IvxShapeTransformerPathExtPtr TvxShapeTransformer::GetPathExt(bool createNew) {
    if (createNew && FNewPathExtProc) FNewPathExtProc(FPathExt);
    return FPathExt;
}

// Positions are worked out in shape units and then mapped, so they turn, mirror and zoom with the
// shape.
void TvxShapeTransformer::_GetHandleXY(TvxHandleAction action, float& x, float& y) {
    float rotation, zoom, w, h;
    GetProperties(rotation, zoom, w, h);
    TPointF p;
    switch (action) {
    case haRotation: {
        // Above the point the shape turns about, which a mirror takes to the other side of its width.
        const float pivotX = GetCenterX() - FLiveAdjustmentTranslate.X;
        p = {FIsFlipped ? w - pivotX : pivotX, -RotationHandleDistance / zoom};
        break;
    }
    case haBorderMove:
    case haShapeFillMove:
        p = {GetCenterX(), GetCenterY()};
        break;
    case haTopLeft:
        p = {0, 0};
        break;
    case haTop:
        p = {w / 2, 0};
        break;
    case haTopRight:
        p = {w, 0};
        break;
    case haLeft:
        p = {0, h / 2};
        break;
    case haRight:
        p = {w, h / 2};
        break;
    case haBottomLeft:
        p = {0, h};
        break;
    case haBottom:
        p = {w / 2, h};
        break;
    case haBottomRight:
        p = {w, h};
        break;
    default:
        throw Exception("Unknown handle action");
    }
    TransformPointToDevice(p);
    x = p.X;
    y = p.Y;
}

// Handlers may release this transformer: callers that go on afterwards hold it.
void TvxShapeTransformer::RaiseShapeUpdate() {
    const auto handler = FOnShapeUpdate;
    if (handler) handler(FShape);
}

void TvxShapeTransformer::RaiseShapeMove(const TPointF& newOrigin) {
    const auto handler = FOnShapeMove;
    if (handler) handler(FShape, newOrigin);
}

} // namespace vx
