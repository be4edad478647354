#include "shapes/VX.Shape.FMX.Utils.h"

#include "shapes/VX.Shape.DrawingML.Utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

namespace {

using tk::TPathPointKind;
using tk::TPointF;
using tk::TRectF;

constexpr double HalfPi = std::numbers::pi / 2;
constexpr double TwoPi = 2 * std::numbers::pi;
// Start and end angles this close are a full turn.
constexpr double FullTurnTolerance = 0.001;

class TBoundsBuilder {
  public:
    void Add(const TPointF& p) {
        const TRectF point(p.X, p.Y, p.X, p.Y);
        if (FEmpty)
            FBounds = point;
        else
            UniteRect(FBounds, point);
        FEmpty = false;
    }
    const TRectF& Bounds() const { return FBounds; }

  private:
    TRectF FBounds{0, 0, 0, 0};
    bool FEmpty = true;
};

// The cubic as P0 + c t + b t^2 + a t^3, one coordinate at a time.
struct TCubicAxis {
    double a, b, c, d;
    TCubicAxis(double p0, double p1, double p2, double p3) {
        d = p0;
        c = 3 * (p1 - p0);
        b = 3 * (p2 - p1) - c;
        a = p3 - p0 - c - b;
    }
    double At(double t) const { return ((a * t + b) * t + c) * t + d; }
    // The parameters in (0, 1) where the derivative c + 2 b t + 3 a t^2 is zero.
    int Extremes(double (&t)[2]) const {
        int count = 0;
        auto keep = [&](double v) {
            if (v > 0 && v < 1) t[count++] = v;
        };
        if (std::fabs(a) < 1e-12 * (std::fabs(b) + std::fabs(c) + 1e-30)) {
            if (b != 0) keep(-c / (2 * b));
            return count;
        }
        const double disc = 4 * b * b - 12 * a * c;
        if (disc < 0) return 0;
        const double root = std::sqrt(disc);
        keep((-2 * b + root) / (6 * a));
        keep((-2 * b - root) / (6 * a));
        return count;
    }
};

void AddCubicBounds(TBoundsBuilder& bounds, const TPointF& p0, const TPointF& p1, const TPointF& p2,
                    const TPointF& p3) {
    const TCubicAxis x(p0.X, p1.X, p2.X, p3.X), y(p0.Y, p1.Y, p2.Y, p3.Y);
    bounds.Add(p0);
    bounds.Add(p3);
    double t[2];
    for (int i = 0, n = x.Extremes(t); i < n; ++i)
        bounds.Add(TPointF(float(x.At(t[i])), float(y.At(t[i]))));
    for (int i = 0, n = y.Extremes(t); i < n; ++i)
        bounds.Add(TPointF(float(x.At(t[i])), float(y.At(t[i]))));
}

TPointF Rotated(double x, double y, double c, double s) {
    return TPointF(float(x * c - y * s), float(x * s + y * c));
}

} // namespace

TRectF GetPathBounds(const tk::TPathData& path, bool controlPoints) {
    TBoundsBuilder bounds;
    const auto& points = path.Points();
    TPointF current(0, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const tk::TPathPoint& p = points[i];
        if (p.Kind == TPathPointKind::Close) continue;
        if (controlPoints || p.Kind != TPathPointKind::CurveTo || i + 2 >= points.size()) {
            bounds.Add(p.Point);
            current = p.Point;
            continue;
        }
        AddCubicBounds(bounds, current, p.Point, points[i + 1].Point, points[i + 2].Point);
        current = points[i + 2].Point;
        i += 2;
    }
    return bounds.Bounds();
}

TPointF GetLastMoveToPoint(const tk::TPathData& path) {
    const auto& points = path.Points();
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        if (it->Kind == TPathPointKind::MoveTo) return it->Point;
    return TPointF(0, 0);
}

void TransformBezierPoints(TvxBezierPoints& points, const tk::TMatrix& matrix) {
    for (TPointF& p : points)
        p = matrix.Transform(p);
}

namespace {

TvxBezierPoints ArcSegment(double r, double a1, double a2) {
    const double h = (a2 - a1) / 2;
    const double x4 = r * std::cos(h), y4 = r * std::sin(h);
    const double q1 = x4 * x4 + y4 * y4;
    const double q2 = q1 + x4 * x4 - y4 * y4;
    const double divisor = 2 * x4 * y4;
    // A zero radius or sweep is a point: its controls lie on it.
    const double k = divisor == 0 ? 0 : 4.0 / 3.0 * (std::sqrt(std::max(0.0, 2 * q1 * q2)) - q2) / divisor;
    const double turn = a1 + h, c = std::cos(turn), s = std::sin(turn);
    return {TPointF(float(r * std::cos(a1)), float(r * std::sin(a1))),
            Rotated(x4 + k * y4, -y4 + k * x4, c, s), Rotated(x4 + k * y4, y4 - k * x4, c, s),
            TPointF(float(r * std::cos(a2)), float(r * std::sin(a2)))};
}

// The arc from start through the signed sweep (at most a full turn), in angles of double precision so
// that a sweep far below a float's step at the start angle still ends where it should.
void AddArcSweep(tk::TPathData& path, const tk::TMatrix& matrix, double radius, double start, double sweep) {
    if (!std::isfinite(sweep)) return;
    const int count = int(std::clamp(std::nearbyint(std::fabs(sweep) / HalfPi), 1.0, 4.0));
    const double step = sweep / count;
    double current = start;
    for (int i = 0; i < count; ++i) {
        const double next = current + step;
        TvxBezierPoints segment = ArcSegment(radius, current, next);
        TransformBezierPoints(segment, matrix);
        path.CurveTo(segment[1], segment[2], segment[3]);
        current = next;
    }
}

// The angle into (-pi, pi].
double Wrapped(double angle) {
    return angle - TwoPi * std::ceil((angle - std::numbers::pi) / TwoPi);
}

// The sweep of the ellipse's parameter for a swing of visual angles: the parameter lies in the visual
// angle's quadrant, so each end differs from its visual angle by under a quarter turn. Beyond a full turn
// the turns are dropped, and whole turns are one.
double ParameterSweep(double start, double ps, double end, double pe) {
    const double sweep = end - start + Wrapped(pe - end) - Wrapped(ps - start);
    const double size = std::fabs(sweep);
    if (size <= TwoPi + FullTurnTolerance) return std::copysign(std::min(size, TwoPi), sweep);
    const double rest = std::fmod(size, TwoPi);
    return std::copysign(rest < FullTurnTolerance ? TwoPi : rest, sweep);
}

} // namespace

