/*
 * Tests the DrawingML helper functions on small XML trees parsed from strings: unit and angle
 * conversions, copying elements between documents with namespace declarations dropped or kept,
 * reading path attributes and pen-edit state, and finding the strongest fill style in a path list.
 * The namespace and fill-style tests run tables of cases, and the namespace cases are named under
 * SCOPED_TRACE so a failure shows its case.
 */
#include "shapes/VX.Shape.DrawingML.Utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

// Returns the root element, so callers reach inner nodes through its children.
IXMLNodePtr Parse(const char* text) {
    return TvxXMLDocument::FromString(text)->DocumentElement();
}

// 914400 EMU make 96 pixels, so a pixel is 9525 EMU and 200 pixels give 1905000; 10800000 angle
// units are pi, which is 60000 units per degree.
TEST(DrawingMLUtilsTest, UnitConversions) {
    EXPECT_FLOAT_EQ(EmuToPixels(914400), 96);
    EXPECT_FLOAT_EQ(PixelsToEmu(200), 1905000);
    EXPECT_DOUBLE_EQ(AngleToRadians(10800000), M_PI);
    EXPECT_DOUBLE_EQ(RadiansToAngle(M_PI / 2), 5400000);
}

TEST(DrawingMLUtilsTest, CopyXMLNodeDropsNamespaceDeclarationsUnlessAsked) {
    IXMLNodePtr source =
        Parse("<xml><a:spPr xmlns:a=\"A\" xmlns=\"D\" id=\"1\"><a:custGeom k=\"v\"/>text<!-- c -->"
              "</a:spPr></xml>");
    IXMLNodePtr dest = TvxXMLDocument::Create()->CreateDocumentElement("DMLShape");
    // Prefixes are stripped from element names, and the text and comment inside spPr are not
    // carried over.
    CopyXMLNode(dest, source);
    EXPECT_EQ(dest->ToXML(), "<DMLShape><spPr id=\"1\"><custGeom k=\"v\"/></spPr></DMLShape>");
    IXMLNodePtr withDeclarations = TvxXMLDocument::Create()->CreateDocumentElement("x");
    // With the third argument true, the copied element keeps its xmlns:a declaration.
    CopyXMLNode(withDeclarations, source->FirstChild(), true);
    EXPECT_EQ(withDeclarations->FirstChild()->GetAttribute("xmlns:a"), "A");
}

