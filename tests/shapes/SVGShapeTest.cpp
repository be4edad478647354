// SVG shapes: the shape without a document, the document's bytes through the shape XML element, each
// failure of reading it, and the renderer's matrix, measure and drawing.

#include "runtime/Base64.h"
#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.BVE.SVGRender.h"
#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.XMLDoc.h"
#include "tests/support/ExternalRefSVG.h"
#include "tests/support/FileOpenWatch.h"
#include "tests/support/TempDir.h"

#include "ShapeCanvasSupport.h"
#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace vx {
namespace {

using test::AllLayers;
using test::Clear;
using test::MessageOf;
using test::Red;

// 10 x 10, red, with a comment that makes its base64 longer than a line and bytes that are not ASCII.
const std::string RedSquare = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">\r\n"
                              "<!-- r\xC3\xB6t -->\t<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>\n";

// Reads the document through a byte stream in the constructor, so bytes that make no document
// raise here, as the constructors test shows with "not svg" and an empty string.
std::shared_ptr<TvxBVESVGShape> ShapeOf(const std::string& svg) {
    TBytesStream stream(TBytes(svg.begin(), svg.end()));
    return std::make_shared<TvxBVESVGShape>(stream);
}

// Renderers take a shape through its IvxShape interface, so each test upcasts the shared pointer
// before handing it over.
IvxShapePtr AsShape(const std::shared_ptr<TvxBVESVGShape>& shape) {
    return std::static_pointer_cast<IvxShape>(shape);
}

// Each call makes a fresh document whose root, named SVGShape, stands for the shape's element:
// SaveToXML writes into it and LoadFromXML reads from it.
IXMLNodePtr ShapeElement() {
    return TvxXMLDocument::Create()->CreateDocumentElement("SVGShape");
}

// The text goes into the svgstreamb64 child exactly as given, so tests can feed LoadFromXML valid
// base64, broken base64 or text that is no base64 at all.
IXMLNodePtr ElementWithStream(const std::string& text) {
    const IXMLNodePtr element = ShapeElement();
    element->AppendChild("svgstreamb64")->SetText(text);
    return element;
}

// Base64 of the raw bytes in the same form SaveToXML writes, line breaks included, since the saved
// text is compared to it whole.
std::string Encoded(const std::string& bytes) {
    return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// True only when every pixel equals Clear; a bitmap with no pixels counts as nothing drawn.
bool NothingDrawn(const tk::TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) != Clear) return false;
    return true;
}

TEST(SVGShape, WithoutADocumentIsEmptyAndRefusesToSaveOrDraw) {
    auto shape = std::make_shared<TvxBVESVGShape>();
    EXPECT_TRUE(shape->GetIsEmpty());
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(0, 0));
    EXPECT_EQ(shape->DesignedDims(), tk::TSizeF(0, 0));
    EXPECT_EQ(MessageOf([&] { shape->SaveToXML(ShapeElement()); }), "shape has not been initialized");
    EXPECT_EQ(MessageOf([&] { shape->GetSVGObject(); }), "shape not initialized");
    // CreateMem makes a renderer that owns a 1 x 1 bitmap; both drawing and measuring raise on an
    // empty shape before touching it.
    const auto renderer = TvxSVGShapeBVERender::CreateMem(1, 1);
    EXPECT_EQ(MessageOf([&] { renderer->Render(AsShape(shape), AllLayers); }), "shape not initialized");
    EXPECT_EQ(MessageOf([&] { renderer->Calculate(AsShape(shape), {0, 0}, 1, 1); }), "shape not initialized");
}

