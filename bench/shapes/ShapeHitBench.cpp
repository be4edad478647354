// A hit test on a DrawingML shape of 1,000 commands (a closed wavy outline of lines and cubic curves),
// asked of the recorded paths as a transformer asks them (the fill of the whole path, the stroke of
// every command) against the graphics layer's polygon tests called directly on the same outline flattened
// once at the same flatness (the floor): nanoseconds per query over a grid of points inside, outside and
// on the outline.

#include "bench/BenchSupport.h"

#include "graphics/VX.PolygonUtils.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.FMX.MLPathExt.h"
#include "shapes/VX.XMLDoc.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

using tk::TPathData;
using tk::TPointF;

constexpr int Commands = 1000;
constexpr int GridSide = 40; // 1,600 queries over the bounds and 1,600 on the outline a batch
constexpr int Rounds = 15;
constexpr double Target = 2.0;
constexpr float Thickness = 4;
constexpr float RecordFlatness = 1.0f;

// The outline's points in device units: a circle of radius 1,800 about (2048, 2048) whose radius waves,
// so that each curve is long enough to flatten to several points (a shape zoomed in for editing).
TPointF OutlinePoint(double t) {
    const double angle = 2 * std::numbers::pi * t;
    const double radius = 1800 + 150 * std::sin(angle * 50);
    return TPointF(float(2048 + radius * std::cos(angle)), float(2048 + radius * std::sin(angle)));
}

std::string Pt(const TPointF& p) {
    return "<pt x=\"" + std::to_string(p.X) + "\" y=\"" + std::to_string(p.Y) + "\"/>";
}

bool IsCurve(int command) {
    return command % 2 == 1;
}

// The geometry's path: a moveTo, then lines and cubic curves in turn, then close.
std::string Snippet() {
    std::string commands = "<moveTo>" + Pt(OutlinePoint(0)) + "</moveTo>";
    for (int i = 1; i < Commands - 1; ++i) {
        const double t0 = double(i - 1) / (Commands - 2), t1 = double(i) / (Commands - 2);
        if (IsCurve(i))
            commands += "<cubicBezTo>" + Pt(OutlinePoint(t0 + (t1 - t0) / 3)) +
                        Pt(OutlinePoint(t0 + 2 * (t1 - t0) / 3)) + Pt(OutlinePoint(t1)) + "</cubicBezTo>";
        else
            commands += "<lnTo>" + Pt(OutlinePoint(t1)) + "</lnTo>";
    }
    return "<spPr><xfrm><ext cx=\"4096\" cy=\"4096\"/></xfrm><custGeom><pathLst><path w=\"4096\" "
           "h=\"4096\">" +
           commands + "<close/></path></pathLst></custGeom></spPr>";
}

// Appends one command to the whole path and records it as its own step, as the renderer does.
void AddCommand(vx::TvxShapeFMXMLPathExt& records, const vx::IvxShapeDrawingMLPtr& geometry,
                const vx::IXMLNodePtr& node, TPathData& whole, int index) {
    vx::TvxDrawingMLPoints points;
    geometry->GetChildPosValues(node, points);
    const auto at = [&](size_t k) { return points.at(k); };
    TPathData step;
    if (node->HasLocalName("moveTo")) {
        whole.MoveTo(at(0));
        return;
    }
    step.MoveTo(whole.LastPoint());
    if (node->HasLocalName("close")) {
        whole.ClosePath();
        step.LineTo(OutlinePoint(0));
    } else if (IsCurve(index)) {
        whole.CurveTo(at(0), at(1), at(2));
        step.CurveTo(at(0), at(1), at(2));
    } else {
        whole.LineTo(at(0));
        step.LineTo(at(0));
    }
    records.AddPathStep(geometry, node, step, tk::TMatrix());
}

std::vector<TPointF> QueryGrid() {
    std::vector<TPointF> grid;
    for (int y = 0; y < GridSide; ++y)
        for (int x = 0; x < GridSide; ++x)
            grid.emplace_back(16 + x * 4064.0f / GridSide, 16 + y * 4064.0f / GridSide);
    // And as many on the outline, where the stroke test hits.
    for (int k = 0; k < GridSide * GridSide; ++k)
        grid.push_back(OutlinePoint((k + 0.5) / (GridSide * GridSide)));
    return grid;
}

void Report(const char* name, const vx::bench::TPairedTimes& times, size_t queries, int hitsOurs,
            int hitsTheirs) {
    const double perQuery = 1e6 / double(queries);
    std::printf(
        "%s: ours %.0f ns, direct %.0f ns per query, ratio %.2f (median of %d rounds, target <= %.2f, "
        "%s); hits %d and %d of %zu\n",
        name, times.OursMs * perQuery, times.TheirsMs * perQuery, times.Ratio, Rounds, Target,
        vx::bench::Verdict(times.Ratio <= Target), hitsOurs, hitsTheirs, queries);
}

} // namespace

int main() {
    const vx::IvxShapeDrawingMLPtr geometry = vx::NewDrawingMLFromSnippet(Snippet());
    const vx::IXMLNodePtr pathNode = geometry->GetCustGeomPathLstNode(false)->FirstChild();
    vx::TvxShapeFMXMLPathExt records;
    TPathData whole;
    const std::vector<vx::IXMLNodePtr> commands = pathNode->Children();
    for (size_t i = 0; i < commands.size(); ++i)
        AddCommand(records, geometry, commands[i], whole, int(i));
    records.AddRenderedPath(geometry, pathNode, whole, true, true, tk::TMatrix());
    const tk::TPolygon polygon = whole.FlattenToPolygon(RecordFlatness);
    const std::vector<TPointF> grid = QueryGrid();
    std::printf("shape of %zu commands, outline flattened to %zu points, %zu queries a batch\n",
                commands.size(), polygon.size(), grid.size());

    int oursFill = 0, theirsFill = 0, oursStroke = 0, theirsStroke = 0;
    const auto fill = vx::bench::AlternatingMedians(
        [&] {
            oursFill = 0;
            for (const TPointF& p : grid)
                oursFill += records.ShapeFillHit(p.X, p.Y, true) != nullptr;
        },
        [&] {
            theirsFill = 0;
            for (const TPointF& p : grid)
                theirsFill += vx::PtInPolygon(p, polygon);
        },
        Rounds, [] {});
    Report("fill hit (ShapeFillHit against PtInPolygon)", fill, grid.size(), oursFill, theirsFill);

    const auto stroke = vx::bench::AlternatingMedians(
        [&] {
            oursStroke = 0;
            for (const TPointF& p : grid)
                oursStroke += records.ShapePathHit(p.X, p.Y, Thickness) != nullptr;
        },
        [&] {
            theirsStroke = 0;
            float distance = 0;
            for (const TPointF& p : grid) {
                vx::NearestPointOnPolygon(p, polygon, distance);
                theirsStroke += distance <= Thickness / 2;
            }
        },
        Rounds, [] {});
    Report("stroke hit (ShapePathHit against NearestPointOnPolygon)", stroke, grid.size(), oursStroke,
           theirsStroke);
    return 0;
}
