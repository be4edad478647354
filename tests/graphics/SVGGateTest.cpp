// The gate before the SVG renderer: what it lets through, what it refuses and why, and the two pieces
// it reads embedded images with (data URLs decoded lazily, sizes from image headers).

#include "graphics/VX.DataURL.h"
#include "graphics/VX.ImageHeader.h"
#include "graphics/VX.SVGDocument.h"
#include "graphics/VX.SVGGate.h"
#include "runtime/Streams.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CostlyShapes.h"
#include "tests/support/HostileSVG.h"
#include "toolkit/FMX.Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vx {
namespace {

using test::Base64;
using test::ImageSVG;
using test::PNGOfZeros;
using test::Repeated;

// The root every document here opens: the SVG namespace and a 32 by 32 view box, against which the
// text and path caps below are measured.
const std::string Root = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">";

// The root and the body's defs count as elements too: ElementsAtTheCap's MaxSVGElements − 2 groups
// make MaxSVGElements in all, and one group more is refused.
std::string Svg(const std::string& body) {
    return Root + body + "</svg>";
}

// One run of `characters` letters at the default font size of 16; at that size scale(20) or a
// use's matrix(20 ...) makes 320, past the 256 the 32-unit view allows, as TextScaled and
// TextThroughAUse check.
std::string Text(size_t characters) {
    return "<text x=\"0\" y=\"20\">" + std::string(characters, 'a') + "</text>";
}

// The bytes Base64 encoded, with no parameter between the type and ;base64.
std::string Base64URL(const std::string& type, const std::string& bytes) {
    return "data:" + type + ";base64," + Base64(bytes);
}

// Low byte first, only the lowest `bytes` bytes of value: LittleEndian(10, 4) is 0A 00 00 00, and
// a value too large loses its high bytes.
std::string LittleEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i));
    return out;
}

// Headers only: the gate never reads further.
std::string JPEGHeader(int width, int height) {
    // The frame size is written high byte first, height before width, two bytes each, so sides
    // stop at 65,535: 20,000 is written 4E 20.
    const std::string app0 = "\xFF\xE0" + std::string("\x00\x10", 2) + "JFIF" + std::string(10, '\0');
    return "\xFF\xD8" + app0 + "\xFF\xC0" + std::string("\x00\x11\x08", 3) + char(height >> 8) +
           char(height) + char(width >> 8) + char(width) + std::string(12, '\x01');
}

// The chunk holds width and height minus one in three bytes each, so a side must be at least 1;
// HeaderOf(WebPHeader(300, 200)) reads 300 by 200 back.
std::string WebPHeader(int width, int height) {
    const std::string chunk = "VP8X" + LittleEndian(10, 4) + std::string(4, '\0') +
                              LittleEndian(width - 1, 3) + LittleEndian(height - 1, 3);
    // The RIFF size counts the WEBP tag and the 18-byte chunk after it: 4 + 18 = 22.
    return "RIFF" + LittleEndian(uint32_t(4 + chunk.size()), 4) + "WEBP" + chunk;
}

// An animation of `frames` frames of the screen's size, each with one empty data block.
std::string GIFAnimation(int width, int height, int frames) {
    // The screen's width and height, two bytes each, low byte first.
    std::string gif =
        "GIF89a" + LittleEndian(width, 2) + LittleEndian(height, 2) + std::string("\x00\x00\x00", 3);
    // Each frame is placed at 0,0 and covers the whole screen, so `frames` frames decode width ×
    // height × frames pixels: GIFAnimation(10, 10, 7) gives the 700 the ImageHeader test expects.
    for (int i = 0; i < frames; ++i)
        gif += "\x21\xF9" + std::string("\x04\x00\x0A\x00\x00\x00", 6) + "\x2C" + LittleEndian(0, 4) +
               LittleEndian(width, 2) + LittleEndian(height, 2) + std::string("\x00\x02\x01\x44\x00", 5);
    // One byte closes the stream after the last frame.
    return gif + "\x3B";
}

// The svg put into an image as a Base64 data URL, one level of nesting per call: NestedTwice is
// accepted, three levels are NestedTooDeep.
std::string Nested(const std::string& svg) {
    return ImageSVG(Base64URL("image/svg+xml", svg));
}

// One case: a document and the verdict CheckSVGDocument must give it; Name names the generated
// test.
struct GateCase {
    const char* Name;
    std::string Document;
    TvxSVGVerdict Verdict;
};

// Prints a case by its name instead of documents that can hold a megabyte of points or Base64,
// such as PointsAtTheCap's 262,144 four-character points.
void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.Name;
}

class SVGGateTest : public testing::TestWithParam<GateCase> {};

