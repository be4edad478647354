// The stored road of an image collection's shape image: arbitrary bytes read as shape XML, the shape
// fitted into 16 x 16 pixels on both canvases, resized, written out and read back. Only the engine's
// own exceptions may escape a step; anything else aborts.

#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.XML.h"

#include "graphics/FMX.Canvas.AggPas.h"

#include <cstdlib>
#include <string>

namespace {

void FitInto16(const vx::IvxShapePtr& shape) {
    for (bool agg : {false, true}) {
        tk::TBitmap bitmap(16, 16);
        if (agg) bitmap.SetCanvasFactory(vx::CreateAggPasCanvas);
        bitmap.Clear(0);
        vx::TvxShapeBitmapFactory::RenderShapeFit(shape, bitmap, true);
    }
}

void Exercise(const std::string& xml) {
    vx::IvxShapePtr shape = vx::ShapeFromXML(xml);
    if (!shape) return;
    try {
        FitInto16(shape);
    } catch (const vx::Exception&) {
    }
    const tk::TSizeF size = shape->GetSize();
    shape->SetSize({size.cx / 2 + 1, size.cy * 2 + 1});
    vx::ShapeFromXML(vx::ShapeToXML(shape));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Exercise(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const vx::Exception&) {
    } catch (...) {
        std::abort();
    }
    return 0;
}
