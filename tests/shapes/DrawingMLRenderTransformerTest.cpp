// The DrawingML renderer with a transformer: the paths and commands it records for hit tests, the
// inside adjust handles it builds, the frame and handles it paints and measures, and the placements it
// refuses.

#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.AdjustHandles.h"
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using tk::TPointF;
using tk::TRectF;

std::string Pt(int x, int y) {
    return "<pt x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>";
}
std::string Square(int l, int t, int r, int b) {
    return "<moveTo>" + Pt(l, t) + "</moveTo><lnTo>" + Pt(r, t) + "</lnTo><lnTo>" + Pt(r, b) +
           "</lnTo><lnTo>" + Pt(l, b) + "</lnTo><close/>";
}
// 40 x 40 pixels, paths in a 40 x 40 space.
std::string ShapeXML(const std::string& paths, const std::string& cy = "381000") {
    return "<spPr><xfrm><ext cx=\"381000\" cy=\"" + cy + "\"/></xfrm><custGeom><pathLst>" + paths +
           "</pathLst></custGeom></spPr>";
}
std::string Path(const std::string& commands, const std::string& attributes = {}) {
    return "<path w=\"40\" h=\"40\"" + attributes + ">" + commands + "</path>";
}

std::shared_ptr<TvxDrawingMLShape> RedShape(const std::string& xml) {
    auto shape = std::make_shared<TvxDrawingMLShape>(xml);
    auto style = std::make_shared<TvxShapeDrawingMLPaintStyle>();
    style->SetFillColor(TvxShapeColor::FromIntegers(255, 0, 0, 255));
    style->SetStrokeColor(TvxShapeColor::FromIntegers(0, 0, 255, 255));
    style->SetStrokeSize(2);
    style->SetAllowFill(true);
    style->SetAllowStroke(true);
    shape->SetPaintStyle(style);
    return shape;
}

// The editable copy of fixed paths in a 40 x 40 pixel shape, trimmed to what they draw, as the end of
// a drag makes it.
std::shared_ptr<TvxDrawingMLShape> EditableShape(const std::string& paths) {
    auto shape = RedShape(ShapeXML(paths));
    ConvertShapeToEditable(shape, nullptr);
    return shape;
}

struct TScene {
    tk::TBitmap Bitmap{100, 100};
    std::shared_ptr<TvxShapeTransformer> Transformer = NewShapeTransformer();
    std::shared_ptr<IvxShapeRenderer> Renderer = NewDrawingMLBitmapRenderer(Bitmap);

    TScene() {
        Bitmap.Clear(0);
        Renderer->SetTransformer(Transformer);
    }
    void Draw(const IvxShapePtr& shape, const TvxShapeRenderLayers& layers, TPointF origin = {30, 40},
              float zoom = 1) {
        Renderer->Render(shape, origin, layers, zoom, 1);
    }
    IvxShapeTransformerPathExtPtr Records() { return Transformer->GetPathExt(false); }
};

std::vector<IXMLNodePtr> HandleNodes(const IvxShapeAdjustmentHandlesPtr& handles) {
    std::vector<IXMLNodePtr> nodes;
    for (int i = 0; i < handles->GetHandleCount(); ++i)
        nodes.push_back(GetDrawingMLHandleNode(handles->GetHandle(i)));
    return nodes;
}

const void* IdentityOf(const IXMLNodePtr& node) {
    return node ? node->Identity() : nullptr;
}

// The position of an element among the geometry's adjust-handle elements.
ptrdiff_t IndexIn(const IInterfaceList& handleNodes, const IXMLNodePtr& node) {
    auto same = [&](const IInterfacePtr& n) {
        return IdentityOf(std::dynamic_pointer_cast<IXMLNode>(n)) == IdentityOf(node);
    };
    return std::find_if(handleNodes.begin(), handleNodes.end(), same) - handleNodes.begin();
}

