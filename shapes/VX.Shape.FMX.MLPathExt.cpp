/*
 * Each record is made from a path already in device units: it is flattened once at a fixed
 * flatness into a polygon, its bounds are kept for quick rejection, and the inverse of the path
 * matrix is kept to report hit points in shape units. The extension keeps two lists.
 * Single-command steps answer stroke hits and node lookups; whole paths answer fill hits and
 * rectangle tests. Every query runs through LastDrawn, so the newest matching record is returned.
 */
#include "shapes/VX.Shape.FMX.MLPathExt.h"

#include "graphics/VX.PolygonUtils.h"
#include "shapes/VX.Shape.FMX.Utils.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vx {

using tk::TMatrix;
using tk::TPointF;
using tk::TRectF;

namespace {

// The toolkit's flatness 1.0: no chord strays more than about a third of a pixel from its curve.
constexpr float RecordFlatness = 1.0f;

bool IsFinitePath(const tk::TPathData& path) {
    // A single non-finite point would spoil the flattened polygon and its bounds, so such a path
    // keeps an empty polygon instead.
    return std::all_of(path.Points().begin(), path.Points().end(), [](const tk::TPathPoint& p) {
        return std::isfinite(p.Point.X) && std::isfinite(p.Point.Y);
    });
}

TRectF PolygonBounds(const tk::TPolygon& polygon) {
    TRectF bounds;
    bool started = false;
    for (const TPointF& p : polygon) {
        // Break markers separate the figures of one polygon and are not real points, so they must
        // not stretch the bounds.
        if (IsPolygonBreak(p)) continue;
        if (!started) {
            bounds = TRectF(p.X, p.Y, p.X, p.Y);
            started = true;
            continue;
        }
        bounds.Left = std::min(bounds.Left, p.X);
        bounds.Top = std::min(bounds.Top, p.Y);
        bounds.Right = std::max(bounds.Right, p.X);
        bounds.Bottom = std::max(bounds.Bottom, p.Y);
    }
    return bounds;
}

// A matrix with no way back maps every device point to the shape's origin.
TMatrix DeviceToShape(const TMatrix& matrix) {
    if (std::optional<TMatrix> back = DeviceToShapeMatrix(matrix)) return *back;
    TMatrix none;
    // Only the linear part is zeroed; the identity's translation is zero as well, so every device
    // point maps to (0, 0).
    none.m11 = none.m12 = none.m21 = none.m22 = 0;
    return none;
}

bool ClosedContains(const TRectF& r, const TPointF& p) {
    // The edges count, so a point exactly a half-thickness away, at the edge of the inflated
    // bounds, still reaches the distance test below.
    return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

// The first record from the last drawn back that passes the test.
template <typename Test>
IvxFMXShapePathInfoPtr LastDrawn(const std::vector<IvxFMXShapePathInfoPtr>& records, Test&& test) {
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (test(**it)) return *it;
    return nullptr;
}

} // namespace

TvxFMXShapePathInfo::TvxFMXShapePathInfo(const tk::TPathData& sourcePathData, IvxShapeDrawingMLPtr drawingML,
                                         IXMLNodePtr node, bool mlStroked, bool mlFilled,
                                         const TMatrix& matrix)
    : FDrawingML(std::move(drawingML)), FNode(std::move(node)), FMLFilled(mlFilled), FMLStroked(mlStroked),
      FDeviceToShapeMatrix(DeviceToShape(matrix)) {
    if (!IsFinitePath(sourcePathData)) return;
    FPolygon = sourcePathData.FlattenToPolygon(RecordFlatness);
    FBounds = PolygonBounds(FPolygon);
}

bool TvxFMXShapePathInfo::PtInFill(const TPointF& devicePoint) {
    // The bounds test rejects most points before the costlier polygon test.
    return FBounds.Contains(devicePoint) && PtInPolygon(devicePoint, FPolygon);
}

bool TvxFMXShapePathInfo::PtInStroke(const TPointF& devicePoint, float thickness, TPointF& shapePoint) {
    const float half = thickness / 2;
    // Set before any early return, so a miss reports the given point mapped into shape units.
    shapePoint = FDeviceToShapeMatrix.Transform(devicePoint);
    if (!HasExtent() || !ClosedContains(FBounds.Inflated(half), devicePoint)) return false;
    float distance = 0;
    const TPointF nearest = NearestPointOnPolygon(devicePoint, FPolygon, distance);
    // Example: thickness 6, a step from (0, 10) to (20, 10) and the point (10, 13). The inflated
    // bounds are (-3, 7, 23, 13), which hold the point; the nearest point is (10, 10) at distance
    // 3 ≤ 3, so it is a hit at the shape point of (10, 10). A NaN distance also fails here.
    if (!(distance <= half)) return false;
    shapePoint = FDeviceToShapeMatrix.Transform(nearest);
    return true;
}

bool TvxFMXShapePathInfo::RectIntersectsPath(const TRectF& deviceRect) {
    return HasExtent() && FBounds.IntersectsWith(deviceRect) && PolygonIntersectsRect(deviceRect, FPolygon);
}

void TvxShapeFMXMLPathExt::AddPathStep(const IvxShapeDrawingMLPtr& drawingML, const IXMLNodePtr& node,
                                       const tk::TPathData& pathData, const TMatrix& matrix) {
    if (pathData.Count() < 2) return;
    // Steps are stored as stroked and not filled, since they are only ever tested as outlines.
    FSteps.push_back(std::make_shared<TvxFMXShapePathInfo>(pathData, drawingML, node, true, false, matrix));
}

void TvxShapeFMXMLPathExt::AddRenderedPath(const IvxShapeDrawingMLPtr& drawingML, const IXMLNodePtr& node,
                                           const tk::TPathData& pathData, bool mlStroked, bool mlFilled,
                                           const TMatrix& matrix) {
    FPaths.push_back(
        std::make_shared<TvxFMXShapePathInfo>(pathData, drawingML, node, mlStroked, mlFilled, matrix));
}

IInterfacePtr TvxShapeFMXMLPathExt::ShapeFillHit(float deviceX, float deviceY, bool onlyMLFilled) {
    return LastDrawn(FPaths, [&](IvxFMXShapePathInfo& path) {
        return (!onlyMLFilled || path.GetMLFilled()) && path.PtInFill(TPointF(deviceX, deviceY));
    });
}

IInterfacePtr TvxShapeFMXMLPathExt::ShapePathHit(float deviceX, float deviceY, float strokeDevicePixels) {
    TPointF shapePoint;
    // The shape point found on a hit is thrown away here; only the record is returned.
    return LastDrawn(FSteps, [&](IvxFMXShapePathInfo& step) {
        return step.PtInStroke(TPointF(deviceX, deviceY), strokeDevicePixels, shapePoint);
    });
}

IXMLNodePtr TvxShapeFMXMLPathExt::PathDrawingMLNodeAtXY(float deviceX, float deviceY, float pixels,
                                                        float& userX, float& userY) {
    TPointF shapePoint;
    const IvxFMXShapePathInfoPtr hit = LastDrawn(FSteps, [&](IvxFMXShapePathInfo& step) {
        return step.PtInStroke(TPointF(deviceX, deviceY), pixels, shapePoint);
    });
    // Each missed step has overwritten shapePoint with its own mapping, so a miss clears it.
    if (!hit) shapePoint = TPointF(0, 0);
    userX = shapePoint.X;
    userY = shapePoint.Y;
    return hit ? hit->GetNode() : nullptr;
}

bool TvxShapeFMXMLPathExt::ShapeFillIntersectsRect(const TRectF& rect, bool onlyMLFilled) {
    return LastDrawn(FPaths, [&](IvxFMXShapePathInfo& path) {
               return (!onlyMLFilled || path.GetMLFilled()) && path.RectIntersectsPath(rect);
           }) != nullptr;
}

bool TvxShapeFMXMLPathExt::ShapeStrokeIntersectsRect(const TRectF& rect, float strokePixels) {
    // The rectangle grows by the full strokePixels on each side, and only whole paths drawn with a
    // stroke are tested.
    const TRectF grown = rect.Inflated(strokePixels);
    return LastDrawn(FPaths, [&](IvxFMXShapePathInfo& path) {
               return path.GetMLStroked() && path.RectIntersectsPath(grown);
           }) != nullptr;
}

void NewShapeFMXMLPathExt(IvxShapeTransformerPathExtPtr& shapeTransformerPathExt) {
    // Replaces whatever the caller held, so the new extension starts with no records.
    shapeTransformerPathExt = std::make_shared<TvxShapeFMXMLPathExt>();
}

} // namespace vx