TEST(SVGShape, SizeStartsAsTheDesignedSizeAndIsSetFreely) {
    auto shape = ShapeOf(RedSquare);
    EXPECT_FALSE(shape->GetIsEmpty());
    EXPECT_FALSE(shape->GetCanRenderLayers());
    EXPECT_FALSE(shape->GetDefinesTextRect());
    EXPECT_EQ(shape->DesignedDims(), tk::TSizeF(10, 10));
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(10, 10));
    // Width and height are set one at a time, and neither changes the size the document declares.
    shape->SetWidth(30);
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(30, 10));
    shape->SetHeight(5);
    // The text rectangle follows the set size, 30 x 5, not the designed 10 x 10.
    EXPECT_EQ(shape->GetTextRect(), tk::TRectF(0, 0, 30, 5));
    EXPECT_EQ(shape->DesignedDims(), tk::TSizeF(10, 10));
    // Sides beyond float are the largest float; a view box without area draws nothing, so it is empty.
    EXPECT_EQ(ShapeOf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000%\" height=\"2\" "
                      "viewBox=\"0 0 3e38 1\"/>")
                  ->DesignedDims(),
              tk::TSizeF(std::numeric_limits<float>::max(), 2));
    // A height of 0 gives the document no area, so the shape counts as empty even though its bytes
    // were read.
    EXPECT_TRUE(
        ShapeOf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"0\"/>")->GetIsEmpty());
}

TEST(SVGShape, XMLKeepsTheBytesExactlyInBase64LinesAndNotTheSetSize) {
    auto shape = ShapeOf(RedSquare);
    // The set size is not saved: only the bytes are, so the copy read back below reports the
    // designed 10 x 10.
    shape->SetSize({40, 40});
    const IXMLNodePtr element = ShapeElement();
    shape->SaveToXML(element);
    // The stream is the only child written.
    ASSERT_EQ(element->ChildCount(), 1);
    const std::string text = element->ChildByLocalName("svgstreamb64")->Text();
    EXPECT_EQ(text, Encoded(RedSquare));
    // The saved base64 breaks its lines with CR LF after 76 characters, and RedSquare is long
    // enough to need at least one break.
    EXPECT_EQ(text.substr(76, 2), "\r\n");

    // Through the text of a whole document, whose reader turns CR LF into LF.
    const auto document = element->OwnerDocument();
    // The document's reader turns the CR LF line breaks into LF, but the CRs inside RedSquare are
    // carried in base64 and survive the round trip.
    const IXMLNodePtr again = TvxXMLDocument::FromString(document->SaveToString())->DocumentElement();
    auto copy = std::make_shared<TvxBVESVGShape>();
    copy->LoadFromXML(again);
    // Compared byte for byte, including the CR LF pairs and the UTF-8 bytes in the comment.
    EXPECT_EQ(copy->SourceBytes(), RedSquare);
    EXPECT_EQ(copy->GetSize(), tk::TSizeF(10, 10));
    EXPECT_NO_THROW(copy->GetSVGObject());
}

TEST(SVGShape, EachFailureOfReadingTheXMLHasItsMessage) {
    // Base64 of n*4+4 characters, with n = MaxSVGDocumentBytes / 3, decodes to (n+1)*3 bytes,
    // which is always more than the cap; for a cap of 10 that is 16 characters decoding to 12
    // bytes.
    const std::string hugeClaim(MaxSVGDocumentBytes / 3 * 4 + 4, 'A');
    // A missing stream child, or a child of the wrong name, gives the xml message; any text inside
    // the right child that fails gives the data message.
    const std::pair<IXMLNodePtr, const char*> cases[] = {
        {ShapeElement(), "invalid svg shape xml"},
        {[] {
             const IXMLNodePtr e = ShapeElement();
             e->AppendChild("svgstream")->SetText(Encoded(RedSquare));
             return e;
         }(),
         "invalid svg shape xml"},
        {ElementWithStream(""), "invalid svg shape data"},
        {ElementWithStream("\r\n"), "invalid svg shape data"},
        {ElementWithStream(RedSquare), "invalid svg shape data"},    // not base64
        {ElementWithStream("PHN2Zy8+ *"), "invalid svg shape data"}, // a stray character
        {ElementWithStream(hugeClaim), "invalid svg shape data"},    // more than a document may be
        {ElementWithStream(Encoded("this is no SVG")), "invalid svg shape data"},
        {ElementWithStream(Encoded("<!DOCTYPE svg [<!ENTITY a SYSTEM \"b\">]>" + RedSquare)),
         "invalid svg shape data"},
    };
    // Each case loads into a fresh shape, so the emptiness checked after a failure is that case's
    // alone.
    for (const auto& [element, message] : cases) {
        auto shape = std::make_shared<TvxBVESVGShape>();
        // Only the first 200 characters of the failing element are printed, enough to tell the
        // cases apart without printing hugeClaim whole.
        EXPECT_EQ(MessageOf([&] { shape->LoadFromXML(element); }), message)
            << element->ToXML().substr(0, 200);
        EXPECT_TRUE(shape->GetIsEmpty());
    }
}

