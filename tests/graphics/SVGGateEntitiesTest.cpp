// Entities and embedded fonts through the gate: Illustrator's plain entities (namespaces, styles,
// labels) let through with their references read expanded, and drawn as librsvg draws them; nested,
// external and parameter entities, values with markup or references, and expansions past the cap
// refused; fonts in style sheets let through and counted by their bytes; data URLs read with their CSS
// escapes replaced, as the style parser reads them.

#include "graphics/VX.SVGDocument.h"
#include "graphics/VX.SVGGate.h"
#include "tests/graphics/SVGDrawnAsLibrsvg.h"
#include "tests/support/CostlyShapes.h"
#include "tests/support/HostileSVG.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::Base64;
using test::Repeated;
using V = TvxSVGVerdict;

// The root every case here opens: the SVG namespace and a 32 by 32 view box, closed by whoever
// appends the body with </svg>.
const std::string Root = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">";

// An internal subset of these declarations before a root holding body.
std::string Declaring(const std::string& declarations, const std::string& body,
                      const std::string& root = Root) {
    // The declarations go inside the brackets of the internal subset; a replacement root must
    // still open an svg element, because the closing tag appended here is always </svg>.
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [" + declarations + "]>" + root + body + "</svg>";
}

std::string Entity(const std::string& name, const std::string& value) {
    // The value goes between double quotes exactly as given, so it must hold no double quote; the
    // value in single quotes in ValuesInSingleQuotesAndEmpty is written out by hand for that
    // reason.
    return "<!ENTITY " + name + " \"" + value + "\">";
}

// As Illustrator exports: its namespaces as entities, the root's namespaces named through them.
const std::string IllustratorSubset =
    "\n\t<!ENTITY ns_extend \"http://ns.adobe.com/Extensibility/1.0/\">"
    "\n\t<!ENTITY ns_ai \"http://ns.adobe.com/AdobeIllustrator/10.0/\">"
    "\n\t<!ENTITY ns_graphs \"http://ns.adobe.com/Graphs/1.0/\">"
    "\n\t<!ENTITY ns_vars \"http://ns.adobe.com/Variables/1.0/\">"
    "\n\t<!ENTITY ns_imrep \"http://ns.adobe.com/ImageReplacement/1.0/\">"
    "\n\t<!ENTITY ns_sfw \"http://ns.adobe.com/SaveForWeb/1.0/\">"
    "\n\t<!ENTITY ns_custom \"http://ns.adobe.com/GenericCustomNamespace/1.0/\">"
    "\n\t<!ENTITY ns_adobe_xpath \"http://ns.adobe.com/XPath/1.0/\">"
    "\n\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">"
    "\n\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\n";

// Every namespace, the default one included, is named only through an entity, so the root is an
// SVG element only once &ns_svg; is read expanded.
const std::string IllustratorRoot =
    "<svg xmlns:x=\"&ns_extend;\" xmlns:i=\"&ns_ai;\" xmlns:graph=\"&ns_graphs;\" "
    "xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" viewBox=\"0 0 32 32\" "
    "i:viewOrigin=\"0 0\">";

std::string Illustrator(const std::string& declarations, const std::string& body) {
    // The document type names a public identifier and an external DTD besides the internal subset;
    // a case's own declarations follow the fixed namespace entities in the same subset.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Generator: Adobe Illustrator 10.0 -->\n"
           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.0//EN\" "
           "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\" [" +
           IllustratorSubset + declarations + "]>\n" + IllustratorRoot + body + "</svg>";
}

// Font data: a signature and zeros, as far as the gate reads a font.
std::string FontURL(const std::string& signature, size_t bytes, const std::string& type = "font/woff") {
    // The decoded data is exactly `bytes` long, signature included, so bytes must be at least the
    // signature's size. An empty type gives the prefix "data:;base64,"; the default prefix
    // "data:font/woff;base64," is 22 characters, which the CSS escape cases strip with substr(22)
    // to keep only the Base64.
    return "data:" + type + ";base64," + Base64(signature + std::string(bytes - signature.size(), '\0'));
}

// Base64 counts three bytes for every four characters: sizes in steps of three count exactly.
constexpr size_t FontBytesAtTheCap = size_t(MaxSVGFontBytes) / 6 * 6;

std::string FontFace(const std::string& url) {
    // The URL is left unquoted inside url(), so its characters, escapes and line continuations
    // included, reach the CSS parser as written; the family Part is the one StyleSheet's text asks
    // for.
    return "@font-face { font-family: Part; src: url(" + url + ") format(\"woff\"); }";
}

