// The bitmap factory: the raster rule on its cases, hostile bounds and the size limit; drawing a shape at
// its placement and scaled to fit; the renderer by kind and each refusal.

#include "ShapeCanvasSupport.h"
#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.Factories.h"
#include "shapes/VX.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <limits>

namespace vx {
namespace {

using test::AllLayers;
using test::Clear;
using test::MessageOf;
using test::Red;
// Infinite and NaN values feed hostile bounds into the raster rule.
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Builds an SVG shape from an in-memory document holding one red rectangle that fills a 10 by 10
// view box, then sets the shape's size so the red fill covers width by height.
IvxShapePtr RedShape(float width, float height) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                            "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    TBytesStream stream(TBytes(svg.begin(), svg.end()));
    // The cast yields the shape-interface pointer that the factory functions take.
    const IvxShapePtr shape = std::static_pointer_cast<IvxShape>(std::make_shared<TvxBVESVGShape>(stream));
    shape->SetSize({width, height});
    return shape;
}

// vector is the input, used as both vector and fill bounds. clipping is the clip rectangle, with
// all zeros meaning none. raster is the expected whole-pixel rectangle. clipped tells whether
// clipping or the size limit cut the bitmap.
struct RasterCase {
    const char* name;
    tk::TRectF vector, clipping;
    tk::TRect raster;
    bool clipped;
};

class RasterRuleTest : public testing::TestWithParam<RasterCase> {};

TEST_P(RasterRuleTest, GivesWholePixelsClippedAndLimited) {
    const RasterCase& c = GetParam();
    TvxShapeBitmapFactoryRasterBounds b;
    b.ClientOrigin = tk::TPointF(12.5f, 30);
    b.ClientVectorBounds = c.vector;
    b.ClientFillBounds = c.vector;
    // UpdateBoundsMulti fills every derived field of b from the vector bounds, the clipping and
    // the client origin.
    TvxShapeBitmapFactory::UpdateBoundsMulti(b, c.clipping);
    EXPECT_EQ(b.ClientClipping, c.clipping);
    EXPECT_EQ(b.ClientRasterBounds, c.raster);
    EXPECT_EQ(b.ClientRasterFillBounds, c.raster);
    EXPECT_EQ(b.BitmapClipped, c.clipped);
    // An inverted raster rectangle, as in ClippingBeside, gives a size of zero rather than a
    // negative one.
    EXPECT_EQ(b.BitmapSize, (tk::TSize{std::max(c.raster.Width(), 0), std::max(c.raster.Height(), 0)}));
    EXPECT_EQ(b.ClientBitmapPlacement, (tk::TPoint{c.raster.Left, c.raster.Top}));
    // The internal origin is the client origin measured from the raster's top-left. For
    // HalfPixelMargin that is 12.5 - (-1) = 13.5 and 30 - (-1) = 31.
    EXPECT_EQ(b.BitmapInternalOrigin, tk::TPointF(12.5f - float(c.raster.Left), 30 - float(c.raster.Top)));
    EXPECT_LE(b.BitmapSize.cx, MaxShapeRasterSide);
    EXPECT_LE(b.BitmapSize.cy, MaxShapeRasterSide);
}

// Far, 2 to the 29th, is the coordinate that huge and infinite bounds clamp to.
constexpr int Far = 1 << 29;
const tk::TRectF NoClipping(0, 0, 0, 0);

// Non-empty bounds grow by half a pixel and round outward: in Fractions, 10.2 - 0.5 = 9.7 goes
// down to 9 and 30.1 + 0.5 = 30.6 goes up to 31. Wide and Tall are cut to 8100 pixels from their
// start (-1 to 8099) and count as clipped. Empty bounds round to the nearest integer, halves to
// even. NaN gives zeros, and values beyond Far clamp to Far, which leaves Huge zero-sized and
// unclipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasterRuleTest,
    testing::Values(
        RasterCase{"Fractions", {10.2f, 20.7f, 30.1f, 40.0f}, NoClipping, {9, 20, 31, 41}, false},
        RasterCase{"HalfPixelMargin", {0, 0, 10, 10}, NoClipping, {-1, -1, 11, 11}, false},
        RasterCase{"Clipped", {0, 0, 10, 10}, {0, 0, 5, 5}, {-1, -1, 6, 6}, true},
        RasterCase{"ClippingAround", {0, 0, 10, 10}, {-100, -100, 100, 100}, {-1, -1, 11, 11}, false},
        RasterCase{"ClippingBeside", {10, 10, 20, 20}, {0, 0, 5, 5}, {10, 10, 5, 5}, true},
        RasterCase{"Wide", {0, 0, 9000, 10}, NoClipping, {-1, -1, 8099, 11}, true},
        RasterCase{"Tall", {3, 0, 4, 9000}, NoClipping, {2, -1, 5, 8099}, true},
        RasterCase{"Empty", {0, 0, 0, 0}, NoClipping, {0, 0, 0, 0}, false},
        RasterCase{"EmptyRoundsHalvesToEven", {2.5f, 3.5f, 2.5f, 3.5f}, NoClipping, {2, 4, 2, 4}, false},
        RasterCase{"NotANumber", {NaN, NaN, NaN, NaN}, NoClipping, {0, 0, 0, 0}, false},
        RasterCase{
            "Infinite", {-Inf, -Inf, Inf, Inf}, NoClipping, {-Far, -Far, -Far + 8100, -Far + 8100}, true},
        RasterCase{"Huge", {1e30f, 1e30f, 2e30f, 2e30f}, NoClipping, {Far, Far, Far, Far}, false},
        RasterCase{"HugeNegative", {-2e30f, 0, -1e30f, 10}, NoClipping, {-Far, -1, -Far, 11}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapFactory, MeasuresWithTheRendererOfTheShapesKind) {
    // The 10 by 10 shape at origin (5, 5) and zoom 2 covers 5 to 25. The half-pixel margin makes
    // the raster 4 to 26, and the internal origin is 5 - 4 = 1.
    const auto b = TvxShapeBitmapFactory::GetBoundsMulti(RedShape(10, 10), {5, 5}, NoClipping, nullptr, 2, 1);
    EXPECT_EQ(b.ClientVectorBounds, tk::TRectF(5, 5, 25, 25));
    EXPECT_EQ(b.ClientFillBounds, tk::TRectF(5, 5, 25, 25));
    EXPECT_EQ(b.ClientRasterBounds, tk::TRect(4, 4, 26, 26));
    EXPECT_EQ(b.BitmapInternalOrigin, tk::TPointF(1, 1));
    EXPECT_EQ(b.ClientZoom, 2);
    // UnitShape has no memory renderer, so every path that needs one refuses it.
    const IvxShapePtr other = std::static_pointer_cast<IvxShape>(std::make_shared<test::UnitShape>());
    EXPECT_EQ(MessageOf([&] { TRenderFactory::NewShapeMemRenderer(other); }),
              "No memory renderer available for this shape.");
    tk::TBitmap bitmap(4, 4);
    // The bitmap renderer refuses the same shape with the memory renderer's message.
    EXPECT_EQ(MessageOf([&] { TRenderFactory::NewShapeBitmapRenderer(other, bitmap); }),
              "No memory renderer available for this shape.");
    // RenderShape reports its own message for this shape rather than the renderer factory's.
    EXPECT_EQ(MessageOf([&] {
                  TvxShapeBitmapFactory::RenderShape(other, bitmap, {0, 0}, false, AllLayers, nullptr, 1, 1);
              }),
              "Unsupported shape.");
    // A plain TPersistent is not a bitmap, so it is refused even with a shape kind that has a
    // renderer.
    tk::TPersistent notABitmap;
    EXPECT_EQ(
        MessageOf([&] { TRenderFactory::NewShapeBitmapRenderer(NewEmptyValidDrawingMLShape(), notABitmap); }),
        "Unsupported Bitmap type.");
}

// The first row of column x with ink; -1 when none.
int FirstInkedRow(const tk::TBitmap& bitmap, int x) {
    for (int y = 0; y < bitmap.Height(); ++y)
        if (bitmap.Pixel(x, y) != Clear) return y;
    return -1;
}

// Scans row y the same way and returns the first column with ink, or -1 when there is none.
int FirstInkedColumn(const tk::TBitmap& bitmap, int y) {
    for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.Pixel(x, y) != Clear) return x;
    return -1;
}

TEST(BitmapFactory, FitScalesTheRasterExtentOntoOneAxisAndCentresTheOther) {
    // 98.5 x 48.5 at the origin: raster (-1, -1, 99, 49), 100 x 50, the origin at (1, 1) inside.
    const IvxShapePtr wide = RedShape(98.5f, 48.5f);
    tk::TBitmap bitmap(200, 200);
    bitmap.Clear(Clear);
    // The raster is 100 by 50 in a 200 by 200 bitmap, so the scale is the smaller of 2 and 4. With
    // the flag false, the result sits at the top-left.
    TvxShapeBitmapFactory::RenderShapeFit(wide, bitmap, false);
    // Scale 2: from (2, 2) to (199, 99).
    EXPECT_EQ(FirstInkedRow(bitmap, 100), 2);
    EXPECT_EQ(FirstInkedColumn(bitmap, 50), 2);
    EXPECT_EQ(bitmap.Pixel(198, 98), Red);
    EXPECT_EQ(bitmap.Pixel(100, 100), Clear);
    bitmap.Clear(Clear);
    // With the flag true, the other axis is centred: the scaled height of 100 leaves (200 - 100) /
    // 2 = 50 spare, so ink starts at 50 + 2 = 52 and ends before 50 + 99 = 149.
    TvxShapeBitmapFactory::RenderShapeFit(wide, bitmap, true);
    EXPECT_EQ(FirstInkedRow(bitmap, 100), 52);
    EXPECT_EQ(FirstInkedColumn(bitmap, 100), 2);
    EXPECT_EQ(bitmap.Pixel(198, 148), Red);
    EXPECT_EQ(bitmap.Pixel(100, 151), Clear);

    bitmap.Clear(Clear);
    // The tall shape swaps the roles of the axes: height sets the scale and width is centred,
    // again starting at 52.
    TvxShapeBitmapFactory::RenderShapeFit(RedShape(48.5f, 98.5f), bitmap, true);
    EXPECT_EQ(FirstInkedColumn(bitmap, 100), 52);
    EXPECT_EQ(FirstInkedRow(bitmap, 100), 2);
}

TEST(BitmapFactory, FitDrawsNothingForNoSizeNoPixelsOrAnEmptyRectangle) {
    tk::TBitmap bitmap(20, 20);
    // Zero, NaN and negative sizes each leave the bitmap clear.
    for (const tk::TSizeF& size :
         {tk::TSizeF(0, 10), tk::TSizeF(10, 0), tk::TSizeF(NaN, 10), tk::TSizeF(-5, 10)}) {
        bitmap.Clear(Clear);
        TvxShapeBitmapFactory::RenderShapeFit(RedShape(size.cx, size.cy), bitmap, true);
        EXPECT_EQ(FirstInkedRow(bitmap, 10), -1) << size.cx << " x " << size.cy;
    }
    tk::TBitmap none(0, 0);
    // A zero-pixel bitmap has nothing to scale into, and fitting into it must not raise.
    EXPECT_NO_THROW(TvxShapeBitmapFactory::RenderShapeFit(RedShape(10, 10), none, true));
    tk::TPersistent notABitmap;
    EXPECT_EQ(MessageOf([&] { TvxShapeBitmapFactory::RenderShapeFit(RedShape(10, 10), notABitmap, true); }),
              "Unsupported Bitmap type.");
    // The uninitialised SVG shape has no size: nothing to fit.
    EXPECT_NO_THROW(TvxShapeBitmapFactory::RenderShapeFit(TvxShapeEmptySVGFactory::NewUninitializedSVGShape(),
                                                          bitmap, true));
}

TEST(BitmapFactory, FitDrawsDrawingMLShapesWithTheirRenderer) {
    // The path closes a triangle from the top-left, top-right and bottom-left corners of a 2 by 2
    // grid. After fitting, (8, 8) lies inside it and (28, 28) outside.
    const IvxShapePtr triangle = std::static_pointer_cast<IvxShape>(std::make_shared<TvxDrawingMLShape>(
        "<spPr><xfrm><ext cx=\"914400\" cy=\"914400\"/></xfrm><custGeom><pathLst><path w=\"2\" h=\"2\">"
        "<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"2\" y=\"0\"/></lnTo><lnTo><pt x=\"0\" y=\"2\"/>"
        "</lnTo><close/></path></pathLst></custGeom></spPr>"));
    tk::TBitmap bitmap(32, 32);
    bitmap.Clear(Clear);
    TvxShapeBitmapFactory::RenderShapeFit(triangle, bitmap, true);
    EXPECT_NE(bitmap.Pixel(8, 8), Clear);
    EXPECT_EQ(bitmap.Pixel(28, 28), Clear);
}

TEST(BitmapFactory, SizedBitmapsReproduceTheDirectDrawingAtTheirPlacement) {
    const IvxShapePtr shape = RedShape(7.5f, 5.25f);
    tk::TBitmap direct(40, 40);
    direct.Clear(Clear);
    // Draws straight into a 40 by 40 bitmap at zoom 2, which serves as the reference for the
    // placed bitmap.
    TvxShapeBitmapFactory::RenderShape(shape, direct, {5.5f, 7.25f}, false, AllLayers, nullptr, 2, 1);
    tk::TBitmap placed;
    // At zoom 2 from (5.5, 7.25), the 7.5 by 5.25 shape spans 5.5 to 20.5 and 7.25 to 17.75. The
    // half-pixel margin rounds these out to 5 to 21 and 6 to 19, which gives placement (5, 6) and
    // a 16 by 13 bitmap.
    const tk::TPoint at = TvxShapeBitmapFactory::RenderShapeBitmapForClientPlacement(
        tk::TRect(), {5.5f, 7.25f}, shape, placed, false, AllLayers, nullptr, 2, 1);
    EXPECT_EQ(at, (tk::TPoint{5, 6}));
    EXPECT_EQ(placed.Width(), 16);
    EXPECT_EQ(placed.Height(), 13);
    // Every pixel must equal the direct drawing shifted by the placement.
    for (int y = 0; y < placed.Height(); ++y)
        for (int x = 0; x < placed.Width(); ++x)
            ASSERT_EQ(placed.Pixel(x, y), direct.Pixel(at.X + x, at.Y + y)) << x << ", " << y;
    // A mask of an SVG shape leaves the bitmap sized and clear.
    TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(shape, {0, 0}, placed, true, AllLayers, nullptr, 1, 1);
    // At zoom 1 from the origin, width 7.5 rounds out to -1 to 8 after the margin, which is 9
    // pixels.
    EXPECT_EQ(placed.Width(), 9);
    EXPECT_EQ(FirstInkedRow(placed, 4), -1);
}

TEST(BitmapFactory, AnEmptyRectangleSizesTheBitmapToNothing) {
    for (const IvxShapePtr& shape :
         {RedShape(0, 0), std::static_pointer_cast<IvxShape>(NewEmptyValidDrawingMLShape())}) {
        tk::TBitmap bitmap(8, 8);
        // A zero-size SVG shape and an empty DrawingML shape both shrink the bitmap to zero size
        // at (0, 0), and the client-placement path accepts them too.
        const tk::TPoint at = TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(shape, {0, 0}, bitmap, false,
                                                                              AllLayers, nullptr, 1, 1);
        EXPECT_EQ(bitmap.Width(), 0);
        EXPECT_EQ(bitmap.Height(), 0);
        EXPECT_EQ(at, (tk::TPoint{0, 0}));
        EXPECT_NO_THROW(TvxShapeBitmapFactory::RenderShapeBitmapForClientPlacement(
            tk::TRect(), {0, 0}, shape, bitmap, false, AllLayers, nullptr, 1, 1));
    }
}

TEST(BitmapFactory, CanvasesGetTheShapeFittedIntoARectangleOrAtItsPlacement) {
    tk::TBitmap target(40, 40);
    target.Clear(Clear);
    ASSERT_TRUE(target.Canvas().BeginScene());
    // 10 x 10: raster 12 x 12 fitted into 20 x 10 at scale 10 / 12, centred across: x from 16 to 24.
    const tk::TPoint at = TvxShapeBitmapFactory::RenderShapeToCanvas(RedShape(10, 10), target.Canvas(),
                                                                     tk::TRect(10, 10, 30, 20));
    target.Canvas().EndScene();
    // The return value is the target rectangle's top-left, not the point where ink begins.
    EXPECT_EQ(at, (tk::TPoint{10, 10}));
    EXPECT_EQ(target.Pixel(20, 15), Red);
    EXPECT_EQ(target.Pixel(13, 15), Clear);
    EXPECT_EQ(target.Pixel(27, 15), Clear);
    EXPECT_EQ(target.Pixel(20, 22), Clear);

    target.Clear(Clear);
    ASSERT_TRUE(target.Canvas().BeginScene());
    // A zero-width rectangle, a shape without width, and an empty rectangle with no placement each
    // draw nothing and return (0, 0).
    EXPECT_EQ(TvxShapeBitmapFactory::RenderShapeToCanvas(RedShape(10, 10), target.Canvas(),
                                                         tk::TRect(10, 10, 10, 30)),
              (tk::TPoint{0, 0}));
    EXPECT_EQ(
        TvxShapeBitmapFactory::RenderShapeToCanvas(RedShape(0, 10), target.Canvas(), tk::TRect(0, 0, 9, 9)),
        (tk::TPoint{0, 0}));
    EXPECT_EQ(TvxShapeBitmapFactory::RenderShapeToCanvas(RedShape(4, 4), target.Canvas(), tk::TRect(), {1, 1},
                                                         false, AllLayers, nullptr, 1, 1),
              (tk::TPoint{0, 0}));
    target.Canvas().EndScene();
    EXPECT_EQ(FirstInkedRow(target, 5), -1);

    ASSERT_TRUE(target.Canvas().BeginScene());
    // With a full rectangle and an origin, the shape is drawn at its placement. The 4 by 4 shape
    // at zoom 2 from 20.5 spans 20.5 to 28.5, which rounds out to 20 to 29, and the return value
    // is that raster's top-left.
    EXPECT_EQ(TvxShapeBitmapFactory::RenderShapeToCanvas(RedShape(4, 4), target.Canvas(),
                                                         tk::TRect(0, 0, 40, 40), {20.5f, 20.5f}, false,
                                                         AllLayers, nullptr, 2, 1),
              (tk::TPoint{20, 20}));
    target.Canvas().EndScene();
    EXPECT_EQ(target.Pixel(24, 24), Red);
    EXPECT_EQ(target.Pixel(19, 24), Clear);
    EXPECT_EQ(target.Pixel(29, 24), Clear);
}

// What a transformer answers about where the shape is: its origin, corners, hits on a grid of client
// points and the inside handles' places.
struct TTransformerPlace {
    tk::TPointF Origin, TopLeft, BottomRight;
    std::vector<bool> Hits;
    std::vector<tk::TPointF> InsideHandles;
};

// Samples what the transformer answers: the device corners, fill hits on a grid every 4 pixels
// across 80 by 80, and the inside handles' positions when there are any.
TTransformerPlace PlaceOf(TvxShapeTransformer& transformer) {
    TTransformerPlace place;
    place.Origin = transformer.GetOrigin();
    tk::TPointF topRight, bottomLeft;
    transformer.GetDeviceCorners(place.TopLeft, topRight, bottomLeft, place.BottomRight);
    for (int y = 0; y < 80; y += 4)
        for (int x = 0; x < 80; x += 4)
            place.Hits.push_back(transformer.IsPointInFill(float(x), float(y)));
    if (const IvxShapeAdjustmentHandlesPtr handles = transformer.InsideAdjustHandles())
        for (int i = 0; i < handles->GetHandleCount(); ++i)
            place.InsideHandles.push_back(handles->GetHandle(i)->GetXY());
    return place;
}

using TFactoryDraw = std::function<void(const IvxShapePtr&, tk::TBitmap&, const IvxShapeTransformerPtr&)>;

// Drawing into a bitmap puts the transformer at the bitmap's own origin for the time of the drawing only:
// afterwards it answers for the client's placement, as measuring there leaves it.
TEST(BitmapFactory, DrawingIntoABitmapLeavesTheTransformerAtTheClientsPlacement) {
    const tk::TPointF origin(30.5f, 40.25f);
    auto editable = test::RedFilledDrawingMLShape(
        "<spPr><xfrm><ext cx=\"190500\" cy=\"190500\"/></xfrm><custGeom><pathLst><path w=\"20\" h=\"20\">"
        "<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"20\" y=\"0\"/></lnTo><lnTo><pt x=\"20\" "
        "y=\"20\"/></lnTo><lnTo><pt x=\"0\" y=\"20\"/></lnTo><close/></path></pathLst></custGeom></spPr>");
    // The conversion runs once, before any drawing, so every combination below sees the same
    // shape.
    ConvertShapeToEditable(editable, nullptr);
    const std::pair<const char*, IvxShapePtr> shapes[] = {
        {"SVG", RedShape(20, 20)}, {"DrawingML", std::static_pointer_cast<IvxShape>(editable)}};
    const std::pair<const char*, TFactoryDraw> draws[] = {
        {"sized bitmap",
         [&](const IvxShapePtr& shape, tk::TBitmap& bitmap, const IvxShapeTransformerPtr& transformer) {
             TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(shape, origin, bitmap, false, AllLayers,
                                                             transformer, 1, 1);
         }},
        {"sized mask",
         [&](const IvxShapePtr& shape, tk::TBitmap& bitmap, const IvxShapeTransformerPtr& transformer) {
             TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(shape, origin, bitmap, true, AllLayers,
                                                             transformer, 1, 1);
         }},
        {"measured bounds",
         [&](const IvxShapePtr& shape, tk::TBitmap& bitmap, const IvxShapeTransformerPtr& transformer) {
             const auto bounds =
                 TvxShapeBitmapFactory::GetBoundsMulti(shape, origin, NoClipping, transformer, 1, 1);
             // Passes bounds that were measured with the same transformer instead of measuring
             // again.
             TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(bounds, shape, bitmap, false, AllLayers,
                                                             transformer);
         }},
        {"client placement",
         [&](const IvxShapePtr& shape, tk::TBitmap& bitmap, const IvxShapeTransformerPtr& transformer) {
             TvxShapeBitmapFactory::RenderShapeBitmapForClientPlacement(tk::TRect(), origin, shape, bitmap,
                                                                        false, AllLayers, transformer, 1, 1);
         }},
        {"canvas",
         [&](const IvxShapePtr& shape, tk::TBitmap& bitmap, const IvxShapeTransformerPtr& transformer) {
             // This path draws onto the bitmap's canvas and needs an open scene around the call.
             ASSERT_TRUE(bitmap.Canvas().BeginScene());
             TvxShapeBitmapFactory::RenderShapeToCanvas(shape, bitmap.Canvas(), tk::TRect(0, 0, 80, 80),
                                                        origin, false, AllLayers, transformer, 1, 1);
             bitmap.Canvas().EndScene();
         }},
    };
    // Both transformers get the same support handles, so their inside handles can be compared.
    const TvxShapeTransformerHandles handles{stfBorder, stfRotation, stfInsideAdjust};
    for (test::TCanvasKind kind : test::BothCanvases)
        for (const auto& [shapeName, shape] : shapes)
            for (const auto& [drawName, draw] : draws) {
                SCOPED_TRACE(std::string(test::NameOf(kind)) + ", " + shapeName + ", " + drawName);
                // The expected transformer is only measured at the client origin, while the other
                // goes through a drawing path. Afterwards the two must answer alike at every
                // sampled point.
                const auto expected = NewShapeTransformer();
                expected->SetSupportHandles(handles);
                tk::TRectF bounds, fillOnly;
                TvxShapeBitmapFactory::GetRenderBounds(shape, origin, expected, 1, 1, bounds, fillOnly);
                const auto transformer = NewShapeTransformer();
                transformer->SetSupportHandles(handles);
                // Each combination gets fresh transformers and a fresh bitmap, so no state carries
                // over between runs.
                const auto bitmap = test::NewBitmap(kind, 80, 80);
                draw(shape, *bitmap, transformer);
                const TTransformerPlace want = PlaceOf(*expected), got = PlaceOf(*transformer);
                EXPECT_EQ(got.Origin, want.Origin);
                EXPECT_EQ(got.TopLeft, want.TopLeft);
                EXPECT_EQ(got.BottomRight, want.BottomRight);
                EXPECT_EQ(got.Hits, want.Hits);
                EXPECT_EQ(got.InsideHandles, want.InsideHandles);
            }
}

TEST(BitmapFactory, ValidationTurnsFailuresIntoTheirMessage) {
    // The message starts non-empty, so the check below shows that success clears it.
    std::string error = "stale";
    EXPECT_TRUE(TvxShapeBitmapFactory::ValidateShape(RedShape(10, 10), error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(
        TvxShapeBitmapFactory::ValidateShape(TvxShapeEmptySVGFactory::NewUninitializedSVGShape(), error));
    EXPECT_EQ(error, "shape not initialized");
    EXPECT_FALSE(TvxShapeBitmapFactory::ValidateShape(
        std::static_pointer_cast<IvxShape>(std::make_shared<test::UnitShape>()), error));
    // The renderer's refusal text reaches the caller unchanged.
    EXPECT_EQ(error, "No memory renderer available for this shape.");
}

} // namespace
} // namespace vx
