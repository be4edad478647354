// The transformer's outer handles: where they sit, how they look and what a drag of each does.

#include "shapes/VX.Shape.Transformer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

using tk::TPointF;

namespace {

// Which side of each axis a sizing handle drags: -1 left or top, 1 right or bottom, 0 neither.
struct TSizingSides {
    int X = 0, Y = 0;
};

TSizingSides SizingSidesOf(TvxHandleAction action) {
    switch (action) {
    case haTopLeft:
        return {-1, -1};
    case haTop:
        return {0, -1};
    case haTopRight:
        return {1, -1};
    case haLeft:
        return {-1, 0};
    case haRight:
        return {1, 0};
    case haBottomLeft:
        return {-1, 1};
    case haBottom:
        return {0, 1};
    case haBottomRight:
        return {1, 1};
    default:
        return {};
    }
}

// The direction from the centre, in degrees counter-clockwise from the right: top-left 135.
int32_t SizerDegreesOf(TvxHandleAction action) {
    const TSizingSides sides = SizingSidesOf(action);
    if (sides.X == 0 && sides.Y == 0) return 0;
    const double degrees = std::atan2(-sides.Y, sides.X) * 180 / std::numbers::pi;
    return int32_t(std::lround(degrees < 0 ? degrees + 360 : degrees));
}

} // namespace

TvxOuterHandle::TvxOuterHandle(std::weak_ptr<TvxShapeTransformer> transformer, TvxHandleAction action,
                               float size)
    : FAction(action), FSize(size), FSizerDegrees(SizerDegreesOf(action)),
      FTransformer(std::move(transformer)) {}

std::shared_ptr<TvxShapeTransformer> TvxOuterHandle::Transformer() const {
    auto transformer = FTransformer.lock();
    if (!transformer) throw Exception("The handle's transformer was released");
    return transformer;
}

TPointF TvxOuterHandle::GetXY() {
    TPointF p;
    Transformer()->_GetHandleXY(FAction, p.X, p.Y);
    return p;
}

TPointF TvxOuterHandle::GetOriginalShapeOrigin() {
    return Transformer()->Transform_GetOrigin();
}

TvxShapeRenderHandleStyle TvxOuterHandle::GetHandleStyle() {
    switch (FAction) {
    case haRotation:
        return srhsA;
    case haTop:
    case haBottom:
        return srhsY;
    case haLeft:
    case haRight:
        return srhsX;
    default:
        return srhsXY;
    }
}

TvxShapeRenderHandleMovement TvxOuterHandle::GetHandleMovement() {
    switch (FAction) {
    case haRotation:
        return srhmRotateShape;
    case haBorderMove:
    case haShapeFillMove:
        return srhmMoveShape;
    default:
        return srhmSizeShape;
    }
}

TvxShapeHandleKind TvxOuterHandle::GetHandleKind() {
    switch (FAction) {
    case haRotation:
        return hskRotation;
    case haBorderMove:
    case haShapeFillMove:
        return hskMove;
    case haTopLeft:
        return hskTopLeft;
    case haTop:
        return hskTop;
    case haTopRight:
        return hskTopRight;
    case haLeft:
        return hskLeft;
    case haRight:
        return hskRight;
    case haBottomLeft:
        return hskBottomLeft;
    case haBottom:
        return hskBottom;
    case haBottomRight:
        return hskBottomRight;
    }
    return hskNone;
}

TCursor TvxOuterHandle::GetCursor() {
    constexpr TCursor crCross = -3, crSizeAll = -22;
    switch (FAction) {
    case haRotation:
        return crCross;
    case haBorderMove:
    case haShapeFillMove:
        return crSizeAll;
    default:
        return SizeCursor();
    }
}

// The toolkit's sizing cursor closest to the handle's direction on screen.
TCursor TvxOuterHandle::SizeCursor() {
    constexpr TCursor crSizeWE = -9, crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8;
    const auto transformer = Transformer();
    const double rotationDegrees = double(transformer->GetRotation()) * 180 / std::numbers::pi;
    // A mirror turns the handle's direction about the vertical before the rotation does.
    const int32_t degrees = transformer->GetIsFlipped() ? 180 - FSizerDegrees : FSizerDegrees;
    double a = std::fmod(degrees - rotationDegrees, 360.0);
    if (a < 0) a += 360;
    const TCursor byOctant[] = {crSizeWE, crSizeNESW, crSizeNS, crSizeNWSE,
                                crSizeWE, crSizeNESW, crSizeNS, crSizeNWSE};
    for (int i = 0; i < 8; ++i)
        if (a <= 22.5 + 45 * i) return byOctant[i];
    return crSizeWE;
}