// Declarations are left behind, but not those of the prefixes of the attributes kept: the copy stays
// well-formed wherever it goes.
TEST(DrawingMLUtilsTest, CopiedAttributesKeepTheirNamespaces) {
    struct TCase {
        const char* Name;
        const char* Source;
        const char* DestDeclaration; // on the destination before the copy, or nothing
        const char* Expected;
    };
    const TCase cases[] = {
        {"declared on the copied element", "<xml><spPr xmlns:r=\"R\" r:id=\"5\"/></xml>", nullptr,
         "<DMLShape><spPr r:id=\"5\" xmlns:r=\"R\"/></DMLShape>"},
        {"declared above the copy", "<top xmlns:r=\"R\"><spPr><x r:k=\"1\" r:m=\"2\"/></spPr></top>", nullptr,
         "<DMLShape><spPr><x r:k=\"1\" r:m=\"2\" xmlns:r=\"R\"/></spPr></DMLShape>"},
        {"already seen by the destination", "<xml><spPr xmlns:r=\"R\" r:id=\"5\"/></xml>", "R",
         "<DMLShape xmlns:r=\"R\"><spPr r:id=\"5\"/></DMLShape>"},
        {"bound otherwise at the destination", "<xml><spPr xmlns:r=\"R\" r:id=\"5\"/></xml>", "Other",
         "<DMLShape xmlns:r=\"Other\"><spPr r:id=\"5\" xmlns:r=\"R\"/></DMLShape>"},
        {"the xml prefix and undeclared ones", "<xml><spPr xml:lang=\"en\" q:z=\"1\"/></xml>", nullptr,
         "<DMLShape><spPr xml:lang=\"en\" q:z=\"1\"/></DMLShape>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        IXMLNodePtr source = Parse(c.Source);
        // Sources wrapped in xml are passed whole; otherwise the element under the root is passed,
        // so the r declaration on top lies above the copy.
        if (!source->HasLocalName("xml")) source = source->FirstChild();
        IXMLNodePtr dest = TvxXMLDocument::Create()->CreateDocumentElement("DMLShape");
        // A matching binding on the destination lets the copy omit its declaration; a different
        // one makes the copy redeclare r.
        if (c.DestDeclaration) dest->DeclareNamespace("r", c.DestDeclaration);
        CopyXMLNode(dest, source);
        EXPECT_EQ(dest->ToXML(), c.Expected);
    }
}

TEST(DrawingMLUtilsTest, PathAttributesAndPenEdit) {
    IXMLNodePtr list =
        Parse("<pathLst><path fill=\"none\" w=\"5\" h=\"6\" penEdit=\"TRUE\" extra=\"1\"><moveTo/>"
              "<lnTo><pt/></lnTo><foo/></path><path penEdit=\"yes\"><close/></path></pathLst>");
    IXMLNodePtr pen = list->FirstChild(), other = list->LastChild();
    IXMLNodePtr copy = TvxXMLDocument::Create()->CreateDocumentElement("path");
    // Without the flag, w, h and the unknown extra attribute are left out; with it, w is copied
    // too.
    CopyPathAttributes(pen, copy, false);
    EXPECT_EQ(copy->ToXML(), "<path fill=\"none\" penEdit=\"TRUE\"/>");
    CopyPathAttributes(pen, copy, true);
    EXPECT_EQ(copy->GetAttribute("w"), "5");
    IXMLNodePtr line = pen->Children().at(1);
    // TRUE counts as pen edit, while the value yes does not.
    EXPECT_TRUE(IsInPenEditPath(line->FirstChild()));
    EXPECT_FALSE(IsInPenEditPath(other->FirstChild()));
    EXPECT_FALSE(IsInPenEditPath(list));
    // The unknown foo element is skipped, so the last command is lnTo; a path holding only unknown
    // elements gives null.
    EXPECT_TRUE(GetLastPathCommand(pen)->IsSameNode(line));
    EXPECT_TRUE(IsPenEditPathEnd(line));
    EXPECT_FALSE(IsPenEditPathEnd(pen->FirstChild()));
    EXPECT_FALSE(IsPenEditPathEnd(other->FirstChild()));
    EXPECT_EQ(GetLastPathCommand(Parse("<path><foo/></path>")), nullptr);
}

TEST(DrawingMLUtilsTest, MaxFillStyle) {
    struct TCase {
        const char* Paths;
        TvxShapePaintFillStyle Expected;
    };
    const TCase cases[] = {
        {"<pathLst/>", spfsClear},
        {"<pathLst><path fill=\"none\"/></pathLst>", spfsClear},
        {"<pathLst><path/></pathLst>", spfsNorm},
        {"<pathLst><path fill=\"darken\"/><g><path fill=\"lighten\"/></g><path/></pathLst>", spfsLighten},
        {"<pathLst><path fill=\"darkenLess\"/><path fill=\"none\"/></pathLst>", spfsDarkenLess},
    };
    // Lighten inside a nested g outranks darken and a plain path, and a path without a fill
    // attribute counts as normal fill.
    for (const TCase& c : cases)
        EXPECT_EQ(GetMaxFillStyle(nullptr, Parse(c.Paths)), c.Expected) << c.Paths;
    // An unknown fill value throws.
    EXPECT_THROW(GetMaxFillStyle(nullptr, Parse("<path fill=\"bright\"/>")), EvxDrawingMLException);
}

} // namespace
} // namespace vx