TEST(SVGShape, BytesThatMakeNoDocumentLeaveNoneWhileTextThatIsNoBase64KeepsTheEarlier) {
    auto shape = ShapeOf(RedSquare);
    // Text that is not base64 fails before the earlier document is dropped, so the shape still has
    // its object.
    EXPECT_THROW(shape->LoadFromXML(ElementWithStream("not base64!")), Exception);
    EXPECT_NO_THROW(shape->GetSVGObject());
    // Valid base64 of bytes that make no SVG document drops the earlier document, and the shape
    // then fails exactly like one that was never loaded.
    EXPECT_THROW(shape->LoadFromXML(ElementWithStream(Encoded("<html/>"))), Exception);
    EXPECT_TRUE(shape->GetIsEmpty());
    EXPECT_EQ(MessageOf([&] { shape->SaveToXML(ShapeElement()); }), "shape has not been initialized");
    EXPECT_EQ(MessageOf([&] { shape->GetSVGObject(); }), "shape not initialized");
}

TEST(SVGShape, ConstructorsRefuseNonsenseMissingAndSpecialFiles) {
    EXPECT_EQ(MessageOf([] { ShapeOf("not svg"); }), "invalid svg shape data");
    EXPECT_EQ(MessageOf([] { ShapeOf(""); }), "invalid svg shape data");
    test::TempDir dir;
    // WriteFile returns the path it wrote, and this constructor reads the file at that path.
    EXPECT_EQ(TvxBVESVGShape(dir.WriteFile("red.svg", RedSquare)).DesignedDims(), tk::TSizeF(10, 10));
    // A missing file raises EFOpenError rather than the message for bad data.
    EXPECT_THROW(TvxBVESVGShape(dir / "missing.svg"), EFOpenError);
    // A pipe without a writer would block the open.
    ASSERT_EQ(mkfifo((dir / "pipe.svg").c_str(), 0600), 0);
    // The pipe is refused with EFOpenError, and the test returning at all shows that the open did
    // not block.
    EXPECT_THROW(TvxBVESVGShape(dir / "pipe.svg"), EFOpenError);
}

TEST(SVGShape, ExternalReferencesAreNeverOpened) {
    test::TempDir dir;
    // files.Svg is the document text that is encoded into the stream; Image and Style are the
    // paths the watches observe.
    const test::TExternalRefSVG files = test::MakeExternalRefSVG(dir);
    const std::string &image = files.Image, &style = files.Style, &svg = files.Svg;
    test::FileOpenWatch imageWatch(image), styleWatch(style);
    auto shape = std::make_shared<TvxBVESVGShape>();
    shape->LoadFromXML(ElementWithStream(Encoded(svg)));
    tk::TBitmap target(10, 10);
    target.Clear(Clear);
    // Drawing is the step that could fetch referenced files, so the target is rendered before the
    // watches are checked.
    TvxSVGShapeBVERender::CreateBitmap(target)->Render(AsShape(shape), AllLayers);
    EXPECT_TRUE(NothingDrawn(target));
    EXPECT_FALSE(imageWatch.Touched());
    EXPECT_FALSE(styleWatch.Touched());
    // The watch itself sees an open.
    test::ReadWholeFile(style);
    EXPECT_TRUE(styleWatch.Touched());
}

