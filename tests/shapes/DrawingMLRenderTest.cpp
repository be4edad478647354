// The DrawingML renderer on both canvases (the toolkit's Qt canvas and the AGG raster canvas),
// offscreen: pixels probed with room for anti-aliasing, extents, masks, polygons and write-back.

#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"

#include "graphics/FMX.Canvas.AggPas.h"
#include "graphics/VX.Bitmap.Agg.FMX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using tk::TBitmap;
using tk::TPointF;
using tk::TRectF;

// 40 x 40 pixels.
constexpr int ShapeSide = 40;
// 40 × 9525 = 381000 EMU, the 40 px side written as a string.
const std::string ShapeEmu = std::to_string(ShapeSide * 9525);

// Numbers are formatted with DrawingMLFloatToStr, the engine's own float text.
std::string Pt(float x, float y) {
    return "<pt x=\"" + DrawingMLFloatToStr(x) + "\" y=\"" + DrawingMLFloatToStr(y) + "\"/>";
}
std::string MoveTo(float x, float y) {
    return "<moveTo>" + Pt(x, y) + "</moveTo>";
}
std::string LnTo(float x, float y) {
    return "<lnTo>" + Pt(x, y) + "</lnTo>";
}
std::string ArcTo(const std::string& wR, const std::string& hR, const std::string& stAng,
                  const std::string& swAng) {
    return "<arcTo wR=\"" + wR + "\" hR=\"" + hR + "\" stAng=\"" + stAng + "\" swAng=\"" + swAng + "\"/>";
}
// The four corners without a close; Rect adds the close.
std::string Outline(float l, float t, float r, float b) {
    return MoveTo(l, t) + LnTo(r, t) + LnTo(r, b) + LnTo(l, b);
}
std::string Rect(float l, float t, float r, float b) {
    return Outline(l, t, r, b) + "<close/>";
}
// A path in a 40 x 40 coordinate space unless the attributes say otherwise.
std::string Path(const std::string& commands, const std::string& attributes = "w=\"40\" h=\"40\"") {
    return "<path " + attributes + ">" + commands + "</path>";
}
// A custom geometry with no guide list and, by default, a 40 × 40 px extent.
std::string ShapeXML(const std::string& paths, const std::string& cx = ShapeEmu,
                     const std::string& cy = ShapeEmu) {
    return "<spPr><xfrm><ext cx=\"" + cx + "\" cy=\"" + cy + "\"/></xfrm><custGeom><pathLst>" + paths +
           "</pathLst></custGeom></spPr>";
}

// Red fill, blue stroke of the given width, black trace.
IvxShapePaintStylePtr TestStyle(float strokeSize) {
    auto style = std::make_shared<TvxShapeDrawingMLPaintStyle>();
    style->SetFillColor(TvxShapeColor::FromIntegers(255, 0, 0, 255));
    style->SetStrokeColor(TvxShapeColor::FromIntegers(0, 0, 255, 255));
    style->SetTraceColor(TvxShapeColor::FromIntegers(0, 0, 0, 255));
    style->SetStrokeSize(strokeSize);
    style->SetAllowFill(true);
    style->SetAllowStroke(true);
    style->SetLineJoin(sljMiter);
    return style;
}

// A stroke of 4 px is centred on each edge, so an edge at 10 is covered from 8 to 12.
IvxShapePtr MakeShape(const std::string& xml, float strokeSize = 4) {
    auto shape = std::make_shared<TvxDrawingMLShape>(xml);
    shape->SetPaintStyle(TestStyle(strokeSize));
    return shape;
}

enum class TCanvasKind { Qt, Agg };
const TCanvasKind BothCanvases[] = {TCanvasKind::Qt, TCanvasKind::Agg};
const char* NameOf(TCanvasKind kind) {
    return kind == TCanvasKind::Qt ? "Qt canvas" : "AGG canvas";
}

