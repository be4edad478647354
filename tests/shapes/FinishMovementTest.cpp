// The end of a drag on a DrawingML shape: a preset keeps its geometry, any other geometry becomes an
// editable copy of its drawn outline that stays where it was drawn (its device centre kept), also
// while the transformer's handles and hit-test records still refer to the old elements.

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"

#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.AdjustHandles.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.PresetGeom.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace vx {
namespace {

using tk::TPointF;

// 100 x 100 pixels; a square from (20, 10) to (60, 50) of its 100 x 100 path space.
const char* const InsetSquare =
    "<spPr><xfrm><ext cx=\"952500\" cy=\"952500\"/></xfrm><custGeom><pathLst><path w=\"100\" h=\"100\">"
    "<moveTo><pt x=\"20\" y=\"10\"/></moveTo><lnTo><pt x=\"60\" y=\"10\"/></lnTo>"
    "<lnTo><pt x=\"60\" y=\"50\"/></lnTo><lnTo><pt x=\"20\" y=\"50\"/></lnTo><close/>"
    "</path></pathLst></custGeom></spPr>";

const char* const Presets =
    "<presetShapeDefinitons><square><pathLst><path w=\"10\" h=\"10\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo>"
    "<lnTo><pt x=\"10\" y=\"0\"/></lnTo><lnTo><pt x=\"10\" y=\"10\"/></lnTo><close/></path></pathLst>"
    "</square><full><pathLst><path w=\"1\" h=\"1\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"1\" "
    "y=\"0\"/></lnTo><lnTo><pt x=\"1\" y=\"1\"/></lnTo><lnTo><pt x=\"0\" y=\"1\"/></lnTo><close/></path>"
    "</pathLst></full></presetShapeDefinitons>";

std::shared_ptr<TvxDrawingMLShape> RedShape(const std::string& xml) {
    return test::RedFilledDrawingMLShape(xml);
}

std::string GeometryXML(const IvxShapePtr& shape) {
    return std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape)
        ->GetDrawingML()
        ->GetShapeNode()
        ->ToXML();
}

// What an editor keeps of a shape on screen: where it is, drawn through the transformer.
struct TEditor {
    std::shared_ptr<TvxDrawingMLShape> Shape;
    std::shared_ptr<TvxShapeTransformer> Transformer = NewShapeTransformer();
    TPointF Origin;
    float Zoom = 2;
    int Moves = 0;
    int Updates = 0;
    tk::TBitmap Bitmap{300, 300};
    std::shared_ptr<IvxShapeRenderer> Renderer = NewDrawingMLBitmapRenderer(Bitmap);

    TEditor(std::shared_ptr<TvxDrawingMLShape> shape, TPointF origin)
        : Shape(std::move(shape)), Origin(origin) {
        Renderer->SetTransformer(Transformer);
        Transformer->SetOnShapeMove([this](const IvxShapePtr&, const TPointF& newOrigin) {
            Origin = newOrigin;
            ++Moves;
        });
        Transformer->SetOnShapeUpdate([this](const IvxShapePtr&) { ++Updates; });
    }
    void Draw(const TvxShapeRenderLayers& layers = {srlFill}) {
        Bitmap.Clear(0);
        Renderer->Render(Shape, Origin, layers, Zoom, 1);
    }
    TPointF DeviceCenter() {
        TPointF c;
        Transformer->GetDeviceCenter(c.X, c.Y);
        return c;
    }
};