class SVGRenderTest : public testing::Test {
  protected:
    // Every test gets a fresh 40 x 40 transparent target, and because FShape is made when the
    // fixture is constructed, size changes never carry over between tests.
    void SetUp() override {
        FTarget.SetSize(40, 40);
        FTarget.Clear(Clear);
    }

    std::shared_ptr<TvxBVESVGShape> FShape = ShapeOf(RedSquare);
    tk::TBitmap FTarget;
};

TEST_F(SVGRenderTest, DrawsTheDocumentZoomedAtTheOriginStretchedToTheSize) {
    const auto renderer = TvxSVGShapeBVERender::CreateBitmap(FTarget);
    // Zoom 2 doubles the set 10 x 5 size to 20 x 10 at the origin (4, 6).
    FShape->SetSize({10, 5});
    renderer->Render(AsShape(FShape), {4, 6}, AllLayers, 2, 1);
    // (4, 6) to (24, 16): the square stretched to 20 x 10.
    EXPECT_EQ(FTarget.Pixel(5, 7), Red);
    EXPECT_EQ(FTarget.Pixel(23, 15), Red);
    EXPECT_EQ(FTarget.Pixel(3, 10), Clear);
    EXPECT_EQ(FTarget.Pixel(25, 10), Clear);
    EXPECT_EQ(FTarget.Pixel(10, 17), Clear);
    EXPECT_EQ(FTarget.Pixel(10, 5), Clear);
    FTarget.Clear(Clear);
    // With no origin or zoom, the shape is drawn from (0, 0) at its set 10 x 5: (9, 4) is inside
    // and (11, 4) is outside.
    renderer->Render(AsShape(FShape), AllLayers);
    EXPECT_EQ(FTarget.Pixel(9, 4), Red);
    EXPECT_EQ(FTarget.Pixel(11, 4), Clear);
}

TEST_F(SVGRenderTest, MeasuresTheShapesRectangleWithoutDrawing) {
    const auto renderer = TvxSVGShapeBVERender::CreateBitmap(FTarget);
    FShape->SetSize({10, 5});
    // Measuring gives the rectangle Render covered: (4, 6) plus the 10 x 5 size times 2.
    EXPECT_EQ(renderer->Calculate(AsShape(FShape), {4, 6}, 2, 1), tk::TRectF(4, 6, 24, 16));
    tk::TRectF fillOnly;
    // With zoom 0.5 from (1, 1): 1 + 10 * 0.5 = 6 and 1 + 5 * 0.5 = 3.5; the fill-only rectangle
    // is written to the out parameter and matches.
    EXPECT_EQ(renderer->Calculate2(AsShape(FShape), {1, 1}, fillOnly, 0.5f, 2), tk::TRectF(1, 1, 6, 3.5f));
    EXPECT_EQ(fillOnly, tk::TRectF(1, 1, 6, 3.5f));
    // A mask render leaves the target untouched.
    renderer->RenderMask(AsShape(FShape), {0, 0}, AllLayers, 1, 1);
    EXPECT_TRUE(NothingDrawn(FTarget));
}