// Clearing to 0 leaves untouched pixels with alpha 0, which InkAt reads as Empty.
std::unique_ptr<TBitmap> NewBitmap(TCanvasKind kind, int width, int height) {
    auto bitmap = std::make_unique<TBitmap>(width, height);
    if (kind == TCanvasKind::Agg) bitmap->SetCanvasFactory(CreateAggPasCanvas);
    bitmap->Clear(0);
    return bitmap;
}

const TvxShapeRenderLayers FillAndStroke{srlFill, srlStroke};

// A null transformer renders without one.
std::unique_ptr<TBitmap> Draw(TCanvasKind kind, const IvxShapePtr& shape, int side = ShapeSide,
                              const IvxShapeTransformerPtr& transformer = nullptr) {
    auto bitmap = NewBitmap(kind, side, side);
    auto renderer = NewDrawingMLBitmapRenderer(*bitmap);
    renderer->SetTransformer(transformer);
    renderer->Render(shape, FillAndStroke);
    return bitmap;
}

enum class TInk { Empty, Fill, Stroke };
const char* NameOf(TInk ink) {
    return ink == TInk::Empty ? "empty" : ink == TInk::Fill ? "fill" : "stroke";
}

// What covers a pixel: nothing, the red fill or the blue stroke (anti-aliased edges are neither).
TInk InkAt(const TBitmap& bitmap, int x, int y) {
    const tk::TAlphaColor c = bitmap.Pixel(x, y);
    const int a = int(c >> 24), r = int((c >> 16) & 255), b = int(c & 255);
    if (a < 30) return TInk::Empty;
    if (a > 200 && r > 200 && b < 60) return TInk::Fill;
    if (a > 200 && b > 200 && r < 60) return TInk::Stroke;
    return TInk(-1);
}

struct TProbe {
    int X, Y;
    TInk Ink;
};

struct TPixelCase {
    const char* Name;
    std::string Paths;
    std::vector<TProbe> Probes;
};

