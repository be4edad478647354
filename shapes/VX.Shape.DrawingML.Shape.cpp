/*
 * Backs the DrawingML shape with one geometry model that does the real work: saving, text
 * rectangles, emptiness and extents are passed through to it, while this code turns its EMU into
 * pixels and back, rounding to whole EMU on the way. The paint style is made on first read, and
 * the end of a handle drag either keeps the geometry or converts the shape into an editable one.
 */
#include "shapes/VX.Shape.DrawingML.Shape.h"

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.DrawingML.h"

#include <cmath>

namespace vx {

namespace {

float RoundEmu(float emu) {
    // std::nearbyint follows the current rounding mode; under the default mode halves go to even,
    // so 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(emu);
}

} // namespace

TvxDrawingMLShape::TvxDrawingMLShape(IvxShapeDrawingMLPtr drawingML) : FDrawingML(std::move(drawingML)) {}

TvxDrawingMLShape::TvxDrawingMLShape(const IXMLNodePtr& node, bool childrenOnly)
    : FDrawingML(NewDrawingML(node, childrenOnly)) {}

TvxDrawingMLShape::TvxDrawingMLShape(const std::string& xmlSnippet)
    : FDrawingML(NewDrawingMLFromSnippet(xmlSnippet)) {}

std::shared_ptr<TvxDrawingMLShape> TvxDrawingMLShape::CreateEmpty() {
    return std::shared_ptr<TvxDrawingMLShape>(new TvxDrawingMLShape(NewEmptyDrawingML()));
}

std::shared_ptr<TvxDrawingMLShape> TvxDrawingMLShape::CreateEmptyValidML() {
    return std::shared_ptr<TvxDrawingMLShape>(new TvxDrawingMLShape(NewEmptyValidDrawingML()));
}

void TvxDrawingMLShape::SaveToXML(const IXMLNodePtr& parentNode) {
    FDrawingML->SerializeTo(parentNode);
}

void TvxDrawingMLShape::LoadFromXML(const IXMLNodePtr& parentNode) {
    // The member is assigned only once the new model is built, so an exception leaves the old
    // model in place.
    FDrawingML = ReportingOutOfMemory([&] { return NewDrawingML(parentNode, true); });
}

bool TvxDrawingMLShape::DoCustomFinishMovement(const IvxShapeTransformerPtr& transformer) {
    if (FDrawingML->PreserveGeometryAfterHandleMovement()) return false;
    // shared_from_this needs an owning shared_ptr; without one it throws std::bad_weak_ptr.
    ConvertShapeToEditable(std::static_pointer_cast<IvxShape>(shared_from_this()), transformer);
    return true;
}

IvxShapePaintStylePtr TvxDrawingMLShape::GetPaintStyle() {
    if (!FPaintStyle) FPaintStyle = NewDefaultPaintStyle();
    return FPaintStyle;
}

bool TvxDrawingMLShape::GetDefinesTextRect() {
    return FDrawingML->DefinesTextRect();
}

tk::TRectF TvxDrawingMLShape::GetTextRect() {
    float l = 0, t = 0, r = 0, b = 0;
    FDrawingML->GetEmuTextRect(l, t, r, b);
    return tk::TRectF(EmuToPixels(RoundEmu(l)), EmuToPixels(RoundEmu(t)), EmuToPixels(RoundEmu(r)),
                      EmuToPixels(RoundEmu(b)));
}

bool TvxDrawingMLShape::GetIsEmpty() {
    return FDrawingML->IsEmptyGeometry();
}

tk::TSizeF TvxDrawingMLShape::DesignedDims() {
    const tk::TSizeF extent = FDrawingML->GetEmuExtent();
    return {EmuToPixels(extent.cx), EmuToPixels(extent.cy)};
}

void TvxDrawingMLShape::SetDesignedDims(float cx, float cy) {
    // For example 100 px gives 100 x 914400 / 96 = 952500 EMU, already whole.
    FDrawingML->SetEmuExtent(RoundEmu(PixelsToEmu(cx)), RoundEmu(PixelsToEmu(cy)));
}

IvxShapePtr NewEmptyDrawingMLShape() {
    return std::static_pointer_cast<IvxShape>(TvxDrawingMLShape::CreateEmpty());
}

IvxShapePtr NewEmptyValidDrawingMLShape() {
    return std::static_pointer_cast<IvxShape>(TvxDrawingMLShape::CreateEmptyValidML());
}

} // namespace vx
