// The SVG renderer with a transformer, on both canvases: the frame under the document, the handles over
// it, what measuring covers, the layers and supported handles that leave them out, a mirrored document,
// and scenes that cannot begin or whose painting fails.

#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.BVE.SVGRender.h"

#include "HandleTestSupport.h"
#include "ShapeCanvasSupport.h"
#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.Transformer.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

namespace vx {
namespace {

using test::AllLayers;
using test::BothCanvases;
using test::ExpectRectNear;
using test::Handle;
using test::HandleTransformer;
using test::IsAllEmpty;
using test::IsColorAt;
using test::IsEmptyAt;
using test::MessageOf;
using test::NameOf;
using test::NewBitmap;
using test::TCanvasKind;
using tk::TBitmap;
using tk::TPointF;
using tk::TRectF;

constexpr tk::TAlphaColor Red = 0xFFFF0000, Blue = 0xFF0000FF, White = 0xFFFFFFFF, Grey = 0xFF808080;

// 10 x 10: its left half red, its right half blue.
const std::string HalvesSVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect width=\"5\" height=\"10\" fill=\"red\"/>"
                              "<rect x=\"5\" width=\"5\" height=\"10\" fill=\"blue\"/></svg>";

IvxShapePtr HalvesShape(tk::TSizeF size) {
    TBytesStream stream(TBytes(HalvesSVG.begin(), HalvesSVG.end()));
    auto shape = std::make_shared<TvxBVESVGShape>(stream);
    shape->SetSize(size);
    return std::static_pointer_cast<IvxShape>(shape);
}

// The shape 20 x 20 at (10, 10): a frame 3 wide along its edges, a sizing handle on its top-left corner
// and the rotation handle above it; an inside handle that the renderer must take away.
std::shared_ptr<HandleTransformer> FramingTransformer() {
    auto transformer = std::make_shared<HandleTransformer>();
    transformer->Frame = TRectF(10, 10, 30, 30);
    transformer->Properties->SetOuterBoundsLineWidth(3);
    transformer->Properties->SetOuterBoundsLineColor(TvxShapeColor::FromIntegers(128, 128, 128, 255));
    transformer->Bounds->AddHandle(Handle(8, TPointF(10, 10)));
    transformer->Rotator = Handle(8, TPointF(20, 2));
    transformer->Inside->AddHandle(Handle(8, TPointF(20, 20)));
    return transformer;
}

TEST(SVGRenderHandlesTest, FrameLiesUnderTheDocumentAndHandlesOverIt) {
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto bitmap = NewBitmap(kind, 40, 40);
        auto transformer = FramingTransformer();
        const auto renderer = TvxSVGShapeBVERender::CreateBitmap(*bitmap);
        renderer->SetTransformer(transformer);
        renderer->Render(HalvesShape({20, 20}), TPointF(10, 10), AllLayers, 1, 1);
        // The frame, centred on y = 10.5, shows above the document and is covered inside it.
        EXPECT_TRUE(IsColorAt(*bitmap, 16, 9, Grey));
        EXPECT_TRUE(IsColorAt(*bitmap, 16, 11, Red));
        EXPECT_TRUE(IsColorAt(*bitmap, 25, 31, Grey));
        EXPECT_TRUE(IsColorAt(*bitmap, 25, 29, Blue));
        // Handles over the document: the sizing handle, the rotation handle above; the inside handle
        // was taken away.
        EXPECT_TRUE(IsColorAt(*bitmap, 12, 12, White));
        EXPECT_TRUE(IsColorAt(*bitmap, 20, 2, White));
        EXPECT_TRUE(IsColorAt(*bitmap, 20, 20, Blue));
        EXPECT_EQ(transformer->Inside, nullptr);
    }
}

TEST(SVGRenderHandlesTest, MeasuringCoversFrameAndHandlesAndPaintsNothing) {
    // Frame 7.5..33.5 (3 wide around the shifted corners), the sizing handle from 5.5, the rotation
    // handle from -2.5.
    const TRectF covered(5.5f, -2.5f, 33.5f, 33.5f);
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto bitmap = NewBitmap(kind, 40, 40);
        const auto renderer = TvxSVGShapeBVERender::CreateBitmap(*bitmap);
        renderer->SetTransformer(FramingTransformer());
        ExpectRectNear(renderer->Calculate(HalvesShape({20, 20}), TPointF(10, 10), 1, 1), covered);
        TRectF fillOnly;
        ExpectRectNear(renderer->Calculate2(HalvesShape({20, 20}), TPointF(10, 10), fillOnly, 1, 1), covered);
        ExpectRectNear(fillOnly, covered);
        EXPECT_TRUE(IsAllEmpty(*bitmap));
    }
    // The measuring renderer of its own 1 x 1 bitmap answers the same.
    const auto measuring = TvxSVGShapeBVERender::CreateMem(1, 1);
    measuring->SetTransformer(FramingTransformer());
    ExpectRectNear(measuring->Calculate(HalvesShape({20, 20}), TPointF(10, 10), 1, 1), covered);
}

