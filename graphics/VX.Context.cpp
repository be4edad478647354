/*
 * Implements the out-of-line members of TvxVectorRectF and the registry behind the two factories.
 * The four integer conversions share one helper that rounds the origin and the extents separately
 * and saturates them. Union hands each axis to MoveEdges with grow set. The rotation methods build
 * a turn and place it between two translations about a centre. The create methods live in one
 * function-local static guarded by a mutex: registering stores under the lock, while creating
 * copies the method under the lock and calls it after the lock is released.
 */
#include "graphics/VX.Context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>

namespace vx {

using rect_detail::MoveEdges;

namespace {

// NaN and huge extents are legal: the integer conversions saturate instead of being undefined.
int SaturatedInt(double value) {
    // NaN must be caught first: every comparison inside std::clamp fails for it, so it would come
    // back unchanged, and converting NaN to int is undefined.
    if (std::isnan(value)) return 0;
    return int(
        std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The origin rounded by `round`, the far corner at that origin plus the extents rounded the same way.
template <typename Rounding> tk::TRect RoundedRect(const TvxVectorRectF& r, Rounding round) {
    // The far corner is the rounded origin plus the rounded extent, not the rounded corner: Left
    // 0.5 and Width 1 under Round give 0 and 1, so Right is 1, where rounding 1.5 would give 2.
    // The sum is taken in double, so it cannot overflow int.
    const int left = SaturatedInt(round(double(r.Left)));
    const int top = SaturatedInt(round(double(r.Top)));
    return {left, top, SaturatedInt(double(left) + SaturatedInt(round(double(r.Width)))),
            SaturatedInt(double(top) + SaturatedInt(round(double(r.Height))))};
}

// (360 - angle) degrees in radians, without integer overflow for any angle.
float TurnRadians(int angle) {
    // In double, so 360 - INT_MIN cannot overflow; angle 90 gives 270 degrees, 3π/2.
    return float((360.0 - double(angle)) * M_PI / 180.0);
}

// A ratio rounded to `precision` decimals, halves away from zero, kept in floating point.
double RoundedRatio(double ratio, int precision) {
    const double scale = std::pow(10.0, precision);
    // Precision 2 turns 1.33333 into trunc(133.833) / 100 = 1.33; precision 0 turns -2.5 into
    // trunc(-3) = -3.
    return std::trunc(ratio * scale + (ratio < 0 ? -0.5 : 0.5)) / scale;
}

// translation(-c) * turn * translation(c), in row-vector order.
template <typename Matrix, typename Turn> Matrix TurnAbout(const tk::TPointF& c, Turn turn) {
    // if constexpr is needed because the 2D translation takes two arguments and the 3D one takes
    // three.
    if constexpr (std::is_same_v<Matrix, tk::TMatrix>)
        return Matrix::CreateTranslation(-c.X, -c.Y) * turn * Matrix::CreateTranslation(c.X, c.Y);
    else
        return Matrix::CreateTranslation(-c.X, -c.Y, 0) * turn * Matrix::CreateTranslation(c.X, c.Y, 0);
}

} // namespace

bool SameWithinDefaultTolerance(float a, float b) {
    // Relative for large values, with a floor of 1e-4: 20000 and 20001.5 give tolerance 2 and
    // count as equal, and 0 and 5e-5 also count as equal.
    const float tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-4f, 1e-4f);
    return std::fabs(a - b) <= tolerance;
}

// The differences are taken in int64_t, so Right = INT_MAX with Left = -1 does not overflow int.
TvxVectorRectF::TvxVectorRectF(const tk::TRect& rect)
    : Left(float(rect.Left)), Top(float(rect.Top)), Width(float(int64_t(rect.Right) - rect.Left)),
      Height(float(int64_t(rect.Bottom) - rect.Top)) {}

TvxVectorRectF::TvxVectorRectF(const tk::TRectF& rect)
    : TvxVectorRectF(Create(rect.Left, rect.Top, rect.Right, rect.Bottom)) {}

void TvxVectorRectF::NormalizeRect() {
    // Top 10 with Height -4 gives Bottom 6, so Top becomes 6 and Height 4; the flag lets
    // UndoNormalizeRect restore Top 10 and Height -4.
    FYFlipped = Top > Bottom();
    if (FYFlipped) {
        const float oldTop = Top;
        Top = Bottom();
        Height = oldTop - Top;
    }
    FXFlipped = Left > Right();
    if (FXFlipped) {
        const float oldLeft = Left;
        Left = Right();
        Width = oldLeft - Left;
    }
}

void TvxVectorRectF::UndoNormalizeRect() {
    // Each flag is cleared as its axis is restored, so a second call changes nothing.
    if (FXFlipped) {
        Left = Right();
        Width = -Width;
        FXFlipped = false;
    }
    if (FYFlipped) {
        Top = Bottom();
        Height = -Height;
        FYFlipped = false;
    }
}

void TvxVectorRectF::AddDistance(const TvxVectorRectF& distance) {
    Left += distance.Left, Top += distance.Top, Width += distance.Width, Height += distance.Height;
}

bool TvxVectorRectF::Contains(const tk::TPointF& p) const {
    return p.X >= Left && p.X < Right() && p.Y >= Top && p.Y < Bottom();
}

bool TvxVectorRectF::Contains(const TvxVectorRectF& rect) const {
    return Contains(rect.Location()) && Contains(rect.BottomRight());
}

bool TvxVectorRectF::Contains(const tk::TRectF& rect) const {
    return Contains(rect.TopLeft()) && Contains(rect.BottomRight());
}

void TvxVectorRectF::Inflate(float dx, float dy) {
    Left -= dx, Top -= dy, Width += 2 * dx, Height += 2 * dy;
}

void TvxVectorRectF::Inflate(float dl, float dt, float dr, float db) {
    Offset(-dl, -dt);
    SetBottomRight(BottomRight() + tk::TPointF(dr, db));
}

void TvxVectorRectF::FlipV(const tk::TPointF& centerPoint) {
    // A half turn about the point maps y to 2·cy − y, so Top becomes the mirror of the old Bottom:
    // Top 0, Height 4 and centre y 10 give Top 16. The x value of the turned point is dropped.
    Top = GetAnglePt(180, BottomRight(), centerPoint).Y;
}

tk::TRect TvxVectorRectF::Ceiling() const {
    return RoundedRect(*this, [](double v) { return std::ceil(v); });
}

tk::TRect TvxVectorRectF::Truncate() const {
    return RoundedRect(*this, [](double v) { return std::trunc(v); });
}

tk::TRect TvxVectorRectF::Round() const {
    // nearbyint follows the current rounding mode, which is ties-to-even by default.
    return RoundedRect(*this, [](double v) { return std::nearbyint(v); });
}

tk::TRect TvxVectorRectF::Floor() const {
    return RoundedRect(*this, [](double v) { return std::floor(v); });
}

bool TvxVectorRectF::EqualsTo(const TvxVectorRectF& rect, float epsilon) const {
    const auto same = [epsilon](float a, float b) {
        return epsilon == 0 ? SameWithinDefaultTolerance(a, b) : std::fabs(a - b) <= epsilon;
    };
    return same(Left, rect.Left) && same(Top, rect.Top) && same(Width, rect.Width) &&
           same(Height, rect.Height);
}

TvxVectorRectF TvxVectorRectF::FitInto(const TvxVectorRectF& area, TAspectRatio flag, int precision) const {
    // An empty rectangle is returned as it is; an empty area, or one running the other way, gives
    // Empty.
    if (IsEmpty()) return *this;
    if (area.IsEmpty() || !SameCoordinateSystem(area)) return Empty();
    // In double: a product or quotient of two extents leaves float's range long before a fitted
    // extent does.
    const double e = std::fabs(Width), h = std::fabs(Height);
    // Magnitudes only; the area's direction is put back further down.
    const double o = std::fabs(area.Width), r = std::fabs(area.Height);
    if ((e == o && h == r) || flag == arStretch) return area;
    // 1920×1080 into 1280×720: both ratios round to 1.78 at precision 2, so the area itself is
    // returned.
    if (RoundedRatio(o / r, precision) == RoundedRatio(e / h, precision)) return area;

    // Compares e/h with o/r without dividing: 100×200 into 400×400 gives 40000 <= 80000, so the
    // rectangle is narrow.
    const bool narrow = e * r <= h * o;
    TvxVectorRectF result;
    // Zoom fills the whole area and overflows the other axis: the narrow 100×200 into 400×400
    // becomes 400×800.
    if (flag == arZoom) {
        if (narrow) {
            const double j = h * o / e;
            result = {0, float((r - j) / 2), float(o), float(j)};
        } else {
            const double j = e * r / h;
            result = {float((o - j) / 2), 0, float(j), float(r)};
        }
    } else {
        // Never 0: both extents of the rectangle are non-zero, and double holds their quotients.
        const double j = narrow ? h / r : e / o;
        // The other modes scale so that the rectangle fits inside: the same case gives j = 0.5 and
        // a size of 200×400.
        result = {0, 0, float(e / j), float(h / j)};
    }
    // Gives the result the area's direction by moving its origin to the far edge and negating the
    // extent.
    if (area.Width < 0) result.Left = result.Right(), result.Width = -result.Width;
    if (area.Height < 0) result.Top = result.Bottom(), result.Height = -result.Height;
    return RectCenter(result, area);
}

TvxVectorRectF TvxVectorRectF::RectCenter(const TvxVectorRectF& src, const TvxVectorRectF& bounds) {
    TvxVectorRectF result = src;
    // Centres src in bounds: width 200 in a bounds of Left 10 and Width 400 gives Left 200 − 100 +
    // 10 = 110.
    result.SetLocation(0, 0);
    result.Offset(bounds.Width / 2 - src.Width / 2, bounds.Height / 2 - src.Height / 2);
    result.Offset(bounds.Location());
    return result;
}

bool TvxVectorRectF::IntersectsWith(const TvxVectorRectF& rect) const {
    if (!SameCoordinateSystem(rect)) return false;
    // Either order, so a bound with a negative extent still works.
    const auto between = [](float v, float a, float b) { return std::min(a, b) <= v && v <= std::max(a, b); };
    return between(Left, rect.Left, rect.Right()) && between(Top, rect.Top, rect.Bottom());
}

bool TvxVectorRectF::Union(TvxVectorRectF& rect, const TvxVectorRectF& r1, const TvxVectorRectF& r2) {
    // Set first, so that a False return leaves rect as r1.
    rect = r1;
    if (!r1.SameCoordinateSystem(r2)) return false;
    TvxVectorRectF p = r1;
    if (p.IsEmpty()) {
        p = r2;
    } else if (!r2.IsEmpty()) {
        // {0,0,10,10} joined with {5,5,10,10}: the origin stays at 0, and the far edge moves from
        // 10 to 15 because 15 > 10, so the result is {0,0,15,15}.
        MoveEdges({p.Left, p.Width}, r1.Left, r1.Width, r2.Left, r2.Width, true);
        MoveEdges({p.Top, p.Height}, r1.Top, r1.Height, r2.Top, r2.Height, true);
    }
    // Both inputs empty gives Empty and False.
    rect = p.IsEmpty() ? Empty() : p;
    return !p.IsEmpty();
}

tk::TMatrix TvxVectorRectF::GetAngleMatrix(int angle, const tk::TPointF& c) const {
    return TurnAbout<tk::TMatrix>(c, tk::TMatrix::CreateRotation(TurnRadians(angle)));
}

tk::TMatrix3D TvxVectorRectF::GetAngleMatrix3D(int angle, const tk::TPointF& c) const {
    // Yaw with a pitch and a roll of 0.
    return TurnAbout<tk::TMatrix3D>(c, tk::TMatrix3D::CreateRotationYawPitchRoll(TurnRadians(angle), 0, 0));
}

tk::TMatrix3D TvxVectorRectF::GetAngleYMatrix3D(int angle, const tk::TPointF& c) const {
    return TurnAbout<tk::TMatrix3D>(c, tk::TMatrix3D::CreateRotationY(TurnRadians(angle)));
}

tk::TMatrix3D TvxVectorRectF::GetAngleXMatrix3D(int angle) const {
    // The X and Z turns are always about the rectangle's own centre.
    return TurnAbout<tk::TMatrix3D>(CenterPoint(), tk::TMatrix3D::CreateRotationX(TurnRadians(angle)));
}

tk::TMatrix3D TvxVectorRectF::GetAngleZMatrix3D(int angle) const {
    return TurnAbout<tk::TMatrix3D>(CenterPoint(), tk::TMatrix3D::CreateRotationZ(TurnRadians(angle)));
}

tk::TPointF TvxVectorRectF::GetAnglePt(int angle, const tk::TPointF& pt, const tk::TPointF& c) const {
    return GetAngleMatrix(angle, c).Transform(pt);
}

void TvxVectorRectF::GetAnglePts(int angle, tk::TPointF& pt1, tk::TPointF& pt2, tk::TPointF& pt3,
                                 tk::TPointF& pt4, const tk::TPointF& c) const {
    const tk::TMatrix m = GetAngleMatrix(angle, c);
    pt1 = m.Transform({Left, Top});
    pt2 = m.Transform({Right(), Top});
    pt3 = m.Transform({Right(), Bottom()});
    pt4 = m.Transform({Left, Bottom()});
}

TvxVectorRectF TvxVectorRectF::GetAngleRect(int angle, const tk::TPointF& c) const {
    // Whole turns, including 720 and -360, return the rectangle unchanged, flags included.
    if (angle % 360 == 0) return *this;
    tk::TPointF p[4];
    GetAnglePts(angle, p[0], p[1], p[2], p[3], c);
    const auto [minX, maxX] = std::minmax({p[0].X, p[1].X, p[2].X, p[3].X});
    const auto [minY, maxY] = std::minmax({p[0].Y, p[1].Y, p[2].Y, p[3].Y});
    // A negative extent starts at the maximum, so the box keeps the rectangle's direction.
    return Width < 0 ? (Height < 0 ? Create(maxX, maxY, minX, minY) : Create(maxX, minY, minX, maxY))
                     : (Height < 0 ? Create(minX, maxY, maxX, minY) : Create(minX, minY, maxX, maxY));
}

// ---------------------------------------------------------------- factories

template class TvxSafeIntf<IvxSwapChain>;
// These match the extern template declarations in the header, so the holder members are compiled
// here once.
template class TvxSafeIntf<IvxTexture>;
template class TvxSafeIntf<IvxSubpictureTexture>;
template class TvxSafeIntf<IvxContext>;

namespace {

const char* const NoContextMessage =
    "No default context loaded. Include VX.ContextDX9 or VX.ContextMAC in your uses clause.";
const char* const NoContextHandleMessage =
    "No default context handle loaded. Include VX.ContextDX9 or VX.ContextMAC in your uses clause.";

// The registered create methods. Back ends register at start-up, but a lock costs nothing here and
// keeps a late registration from racing a Create.
struct TFactories {
    std::mutex Lock;
    TvxContextCreateMethod Context;
    TvxContextHandleCreateMethod Handle;
    TvxContextHandleCreateParentMethod HandleParent;
};

TFactories& Factories() {
    // Built on first use with thread-safe initialisation, so a back end can register from a static
    // initialiser in another file regardless of initialisation order.
    static TFactories factories;
    return factories;
}

// The pointer to member selects the slot; storing an empty function clears it.
template <typename Method> void Register(Method TFactories::*slot, Method method) {
    TFactories& f = Factories();
    std::lock_guard lock(f.Lock);
    f.*slot = std::move(method);
}

// A copy, called outside the lock: a create method may register another.
template <typename Method> Method Registered(Method TFactories::*slot, const char* missingMessage) {
    TFactories& f = Factories();
    std::lock_guard lock(f.Lock);
    if (!(f.*slot)) throw Exception(missingMessage);
    // A copy is returned, and the lock is released on return before the caller invokes it.
    // std::mutex is not recursive, so a create method may call Register without deadlocking.
    return f.*slot;
}

} // namespace

void TvxContext::RegisterDefaultCreateMethod(TvxContextCreateMethod createMethod) {
    Register(&TFactories::Context, std::move(createMethod));
}

std::shared_ptr<IvxContext> TvxContext::Create() {
    return Registered(&TFactories::Context, NoContextMessage)();
}

void TvxContextHandle::RegisterDefaultCreateMethod(TvxContextHandleCreateMethod createMethod) {
    Register(&TFactories::Handle, std::move(createMethod));
}

void TvxContextHandle::RegisterDefaultCreateMethodParent(TvxContextHandleCreateParentMethod createMethod) {
    Register(&TFactories::HandleParent, std::move(createMethod));
}

std::shared_ptr<IvxContextHandle> TvxContextHandle::Create(uint64_t handle, bool aWantTransparency) {
    return Registered(&TFactories::Handle, NoContextHandleMessage)(handle, aWantTransparency);
}

std::shared_ptr<IvxContextHandle> TvxContextHandle::Create(tk::TCommonCustomForm* parent,
                                                           tk::TControl* aControl,
                                                           bool aWantFMXNativePainting,
                                                           bool aWantTransparency) {
    // The arguments are passed unchanged to the registered method.
    return Registered(&TFactories::HandleParent,
                      NoContextHandleMessage)(parent, aControl, aWantFMXNativePainting, aWantTransparency);
}

} // namespace vx
