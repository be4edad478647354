// SVG documents as the kit's images and the SVG shapes both read them: which bytes make a document, the
// size its root gives, and drawing through a matrix with the view box stretched onto a rectangle.

#include "graphics/VX.SVGDocument.h"
#include "toolkit/FMX.Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace vx {
namespace {

// Draw clears the bitmap to Clear, so NothingDrawn compares every pixel against this value.
constexpr tk::TAlphaColor Red = 0xFFFF0000;
constexpr tk::TAlphaColor Clear = 0;

// Wraps attributes and body in an svg root with the SVG namespace; an empty body gives an empty
// root.
std::string Svg(const std::string& attributes, const std::string& body = {}) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

// The square fills its whole 10 x 10 view box, so every pixel inside the rectangle it is drawn
// onto should be Red.
const std::string RedSquare =
    Svg("viewBox=\"0 0 10 10\"", "<rect id=\"all\" width=\"10\" height=\"10\" fill=\"red\"/>");

// Holds a document and the Width, Height and view box its root should report. The name labels the
// instantiated test through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct SizeCase {
    const char* name;
    std::string svg;
    double width, height;
    tk::TRectF viewBox;
};

class SVGDocumentSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SVGDocumentSizeTest, ComesFromTheRootTheViewBoxAndPercentages) {
    const SizeCase& c = GetParam();
    const auto document = TvxSVGDocument::Load(c.svg);
    ASSERT_TRUE(document);
    EXPECT_NEAR(document->Width(), c.width, 1e-5);
    EXPECT_NEAR(document->Height(), c.height, 1e-5);
    EXPECT_NEAR(document->ViewBox().Left, c.viewBox.Left, 1e-5);
    EXPECT_NEAR(document->ViewBox().Top, c.viewBox.Top, 1e-5);
    EXPECT_NEAR(document->ViewBox().Right, c.viewBox.Right, 1e-5);
    EXPECT_NEAR(document->ViewBox().Bottom, c.viewBox.Bottom, 1e-5);
}

