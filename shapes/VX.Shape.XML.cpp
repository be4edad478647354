/*
 * Writes one shape into an element named after its kind and reads the first such element back into
 * a new shape. ShapeToXML makes a fresh document with an "xml" root and hands it to
 * WriteShapeXMLNode, which appends the kind element and lets the shape's IvxShapeXMLSerialization
 * fill it. ShapeFromXML parses the text and searches from the document element, making an empty
 * shape of the matching kind that then loads itself.
 */
#include "shapes/VX.Shape.XML.h"

#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.Factories.h"
#include "shapes/VX.XMLDoc.h"

namespace vx {

namespace {

constexpr std::string_view SVGShapeName = "SVGShape";
constexpr std::string_view DrawingMLShapeName = "DMLShape";

// A null shape casts to null as well, so it raises the same error.
std::shared_ptr<IvxShapeXMLSerialization> Serialization(const IvxShapePtr& shape) {
    auto serialization = std::dynamic_pointer_cast<IvxShapeXMLSerialization>(shape);
    if (!serialization) throw Exception("Shape does not support XML");
    return serialization;
}

// The shape an element of that name holds; none for any other name.
IvxShapePtr NewShapeFor(const IXMLNode& node) {
    // Only the local name counts, so a prefixed element such as p:SVGShape matches too.
    if (node.HasLocalName(SVGShapeName)) return TvxShapeEmptySVGFactory::NewUninitializedSVGShape();
    if (node.HasLocalName(DrawingMLShapeName)) return NewEmptyDrawingMLShape();
    return nullptr;
}

} // namespace

std::string ShapeXMLElementName(const IvxShapePtr& shape) {
    if (std::dynamic_pointer_cast<IvxShapeSVGSupport>(shape)) return std::string(SVGShapeName);
    if (std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape)) return std::string(DrawingMLShapeName);
    return "UnknownShape";
}

void WriteShapeXMLNode(const IvxShapePtr& shape, const IXMLNodePtr& parent) {
    const auto serialization = Serialization(shape);
    const IXMLNodePtr element = parent->AppendChild(ShapeXMLElementName(shape), ShapeXMLNamespace);
    // AppendChild only resolves the namespace against declarations already above the new element,
    // so the default declaration is added here for each written element.
    element->DeclareNamespace({}, ShapeXMLNamespace);
    serialization->SaveToXML(element);
}

std::string ShapeToXML(const IvxShapePtr& shape) {
    const TvxXMLDocumentPtr document = TvxXMLDocument::Create();
    WriteShapeXMLNode(shape, document->CreateDocumentElement("xml"));
    return document->SaveToString();
}

void ReadShapeXMLNode(const IvxShapePtr& shape, const IXMLNodePtr& element) {
    Serialization(shape)->LoadFromXML(element);
}

// The depth is the document's, which loading bounds (MaxXMLDepth).
void FindShapeInXMLNode(IvxShapePtr& shape, const std::vector<IXMLNodePtr>& nodes) {
    for (const IXMLNodePtr& node : nodes) {
        if (shape) return;
        // A matching element's children are not searched, and the check at the top of the loop
        // ends every level of the walk once a shape is set.
        if (IvxShapePtr found = NewShapeFor(*node)) {
            ReadShapeXMLNode(found, node);
            shape = std::move(found);
        } else {
            FindShapeInXMLNode(shape, node->Children());
        }
    }
}

IvxShapePtr ShapeFromXML(const std::string& xml) {
    IvxShapePtr shape;
    const IXMLNodePtr root = TvxXMLDocument::FromString(xml)->DocumentElement();
    if (root) FindShapeInXMLNode(shape, {root});
    return shape;
}

} // namespace vx