std::string StyleSheet(const std::string& sheet) {
    // The text names family Part, so any face the sheet declares under that name is one the drawn
    // text would use.
    return Root + "<style>" + sheet + "</style><text font-family=\"Part\" y=\"20\">R1</text></svg>";
}

// A document whose one entity expands to `characters`, referenced `references` times in a description.
std::string ExpandingTo(size_t characters, int references) {
    // The expansion is characters times references: ExpansionAtTheCap's 1,024 by 1,024 is
    // 1,048,576 characters and is accepted, ExpansionPastTheCap's 1,024 by 1,025 is 1,049,600 and
    // is refused.
    return Declaring(Entity("e", std::string(characters, 'x')),
                     "<desc>" + Repeated("&e;", references) + "</desc>");
}

// One parameter of the suite: the document's bytes and the verdict CheckSVGDocument must give
// them; Name also names the generated test through CaseName.
struct EntityCase {
    const char* Name;
    std::string Document;
    TvxSVGVerdict Verdict;
};

// Lets gtest print a case by its name instead of its document, which can run to hundreds of
// kilobytes of Base64.
void PrintTo(const EntityCase& c, std::ostream* out) {
    *out << c.Name;
}

class SVGGateEntitiesTest : public testing::TestWithParam<EntityCase> {};

TEST_P(SVGGateEntitiesTest, GivesItsVerdict) {
    // Both verdicts are cast to int so that a mismatch is printed as two numbers.
    EXPECT_EQ(int(CheckSVGDocument(GetParam().Document)), int(GetParam().Verdict))
        << "verdicts in the enum's order";
}

// Names each generated test after its case, for every suite instantiated in this file.
const auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

