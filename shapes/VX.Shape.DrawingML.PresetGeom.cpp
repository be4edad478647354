/*
 * Wraps a preset definitions document and answers count, index and name queries by walking the
 * root element's children on each call. The constructor checks that the document has content, a
 * root named presetShapeDefinitons and at least one child, and raises otherwise. One collection is
 * installed process-wide in a function-local static; PresetShapeDefinitions and CopyPresetGeometry
 * raise until one is.
 */
#include "shapes/VX.Shape.DrawingML.PresetGeom.h"

#include "shapes/VX.Shape.DrawingML.Utils.h"

namespace vx {

namespace {

std::shared_ptr<TvxShapeDrawingMLPresetGeoms>& InstalledCollection() {
    static std::shared_ptr<TvxShapeDrawingMLPresetGeoms> collection;
    return collection;
}

// Shared by both lookups that need an installed collection.
const char* const NotInitializedMessage =
    "Call vxDrawingMLPresetGeom.InitPresetGeom before using PresetShapeDefinitions.";

} // namespace

TvxShapeDrawingMLPresetGeoms::TvxShapeDrawingMLPresetGeoms(TvxXMLDocumentPtr document)
    : FXMLDocument(std::move(document)) {
    // A declaration alone is content: such a document lacks the definitions, it is not malformed.
    if (!FXMLDocument->HasContent())
        throw EvxDrawingMLException("Invalid XML for preset geometry collection");
    IXMLNodePtr root = FXMLDocument->DocumentElement();
    // Only a root with this exact name is accepted.
    if (!root || root->NodeName() != "presetShapeDefinitons")
        throw EvxDrawingMLException(
            "Invalid XML for preset geometry collection: presetShapeDefinitons does not exist.");
    FDefsNode = root;
    if (!FDefsNode->HasChildren())
        throw EvxDrawingMLException("Invalid XML for preset geometry collection: no shapes defined.");
}

std::shared_ptr<TvxShapeDrawingMLPresetGeoms>
TvxShapeDrawingMLPresetGeoms::Create(const std::string& xmlFileName) {
    // The document is parsed before construction, so malformed XML raises from the loader before
    // any content check.
    return std::make_shared<TvxShapeDrawingMLPresetGeoms>(TvxXMLDocument::FromFile(xmlFileName));
}

std::shared_ptr<TvxShapeDrawingMLPresetGeoms>
TvxShapeDrawingMLPresetGeoms::CreateFromString(const std::string& xml) {
    return std::make_shared<TvxShapeDrawingMLPresetGeoms>(TvxXMLDocument::FromString(xml));
}

std::shared_ptr<TvxShapeDrawingMLPresetGeoms>
TvxShapeDrawingMLPresetGeoms::CreateFromStream(TStream& stream) {
    return std::make_shared<TvxShapeDrawingMLPresetGeoms>(TvxXMLDocument::FromStream(stream));
}

// Copies the children list on each call; an index outside it raises EListError naming the index.
IXMLNodePtr TvxShapeDrawingMLPresetGeoms::Shape(int index) {
    const std::vector<IXMLNodePtr> shapes = FDefsNode->Children();
    if (index < 0 || index >= static_cast<int>(shapes.size()))
        throw EListError(Format("List index out of bounds (%d)", index));
    return shapes[static_cast<size_t>(index)];
}

int TvxShapeDrawingMLPresetGeoms::GetShapeCount() {
    return FDefsNode->ChildCount();
}

std::string TvxShapeDrawingMLPresetGeoms::GetShapeName(int index) {
    return Shape(index)->NodeName();
}

std::string TvxShapeDrawingMLPresetGeoms::GetShapeXML(int index) {
    return Shape(index)->ToXML();
}

// The first child with a matching node name wins, as in IndexOfShapeName, which answers -1 when
// none matches.
IXMLNodePtr TvxShapeDrawingMLPresetGeoms::FindShape(const std::string& shapeName) {
    for (const IXMLNodePtr& shape : FDefsNode->Children()) {
        if (shape->NodeName() == shapeName) return shape;
    }
    return nullptr;
}

std::string TvxShapeDrawingMLPresetGeoms::GetShapeXMLByName(const std::string& shapeName) {
    IXMLNodePtr shape = FindShape(shapeName);
    // An unknown name gives an empty string.
    return shape ? shape->ToXML() : std::string();
}

int TvxShapeDrawingMLPresetGeoms::IndexOfShapeName(const std::string& shapeName) {
    int index = 0;
    for (const IXMLNodePtr& shape : FDefsNode->Children()) {
        if (shape->NodeName() == shapeName) return index;
        ++index;
    }
    return -1;
}

IvxShapeDrawingMLPresetGeomsPtr PresetShapeDefinitions() {
    // Raises rather than returning nothing, so callers use IsPresetGeomInitialized to test first.
    if (!InstalledCollection()) throw EvxDrawingMLException(NotInitializedMessage);
    return InstalledCollection();
}

bool IsPresetGeomInitialized() {
    return InstalledCollection() != nullptr;
}

void InstallPresetShapeDefinitions(const std::shared_ptr<TvxShapeDrawingMLPresetGeoms>& collection) {
    InstalledCollection() = collection;
}

void CopyPresetGeometry(const IXMLNodePtr& destNode, const std::string& presetName) {
    if (!InstalledCollection()) throw EvxDrawingMLException(NotInitializedMessage);
    IXMLNodePtr preset = InstalledCollection()->FindShape(presetName);
    if (!preset)
        throw EvxDrawingMLException(
            Format("Preset geometry for shape named \"%s\" does not exist.", presetName.c_str()));
    CopyXMLNode(destNode, preset);
}

} // namespace vx