// Worked values: 1in is 96 px, and 2.54cm is also one inch, so 96. "50%" of a 40-wide view box is
// 20. "25%" of a 20-high one is 5. With no view box a percentage gives 0. The stroked rectangle
// spans -30 to 70 by -40 to 10. Half its 10-wide stroke widens each side by 5, to -35 to 75 by -45
// to 15, which is 110 x 60.
INSTANTIATE_TEST_SUITE_P(
    Roots, SVGDocumentSizeTest,
    testing::Values(
        SizeCase{"Pixels", Svg("width=\"24\" height=\"16\""), 24, 16, tk::TRectF(0, 0, 24, 16)},
        SizeCase{"ViewBoxOnly", Svg("viewBox=\"2 3 20 10\""), 20, 10, tk::TRectF(2, 3, 22, 13)},
        SizeCase{"SizeAndViewBox", Svg("width=\"48\" height=\"48\" viewBox=\"0 0 24 12\""), 48, 48,
                 tk::TRectF(0, 0, 24, 12)},
        SizeCase{"Units", Svg("width=\"1in\" height=\"2.54cm\""), 96, 96, tk::TRectF(0, 0, 96, 96)},
        SizeCase{"PercentOfTheViewBox", Svg("width=\"50%\" height=\"100%\" viewBox=\"0 0 40 20\""), 20, 20,
                 tk::TRectF(0, 0, 40, 20)},
        SizeCase{"PercentOnOneSide", Svg("width=\"10\" height=\"25%\" viewBox=\"0 0 40 20\""), 10, 5,
                 tk::TRectF(0, 0, 40, 20)},
        SizeCase{"PercentWithoutViewBox", Svg("width=\"50%\" height=\"30\""), 0, 30, tk::TRectF(0, 0, 0, 30)},
        SizeCase{"NothingGiven", Svg(""), 0, 0, tk::TRectF(0, 0, 0, 0)},
        // A root without a size of its own (its sides 100 % of nothing) takes the bounds of the ink.
        SizeCase{"ContentWhenNothingGiven", Svg("", "<rect x=\"30\" y=\"40\" width=\"100\" height=\"50\"/>"),
                 100, 50, tk::TRectF(30, 40, 130, 90)},
        SizeCase{"ContentWithItsStrokeBeyondTheOrigin",
                 Svg("", "<rect x=\"-30\" y=\"-40\" width=\"100\" height=\"50\" stroke=\"blue\" "
                         "stroke-width=\"10\"/>"),
                 110, 60, tk::TRectF(-35, -45, 75, 15)},
        SizeCase{"ContentWhenBothSidesArePercentages",
                 Svg("width=\"100%\" height=\"50%\"", "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"), 3,
                 4, tk::TRectF(1, 2, 4, 6)},
        SizeCase{"NoContentBoundsBesideASizeOfZero",
                 Svg("width=\"0\" height=\"0\"", "<rect width=\"10\" height=\"10\"/>"), 0, 0,
                 tk::TRectF(0, 0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused inputs are empty bytes, non-XML text, an unterminated tag, and a DOCTYPE declaring a
// SYSTEM entity. Each makes Load return no document.
TEST(SVGDocument, RefusesNoBytesTooManyBytesGateRefusalsAndNonsense) {
    EXPECT_FALSE(TvxSVGDocument::Load(""));
    EXPECT_FALSE(TvxSVGDocument::Load("not a document"));
    EXPECT_FALSE(TvxSVGDocument::Load(Svg("viewBox=\"0 0 10 10\"", "<rect")));
    EXPECT_FALSE(TvxSVGDocument::Load("<!DOCTYPE svg [<!ENTITY a SYSTEM \"b\">]>" + RedSquare));
    // The limit counts bytes, a comment's included; just within it parses.
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><!--";
    const std::string tail = "--><rect width=\"10\" height=\"10\"/></svg>";
    // The padding makes head, comment and tail exactly MaxSVGDocumentBytes long. One more space
    // pushes the document a byte past the limit.
    const std::string comment(MaxSVGDocumentBytes - head.size() - tail.size(), ' ');
    EXPECT_TRUE(TvxSVGDocument::Load(head + comment + tail));
    EXPECT_FALSE(TvxSVGDocument::Load(head + comment + " " + tail));
}

// A test may replace FSvg before calling Draw. Each Draw loads FSvg afresh and resets FBitmap to a
// clear 40 x 40, so draws do not accumulate.
class SVGDocumentDrawTest : public testing::Test {
  protected:
    // Draws RedSquare into a clear 40 x 40 bitmap.
    tk::TBitmap& Draw(const tk::TMatrix& matrix, double width, double height, const std::string& id = {}) {
        const auto document = TvxSVGDocument::Load(FSvg);
        EXPECT_TRUE(document);
        FBitmap.SetSize(40, 40);
        FBitmap.Clear(Clear);
        tk::TBitmapData data;
        // The document draws through the mapped data, and the bitmap is unmapped before Pixel
        // reads it.
        EXPECT_TRUE(FBitmap.Map(tk::TMapAccess::ReadWrite, data));
        document->Draw(data, matrix, width, height, id);
        FBitmap.Unmap(data);
        return FBitmap;
    }

    // Scans all 1600 pixels and stops at the first one that is not Clear.
    bool NothingDrawn() const {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (FBitmap.Pixel(x, y) != Clear) return false;
        return true;
    }

    std::string FSvg = RedSquare;
    tk::TBitmap FBitmap;
};

TEST_F(SVGDocumentDrawTest, StretchesTheViewBoxOntoTheRectangleThroughTheMatrix) {
    // 10 x 20 at (5, 5), scaled by 1.5: (7.5, 7.5) to (22.5, 37.5); the aspect is not kept.
    const tk::TBitmap& b =
        Draw(tk::TMatrix::CreateTranslation(5, 5) * tk::TMatrix::CreateScaling(1.5f, 1.5f), 10, 20);
    // (8, 8) and (21, 36) sit just inside the mapped corners. (6, 20), (23, 20) and (15, 38) sit
    // just left, right and below.
    EXPECT_EQ(b.Pixel(8, 8), Red);
    EXPECT_EQ(b.Pixel(21, 36), Red);
    EXPECT_EQ(b.Pixel(6, 20), Clear);
    EXPECT_EQ(b.Pixel(23, 20), Clear);
    EXPECT_EQ(b.Pixel(15, 38), Clear);
}

TEST_F(SVGDocumentDrawTest, AContentSizedDocumentStretchesItsInkOntoTheRectangle) {
    // The ink from (30, 40) to (50, 50) onto 20 x 10 at (5, 5); the element alone lands the same.
    FSvg = Svg("", "<rect id=\"r\" x=\"30\" y=\"40\" width=\"20\" height=\"10\" fill=\"red\"/>");
    // The ink maps at scale 1 onto x 5 to 25 and y 5 to 15. The two Red probes lie inside that
    // area; the others lie just left, right, below and above it.
    const std::tuple<int, int, tk::TAlphaColor> probes[] = {{6, 6, Red},     {24, 14, Red},   {4, 10, Clear},
                                                            {26, 10, Clear}, {10, 16, Clear}, {10, 4, Clear}};
    // An empty id draws the whole document and "r" draws that element alone. Both must land on the
    // same pixels.
    for (const std::string id : {"", "r"}) {
        const tk::TBitmap& b = Draw(tk::TMatrix::CreateTranslation(5, 5), 20, 10, id);
        for (const auto& [x, y, colour] : probes)
            EXPECT_EQ(b.Pixel(x, y), colour) << "element '" << id << "' at " << x << ", " << y;
    }
}

TEST_F(SVGDocumentDrawTest, OnlyTheElementAskedForWhenThereIsOne) {
    FSvg =
        Svg("viewBox=\"0 0 10 10\"", "<rect id=\"left\" width=\"5\" height=\"10\" fill=\"red\"/>"
                                     "<rect id=\"right\" x=\"5\" width=\"5\" height=\"10\" fill=\"red\"/>");
    // With the identity matrix the 10-unit view box is stretched by 4 onto 40 x 40. The left
    // rectangle covers x 0 to 20, and x 30 lies in the right one's area.
    const tk::TBitmap& b = Draw(tk::TMatrix(), 40, 40, "left");
    EXPECT_EQ(b.Pixel(10, 20), Red);
    EXPECT_EQ(b.Pixel(30, 20), Clear);
    // An unknown id falls back to the whole document, so the right half turns red. b refers to
    // FBitmap, so it shows this new draw.
    Draw(tk::TMatrix(), 40, 40, "missing");
    EXPECT_EQ(b.Pixel(30, 20), Red);
    const auto document = TvxSVGDocument::Load(FSvg);
    EXPECT_TRUE(document->HasElement("right"));
    // HasElement takes the bare id; a "#" prefix or an empty id matches nothing.
    EXPECT_FALSE(document->HasElement("#right"));
    EXPECT_FALSE(document->HasElement(""));
}

TEST_F(SVGDocumentDrawTest, RectanglesAndMatricesThatMapNothingDrawNothing) {
    // The rectangles are zero wide, negative in height, or NaN wide.
    for (const auto& [width, height] :
         {std::pair(0.0, 10.0), std::pair(10.0, -1.0), std::pair(double(NAN), 10.0)}) {
        Draw(tk::TMatrix(), width, height);
        EXPECT_TRUE(NothingDrawn()) << width << " x " << height;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The matrices collapse both axes, collapse one axis, scale by NaN, or translate by infinity.
    for (const tk::TMatrix& m :
         {tk::TMatrix::CreateScaling(0, 0), tk::TMatrix::CreateScaling(1, 0),
          tk::TMatrix::CreateScaling(nan, nan), tk::TMatrix::CreateTranslation(inf, 0)}) {
        Draw(m, 40, 40);
        EXPECT_TRUE(NothingDrawn()) << m.m11 << " " << m.m22 << " " << m.m31;
    }
    // A document whose view box has no area.
    FSvg = Svg("width=\"10\" height=\"0\"", "<rect width=\"10\" height=\"10\" fill=\"red\"/>");
    Draw(tk::TMatrix(), 40, 40);
    EXPECT_TRUE(NothingDrawn());
}

} // namespace
} // namespace vx