TEST(DrawingMLRenderTransformerTest, HitTestsGoThroughTheRecordedPaths) {
    // A frame with a hole (even-odd) and a line that is stroked only.
    auto shape = RedShape(ShapeXML(
        Path(Square(0, 0, 40, 40) + Square(10, 10, 30, 30)) +
        Path("<moveTo>" + Pt(0, 20) + "</moveTo><lnTo>" + Pt(40, 20) + "</lnTo>", " fill=\"none\"")));
    TScene scene;
    scene.Draw(shape, {srlFill, srlStroke});
    // The hole is no fill, which the shape's rectangle alone would not say.
    EXPECT_TRUE(scene.Transformer->IsPointInFill(35, 45));
    EXPECT_FALSE(scene.Transformer->IsPointInFill(50, 62));
    EXPECT_FALSE(scene.Transformer->IsPointInFill(75, 60));

    IvxShapeTransformerPathExtPtr records = scene.Records();
    ASSERT_TRUE(records);
    IXMLNodePtr paths = shape->GetDrawingML()->GetCustGeomPathLstNode(false);
    float userX = -1, userY = -1;
    // Each command is its own record, pointing at its element; the last drawn wins.
    IXMLNodePtr hit = records->PathDrawingMLNodeAtXY(50, 60, 2, userX, userY);
    EXPECT_EQ(IdentityOf(hit), IdentityOf(paths->LastChild()->LastChild()));
    // In the path's own units.
    EXPECT_NEAR(userX, 20, 1e-3);
    EXPECT_NEAR(userY, 20, 1e-3);
    // The closing edge of the inner square is the close command's.
    hit = records->PathDrawingMLNodeAtXY(40, 55, 2, userX, userY);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->LocalName(), "close");
    // The line is not filled: with only filled paths asked for, nothing is there.
    EXPECT_TRUE(records->ShapeFillIntersectsRect(TRectF(31, 41, 33, 43), true));
    EXPECT_FALSE(records->ShapeFillIntersectsRect(TRectF(45, 55, 55, 65), true));
    EXPECT_TRUE(records->ShapeStrokeIntersectsRect(TRectF(45, 59, 55, 61), 0));

    // A new run starts new records: the shape moved, the old place is empty.
    scene.Draw(shape, {srlFill, srlStroke}, TPointF(0, 0));
    EXPECT_FALSE(scene.Transformer->IsPointInFill(65, 75));
    EXPECT_TRUE(scene.Transformer->IsPointInFill(5, 5));
}