TEST(DrawingMLRenderTest, PixelsOfPathsOnBothCanvases) {
    // 95250 and 285750 EMU are 10 × 9525 and 30 × 9525, the same square as (10, 10)-(30, 30) in
    // pixels.
    const std::string emu = Rect(95250, 95250, 285750, 285750);
    // Angles count 60000 per degree: 10800000 starts at 180°, 5400000 swings 90°, 21600000 is a
    // full turn, and a swing of 1 is 1/60000 of a degree. From (10, 20) with radius 10, the
    // quarter turn runs around (20, 20) up to (20, 10).
    const TPixelCase cases[] = {
        {"w and h given",
         Path(Rect(10, 10, 30, 30)),
         {{20, 20, TInk::Fill}, {5, 5, TInk::Empty}, {10, 20, TInk::Stroke}, {35, 20, TInk::Empty}}},
        {"w and h absent: 1:1 to the EMU extent",
         Path(emu, ""),
         {{20, 20, TInk::Fill}, {5, 5, TInk::Empty}, {10, 20, TInk::Stroke}, {35, 20, TInk::Empty}}},
        {"w and h of 4 scale by 10",
         Path(Rect(1, 1, 3, 3), "w=\"4\" h=\"4\""),
         {{20, 20, TInk::Fill}, {5, 5, TInk::Empty}, {10, 20, TInk::Stroke}, {35, 20, TInk::Empty}}},
        {"w=\"0\" reads as absent",
         Path(emu, "w=\"0\" h=\"0\""),
         {{20, 20, TInk::Fill}, {5, 5, TInk::Empty}}},
        {"fill none: stroked, not filled",
         Path(Rect(10, 10, 30, 30), "w=\"40\" h=\"40\" fill=\"none\""),
         {{20, 20, TInk::Empty}, {10, 20, TInk::Stroke}}},
        {"stroke false: filled, not stroked",
         Path(Rect(10, 10, 30, 30), "w=\"40\" h=\"40\" stroke=\"false\""),
         {{20, 20, TInk::Fill}, {8, 20, TInk::Empty}, {11, 20, TInk::Fill}}},
        {"open path: no closing edge",
         Path(Outline(10, 10, 30, 30), "w=\"40\" h=\"40\" fill=\"none\""),
         {{10, 20, TInk::Empty}, {30, 20, TInk::Stroke}}},
        {"closed path: the closing edge is stroked",
         Path(Rect(10, 10, 30, 30), "w=\"40\" h=\"40\" fill=\"none\""),
         {{10, 20, TInk::Stroke}, {30, 20, TInk::Stroke}}},
        {"two lnTo to one point",
         Path(MoveTo(10, 20) + LnTo(30, 20) + LnTo(30, 20), "w=\"40\" h=\"40\" fill=\"none\""),
         {{20, 20, TInk::Stroke}, {35, 20, TInk::Empty}}},
        {"arcTo with zero radii draws nothing",
         Path(MoveTo(10, 20) + ArcTo("0", "0", "10800000", "5400000") + LnTo(30, 20),
              "w=\"40\" h=\"40\" fill=\"none\""),
         {{20, 20, TInk::Stroke}, {13, 13, TInk::Empty}}},
        {"arcTo of radius 10, a quarter turn up",
         Path(MoveTo(10, 20) + ArcTo("10", "10", "10800000", "5400000") + LnTo(30, 20),
              "w=\"40\" h=\"40\" fill=\"none\""),
         {{13, 13, TInk::Stroke}, {20, 20, TInk::Empty}, {20, 10, TInk::Stroke}}},
        {"arcTo with wR 0 keeps a radius of 0.1",
         Path(MoveTo(10, 20) + ArcTo("0", "10", "10800000", "5400000") + LnTo(30, 20),
              "w=\"40\" h=\"40\" fill=\"none\""),
         {{10, 15, TInk::Stroke}, {20, 20, TInk::Empty}}},
        // A tiny swing from the right of the circle around (20, 20) that a full turn would draw round.
        {"arcTo with a swing of 1 is a tiny arc",
         Path(MoveTo(30, 20) + ArcTo("10", "10", "0", "1") + LnTo(30, 36), "w=\"40\" h=\"40\" fill=\"none\""),
         {{30, 28, TInk::Stroke}, {10, 20, TInk::Empty}, {20, 10, TInk::Empty}, {20, 30, TInk::Empty}}},
        {"arcTo with a swing of 3000 is a tiny arc",
         Path(MoveTo(30, 20) + ArcTo("10", "10", "0", "3000") + LnTo(30, 36),
              "w=\"40\" h=\"40\" fill=\"none\""),
         {{30, 28, TInk::Stroke}, {10, 20, TInk::Empty}, {20, 10, TInk::Empty}, {20, 30, TInk::Empty}}},
        {"arcTo with a swing of -3000 from the top is a tiny arc back",
         Path(MoveTo(20, 10) + ArcTo("10", "10", "16200000", "-3000") + LnTo(36, 10),
              "w=\"40\" h=\"40\" fill=\"none\""),
         {{28, 10, TInk::Stroke}, {10, 20, TInk::Empty}, {30, 20, TInk::Empty}, {20, 30, TInk::Empty}}},
        {"arcTo with a full swing is the whole circle",
         Path(MoveTo(30, 20) + ArcTo("10", "10", "0", "21600000"), "w=\"40\" h=\"40\" fill=\"none\""),
         {{10, 20, TInk::Stroke}, {20, 10, TInk::Stroke}, {20, 30, TInk::Stroke}, {20, 20, TInk::Empty}}},
        {"a curve that begins a path only moves",
         Path("<quadBezTo>" + Pt(40, 0) + Pt(10, 20) + "</quadBezTo>" + LnTo(30, 20),
              "w=\"40\" h=\"40\" fill=\"none\""),
         {{20, 20, TInk::Stroke}, {25, 8, TInk::Empty}, {5, 20, TInk::Empty}}},
        {"a rect element with children is walked",
         "<rect>" + Path(Rect(10, 10, 30, 30)) + "</rect>",
         {{20, 20, TInk::Fill}}},
        {"skipped elements draw nothing",
         "<gdLst>" + Path(Rect(10, 10, 30, 30)) + "</gdLst>",
         {{20, 20, TInk::Empty}}},
    };
    // Every case runs on both canvases with the same probes.
    for (TCanvasKind kind : BothCanvases)
        for (const TPixelCase& c : cases) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ": " + c.Name);
            auto bitmap = Draw(kind, MakeShape(ShapeXML(c.Paths)));
            for (const TProbe& p : c.Probes)
                EXPECT_EQ(InkAt(*bitmap, p.X, p.Y), p.Ink)
                    << "at (" << p.X << ", " << p.Y << ") expected " << NameOf(p.Ink);
        }
}

