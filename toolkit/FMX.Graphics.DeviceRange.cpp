// Keeping device coordinates within what both canvas classes rasterise exactly: a path that reaches
// far out (or through a matrix of huge scale) is clipped to a square around the bitmap, in double.

#include "toolkit/FMX.Graphics.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

struct TVertex {
    double X = 0, Y = 0;
    // A point of the path as given, drawn from its own user coordinates (no round trip).
    bool Original = false;
    TPointF User;
};

struct TPiece {
    bool Curve = false;
    TVertex C1, C2, To;
};

struct TFigure {
    TVertex Start;
    std::vector<TPiece> Pieces;
    bool Closed = false;
};

// The affine part of a toolkit matrix, in double.
struct TAffine {
    double M11, M12, M21, M22, M31, M32;
    explicit TAffine(const TMatrix& m)
        : M11(m.m11), M12(m.m12), M21(m.m21), M22(m.m22), M31(m.m31), M32(m.m32) {}
    TVertex Map(const TPointF& p) const {
        return {p.X * M11 + p.Y * M21 + M31, p.X * M12 + p.Y * M22 + M32, true, p};
    }
};

constexpr double kLimit = MaxDeviceCoordinate;

bool Inside(const TVertex& v) {
    return std::fabs(v.X) <= kLimit && std::fabs(v.Y) <= kLimit;
}

// A point made here: drawn from device coordinates mapped back.
TVertex At(double x, double y) {
    TVertex v;
    v.X = x;
    v.Y = y;
    return v;
}

TVertex Between(const TVertex& a, const TVertex& b) {
    return At((a.X + b.X) / 2, (a.Y + b.Y) / 2);
}

// A cubic reaching past the square: the parts inside it stay curves, the parts out there become their
// chords. A chord strays from its curve only within the curve's hull, so only where the hull lies wholly
// outside the square, or a quarter of its side beyond three quarters of it, far from any bitmap.
void SplitCurve(const TVertex& p0, const TPiece& curve, std::vector<TPiece>& out) {
    struct TPart {
        TVertex P0, P1, P2, P3;
        int Depth;
    };
    constexpr int kMaxDepth = 400; // halving from the largest double down to the square's size
    std::vector<TPart> stack{{p0, curve.C1, curve.C2, curve.To, 0}};
    while (!stack.empty()) {
        const TPart part = stack.back();
        stack.pop_back();
        const double left = std::min({part.P0.X, part.P1.X, part.P2.X, part.P3.X});
        const double right = std::max({part.P0.X, part.P1.X, part.P2.X, part.P3.X});
        const double top = std::min({part.P0.Y, part.P1.Y, part.P2.Y, part.P3.Y});
        const double bottom = std::max({part.P0.Y, part.P1.Y, part.P2.Y, part.P3.Y});
        if (left >= -kLimit && right <= kLimit && top >= -kLimit && bottom <= kLimit) {
            out.push_back({true, part.P1, part.P2, part.P3});
            continue;
        }
        const bool outside = left > kLimit || right < -kLimit || top > kLimit || bottom < -kLimit;
        const bool small = std::max(right - left, bottom - top) <= kLimit / 4;
        if (outside || small || part.Depth >= kMaxDepth) {
            out.push_back({false, {}, {}, part.P3});
            continue;
        }
        // de Casteljau at the middle; the second half goes on the stack first, so the first comes out first.
        const TVertex p01 = Between(part.P0, part.P1), p12 = Between(part.P1, part.P2),
                      p23 = Between(part.P2, part.P3);
        const TVertex p012 = Between(p01, p12), p123 = Between(p12, p23);
        const TVertex mid = Between(p012, p123);
        stack.push_back({mid, p123, p23, part.P3, part.Depth + 1});
        stack.push_back({part.P0, p01, p012, mid, part.Depth + 1});
    }
}

// One side of the square: the half-plane axis * sign <= kLimit (axis 0 is x).
struct TSide {
    int Axis;
    double Sign;
    double Of(const TVertex& v) const { return (Axis == 0 ? v.X : v.Y) * Sign; }
    bool Keeps(const TVertex& v) const { return Of(v) <= kLimit; }
    TVertex Crossing(const TVertex& a, const TVertex& b) const {
        const double t = (kLimit - Of(a)) / (Of(b) - Of(a));
        TVertex v = At(a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t);
        (Axis == 0 ? v.X : v.Y) = kLimit * Sign; // exactly on the side
        return v;
    }
};