void TvxOuterHandle::TransformerMoveX(float value) {
    MoveLocked(FBorderMoveLockY, value, GetY());
}

void TvxOuterHandle::TransformerMoveY(float value) {
    MoveLocked(FBorderMoveLockX, GetX(), value);
}

// The lock lasts for this one move.
void TvxOuterHandle::MoveLocked(bool& lock, float x, float y) {
    const auto keepSelf = shared_from_this();
    struct Unlock {
        bool& Lock;
        ~Unlock() { Lock = false; }
    } unlock{lock};
    lock = true;
    TransformerMoveXY(x, y);
}

void TvxOuterHandle::TransformerMoveXY(float x, float y) {
    // The owner may release the transformer and with it this handle in an event of the move.
    const auto keepSelf = shared_from_this();
    const auto transformer = Transformer();
    switch (FAction) {
    case haRotation:
        Rotate(*transformer, x, y);
        break;
    case haBorderMove:
    case haShapeFillMove:
        MoveShape(*transformer, x, y);
        break;
    case haTopLeft:
    case haTop:
    case haTopRight:
    case haLeft:
    case haRight:
    case haBottomLeft:
    case haBottom:
    case haBottomRight:
        Resize(*transformer, x, y);
        break;
    default:
        throw Exception("unknown action type");
    }
}

void TvxOuterHandle::Rotate(TvxShapeTransformer& transformer, float x, float y) {
    constexpr double pi = std::numbers::pi;
    float cx, cy;
    transformer.GetDeviceCenter(cx, cy);
    const double dx = double(x) - cx, dy = double(y) - cy;
    double angle;
    if (dx == 0 && dy == 0)
        angle = 0;
    else if (dx == 0)
        angle = dy < 0 ? 3 * pi / 2 : pi / 2;
    else {
        angle = std::atan2(dy, dx);
        if (angle < 0) angle += 2 * pi;
    }
    // Rounded to single before the comparison: straight above gives a hair above 0, not 0.
    float rotation = float(angle + pi / 2);
    if (rotation > 2 * pi) rotation = float(rotation - 2 * pi);
    transformer.SetRotation(rotation);
}

void TvxOuterHandle::MoveShape(TvxShapeTransformer& transformer, float x, float y) {
    const TPointF origin = transformer.Transform_GetOrigin();
    TPointF moved = TPointF(x, y) - FMoveOriginDelta;
    if (FBorderMoveLockX) moved.X = origin.X;
    if (FBorderMoveLockY) moved.Y = origin.Y;
    transformer.AdjustDeviceOrigin(moved.X, moved.Y);
}

// The corner or edge goes to the point, which the transformer gives as the pointer less where on the
// handle it was pressed, taken in the shape's own units so that a turned or mirrored shape sizes along
// its own axes; the opposite side stays where it is.
void TvxOuterHandle::Resize(TvxShapeTransformer& transformer, float x, float y) {
    const TSizingSides sides = SizingSidesOf(FAction);
    TPointF pointer(x, y);
    transformer.TransformPointToShape(pointer);
    float rotation, zoom, width, height;
    transformer.GetProperties(rotation, zoom, width, height);
    // Both lengths from the one position: the first change moves the shape under the pointer.
    const float minimum = 1 / std::fabs(zoom); // a device pixel: a side dragged past the other stops
    const float newWidth = std::max(sides.X > 0 ? pointer.X : width - pointer.X, minimum);
    const float newHeight = std::max(sides.Y > 0 ? pointer.Y : height - pointer.Y, minimum);
    // The live translation keeps the far side when the dragged one is where the origin is, before the
    // turn: the left or top, or, mirrored, the right.
    if (sides.Y != 0) transformer.AdjustDeviceHeight(newHeight * zoom, sides.Y < 0);
    if (sides.X != 0)
        transformer.AdjustDeviceWidth(newWidth * zoom, (sides.X < 0) != transformer.GetIsFlipped());
}

} // namespace vx