TEST_F(SVGRenderTest, RenderingToDrawingMLDrawsAtTheOffsetAndWritesNothing) {
    const auto renderer = TvxSVGShapeBVERender::CreateBitmap(FTarget);
    const IvxShapePtr target = NewEmptyValidDrawingMLShape();
    // Snapshots the DrawingML target's XML so the test can show that rendering leaves it
    // unchanged.
    const std::string before = [&] {
        const IXMLNodePtr e = ShapeElement();
        std::dynamic_pointer_cast<IvxShapeXMLSerialization>(target)->SaveToXML(e);
        return e->ToXML();
    }();
    // No size is set here, so the designed 10 x 10 placed at (20, 20) gives (20, 20, 30, 30).
    EXPECT_EQ(renderer->RenderToDrawingMLShape(AsShape(FShape), target, true, 20, 20, 1),
              tk::TRectF(20, 20, 30, 30));
    // The pixels land on the renderer's own bitmap, not in the DrawingML shape.
    EXPECT_EQ(FTarget.Pixel(25, 25), Red);
    EXPECT_EQ(FTarget.Pixel(15, 15), Clear);
    const IXMLNodePtr after = ShapeElement();
    std::dynamic_pointer_cast<IvxShapeXMLSerialization>(target)->SaveToXML(after);
    EXPECT_EQ(after->ToXML(), before);
    // Handing the SVG shape itself in as the target raises, because it is not DrawingML.
    EXPECT_EQ(
        MessageOf([&] { renderer->RenderToDrawingMLShape(AsShape(FShape), AsShape(FShape), true, 0, 0, 1); }),
        "DrawingML not supported in TargetShape");
}

// A transformer that only answers its turn and centre and records how it was set up.
class TurningTransformer final : public test::InertTransformer, public IvxShapeInsideAdjustHandles {
  public:
    // Set by the test and read back by the renderer through the getters below.
    float Rotation = 0, CenterX = 0, CenterY = 0;
    tk::TPointF Live;
    TvxShapeTransformerHandles Handles;
    // InitCount counts calls to InitShape, and InsideClearCount counts calls that set the inside
    // handles to null.
    int InitCount = 0, InsideClearCount = 0;
    tk::TPointF InitOrigin;
    float InitZoom = 0;

    // Records the origin and zoom so the test can check that the renderer passes its own.
    void InitShape(const IvxShapePtr&, tk::TPointF origin, float zoom) override {
        ++InitCount;
        InitOrigin = origin;
        InitZoom = zoom;
    }
    float GetRotation() override { return Rotation; }
    float GetCenterX() override { return CenterX; }
    float GetCenterY() override { return CenterY; }
    tk::TPointF GetLiveAdjustmentTranslate() override { return Live; }
    TvxShapeTransformerHandles GetSupportHandles() override { return Handles; }
    // Only a null set is counted, as a clear.
    void SetInsideAdjustHandles(const IvxShapeAdjustmentHandlesPtr& handles) override {
        if (!handles) ++InsideClearCount;
    }

    // The rest of the inside-handles interface does nothing.
    IvxShapeAdjustmentHandlesPtr InsideAdjustHandles() override { return nullptr; }
    IvxShapeAdjustmentHandlePtr InsideAdjustHandleLastPenPathPoint() override { return nullptr; }
    void SetInsideAdjustHandleLastPenPathPoint(const IvxShapeAdjustmentHandlePtr&) override {}
    void ClearInsideAdjustHandles() override {}
};

