// The inside adjust handles of a DrawingML shape: where they sit, what they ask of the geometry when
// dragged (target, tolerance, the promotion of a marked line), and their failures.

#include "shapes/VX.Shape.DrawingML.AdjustHandles.h"
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.FMX.MLPathExt.h"
#include "shapes/VX.Shape.Transformer.h"

#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

using tk::TMatrix;
using tk::TPointF;

constexpr float EmuPerPixel = 9525;

// A geometry of 100000 x 50000 EMU whose handle moves "ax" over 0..100000 along x (pos x = w * ax /
// 100000) and "ay" freely along y (pos y = ay).
IvxShapeDrawingMLPtr HandleGeometry(
    const std::string& handle = "<ahXY gdRefX=\"ax\" minX=\"0\" maxX=\"100000\" gdRefY=\"ay\" "
                                "minY=\"-1000000\" maxY=\"1000000\"><pos x=\"px\" y=\"ay\"/></ahXY>") {
    return NewDrawingMLFromSnippet(
        "<spPr><xfrm><ext cx=\"100000\" cy=\"50000\"/></xfrm><custGeom><avLst><gd name=\"ax\" fmla=\"val "
        "25000\"/><gd name=\"ay\" fmla=\"val 33333\"/></avLst><gdLst><gd name=\"px\" fmla=\"*/ w ax "
        "100000\"/>"
        "</gdLst><ahLst>" +
        handle +
        "</ahLst><pathLst><path><moveTo><pt x=\"0\" y=\"0\"/></moveTo></path></pathLst></custGeom>"
        "</spPr>");
}

IXMLNodePtr FirstHandleNode(const IvxShapeDrawingMLPtr& geometry) {
    return std::dynamic_pointer_cast<IXMLNode>(geometry->GetAdjustHandleNodes().at(0));
}

// EMU to device: emuPerPixel EMU to a device unit, then the origin.
IvxShapeTransformMatrixPtr Transform(float emuPerPixel, TPointF origin = {10, 20}) {
    return std::make_shared<TDrawingMLShapeFMXTransformMatrix>(
        origin, TMatrix::CreateScaling(1 / emuPerPixel, 1 / emuPerPixel) *
                    TMatrix::CreateTranslation(origin.X, origin.Y));
}

// The geometry as it is, noting what AdjustHandle is asked.
class RecordingGeometry final : public IvxShapeDrawingML {
  public:
    explicit RecordingGeometry(IvxShapeDrawingMLPtr inner) : FInner(std::move(inner)) {}
    void Validate() override { FInner->Validate(); }
    IXMLNodePtr GetPresetGeomNode() override { return FInner->GetPresetGeomNode(); }
    tk::TSizeF GetEmuExtent() override { return FInner->GetEmuExtent(); }
    void SetEmuExtent(float cx, float cy) override { FInner->SetEmuExtent(cx, cy); }
    bool DefinesTextRect() override { return FInner->DefinesTextRect(); }
    void GetEmuTextRect(float& l, float& t, float& r, float& b) override {
        FInner->GetEmuTextRect(l, t, r, b);
    }
    IXMLNodePtr GetShapeNode() override { return FInner->GetShapeNode(); }
    IXMLNodePtr GetCustGeomPathLstNode(bool create) override {
        return FInner->GetCustGeomPathLstNode(create);
    }
    IInterfaceList GetAdjustHandleNodes() override { return FInner->GetAdjustHandleNodes(); }
    int GetChildPosValues(const IXMLNodePtr& node, TvxDrawingMLPoints& points) override {
        return FInner->GetChildPosValues(node, points);
    }
    float CalcValue(const std::string& val, const IXMLNodePtr& node) override {
        return FInner->CalcValue(val, node);
    }
    void AdjustHandle(const IXMLNodePtr& node, float x, float y, float tolerance) override {
        Target = TPointF(x, y);
        Tolerance = tolerance;
        FInner->AdjustHandle(node, x, y, tolerance);
    }
    bool GetCanDeletePoint(const IXMLNodePtr& node) override { return FInner->GetCanDeletePoint(node); }
    TvxShapeRenderHandleStyle GetHandleAdjustStyle(const IXMLNodePtr& node) override {
        return FInner->GetHandleAdjustStyle(node);
    }
    bool ContainsVariableGeometry() override { return FInner->ContainsVariableGeometry(); }
    bool GuideValueExists(const std::string& name, float* val) override {
        return FInner->GuideValueExists(name, val);
    }
    void SerializeTo(const IXMLNodePtr& parent) override { FInner->SerializeTo(parent); }
    bool IsPreset() override { return FInner->IsPreset(); }
    bool IsCustomGeometry() override { return FInner->IsCustomGeometry(); }
    bool IsEmptyGeometry() override { return FInner->IsEmptyGeometry(); }
    bool PreserveGeometryAfterHandleMovement() override {
        return FInner->PreserveGeometryAfterHandleMovement();
    }

