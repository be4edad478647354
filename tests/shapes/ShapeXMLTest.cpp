// The shape XML text: both kinds written and read back, the search for the shape element, and each
// failure on the way.

#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.Factories.h"
#include "shapes/VX.Shape.XML.h"
#include "shapes/VX.XMLDoc.h"
#include "tests/support/NestedXML.h"

#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::MessageOf;

// Round trips compare these bytes exactly, and every expected base64 is made from them, so any
// change here changes every SVG case.
const std::string Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"12\">"
                        "<!-- long enough for two lines of base64 in the shape XML ............... -->"
                        "<rect width=\"24\" height=\"12\" fill=\"#336699\"/></svg>";
// The extent 914400 x 457200 EMU reads back as 96 x 48, at 9525 EMU per unit.
const std::string Geometry =
    "<spPr><xfrm><ext cx=\"914400\" cy=\"457200\"/></xfrm><custGeom><pathLst>"
    "<path w=\"2\" h=\"1\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"2\" y=\"1\"/>"
    "</lnTo><close/></path></pathLst></custGeom></spPr>";

IvxShapePtr SvgShape(const std::string& svg = Svg) {
    TBytesStream stream(TBytes(svg.begin(), svg.end()));
    // The shape keeps the source bytes it was parsed from, which the round trip compares.
    return std::static_pointer_cast<IvxShape>(std::make_shared<TvxBVESVGShape>(stream));
}

std::string Base64Of(const std::string& svg) {
    const IXMLNodePtr element = TvxXMLDocument::Create()->CreateDocumentElement("e");
    // The writer puts the base64 in the element's first child; taking its text gives the exact
    // encoding the reader expects.
    std::dynamic_pointer_cast<IvxShapeXMLSerialization>(SvgShape(svg))->SaveToXML(element);
    return element->FirstChild()->Text();
}

std::string Wrapped(const std::string& content) {
    return "<?xml version=\"1.0\"?><xml>" + content + "</xml>";
}

std::string SvgElement(const std::string& name = "SVGShape") {
    // The name can be changed to check that only the exact element name is read.
    return "<" + name + "><svgstreamb64>" + Base64Of(Svg) + "</svgstreamb64></" + name + ">";
}

std::string DmlElement() {
    return "<DMLShape>" + Geometry + "</DMLShape>";
}

// "SVG", "DML" or "none".
std::string KindOf(const IvxShapePtr& shape) {
    if (!shape) return "none";
    // Checked before DrawingML; a shape of neither kind is "other".
    if (std::dynamic_pointer_cast<IvxShapeSVGSupport>(shape)) return "SVG";
    return std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape) ? "DML" : "other";
}

TEST(ShapeXML, SvgShapesComeBackWithTheSameBytesAndTheirDesignedSize) {
    const IvxShapePtr shape = SvgShape();
    shape->SetSize({100, 100});
    const std::string xml = ShapeToXML(shape);
    // rfind with position 0 checks only a prefix, so the declaration must open the text.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<xml>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<SVGShape xmlns=\"urn:vesperan:shapes\">"), std::string::npos) << xml;

    const IvxShapePtr back = ShapeFromXML(xml);
    ASSERT_EQ(KindOf(back), "SVG");
    EXPECT_EQ(std::dynamic_pointer_cast<TvxBVESVGShape>(back)->SourceBytes(), Svg);
    // The size comes from the SVG's own width and height, not the 100 x 100 set before saving.
    EXPECT_EQ(back->GetSize(), tk::TSizeF(24, 12));
    // Writing the read-back shape must reproduce the same text.
    EXPECT_EQ(ShapeToXML(back), xml);
}

TEST(ShapeXML, DrawingMLShapesComeBackWithTheirGeometry) {
    const IvxShapePtr shape =
        std::static_pointer_cast<IvxShape>(std::make_shared<TvxDrawingMLShape>(Geometry));
    const std::string xml = ShapeToXML(shape);
    EXPECT_NE(xml.find("<DMLShape xmlns=\"urn:vesperan:shapes\">"), std::string::npos) << xml;
    const IvxShapePtr back = ShapeFromXML(xml);
    ASSERT_EQ(KindOf(back), "DML");
    EXPECT_EQ(back->GetSize(), tk::TSizeF(96, 48));
    EXPECT_FALSE(back->GetIsEmpty());
    EXPECT_EQ(ShapeToXML(back), xml);
}

TEST(ShapeXML, TheFirstShapeElementInDocumentOrderIsRead) {
    // The search runs depth first in document order, entering elements it does not know, so the
    // first shape element at any depth wins.
    const std::pair<std::string, const char*> cases[] = {
        {Wrapped(""), "none"},
        {"", "none"},
        {Wrapped("<other><deeper/></other>"), "none"},
        {Wrapped("<UnknownShape/>"), "none"},
        {Wrapped("<UnknownShape/>" + SvgElement()), "SVG"},
        // An unknown element is searched through.
        {Wrapped("<UnknownShape>" + DmlElement() + "</UnknownShape>" + SvgElement()), "DML"},
        {Wrapped(DmlElement() + SvgElement()), "DML"},
        {Wrapped(SvgElement() + DmlElement()), "SVG"},
        {Wrapped("<a><b><c>" + SvgElement() + "</c></b></a>" + DmlElement()), "SVG"},
        {SvgElement(), "SVG"}, // the root itself
        // The name is compared exactly, letter case included; prefix and namespace are not looked at.
        {Wrapped(SvgElement("svgshape") + SvgElement("SvgShape") + "<dmlshape/>"), "none"},
        {Wrapped(SvgElement("SVGShape2")), "none"},
        {Wrapped("<p:SVGShape xmlns:p=\"urn:elsewhere\"><svgstreamb64>" + Base64Of(Svg) +
                 "</svgstreamb64></p:SVGShape>"),
         "SVG"},
    };
    for (const auto& [xml, kind] : cases)
        EXPECT_EQ(KindOf(ShapeFromXML(xml)), kind) << xml;
}

