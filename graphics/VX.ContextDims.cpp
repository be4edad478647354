/*
 * Keeps the pixel sizes of one drawing surface, derives a zoom, scroll position and camera from
 * them, and converts points and rectangles between screen, world, element and paint spaces.
 * Setters return early when nothing changed; otherwise they call OutputSizeChanged or
 * UpdateCameraPos. OutputSizeChanged works out the output, screen and buffer extents in that order
 * and then updates the camera. UpdateCameraPos resets the world matrix, stores the camera fields,
 * and writes the projection and then the view matrix, raising their events. The conversions read
 * these stored fields, so they match the latest camera update. StartBuffering and EndBuffering
 * save and restore that state around drawing into an off-screen buffer.
 */
#include "graphics/VX.ContextDims.h"

#include <algorithm>
#include <cmath>

namespace vx {

using tk::TPointF;

namespace {

// An extent of 0 counts as 1 where it divides.
float Divisor(float extent) {
    return extent == 0 ? 1.0f : extent;
}

// The double overload keeps aspect ratios and factors in double while they divide.
double Divisor(double extent) {
    return extent == 0 ? 1.0 : extent;
}

float DegreesToRadians(float degrees) {
    return float(degrees * M_PI / 180.0);
}

// Divides by the factors, then adds the offsets; a factor of 0 counts as 1. Example: Left 0.4,
// xFactor 2, xOffset 0.1 gives 0.3, and Width 0.5 gives 0.25.
TvxVectorRectF ApplyAspectDims(const TvxVectorRectF& e, const TvxContextAspectDims& a) {
    const double xFactor = Divisor(a.xFactor), yFactor = Divisor(a.yFactor);
    return {float(e.Left / xFactor + a.xOffset), float(e.Top / yFactor + a.yOffset), float(e.Width / xFactor),
            float(e.Height / yFactor)};
}

// The camera of one update: what the visible window of the world is and where the eye looks from.
struct TCameraView {
    // The zoom the camera update settled on, after clamping.
    float Zoom;
    // Center is the world centre of the visible window and Scroll is its top-left corner (y up).
    // Camera is Scroll shifted by (+0.5, -0.5), i.e. the window's offset from the world corner
    // (-0.5, 0.5).
    TPointF Center, Scroll, Camera;
};

// The eye straight behind the centre looking at it with +y up: the look-at's axes are the unit axes,
// so the view is a translation. Other distances (0, negative, too large to square) and a centre that
// is not finite take the general road.
tk::TMatrix3D ViewFromBehind(const TPointF& center, float distance) {
    // Its square, 1e36, still fits in a float.
    constexpr float LargestSquarable = 1e18f;
    if (!(distance > 0 && distance < LargestSquarable && std::isfinite(center.X) && std::isfinite(center.Y)))
        return tk::TMatrix3D::CreateLookAtLH({center.X, center.Y, -distance}, {center.X, center.Y, 0},
                                             {0, 1, 0});
    tk::TMatrix3D m;
    // This left-handed look-at translation moves the centre to the origin and puts the scene
    // distance units ahead of the eye along +z.
    m.M[3][0] = -center.X;
    m.M[3][1] = -center.Y;
    m.M[3][2] = distance;
    return m;
}

} // namespace

TvxContextDims::TvxContextDims() {
    FOutputSize = {0, 0, FScreenWidth, FScreenHeight};
    // Works out every extent and a first camera, so the matrices and conversions have values
    // before any size is given.
    OutputSizeChanged();
}

void TvxContextDims::SetOutputSize(const TvxVectorRectF& value) {
    if (value == FOutputSize) return;
    // Once set, the flag stays true, so later screen-size changes no longer replace the output
    // size.
    FOutputSizeSet = true;
    FOutputSize = value;
    OutputSizeChanged();
}

void TvxContextDims::SetSimpleOutput(bool value) {
    if (value == FSimpleOutput) return;
    FSimpleOutput = value;
    // This mode switches the screen extents between the output size and the actual screen size.
    OutputSizeChanged();
}

void TvxContextDims::SetZoom(float value) {
    // A value outside ZoomMin..ZoomMax is clamped by the camera update and stored back. With the
    // default range 1..1, Zoom() is 1 whatever is set.
    if (value == FZoom) return;
    FZoom = value;
    FZoomAuto = false;
    // caZoom is handled like caNormal, so the window centres on the output again.
    UpdateCameraPos(caZoom);
}

void TvxContextDims::SetScrollPos(const TPointF& value) {
    if (SameWithinDefaultTolerance(value.X, FScrollPos.X) &&
        SameWithinDefaultTolerance(value.Y, FScrollPos.Y))
        return;
    FScrollPos = value;
    // caScroll makes the camera keep this position and derive the centre from it.
    UpdateCameraPos(caScroll);
}

void TvxContextDims::SetProjMatrix(const tk::TMatrix3D& value) {
    // No comparison: the event is raised even for an equal matrix.
    FProjMatrix = value;
    Notify(FOnProjMatrixChanged);
}

void TvxContextDims::SetViewMatrix(const tk::TMatrix3D& value) {
    FViewMatrix = value;
    Notify(FOnViewMatrixChanged);
}

void TvxContextDims::SetWorldMatrix(const tk::TMatrix3D& value) {
    FWorldMatrix = value;
    Notify(FOnWorldMatrixChanged);
}

TvxVectorRectF TvxContextDims::DisplayArea() const {
    // The whole unit element square, taken to world space and then to screen pixels: where the
    // content lies on screen under the current camera.
    return WorldToScreen(ElementToWorld(TvxVectorRectF::Full()));
}

bool TvxContextDims::SetScreenSizeLow(float width, float height, float scale) {
    // Example: width 800 at scale 2 gives an actual width of 1600.
    const float actualWidth = width * scale, actualHeight = height * scale;
    if (actualWidth == FActualScreenWidth && actualHeight == FActualScreenHeight && scale == FScale)
        return false;
    FScale = scale;
    FActualScreenWidth = actualWidth;
    FActualScreenHeight = actualHeight;
    return !FSimpleOutput;
}

void TvxContextDims::SetScreenSize(float width, float height, float scale) {
    if (SetScreenSizeLow(width, height, scale)) OutputSizeChanged();
}

void TvxContextDims::OutputSizeChanged(TvxCameraAction action) {
    // Until SetOutputSize is called, the output follows the actual screen size.
    if (!FOutputSizeSet) FOutputSize = {0, 0, FActualScreenWidth, FActualScreenHeight};
    FOutputWidth = FOutputSize.Width;
    FOutputHeight = FOutputSize.Height;
    // Example: 1600 x 900 gives an aspect of about 1.78; a height of 0 gives the width itself.
    FOutputAspect = FOutputWidth / Divisor(double(FOutputHeight));
    FScreenWidth = FSimpleOutput ? FOutputWidth : FActualScreenWidth;
    FScreenHeight = FSimpleOutput ? FOutputHeight : FActualScreenHeight;
    // Outside buffering the buffer is the output, so the buffer-based paint conversions match the
    // screen ones.
    if (!FBuffering) FBufferSize = {0, 0, FOutputWidth, FOutputHeight};
    FBufferWidth = FBufferSize.Width;
    FBufferHeight = FBufferSize.Height;
    FBufferAspect = FBufferWidth / Divisor(double(FBufferHeight));
    // EndBuffering restores the saved camera right after this, so a new camera would only be
    // overwritten.
    if (action != caEndBuffering) UpdateCameraPos(action);
}

float TvxContextDims::AutomaticZoom(float screenWidth, float screenHeight, float outputWidth,
                                    float outputHeight) const {
    float zoom = FZoom;
    if (FZoomAuto) {
        // The largest zoom at which the output fits the screen both ways. Example: screen 1000 x
        // 500, output 2000 x 800 gives min(0.5, 0.625) = 0.5; a border of 0.1 makes it 0.4.
        zoom = std::min(screenWidth / Divisor(outputWidth), screenHeight / Divisor(outputHeight));
        zoom = zoom >= FZoomBorder ? zoom - FZoomBorder : 0;
    }
    // When ZoomMin exceeds ZoomMax, ZoomMax wins.
    zoom = std::min(std::max(zoom, FZoomMin), FZoomMax);
    return std::max(zoom, MinimumZoom);
}

void TvxContextDims::UpdateCameraPos(TvxCameraAction action) {
    ResetWorldMatrix();
    // While buffering, screen and output are both the buffer, so the zoom is 1 and the buffer is
    // filled exactly.
    const float sw = FBuffering ? FBufferWidth : FScreenWidth;
    const float sh = FBuffering ? FBufferHeight : FScreenHeight;
    const float ow = FBuffering ? FBufferWidth : FOutputWidth;
    const float oh = FBuffering ? FBufferHeight : FOutputHeight;

    FAspectRatio = std::fabs(sh) < 1e-40 ? 1.0 : double(sw) / sh;
    TCameraView v;
    v.Zoom = FBuffering ? 1.0f : AutomaticZoom(sw, sh, ow, oh);

    // The longer output side spans one world unit. Example: output 1600 x 900, screen 800 x 450,
    // zoom 0.5 gives m 1600, w 1 and h 0.5625.
    const float longer = std::max(ow, oh), m = Divisor(longer);
    const float w = sw / (m * v.Zoom), h = sh / (m * v.Zoom);
    if (FBuffering || action != caScroll) {
        // The centre of the output, whose top-left lies at (-0.5, 0.5). In the example: x 0 and y
        // (1600 - 900) / 3200 = 0.21875.
        v.Center = {-(longer - ow) / (2 * m), (longer - oh) / (2 * m)};
        v.Scroll = {v.Center.X - w / 2, v.Center.Y + h / 2};
    } else {
        v.Scroll = FScrollPos;
        v.Center = {v.Scroll.X + w / 2, v.Scroll.Y - h / 2};
    }
    // Equals Scroll + (0.5, -0.5).
    v.Camera = {(1 - w) / 2 + v.Center.X, v.Center.Y - (1 - h) / 2};
    // The triangle's side grows in proportion to the side given: its two tangents are taken once.
    static const float eyeDistancePerHalfHeight = TriangleASA(90, 1, 77.5f, true);
    // With a right angle the side is tan 77.5 ≈ 4.51 = 1 / tan 12.5, half the 25-degree field, so
    // the visible height just fills it. Example: h 0.5625 puts the eye about 1.27 units away.
    const tk::TMatrix3D view = ViewFromBehind(v.Center, h / 2 * eyeDistancePerHalfHeight);

    if (FBuffering) {
        // Zoom, centre and scroll keep their screen values during buffering; only the buffer
        // copies follow the buffer.
        FBufferZoom = v.Zoom;
        FBufferCamera = {0, 0};
    } else {
        FZoom = FBufferZoom = v.Zoom;
        FCenterPos = v.Center;
        FScrollPos = v.Scroll;
        FCamera = FBufferCamera = v.Camera;
    }
    // The projection is written and announced before the view.
    SetProjMatrix(Projection(float(FAspectRatio)));
    SetViewMatrix(view);
}

const tk::TMatrix3D& TvxContextDims::Projection(float aspect) {
    // FProjectionAspect starts as NaN, which equals nothing, so the first call always builds the
    // matrix.
    if (aspect != FProjectionAspect) {
        FProjection = tk::TMatrix3D::CreatePerspectiveFovLH(FieldOfView, aspect, NearPlane, FarPlane, false);
        FProjectionAspect = aspect;
    }
    return FProjection;
}

bool TvxContextDims::SetMinMaxDims(const TvxVectorRectF& value) {
    if (value == FMinMaxDims) return false;
    FMinMaxDims = value;
    // The screen in world units; its y is negative because world y points up.
    const TPointF e = ScreenToWorldDimsLow({FScreenWidth, FScreenHeight});
    TPointF s = FScrollPos;
    if (value.Left > s.X) s.X = value.Left;
    if (s.Y > value.Top) s.Y = value.Top;
    // The right and bottom rules run last, so they win when the window is larger than the bounds.
    if (s.X + e.X > value.Right()) s.X = value.Right() - e.X;
    if (s.Y + e.Y < value.Bottom()) s.Y = value.Bottom() - e.Y;
    // A clamped position moves the camera through the caScroll path.
    SetScrollPos(s);
    return true;
}

TvxVectorRectF TvxContextDims::CalculateMinMaxDims(bool aWantPadding) {
    const TvxVectorRectF r = ElementToWorld(TvxVectorRectF::Full());
    if (!aWantPadding) return r;
    const TPointF e = ScreenToWorldDimsLow({FScreenWidth, FScreenHeight});
    // Half the amount by which the screen exceeds the content. Example: width 1 on a screen 1.5
    // wide gives px 0.25, left -0.75, width 1.5. A narrower screen gives a negative px, which
    // min/max ignore. Heights are negative, hence max/min swapped for y.
    const float px = (e.X - r.Width) / 2, py = (e.Y - r.Height) / 2;
    return {std::min(r.Left, r.Left - px), std::max(r.Top, r.Top - py), std::max(r.Width, r.Width + 2 * px),
            std::min(r.Height, r.Height + 2 * py)};
}

void TvxContextDims::ResetAllMatrix() {
    // Events are raised world, view, projection.
    ResetWorldMatrix();
    ResetViewMatrix();
    ResetProjMatrix();
}

float TvxContextDims::ScreenToWorldFactor() const {
    // Pixels per world unit. Example: 1600 × zoom 0.5 = 800.
    return Divisor(std::max(FOutputWidth, FOutputHeight) * FZoom);
}

TPointF TvxContextDims::WorldToScreenPos(const TPointF& p) const {
    const float d = std::max(FOutputWidth, FOutputHeight) * FZoom;
    // Ignores the camera. With d 800, (-0.5, 0.5) goes to (0, 0) and (0, 0) to (400, 400).
    return {d * (p.X + 0.5f), d * (0.5f - p.Y)};
}

TvxVectorRectF TvxContextDims::WorldToScreenPos(const TvxVectorRectF& r) const {
    return TvxVectorRectF::Create(WorldToScreenPos(r.Location()), WorldToScreenPos(r.BottomRight()));
}

TvxVectorRectF TvxContextDims::WorldToScreen(const TvxVectorRectF& rect) const {
    TvxVectorRectF r = rect;
    // The camera is taken off first, so world positions are read relative to the visible window.
    r.Offset(-FCamera.X, -FCamera.Y);
    return WorldToScreenPos(r);
}

TPointF TvxContextDims::ScreenToWorldDimsLow(const TPointF& p) const {
    const float d = ScreenToWorldFactor();
    // Negated because screen y points down and world y up.
    return {p.X / d, -p.Y / d};
}

TPointF TvxContextDims::ScreenToWorldPos(const TPointF& p) const {
    // The inverse of WorldToScreenPos for a point, also without the camera.
    return ScreenToWorldDims(p) + TPointF(-0.5f, 0.5f);
}

TvxVectorRectF TvxContextDims::ScreenToWorldPos(const TvxVectorRectF& r) const {
    return TvxVectorRectF::Create(ScreenToWorldPos(r.Location()), ScreenToWorldPos(r.BottomRight()));
}

TvxVectorRectF TvxContextDims::ScreenToWorld(const TvxVectorRectF& r) const {
    TvxVectorRectF result;
    result.SetLocation(ScreenToWorldDims(r.Location()) + FCamera + TPointF(-0.5f, 0.5f));
    // The size gets no offset, so a positive pixel height comes out negative.
    result.SetSize(ScreenToWorldDims(r.Size()));
    return result;
}

TPointF TvxContextDims::ScreenToWorldPaintDims(const TPointF& p) const {
    // Uses the buffer's extents and zoom. Outside buffering these equal the output's, so the
    // result matches ScreenToWorldDims.
    const float db = Divisor(std::max(FBufferWidth, FBufferHeight) * FBufferZoom);
    return {p.X / db, -p.Y / db};
}

TPointF TvxContextDims::ScreenToWorldPaintPos(const TPointF& p) const {
    const TPointF local = p - FBufferSize.Location();
    // Relative to the buffer's origin, rounded to whole pixels with the current rounding mode (by
    // default 10.5 becomes 10).
    return ScreenToWorldPaintDims({std::nearbyint(local.X), std::nearbyint(local.Y)}) + TPointF(-0.5f, 0.5f);
}

TvxVectorRectF TvxContextDims::ScreenToWorldPaint(const TvxVectorRectF& rect, bool roundToPixels) const {
    const auto pixels = [roundToPixels](TPointF p) {
        return roundToPixels ? TPointF(std::nearbyint(p.X), std::nearbyint(p.Y)) : p;
    };
    TvxVectorRectF result;
    // FBufferCamera is zero while buffering, so paint positions are relative to the buffer's own
    // corner.
    result.SetLocation(ScreenToWorldPaintDims(pixels(rect.Location() - FBufferSize.Location())) +
                       FBufferCamera + TPointF(-0.5f, 0.5f));
    result.SetSize(ScreenToWorldPaintDims(pixels(rect.Size())));
    return result;
}

TvxVectorRectF TvxContextDims::ElementToWorld(const TvxVectorRectF& r, double aspect) {
    // The wider side spans one unit and the other is scaled by 1/aspect. Aspect 2 maps the unit
    // square to (-0.5, 0.5, 1, -0.5); aspect 0.5 maps it to (-0.5, 0.5, 0.5, -1).
    if (aspect >= 1) return {r.Left - 0.5f, float(0.5 - r.Top / aspect), r.Width, float(-r.Height / aspect)};
    return {float(aspect * r.Left - 0.5), 0.5f - r.Top, float(aspect * r.Width), -r.Height};
}

TvxVectorRectF TvxContextDims::ElementToWorld(const TvxVectorRectF& e, const TvxContextAspectDims& a) const {
    return ElementToWorld(ApplyAspectDims(e, a));
}

TvxVectorRectF TvxContextDims::ElementToWorldPaint(const TvxVectorRectF& rect) const {
    TvxVectorRectF r = rect;
    if (FBuffering) {
        // The ratio of output pixels to buffer pixels per element. Example: output 1000 at zoom 1
        // and buffer 500 at buffer zoom 1 give sx 2.
        const float sx = FOutputWidth * FZoom / Divisor(FBufferWidth * FBufferZoom);
        const float sy = FOutputHeight * FZoom / Divisor(FBufferHeight * FBufferZoom);
        // The buffer's top-left corner in element space, camera included.
        const TPointF origin = ScreenToElement(FBufferSize).Location();
        r.Offset(-origin.X, -origin.Y);
        r = {r.Left * sx, r.Top * sy, r.Width * sx, r.Height * sy};
    }
    return ElementToWorld(r, FBufferAspect);
}

TvxVectorRectF TvxContextDims::ElementToWorldPaint(const TvxVectorRectF& e,
                                                   const TvxContextAspectDims& a) const {
    return ElementToWorldPaint(ApplyAspectDims(e, a));
}

TvxVectorRectF TvxContextDims::WorldToElement(const TvxVectorRectF& r,
                                              const TvxContextAspectDims& dims) const {
    // Reverses ElementToWorld at the output aspect, then reverses ApplyAspectDims by subtracting
    // the offsets and multiplying by the factors.
    const double a = FOutputAspect;
    TvxVectorRectF e;
    if (a >= 1)
        e = {r.Left + 0.5f, float((0.5 - r.Top) * a), r.Width, float(-r.Height * a)};
    else
        e = {float((r.Left + 0.5) / Divisor(a)), 0.5f - r.Top, float(r.Width / Divisor(a)), -r.Height};
    return {float((e.Left - dims.xOffset) * dims.xFactor), float((e.Top - dims.yOffset) * dims.yFactor),
            float(e.Width * dims.xFactor), float(e.Height * dims.yFactor)};
}

TPointF TvxContextDims::WorldValToElement(const TPointF& p) const {
    const double a = FOutputAspect;
    // A vector, not a position: no 0.5 shift. Example: aspect 2 maps (0.25, -0.1) to (0.25, 0.2).
    if (a >= 1) return {p.X, float(-a * p.Y)};
    return {float(p.X / Divisor(a)), -p.Y};
}

TPointF TvxContextDims::ValToWorldDims(const TPointF& p) const {
    // Pixels to world units using the buffer's longer side, without zoom.
    const float m = Divisor(std::max(FBufferWidth, FBufferHeight));
    return {p.X / m, -p.Y / m};
}

TPointF TvxContextDims::ValToWorld(const TPointF& p) const {
    return ValToWorldDims(p) + TPointF(-0.5f, 0.5f);
}

TPointF TvxContextDims::ValToElement(const TPointF& point, bool valueZoomed) const {
    const TPointF p = valueZoomed ? TPointF(point.X / FZoom, point.Y / FZoom) : point;
    // Example: output 1600 x 900 at zoom 0.5, zoomed point (400, 225) becomes (800, 450) and then
    // (0.5, 0.5).
    return {p.X / Divisor(FOutputWidth), p.Y / Divisor(FOutputHeight)};
}

TPointF TvxContextDims::MouseValToElement(const TPointF& point, bool valueZoomed) const {
    if (!FBuffering) return ValToElement(point, valueZoomed);
    const TPointF p = valueZoomed ? TPointF(point.X / FZoom, point.Y / FZoom) : point;
    // While buffering, the screen extents are used instead of the output's.
    return {p.X / Divisor(FScreenWidth), p.Y / Divisor(FScreenHeight)};
}

TPointF TvxContextDims::ElementToVal(const TPointF& p, bool resultZoomed) const {
    const float f = resultZoomed ? FZoom : 1.0f;
    // The inverse of ValToElement.
    return {FOutputWidth * p.X * f, FOutputHeight * p.Y * f};
}

TvxVectorRectF TvxContextDims::ScreenToElement(const TvxVectorRectF& r, bool valueZoomed) const {
    TvxVectorRectF result;
    // Only the location gets the camera offset; the size is a distance.
    result.SetLocation(ValToElement(r.Location(), valueZoomed) + WorldValToElement(FCamera));
    result.SetSize(ValToElement(r.Size(), valueZoomed));
    return result;
}

TvxVectorRectF TvxContextDims::ElementToScreen(const TvxVectorRectF& r, float f) const {
    const TPointF e = WorldValToElement(FCamera);
    // The camera offset is removed, then the result is scaled by f times the output size: f is
    // FZoom for ElementToScreen and 1 for ElementToScreenFull.
    return {(r.Left - e.X) * f * FOutputWidth, (r.Top - e.Y) * f * FOutputHeight, r.Width * f * FOutputWidth,
            r.Height * f * FOutputHeight};
}

TPointF TvxContextDims::MouseToElement(const TPointF& p) const {
    return MouseValToElement(p, true) + WorldValToElement(FCamera);
}

TvxVectorRectF TvxContextDims::ElementToMouse(const TvxVectorRectF& r) const {
    if (!FBuffering) return ElementToScreen(r);
    const TPointF e = WorldValToElement(FCamera);
    // While buffering, the screen extents replace the output's, mirroring MouseValToElement.
    const float sx = FScreenWidth * FZoom, sy = FScreenHeight * FZoom;
    return {(r.Left - e.X) * sx, (r.Top - e.Y) * sy, r.Width * sx, r.Height * sy};
}

TvxContextBufferingInfo TvxContextDims::StartBuffering(const TvxVectorRectF& bufferSize) {
    // The snapshot is taken before FBuffering is set, so a nested bracket gives back the outer
    // bracket's buffer state.
    const TvxContextBufferingInfo info{FBuffering,  FBufferSize, FZoom,         FBufferZoom, FCenterPos,
                                       FScrollPos,  FCamera,     FBufferCamera, FProjMatrix, FViewMatrix,
                                       FMinMaxDims, FViewPort,   FViewPortPost, FAspectRatio};
    FBuffering = true;
    FBufferSize = bufferSize;
    // Recomputes the buffer extents and runs the camera update at zoom 1 on the buffer.
    OutputSizeChanged();
    return info;
}

void TvxContextDims::EndBuffering(const TvxContextBufferingInfo& info) {
    FBuffering = info.Buffering;
    FBufferSize = info.BufferSize;
    // Restores the extents for the saved buffer size; the camera fields come from the record
    // instead.
    OutputSizeChanged(caEndBuffering);
    FZoom = info.Zoom;
    FBufferZoom = info.BufferZoom;
    FCenterPos = info.CenterPos;
    FScrollPos = info.ScrollPos;
    FCamera = info.Camera;
    FBufferCamera = info.BufferCamera;
    FAspectRatio = info.AspectRatio;
    SetProjMatrix(info.ProjMatrix);
    SetViewMatrix(info.ViewMatrix);
    FMinMaxDims = info.MinMaxDims;
    FViewPort = info.ViewPort;
    FViewPortPost = info.ViewPortPost;
}

float TvxContextDims::TriangleASA(float angle1, float side1, float angle2, bool leftSide) {
    const float tan1 = std::tan(DegreesToRadians(angle1)), tan2 = std::tan(DegreesToRadians(angle2));
    // m is the distance along side1 from angle1's vertex to the foot of the altitude, and v is the
    // altitude. The result is the side from the chosen end of side1 to the apex. Example: 45, 2,
    // 45 gives m 1, v 1, √2.
    const float m = side1 * tan2 / (tan2 + tan1);
    const float u = leftSide ? m : side1 - m;
    const float v = tan1 * m;
    return std::sqrt(v * v + u * u);
}

void TvxContextDims::AbsCords(float& x, float& y, float& width, float& height) {
    // Example: x 10 with width -4 becomes x 6 with width 4.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
}

bool TvxContextDims::IntersectRect(TvxVectorRectF& rect, const TvxVectorRectF& r1, const TvxVectorRectF& r2) {
    // An empty r1 counts as no restriction.
    if (r1.IsEmpty()) {
        rect = r2;
        return true;
    }
    return TvxVectorRectF::Intersect(rect, r1, r2);
}

} // namespace vx
