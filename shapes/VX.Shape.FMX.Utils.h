#pragma once
// Path geometry on the toolkit's TPathData for the DrawingML renderers: bounds, the DrawingML arc as
// cubic segments, and writing a path back as DrawingML path commands. All in device units.

#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include "toolkit/FMX.Graphics.h"

#include <array>
#include <optional>

namespace vx {

using TvxBezierPoints = std::array<tk::TPointF, 4>;

// With controlPoints the bounds of every point but close points; otherwise of the drawn outline, each
// cubic's extremes found exactly. An empty path has bounds (0, 0, 0, 0).
tk::TRectF GetPathBounds(const tk::TPathData& path, bool controlPoints);
// The point of the last moveTo, or (0, 0).
tk::TPointF GetLastMoveToPoint(const tk::TPathData& path);
void TransformBezierPoints(TvxBezierPoints& points, const tk::TMatrix& matrix);
// Start, two controls and end of one cubic approximating the arc of a circle around (0, 0) from
// startAngle to endAngle (radians, at most a quarter turn apart).
TvxBezierPoints ArcSegmentToBezier(float radius, float startAngle, float endAngle);
// Appends the circular arc around (0, 0), mapped by matrix, as one to four cubics from the path's current
// point. Equal angles (within 0.001) are a full turn.
void AddArcSegments(tk::TPathData& path, bool clockwise, const tk::TMatrix& matrix, float radius,
                    float startAngle, float endAngle);
// Appends a DrawingML arc (visual angles on the ellipse) from the path's current point; nothing on an
// empty path, nor for a swing of 0. The arc sweeps the swing itself, however small: only a swing of a
// whole turn is the whole ellipse, and of a swing beyond a turn what lies past its whole turns.
void PathArcTo(tk::TPathData& path, float widthRadius, float heightRadius, float startRadians,
               float swingRadians);

// Appends <pt x=".." y=".."/> with the coordinates rounded to integers (halves to even, clamped to 32
// bits).
void AddPointNode(const IXMLNodePtr& node, const tk::TPointF& point);
// Appends one moveTo, lnTo, cubicBezTo or close child per command of the path.
void WritePathToDrawingML(const tk::TPathData& path, const IXMLNodePtr& pathNode);

// Extending a rectangle: an empty one (left not below right, or top not below bottom) is replaced,
// any other grows to the union, also by a rectangle of zero width or height.
void ExtendRect(tk::TRectF& extent, const tk::TRectF& by);
// The plain union, also of rectangles of zero width or height.
void UniteRect(tk::TRectF& extent, const tk::TRectF& by);

// How device points map back into a shape: the inverse, or for a matrix that flattens the plane into a
// line (a shape of width or height 0) the pseudo-inverse, which maps a device point to a shape point
// landing nearest to it. Nothing for a matrix that is not finite, flattens the plane into a point or has
// an inverse beyond float, so that what comes back never maps a point to NaN or infinity.
std::optional<tk::TMatrix> DeviceToShapeMatrix(const tk::TMatrix& matrix);

} // namespace vx