// Serialisable, but neither SVG nor DrawingML; writes one marker child.
class PlainShape final : public test::UnitShape, public IvxShapeXMLSerialization {
  public:
    // The marker child lets the write succeed so the element name alone can be checked.
    void SaveToXML(const IXMLNodePtr& parentNode) override { parentNode->AppendChild("plain"); }
    void LoadFromXML(const IXMLNodePtr&) override {}
};

TEST(ShapeXML, ShapesOfNeitherKindAreWrittenUnknownAndReadAsNone) {
    const IvxShapePtr plain = std::static_pointer_cast<IvxShape>(std::make_shared<PlainShape>());
    EXPECT_EQ(ShapeXMLElementName(plain), "UnknownShape");
    const std::string xml = ShapeToXML(plain);
    EXPECT_NE(xml.find("<UnknownShape xmlns=\"urn:vesperan:shapes\">"), std::string::npos) << xml;
    // The element name written for such a shape is one the reader skips, so reading it finds
    // nothing.
    EXPECT_EQ(ShapeFromXML(xml), nullptr);

    const IvxShapePtr mute = std::static_pointer_cast<IvxShape>(std::make_shared<test::UnitShape>());
    // A shape without serialisation fails both ways with the same message.
    EXPECT_EQ(MessageOf([&] { ShapeToXML(mute); }), "Shape does not support XML");
    const IXMLNodePtr element = TvxXMLDocument::FromString(SvgElement())->DocumentElement();
    EXPECT_EQ(MessageOf([&] { ReadShapeXMLNode(mute, element); }), "Shape does not support XML");
}

TEST(ShapeXML, EachFailureOfReadingTheFoundShapePassesThrough) {
    // Reader errors pass through unchanged; 40 characters cut the base64 short of the whole SVG.
    const std::pair<std::string, const char*> cases[] = {
        {Wrapped("<SVGShape/>"), "invalid svg shape xml"},
        {Wrapped("<SVGShape><other/></SVGShape>"), "invalid svg shape xml"},
        {Wrapped("<SVGShape><svgstreamb64/></SVGShape>"), "invalid svg shape data"},
        {Wrapped("<SVGShape><svgstreamb64>not base64</svgstreamb64></SVGShape>"), "invalid svg shape data"},
        {Wrapped("<SVGShape><svgstreamb64>" + Base64Of(Svg).substr(0, 40) + "</svgstreamb64></SVGShape>"),
         "invalid svg shape data"},
        {Wrapped("<DMLShape><spPr><prstGeom prst=\"rect\"/></spPr></DMLShape>"),
         "Call vxDrawingMLPresetGeom.InitPresetGeom before using PresetShapeDefinitions."},
        {Wrapped("<DMLShape/>"),
         "No geometry node defined. A valid shape must have a custGeom or prstGeom node."},
        // The first shape element fails even though a good one follows.
        {Wrapped("<SVGShape/>" + SvgElement()), "invalid svg shape xml"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(MessageOf([&] { ShapeFromXML(xml); }), message) << xml;
    // Broken XML fails in the parser, before any search.
    EXPECT_THROW(ShapeFromXML("<xml><SVGShape></xml>"), EvxXMLError);
}

TEST(ShapeXML, DeepDocumentsAreSearchedWithinTheLoadingBound) {
    // The shape element and its child fill the deepest two levels.
    EXPECT_EQ(KindOf(ShapeFromXML(test::NestedXML(MaxXMLDepth - 2, SvgElement()))), "SVG");
    EXPECT_EQ(KindOf(ShapeFromXML(test::NestedXML(MaxXMLDepth, ""))), "none");
    EXPECT_THROW(ShapeFromXML(test::NestedXML(MaxXMLDepth - 1, SvgElement())), EvxXMLError);
    // Far deeper documents also end in the parser's error.
    EXPECT_THROW(ShapeFromXML(test::NestedXML(100000, "")), EvxXMLError);
}

TEST(ShapeXML, TheEmptySVGFactoryMakesAShapeWithoutADocument) {
    // The factory's shape counts as SVG but holds no document: it is empty, sized 0 x 0 and cannot
    // be written.
    const IvxShapePtr shape = TvxShapeEmptySVGFactory::NewUninitializedSVGShape();
    EXPECT_EQ(KindOf(shape), "SVG");
    EXPECT_TRUE(shape->GetIsEmpty());
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(0, 0));
    EXPECT_EQ(MessageOf([&] { ShapeToXML(shape); }), "shape has not been initialized");
}

} // namespace
} // namespace vx
