// A hit test on a DrawingML shape of 1,000 commands (a closed wavy outline of lines and cubic curves),
// drawn once by the DrawingML renderer for a transformer, which records its paths and commands, and then
// asked of the transformer as an editor asks it (the fill, the stroke) against the graphics layer's polygon
// tests called directly on the same outline flattened once at the same flatness (the floor): nanoseconds
// per query over a grid of points across the shape and as many on its outline.

#include "bench/BenchSupport.h"

#include "graphics/VX.PolygonUtils.h"
#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.Transformer.h"
#include "shapes/VX.XMLDoc.h"

#include <cmath>
#include <cstdio>
#include <memory>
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
    return "<spPr><xfrm><ext cx=\"39014400\" cy=\"39014400\"/></xfrm><custGeom><pathLst><path w=\"4096\" "
           "h=\"4096\">" +
           commands + "<close/></path></pathLst></custGeom></spPr>";
}

// The outline as the renderer reads it from the geometry, in device units (one per path unit here).
TPathData DeviceOutline(const vx::IvxShapeDrawingMLPtr& geometry) {
    TPathData path;
    for (const vx::IXMLNodePtr& node : geometry->GetCustGeomPathLstNode(false)->FirstChild()->Children()) {
        vx::TvxDrawingMLPoints points;
        geometry->GetChildPosValues(node, points);
        if (node->HasLocalName("moveTo"))
            path.MoveTo(points.at(0));
        else if (node->HasLocalName("lnTo"))
            path.LineTo(points.at(0));
        else if (node->HasLocalName("cubicBezTo"))
            path.CurveTo(points.at(0), points.at(1), points.at(2));
        else
            path.ClosePath();
    }
    return path;
}

std::shared_ptr<vx::TvxDrawingMLShape> MakeShape() {
    auto shape = std::make_shared<vx::TvxDrawingMLShape>(Snippet());
    auto style = std::make_shared<vx::TvxShapeDrawingMLPaintStyle>();
    style->SetFillColor(vx::TvxShapeColor::FromIntegers(230, 120, 40, 255));
    style->SetStrokeColor(vx::TvxShapeColor::FromIntegers(20, 20, 20, 255));
    style->SetStrokeSize(Thickness);
    style->SetAllowFill(true);
    style->SetAllowStroke(true);
    shape->SetPaintStyle(style);
    return shape;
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
    const std::shared_ptr<vx::TvxDrawingMLShape> shape = MakeShape();
    const auto transformer = vx::NewShapeTransformer();
    const auto renderer = vx::NewDrawingMLMemRenderer(1, 1);
    renderer->SetTransformer(transformer);
    renderer->Render(shape, TPointF(0, 0), vx::TvxShapeRenderLayers{vx::srlFill, vx::srlStroke}, 1, 1);
    const vx::IvxShapeDrawingMLPtr geometry = shape->GetDrawingML();
    const size_t commands = geometry->GetCustGeomPathLstNode(false)->FirstChild()->Children().size();
    const tk::TPolygon polygon = DeviceOutline(geometry).FlattenToPolygon(RecordFlatness);
    const std::vector<TPointF> grid = QueryGrid();
    std::printf("shape of %zu commands, outline flattened to %zu points, %zu queries a batch\n", commands,
                polygon.size(), grid.size());

    int oursFill = 0, theirsFill = 0, oursStroke = 0, theirsStroke = 0;
    const auto fill = vx::bench::AlternatingMedians(
        [&] {
            oursFill = 0;
            for (const TPointF& p : grid)
                oursFill += transformer->IsPointInFill(p.X, p.Y);
        },
        [&] {
            theirsFill = 0;
            for (const TPointF& p : grid)
                theirsFill += vx::PtInPolygon(p, polygon);
        },
        Rounds, [] {});
    Report("fill hit (IsPointInFill against PtInPolygon)", fill, grid.size(), oursFill, theirsFill);

    const auto stroke = vx::bench::AlternatingMedians(
        [&] {
            oursStroke = 0;
            for (const TPointF& p : grid)
                oursStroke += transformer->IsPointInStroke(p.X, p.Y, 0);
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
    Report("stroke hit (IsPointInStroke against NearestPointOnPolygon)", stroke, grid.size(), oursStroke,
           theirsStroke);
    return 0;
}