// Non-zero and even-odd differ in the overlap of two rectangles drawn the same way round: DrawingML
// paths fill even-odd on both canvases.
TEST(DrawingMLRenderTest, OverlappingPathGivesTheSamePixelsOnBothCanvases) {
    const std::string paths =
        Path(Rect(4, 4, 24, 24) + Rect(14, 14, 34, 34), "w=\"40\" h=\"40\" stroke=\"false\"");
    auto qt = Draw(TCanvasKind::Qt, MakeShape(ShapeXML(paths)));
    auto agg = Draw(TCanvasKind::Agg, MakeShape(ShapeXML(paths)));
    EXPECT_EQ(InkAt(*qt, 8, 8), TInk::Fill);
    EXPECT_EQ(InkAt(*qt, 19, 19), TInk::Empty);
    EXPECT_EQ(InkAt(*agg, 19, 19), TInk::Empty);
    // Tracks the largest difference of any single channel over all pixels. The allowance of 40
    // absorbs the two canvases' differing anti-aliasing.
    int worst = 0;
    for (int y = 0; y < ShapeSide; ++y)
        for (int x = 0; x < ShapeSide; ++x)
            for (int shift : {0, 8, 16, 24}) // every channel, colour as well as coverage
                worst = std::max(worst, std::abs(int((qt->Pixel(x, y) >> shift) & 255) -
                                                 int((agg->Pixel(x, y) >> shift) & 255)));
    EXPECT_LE(worst, 40);
}

// Records the flip flag and handles it is given, counts InitShapeUserMatrix calls, and keeps the
// last matrix passed in.
class TFakeTransformer final : public test::InertTransformer {
  public:
    bool Flipped = false;
    TvxShapeTransformerHandles Handles{stfBorder};
    int UserMatrixCalls = 0;
    tk::TMatrix ToUser;

    bool GetIsFlipped() override { return Flipped; }
    void SetIsFlipped(bool value) override { Flipped = value; }
    TvxShapeTransformerHandles GetSupportHandles() override { return Handles; }
    void SetSupportHandles(const TvxShapeTransformerHandles& value) override { Handles = value; }
    void InitShapeUserMatrix(const IvxShapePtr&, const tk::TMatrix& toUserMatrix) override {
        ++UserMatrixCalls;
        ToUser = toUserMatrix;
    }
};

TEST(DrawingMLRenderTest, AFlippedShapeIsMirroredInsideItsExtent) {
    // A triangle in the top-left corner.
    const std::string paths =
        Path(MoveTo(0, 0) + LnTo(20, 0) + LnTo(0, 40) + "<close/>", "w=\"40\" h=\"40\" stroke=\"false\"");
    auto transformer = std::make_shared<TFakeTransformer>();
    transformer->Flipped = true;
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto plain = Draw(kind, MakeShape(ShapeXML(paths)));
        EXPECT_EQ(InkAt(*plain, 3, 3), TInk::Fill);
        EXPECT_EQ(InkAt(*plain, 36, 3), TInk::Empty);
        // The flip mirrors horizontally within the 40 px extent, so the triangle's corner at (3,
        // 3) moves to (36, 3).
        auto flipped = Draw(kind, MakeShape(ShapeXML(paths)), ShapeSide, transformer);
        EXPECT_EQ(InkAt(*flipped, 3, 3), TInk::Empty);
        EXPECT_EQ(InkAt(*flipped, 36, 3), TInk::Fill);
    }
    // The transformer is told how device points map back into the shape's EMU.
    EXPECT_GT(transformer->UserMatrixCalls, 0);
    // Device x 36 maps back to (40 - 36) × 9525 = 38100 EMU, and y 3 to 28575 EMU.
    const TPointF emu = transformer->ToUser.Transform(TPointF(36, 3));
    EXPECT_NEAR(emu.X, (ShapeSide - 36) * 9525.0f, 1);
    EXPECT_NEAR(emu.Y, 3 * 9525.0f, 1);
}