TEST_F(SVGRenderTest, ATransformerTurnsTheShapeAboutItsCentreBeforeTheZoom) {
    const auto renderer = TvxSVGShapeBVERender::CreateBitmap(FTarget);
    const auto transformer = std::make_shared<TurningTransformer>();
    transformer->Rotation = float(M_PI / 2);
    transformer->CenterX = 10;
    transformer->CenterY = 5;
    transformer->Live = tk::TPointF(1, 0);
    transformer->Handles = TvxShapeTransformerHandles{stfInsideAdjust};
    renderer->SetTransformer(transformer);
    FShape->SetSize({20, 10});
    // Moved by (1, 0), turned a quarter about (10, 5): (5, -4) to (15, 16); zoomed by 2 and moved by (4, 10).
    const tk::TRectF r = renderer->Calculate(AsShape(FShape), {4, 10}, 2, 1);
    // After the turn, 5 * 2 + 4 = 14, -4 * 2 + 10 = 2, 15 * 2 + 4 = 34 and 16 * 2 + 10 = 42; near
    // rather than equal because the quarter turn uses float sine and cosine.
    EXPECT_NEAR(r.Left, 14, 1e-4);
    EXPECT_NEAR(r.Top, 2, 1e-4);
    EXPECT_NEAR(r.Right, 34, 1e-4);
    EXPECT_NEAR(r.Bottom, 42, 1e-4);
    // One measurement calls InitShape once, with that call's origin and zoom.
    EXPECT_EQ(transformer->InitCount, 1);
    EXPECT_EQ(transformer->InitOrigin, tk::TPointF(4, 10));
    EXPECT_EQ(transformer->InitZoom, 2);
    // With stfInsideAdjust among the handles, measuring clears the inside handles once.
    EXPECT_EQ(transformer->InsideClearCount, 1);
    // Without inside handles among its handles they are left alone.
    transformer->Handles = TvxShapeTransformerHandles{};
    renderer->Render(AsShape(FShape), {4, 10}, AllLayers, 2, 1);
    EXPECT_EQ(transformer->InsideClearCount, 1);
    // (24, 20) lies inside the turned rectangle (14, 2, 34, 42), and (10, 20) lies left of it.
    EXPECT_EQ(FTarget.Pixel(24, 20), Red);
    EXPECT_EQ(FTarget.Pixel(10, 20), Clear);
    renderer->SetTransformer(nullptr);
    // Without a transformer nothing is turned: (4, 10) plus 20 x 10 times 2.
    EXPECT_EQ(renderer->Calculate(AsShape(FShape), {4, 10}, 2, 1), tk::TRectF(4, 10, 44, 30));
}

// The pixels whose alpha is above half, as (left, top, right, bottom) of whole pixels; -1s when none.
tk::TRect InkBounds(const tk::TBitmap& bitmap) {
    // Starts at -1s, becomes the first inked pixel's one-pixel box, then grows; right and bottom
    // are exclusive, hence x + 1 and y + 1.
    tk::TRect ink(-1, -1, -1, -1);
    bool any = false;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Alpha is the top byte; 128 or less is not ink, which drops faint anti-aliased edges.
            if ((bitmap.Pixel(x, y) >> 24) <= 128) continue;
            ink = any ? tk::TRect(std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                                  std::max(ink.Bottom, y + 1))
                      : tk::TRect(x, y, x + 1, y + 1);
            any = true;
        }
    return ink;
}

// The DrawingML square the SVG one is compared against: a unit path stretched to the extent, 10
// units a side as the expected bounds show.
IvxShapePtr RedDrawingMLSquare() {
    return test::RedFilledDrawingMLShape(
        "<spPr><xfrm><ext cx=\"95250\" cy=\"95250\"/></xfrm><custGeom><pathLst><path w=\"1\" h=\"1\">"
        "<moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"1\" y=\"0\"/></lnTo><lnTo><pt x=\"1\" "
        "y=\"1\"/></lnTo><lnTo><pt x=\"0\" y=\"1\"/></lnTo><close/></path></pathLst></custGeom></spPr>");
}