// StyleEntityOnEveryElement expands 2,000 references of a 45-character style to 90,000 characters,
// far under the 1,048,576 ExpansionAtTheCap reaches; UndefinedReferenceBesideADeclaredOne shows
// that a reference to nothing declared is no reason to refuse.
INSTANTIATE_TEST_SUITE_P(
    Accepted, SVGGateEntitiesTest,
    testing::Values(
        EntityCase{"IllustratorNamespacesNeverReferenced",
                   "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                   "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [" +
                       IllustratorSubset + "]>" + Root + "</svg>",
                   V::Accepted},
        EntityCase{"IllustratorNamespacesReferenced", Illustrator("", "<rect width=\"8\" height=\"8\"/>"),
                   V::Accepted},
        EntityCase{"StyleEntityOnEveryElement",
                   Illustrator(Entity("st0", "fill:#C1272D;stroke:#000000;stroke-width:0.5;"),
                               Repeated("<rect style=\"&st0;\" width=\"1\" height=\"1\"/>", 2000)),
                   V::Accepted},
        EntityCase{"EntityInText", Declaring(Entity("label", "R1 10k"), "<text y=\"9\">&label;</text>"),
                   V::Accepted},
        EntityCase{"EntityInAStyleSheet",
                   Declaring(Entity("css", "rect { fill: red }"), "<style>&css;</style><rect width=\"4\"/>"),
                   V::Accepted},
        EntityCase{
            "ValuesInSingleQuotesAndEmpty",
            Declaring("<!ENTITY q 'a \"quoted\" word'><!ENTITY none \"\">", "<text y=\"9\">&q;&none;</text>"),
            V::Accepted},
        EntityCase{"LongEntityName",
                   Declaring(Entity("a_rather_long_entity_name_of_forty_chars", "#00FF00"),
                             "<rect fill=\"&a_rather_long_entity_name_of_forty_chars;\" width=\"4\"/>"),
                   V::Accepted},
        EntityCase{"UndefinedReferenceBesideADeclaredOne",
                   Declaring(Entity("e", "x"), "<text y=\"9\">&e;&undeclared;</text>"), V::Accepted},
        EntityCase{"ExpansionAtTheCap", ExpandingTo(1024, 1024), V::Accepted},
        EntityCase{"WOFFInAStyleSheet", StyleSheet(FontFace(FontURL("wOFF", 20000))), V::Accepted},
        EntityCase{"WOFF2InASection",
                   Root + "<style><![CDATA[" + FontFace(FontURL("wOF2", 20000)) + "]]></style></svg>",
                   V::Accepted},
        EntityCase{"TrueTypeWithoutAMediaType",
                   StyleSheet(FontFace(FontURL(std::string("\0\1\0\0", 4), 20000, ""))), V::Accepted},
        EntityCase{"OpenTypeAndACollection",
                   StyleSheet(FontFace(FontURL("OTTO", 1000)) + FontFace(FontURL("ttcf", 1000))),
                   V::Accepted},
        EntityCase{"FontsAtTheCap", StyleSheet(FontFace(FontURL("wOFF", FontBytesAtTheCap))), V::Accepted}),
    CaseName);

// The path of 2,898 segments across the view that is one path too many crossings.
std::string PathAcrossPastTheCap() {
    // After M0 0 each " h32 h-32" adds two segments along the same line, 1,449 times, so all 2,898
    // lie over each other; PathAcrossPastTheCap in SVGGateTest is refused at 2,049 such segments.
    return "M0 0" + Repeated(" h32 h-32", 1449);
}

// An embedded document whose own entity expands to 600 KB, referenced from the outer one twice.
std::string EmbeddedExpansions() {
    // The inner document expands 600 × 1,024 = 614,400 characters, within the cap on its own.
    const std::string inner = ExpandingTo(600 * 1024, 1);
    // The href holds only a reference, so the data URL exists only once the entity is expanded.
    const std::string image = "<image width=\"1\" height=\"1\" href=\"&inner;\"/>";
    // Two images of the same data: 2 × 614,400 is 1,228,800 characters, past the 1,048,576 of
    // ExpansionAtTheCap, which the gate can only see by counting both embedded expansions
    // together.
    return Declaring(Entity("inner", "data:image/svg+xml;base64," + Base64(inner)), image + image);
}

// Declarations that point outside the document, nest references, carry markup or redeclare a name
// are EntityDeclaration; broken ones are Malformed; data reached through an entity earns the
// verdict that data would earn written out.
INSTANTIATE_TEST_SUITE_P(
    Refused, SVGGateEntitiesTest,
    testing::Values(
        EntityCase{"BillionLaughs", test::BillionLaughsSVG(), V::EntityDeclaration},
        EntityCase{"QuadraticBlowUpInText", test::EntityExpansionSVG(), V::EntitiesTooLarge},
        EntityCase{"QuadraticBlowUpInAnAttribute", test::EntityExpansionInAnAttributeSVG(),
                   V::EntitiesTooLarge},
        EntityCase{"QuadraticBlowUpInAStyleSheet", test::EntityExpansionInAStyleSheetSVG(),
                   V::EntitiesTooLarge},
        EntityCase{"ExpansionPastTheCap", ExpandingTo(1024, 1025), V::EntitiesTooLarge},
        EntityCase{"ExpansionsOfEmbeddedDocumentsTogether", EmbeddedExpansions(), V::EntitiesTooLarge},
        EntityCase{"TooManyEntities",
                   Declaring(
                       [] {
                           // Empty values keep the expansion at nothing, so only the number of
                           // declarations can trip a cap.
                           std::string declarations;
                           // i runs from 0 to MaxSVGEntities inclusive: one declaration more than
                           // the cap.
                           for (int i = 0; i <= MaxSVGEntities; ++i)
                               declarations += Entity("e" + std::to_string(i), "");
                           return declarations;
                       }(),
                       ""),
                   V::EntitiesTooLarge},
        EntityCase{"ExternalSystemEntity", test::ExternalEntitySVG(), V::EntityDeclaration},
        EntityCase{
            "ExternalPublicEntity",
            Declaring("<!ENTITY e PUBLIC \"-//A//B//EN\" \"http://example.invalid/e\">", "<text>&e;</text>"),
            V::EntityDeclaration},
        EntityCase{"UnparsedEntity", Declaring("<!ENTITY e SYSTEM \"e.png\" NDATA png>", ""),
                   V::EntityDeclaration},
        EntityCase{"ParameterEntity", test::ParameterEntitySVG(), V::EntityDeclaration},
        EntityCase{"ValueWithAReference", Declaring(Entity("a", "x") + Entity("b", "&a;&a;"), ""),
                   V::EntityDeclaration},
        EntityCase{"ValueWithACharacterReference", Declaring(Entity("a", "&#60;g/>"), ""),
                   V::EntityDeclaration},
        EntityCase{"ValueWithAParameterReference", Declaring(Entity("a", "%p;"), ""), V::EntityDeclaration},
        EntityCase{"ValueWithMarkup", Declaring(Entity("a", "<g/>"), "<g>&a;</g>"), V::EntityDeclaration},
        EntityCase{"DeclaredTwice", Declaring(Entity("a", "red") + Entity("a", "blue"), ""),
                   V::EntityDeclaration},
        EntityCase{"PredefinedDeclared", Declaring(Entity("lt", "x"), ""), V::EntityDeclaration},
        EntityCase{"OpenValue", "<!DOCTYPE svg [<!ENTITY a \"x>]>" + Root + "</svg>", V::Malformed},
        EntityCase{"WithoutAName", Declaring("<!ENTITY \"x\">", ""), V::Malformed},
        EntityCase{"KeywordAfterALiteral", Declaring("<!ENTITY a \"x\" NDATA n>", ""), V::Malformed},
        // What a reference stands for is what the gate reads.
        EntityCase{"DataURLInAnEntity",
                   Declaring(Entity("u", "data:text/plain,hello"), "<image width=\"1\" href=\"&u;\"/>"),
                   V::UnreadableEmbeddedData},
        EntityCase{"XIncludeNamespaceInAnEntity",
                   Declaring(Entity("xi", "http://www.w3.org/2001/XInclude"), "",
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xi=\"&xi;\">"),
                   V::XInclude},
        EntityCase{"PathDataInAnEntity", Declaring(Entity("p", PathAcrossPastTheCap()), "<path d=\"&p;\"/>"),
                   V::PathTooLong},
        // 40 references of 100 characters are one run of 4,000.
        EntityCase{"TextOfAnEntityCountsItsCharacters",
                   Declaring(Entity("t", std::string(100, 'b')),
                             "<text font-size=\"1\">" + Repeated("&t;", 40) + "</text>"),
                   V::TextTooLong},
        EntityCase{"DashesInAStyleEntity",
                   Declaring(Entity("st", "stroke-dasharray: 0.25 0.25"),
                             "<path d=\"M0 0 L500001 0\" style=\"&st;\"/>"),
                   V::TooManyDashes},
        // Where the renderer loads images, a font is data it might take for one.
        EntityCase{"FontAsAnImage",
                   Root + "<image width=\"1\" height=\"1\" href=\"" + FontURL("wOFF", 1000) + "\"/></svg>",
                   V::UnreadableEmbeddedData},
        EntityCase{"FontInAStyleAttribute",
                   Root + "<rect style=\"fill: url(" + FontURL("wOFF", 1000) + ")\"/></svg>",
                   V::UnreadableEmbeddedData},
        EntityCase{"FontsPastTheCap", StyleSheet(FontFace(FontURL("wOFF", FontBytesAtTheCap + 6))),
                   V::FontsTooLarge},
        EntityCase{"FontsTogetherPastTheCap",
                   StyleSheet(FontFace(FontURL("wOFF", FontBytesAtTheCap / 2)) +
                              FontFace(FontURL("OTTO", FontBytesAtTheCap / 2 + 6))),
                   V::FontsTooLarge}),
    CaseName);

// A style sheet's rule filling rectangles with a gradient of another document, addressed by this URL.
std::string FilledFrom(const std::string& url) {
    // The URL sits in double quotes with a fragment after it, so the rule asks for the element g
    // of the embedded document; the rectangle covering the view makes the fill one that is drawn.
    return Root + "<style>rect { fill: url(\"" + url +
           "#g\") }</style><rect width=\"32\" height=\"32\"/></svg>";
}

// The quadratic expansion document as Base64, refused as EntitiesTooLarge wherever the gate finds
// it behind a data URL, however the URL is spelled.
const std::string ExpandingDocument = Base64(test::EntityExpansionSVG());

// The style parser reads CSS escapes: a data URL spelled with them is judged as it reads it.
INSTANTIATE_TEST_SUITE_P(
    CSSEscapes, SVGGateEntitiesTest,
    testing::Values(
        EntityCase{"DataSpelledWithAnEscape",
                   FilledFrom("da\\74 a:image/svg+xml;base64," + ExpandingDocument), V::EntitiesTooLarge},
        EntityCase{"DataContinuedOnTheNextLine",
                   FilledFrom("data:image/svg+xml;base64,\\\n" + ExpandingDocument), V::EntitiesTooLarge},
        EntityCase{"DataSpelledWithAnEscapeInAStyle",
                   Root + "<rect style=\"fill: url('d\\61ta:text/plain,x')\"/></svg>",
                   V::UnreadableEmbeddedData},
        // As electronics parts embed their fonts.
        EntityCase{"FontContinuedOnTheNextLine",
                   StyleSheet(FontFace("data:;base64,\\\n" + FontURL("wOFF", 20000).substr(22))),
                   V::Accepted},
        EntityCase{
            "FontContinuedOnTheNextLinePastTheCap",
            StyleSheet(FontFace("data:;base64,\\\n" + FontURL("wOFF", FontBytesAtTheCap + 6).substr(22))),
            V::FontsTooLarge},
        // A reference is no style: the renderer takes it as written, a relative URL it does not load.
        EntityCase{"EscapeInAReference",
                   Root + "<image width=\"1\" height=\"1\" href=\"da\\74 a:text/plain,x\"/></svg>",
                   V::Accepted}),
    CaseName);

// The whole file as bytes; a missing or unreadable file yields an empty string, which the font
// test asserts against.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Something drawn: the entities' namespaces and styles reached the renderer.
bool AnyInk(const std::vector<uint8_t>& pixels) {
    // Every fourth byte from index 3, the alpha of each four-byte pixel; one nonzero value is
    // enough.
    for (size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 0) return true;
    return false;
}

// ASSERT failures in this helper return from the helper only; gtest still marks the calling test
// failed.
void ExpectDrawnAsLibrsvgDrawsIt(const std::string& bytes) {
    TvxSVGVerdict verdict = TvxSVGVerdict::Accepted;
    const std::unique_ptr<TvxSVGDocument> document = TvxSVGDocument::Load(bytes, &verdict);
    ASSERT_EQ(verdict, TvxSVGVerdict::Accepted) << SVGVerdictText(verdict);
    ASSERT_TRUE(document);
    // The two sizes drawn here, each by both renderers from one placement.
    for (int side : {64, 512}) {
        // One placement, fitted from the view box, serves both renderings, so any difference comes
        // from drawing and not from placing.
        const test::TPlacement at = test::Fitted(document->ViewBox(), side);
        const std::vector<uint8_t> theirs = test::DrawnByLibrsvg(bytes, at, side);
        const std::vector<uint8_t> ours = test::DrawnByTheDocument(*document, at, side);
        // Equal sizes first, so the channel comparison below runs over the same pixels.
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(AnyInk(ours)) << "at " << side << " px";
        // No channel may differ at all: the gate's reading of the entities must give exactly what
        // librsvg draws from the file itself.
        EXPECT_EQ(test::DifferentChannels(ours, theirs), 0u) << "at " << side << " px";
    }
}

// The styles reach a circle drawn twice through use, a dashed rectangle and a text, and the label
// entity fills the text, so entities are read in style attributes, through references and in
// character data.
TEST(SVGGateEntitiesDrawn, IllustratorFilesAreDrawnAsLibrsvgDrawsThem) {
    const std::string styles = Entity("st0", "fill:#C1272D;stroke:#000000;stroke-width:0.5;") +
                               Entity("st1", "fill:none;stroke:#0071BC;stroke-dasharray:2 1;") +
                               Entity("label", "R1 10k");
    const std::string body =
        "<defs><circle id=\"dot\" r=\"3\" style=\"&st0;\"/></defs>"
        "<rect x=\"2\" y=\"2\" width=\"28\" height=\"12\" style=\"&st1;\"/>"
        "<use xlink:href=\"#dot\" x=\"8\" y=\"22\"/><use xlink:href=\"#dot\" x=\"24\" y=\"22\"/>"
        "<text x=\"4\" y=\"11\" font-size=\"7\" style=\"&st0;\">&label;</text>";
    // Labels any failure inside the helper with what this document exercises.
    SCOPED_TRACE("Illustrator's namespaces and styles");
    ExpectDrawnAsLibrsvgDrawsIt(Illustrator(styles, body));
}

// A part's label in a font of its own: the renderer loads none from a style sheet, and draws as it
// draws the same text without it.
TEST(SVGGateEntitiesDrawn, AFontInAStyleSheetIsDrawnAsLibrsvgDrawsIt) {
    // A real TrueType font embedded whole, so the helper's Accepted check needs the font's bytes
    // to stay within the font cap.
    const std::string font = ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The font comes from the system; without it the test fails with the package to install.
    ASSERT_FALSE(font.empty()) << "scripts/deps.sh installs fonts-dejavu-core";
    const std::string sheet =
        "@font-face { font-family: \"Droid Sans\"; src: url(data:application/x-font-ttf;base64," +
        Base64(font) + ") }";
    // The dark rectangle covers the view, so there is ink whatever happens to the text, and the
    // white label is compared pixel for pixel with librsvg's drawing.
    ExpectDrawnAsLibrsvgDrawsIt(
        Root + "<style>" + sheet +
        "</style><rect width=\"32\" height=\"32\" fill=\"#1F5A2C\"/>"
        "<text x=\"2\" y=\"20\" font-family=\"Droid Sans\" font-size=\"9\" fill=\"#fff\">"
        "IC1</text></svg>");
}

} // namespace
} // namespace vx