// Compares each edge within 1e-3.
void ExpectNear(const TRectF& actual, const TRectF& expected) {
    EXPECT_NEAR(actual.Left, expected.Left, 1e-3);
    EXPECT_NEAR(actual.Top, expected.Top, 1e-3);
    EXPECT_NEAR(actual.Right, expected.Right, 1e-3);
    EXPECT_NEAR(actual.Bottom, expected.Bottom, 1e-3);
}

struct TExtentCase {
    const char* Name;
    std::string Attributes;
    TRectF Extent, FillOnly;
};

TEST(DrawingMLRenderTest, ExtentsGrowByHalfTheStrokeAtTheZoom) {
    // A rectangle (10, 10)-(30, 30) at zoom 2 from origin (5, 7): device (25, 27)-(65, 67); stroke 4 is 8
    // wide there.
    const TExtentCase cases[] = {
        {"filled and stroked", "w=\"40\" h=\"40\"", TRectF(21, 23, 69, 71), TRectF(25, 27, 65, 67)},
        {"stroke false: no growth", "w=\"40\" h=\"40\" stroke=\"false\"", TRectF(25, 27, 65, 67),
         TRectF(25, 27, 65, 67)},
        {"fill none: no fill extent", "w=\"40\" h=\"40\" fill=\"none\"", TRectF(21, 23, 69, 71), TRectF()},
    };
    auto renderer = NewDrawingMLMemRenderer(1, 1);
    for (const TExtentCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRectF fillOnly;
        const TRectF extent = renderer->Calculate2(
            MakeShape(ShapeXML(Path(Rect(10, 10, 30, 30), c.Attributes))), TPointF(5, 7), fillOnly, 2, 1);
        ExpectNear(extent, c.Extent);
        ExpectNear(fillOnly, c.FillOnly);
        // Calculate returns the same extent as Calculate2 without the fill-only part.
        ExpectNear(renderer->Calculate(MakeShape(ShapeXML(Path(Rect(10, 10, 30, 30), c.Attributes))),
                                       TPointF(5, 7), 2, 1),
                   c.Extent);
    }
    // A horizontal line (zero height) first still counts; extents of several paths join.
    TRectF fillOnly;
    // The zero-height line from (0, 20) to (40, 20) joins the square's 10..30 rows to give (0,
    // 10)-(40, 30).
    const TRectF joined = renderer->Calculate2(
        MakeShape(ShapeXML(Path(MoveTo(0, 20) + LnTo(40, 20), "w=\"40\" h=\"40\" stroke=\"false\"") +
                           Path(Rect(10, 10, 30, 30), "w=\"40\" h=\"40\" stroke=\"false\""))),
        TPointF(0, 0), fillOnly, 1, 1);
    ExpectNear(joined, TRectF(0, 10, 40, 30));
}