// Sutherland-Hodgman against one side: where the figure leaves the half-plane and comes back, a line
// along the side joins the two crossings. Inside the half-plane a fill covers what it covered (the
// replaced part and that line bound no point there), and a stroke along the side lies far out.
// Curves lie inside the square already.
bool ClipToSide(TFigure& figure, const TSide& side) {
    // A closed figure's closing edge is clipped like the others (at each side, as the last one may
    // have moved its ends).
    const TVertex last = figure.Pieces.empty() ? figure.Start : figure.Pieces.back().To;
    if (figure.Closed && (last.X != figure.Start.X || last.Y != figure.Start.Y))
        figure.Pieces.push_back({false, {}, {}, figure.Start});
    TFigure out;
    out.Closed = figure.Closed;
    bool started = side.Keeps(figure.Start);
    if (started) out.Start = figure.Start;
    TVertex current = figure.Start;
    auto lineTo = [&](const TVertex& v) {
        if (started)
            out.Pieces.push_back({false, {}, {}, v});
        else
            out.Start = v, started = true;
    };
    for (const TPiece& piece : figure.Pieces) {
        if (piece.Curve) {
            out.Pieces.push_back(piece);
        } else {
            const bool from = side.Keeps(current), to = side.Keeps(piece.To);
            if (from && to) {
                out.Pieces.push_back(piece);
            } else if (from) {
                lineTo(side.Crossing(current, piece.To));
            } else if (to) {
                lineTo(side.Crossing(current, piece.To));
                out.Pieces.push_back(piece);
            }
        }
        current = piece.To;
    }
    figure = std::move(out);
    return started;
}

std::vector<TFigure> DeviceFigures(const TPathData& path, const TAffine& toDevice, bool forFill) {
    std::vector<TFigure> figures;
    const auto& points = path.Points();
    TVertex start;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPathPoint& p = points[i];
        if (p.Kind == TPathPointKind::MoveTo) {
            start = toDevice.Map(p.Point);
            figures.push_back({start, {}, false});
            continue;
        }
        // A figure that goes on after its close starts again from its start point.
        if (figures.empty() || figures.back().Closed) figures.push_back({start, {}, false});
        TFigure& figure = figures.back();
        switch (p.Kind) {
        case TPathPointKind::LineTo:
            figure.Pieces.push_back({false, {}, {}, toDevice.Map(p.Point)});
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < points.size()) {
                figure.Pieces.push_back({true, toDevice.Map(p.Point), toDevice.Map(points[i + 1].Point),
                                         toDevice.Map(points[i + 2].Point)});
                i += 2;
            }
            break;
        case TPathPointKind::Close:
            figure.Closed = true;
            break;
        case TPathPointKind::MoveTo:
            break;
        }
    }
    if (forFill)
        for (TFigure& figure : figures)
            figure.Closed = true;
    return figures;
}

// Curves reaching out split, then the figure clipped side by side.
bool ClipFigure(TFigure& figure) {
    std::vector<TPiece> pieces;
    TVertex current = figure.Start;
    for (const TPiece& piece : figure.Pieces) {
        if (piece.Curve && !(Inside(piece.C1) && Inside(piece.C2) && Inside(piece.To) && Inside(current)))
            SplitCurve(current, piece, pieces);
        else
            pieces.push_back(piece);
        current = piece.To;
    }
    figure.Pieces = std::move(pieces);
    for (const TSide side : {TSide{0, 1}, TSide{0, -1}, TSide{1, 1}, TSide{1, -1}})
        if (!ClipToSide(figure, side)) return false;
    return true;
}

