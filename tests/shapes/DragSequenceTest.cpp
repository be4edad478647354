// A shape edited as an editor on top of the engine would edit it, through the interfaces alone: select
// it, drag a corner, rotate it, move one of its points, each drag ended as a mouse release ends it;
// then its geometry and its pixels.

#include "shapes/VX.Shape.DrawingML.AdjustHandles.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.Transformer.h"

#include "ShapeEditorSupport.h"

#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.XML.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace vx {
namespace {

using tk::TPointF;
using tk::TSizeF;

constexpr float EmuPerPixel = 9525;

// 100 x 50 pixels, filled red all over.
const char* const Rectangle =
    "<spPr><xfrm><ext cx=\"952500\" cy=\"476250\"/></xfrm><custGeom><pathLst><path w=\"100\" h=\"50\" "
    "stroke=\"false\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"100\" y=\"0\"/></lnTo>"
    "<lnTo><pt x=\"100\" y=\"50\"/></lnTo><lnTo><pt x=\"0\" y=\"50\"/></lnTo><close/></path></pathLst>"
    "</custGeom></spPr>";

// The editor, showing the rectangle.
class TEditor : public test::TShapeEditor {
  public:
    TEditor() : TShapeEditor(Rectangle, TPointF(150, 150)) { Draw(); }
};

float GuideValue(const IvxShapeDrawingMLPtr& geometry, const std::string& name) {
    float value = NAN;
    EXPECT_TRUE(geometry->GuideValueExists(name, &value)) << name;
    return value;
}

std::vector<std::string> CommandNames(const IXMLNodePtr& path) {
    std::vector<std::string> names;
    for (const IXMLNodePtr& command : path->Children())
        names.push_back(command->LocalName());
    return names;
}

TEST(DragSequenceTest, SelectResizeRotateMoveAPointAndFinish) {
    TEditor editor;

    // Select: a press inside the fill takes the move handle.
    IvxShapeAdjustmentHandlePtr move = editor.Press(TPointF(200, 175));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->GetHandleKind(), hskMove);

    // Drag the bottom-right corner: it goes to the pointer, the top-left one stays.
    IvxShapeAdjustmentHandlePtr corner = editor.Press(TPointF(250, 200));
    ASSERT_TRUE(corner);
    ASSERT_EQ(corner->GetHandleKind(), hskBottomRight);
    const TPointF pointer(270, 210);
    editor.Drag(corner, pointer);
    const float height = 60;
    const float width = 120;
    EXPECT_NEAR(editor.Shape->GetWidth(), width, 1e-3);
    EXPECT_NEAR(editor.Shape->GetHeight(), height, 1e-3);
    editor.Release();
    // The fixed rectangle became editable: four points with a handle each and two control points on each
    // side; the content fills the shape, so it stayed where it was.
    IvxShapeDrawingMLPtr geometry = editor.Shape->GetDrawingML();
    EXPECT_EQ(geometry->GetAdjustHandleNodes().size(), 12u);
    EXPECT_EQ(editor.Origin, TPointF(150, 150));
    const TSizeF emu = geometry->GetEmuExtent();
    EXPECT_NEAR(emu.cx, width * EmuPerPixel, 1);
    EXPECT_NEAR(emu.cy, height * EmuPerPixel, 1);

    // Rotate: the handle 20 above the top edge, dragged to the right of the centre, is a quarter turn.
    const TPointF center = editor.DeviceCenter();
    IvxShapeAdjustmentHandlePtr rotation = editor.Press(TPointF(150 + width / 2, 130));
    ASSERT_TRUE(rotation);
    ASSERT_EQ(rotation->GetHandleKind(), hskRotation);
    editor.Drag(rotation, center + TPointF(60, 0));
    EXPECT_FLOAT_EQ(editor.Transformer->GetRotation(), std::numbers::pi_v<float> / 2);
    editor.Release();
    EXPECT_NEAR(editor.DeviceCenter().X, center.X, 1e-3);
    EXPECT_NEAR(editor.DeviceCenter().Y, center.Y, 1e-3);