TEST(FinishMovementTest, APresetKeepsItsGeometry) {
    test::TPresetCollection presets(Presets);
    const struct {
        const char* Name;
        const char* XML;
    } cases[] = {
        {"preset", "<spPr><prstGeom prst=\"square\"/></spPr>"},
        {"made from a preset",
         "<spPr><custGeom vxmlFromDMLPreset=\"square\"><pathLst><path><moveTo><pt x=\"0\" "
         "y=\"0\"/></moveTo><lnTo><pt x=\"5\" y=\"5\"/></lnTo></path></pathLst></custGeom></spPr>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditor editor(RedShape(c.XML), TPointF(10, 20));
        editor.Draw();
        const std::string before = GeometryXML(editor.Shape);
        EXPECT_FALSE(editor.Shape->DoCustomFinishMovement(editor.Transformer));
        editor.Updates = 0;
        editor.Transformer->FinishMovement(true, false);
        EXPECT_EQ(GeometryXML(editor.Shape), before);
        EXPECT_EQ(editor.Origin, TPointF(10, 20));
        EXPECT_EQ(editor.Updates, 1); // the owner draws once more
        EXPECT_EQ(editor.Moves, 0);
    }
}

TEST(FinishMovementTest, ACustomGeometryBecomesEditableWhereItWasDrawn) {
    const float quarterTurn = std::numbers::pi_v<float> / 2;
    for (float rotation : {0.0f, quarterTurn}) {
        SCOPED_TRACE(rotation);
        TEditor editor(RedShape(InsetSquare), TPointF(10, 20));
        editor.Transformer->SetRotation(rotation);
        editor.Draw();
        tk::TBitmap before(300, 300);
        before.Assign(&editor.Bitmap);
        // The content's centre, (40, 30) of the shape, on screen.
        TPointF contentCenter(40 * editor.Zoom, 30 * editor.Zoom);
        if (rotation != 0) contentCenter = TPointF(70 * editor.Zoom, 40 * editor.Zoom); // about (50, 50)
        contentCenter = contentCenter + TPointF(10, 20);

        editor.Updates = 0;
        editor.Transformer->FinishMovement(true, false);
        EXPECT_EQ(editor.Updates, 1); // the new geometry is drawn once, the transformer's own finish skipped
        // Trimmed to the drawn square: 40 x 40 pixels, every corner an adjust-value pair with a handle.
        EXPECT_EQ(editor.Shape->GetSize(), tk::TSizeF(40, 40));
        IvxShapeDrawingMLPtr geometry = editor.Shape->GetDrawingML();
        EXPECT_TRUE(geometry->IsCustomGeometry());
        float x = 0, y = 0;
        EXPECT_TRUE(geometry->GuideValueExists("x3", &x));
        EXPECT_TRUE(geometry->GuideValueExists("y3", &y));
        EXPECT_EQ(TPointF(x, y), TPointF(381000, 381000));
        EXPECT_EQ(geometry->GetAdjustHandleNodes().size(), 4u + 8u);
        EXPECT_EQ(editor.Moves, 1);

        editor.Draw();
        EXPECT_NEAR(editor.DeviceCenter().X, contentCenter.X, 1e-3);
        EXPECT_NEAR(editor.DeviceCenter().Y, contentCenter.Y, 1e-3);
        EXPECT_NEAR(test::CountInk(editor.Bitmap), 80 * 80, 2 * 80);
        EXPECT_LE(test::CountCoverageDifferences(before, editor.Bitmap), 4);
    }
}

// Dragging the edge on the origin side widens the shape towards the origin through the live
// translation, which the new origin takes over when the drag ends.
TEST(FinishMovementTest, AResizeTowardsTheOriginStaysWhereItWasDrawn) {
    const char* const Full =
        "<spPr><xfrm><ext cx=\"952500\" cy=\"952500\"/></xfrm><custGeom><pathLst><path w=\"1\" h=\"1\">"
        "<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"1\" y=\"0\"/></lnTo><lnTo><pt x=\"1\" "
        "y=\"1\"/></lnTo><lnTo><pt x=\"0\" y=\"1\"/></lnTo><close/></path></pathLst></custGeom></spPr>";
    test::TPresetCollection presets(Presets);
    const struct {
        const char* Name;
        std::string XML;
        float Rotation;
    } cases[] = {
        {"custom geometry", Full, 0},
        {"custom geometry, turned", Full, std::numbers::pi_v<float> / 3},
        {"preset, finished by the transformer",
         "<spPr><xfrm><ext cx=\"952500\" cy=\"952500\"/></xfrm>"
         "<prstGeom prst=\"full\"/></spPr>",
         std::numbers::pi_v<float> / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const float rotation = c.Rotation;
        TEditor editor(RedShape(c.XML), TPointF(100, 100));
        editor.Zoom = 1;
        editor.Transformer->SetRotation(rotation);
        editor.Draw();
        IvxShapeAdjustmentHandlePtr left = editor.Transformer->BoundsAdjustHandles()->GetHandle(3);
        ASSERT_EQ(left->GetHandleKind(), hskLeft);
        const TPointF from = left->GetXY();
        const TPointF outwards(-20 * std::cos(rotation), -20 * std::sin(rotation));
        editor.Transformer->MoveHandleXY(left, from.X + outwards.X, from.Y + outwards.Y);
        editor.Draw();
        ASSERT_NEAR(editor.Shape->GetWidth(), 120, 1e-3);
        tk::TBitmap dragged(300, 300);
        dragged.Assign(&editor.Bitmap);

        editor.Transformer->FinishMovement(true, false);
        editor.Draw();
        EXPECT_EQ(editor.Transformer->GetLiveAdjustmentTranslate(), TPointF(0, 0));
        EXPECT_LE(test::CountCoverageDifferences(dragged, editor.Bitmap), 4);
        EXPECT_NEAR(test::CountInk(editor.Bitmap), 120 * 100, 2 * 220);
    }
}

TEST(FinishMovementTest, ConvertingRefusesAShapeWithoutDrawingML) {
    EXPECT_EQ(test::MessageOf([] { ConvertShapeToEditable(std::make_shared<test::UnitShape>(), nullptr); }),
              "Invalid shape for this procedure");
    // Without a transformer the geometry is converted and nothing is re-anchored.
    auto shape = RedShape(InsetSquare);
    ConvertShapeToEditable(shape, nullptr);
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(40, 40));
    EXPECT_FALSE(shape->GetDrawingML()->GetAdjustHandleNodes().empty());
}

// The transformer's inside handles, its selected handle and its path records all refer to elements
// of the geometry that the conversion replaces; using them afterwards stays within live memory (run
// under AddressSanitizer).
TEST(FinishMovementTest, OldHandlesAndRecordsOutliveTheConversion) {
    auto shape = RedShape(InsetSquare);
    ConvertShapeToEditable(shape, nullptr);
    TEditor editor(shape, TPointF(10, 20));
    editor.Draw({srlFill, srlHandles});
    // Held apart from the transformer's list, which the conversion empties.
    std::vector<IvxShapeAdjustmentHandlePtr> oldHandles;
    const IvxShapeAdjustmentHandlesPtr list = editor.Transformer->InsideAdjustHandles();
    for (int i = 0; i < list->GetHandleCount(); ++i)
        oldHandles.push_back(list->GetHandle(i));
    ASSERT_FALSE(oldHandles.empty());
    editor.Transformer->SetSelectedHandle(oldHandles.front());
    const TPointF corner = oldHandles.front()->GetXY();
    const TPointF inside = corner + TPointF(5, 5);
    const IvxShapeTransformerPathExtPtr records = editor.Transformer->GetPathExt(false);
    ASSERT_NE(records, nullptr);
    float userX = 0, userY = 0;
    const IXMLNodePtr edgeBefore = records->PathDrawingMLNodeAtXY(corner.X + 20, corner.Y, 4, userX, userY);
    ASSERT_NE(edgeBefore, nullptr);
    const std::string edgeName = edgeBefore->LocalName();
    const TvxXMLDocumentPtr oldDocument = edgeBefore->OwnerDocument();
    ASSERT_EQ(shape->GetDrawingML()->GetShapeNode()->OwnerDocument(), oldDocument);

    editor.Transformer->FinishMovement(true, false);
    EXPECT_EQ(editor.Transformer->InsideAdjustHandles()->GetHandleCount(), 0);
    // The records are of the old elements until the next run; what they hand out belongs to the
    // geometry's former document and still reads.
    EXPECT_TRUE(editor.Transformer->IsPointInFill(inside.X, inside.Y));
    const IXMLNodePtr edge = records->PathDrawingMLNodeAtXY(corner.X + 20, corner.Y, 4, userX, userY);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(shape->GetDrawingML()->GetShapeNode()->OwnerDocument(), oldDocument);
    EXPECT_EQ(edge->OwnerDocument(), oldDocument);
    EXPECT_EQ(edge->LocalName(), edgeName);
    ASSERT_NE(edge->FirstChild(), nullptr);
    EXPECT_FALSE(edge->FirstChild()->GetAttribute("x").empty());
    for (const IvxShapeAdjustmentHandlePtr& old : oldHandles) {
        const IXMLNodePtr node = GetDrawingMLHandleNode(old);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->OwnerDocument(), oldDocument);
        const TPointF xy = old->GetXY();
        EXPECT_TRUE(std::isfinite(xy.X) && std::isfinite(xy.Y));
        old->GetHasLineTo();
    }
    editor.Transformer->GetHandleAtXY(inside.X, inside.Y);
    editor.Draw({srlFill, srlHandles});
    EXPECT_GT(editor.Transformer->InsideAdjustHandles()->GetHandleCount(), 0);
    oldHandles.clear();
    EXPECT_EQ(edge->LocalName(), edgeName);
}

} // namespace
} // namespace vx