TEST(DrawingMLRenderTest, MaskComesOutWhiteForTheBrightestFill) {
    const std::string norm = Path(Rect(2, 2, 18, 38), "w=\"40\" h=\"40\" stroke=\"false\"");
    const std::string darken =
        Path(Rect(22, 2, 38, 38), "w=\"40\" h=\"40\" stroke=\"false\" fill=\"darken\"");
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto bitmap = NewBitmap(kind, ShapeSide, ShapeSide);
        NewDrawingMLBitmapRenderer(*bitmap)->RenderMask(MakeShape(ShapeXML(norm + darken)), TPointF(0, 0),
                                                        FillAndStroke, 1, 1);
        // Normal fill is the brightest here and comes out opaque white.
        EXPECT_EQ(bitmap->Pixel(10, 20), 0xFFFFFFFFu);
        // darken is 0.8 of the luminance: a grey of about 204.
        const tk::TAlphaColor grey = bitmap->Pixel(30, 20);
        EXPECT_EQ(grey >> 24, 255u);
        EXPECT_NEAR(int(grey & 255), 204, 6);
        // Green equals blue, so the darkened fill is a neutral grey.
        EXPECT_EQ((grey >> 8) & 255, grey & 255);
        // With darken alone, darken is the brightest and comes out white.
        auto alone = NewBitmap(kind, ShapeSide, ShapeSide);
        NewDrawingMLBitmapRenderer(*alone)->RenderMask(MakeShape(ShapeXML(darken)), TPointF(0, 0),
                                                       FillAndStroke, 1, 1);
        EXPECT_GE(int(alone->Pixel(30, 20) & 255), 250);
    }
    // Every path unfilled: the mask colour is clear.
    auto clear = NewBitmap(TCanvasKind::Agg, ShapeSide, ShapeSide);
    NewDrawingMLBitmapRenderer(*clear)->RenderMask(
        MakeShape(ShapeXML(Path(Rect(2, 2, 38, 38), "w=\"40\" h=\"40\" stroke=\"false\" fill=\"none\""))),
        TPointF(0, 0), FillAndStroke, 1, 1);
    // Alpha 0 at the centre shows the unfilled shape left the mask clear.
    EXPECT_EQ(clear->Pixel(20, 20) >> 24, 0u);
}

TEST(DrawingMLRenderTest, MaskRestoresTheTransformersHandles) {
    auto transformer = std::make_shared<TFakeTransformer>();
    transformer->Handles = {stfBorder, stfRotation};
    auto renderer = NewDrawingMLMemRenderer(ShapeSide, ShapeSide);
    renderer->SetTransformer(transformer);
    renderer->RenderMask(MakeShape(ShapeXML(Path(Rect(2, 2, 38, 38)))), TPointF(0, 0), FillAndStroke, 1, 1);
    // After RenderMask returns, the transformer holds the same handles it had before.
    EXPECT_EQ(transformer->Handles, (TvxShapeTransformerHandles{stfBorder, stfRotation}));
}

TEST(DrawingMLRenderTest, FillsBecomePolygons) {
    auto renderer =
        std::dynamic_pointer_cast<IvxShapeRenderFillsToPolygonsSupport>(NewDrawingMLMemRenderer(1, 1));
    ASSERT_TRUE(renderer);
    // The filled square and the triangle each give a polygon, and the unfilled square gives none.
    // The triangle in an 80-unit space is halved to (0, 0), (20, 0) and (10, 20).
    const TvxPolygons polygons = renderer->RenderFillsToPolygons(MakeShape(
        ShapeXML(Path(Rect(10, 10, 30, 30)) + Path(Rect(0, 0, 5, 5), "w=\"40\" h=\"40\" fill=\"none\"") +
                 Path(MoveTo(0, 0) + LnTo(40, 0) + LnTo(20, 40) + "<close/>", "w=\"80\" h=\"80\""))));
    ASSERT_EQ(polygons.size(), 2u);
    auto holds = [](const tk::TPolygon& polygon, const TPointF& p) {
        return std::any_of(polygon.begin(), polygon.end(),
                           [&](const TPointF& q) { return std::hypot(q.X - p.X, q.Y - p.Y) < 1e-3; });
    };
    EXPECT_TRUE(holds(polygons[0], {10, 10}));
    EXPECT_TRUE(holds(polygons[0], {30, 30}));
    EXPECT_TRUE(holds(polygons[1], {10, 20}));
    EXPECT_FALSE(holds(polygons[1], {30, 30}));
}