// Cast to int so that differing verdicts print as numbers.
TEST_P(SVGGateTest, GivesItsVerdict) {
    EXPECT_EQ(int(CheckSVGDocument(GetParam().Document)), int(GetParam().Verdict))
        << "verdicts in the enum's order";
}

using V = TvxSVGVerdict;

// TextOfOneRunAtTheCap holds 3,923 letters and one &amp;, which counts as one character: 3,924 by
// the weight given above it. Trailing NULs, a Latin-1 declaration, attribute lists without
// entities and declarations inside comments or sections all pass.
INSTANTIATE_TEST_SUITE_P(
    Accepted, SVGGateTest,
    testing::Values(
        GateCase{
            "Gradient",
            Svg("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#fff\"/></linearGradient>"
                "</defs><circle cx=\"16\" cy=\"16\" r=\"15\" fill=\"url(#g)\"/>"),
            V::Accepted},
        GateCase{"DocumentTypeWithoutSubset",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                 "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" +
                     Svg(""),
                 V::Accepted},
        GateCase{"EmptyInternalSubset", "<!DOCTYPE svg [ ]>" + Svg(""), V::Accepted},
        // As an old editor wrote it: an attribute list that defaults a namespace declaration.
        GateCase{"NamespaceDefaultedInTheSubset",
                 "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20010904//EN\"\n\"http://www.w3.org/TR/2001/"
                 "REC-SVG-20010904/DTD/svg10.dtd\"\n[\n <!ATTLIST svg\n  xmlns:xlink CDATA #FIXED "
                 "\"http://www.w3.org/1999/xlink\">\n]>\n" +
                     Svg(""),
                 V::Accepted},
        GateCase{"AttributeListsWithoutDefaults",
                 "<!DOCTYPE svg [<!-- no default --><!ATTLIST svg a CDATA #IMPLIED b (x|y) #REQUIRED c "
                 "NOTATION (n) #IMPLIED><!ATTLIST g xmlns CDATA 'http://www.w3.org/2000/svg'>]>" +
                     Svg(""),
                 V::Accepted},
        GateCase{"PaddedWithNULs", Svg("") + std::string(64, '\0'), V::Accepted},
        GateCase{"DeclarationsInCommentsAndCData",
                 Svg("<!-- <!ENTITY e \"x\"> --><style><![CDATA[ rect { fill: red } ]]></style>"),
                 V::Accepted},
        GateCase{"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Svg(""), V::Accepted},
        // n characters in one run of font size 1 weigh n * (1 + 2 / 32^2) + n * n / 250: 3,924 of them
        // 65,523.
        GateCase{"TextOfOneRunAtTheCap",
                 Svg("<text font-size=\"1\">" + std::string(3923, 'b') + "&amp;</text>"), V::Accepted},
        GateCase{"SmallTextOfManyRuns",
                 Svg("<text font-size=\"2\">" + Repeated("<tspan>" + std::string(10, 'W') + "</tspan>", 800) +
                     "</text>"),
                 V::Accepted},
        // 962 runs of 50 weigh 65,510, each run 8 more; a text of labels in lines of their own, as tutorial
        // pages hold.
        GateCase{"TextOfShortRunsAtTheCap",
                 Svg("<text font-size=\"1\">" +
                     Repeated("<tspan x=\"0\" dy=\"1\">" + std::string(50, 'l') + "</tspan>", 962) +
                     "</text>"),
                 V::Accepted},
        GateCase{"WordsThatAreNoURL",
                 Svg("<desc>data: none</desc><g aria-label=\"metadata:a,b\"/>" + Text(10)), V::Accepted},
        GateCase{"SmallPNG", ImageSVG(Base64URL("image/png", PNGOfZeros(64, 64))), V::Accepted},
        GateCase{
            "SmallPNGInAStyleSheet",
            Svg("<style>rect { fill: url( \"" + Base64URL("image/png", PNGOfZeros(4, 4)) + "\") }</style>"),
            V::Accepted},
        GateCase{"PercentEncodedNestedSVG",
                 ImageSVG("data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22&gt;&lt;rect "
                          "width='1' height='1'/&gt;%3C/svg%3E"),
                 V::Accepted},
        GateCase{"NestedTwice", Nested(Nested(Svg(Text(10)))), V::Accepted},
        GateCase{"EmptyDataURL", ImageSVG("data:,"), V::Accepted}),
    [](const auto& info) { return std::string(info.param.Name); });

// ImageUnderAFalseType declares GIF over PNG bytes, so sizes are read from the bytes and not the
// type; RunOfTextAndCData is 2,000 + 1,925 = 3,925 characters, one past the 3,924 accepted in one
// run; DataSpelledWithAReference spells the d of data with a character reference, which the gate
// reads expanded.
INSTANTIATE_TEST_SUITE_P(
    Refused, SVGGateTest,
    testing::Values(
        GateCase{"EntityExpansion", test::EntityExpansionSVG(), V::EntitiesTooLarge},
        GateCase{"ExternalEntityAfterAnAttributeList",
                 "<!DOCTYPE svg [<!ATTLIST svg a CDATA #IMPLIED><!ENTITY e SYSTEM \"x\">]>" + Svg(""),
                 V::EntityDeclaration},
        GateCase{"ParameterEntityReference", "<!DOCTYPE svg [ %p; ]>" + Svg(""), V::EntityDeclaration},
        // A default attribute reaches the renderer unseen in the tags.
        GateCase{"DefaultAttribute", "<!DOCTYPE svg [<!ATTLIST rect filter CDATA \"url(#f)\">]>" + Svg(""),
                 V::EntityDeclaration},
        GateCase{"ReferenceInANamespaceDefault",
                 "<!DOCTYPE svg [<!ATTLIST svg xmlns:a CDATA #FIXED \"&e;\">]>" + Svg(""),
                 V::EntityDeclaration},
        GateCase{"XIncludeDefaultedInTheSubset",
                 "<!DOCTYPE svg [<!ATTLIST svg xmlns:xi CDATA #FIXED \"http://www.w3.org/2001/XInclude\">]>" +
                     Svg(""),
                 V::XInclude},
        GateCase{"OpenInternalSubset", "<!DOCTYPE svg [<!ATTLIST svg xmlns:a CDATA #FIXED \"u\">",
                 V::Malformed},
        GateCase{"TagInTheSubset", "<!DOCTYPE svg [<!ATTLIST svg xmlns:a CDATA #FIXED \"u\">" + Svg(""),
                 V::EntityDeclaration},
        GateCase{"LowerCaseDeclaration", "<!doctype svg [<!entity e 'x'>]>" + Svg(""), V::EntityDeclaration},
        GateCase{"LongText", test::LongTextSVG(20000), V::TextTooLong},
        GateCase{"TextOfOneRunPastTheCap", Svg("<text font-size=\"1\">" + std::string(3925, 'b') + "</text>"),
                 V::TextTooLong},
        GateCase{"TextOfShortRunsPastTheCap",
                 Svg("<text font-size=\"1\">" + Repeated("<tspan>" + std::string(50, 'l') + "</tspan>", 963) +
                     "</text>"),
                 V::TextTooLong},
        // 8,000 letters of twice the view's size weigh 9 each.
        GateCase{"LargeTextPastTheCap",
                 Svg("<text font-size=\"64\">" +
                     Repeated("<tspan>" + std::string(10, 'W') + "</tspan>", 800) + "</text>"),
                 V::TextTooLong},
        // A comment or a section does not end a run.
        GateCase{"RunOfTextAndCData",
                 Svg("<text>" + std::string(2000, 'a') + "<!-- c --><![CDATA[" + std::string(1925, 'c') +
                     "]]></text>"),
                 V::TextTooLong},
        GateCase{"HugePNG", test::HugeEmbeddedPNGSVG(), V::ImageTooLarge},
        GateCase{"HugeJPEG", ImageSVG(Base64URL("image/jpeg", JPEGHeader(20000, 100))), V::ImageTooLarge},
        GateCase{"HugeWebP", ImageSVG(Base64URL("image/webp", WebPHeader(20000, 20000))), V::ImageTooLarge},
        GateCase{"ImageUnderAFalseType", ImageSVG(Base64URL("image/gif", PNGOfZeros(20000, 1))),
                 V::ImageTooLarge},
        GateCase{"ManyImages", Svg([] {
                     // One URL five times: 5 × 2,000 × 2,000 is 20,000,000 decoded pixels, the
                     // same total as ManyFrames' twenty frames of 1,000 by 1,000, and both are
                     // refused as ImagesTooLarge.
                     std::string images;
                     const std::string url = Base64URL("image/png", PNGOfZeros(2000, 2000));
                     for (int i = 0; i < 5; ++i)
                         images += "<image width=\"1\" height=\"1\" href=\"" + url + "\"/>";
                     return images;
                 }()),
                 V::ImagesTooLarge},
        GateCase{"ManyFrames", ImageSVG(Base64URL("image/gif", GIFAnimation(1000, 1000, 20))),
                 V::ImagesTooLarge},
        GateCase{"CutImage", ImageSVG(Base64URL("image/png", PNGOfZeros(4, 4).substr(0, 14))),
                 V::UnreadableEmbeddedData},
        GateCase{"UnknownData", ImageSVG("data:text/plain,hello"), V::UnreadableEmbeddedData},
        GateCase{"StyleSheetData",
                 "<?xml-stylesheet type=\"text/css\" href=\"data:text/css,rect{}\"?>" + Svg(""),
                 V::UnreadableEmbeddedData},
        GateCase{"NestedEntities", Nested(test::EntityExpansionSVG()), V::EntitiesTooLarge},
        GateCase{"NestedText",
                 Svg(Text(3000) + "<image href=\"" + Base64URL("image/svg+xml", Svg(Text(3000))) + "\"/>"),
                 V::TextTooLong},
        GateCase{"NestedTooDeep", Nested(Nested(Nested(Svg("")))), V::NestedTooDeep},
        GateCase{"XInclude",
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xi=\"http://www.w3.org/2001/XInclude\">"
                 "<text><xi:include href=\"data:text/plain,aaa\" parse=\"text\"/></text></svg>",
                 V::XInclude},
        GateCase{"DataSpelledWithAReference",
                 Svg("<style>rect { fill: url(&#100;ata:text/plain,x) }</style>"), V::UnreadableEmbeddedData},
        GateCase{"OlderXInclude",
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"http://www.w3.org/2003/XInclude\"/>",
                 V::XInclude},
        GateCase{"EBCDIC", std::string("\x4C\x6F\xA7\x94\x40", 5), V::NotPlainText},
        GateCase{"Gzip", std::string("\x1F\x8B\x08\x00", 4) + Svg(""), V::NotPlainText},
        GateCase{"UTF16", std::string("\xFF\xFE<\0s\0v\0g\0/\0>\0", 14), V::NotPlainText},
        GateCase{"UTF7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-svg/+AD4-", V::NotPlainText},
        GateCase{"OpenComment", Svg("<!-- never closed"), V::Malformed},
        GateCase{"UnquotedAttribute", "<svg width=10/>", V::Malformed}),
    [](const auto& info) { return std::string(info.param.Name); });

// One path of that many segments.
std::string PathOf(int segments, const std::string& attributes = "") {
    // Starting at 0,0, segments alternate to 1,1 and back, so they all lie on one short diagonal.
    std::string d = "M0 0";
    for (int i = 0; i < segments; ++i)
        d += i % 2 ? " L0 0" : " L1 1";
    // Attributes must start with a space; MarkersAtEveryVertex passes marker-mid, drawn at the 999
    // inner vertices of 1,000 segments, 100 rectangles each, 99,900 in all.
    return "<path" + attributes + " d=\"" + d + "\"/>";
}

// One path of that many segments, each across the view (of that length) and back.
std::string PathAcross(int segments, int length = 32) {
    // Horizontal segments from 0,0 out to `length` and back, all over the same line.
    const std::string there = " h" + std::to_string(length), back = " h-" + std::to_string(length);
    // An odd count ends with one more segment out: PathAcross(2049) is 1,024 pairs and one. At
    // 2,048 the pairs count 2,048 + 2,048 × 2,047 = 4,194,304, which is 2,048 squared; 2,049 makes
    // 4,198,401 and is refused.
    return "<path d=\"M0 0" + Repeated(there + back, size_t(segments / 2)) + (segments % 2 ? there : "") +
           "\"/>";
}

// A path of that many segments without length.
std::string PathOfPoints(int segments) {
    // Each l0 0 is a segment of no length at the start point, so these paths add segments and
    // nothing to cross: four of 262,144 are 1,048,576 segments and pass, one segment more is
    // PathsTooComplex.
    return "<path d=\"M1 1" + Repeated(" l0 0", size_t(segments)) + "\"/>";
}

// A rectangle drawn through a filter of these primitives.
std::string Filtered(const std::string& primitives) {
    // The filtered rectangle covers the whole 32 by 32 view, so each primitive works over all of
    // it.
    return Svg("<filter id=\"f\">" + primitives +
               "</filter><rect width=\"32\" height=\"32\" filter=\"url(#f)\"/>");
}

// At each cap and just past it; the view is 32 units wide, so text may be 256 units large.
INSTANTIATE_TEST_SUITE_P(
    Costs, SVGGateTest,
    testing::Values(
        GateCase{"ElementsAtTheCap", Svg("<defs>" + Repeated("<g/>", MaxSVGElements - 2) + "</defs>"),
                 V::Accepted},
        GateCase{"ElementsPastTheCap", Svg("<defs>" + Repeated("<g/>", MaxSVGElements - 1) + "</defs>"),
                 V::TooManyElements},
        GateCase{"UsesWithinTheCap", test::SVGUseFanOutOf(4, 10), V::Accepted},
        GateCase{"UsesPastTheCap", test::SVGUseFanOutOf(5, 10), V::TooManyInstances},
        GateCase{"MarkersAtEveryVertex",
                 Svg("<defs><marker id=\"m\">" + Repeated("<rect width=\"1\" height=\"1\"/>", 100) +
                     "</marker></defs>" + PathOf(1000, " marker-mid=\"url(#m)\"")),
                 V::TooManyInstances},
        GateCase{"ReferenceToItself", Svg("<g id=\"a\"><use href=\"#a\"/></g>"), V::Accepted},
        // n segments across the view and back lie over each other in the two cells of their length: they
        // count n + n (n - 1) pairs, 2,048 of them 4,194,304.
        GateCase{"PathAcrossAtTheCap", Svg(PathAcross(2048)), V::Accepted},
        GateCase{"PathAcrossPastTheCap", Svg(PathAcross(2049)), V::PathTooLong},
        GateCase{"CrossingPathPastTheCap", test::SVGPathOf(4097, true), V::PathTooLong},
        // Whatever the scale: the crossings are the same.
        GateCase{"PathScaledPastTheCap", Svg("<g transform=\"scale(4)\">" + PathAcross(2049, 8) + "</g>"),
                 V::PathTooLong},
        GateCase{"PathShrunkPastTheCap", Svg("<g transform=\"scale(0.01)\">" + PathAcross(2049) + "</g>"),
                 V::PathTooLong},
        GateCase{"PathOfAUseScaledPastTheCap",
                 Svg("<defs><g transform=\"scale(0.25)\"><path id=\"p\" d=\"M0 0" +
                     Repeated(" h8 h-8", 1449) + "\"/></g></defs><use href=\"#p\" transform=\"scale(4)\"/>"),
                 V::PathTooLong},
        GateCase{"ArcsOverEachOtherPastTheCap",
                 Svg("<path d=\"M0 0" + Repeated("a16 16 0 01 32 0a16 16 0 01-32 0", 1025) + "\"/>"),
                 V::PathTooLong},
        GateCase{"PolygonPastTheCap", Svg("<polygon points=\"" + Repeated("0,0 32,0 ", 1449) + "\"/>"),
                 V::PathTooLong},
        // A map's coast: many short segments cross little.
        GateCase{"PathOfShortSegments",
                 Svg("<path d=\"M0 0" + Repeated(" l0.01 0.01 l0.01 -0.01", 50000) + "\"/>"), V::Accepted},
        GateCase{"PointsAtTheCap", Svg("<polygon points=\"" + Repeated("1,2 ", 262144) + "\"/>"),
                 V::Accepted},
        GateCase{"PointsPastTheCap", Svg("<polygon points=\"" + Repeated("1,2 ", 262145) + "\"/>"),
                 V::PathTooLong},
        GateCase{"SegmentsAtTheCap", Svg(Repeated(PathOfPoints(262144), 4)), V::Accepted},
        GateCase{"SegmentsPastTheCap", Svg(Repeated(PathOfPoints(262144), 4) + PathOfPoints(1)),
                 V::PathsTooComplex},
        GateCase{"PathPairsAtTheCap", Svg(Repeated(PathAcross(1024), 4)), V::Accepted},
        GateCase{"PathPairsPastTheCap", Svg(Repeated(PathAcross(1024), 5)), V::PathsTooComplex},
        GateCase{"PathDrawnTwice",
                 Svg("<defs><path id=\"p\" d=\"M0 0" + Repeated(" H32 H0", 1024) +
                     "\"/></defs><use href=\"#p\"/><use href=\"#p\"/>"),
                 V::PathsTooComplex},
        // A dilation of a quarter of the view weighs 80 passes over the view at 512 pixels.
        GateCase{"FiltersAtTheCap", test::SVGFilterChainOf(1), V::Accepted},
        GateCase{"FiltersPastTheCap", test::SVGFilterChainOf(2), V::TooManyFilters},
        // A blur of a small element weighs what applying it costs over the view, 0.18 passes.
        GateCase{"FilterAppliedByManyElements",
                 Svg("<filter id=\"f\"><feGaussianBlur stdDeviation=\"1\"/></filter>" +
                     Repeated("<rect width=\"1\" height=\"1\" filter=\"url(#f)\"/>", 750)),
                 V::TooManyFilters},
        // An icon's drop shadows: 51 of 5 passes each.
        GateCase{"ManyDropShadows",
                 Svg(Repeated("<filter id=\"s\"><feOffset dy=\"1\" in=\"SourceAlpha\"/><feGaussianBlur "
                              "stdDeviation=\"0.5\"/><feComposite operator=\"out\" in2=\"SourceAlpha\"/>"
                              "<feColorMatrix values=\"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.2 0\"/></filter>"
                              "<rect width=\"1\" height=\"1\" filter=\"url(#s)\"/>",
                              51)),
                 V::Accepted},
        // Each of a radius of two views weighs 8 * (1 + 4)^2 / 1.5^2, 88.9.
        GateCase{"DilationsOfALargeRadius",
                 Filtered(Repeated("<feMorphology operator=\"dilate\" radius=\"64\"/>", 6)),
                 V::TooManyFilters},
        GateCase{"DashesAtTheCap", Svg("<path d=\"M0 0 L500000 0\" stroke-dasharray=\"0.25 0.25\"/>"),
                 V::Accepted},
        GateCase{"DashesPastTheCap", Svg("<path d=\"M0 0 L500001 0\" stroke-dasharray=\"0.25 0.25\"/>"),
                 V::TooManyDashes},
        GateCase{"DashesOfAStyle", Svg("<path d=\"M0 0 h600000\" style=\"stroke-dasharray: 0.25 0.25\"/>"),
                 V::TooManyDashes},
        GateCase{"DashesOfAStyleSheet",
                 Svg("<style>path { stroke-dasharray: 0.5 }</style><path d=\"M0 0 L1000 0 l0 -999001\"/>"),
                 V::TooManyDashes},
        GateCase{"DashedLargeText", test::SVGDashedTextOf(20000, 0.5), V::TooManyDashes},
        GateCase{"DashedText", test::SVGDashedTextOf(64, 0.5), V::Accepted},
        GateCase{"LettersOutsideADashPattern",
                 Svg("<path d=\"M0 0 h32\" stroke-dasharray=\"0.01\"/>" +
                     Repeated("<text font-size=\"16\">" + std::string(100, 'a') + "</text>", 10)),
                 V::Accepted},
        GateCase{"LettersInADashPatternOfAGroup",
                 Svg("<g style=\"stroke-dasharray: 0.01\"><text font-size=\"16\">" + std::string(100, 'a') +
                     "</text></g>"),
                 V::TooManyDashes},
        GateCase{"TextAtTheViewCap", Svg("<text font-size=\"256\">a</text>"), V::Accepted},
        GateCase{"TextPastTheViewCap", Svg("<text font-size=\"257\">a</text>"), V::TextTooLarge},
        GateCase{"UnusedLargeText", Svg("<defs><text id=\"t\" font-size=\"9999\">a</text></defs>"),
                 V::Accepted},
        GateCase{"TextScaled", Svg("<g transform=\"translate(1 1) scale(20)\"><text>a</text></g>"),
                 V::TextTooLarge},
        GateCase{"TextInRelativeSizes",
                 Svg("<g font-size=\"4em\"><text style=\"font-size:500%\">a</text></g>"), V::TextTooLarge},
        GateCase{
            "TextThroughAUse",
            Svg("<defs><text id=\"t\">a</text></defs><use href=\"#t\" transform=\"matrix(20 0 0 20 0 0)\"/>"),
            V::TextTooLarge},
        GateCase{"TextOfAStyleSheet", Svg("<style>text { font: bold 300px serif }</style><text>a</text>"),
                 V::TextTooLarge},
        GateCase{
            "TextInAViewBox",
            Svg("<svg viewBox=\"0 0 1 1\" width=\"32\" height=\"32\"><text font-size=\"9\">a</text></svg>"),
            V::TextTooLarge},
        GateCase{"TextDrawnManyTimes",
                 Svg("<defs><text id=\"t\">" + std::string(3000, 'a') + "</text></defs>" +
                     Repeated("<use href=\"#t\"/>", 2)),
                 V::TextTooLong}),
    [](const auto& info) { return std::string(info.param.Name); });

// A kernel of that many numbers, with the order given by that attribute unless order is empty.
std::string Convolution(const std::string& order, size_t numbers,
                        const std::string& orderAttribute = "order") {
    // `numbers` ones separated by spaces; one is written even when numbers is 0.
    std::string kernel = "1";
    for (size_t i = 1; i < numbers; ++i)
        kernel += " 1";
    // With an empty order no attribute is written and the default order 3, nine numbers, holds.
    // Accepted kernels keep rows × columns at 400 (20 by 20, 400 by 1); 21 by 20 is 420 and
    // refused, as is any count that differs from the order's product, such as 403 against "3,
    // 134".
    return "<feConvolveMatrix" + (order.empty() ? "" : " " + orderAttribute + "=\"" + order + "\"") +
           " kernelMatrix=\"" + kernel + "\"/>";
}

// numOctaves goes in as written, so spellings such as 1e5, which is 100,000, reach the gate.
std::string Turbulence(const std::string& octaves) {
    return "<feTurbulence baseFrequency=\"0.05\" numOctaves=\"" + octaves + "\"/>";
}

// Numbers the renderer cannot take; it aborts the process on each refused kernel here.
std::vector<GateCase> FilterCases() {
    // Shared by the verdict suite and the drawing suite below, so every case here is both judged
    // and drawn in a child; OrderSpelledByReferences reads 2&#x31; as 21 with 441 numbers.
    return {
        {"KernelAtTheCap", Filtered(Convolution("20", 400)), V::Accepted},
        {"KernelOfOneRowAtTheCap", Filtered(Convolution("400 1", 400)), V::Accepted},
        {"KernelOfTheDefaultOrder", Filtered(Convolution("", 9)), V::Accepted},
        {"KernelPastTheCap", Filtered(Convolution("21", 441)), V::BadConvolutionKernel},
        {"KernelOfTwoSidesPastTheCap", Filtered(Convolution("21 20", 420)), V::BadConvolutionKernel},
        {"KernelLongerThanTheDefaultOrder", Filtered(Convolution("", 401)), V::BadConvolutionKernel},
        {"KernelShorterThanItsOrder", Filtered(Convolution("21", 400)), V::BadConvolutionKernel},
        {"KernelLongerThanItsOrder", Filtered(Convolution("3, 134", 403)), V::BadConvolutionKernel},
        {"OrderNotAnInteger", Filtered(Convolution("2.5", 4)), V::BadConvolutionKernel},
        {"OrderSpelledByReferences", Filtered(Convolution("2&#x31;", 441)), V::BadConvolutionKernel},
        // Not the order the renderer takes: it keeps 3 by 3.
        {"OrderInAnotherNamespace", Filtered(Convolution("20", 400, "xmlns:o=\"urn:o\" o:order")),
         V::BadConvolutionKernel},
        {"KernelOfAFilterNotApplied",
         Svg("<defs><filter id=\"f\">" + Convolution("21", 441) + "</filter></defs>"),
         V::BadConvolutionKernel},
        {"KernelInAnEmbeddedDocument", Svg(Nested(Filtered(Convolution("21", 441)))),
         V::BadConvolutionKernel},
        {"OctavesAtTheCap", Filtered(Turbulence("16")), V::Accepted},
        {"OctavesPastTheCap", Filtered(Turbulence("17")), V::TooManyOctaves},
        {"OctavesWithAnExponent", Filtered(Turbulence("1e5")), V::TooManyOctaves},
    };
}

INSTANTIATE_TEST_SUITE_P(Filters, SVGGateTest, testing::ValuesIn(FilterCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The same cases as SVGGateTest, drawn instead of judged.
class SVGGateDrawTest : public SVGGateTest {};

// The renderer panics past the gate in the process that draws: each document is loaded and drawn in a
// child of its own.
TEST_P(SVGGateDrawTest, WhatTheGateLetsThroughDrawsWithoutAborting) {
    const std::string document = GetParam().Document;
    test::TChildProcess child([&](const test::TChildChannel&) {
        // With no document there is nothing to draw, which counts as success; only loaded
        // documents reach the renderer.
        const std::unique_ptr<TvxSVGDocument> svg = TvxSVGDocument::Load(document);
        if (!svg) return 0;
        tk::TBitmap bitmap;
        bitmap.SetSize(64, 64);
        tk::TBitmapData pixels;
        // Exit code 2 tells a failed mapping apart from a drawing that goes wrong.
        if (!bitmap.Map(tk::TMapAccess::ReadWrite, pixels)) return 2;
        // Drawn at 64 by 64 with no transform; a renderer that aborts ends the child without the
        // exit code 0.
        svg->Draw(pixels, tk::TMatrix::Identity(), 64, 64);
        bitmap.Unmap(pixels);
        return 0;
    });
    ASSERT_GT(child.Pid(), 0);
    // Anything but an exit code of 0 within two minutes fails the case.
    EXPECT_EQ(child.WaitWithin(std::chrono::minutes(2)), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Filters, SVGGateDrawTest, testing::ValuesIn(FilterCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each prefix in a block of its own size, so that a read past the end shows under AddressSanitizer.
// A cut inside markup (embedded data included) is never accepted; one in text may be.
TEST(SVGGateCuts, EveryPrefixIsJudgedWithinItsBytes) {
    // A comment, a CDATA section, an entity reference and three embedded images, JPEG, GIF and
    // SVG, so cuts fall inside each kind of markup and data.
    const std::string document =
        "<?xml version=\"1.0\"?>" +
        Svg("<!-- c --><style><![CDATA[a{}]]></style><text>t&amp;</text><image href=\"" +
            Base64URL("image/jpeg", JPEGHeader(8, 8)) + "\"/><image href=\"" +
            Base64URL("image/gif", GIFAnimation(4, 4, 2)) + "\"/><image href=\"" +
            Base64URL("image/svg+xml", Svg("<rect/>")) + "\"/>");
    // The whole document must pass first, or refused prefixes would prove nothing.
    ASSERT_EQ(CheckSVGDocument(document), V::Accepted);
    for (size_t size = 0; size < document.size(); ++size) {
        // An exact-size heap block for each prefix, size 0 included, so any read past the last
        // byte leaves the block.
        const auto block = std::make_unique<char[]>(size);
        std::copy_n(document.data(), size, block.get());
        const std::string_view prefix(block.get(), size);
        // The last < after the last > puts the cut inside a tag, declaration, comment or section:
        // "<svg vie" has < at 0 and no >.
        const size_t open = prefix.rfind('<'), close = prefix.rfind('>');
        const bool insideMarkup =
            open != std::string_view::npos && (close == std::string_view::npos || close < open);
        if (insideMarkup) {
            EXPECT_NE(CheckSVGDocument(prefix), V::Accepted) << "cut at " << size;
        } else {
            // A cut in text may be accepted or not; the call is made so that AddressSanitizer
            // watches its reads.
            CheckSVGDocument(prefix);
        }
    }
}

TEST(DataURL, DecodesPercentEscapesThenBase64AsFarAsAsked) {
    // Scheme and base64 in capitals, a percent escape inside the Base64, whitespace in it, and
    // text after the padding.
    const auto url = ParseDataURL("DATA:image/png;BASE64,aGVs%62G8g\n d29y bGQ=ignored");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->MediaType, "image/png");
    EXPECT_TRUE(url->Base64);
    // %62 becomes b before Base64 decoding, whitespace is skipped, and nothing after the = is
    // decoded.
    EXPECT_EQ(DecodeDataURL(*url), "hello world");
    // The decoder reads as asked: three bytes give the first three of the text.
    TvxDataURLDecoder decoder(*url);
    uint8_t first[3];
    ASSERT_TRUE(decoder.Read(first, 3));
    EXPECT_EQ(std::string(first, first + 3), "hel");

    // A plain URL: %20 becomes a space, and the incomplete %2 at the end stays as written.
    const auto plain = ParseDataURL("data:,a%20b%2");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->Base64);
    EXPECT_EQ(DecodeDataURL(*plain), "a b%2");
    // Without a comma, or under another scheme, there is no data URL.
    EXPECT_FALSE(ParseDataURL("data:no comma"));
    EXPECT_FALSE(ParseDataURL("http://example.invalid/a,b"));
}

TvxImageHeader HeaderOf(const std::string& bytes) {
    // The reader points into bytes, which outlives it within this call.
    TvxSpanReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return ReadImageHeader(reader);
}

TEST(ImageHeader, SizesOfEncodedImages) {
    // A 6 by 4 picture of one colour, written by the toolkit's own encoders, so the header reader
    // is checked against real files as well as the hand-built headers above.
    tk::TBitmap picture(6, 4);
    picture.Clear(0xFF336699);
    for (const char* extension : {".png", ".jpg", ".gif"}) {
        TBytesStream stream;
        ASSERT_TRUE(tk::TBitmapCodecManager::SaveToStream(stream, picture, extension, 90)) << extension;
        const TBytes bytes = stream.Bytes();
        const TvxImageHeader header = HeaderOf(std::string(bytes.begin(), bytes.end()));
        EXPECT_TRUE(header.Readable()) << extension;
        EXPECT_EQ(header.Width, 6) << extension;
        EXPECT_EQ(header.Height, 4) << extension;
        // One frame of 6 × 4 is 24 decoded pixels.
        EXPECT_EQ(header.DecodedPixels, 24) << extension;
    }
    const TvxImageHeader webp = HeaderOf(WebPHeader(300, 200));
    EXPECT_EQ(webp.Format, TvxImageFormat::WebP);
    EXPECT_EQ(webp.Width, 300);
    EXPECT_EQ(webp.Height, 200);
    // Seven frames of 10 by 10 decode to 700 pixels.
    EXPECT_EQ(HeaderOf(GIFAnimation(10, 10, 7)).DecodedPixels, 700);
    // A PNG signature with nothing after it, and the bytes below, give no readable header.
    EXPECT_FALSE(HeaderOf("\x89PNG\r\n\x1A\n").Readable());
    EXPECT_FALSE(HeaderOf("BM not one of them").Readable());
}

} // namespace
} // namespace vx