    TPointF Target{-1, -1};
    float Tolerance = -1;

  private:
    IvxShapeDrawingMLPtr FInner;
};

TEST(DrawingMLAdjustHandleTest, SitsOnItsElementInDeviceUnits) {
    const IvxShapeDrawingMLPtr geometry = HandleGeometry();
    const IvxShapeAdjustmentHandlePtr handle =
        NewDrawingMLAdjustHandle(geometry, FirstHandleNode(geometry), Transform(100), 1, {10, 20});
    // pos (25000, 33333) EMU at 100 EMU per pixel from (10, 20).
    EXPECT_NEAR(handle->GetX(), 260, 1e-3f);
    EXPECT_NEAR(handle->GetY(), 353.33f, 1e-2f);
    EXPECT_EQ(handle->GetXY(), TPointF(handle->GetX(), handle->GetY()));
    EXPECT_FALSE(handle->GetHasLineTo());
    EXPECT_EQ(TPointF(handle->GetLineToX(), handle->GetLineToY()), handle->GetXY());
    EXPECT_EQ(handle->GetHandleStyle(), srhsXY);
    EXPECT_EQ(handle->GetHandleMovement(), srhmInsideAdjustHandle);
    EXPECT_EQ(handle->GetHandleKind(), hskInternal);
    EXPECT_EQ(handle->GetCursor(), -21);
    EXPECT_EQ(handle->GetOriginalShapeOrigin(), TPointF(10, 20));
    EXPECT_EQ(GetDrawingMLHandleNode(handle), FirstHandleNode(geometry));
    EXPECT_EQ(GetDrawingMLHandleNode(std::make_shared<test::InertHandle>()), nullptr);
    EXPECT_EQ(GetDrawingMLHandleNode(nullptr), nullptr);
}

TEST(DrawingMLAdjustHandleTest, SizeIsEightTimesTheWindowScale) {
    const IvxShapeDrawingMLPtr geometry = HandleGeometry();
    for (const auto& [windowScale, size] : {std::pair{1.0f, 8.0f}, {2.0f, 16.0f}, {1.5f, 12.0f}})
        EXPECT_EQ(NewDrawingMLAdjustHandle(geometry, FirstHandleNode(geometry), Transform(1), windowScale, {})
                      ->GetSize(),
                  size)
            << windowScale;
}

TEST(DrawingMLAdjustHandleTest, ElementWithoutPositionFailsByItsName) {
    for (const char* element : {"ahXY", "ahPolar"}) {
        const IvxShapeDrawingMLPtr geometry =
            HandleGeometry(std::string("<") + element + " gdRefX=\"ax\" minX=\"0\" maxX=\"100000\"/>");
        const IvxShapeAdjustmentHandlePtr handle =
            NewDrawingMLAdjustHandle(geometry, FirstHandleNode(geometry), Transform(1), 1, {});
        const std::string expected = std::string(element) + " missing pos";
        EXPECT_EQ(test::MessageOf([&] { handle->GetXY(); }), expected);
        EXPECT_EQ(test::MessageOf([&] { handle->GetLineToX(); }), expected);
        EXPECT_EQ(test::MessageOf([&] { handle->TransformerMoveX(5); }), expected);
    }
}

