#pragma once
// The process-wide collection of preset geometries that a prstGeom names. The program installs none, so
// every preset expansion raises; the collection class loads a definitions document whose root element
// "presetShapeDefinitons" (spelled so) holds one element per preset, named as the preset.

#include "runtime/Streams.h"
#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include <memory>
#include <string>

namespace vx {

using IvxShapeDrawingMLPresetGeomsPtr = std::shared_ptr<IvxShapeDrawingMLPresetGeoms>;

class TvxShapeDrawingMLPresetGeoms final : public IvxShapeDrawingMLPresetGeoms {
  public:
    // Each raises EvxXMLError for malformed XML and EvxDrawingMLException for a document that is not a
    // definitions document.
    static std::shared_ptr<TvxShapeDrawingMLPresetGeoms> Create(const std::string& xmlFileName);
    static std::shared_ptr<TvxShapeDrawingMLPresetGeoms> CreateFromString(const std::string& xml);
    static std::shared_ptr<TvxShapeDrawingMLPresetGeoms> CreateFromStream(TStream& stream);

    explicit TvxShapeDrawingMLPresetGeoms(TvxXMLDocumentPtr document);

    int GetShapeCount() override;
    std::string GetShapeName(int index) override;
    std::string GetShapeXML(int index) override;
    std::string GetShapeXMLByName(const std::string& shapeName) override;
    int IndexOfShapeName(const std::string& shapeName) override;
    // The preset's element, nothing when there is none of that name.
    IXMLNodePtr FindShape(const std::string& shapeName);

  private:
    IXMLNodePtr Shape(int index);

    TvxXMLDocumentPtr FXMLDocument;
    IXMLNodePtr FDefsNode;
};

// The installed collection; raises EvxDrawingMLException when none is installed.
IvxShapeDrawingMLPresetGeomsPtr PresetShapeDefinitions();
bool IsPresetGeomInitialized();
// Installs a collection (nothing clears it but another call with nothing).
void InstallPresetShapeDefinitions(const std::shared_ptr<TvxShapeDrawingMLPresetGeoms>& collection);
// Copies the preset's element, with its definition below it, under destNode.
void CopyPresetGeometry(const IXMLNodePtr& destNode, const std::string& presetName);

} // namespace vx
