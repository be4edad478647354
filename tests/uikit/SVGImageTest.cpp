/*
 * Tests of TvxSVGImage: the size, aspect ratio and view box taken from a document's root,
 * rendering into bitmaps checked by pixel probes, drawing a single element chosen by id, refusing
 * bad render sizes, copying and streaming, and refusing documents that are malformed or too costly
 * to draw. Geometry, rendering, size and refusal cases are each a table struct fed to a
 * parameterised test and named by their name field or index. The last fixture writes a real PNG
 * and stylesheet to a temporary folder and checks that documents pointing at them draw nothing
 * from them.
 */
#include "UikitTestSupport.h"
#include "graphics/VX.Bitmap.h"
#include "tests/support/HostileSVG.h"
#include "tests/support/TempDir.h"
#include "uikit/VX.SVGImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace vx {
namespace {

using namespace vx::test;

// The expected view box is left, top, right, bottom: a viewBox of "0.4 0.4 10.2 10.2" gives right
// and bottom 10.6.
struct GeometryCase {
    const char* name;
    std::string svg;
    int width, height;
    double aspect;
    tk::TRectF viewBox;
};

class SVGGeometryTest : public testing::TestWithParam<GeometryCase> {};

// One parsed document is checked for width, height, aspect, view box edges and Size.
TEST_P(SVGGeometryTest, SizesComeFromTheViewBoxOrTheRoot) {
    const auto& c = GetParam();
    TvxSVGImage image;
    image.SetSVG(c.svg);
    EXPECT_FALSE(image.Empty());
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    EXPECT_DOUBLE_EQ(image.AspectRatio(), c.aspect);
    const tk::TRectF box = image.ViewBox();
    EXPECT_NEAR(box.Left, c.viewBox.Left, 1e-5);
    EXPECT_NEAR(box.Top, c.viewBox.Top, 1e-5);
    EXPECT_NEAR(box.Right, c.viewBox.Right, 1e-5);
    EXPECT_NEAR(box.Bottom, c.viewBox.Bottom, 1e-5);
    // Size is the same width and height as floats.
    EXPECT_EQ(image.Size(), tk::TPointF(float(c.width), float(c.height)));
}

// The namespace attribute every hand-built root below carries.
const char* Ns = "xmlns=\"http://www.w3.org/2000/svg\"";

INSTANTIATE_TEST_SUITE_P(
    Documents, SVGGeometryTest,
    testing::Values(
        GeometryCase{"NoViewBox", std::string("<svg ") + Ns + " width=\"24\" height=\"16\"/>", 24, 16, 1.5,
                     tk::TRectF(0, 0, 24, 16)},
        GeometryCase{"ViewBoxOnly", RedBlueSVG(), 20, 10, 2.0, tk::TRectF(0, 0, 20, 10)},
        GeometryCase{"Inches", std::string("<svg ") + Ns + " width=\"1in\" height=\"0.5in\"/>", 96, 48, 2.0,
                     tk::TRectF(0, 0, 96, 48)},
        // Each edge is rounded before the difference.
        GeometryCase{"FractionalViewBox", std::string("<svg ") + Ns + " viewBox=\"0.4 0.4 10.2 10.2\"/>", 11,
                     11, 1.0, tk::TRectF(0.4f, 0.4f, 10.6f, 10.6f)},
        // Halves round to even: 10.5 to 10, 12.5 to 12.
        GeometryCase{"HalfPixelViewBox", std::string("<svg ") + Ns + " viewBox=\"0 0 10.5 12.5\"/>", 10, 12,
                     10.5 / 12.5, tk::TRectF(0, 0, 10.5f, 12.5f)},
        // Sides beyond int are held to its range.
        GeometryCase{"HugeSides", std::string("<svg ") + Ns + " width=\"1e12\" height=\"2e12\"/>",
                     std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0.5,
                     tk::TRectF(0, 0, 1e12f, 2e12f)},
        GeometryCase{"ZeroHeight", std::string("<svg ") + Ns + " width=\"10\" height=\"0\"/>", 10, 0, 1.0,
                     tk::TRectF(0, 0, 10, 0)},
        GeometryCase{"Percentages",
                     std::string("<svg ") + Ns + " width=\"50%\" height=\"100%\" viewBox=\"0 0 40 20\"/>", 40,
                     20, 1.0, tk::TRectF(0, 0, 40, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

// A target size, whether the aspect is kept, and probes as x, y and the colour expected there.
struct ProbeCase {
    const char* name;
    std::string svg;
    int width, height;
    bool keepAspect;
    std::vector<std::tuple<int, int, tk::TAlphaColor>> probes;
};

class SVGRenderTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(SVGRenderTest, ProbesGiveTheDocumentsColours) {
    const auto& c = GetParam();
    TvxSVGImage image;
    image.SetSVG(c.svg);
    auto bitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    // The bitmap is resized to exactly the requested size, as the asserts check, whatever the fit.
    image.RenderToBitmap(*bitmap, c.width, c.height, c.keepAspect);
    ASSERT_EQ(bitmap->Width(), c.width);
    ASSERT_EQ(bitmap->Height(), c.height);
    for (const auto& [x, y, color] : c.probes)
        EXPECT_EQ(bitmap->Pixel(x, y), color) << "at " << x << "," << y;
}

// With a 20 by 10 document, whose left half is red and right half blue: fitted into 40 by 40 it
// takes a 40 by 20 band on rows 10..29, so rows 5 and 34 are clear; in 64 by 16 it takes 32 by 16
// on columns 16..47; stretched to 32 by 32 the halves meet at column 16, and at 40 by 20 at column
// 20.
INSTANTIATE_TEST_SUITE_P(
    SizesAndScales, SVGRenderTest,
    testing::Values(
        // At 1x the edge between the halves is sharp: no blended column.
        ProbeCase{
            "OneToOne", RedBlueSVG(), 20, 10, true, {{0, 0, Red}, {9, 5, Red}, {10, 5, Blue}, {19, 9, Blue}}},
        ProbeCase{
            "Fitted",
            RedBlueSVG(),
            40,
            40,
            true,
            {{5, 20, Red}, {35, 20, Blue}, {20, 5, Clear}, {20, 34, Clear}, {19, 10, Red}, {20, 29, Blue}}},
        ProbeCase{"FittedTall",
                  RedBlueSVG(),
                  64,
                  16,
                  true,
                  {{15, 8, Clear}, {48, 8, Clear}, {16, 8, Red}, {47, 8, Blue}}},
        ProbeCase{"Stretched",
                  RedBlueSVG(),
                  32,
                  32,
                  false,
                  {{0, 0, Red}, {15, 31, Red}, {16, 0, Blue}, {31, 31, Blue}}},
        // The document's own alignment does not change the fit.
        ProbeCase{"SliceStillFitted",
                  RedBlueSVG("preserveAspectRatio=\"xMinYMin slice\""),
                  40,
                  40,
                  true,
                  {{5, 20, Red}, {35, 20, Blue}, {20, 5, Clear}, {20, 34, Clear}}},
        ProbeCase{"NoneStillFitted",
                  RedBlueSVG("preserveAspectRatio=\"none\""),
                  40,
                  40,
                  true,
                  {{20, 5, Clear}, {5, 20, Red}}},
        ProbeCase{"TwoX", RedBlueSVG(), 40, 20, true, {{19, 10, Red}, {20, 10, Blue}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the element with id "right" is drawn, so the left half stays clear.
TEST(SVGImageTest, RootIDDrawsOnlyThatElement) {
    TvxSVGImage image;
    image.SetSVG(RedBlueSVG());
    tk::TBitmap bitmap;
    image.SetRootID("right");
    image.RenderToBitmap(bitmap, 20, 10, true);
    EXPECT_EQ(bitmap.Pixel(5, 5), Clear);
    EXPECT_EQ(bitmap.Pixel(15, 5), Blue);
    // An id the document lacks leaves the whole document selected.
    image.SetRootID("nowhere");
    image.RenderToBitmap(bitmap, 20, 10, true);
    EXPECT_EQ(bitmap.Pixel(5, 5), Red);
}

struct SizeCase {
    int width, height;
    int expectedWidth, expectedHeight;
};

class SVGRenderSizeTest : public testing::TestWithParam<SizeCase> {};

// A zero side keeps the bitmap at the requested size; a negative side or one above MaxPictureSize
// leaves it 0 by 0. In every case nothing is drawn.
TEST_P(SVGRenderSizeTest, ZeroNegativeOrHugeDrawNothing) {
    const auto& c = GetParam();
    TvxSVGImage image;
    image.SetSVG(RedBlueSVG());
    // Starting at 5 by 5 makes any resize, or the lack of one, visible.
    tk::TBitmap bitmap(5, 5);
    image.RenderToBitmap(bitmap, c.width, c.height, true);
    EXPECT_EQ(bitmap.Width(), c.expectedWidth);
    EXPECT_EQ(bitmap.Height(), c.expectedHeight);
    EXPECT_TRUE(AllTransparent(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SVGRenderSizeTest,
                         testing::Values(SizeCase{0, 10, 0, 10}, SizeCase{10, 0, 10, 0},
                                         SizeCase{-1, 10, 0, 0}, SizeCase{10, -5, 0, 0},
                                         SizeCase{MaxPictureSize + 1, 4, 0, 0}, SizeCase{4, 1 << 30, 0, 0}));

// The trailing "\r\n\n" must survive Assign and a save and load unchanged, byte for byte.
TEST(SVGImageTest, AssignCopiesTextAndRootAndStreamsKeepTheBytes) {
    TvxSVGImage source;
    const std::string text = RedBlueSVG() + "\r\n\n";
    source.SetSVG(text);
    source.SetRootID("left");
    TvxSVGImage copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.SVG(), text);
    EXPECT_EQ(copy.RootID(), "left");
    TBytesStream stream;
    copy.SaveToStream(stream);
    stream.SetPosition(0);
    TvxSVGImage loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.SVG(), text);
    tk::TBitmap foreign;
    // Assign from a type other than an SVG image throws EConvertError.
    EXPECT_THROW(copy.Assign(&foreign), EConvertError);
}

// With the keepAspect argument left out, the render still fits: row 5 at x 20 is outside the 40 by
// 20 band.
TEST(SVGImageTest, RenderIntoAnotherPersistentKeepsTheAspect) {
    TvxSVGImage image;
    image.SetSVG(RedBlueSVG());
    tk::TBitmap dest;
    image.RenderToBitmap(dest, 40, 40);
    ASSERT_EQ(dest.Width(), 40);
    EXPECT_EQ(dest.Pixel(20, 5), Clear);
    EXPECT_EQ(dest.Pixel(5, 20), Red);
}

struct RefusedCase {
    const char* name;
    std::string svg;
};

class SVGRefusedTest : public testing::TestWithParam<RefusedCase> {};

// A refused document is Empty and has aspect 1.0; rendering still sizes the bitmap to 16 by 16 but
// leaves it transparent.
TEST_P(SVGRefusedTest, IsEmptyAndDrawsNothing) {
    TvxSVGImage image;
    image.SetSVG(GetParam().svg);
    EXPECT_TRUE(image.Empty());
    EXPECT_DOUBLE_EQ(image.AspectRatio(), 1.0);
    tk::TBitmap bitmap;
    image.RenderToBitmap(bitmap, 16, 16, true);
    EXPECT_EQ(bitmap.Width(), 16);
    EXPECT_TRUE(AllTransparent(bitmap));
}

// Wraps one red rect in `levels` nested groups; 100000 levels are used below.
std::string DeeplyNested(int levels) {
    std::string svg = std::string("<svg ") + Ns + " viewBox=\"0 0 10 10\">";
    for (int i = 0; i < levels; ++i)
        svg += "<g>";
    svg += "<rect width=\"10\" height=\"10\" fill=\"red\"/>";
    for (int i = 0; i < levels; ++i)
        svg += "</g>";
    return svg + "</svg>";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SVGRefusedTest,
    testing::Values(RefusedCase{"NoText", ""}, RefusedCase{"NotXML", "this is not an image"},
                    RefusedCase{"Truncated", RedBlueSVG().substr(0, RedBlueSVG().size() / 2)},
                    RefusedCase{"NotSVG", "<html><body/></html>"},
                    RefusedCase{"Nested100000", DeeplyNested(100000)},
                    // Each costs gigabytes or tens of seconds to draw unless refused before the renderer.
                    RefusedCase{"EntityExpansion", test::EntityExpansionSVG()},
                    RefusedCase{"LongText", test::LongTextSVG(20000)},
                    RefusedCase{"HugeEmbeddedPNG", test::HugeEmbeddedPNGSVG()},
                    RefusedCase{"Huge", std::string("<svg ") + Ns + " viewBox=\"0 0 10 10\"><!--" +
                                            std::string(MaxSVGDocumentBytes, ' ') +
                                            "--><rect width=\"10\" height=\"10\"/></svg>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SVGImageTest, EmbeddedImagesWithinTheBoundsAreDrawn) {
    TvxSVGImage image;
    image.SetSVG(test::ImageSVG("data:image/png;base64," + test::Base64(test::PNGOfZeros(10, 10))));
    tk::TBitmap bitmap;
    image.RenderToBitmap(bitmap, 16, 16, true);
    EXPECT_EQ(bitmap.Pixel(8, 8), 0xFF000000u);
}

// Nine entities, each ten references to the one before, so &lol9; would expand to 10^9 copies of
// "lol", about three billion characters.
TEST(SVGImageTest, BillionLaughsIsNeitherExpandedNorDrawn) {
    std::string svg = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY lol \"lol\">";
    std::string previous = "lol";
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "lol" + std::to_string(i);
        svg += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k)
            svg += "&" + previous + ";";
        svg += "\">";
        previous = name;
    }
    svg +=
        "]><svg " + std::string(Ns) +
        " viewBox=\"0 0 100 100\"><text x=\"0\" y=\"50\" font-size=\"40\" fill=\"red\">&lol9;</text></svg>";
    TvxSVGImage image;
    image.SetSVG(svg);
    tk::TBitmap bitmap;
    image.RenderToBitmap(bitmap, 64, 64, true);
    // Transparent everywhere: the text was neither expanded nor drawn.
    EXPECT_TRUE(AllTransparent(bitmap));
}

// SetUp writes a red PNG and a stylesheet making rects green, so either one showing in a render
// would prove it was read.
class SVGExternalReferenceTest : public testing::Test {
  protected:
    void SetUp() override {
        tk::TBitmap red(10, 10);
        red.Clear(Red);
        FImagePath = FDir / "red.png";
        red.SaveToFile(FImagePath);
        FStylePath = FDir / "green.css";
        std::ofstream(FStylePath) << "rect { fill: #00ff00; }";
    }

    // Renders at 10 by 10 with the aspect not kept, so the drawing fills the bitmap.
    static std::unique_ptr<tk::TBitmap> Render(const std::string& svg) {
        TvxSVGImage image;
        image.SetSVG(svg);
        auto bitmap = std::make_unique<tk::TBitmap>();
        image.RenderToBitmap(*bitmap, 10, 10, false);
        return bitmap;
    }

    test::TempDir FDir;
    std::string FImagePath, FStylePath;
};

TEST_F(SVGExternalReferenceTest, ImagesFromFilesAreNotRead) {
    // Tries a file URL, an absolute path and a bare relative name, each given as both href and
    // xlink:href.
    for (const std::string& href : {"file://" + FImagePath, FImagePath, std::string("red.png")}) {
        const auto bitmap = Render(std::string("<svg ") + Ns +
                                   " xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 10 10\">"
                                   "<image width=\"10\" height=\"10\" href=\"" +
                                   href + "\" xlink:href=\"" + href + "\"/></svg>");
        EXPECT_TRUE(AllTransparent(*bitmap)) << href;
    }
}

TEST_F(SVGExternalReferenceTest, ExternalStylesheetsAreNotRead) {
    // The stylesheet is referenced twice, by a processing instruction and by @import; the rect
    // staying blue shows neither was read.
    const auto bitmap =
        Render("<?xml-stylesheet type=\"text/css\" href=\"file://" + FStylePath + "\"?><svg " + Ns +
               " viewBox=\"0 0 10 10\"><style>@import url(\"file://" + FStylePath +
               "\");</style><rect width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>");
    EXPECT_EQ(bitmap->Pixel(5, 5), Blue);
}

} // namespace
} // namespace vx
