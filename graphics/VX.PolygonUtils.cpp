/*
 * Implements the geometry helpers on break-separated polygons: an even-odd point test, the nearest
 * point on a chain of segments, Cohen-Sutherland outcodes and clipping, rectangle overlap and
 * containment tests built from those, Cramer's-rule line intersection, and point-wise
 * transformation. No edge is formed across a break point. PtInPolygon closes each run on itself,
 * while NearestPointOnPolygon and the rectangle tests walk only consecutive points and add no
 * closing edge. Rectangle sides and coordinate equality are compared with a fixed 1e-4 slack.
 */
#include "graphics/VX.PolygonUtils.h"

#include "toolkit/FMX.Graphics.h"

#include <algorithm>
#include <cmath>

namespace vx {

using tk::TPointF;
using tk::TPolygon;
using tk::TRectF;

namespace {

// Slack for float comparisons: a point this close to a rectangle side counts as inside, and
// coordinates this close count as equal.
constexpr float Tolerance = 1e-4f;
constexpr float NoDistance = 65535;
constexpr float PathFlatness = 10.0f;

bool Near(float a, float b) {
    return std::fabs(a - b) < Tolerance;
}

// Calls edge(from, to) for consecutive non-break points; a break starts a new run.
template <typename Edge> bool AnyRunEdge(const TPolygon& polygon, Edge&& edge) {
    // A run of one point yields no edge, and the last point of a run is not joined back to its
    // first.
    for (size_t i = 1; i < polygon.size(); ++i)
        if (!IsPolygonBreak(polygon[i - 1]) && !IsPolygonBreak(polygon[i]) &&
            edge(polygon[i - 1], polygon[i]))
            return true;
    return false;
}

// An edge that ends inside the rectangle or passes through it.
bool EdgeMeetsRect(const TPointF& from, const TPointF& to, const TRectF& rect) {
    // An end inside is enough. Otherwise the clip works on copies, so the caller's edge is
    // untouched, and any surviving part means the edge crosses the rectangle.
    if (RectOutCode(to, rect) == 0) return true;
    TPointF a = from, b = to;
    return ClipSegmentToRect(a, b, rect);
}

// Whether the edge a-b crosses the ray from the point to the right (the even-odd count).
bool CrossesRightward(const TPointF& point, const TPointF& a, const TPointF& b) {
    // The y test is half-open (above the min, at most the max), so a vertex shared by two edges
    // flips the count once. Horizontal edges never count. Example: edge (0,0)-(0,10) and point
    // (-1,5): y fits, the edge is vertical and -1 <= 0, so it counts.
    return point.Y > std::min(a.Y, b.Y) && point.Y <= std::max(a.Y, b.Y) && point.X <= std::max(a.X, b.X) &&
           !Near(a.Y, b.Y) &&
           (Near(a.X, b.X) || a.X + (b.X - a.X) * (point.Y - a.Y) / (b.Y - a.Y) >= point.X);
}

} // namespace

bool IsPolygonBreak(const TPointF& p) {
    return p == tk::PolygonPointBreak;
}

bool PtInPolygon(const TPointF& point, const TPolygon& polygon) {
    if (polygon.size() < 3) return false;
    bool inside = false;
    // Each figure (a run between breaks) closes on itself: its last point joins its own first.
    size_t first = 0;
    while (first < polygon.size()) {
        if (IsPolygonBreak(polygon[first])) {
            ++first;
            continue;
        }
        size_t end = first;
        while (end < polygon.size() && !IsPolygonBreak(polygon[end]))
            ++end;
        // The pair (last, first) closes the run. If a run repeats its first point at its end, that
        // extra edge is zero-length and horizontal, so it never flips the result.
        for (size_t i = first; i < end; ++i)
            if (CrossesRightward(point, polygon[i], polygon[i + 1 < end ? i + 1 : first])) inside = !inside;
        first = end;
    }
    return inside;
}

TPointF NearestPointOnPolygon(const TPointF& point, const TPolygon& polygon, float& distance) {
    distance = NoDistance;
    TPointF nearest(0, 0);
    for (size_t i = 1; i < polygon.size(); ++i) {
        const TPointF& s = polygon[i - 1];
        const TPointF& e = polygon[i];
        if (IsPolygonBreak(s) || IsPolygonBreak(e)) continue;
        const double dx = e.X - s.X, dy = e.Y - s.Y;
        const double lengthSq = dx * dx + dy * dy;
        const double toStartSq =
            (point.X - s.X) * double(point.X - s.X) + (point.Y - s.Y) * double(point.Y - s.Y);
        const double toEndSq =
            (point.X - e.X) * double(point.X - e.X) + (point.Y - e.Y) * double(point.Y - e.Y);
        // g starts as the distance from the point to the segment's infinite line; for a vertical
        // segment it is just the x gap.
        double g = Near(s.X, e.X)
                       ? std::fabs(point.X - s.X)
                       : std::fabs(dx * (s.Y - point.Y) - dy * (s.X - point.X)) / std::sqrt(lengthSq);
        // The foot of the perpendicular lies outside the segment (a point-like segment has none).
        const bool outside = lengthSq == 0 || lengthSq < toStartSq + toEndSq - 2 * g * g;
        if (outside) g = std::sqrt(std::min(toStartSq, toEndSq));
        // Only a strictly closer segment replaces the answer, so on ties the earlier segment wins.
        if (g >= distance) continue;
        distance = float(g);
        // t is the fraction along the segment: the leg from the start to the foot over the length,
        // or 0 or 1 for the nearer end. The max with 0 keeps rounding from passing a negative to
        // sqrt. Example: point (5,3) on (0,0)-(10,0) gives √(34 − 9)/10 = 0.5, so the result is
        // (5,0).
        const double t = outside ? (toStartSq <= toEndSq ? 0 : 1)
                                 : std::sqrt(std::max(toStartSq - g * g, 0.0)) / std::sqrt(lengthSq);
        nearest = TPointF(float(s.X + t * dx), float(s.Y + t * dy));
    }
    return nearest;
}

int RectOutCode(const TPointF& point, const TRectF& rect) {
    int code = 0;
    // Left and right exclude each other, as do top and bottom, so a code has at most two bits set.
    if (point.X < rect.Left - Tolerance)
        code |= OutLeft;
    else if (point.X > rect.Right + Tolerance)
        code |= OutRight;
    if (point.Y < rect.Top - Tolerance)
        code |= OutTop;
    else if (point.Y > rect.Bottom + Tolerance)
        code |= OutBottom;
    return code;
}

bool ClipSegmentToRect(TPointF& p1, TPointF& p2, const TRectF& rect) {
    // Each step puts one end onto a boundary it was outside of: four steps per end at most.
    for (int step = 0; step < 8; ++step) {
        const int code1 = RectOutCode(p1, rect), code2 = RectOutCode(p2, rect);
        // Both ends inside means accept. Both ends outside on a common side means the whole
        // segment is outside.
        if ((code1 | code2) == 0) return true;
        if (code1 & code2) return false;
        // The first end that is outside moves onto a side, tried in the order bottom, top, right,
        // left. Each move interpolates along the current segment, so it only shortens along the
        // same line. Example: rect (0,0,10,10), segment (-5,5)-(5,5): p1 is left, moves to (0,5),
        // then both ends are inside.
        const int code = code1 ? code1 : code2;
        TPointF& moved = code1 ? p1 : p2;
        const TPointF a = p1, b = p2;
        if (code & OutBottom)
            moved = TPointF(a.X + (b.X - a.X) * (rect.Bottom - a.Y) / (b.Y - a.Y), rect.Bottom);
        else if (code & OutTop)
            moved = TPointF(a.X + (b.X - a.X) * (rect.Top - a.Y) / (b.Y - a.Y), rect.Top);
        else if (code & OutRight)
            moved = TPointF(rect.Right, a.Y + (b.Y - a.Y) * (rect.Right - a.X) / (b.X - a.X));
        else
            moved = TPointF(rect.Left, a.Y + (b.Y - a.Y) * (rect.Left - a.X) / (b.X - a.X));
    }
    // Still outside after eight moves: reported as no overlap.
    return false;
}

bool PolygonIntersectsRect(const TRectF& rect, const TPolygon& polygon) {
    // True if the rectangle's top-left corner is in the polygon, or if some edge ends in or
    // crosses the rectangle.
    if (PtInPolygon(rect.TopLeft(), polygon)) return true;
    return AnyRunEdge(polygon, [&](const TPointF& a, const TPointF& b) { return EdgeMeetsRect(a, b, rect); });
}

bool PolygonContainsRect(const TPolygon& polygon, const TRectF& rect) {
    // The corner must be inside and no edge may reach the rectangle. Because of the 1e-4 slack, an
    // edge lying along a side of the rectangle also counts as reaching it.
    if (!PtInPolygon(rect.TopLeft(), polygon)) return false;
    return !AnyRunEdge(polygon,
                       [&](const TPointF& a, const TPointF& b) { return EdgeMeetsRect(a, b, rect); });
}

TPolygon PathToPolygon(const tk::TPathData& path) {
    return path.FlattenToPolygon(PathFlatness);
}

bool LineIntersection(const TPointF& p1, const TPointF& p2, const TPointF& p3, const TPointF& p4,
                      TPointF& point) {
    const float a1 = p2.Y - p1.Y, b1 = p1.X - p2.X, c1 = a1 * p1.X + b1 * p1.Y;
    const float a2 = p4.Y - p3.Y, b2 = p3.X - p4.X, c2 = a2 * p3.X + b2 * p3.Y;
    const float determinant = a1 * b2 - a2 * b1;
    // Only an exact zero is rejected, so nearly parallel lines give a far-off point.
    if (determinant == 0) return false;
    // Cramer's rule on a1·x + b1·y = c1 and a2·x + b2·y = c2.
    const float x = (b2 * c1 - b1 * c2) / determinant;
    const float y = (a1 * c2 - a2 * c1) / determinant;
    point = TPointF(x, y);
    return true;
}

TvxPolygons TransformPolygons(const TvxPolygons& polygons, const tk::TMatrix& matrix) {
    TvxPolygons result;
    result.reserve(polygons.size());
    for (const TPolygon& polygon : polygons) {
        TPolygon& out = result.emplace_back();
        out.reserve(polygon.size());
        // Break markers are copied unchanged, so IsPolygonBreak still recognises them after the
        // transform.
        for (const TPointF& p : polygon)
            out.push_back(IsPolygonBreak(p) ? p : matrix.Transform(p));
    }
    return result;
}

} // namespace vx