TEST(DrawingMLAdjustHandleTest, MoveAsksForTheRoundedPointWithinHalfAPixel) {
    struct Case {
        const char* name;
        float emuPerPixel;
        TPointF origin;
        TPointF device;
        TPointF target;
        float tolerance;
    } const cases[] = {
        {"zoom 1: half a pixel, floored", EmuPerPixel, {10, 20}, {12, 21}, {19050, 9525}, 4762},
        // The matrix's determinant is below 1e-12 here, where an absolute test took it as singular.
        {"zoomed far out", EmuPerPixel / 0.005f, {0, 0}, {0.05f, 0}, {95250, 0}, 952500},
        {"3 EMU a pixel", 3, {10, 20}, {11, 21}, {3, 3}, 1},
        {"a pixel under 2 EMU", 1.5f, {10, 20}, {12, 22}, {3, 3}, 1},
        {"halves round to even", 1, {10, 20}, {12.5f, 23.5f}, {2, 4}, 1},
    };
    for (const Case& c : cases) {
        auto geometry = std::make_shared<RecordingGeometry>(HandleGeometry());
        const IvxShapeAdjustmentHandlePtr handle = NewDrawingMLAdjustHandle(
            geometry, FirstHandleNode(geometry), Transform(c.emuPerPixel, c.origin), 1, {});
        handle->TransformerMoveXY(c.device.X, c.device.Y);
        EXPECT_EQ(geometry->Target, c.target) << c.name;
        EXPECT_EQ(geometry->Tolerance, c.tolerance) << c.name;
    }
}

// A shape squeezed flat (height 0): the tolerance comes from the axis that has an extent.
TEST(DrawingMLAdjustHandleTest, AFlatShapesToleranceComesFromItsLongAxis) {
    auto geometry = std::make_shared<RecordingGeometry>(HandleGeometry());
    const auto flat = std::make_shared<TDrawingMLShapeFMXTransformMatrix>(
        TPointF(10, 20), TMatrix::CreateScaling(1 / EmuPerPixel, 0) * TMatrix::CreateTranslation(10, 20));
    const IvxShapeAdjustmentHandlePtr handle =
        NewDrawingMLAdjustHandle(geometry, FirstHandleNode(geometry), flat, 1, {});
    handle->TransformerMoveXY(12, 20);
    EXPECT_EQ(geometry->Target, TPointF(19050, 0));
    EXPECT_EQ(geometry->Tolerance, 4762);
}

TEST(DrawingMLAdjustHandleTest, MovingOneCoordinateKeepsTheOtherAsReadBack) {
    auto geometry = std::make_shared<RecordingGeometry>(HandleGeometry());
    const IvxShapeAdjustmentHandlePtr handle =
        NewDrawingMLAdjustHandle(geometry, FirstHandleNode(geometry), Transform(100), 1, {10, 20});
    handle->TransformerMoveX(510); // to x 50000 EMU
    // The element's y of 33333 EMU, read back through the device and rounded; the solver then lands
    // within half a pixel (50 EMU).
    EXPECT_EQ(geometry->Target, TPointF(50000, 33333));
    EXPECT_NEAR(geometry->CalcValue("ax", nullptr), 50000, 50);
    EXPECT_NEAR(geometry->CalcValue("ay", nullptr), 33333, 50);
    handle->TransformerMoveY(20 + 100);
    EXPECT_EQ(geometry->Target.X, std::nearbyint((handle->GetX() - 10) * 100));
    EXPECT_NEAR(geometry->CalcValue("ay", nullptr), 10000, 50);
}

TEST(DrawingMLAdjustHandleTest, MovesWithinTheHandleLimits) {
    struct Case {
        float deviceX;
        float adjustValue;
    } const cases[] = {{10 + 500, 50000}, {10 + 5000, 100000}, {10 - 300, 0}, {10 + 1000, 100000}};
    for (const Case& c : cases) {
        const IvxShapeDrawingMLPtr geometry = HandleGeometry();
        const IvxShapeAdjustmentHandlePtr handle =
            NewDrawingMLAdjustHandle(geometry, FirstHandleNode(geometry), Transform(100), 1, {10, 20});
        handle->TransformerMoveX(c.deviceX);
        // Within the tolerance of half a pixel (50 EMU) of the target, or at the end of the range.
        EXPECT_NEAR(geometry->CalcValue("ax", nullptr), c.adjustValue, 50) << c.deviceX;
        EXPECT_NEAR(handle->GetX(), std::clamp(c.deviceX, 10.0f, 1010.0f), 0.5f) << c.deviceX;
    }
}