// A bitmap of scale 2 holds two pixels per unit: the DrawingML renderer draws through its canvas, which
// scales, and the SVG renderer draws the same square, at (2, 3) and 10 units a side, as large.
TEST(SVGRender, DrawsAtTheBitmapsScaleAsTheDrawingMLRendererDoes) {
    const std::pair<const char*, IvxShapePtr> shapes[] = {{"SVG", AsShape(ShapeOf(RedSquare))},
                                                          {"DrawingML", RedDrawingMLSquare()}};
    for (test::TCanvasKind kind : test::BothCanvases)
        for (const float scale : {1.0f, 2.0f, 3.0f})
            for (const auto& [name, shape] : shapes) {
                SCOPED_TRACE(std::string(test::NameOf(kind)) + ", " + name + ", scale " +
                             std::to_string(scale));
                const auto bitmap = test::NewBitmap(kind, 48, 48);
                bitmap->SetBitmapScale(scale);
                const auto renderer = TRenderFactory::NewShapeBitmapRenderer(shape, *bitmap);
                renderer->Render(shape, {2, 3}, AllLayers, 1, 1);
                // Exact, because every scale tried is a whole number; at scale 2 the expected box
                // is (4, 6, 24, 26).
                const int s = int(scale);
                EXPECT_EQ(InkBounds(*bitmap), tk::TRect(2 * s, 3 * s, 12 * s, 13 * s));
            }
}

// As viewers show it: a root without width, height or view box is as large as its ink, which the shape's
// size then stretches; here 20 x 10 from (30, 40), drawn at (5, 5) with zoom 2.
TEST(SVGRender, ARootWithoutASizeTakesTheBoundsOfItsContent) {
    const auto shape = ShapeOf("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect x=\"30\" y=\"40\" "
                               "width=\"20\" height=\"10\" fill=\"red\"/></svg>");
    EXPECT_FALSE(shape->GetIsEmpty());
    // The designed size is the content's extent, 20 x 10; its position (30, 40) is dropped.
    EXPECT_EQ(shape->DesignedDims(), tk::TSizeF(20, 10));
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(20, 10));
    for (test::TCanvasKind kind : test::BothCanvases) {
        SCOPED_TRACE(test::NameOf(kind));
        const auto bitmap = test::NewBitmap(kind, 48, 48);
        // From (5, 5) with zoom 2: 20 * 2 = 40 and 10 * 2 = 20, giving (5, 5, 45, 25), with the
        // content's offset removed.
        TvxShapeBitmapFactory::RenderShape(AsShape(shape), *bitmap, {5, 5}, false, AllLayers, nullptr, 2, 1);
        EXPECT_EQ(InkBounds(*bitmap), tk::TRect(5, 5, 45, 25));
    }
}

// An interface that is no SVG document root, handed out as a shape's SVG object.
class NotADocumentRoot final : public IvxInterface {};

TEST_F(SVGRenderTest, RefusesOtherShapesSVGObjectsAndBitmaps) {
    const auto renderer = TvxSVGShapeBVERender::CreateMem(1, 1);
    // A DrawingML shape lacks the SVG support interface, so it is refused before any drawing.
    EXPECT_EQ(MessageOf([&] { renderer->Render(NewEmptyValidDrawingMLShape(), AllLayers); }),
              "Shape does not support IvxShapeSVGObject");
    // A shape whose SVG object is something else.
    class Foreign final : public test::UnitShape, public IvxShapeSVGSupport {
      public:
        // The shape does support SVG, so the refusal below is about the object it returns, not
        // about the shape.
        IInterfacePtr GetSVGObject() override { return std::make_shared<NotADocumentRoot>(); }
    };
    const IvxShapePtr foreign = std::static_pointer_cast<IvxShape>(std::make_shared<Foreign>());
    EXPECT_EQ(MessageOf([&] { renderer->Render(foreign, AllLayers); }), "Unsupported SVG object");
    // A bare persistent object is not a bitmap kind the renderer can draw on.
    tk::TPersistent notABitmap;
    EXPECT_EQ(MessageOf([&] { TvxSVGShapeBVERender::CreateBitmap(notABitmap); }), "Unsupported Bitmap type.");
    // Its own bitmap is the size asked for; an empty one draws nothing and raises nothing.
    EXPECT_EQ(renderer->Bitmap().Width(), 1);
    EXPECT_NO_THROW(TvxSVGShapeBVERender::CreateMem(0, 0)->Render(AsShape(FShape), AllLayers));
}

} // namespace
} // namespace vx
