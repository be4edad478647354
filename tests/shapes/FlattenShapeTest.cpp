// Flattening a DrawingML shape into fixed paths: the content trimmed to its drawn bounds, the offset of
// those bounds, and the flatten factory's renderer.

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.Factories.h"

#include "graphics/VX.Bitmap.Agg.FMX.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// A 40 x 40 pixel shape with a guide-driven rectangle from (10, 10) to (30, 30) of its 40 x 40 path
// space, followed by a path that only moves (inside the rectangle).
const char* const GuidedRect =
    "<spPr><xfrm><ext cx=\"381000\" cy=\"381000\"/></xfrm><custGeom><avLst><gd name=\"inset\" fmla=\"val "
    "10\"/>"
    "</avLst><gdLst><gd name=\"far\" fmla=\"+- 40 0 inset\"/></gdLst><pathLst><path w=\"40\" h=\"40\" "
    "fill=\"darken\">"
    "<moveTo><pt x=\"inset\" y=\"inset\"/></moveTo><lnTo><pt x=\"far\" y=\"inset\"/></lnTo>"
    "<lnTo><pt x=\"far\" y=\"far\"/></lnTo><lnTo><pt x=\"inset\" y=\"far\"/></lnTo><close/></path>"
    "<path><moveTo><pt x=\"200000\" y=\"200000\"/></moveTo></path></pathLst></custGeom></spPr>";

IvxShapeDrawingMLPtr GeometryOf(const IvxShapePtr& shape) {
    return std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape)->GetDrawingML();
}

std::string PathsOf(const IvxShapePtr& shape) {
    return GeometryOf(shape)->GetCustGeomPathLstNode(false)->ToXML();
}

struct TFlattened {
    IvxShapePtr Shape;
    tk::TPointF Offset{-1, -1};
};

TFlattened Flatten(const IvxShapePtr& shape, bool trimToContent) {
    TFlattened flat;
    flat.Shape = FlattenShape(shape, trimToContent, flat.Offset.X, flat.Offset.Y);
    return flat;
}

TEST(FlattenShapeTest, TrimsToTheDrawnContent) {
    const TFlattened flat = Flatten(std::make_shared<TvxDrawingMLShape>(GuidedRect), true);
    EXPECT_EQ(flat.Offset, tk::TPointF(95250, 95250));
    EXPECT_EQ(GeometryOf(flat.Shape)->GetEmuExtent(), tk::TSizeF(190500, 190500));
    // Fixed points (no guides), the trailing moveTo after the close and the path that only moved gone.
    EXPECT_EQ(
        PathsOf(flat.Shape),
        "<a:pathLst><a:path fill=\"darken\" w=\"190500\" h=\"190500\"><a:moveTo><a:pt x=\"0\" "
        "y=\"0\"/></a:moveTo>"
        "<a:lnTo><a:pt x=\"190500\" y=\"0\"/></a:lnTo><a:lnTo><a:pt x=\"190500\" y=\"190500\"/></a:lnTo>"
        "<a:lnTo><a:pt x=\"0\" y=\"190500\"/></a:lnTo><a:close/></a:path></a:pathLst>");
    EXPECT_FALSE(GeometryOf(flat.Shape)->ContainsVariableGeometry());
}

TEST(FlattenShapeTest, WithoutTrimmingKeepsTheExtent) {
    const TFlattened flat = Flatten(std::make_shared<TvxDrawingMLShape>(GuidedRect), false);
    EXPECT_EQ(flat.Offset, tk::TPointF(0, 0));
    EXPECT_EQ(GeometryOf(flat.Shape)->GetEmuExtent(), tk::TSizeF(381000, 381000));
    EXPECT_NE(PathsOf(flat.Shape).find("<a:moveTo><a:pt x=\"95250\" y=\"95250\"/></a:moveTo>"),
              std::string::npos);
}

TEST(FlattenShapeTest, EmptyContentKeepsTheShapesSize) {
    IvxShapePtr shape = NewEmptyValidDrawingMLShape();
    const TFlattened flat = Flatten(shape, true);
    EXPECT_EQ(flat.Shape->GetSize(), shape->GetSize());
    EXPECT_EQ(flat.Offset, tk::TPointF(0, 0));
}

TEST(FlattenShapeTest, RefusesShapesWithoutDrawingML) {
    float x, y;
    EXPECT_THROW(FlattenShape(nullptr, true, x, y), EvxDrawingMLException);
    EXPECT_TRUE(TvxShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape());
}

} // namespace
} // namespace vx