// Makes dest (empty) an editable rectangle of 100 x 50 units of scale EMU each: every corner a point
// handle, every line two control points marked for promotion.
void MakeEditableRectangle(const IvxShapeDrawingMLPtr& dest, int scale) {
    const auto point = [&](const char* command, int x, int y) {
        return std::string("<") + command + "><pt x=\"" + std::to_string(x * scale) + "\" y=\"" +
               std::to_string(y * scale) + "\"/></" + command + ">";
    };
    const std::string w = std::to_string(100 * scale), h = std::to_string(50 * scale);
    IvxShapeDrawingMLPtr source = NewDrawingMLFromSnippet(
        "<spPr><xfrm><ext cx=\"" + w + "\" cy=\"" + h + "\"/></xfrm><custGeom><pathLst><path w=\"" + w +
        "\" h=\"" + h + "\">" + point("moveTo", 0, 0) + point("lnTo", 100, 0) + point("lnTo", 100, 50) +
        point("lnTo", 0, 50) + "<close/></path></pathLst></custGeom></spPr>");
    CopyDrawingMLMakeEditablePoints(source, dest);
    dest->SetEmuExtent(100.0f * scale, 50.0f * scale);
}

IvxShapeDrawingMLPtr EditableRectangle() {
    IvxShapeDrawingMLPtr editable = NewEmptyValidDrawingML();
    MakeEditableRectangle(editable, 1);
    return editable;
}

std::vector<IXMLNodePtr> Commands(const IvxShapeDrawingMLPtr& geometry) {
    return geometry->GetCustGeomPathLstNode(false)->FirstChild()->Children();
}

TEST(DrawingMLAdjustHandleTest, FirstDragOfALineControlPointPromotesTheLine) {
    const IvxShapeDrawingMLPtr geometry = EditableRectangle();
    // Handle 2 is the one-third control point of the first line (promotion id 1), anchored at point 1.
    const IXMLNodePtr control = std::dynamic_pointer_cast<IXMLNode>(geometry->GetAdjustHandleNodes().at(2));
    const IvxShapeAdjustmentHandlePtr handle =
        NewDrawingMLAdjustHandle(geometry, control, Transform(1), 1, {10, 20});
    ASSERT_TRUE(handle->GetHasLineTo());
    EXPECT_EQ(TPointF(handle->GetLineToX(), handle->GetLineToY()), TPointF(10, 20));
    const IXMLNodePtr line = Commands(geometry).at(1);
    ASSERT_EQ(line->LocalName(), "lnTo");
    handle->TransformerMoveXY(10 + 30, 20 + 10);
    EXPECT_EQ(Commands(geometry).at(1)->LocalName(), "cubicBezTo");
    EXPECT_FALSE(line->IsAttached());
    EXPECT_FALSE(control->HasAttribute("vxLineToPromoID"));
    EXPECT_NEAR(handle->GetX(), 40, 1);
    EXPECT_NEAR(handle->GetY(), 30, 1);
    // The second drag finds no mark and only moves the point.
    handle->TransformerMoveXY(10 + 20, 20 + 5);
    EXPECT_EQ(Commands(geometry).at(1)->LocalName(), "cubicBezTo");
    EXPECT_EQ(Commands(geometry).at(2)->LocalName(), "lnTo");
    EXPECT_NEAR(handle->GetX(), 30, 1);
}