// Liang-Barsky: the part t0..t1 of the segment a + t (b - a), t in 0..1, inside the rectangle.
bool ClipSegment(const TVertex& a, const TVertex& b, const TRectF& r, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double towards[4] = {-dx, dx, -dy, dy};
    const double room[4] = {a.X - r.Left, r.Right - a.X, a.Y - r.Top, r.Bottom - a.Y};
    for (int i = 0; i < 4; ++i) {
        if (towards[i] == 0) {
            if (room[i] < 0) return false;
            continue;
        }
        const double t = room[i] / towards[i];
        if (towards[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// One figure of lines, its points in user space.
struct TLineFigure {
    std::vector<TPointF> Points;
    bool Closed = false;
};

// Cuts one figure to the view: every piece starts on the segment's line where the pattern begins
// again, before it enters the view, so the dashes inside fall where the whole figure puts them.
void AddFigureInView(const TLineFigure& figure, const TAffine& toDevice, const TRectF& view, double pattern,
                     TPathData& out) {
    std::vector<TPointF> points = figure.Points;
    if (figure.Closed) points.push_back(points.front());
    double length = 0;
    bool running = false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TPointF a = points[i], b = points[i + 1];
        const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y, userLength = std::hypot(ux, uy);
        auto at = [&](double t) { return TPointF(float(a.X + ux * t), float(a.Y + uy * t)); };
        double t0, t1;
        if (ClipSegment(toDevice.Map(a), toDevice.Map(b), view, t0, t1)) {
            if (!running || t0 > 0) {
                const double back = std::fmod(length + t0 * userLength, pattern);
                out.MoveTo(at(userLength > 0 ? t0 - back / userLength : t0));
            }
            out.LineTo(at(t1));
            running = t1 >= 1;
        } else {
            running = false;
        }
        length += userLength;
    }
}

std::vector<TLineFigure> LineFigures(const TPathData& path) {
    std::vector<TLineFigure> figures;
    TPointF start;
    for (const TPathPoint& p : path.Points()) {
        if (p.Kind == TPathPointKind::MoveTo) {
            start = p.Point;
            figures.push_back({{start}, false});
            continue;
        }
        if (figures.empty() || figures.back().Closed) figures.push_back({{start}, false});
        if (p.Kind == TPathPointKind::Close)
            figures.back().Closed = true;
        else
            figures.back().Points.push_back(p.Point);
    }
    return figures;
}

bool InView(const TVertex& v, const TRectF& view) {
    return v.X >= view.Left && v.X <= view.Right && v.Y >= view.Top && v.Y <= view.Bottom;
}

} // namespace

std::optional<TPathData> DashedPathInView(const TPathData& path, const TMatrix& toDevice, const TRectF& view,
                                          double patternLength) {
    if (!(patternLength > 0) || !std::isfinite(patternLength)) return std::nullopt;
    const TAffine affine(toDevice);
    bool within = true;
    for (const TPathPoint& p : path.Points()) {
        if (p.Kind == TPathPointKind::CurveTo) return std::nullopt;
        within = within && InView(affine.Map(p.Point), view);
    }
    if (within) return std::nullopt;
    TPathData cut;
    for (const TLineFigure& figure : LineFigures(path)) {
        const bool inside = std::all_of(figure.Points.begin(), figure.Points.end(),
                                        [&](const TPointF& p) { return InView(affine.Map(p), view); });
        if (!inside) {
            AddFigureInView(figure, affine, view, patternLength, cut);
            continue;
        }
        // Kept whole, with its join where it closes.
        cut.MoveTo(figure.Points.front());
        for (size_t i = 1; i < figure.Points.size(); ++i)
            cut.LineTo(figure.Points[i]);
        if (figure.Closed) cut.ClosePath();
    }
    return cut;
}

std::optional<TPathData> PathInDeviceRange(const TPathData& path, const TMatrix& toDevice, bool forFill) {
    const TAffine affine(toDevice);
    bool within = true;
    for (const TPathPoint& p : path.Points()) {
        const TVertex v = affine.Map(p.Point);
        if (!std::isfinite(v.X) || !std::isfinite(v.Y)) return TPathData();
        within = within && Inside(v);
    }
    if (within) return std::nullopt;
    const std::optional<TMatrix> fromDevice = toDevice.TryInverse();
    if (!fromDevice) return TPathData();
    const TAffine back(*fromDevice);
    auto user = [&](const TVertex& v) {
        if (v.Original) return v.User;
        return TPointF(float(v.X * back.M11 + v.Y * back.M21 + back.M31),
                       float(v.X * back.M12 + v.Y * back.M22 + back.M32));
    };
    TPathData bounded;
    for (TFigure& figure : DeviceFigures(path, affine, forFill)) {
        if (!ClipFigure(figure)) continue;
        bounded.MoveTo(user(figure.Start));
        for (const TPiece& piece : figure.Pieces)
            if (piece.Curve)
                bounded.CurveTo(user(piece.C1), user(piece.C2), user(piece.To));
            else
                bounded.LineTo(user(piece.To));
        if (figure.Closed) bounded.ClosePath();
    }
    return bounded;
}

float StrokeInDeviceRange(float thickness, const TMatrix& toDevice) {
    if (std::isnan(thickness)) return 0;
    // The longer of the two axes a unit stroke turns into.
    const double scale = std::max(std::hypot(double(toDevice.m11), double(toDevice.m12)),
                                  std::hypot(double(toDevice.m21), double(toDevice.m22)));
    // A matrix that flattens everything to a point draws no stroke, however wide, but an endless one
    // would turn into points that are not numbers on the way there.
    if (!(scale > 0) || !std::isfinite(scale)) return std::isfinite(thickness) ? thickness : 0;
    if (!(double(thickness) * scale > MaxDeviceStroke)) return thickness;
    return float(MaxDeviceStroke / scale);
}

} // namespace tk
