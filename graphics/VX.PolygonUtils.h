#pragma once
// Geometry on the toolkit's polygons: containment, nearest point, overlap with rectangles, segment
// clipping, flattening of paths, line intersection, transformation. A PolygonPointBreak separates
// sub-polygons; no edge is ever formed across one.

#include "toolkit/FMX.Geometry.h"

#include <vector>

namespace tk {
class TPathData;
}

namespace vx {

using TvxPolygons = std::vector<tk::TPolygon>;

bool IsPolygonBreak(const tk::TPointF& p);

// Even-odd rule, each sub-polygon closed on itself; fewer than 3 points contain nothing.
bool PtInPolygon(const tk::TPointF& point, const tk::TPolygon& polygon);
// The nearest point on the open chain of segments, and its distance; (0, 0) at 65535 when none.
tk::TPointF NearestPointOnPolygon(const tk::TPointF& point, const tk::TPolygon& polygon, float& distance);

enum : int { OutLeft = 1, OutRight = 2, OutBottom = 4, OutTop = 8 };
// Where the point lies outside the rectangle (within 1e-4 of an edge counts as inside).
int RectOutCode(const tk::TPointF& point, const tk::TRectF& rect);
// Cohen-Sutherland: true when some of the segment lies in the rectangle; p1 and p2 become that part.
bool ClipSegmentToRect(tk::TPointF& p1, tk::TPointF& p2, const tk::TRectF& rect);

bool PolygonIntersectsRect(const tk::TRectF& rect, const tk::TPolygon& polygon);
bool PolygonContainsRect(const tk::TPolygon& polygon, const tk::TRectF& rect);

tk::TPolygon PathToPolygon(const tk::TPathData& path);

// Where the infinite lines p1p2 and p3p4 meet; false for parallel lines.
bool LineIntersection(const tk::TPointF& p1, const tk::TPointF& p2, const tk::TPointF& p3,
                      const tk::TPointF& p4, tk::TPointF& point);

TvxPolygons TransformPolygons(const TvxPolygons& polygons, const tk::TMatrix& matrix);

} // namespace vx