TEST(DrawingMLRenderTest, WritesPathsBackAsIntegerPoints) {
    auto renderer =
        std::dynamic_pointer_cast<IvxShapeRenderToDrawingMLSupport>(NewDrawingMLMemRenderer(1, 1));
    ASSERT_TRUE(renderer);
    IvxShapePtr target = NewEmptyValidDrawingMLShape();
    auto geometry = std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(target)->GetDrawingML();
    // A target of 400 EMU receives the 40-unit paths at 10 units per source unit, so 10.3 becomes
    // 103 and 30.7 becomes 307.
    geometry->SetEmuExtent(400, 400);
    const std::string paths = Path(MoveTo(10.3f, 10) + LnTo(30, 10) + LnTo(30, 10) + LnTo(30, 30.7f) +
                                       ArcTo("0", "0", "0", "5400000") + "<close/>",
                                   "w=\"40\" h=\"40\" fill=\"darken\" stroke=\"false\"");
    const TRectF extent = renderer->RenderToDrawingMLShape(MakeShape(ShapeXML(paths)), target, true, 0, 0, 1);
    EXPECT_NEAR(extent.Left, 103, 1e-3);
    EXPECT_NEAR(extent.Bottom, 307, 1e-3);
    // In the written path, the repeated lnTo to (30, 10) and the zero-radius arcTo are gone, and
    // the close is followed by a moveTo back to the start (103, 100). The fill and stroke
    // attributes are kept, and w and h become the 400 EMU extent.
    EXPECT_EQ(geometry->GetCustGeomPathLstNode(false)->ToXML(),
              "<a:pathLst><a:path fill=\"darken\" stroke=\"false\" w=\"400\" h=\"400\">"
              "<a:moveTo><a:pt x=\"103\" y=\"100\"/></a:moveTo><a:lnTo><a:pt x=\"300\" y=\"100\"/></a:lnTo>"
              "<a:lnTo><a:pt x=\"300\" y=\"307\"/></a:lnTo><a:close/><a:moveTo><a:pt x=\"103\" "
              "y=\"100\"/></a:moveTo>"
              "</a:path></a:pathLst>");
    // A target without DrawingML is refused.
    EXPECT_THROW(renderer->RenderToDrawingMLShape(MakeShape(ShapeXML(paths)), nullptr, true, 0, 0, 1),
                 Exception);
}

TEST(DrawingMLRenderTest, FailuresEndTheSceneAndNameTheFault) {
    struct TFailure {
        const char* Paths;
        const char* Message;
    };
    // Each malformed path throws an engine Exception with this exact message.
    const TFailure failures[] = {
        {"<path><arcTo wR=\"1\" hR=\"1\" stAng=\"0\" swAng=\"60000\"/></path>",
         "Invalid geometry: ArcTo cannot begin a path."},
        {"<path><moveTo/></path>", "moveTo must contain a pt"},
        {"<path><lnTo/></path>", "lnTo must contain a pt"},
        {"<path><quadBezTo><pt x=\"1\" y=\"1\"/></quadBezTo></path>", "quadBezTo must contain 2 pts"},
        {"<path><cubicBezTo><pt x=\"1\" y=\"1\"/></cubicBezTo></path>", "cubicBezTo must contain 3 pts"},
        {"<path><arcTo wR=\"1\" hR=\"1\" stAng=\"0\"/></path>", "arcTo Missing attributes"},
        {"<path><path/></path>", "Nested paths are not valid"},
        {"<path><pathLst/></path>", "Invalid geometry."},
    };
    // One bitmap serves every case, so a scene left open by any failure would show in
    // BeginSceneCount.
    auto bitmap = NewBitmap(TCanvasKind::Agg, 8, 8);
    auto renderer = NewDrawingMLBitmapRenderer(*bitmap);
    for (const TFailure& f : failures) {
        SCOPED_TRACE(f.Paths);
        try {
            renderer->Render(MakeShape(ShapeXML(f.Paths)), FillAndStroke);
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), f.Message);
        }
        // After each failed render, no scene remains begun on the canvas.
        EXPECT_EQ(bitmap->Canvas().BeginSceneCount(), 0);
    }
}

} // namespace
} // namespace vx
