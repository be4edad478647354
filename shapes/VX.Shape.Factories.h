#pragma once
// One-operation factories of the shape engine.

#include "shapes/VX.Shape.Intf.h"

#include <memory>

namespace vx {

class TvxShapeEmptySVGFactory {
  public:
    // An SVG shape without a document, to be read from XML.
    static IvxShapePtr NewUninitializedSVGShape();
};

class TvxShapeFlattenFactory {
  public:
    // The DrawingML renderer (on a 1 x 1 bitmap) that writes any shape's paths into a DrawingML shape.
    static std::shared_ptr<IvxShapeRenderToDrawingMLSupport> NewDrawingMLShapeToDrawingMLShape();
};

} // namespace vx
