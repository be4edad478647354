#pragma once
// Walks a DrawingML shape's geometry and reports every path and path command to a callback, in document
// order, with points in the path's own units. Radii below 0.1 (and NaN) become 0.1; an arc with both
// radii 0 is not reported. Geometry nested deeper than MaxXMLDepth raises EvxDrawingMLException.

#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace vx {

class TvxShapeDrawingMLParser final : public IvxShapeDrawingMLParser {
  public:
    // The callback outlives the parser (a renderer parses with itself as the callback).
    explicit TvxShapeDrawingMLParser(IvxShapeDrawingMLParserCallback& callback) : FCallback(callback) {}

    void ParseDrawingML(const IvxShapeDrawingMLPtr& drawingML) override;

  private:
    void Visit(const IXMLNodePtr& node, int depth);
    void VisitChildren(const IXMLNodePtr& node, int depth);
    void VisitPath(const IXMLNodePtr& node, int depth);
    void VisitArc(const IXMLNodePtr& node);
    // An attribute of an arc: a number as written, else the guide's value.
    float ArcValue(std::string_view text);
    // The first `count` points of the command; raises `message` when it has fewer. Valid until the next
    // command's points are read.
    const TvxDrawingMLPoints& CommandPoints(const IXMLNodePtr& node, int count, const char* message);
    float PathSide(const IXMLNodePtr& node, const char* name, float shapeSide);

    IvxShapeDrawingMLParserCallback& FCallback;
    IvxShapeDrawingMLPtr FDrawingML;
    tk::TSizeF FEmuExtents;
    int32_t FMoveToCount = 0;
    int32_t FCloseCount = 0;
    // The points of the command at hand, kept so that a walk allocates them once.
    TvxDrawingMLPoints FPoints;
};

std::shared_ptr<IvxShapeDrawingMLParser> NewDrawingMLParser(IvxShapeDrawingMLParserCallback& callback);

} // namespace vx