    // Move the bottom-right point: on screen it is now at the bottom-left, half a width below the centre.
    IvxShapeAdjustmentHandlesPtr inside =
        std::dynamic_pointer_cast<IvxShapeInsideAdjustHandles>(editor.Transformer)->InsideAdjustHandles();
    ASSERT_EQ(inside->GetHandleCount(), 4); // control points show beside a selected point only
    const TPointF bottomRight = center + TPointF(-height / 2, width / 2);
    IvxShapeAdjustmentHandlePtr point = editor.Press(bottomRight);
    ASSERT_TRUE(point);
    EXPECT_EQ(GetDrawingMLHandleNode(point)->GetAttribute("gdRefX"), "x3");
    EXPECT_NEAR(point->GetX(), bottomRight.X, 1e-2);
    EXPECT_NEAR(point->GetY(), bottomRight.Y, 1e-2);
    // 20 down on screen is 20 to the right in the turned shape.
    editor.Drag(point, bottomRight + TPointF(0, 20));
    const float halfPixel = EmuPerPixel / 2;
    EXPECT_NEAR(GuideValue(geometry, "x3"), (width + 20) * EmuPerPixel, halfPixel);
    EXPECT_NEAR(GuideValue(geometry, "y3"), height * EmuPerPixel, halfPixel);
    editor.Draw({srlFill});
    tk::TBitmap dragged(400, 400);
    dragged.Assign(&editor.Bitmap);

    // Release: the outline is fixed again and made editable, trimmed to what is drawn, and moved so
    // that it stays where it was drawn.
    editor.Transformer->FinishMovement(true, false);
    editor.Draw({srlFill});
    const TSizeF final = geometry->GetEmuExtent();
    EXPECT_NEAR(final.cx, (width + 20) * EmuPerPixel, halfPixel + 1);
    EXPECT_NEAR(final.cy, height * EmuPerPixel, halfPixel + 1);
    IXMLNodePtr path = geometry->GetCustGeomPathLstNode(false)->FirstChild();
    EXPECT_EQ(CommandNames(path),
              (std::vector<std::string>{"moveTo", "lnTo", "lnTo", "lnTo", "lnTo", "close"}));
    // The last line ends on the first point again, under its names.
    EXPECT_EQ(path->LastChild()->PreviousSibling()->FirstChild()->GetAttribute("x"), "x1");
    EXPECT_EQ(geometry->GetAdjustHandleNodes().size(), 12u);
    const std::vector<std::pair<const char*, float>> points = {
        {"x1", 0}, {"y1", 0}, {"x2", emu.cx}, {"y2", 0}, {"x3", final.cx}, {"x4", 0}, {"y4", emu.cy}};
    for (const auto& [name, value] : points)
        EXPECT_NEAR(GuideValue(geometry, name), value, halfPixel + 1) << name;
    EXPECT_LE(test::CountCoverageDifferences(dragged, editor.Bitmap), 8);
    // On screen the moved corner made a wedge below the bottom-left: filled near the moved point, empty
    // where the old edge was and the new one is not.
    auto onScreen = [&](float x, float y) { // a point of the turned shape, in pixels
        return center + TPointF(-(y - height / 2), x - width / 2);
    };
    EXPECT_TRUE(editor.Filled(onScreen(width + 10, height - 2)));
    EXPECT_FALSE(editor.Filled(onScreen(width + 10, 2)));
    EXPECT_TRUE(editor.Filled(onScreen(width / 2, height / 2)));
    EXPECT_FALSE(editor.Filled(onScreen(-5, height / 2)));

    // Stored and read back, the edited shape keeps its geometry and draws the same pixels.
    const std::string stored = ShapeToXML(editor.Shape);
    const IvxShapePtr reloaded = ShapeFromXML(stored);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(ShapeToXML(reloaded), stored);
    const IvxShapeDrawingMLPtr reread =
        std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(reloaded)->GetDrawingML();
    EXPECT_EQ(CommandNames(reread->GetCustGeomPathLstNode(false)->FirstChild()), CommandNames(path));
    for (const auto& [name, value] : points)
        EXPECT_NEAR(GuideValue(reread, name), value, halfPixel + 1) << name;
    tk::TBitmap original(400, 400), fromStore(400, 400);
    original.Clear(0);
    fromStore.Clear(0);
    NewDrawingMLBitmapRenderer(original)->Render(editor.Shape, {20, 20}, {srlFill, srlStroke}, 1, 1);
    NewDrawingMLBitmapRenderer(fromStore)->Render(reloaded, {20, 20}, {srlFill, srlStroke}, 1, 1);
    EXPECT_EQ(test::CountCoverageDifferences(original, fromStore), 0);
    EXPECT_GT(test::CountInk(fromStore), int(width * height / 2));
}

} // namespace
} // namespace vx
