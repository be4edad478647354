/*
 * Hands out the engine's concrete makers: an empty SVG shape, the flattening renderer, and a
 * hit-test record maker chosen by the shape's role.
 */
#include "shapes/VX.Shape.Factories.h"

#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.FMX.MLPathExt.h"

namespace vx {

IvxShapePtr TvxShapeEmptySVGFactory::NewUninitializedSVGShape() {
    return std::static_pointer_cast<IvxShape>(std::make_shared<TvxBVESVGShape>());
}

std::shared_ptr<IvxShapeRenderToDrawingMLSupport>
TvxShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape() {
    return TvxDrawingMLShapeFMXRender::CreateMem(1, 1);
}

TvxShapeNewPathExtProc GetPathExtFactoryProcForShape(const IvxShapePtr& shape) {
    // Only a test of the role: a shape without it, or an empty pointer, gets nullptr.
    return std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape) ? NewShapeFMXMLPathExt : nullptr;
}

} // namespace vx