struct TLeftOutCase {
    const char* Name;
    TvxShapeRenderLayers Layers;
    TvxShapeTransformerHandles Support;
};

TEST(SVGRenderHandlesTest, HandlesAreLeftOutWithoutTheirLayerOrAnythingSupported) {
    const TLeftOutCase cases[] = {
        {"fill and stroke only", {srlFill, srlStroke}, {stfBorder, stfRotation}},
        {"nothing supported", AllLayers, {}},
    };
    for (const TLeftOutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto bitmap = NewBitmap(TCanvasKind::Agg, 40, 40);
        auto transformer = FramingTransformer();
        transformer->Support = c.Support;
        const auto renderer = TvxSVGShapeBVERender::CreateBitmap(*bitmap);
        renderer->SetTransformer(transformer);
        renderer->Render(HalvesShape({20, 20}), TPointF(10, 10), c.Layers, 1, 1);
        EXPECT_TRUE(IsColorAt(*bitmap, 12, 12, Red));
        EXPECT_EQ(bitmap->Pixel(16, 9) >> 24, 0u);
        EXPECT_EQ(bitmap->Pixel(20, 2) >> 24, 0u);
    }
    // A transformer without outer handles gets neither frame nor outer handles, and no failure.
    auto bitmap = NewBitmap(TCanvasKind::Agg, 40, 40);
    const auto renderer = TvxSVGShapeBVERender::CreateBitmap(*bitmap);
    class BorderOnly final : public test::InertTransformer {
        TvxShapeTransformerHandles GetSupportHandles() override { return {stfBorder}; }
    };
    renderer->SetTransformer(std::make_shared<BorderOnly>());
    EXPECT_EQ(renderer->Calculate(HalvesShape({20, 20}), TPointF(10, 10), 1, 1), TRectF(10, 10, 30, 30));
}

TEST(SVGRenderHandlesTest, AFlippedTransformerMirrorsTheDocumentWithinItsWidth) {
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto bitmap = NewBitmap(kind, 40, 40);
        auto transformer = FramingTransformer();
        transformer->Support = {};
        transformer->Flipped = true;
        const auto renderer = TvxSVGShapeBVERender::CreateBitmap(*bitmap);
        renderer->SetTransformer(transformer);
        renderer->Render(HalvesShape({20, 20}), TPointF(10, 10), AllLayers, 1, 1);
        EXPECT_TRUE(IsColorAt(*bitmap, 12, 20, Blue));
        EXPECT_TRUE(IsColorAt(*bitmap, 28, 20, Red));
        EXPECT_EQ(bitmap->Pixel(8, 20) >> 24, 0u);
        EXPECT_EQ(bitmap->Pixel(31, 20) >> 24, 0u);
        EXPECT_EQ(renderer->Calculate(HalvesShape({20, 20}), TPointF(10, 10), 1, 1), TRectF(10, 10, 30, 30));
    }
}

