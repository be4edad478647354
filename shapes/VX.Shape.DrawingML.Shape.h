#pragma once
// The shape object for DrawingML geometry: one geometry model and one paint style, sizes in pixels at 96
// per inch over the model's EMU, reading and writing itself inside the shape XML, and, when a drag of a
// fixed geometry ends, making that geometry editable.

#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include <memory>
#include <string>

namespace vx {

class TvxDrawingMLShape final : public IvxShapeXMLSerialization,
                                public IvxShapeCustomFinishMovement,
                                public IvxShapeDrawingMLSupport,
                                public IvxShape,
                                public std::enable_shared_from_this<TvxDrawingMLShape> {
  public:
    TvxDrawingMLShape(const IXMLNodePtr& node, bool childrenOnly);
    explicit TvxDrawingMLShape(const std::string& xmlSnippet);
    // No root (a shape about to be loaded from XML).
    static std::shared_ptr<TvxDrawingMLShape> CreateEmpty();
    // An empty custom geometry.
    static std::shared_ptr<TvxDrawingMLShape> CreateEmptyValidML();

    void SaveToXML(const IXMLNodePtr& parentNode) override;
    // A new model from the children of parentNode; the paint style stays. On failure the old model stays
    // (running out of memory raises EvxXMLOutOfMemory).
    void LoadFromXML(const IXMLNodePtr& parentNode) override;

    // A preset (or a geometry made from one) stays as it is: false. Any other geometry is rebuilt as an
    // editable copy of its drawn outline, re-anchored through the transformer so that it stays where it
    // was drawn: true. The shape must be owned by a shared_ptr.
    bool DoCustomFinishMovement(const IvxShapeTransformerPtr& transformer) override;

    IvxShapeDrawingMLPtr GetDrawingML() override { return FDrawingML; }
    void SetPaintStyle(const IvxShapePaintStylePtr& paintStyle) override { FPaintStyle = paintStyle; }
    IvxShapePaintStylePtr GetPaintStyle() override;

    tk::TSizeF GetSize() override { return DesignedDims(); }
    void SetSize(const tk::TSizeF& value) override { SetDesignedDims(value.cx, value.cy); }
    float GetWidth() override { return DesignedDims().cx; }
    void SetWidth(float value) override { SetDesignedDims(value, GetHeight()); }
    float GetHeight() override { return DesignedDims().cy; }
    void SetHeight(float value) override { SetDesignedDims(GetWidth(), value); }
    bool GetDefinesTextRect() override;
    tk::TRectF GetTextRect() override;
    bool GetIsEmpty() override;
    bool GetCanRenderLayers() override { return true; }
    tk::TSizeF DesignedDims() override;
    // Pixels; each side is rounded to whole EMU (halves to even); 0 keeps that side.
    void SetDesignedDims(float cx, float cy);

  private:
    explicit TvxDrawingMLShape(IvxShapeDrawingMLPtr drawingML);

    IvxShapeDrawingMLPtr FDrawingML;
    IvxShapePaintStylePtr FPaintStyle;
};

IvxShapePtr NewEmptyDrawingMLShape();
IvxShapePtr NewEmptyValidDrawingMLShape();

} // namespace vx
