// The stored road of an image collection's shape image: arbitrary bytes read as shape XML, the shape
// fitted into 16 x 16 pixels on both canvases, resized, written out and read back; then again with the
// XML library running out of memory. Only the engine's own exceptions may escape a step; anything else
// aborts.

#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.XML.h"

#include "fuzz/ShapeFuzz.h"

#include <string>

namespace {

void FitInto16(const vx::IvxShapePtr& shape) {
    vx::fuzz::OnBothCanvases16(
        [&](tk::TBitmap& bitmap) { vx::TvxShapeBitmapFactory::RenderShapeFit(shape, bitmap, true); });
}

void Exercise(const std::string& xml) {
    vx::IvxShapePtr shape = vx::ShapeFromXML(xml);
    if (!shape) return;
    FitInto16(shape);
    const tk::TSizeF size = shape->GetSize();
    shape->SetSize({size.cx / 2 + 1, size.cy * 2 + 1});
    vx::ShapeFromXML(vx::ShapeToXML(shape));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string xml = vx::fuzz::InputText(data, size);
    vx::fuzz::WithXMLAllocationFailure(xml,
                                       [&] { vx::fuzz::RunStep<vx::Exception>([&] { Exercise(xml); }); });
    return 0;
}