TEST(SVGRenderHandlesTest, TheShapeTransformersFrameAndHandlesFollowItsTurn) {
    // 40 x 20 at (20, 40): sizing handles (8) on the corners and edge middles, the rotation handle (16)
    // 20 above the top edge's middle.
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        const auto transformer = NewShapeTransformer();
        const IvxShapePtr shape = HalvesShape({40, 20});
        auto bitmap = NewBitmap(kind, 100, 100);
        const auto renderer = TvxSVGShapeBVERender::CreateBitmap(*bitmap);
        renderer->SetTransformer(transformer);
        ExpectRectNear(renderer->Calculate(shape, TPointF(20, 40), 1, 1), TRectF(15.5f, 11.5f, 65.5f, 65.5f));
        renderer->Render(shape, TPointF(20, 40), AllLayers, 1, 1);
        EXPECT_TRUE(IsColorAt(*bitmap, 18, 38, White)); // top-left sizing handle, over the document
        EXPECT_TRUE(IsColorAt(*bitmap, 22, 42, White));
        EXPECT_TRUE(IsColorAt(*bitmap, 40, 20, White)); // rotation handle
        EXPECT_TRUE(IsColorAt(*bitmap, 30, 50, Red));
        EXPECT_TRUE(IsColorAt(*bitmap, 50, 50, Blue));

        // A quarter turn about the centre (40, 50): the red half on top, the top-left corner at (50, 30),
        // the rotation handle 20 to the right of the turned top edge.
        transformer->SetRotation(std::numbers::pi_v<float> / 2);
        bitmap->Clear(0);
        renderer->Render(shape, TPointF(20, 40), AllLayers, 1, 1);
        EXPECT_TRUE(IsColorAt(*bitmap, 40, 35, Red));
        EXPECT_TRUE(IsColorAt(*bitmap, 40, 65, Blue));
        EXPECT_TRUE(IsColorAt(*bitmap, 53, 27, White));
        EXPECT_TRUE(IsColorAt(*bitmap, 70, 50, White));
        EXPECT_TRUE(IsEmptyAt(*bitmap, 40, 20));
    }
}

TEST(SVGRenderHandlesTest, TheBitmapFactorySizesTheBitmapForTheHandles) {
    const auto transformer = NewShapeTransformer();
    TBitmap bitmap;
    const tk::TPoint placement = TvxShapeBitmapFactory::RenderShapeAndSizeBitmap(
        HalvesShape({40, 20}), TPointF(20, 40), bitmap, false, AllLayers, transformer, 1, 1);
    // (15.5, 11.5, 65.5, 65.5) on whole pixels with half a pixel's margin.
    EXPECT_EQ(placement, tk::TPoint(15, 11));
    EXPECT_EQ(bitmap.Width(), 51);
    EXPECT_EQ(bitmap.Height(), 55);
    EXPECT_TRUE(IsColorAt(bitmap, 40 - 15, 20 - 11, White)); // the rotation handle
    EXPECT_TRUE(IsColorAt(bitmap, 30 - 15, 50 - 11, Red));
}

// A sizing handle whose position cannot be read.
class BrokenHandle final : public test::InertHandle {
  public:
    float GetX() override { throw Exception("handle gone"); }
};

TEST(SVGRenderHandlesTest, ScenesEndWhenPaintingFailsAndAreSkippedWhenTheyCannotBegin) {
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto bitmap = NewBitmap(kind, 40, 40);
        auto transformer = FramingTransformer();
        transformer->Bounds->AddHandle(std::make_shared<BrokenHandle>());
        const auto renderer = TvxSVGShapeBVERender::CreateBitmap(*bitmap);
        renderer->SetTransformer(transformer);
        EXPECT_EQ(MessageOf([&] {
                      renderer->Render(HalvesShape({20, 20}), TPointF(10, 10), AllLayers, 1, 1);
                  }),
                  "handle gone");
        EXPECT_EQ(bitmap->Canvas().BeginSceneCount(), 0);
        // The canvas draws again afterwards.
        transformer->Bounds->Clear();
        renderer->Render(HalvesShape({20, 20}), TPointF(10, 10), AllLayers, 1, 1);
        EXPECT_TRUE(IsColorAt(*bitmap, 20, 2, White));
    }
    // A bitmap without pixels begins no scene: the shape's rectangle alone, nothing raised.
    const auto empty = TvxSVGShapeBVERender::CreateMem(0, 0);
    empty->SetTransformer(FramingTransformer());
    EXPECT_EQ(empty->Calculate(HalvesShape({20, 20}), TPointF(10, 10), 1, 1), TRectF(10, 10, 30, 30));
    EXPECT_NO_THROW(empty->Render(HalvesShape({20, 20}), TPointF(10, 10), AllLayers, 1, 1));
}

} // namespace
} // namespace vx
