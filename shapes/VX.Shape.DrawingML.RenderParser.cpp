/*
 * Walks a shape's geometry XML depth-first and reports each drawing command to the callback
 * between Path_ShapeBegin and Path_ShapeEnd. Path elements are bracketed by Path_PathBegin and
 * Path_PathEnd, and their own moveTo and close counts decide whether the path is reported closed.
 * Point coordinates come from the model's GetChildPosValues, arc values come from literal numbers
 * or the model's guide evaluation, and prstGeom is replaced by the model's preset geometry.
 */
#include "shapes/VX.Shape.DrawingML.RenderParser.h"

#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace vx {

namespace {

// Arc radii below this are raised to it, so an arc with one zero radius is still reported with a
// non-zero one.
constexpr float MinArcRadius = 0.1f;

// Elements holding transforms, connection sites, handles, adjust values, guides and text warp draw
// nothing and are not descended into.
bool IsSkippedElement(std::string_view name) {
    return name == "xfrm" || name == "cxnLst" || name == "ahLst" || name == "ahPolar" || name == "avLst" ||
           name == "gdLst" || name == "prstTxWarp";
}

float ArcRadius(float value) {
    return value >= MinArcRadius ? value : MinArcRadius;
}

// 60000ths of a degree to radians; a non-finite angle (none comes from the guides) is 0.
float AngleToArcRadians(float angle) {
    // Example: 5400000 gives 90 degrees, π/2.
    const double radians = double(angle) / 60000.0 * std::numbers::pi / 180.0;
    return std::isfinite(radians) ? float(radians) : 0.0f;
}

} // namespace

void TvxShapeDrawingMLParser::ParseDrawingML(const IvxShapeDrawingMLPtr& drawingML) {
    // Counters restart so counts from an earlier shape do not carry over.
    FMoveToCount = 0;
    FCloseCount = 0;
    FDrawingML = drawingML;
    const IXMLNodePtr shapeNode = drawingML->GetShapeNode();
    FEmuExtents = drawingML->GetEmuExtent();
    FCallback.Path_ShapeBegin(FEmuExtents);
    if (shapeNode) Visit(shapeNode, 0);
    FCallback.Path_ShapeEnd();
}