TEST(DrawingMLRenderTransformerTest, InsideHandlesFollowTheSupportedHandlesAndTheSelection) {
    // Points 1 to 4, then two control points on each of the four sides (the last one closing).
    auto shape = EditableShape(Path(Square(0, 0, 40, 20)));
    const IInterfaceList all = shape->GetDrawingML()->GetAdjustHandleNodes();
    ASSERT_EQ(all.size(), 12u);
    const struct {
        const char* Name;
        TvxShapeTransformerHandles Handles;
        bool SelectSecondPoint;
        size_t Count;
    } cases[] = {
        {"points only", {stfBorder, stfInsideAdjust}, false, 4},
        {"the control points beside the selected point", {stfInsideAdjust}, true, 6},
        {"every control point", {stfInsideAdjust, stfAllControlPoints}, false, 12},
        {"control points hidden", {stfInsideAdjust, stfAllControlPoints, stfHideControlPoints}, true, 4},
        {"no inside handles", {stfBorder, stfRotation}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScene scene;
        scene.Transformer->SetSupportHandles(c.Handles);
        if (c.SelectSecondPoint) {
            scene.Transformer->SetSupportHandles({stfInsideAdjust});
            scene.Draw(shape, {srlFill});
            scene.Transformer->SetSelectedHandle(scene.Transformer->InsideAdjustHandles()->GetHandle(1));
            scene.Transformer->SetSupportHandles(c.Handles);
        }
        scene.Draw(shape, {srlFill});
        const std::vector<IXMLNodePtr> nodes = HandleNodes(scene.Transformer->InsideAdjustHandles());
        EXPECT_EQ(nodes.size(), c.Count);
        // In the order of the elements.
        for (size_t i = 1; i < nodes.size(); ++i)
            EXPECT_LT(IndexIn(all, nodes[i - 1]), IndexIn(all, nodes[i]));
    }

    // The handles sit on their points in device units: point 2 is (40, 0) of the shape.
    TScene scene;
    scene.Draw(shape, {srlFill}, TPointF(30, 40), 2);
    IvxShapeAdjustmentHandlePtr second = scene.Transformer->InsideAdjustHandles()->GetHandle(1);
    EXPECT_NEAR(second->GetX(), 30 + 80, 1e-3);
    EXPECT_NEAR(second->GetY(), 40, 1e-3);
    EXPECT_EQ(scene.Transformer->GetHandleAtXY(111, 41), second);
}

TEST(DrawingMLRenderTransformerTest, TheLastPointOfAPenPathGetsItsOwnHandle) {
    auto shape = EditableShape(
        Path("<moveTo>" + Pt(0, 0) + "</moveTo><lnTo>" + Pt(20, 0) + "</lnTo><lnTo>" + Pt(20, 20) + "</lnTo>",
             " penEdit=\"true\" fill=\"none\""));
    TScene scene;
    scene.Draw(shape, {srlStroke});
    IvxShapeAdjustmentHandlePtr last = scene.Transformer->InsideAdjustHandleLastPenPathPoint();
    ASSERT_TRUE(last);
    EXPECT_EQ(GetDrawingMLHandleNode(last)->GetAttribute("gdRefX"), "x3");
    EXPECT_EQ(scene.Transformer->GetPenEditAdjustHandle(true), last);
    EXPECT_EQ(scene.Transformer->GetSelectedHandle(), last);
    // A shape without pen paths leaves none.
    scene.Draw(EditableShape(Path(Square(0, 0, 40, 20))), {srlStroke});
    EXPECT_FALSE(scene.Transformer->InsideAdjustHandleLastPenPathPoint());
}

bool IsGrey(tk::TAlphaColor c) {
    const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
    return (c >> 24) > 200 && std::abs(r - 128) < 30 && std::abs(g - 128) < 30 && std::abs(b - 128) < 30;
}
bool IsWhite(tk::TAlphaColor c) {
    return (c & 0xFFFFFFu) == 0xFFFFFFu && (c >> 24) > 200;
}

TEST(DrawingMLRenderTransformerTest, TheFrameAndTheHandlesArePaintedAndMeasured) {
    // Nothing of the shape itself is drawn, so every mark is the decoration's.
    auto shape = RedShape(ShapeXML(Path(Square(0, 0, 40, 40), " fill=\"none\" stroke=\"false\"")));
    TScene scene;
    scene.Draw(shape, {srlFill, srlStroke, srlHandles});
    EXPECT_TRUE(IsGrey(scene.Bitmap.Pixel(40, 40)));  // the frame, between two sizing handles
    EXPECT_TRUE(IsWhite(scene.Bitmap.Pixel(31, 41))); // a corner
    EXPECT_TRUE(IsWhite(scene.Bitmap.Pixel(50, 20))); // the rotation handle, 20 above the top
    EXPECT_EQ(scene.Bitmap.Pixel(50, 60) >> 24, 0u);  // inside the frame

    TRectF fills;
    const TRectF extent = scene.Renderer->Calculate2(shape, TPointF(30, 40), fills, 1, 1);
    EXPECT_LE(extent.Left, 30 - 4);
    EXPECT_GE(extent.Right, 70 + 4);
    EXPECT_LE(extent.Top, 20 - 8);
    EXPECT_GE(extent.Bottom, 80 + 4);
    EXPECT_TRUE(fills.IsEmpty());

    // Without decorations nothing of them is drawn nor measured.
    TScene bare;
    bare.Transformer->SetSupportHandles({});
    bare.Draw(shape, {srlFill, srlStroke, srlHandles});
    EXPECT_EQ(bare.Bitmap.Pixel(40, 40) >> 24, 0u);
    EXPECT_EQ(bare.Renderer->Calculate(shape, TPointF(30, 40), 1, 1), TRectF(30, 40, 70, 80));
}

TEST(DrawingMLRenderTransformerTest, AShapeSqueezedFlatIsDrawnAndHitAsALine) {
    // Height 0: the square becomes a horizontal line at the shape's top, 40 px long from (30, 40).
    TScene scene;
    scene.Draw(RedShape(ShapeXML(Path(Square(0, 0, 40, 40)), "0")), {srlFill, srlStroke});
    EXPECT_GT(scene.Bitmap.Pixel(50, 40) >> 24, 0x40u);
    EXPECT_EQ(scene.Bitmap.Pixel(50, 45) >> 24, 0u);
    EXPECT_TRUE(scene.Transformer->IsPointInStroke(50, 40.5f, 0));
    EXPECT_FALSE(scene.Transformer->IsPointInStroke(50, 46, 0));
    float x = 50, y = 44;
    scene.Transformer->TransformPointToShapeUser(x, y);
    EXPECT_NEAR(x, 20 * 9525, 0.5); // EMU
    EXPECT_NEAR(y, 0, 0.5);
}

TEST(DrawingMLRenderTransformerTest, APlacementThatCannotMapBackIsRefused) {
    TScene scene;
    auto square = RedShape(ShapeXML(Path(Square(0, 0, 40, 40))));
    EXPECT_THROW(scene.Draw(square, {srlFill}, TPointF(0, 0), 0), EvxDrawingMLException);
    // The renderer and its canvas are left usable.
    scene.Draw(square, {srlFill}, TPointF(0, 0));
    EXPECT_EQ(scene.Bitmap.Pixel(20, 20), 0xFFFF0000u);
}

} // namespace
} // namespace vx