TvxBezierPoints ArcSegmentToBezier(float radius, float startAngle, float endAngle) {
    return ArcSegment(radius, startAngle, endAngle);
}

void AddArcSegments(tk::TPathData& path, bool clockwise, const tk::TMatrix& matrix, float radius,
                    float startAngle, float endAngle) {
    double start = startAngle, end = endAngle, sweep;
    if (std::fabs(end - start) < FullTurnTolerance) {
        sweep = TwoPi;
    } else if (clockwise) {
        if (end < start) end += TwoPi;
        sweep = end - start;
    } else {
        if (start < end) start += TwoPi;
        sweep = end - start;
    }
    AddArcSweep(path, matrix, radius, start, sweep);
}

void PathArcTo(tk::TPathData& path, float widthRadius, float heightRadius, float startRadians,
               float swingRadians) {
    // A swing of 0 draws nothing.
    if (path.IsEmpty() || swingRadians == 0) return;
    const double wr = widthRadius, hr = heightRadius;
    const double start = startRadians, end = double(startRadians) + swingRadians;
    const TPointF p = path.LastPoint();
    const double ps = std::atan2(std::sin(start) * wr, std::cos(start) * hr);
    const double pe = std::atan2(std::sin(end) * wr, std::cos(end) * hr);
    const double cx = p.X - std::cos(ps) * wr, cy = p.Y - std::sin(ps) * hr;
    // On the unit circle of the ellipse's own space the current point lies at the angle ps.
    const tk::TMatrix toEllipse = tk::TMatrix::CreateScaling(widthRadius, heightRadius) *
                                  tk::TMatrix::CreateTranslation(float(cx), float(cy));
    AddArcSweep(path, toEllipse, 1, ps, ParameterSweep(start, ps, end, pe));
}

void AddPointNode(const IXMLNodePtr& node, const TPointF& point) {
    IXMLNodePtr pt = node->AppendChild("pt");
    pt->SetAttribute("x", std::to_string(RoundToInt32(point.X)));
    pt->SetAttribute("y", std::to_string(RoundToInt32(point.Y)));
}

void WritePathToDrawingML(const tk::TPathData& path, const IXMLNodePtr& pathNode) {
    const auto& points = path.Points();
    for (size_t i = 0; i < points.size(); ++i) {
        switch (points[i].Kind) {
        case TPathPointKind::MoveTo:
            AddPointNode(pathNode->AppendChild("moveTo"), points[i].Point);
            break;
        case TPathPointKind::LineTo:
            AddPointNode(pathNode->AppendChild("lnTo"), points[i].Point);
            break;
        case TPathPointKind::CurveTo: {
            IXMLNodePtr curve = pathNode->AppendChild("cubicBezTo");
            for (size_t j = i; j < i + 3 && j < points.size(); ++j)
                AddPointNode(curve, points[j].Point);
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            pathNode->AppendChild("close");
            break;
        }
    }
}

void ExtendRect(TRectF& extent, const TRectF& by) {
    if (extent.IsEmpty())
        extent = by;
    else
        UniteRect(extent, by);
}

void UniteRect(TRectF& extent, const TRectF& by) {
    extent.Left = std::min(extent.Left, by.Left);
    extent.Top = std::min(extent.Top, by.Top);
    extent.Right = std::max(extent.Right, by.Right);
    extent.Bottom = std::max(extent.Bottom, by.Bottom);
}

std::optional<tk::TMatrix> DeviceToShapeMatrix(const tk::TMatrix& matrix) {
    if (std::optional<tk::TMatrix> inverse = matrix.TryInverse()) return inverse;
    // A linear part of rank 1: its pseudo-inverse is its transpose over its squared norm. A matrix of
    // rank 2 whose inverse is beyond float has no way back: the transpose would map it wrongly.
    const double a = matrix.m11, b = matrix.m12, c = matrix.m21, d = matrix.m22;
    const double norm = a * a + b * b + c * c + d * d;
    if (!(norm > 0) || !std::isfinite(norm) || !std::isfinite(matrix.m31) || !std::isfinite(matrix.m32))
        return std::nullopt;
    if (std::fabs(a * d - b * c) > (std::fabs(a * d) + std::fabs(b * c)) * 1e-6) return std::nullopt;
    tk::TMatrix result;
    result.m11 = float(a / norm), result.m12 = float(c / norm);
    result.m21 = float(b / norm), result.m22 = float(d / norm);
    result.m31 = -(matrix.m31 * result.m11 + matrix.m32 * result.m21);
    result.m32 = -(matrix.m31 * result.m12 + matrix.m32 * result.m22);
    for (const float v : {result.m11, result.m12, result.m21, result.m22, result.m31, result.m32})
        if (!std::isfinite(v)) return std::nullopt;
    return result;
}

} // namespace vx
