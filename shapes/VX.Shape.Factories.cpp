#include "shapes/VX.Shape.Factories.h"

#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

namespace vx {

std::shared_ptr<IvxShapeRenderToDrawingMLSupport> TvxShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape() {
    return TvxDrawingMLShapeFMXRender::CreateMem(1, 1);
}

} // namespace vx
