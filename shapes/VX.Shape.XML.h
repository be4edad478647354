#pragma once
// The shape XML text: a small document that holds one shape of either kind, an SVG shape as the base64
// of its document's bytes, a DrawingML shape as its geometry. Image collections store and copy their
// shape images through it.
//
//   <?xml version="1.0"?>
//   <xml><SVGShape xmlns="urn:vesperan:shapes"><svgstreamb64>PHN2Zy...</svgstreamb64></SVGShape></xml>

#include "shapes/VX.Shape.Intf.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The namespace of the shape elements; readers do not look at it.
inline constexpr std::string_view ShapeXMLNamespace = "urn:vesperan:shapes";

// "Shape does not support XML" for a shape that cannot write itself.
std::string ShapeToXML(const IvxShapePtr& shape);
// The first "SVGShape" or "DMLShape" element in document order, read; none without one. Malformed XML
// raises EvxXMLError; a failure of the shape's reading passes through.
IvxShapePtr ShapeFromXML(const std::string& xml);

// Adds the shape's kind element last under parent, and lets the shape fill it.
void WriteShapeXMLNode(const IvxShapePtr& shape, const IXMLNodePtr& parent);
// Depth first, in document order, while shape is none: an element whose local name is exactly
// "SVGShape" or "DMLShape" makes and reads a shape of that kind; any other is searched through.
void FindShapeInXMLNode(IvxShapePtr& shape, const std::vector<IXMLNodePtr>& nodes);
// "Shape does not support XML" for a shape that cannot read itself.
void ReadShapeXMLNode(const IvxShapePtr& shape, const IXMLNodePtr& element);
// "SVGShape", "DMLShape" or "UnknownShape", by the first support the shape answers in that order.
std::string ShapeXMLElementName(const IvxShapePtr& shape);

} // namespace vx
