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

// The maker of hit-test path records for a shape the DrawingML renderer draws (one that answers
// IvxShapeDrawingMLSupport), for a transformer to hold; none for any other shape.
TvxShapeNewPathExtProc GetPathExtFactoryProcForShape(const IvxShapePtr& shape);

} // namespace vx