void TvxShapeDrawingMLParser::Visit(const IXMLNodePtr& node, int depth) {
    // Deep nesting raises instead of recursing further.
    if (depth > MaxXMLDepth) throw EvxDrawingMLException("Geometry nested too deeply");
    const TvxXMLElement element = node->Element();
    const std::string_view name = element.LocalName();
    // The commands first: they are nearly every element of a geometry.
    if (name == "cubicBezTo") {
        const TvxDrawingMLPoints& p = CommandPoints(node, 3, "cubicBezTo must contain 3 pts");
        FCallback.Path_CubicCurveTo(node, p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
    } else if (name == "lnTo") {
        const TvxDrawingMLPoints& p = CommandPoints(node, 1, "lnTo must contain a pt");
        FCallback.Path_LineTo(node, p[0].X, p[0].Y);
    } else if (name == "moveTo") {
        const TvxDrawingMLPoints& p = CommandPoints(node, 1, "moveTo must contain a pt");
        FCallback.Path_MoveTo(node, p[0].X, p[0].Y);
        ++FMoveToCount;
    } else if (name == "close") {
        FCallback.Path_Close(node);
        ++FCloseCount;
    } else if (name == "arcTo") {
        VisitArc(node);
    } else if (name == "quadBezTo") {
        const TvxDrawingMLPoints& p = CommandPoints(node, 2, "quadBezTo must contain 2 pts");
        FCallback.Path_QuadCurveTo(node, p[0].X, p[0].Y, p[1].X, p[1].Y);
    } else if (name == "path") {
        VisitPath(node, depth);
    } else if (IsSkippedElement(name) || (name == "rect" && !element.HasChildren())) {
        return;
    } else if (name == "prstGeom") {
        // Walks the model's preset geometry instead of the prstGeom's own children, and nothing
        // when the model has none.
        if (IXMLNodePtr preset = FDrawingML->GetPresetGeomNode()) VisitChildren(preset, depth);
    } else if (name == "pathLst") {
        FCallback.Path_ListNew(node);
        VisitChildren(node, depth);
    } else {
        VisitChildren(node, depth);
    }
}

void TvxShapeDrawingMLParser::VisitChildren(const IXMLNodePtr& node, int depth) {
    for (TvxXMLElement child = node->Element().FirstChild(); child; child = child.NextSibling())
        Visit(child.Handle(), depth + 1);
}

float TvxShapeDrawingMLParser::PathSide(const IXMLNodePtr& node, const char* name, float shapeSide) {
    std::string_view text;
    return node->Element().TryGetAttributeView(name, text) ? DrawingMLStrToFloat(text) : shapeSide;
}

void TvxShapeDrawingMLParser::VisitPath(const IXMLNodePtr& node, int depth) {
    // Path coordinates default to the shape's EMU extent when w or h is absent.
    const tk::TSizeF extent(PathSide(node, "w", FEmuExtents.cx), PathSide(node, "h", FEmuExtents.cy));
    FCallback.Path_PathBegin(node, extent);
    // Counts are saved and zeroed so a path is judged only by its own commands: two moveTo and one
    // close give an open path.
    const int32_t savedMoveTos = FMoveToCount, savedCloses = FCloseCount;
    FMoveToCount = 0;
    FCloseCount = 0;
    VisitChildren(node, depth);
    const bool closed = FMoveToCount == FCloseCount;
    FMoveToCount = savedMoveTos;
    FCloseCount = savedCloses;
    const TvxXMLElement element = node->Element();
    std::string_view fill, stroke;
    const TvxShapePaintFillStyle fillStyle =
        element.TryGetAttributeView("fill", fill) ? FillStyleFromString(std::string(fill)) : spfsNorm;
    // Stroked unless the attribute is exactly "false".
    const bool stroked = !(element.TryGetAttributeView("stroke", stroke) && stroke == "false");
    FCallback.Path_PathEnd(node, fillStyle, stroked, closed);
}

void TvxShapeDrawingMLParser::VisitArc(const IXMLNodePtr& node) {
    const TvxXMLElement element = node->Element();
    std::string_view hR, wR, stAng, swAng;
    // All four attributes are required, even when zero.
    if (!element.TryGetAttributeView("hR", hR) || !element.TryGetAttributeView("stAng", stAng) ||
        !element.TryGetAttributeView("swAng", swAng) || !element.TryGetAttributeView("wR", wR))
        throw EvxDrawingMLException("arcTo Missing attributes");
    const float heightRadius = ArcValue(hR);
    const float widthRadius = ArcValue(wR);
    // With both radii zero, no arc is reported at all.
    if (heightRadius == 0 && widthRadius == 0) return;
    const float start = ArcValue(stAng);
    const float swing = ArcValue(swAng);
    FCallback.Path_ArcTo(node, ArcRadius(widthRadius), ArcRadius(heightRadius), AngleToArcRadians(start),
                         AngleToArcRadians(swing));
}

float TvxShapeDrawingMLParser::ArcValue(std::string_view text) {
    float value = 0;
    // A number is what the model would answer for it; names (and what it refuses) go to the model.
    if (ParseDrawingMLNumber(text, value) == TvxNumberText::Number) return value;
    return FDrawingML->CalcValue(std::string(text), nullptr);
}

const TvxDrawingMLPoints& TvxShapeDrawingMLParser::CommandPoints(const IXMLNodePtr& node, int count,
                                                                 const char* message) {
    // Extra points are ignored; the returned reference is the reused FPoints buffer, valid until
    // the next call.
    if (FDrawingML->GetChildPosValues(node, FPoints) < count) throw EvxDrawingMLException(message);
    return FPoints;
}

std::shared_ptr<IvxShapeDrawingMLParser> NewDrawingMLParser(IvxShapeDrawingMLParserCallback& callback) {
    return std::make_shared<TvxShapeDrawingMLParser>(callback);
}

} // namespace vx