// Run under AddressSanitizer: the promoted line leaves the tree while hit-test records and handles still
// refer to it and to its neighbours.
TEST(DrawingMLAdjustHandleTest, PromotionLeavesRecordsAndHandlesOfTheOldLineUsable) {
    IvxShapeDrawingMLPtr geometry = EditableRectangle();
    const IvxShapeTransformMatrixPtr transform = Transform(1);
    std::vector<IvxShapeAdjustmentHandlePtr> handles;
    for (const IInterfacePtr& node : geometry->GetAdjustHandleNodes())
        handles.push_back(NewDrawingMLAdjustHandle(geometry, std::dynamic_pointer_cast<IXMLNode>(node),
                                                   transform, 1, {10, 20}));
    // Records of the first line and of the whole path, in device units.
    auto records = std::make_shared<TvxShapeFMXMLPathExt>();
    const std::vector<IXMLNodePtr> commands = Commands(geometry);
    tk::TPathData line;
    line.MoveTo({10, 20});
    line.LineTo({110, 20});
    records->AddPathStep(geometry, commands.at(1), line, TMatrix::CreateTranslation(10, 20));
    tk::TPathData outline;
    outline.AddRectangle({10, 20, 110, 70});
    records->AddRenderedPath(geometry, commands.at(1)->Parent(), outline, true, true, TMatrix());

    handles.at(2)->TransformerMoveXY(40, 30); // promotes line 1
    handles.at(3)->TransformerMoveXY(80, 30); // its other control point: no mark left, no promotion
    geometry.reset();

    float userX = 0, userY = 0;
    const IXMLNodePtr old = records->PathDrawingMLNodeAtXY(60, 21, 4, userX, userY);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->LocalName(), "lnTo");
    EXPECT_FALSE(old->IsAttached());
    EXPECT_EQ(old->Parent(), nullptr);
    EXPECT_EQ(old->FirstChild()->GetAttribute("x"), "x2");
    EXPECT_NEAR(userX, 50, 1e-3f);
    EXPECT_NE(records->ShapeFillHit(60, 40, true), nullptr);
    for (const IvxShapeAdjustmentHandlePtr& handle : handles) {
        EXPECT_NE(GetDrawingMLHandleNode(handle), nullptr);
        EXPECT_TRUE(std::isfinite(handle->GetX()) && std::isfinite(handle->GetY()));
    }
    EXPECT_NEAR(handles.at(3)->GetX(), 80, 1);
    handles.clear();
    EXPECT_EQ(old->LocalName(), "lnTo");
}

// The same through the renderer and the transformer, as an editor drives them: the records and handles of
// one run outlive the line that a drag of the next promotes.
TEST(DrawingMLAdjustHandleTest, PromotionKeepsTheRenderersRecordsUsable) {
    auto shape = TvxDrawingMLShape::CreateEmptyValidML();
    MakeEditableRectangle(shape->GetDrawingML(), 9525); // 100 x 50 pixels
    const auto transformer = NewShapeTransformer();
    transformer->SetSupportHandles({stfInsideAdjust, stfAllControlPoints});
    const auto renderer = NewDrawingMLMemRenderer(1, 1);
    renderer->SetTransformer(transformer);
    renderer->Render(shape, TPointF(10, 20), test::AllLayers, 1, 1);
    const IvxShapeAdjustmentHandlesPtr handles = transformer->InsideAdjustHandles();
    ASSERT_GE(handles->GetHandleCount(), 4);
    const IvxShapeTransformerPathExtPtr records = transformer->GetPathExt(false);
    ASSERT_NE(records, nullptr);
    float userX = 0, userY = 0;
    const IXMLNodePtr line = records->PathDrawingMLNodeAtXY(60, 20, 4, userX, userY);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->LocalName(), "lnTo");

    handles->GetHandle(2)->TransformerMoveXY(40, 30); // the first line's control point: promotes the line
    EXPECT_FALSE(line->IsAttached());
    EXPECT_EQ(records->PathDrawingMLNodeAtXY(60, 20, 4, userX, userY), line);
    EXPECT_TRUE(transformer->IsPointInStroke(60, 20, 0));
    EXPECT_TRUE(transformer->IsPointInFill(60, 40));
    for (int i = 0; i < handles->GetHandleCount(); ++i)
        EXPECT_NE(GetDrawingMLHandleNode(handles->GetHandle(i)), nullptr) << i;

    // The next run records the curve and hands out new handles; the old ones still answer.
    renderer->Render(shape, TPointF(10, 20), test::AllLayers, 1, 1);
    EXPECT_NE(transformer->GetPathExt(false), records);
    const IXMLNodePtr curve =
        transformer->GetPathExt(false)->PathDrawingMLNodeAtXY(10 + 28.5f, 20 + 4.4f, 4, userX, userY);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->LocalName(), "cubicBezTo");
    EXPECT_NEAR(handles->GetHandle(2)->GetX(), 40, 1);
    EXPECT_EQ(line->FirstChild()->GetAttribute("x"), "x2");
}

} // namespace
} // namespace vx
