/*
 * Tests for the DrawingML shape model. Shape-properties snippets go into TvxShapeDrawingML, and
 * the tests check several things: the defaults it fills in, its validation messages, extent edits
 * with their guide cache, guide order, node queries and serialization. Preset geometries are
 * resolved through a collection built from Definitions, and the collection itself is tested
 * loading from a string, a file and a stream. TvxDrawingMLShape is then checked for pixel sizes,
 * conversion to EMU and XML load and save. Message turns a thrown engine Exception into its text,
 * so a case can compare messages directly.
 */
#include "shapes/VX.Shape.DrawingML.PresetGeom.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"

#include "ShapeTestSupport.h"

#include "runtime/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace vx {
namespace {

// A preset collection of two shapes. "rectish" defaults adj to 100 and other to 5, and defines g
// as w * adj / 1000, which also serves as the text rectangle's right edge and the path's end x.
// The root's spelling is the one the collection requires; the correctly spelled root is refused in
// a later case.
const char* const Definitions =
    "<presetShapeDefinitons>"
    "<rectish><avLst><gd name=\"adj\" fmla=\"val 100\"/><gd name=\"other\" fmla=\"val 5\"/></avLst>"
    "<gdLst><gd name=\"g\" fmla=\"*/ w adj 1000\"/></gdLst><rect l=\"l\" t=\"t\" r=\"g\" b=\"b\"/>"
    "<pathLst><path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"g\" y=\"b\"/></lnTo></path></pathLst>"
    "</rectish><second/></presetShapeDefinitons>";

// Returns the message of an engine Exception thrown by work, or "(no exception)" when work returns
// normally. Any other exception type passes through to the caller.
std::string Message(const std::function<void()>& work) {
    try {
        work();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

// An empty valid shape is given a 1905000 EMU square extent (200 px at 9525 EMU per pixel) and an
// empty avLst. It counts as empty custom geometry until GetCustGeomPathLstNode(true) creates the
// path list.
TEST(DrawingMLModelTest, EmptyValidShapeGainsExtentAndAdjustValues) {
    auto model = std::make_shared<TvxShapeDrawingML>(EmptyValidShapeXML);
    // The root's first child is spPr, whose first child is the xfrm that was added.
    IXMLNodePtr spPr = model->RootNode()->FirstChild();
    IXMLNodePtr xfrm = spPr->FirstChild();
    EXPECT_EQ(xfrm->NodeName(), "a:xfrm");
    EXPECT_EQ(xfrm->FirstChild()->GetAttribute("cx"), "1905000");
    EXPECT_EQ(xfrm->FirstChild()->GetAttribute("cy"), "1905000");
    EXPECT_EQ(model->GetShapeNode()->FirstChild()->NodeName(), "a:avLst");
    EXPECT_TRUE(model->IsCustomGeometry());
    EXPECT_TRUE(model->IsEmptyGeometry());
    EXPECT_FALSE(model->ContainsVariableGeometry());
    model->GetCustGeomPathLstNode(true);
    EXPECT_FALSE(model->IsEmptyGeometry());
    float l, t, r, b;
    // With no rect element, the text rectangle is the whole extent.
    model->GetEmuTextRect(l, t, r, b);
    EXPECT_EQ(tk::TRectF(l, t, r, b), tk::TRectF(0, 0, 1905000, 1905000));
}

// Each snippet is built inside Message. If construction succeeds, the lambda throws the geometry
// node's "id", so the result is either the constructor's error or that id.
TEST(DrawingMLModelTest, ValidateCases) {
    struct TCase {
        const char* Snippet;
        const char* Expected; // the message, or the geometry node's path of local names and attribute "id"
    };
    // Two custGeom nodes are accepted and the later one is used, but custGeom next to prstGeom is
    // refused. "rectish" fails because no preset collection is installed here, and 1e300 is
    // rejected because it lies beyond float range.
    const TCase cases[] = {
        {"<spPr><custGeom id=\"1\"/><custGeom id=\"2\"/></spPr>", "2"},
        {"<spPr><custGeom/><prstGeom prst=\"x\"/></spPr>",
         "Invalid document. Cannot have two shape geometry nodes."},
        {"<spPr><prstGeom/></spPr>", "prstGeom must define the prst attribute"},
        {"<spPr><prstGeom prst=\"rectish\"/></spPr>",
         "Call vxDrawingMLPresetGeom.InitPresetGeom before using PresetShapeDefinitions."},
        {"<spPr/>", "No geometry node defined. A valid shape must have a custGeom or prstGeom node."},
        {"", "No geometry node defined. A valid shape must have a custGeom or prstGeom node."},
        {"<spPr><xfrm><ext cx=\"nan\"/></xfrm><custGeom/></spPr>", "\"nan\" is not a valid number"},
        {"<spPr><xfrm><ext cx=\"1e300\"/></xfrm><custGeom/></spPr>", "\"1e300\" is not a valid number"},
    };
    for (const TCase& c : cases) {
        std::string result = Message([&] {
            auto model = std::make_shared<TvxShapeDrawingML>(c.Snippet);
            throw Exception(model->GetShapeNode()->GetAttribute("id"));
        });
        EXPECT_EQ(result, c.Expected) << c.Snippet;
    }
    // An unclosed element fails in the XML parser, before any geometry check.
    EXPECT_THROW(NewDrawingMLFromSnippet("<spPr><custGeom></spPr>"), EvxXMLError);
}

// An ext without cx gets cx written as "200", while GetEmuExtent reports 1905000 EMU (200 × 9525)
// for the width. The guides w and h read the extent in EMU.
TEST(DrawingMLModelTest, ExtentWithoutCxAndSizeChanges) {
    auto model =
        std::make_shared<TvxShapeDrawingML>("<spPr><xfrm><ext cy=\"5000\"/></xfrm><custGeom/></spPr>");
    // Root, then spPr, then xfrm, then ext.
    IXMLNodePtr ext = model->RootNode()->FirstChild()->FirstChild()->FirstChild();
    EXPECT_EQ(ext->GetAttribute("cx"), "200");
    EXPECT_EQ(model->GetEmuExtent(), tk::TSizeF(1905000, 5000));
    EXPECT_FLOAT_EQ(model->CalcValue("w", nullptr), 1905000);
    EXPECT_FLOAT_EQ(model->CalcValue("h", nullptr), 5000);
    // A side of 0 leaves that side unchanged: the cached "w" survives, while the changed height
    // drops the cached "h".
    model->SetEmuExtent(0, 7000);
    ICachedMLValuePtr cached;
    EXPECT_TRUE(model->CachedValues()->TryGetValue("w", cached));
    EXPECT_FALSE(model->CachedValues()->TryGetValue("h", cached));
    EXPECT_EQ(ext->GetAttribute("cy"), "7000");
    EXPECT_THROW(model->SetEmuExtent(NAN, 1), EvxDrawingMLValException);
    EXPECT_THROW(model->SetEmuExtent(1, INFINITY), EvxDrawingMLValException);
}

// Guides are listed in document order also where a guide has children or another element comes between
// them; a later definition of a name is listed as well, and the name's value at top level is its.
TEST(DrawingMLModelTest, GuidesAmongOtherElementsKeepDocumentOrder) {
    // Guide "c" is nested inside "b", an <other> element sits between "d" and the second "a", and
    // a top-level rect follows the guide list.
    auto model = std::make_shared<TvxShapeDrawingML>(
        "<spPr><custGeom><gdLst><gd name=\"a\" fmla=\"val 1\"/>"
        "<gd name=\"b\" fmla=\"val 2\"><gdLst><gd name=\"c\" fmla=\"val 3\"/></gdLst></gd>"
        "<gd name=\"d\" fmla=\"val 4\"/><other><rect l=\"1\" t=\"1\" r=\"1\" b=\"1\"/></other>"
        "<gd name=\"a\" fmla=\"val 5\"/></gdLst><rect l=\"2\" t=\"2\" r=\"2\" b=\"2\"/></custGeom></spPr>");
    std::string names;
    for (const IXMLNodePtr& guide : model->GuideNodes())
        names += guide->GetAttribute("name");
    EXPECT_EQ(names, "abcda");
    // The later definition of "a" (val 5) wins over the first (val 1).
    EXPECT_FLOAT_EQ(model->CalcValue("a", nullptr), 5);
    float l, t, r, b;
    model->GetEmuTextRect(l, t, r, b);
    // A left edge of 1 shows that the rect nested in <other>, earlier in document order, is used
    // rather than the top-level rect with 2.
    EXPECT_EQ(l, 1);
}

TEST(DrawingMLModelTest, NodeQueries) {
    // The rect's b is "hd2", half the height: 1905000 / 2 = 952500. The path list sits inside
    // <other>, and the lnTo mixes pt, an unknown <x>, a pt without y and a pos using w and h.
    auto model = std::make_shared<TvxShapeDrawingML>(
        "<spPr><custGeom vxmlFromDMLPreset=\"star\"><rect l=\"1\" t=\"2\" r=\"w\" b=\"hd2\"/><other>"
        "<pathLst><path><lnTo><pt x=\"1\" y=\"2\"/><x x=\"5\" y=\"5\"/><pt x=\"3\"/><pos x=\"w\" "
        "y=\"h\"/></lnTo>"
        "</path></pathLst></other></custGeom></spPr><extra/>");
    EXPECT_TRUE(model->DefinesTextRect());
    float l, t, r, b;
    model->GetEmuTextRect(l, t, r, b);
    EXPECT_EQ(tk::TRectF(l, t, r, b), tk::TRectF(1, 2, 1905000, 952500));
    IXMLNodePtr paths = model->GetCustGeomPathLstNode(false); // one level down
    ASSERT_NE(paths, nullptr);
    TvxDrawingMLPoints points;
    // Of the lnTo's four children, two yield points, and the second comes from pos: w and h give
    // (1905000, 1905000).
    EXPECT_EQ(model->GetChildPosValues(paths->FirstChild()->FirstChild(), points), 2);
    EXPECT_EQ(points.at(1), tk::TPointF(1905000, 1905000));
    // The custGeom carries vxmlFromDMLPreset, and geometry is preserved after a handle moves.
    EXPECT_TRUE(model->PreserveGeometryAfterHandleMovement());
    TvxXMLDocumentPtr target = TvxXMLDocument::Create();
    IXMLNodePtr parent = target->CreateDocumentElement("DMLShape");
    // Both top-level nodes of the model, spPr and the extra element, are copied under the parent.
    model->SerializeTo(parent);
    ASSERT_EQ(parent->ChildCount(), 2);
    EXPECT_EQ(parent->FirstChild()->LocalName(), "spPr");
    EXPECT_EQ(parent->LastChild()->LocalName(), "extra");
}

TEST(DrawingMLModelTest, PresetDefaultsAreReplacedByTheShapesOwnAdjustValues) {
    // Installs Definitions as the preset collection, so prst="rectish" can be resolved.
    test::TPresetCollection presets(Definitions);
    auto model = std::make_shared<TvxShapeDrawingML>(
        "<spPr><xfrm><ext cx=\"1000\" cy=\"500\"/></xfrm><prstGeom prst=\"rectish\"><avLst><gd name=\"adj\" "
        "fmla=\"val 500\"/></avLst></prstGeom></spPr>");
    EXPECT_TRUE(model->IsPreset());
    EXPECT_FALSE(model->IsCustomGeometry());
    EXPECT_FALSE(model->IsEmptyGeometry());
    EXPECT_TRUE(model->PreserveGeometryAfterHandleMovement());
    // The shape's own adj (val 500) replaces the preset default of 100 and is listed after the
    // untouched preset value "other".
    const std::vector<IXMLNodePtr> values = model->AdjustValueNodes();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]->GetAttribute("name"), "other");
    EXPECT_EQ(values[1]->GetAttribute("fmla"), "val 500");
    // g = w * adj / 1000 = 1000 * 500 / 1000 = 500.
    EXPECT_FLOAT_EQ(model->CalcValue("g", nullptr), 500);
    // Preset geometry has no custom path list to return, and its points cannot be deleted.
    EXPECT_EQ(Message([&] { model->GetCustGeomPathLstNode(false); }), "Invalid geometry node.");
    EXPECT_FALSE(model->GetCanDeletePoint(model->GetPresetGeomNode()));
    EXPECT_EQ(Message([&] { NewDrawingMLFromSnippet("<spPr><prstGeom prst=\"none\"/></spPr>"); }),
              "Preset geometry for shape named \"none\" does not exist.");
}

TEST(DrawingMLModelTest, PresetCollectionLoadsFromTextFileAndStream) {
    // Shapes are indexed in document order: "rectish" is 0 and "second" is 1. An unknown name
    // gives -1 from IndexOfShapeName and an empty string from GetShapeXMLByName.
    auto fromText = TvxShapeDrawingMLPresetGeoms::CreateFromString(Definitions);
    EXPECT_EQ(fromText->GetShapeCount(), 2);
    EXPECT_EQ(fromText->GetShapeName(1), "second");
    EXPECT_EQ(fromText->GetShapeXML(1), "<second/>");
    EXPECT_EQ(fromText->IndexOfShapeName("rectish"), 0);
    EXPECT_EQ(fromText->IndexOfShapeName("missing"), -1);
    EXPECT_EQ(fromText->GetShapeXMLByName("missing"), "");
    // rfind from position 0 returning 0 is a starts-with test on the shape's XML.
    EXPECT_EQ(fromText->GetShapeXMLByName("rectish").rfind("<rectish><avLst>", 0), 0u);

    const std::string path = testing::TempDir() + "presets.xml";
    // The file starts with the UTF-8 byte-order mark and an XML declaration ahead of the
    // definitions, and both loaders accept that.
    std::ofstream(path) << "\xEF\xBB\xBF<?xml version=\"1.0\"?>" << Definitions;
    EXPECT_EQ(TvxShapeDrawingMLPresetGeoms::Create(path)->GetShapeCount(), 2);
    TFileStream stream(path, fmOpenRead);
    EXPECT_EQ(TvxShapeDrawingMLPresetGeoms::CreateFromStream(stream)->GetShapeName(0), "rectish");
    std::remove(path.c_str());

    struct TCase {
        const char* Text;
        const char* Message;
    };
    // Empty text, a root of any other spelling, and a root without shapes each fail with their own
    // message.
    const TCase cases[] = {
        {"", "Invalid XML for preset geometry collection"},
        {"<presetShapeDefinitions><a/></presetShapeDefinitions>",
         "Invalid XML for preset geometry collection: presetShapeDefinitons does not exist."},
        {"<presetShapeDefinitons/>", "Invalid XML for preset geometry collection: no shapes defined."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Message([&] { TvxShapeDrawingMLPresetGeoms::CreateFromString(c.Text); }), c.Message);
    // Building collections with CreateFromString does not install them as the process-wide
    // presets.
    EXPECT_FALSE(IsPresetGeomInitialized());
    EXPECT_EQ(Message([] { PresetShapeDefinitions(); }),
              "Call vxDrawingMLPresetGeom.InitPresetGeom before using PresetShapeDefinitions.");
}

// A document of a declaration alone is not empty: it is well-formed and lacks the definitions element.
TEST(DrawingMLPresetGeomTest, ADeclarationAloneLacksTheDefinitions) {
    const std::string expected =
        "Invalid XML for preset geometry collection: presetShapeDefinitons does not exist.";
    // Both texts, one with a byte-order mark and a trailing newline, pass through the string
    // loader and the stream loader.
    for (const char* text :
         {"<?xml version=\"1.0\"?>", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Message([&] { TvxShapeDrawingMLPresetGeoms::CreateFromString(text); }), expected);
        TBytesStream stream;
        stream.WriteBuffer(text, static_cast<int64_t>(std::strlen(text)));
        // Rewinds the stream after writing so the loader reads from its start.
        stream.SetPosition(0);
        EXPECT_EQ(Message([&] { TvxShapeDrawingMLPresetGeoms::CreateFromStream(stream); }), expected);
    }
}

// CreateEmptyValidML gives 200 × 200 px. SetWidth(100) stores 100 × 9525 = 952500 EMU and leaves
// the height at 1905000. In SetSize, a width of 0 leaves the width unchanged, and the height of 50
// becomes 476250.
TEST(DrawingMLShapeTest, SizesInPixelsAndRounding) {
    auto shape = TvxDrawingMLShape::CreateEmptyValidML();
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(200, 200));
    EXPECT_TRUE(shape->GetIsEmpty());
    EXPECT_TRUE(shape->GetCanRenderLayers());
    EXPECT_FALSE(shape->GetDefinesTextRect());
    shape->SetWidth(100);
    EXPECT_EQ(shape->GetDrawingML()->GetEmuExtent(), tk::TSizeF(952500, 1905000));
    shape->SetSize({0, 50});
    EXPECT_EQ(shape->GetDrawingML()->GetEmuExtent(), tk::TSizeF(952500, 476250));
    // Sides convert to EMU and round halves to even: 0.5 px is 4762.5 EMU, 1.5 px is 14287.5 EMU.
    struct TCase {
        float Pixels;
        float Emu;
    };
    for (const TCase& c : {TCase{1, 9525}, TCase{0.5f, 4762}, TCase{1.5f, 14288}}) {
        shape->SetHeight(c.Pixels);
        EXPECT_EQ(shape->GetDrawingML()->GetEmuExtent().cy, c.Emu) << c.Pixels;
    }
    // Without a rect element, the text rectangle is the full extent in pixels, with the height
    // taken back from EMU.
    EXPECT_EQ(shape->GetTextRect(),
              tk::TRectF(0, 0, 100, EmuToPixels(shape->GetDrawingML()->GetEmuExtent().cy)));
    EXPECT_THROW(shape->SetWidth(INFINITY), EvxDrawingMLValException);
    EXPECT_NE(shape->GetPaintStyle(), nullptr);
    // GetPaintStyle returns the same style object on each call.
    EXPECT_EQ(shape->GetPaintStyle(), shape->GetPaintStyle());
}

TEST(DrawingMLShapeTest, LoadAndSaveThroughXML) {
    // CreateEmpty starts with no geometry at all.
    auto shape = TvxDrawingMLShape::CreateEmpty();
    EXPECT_TRUE(shape->GetIsEmpty());
    TvxXMLDocumentPtr stored =
        TvxXMLDocument::FromString("<DMLShape><spPr><xfrm><ext cx=\"9525\" "
                                   "cy=\"19050\"/></xfrm><custGeom><rect l=\"1\" t=\"2\" r=\"3.5\" "
                                   "b=\"4\"/></custGeom></spPr></DMLShape>");
    // An ext of 9525 × 19050 EMU loads as 1 × 2 px.
    shape->LoadFromXML(stored->DocumentElement());
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(1, 2));
    EXPECT_TRUE(shape->GetDefinesTextRect());
    // The rect's r of "3.5" comes back as 4 EMU, equal to its bottom edge.
    EXPECT_EQ(shape->GetTextRect(),
              tk::TRectF(EmuToPixels(1), EmuToPixels(2), EmuToPixels(4), EmuToPixels(4)));
    TvxXMLDocumentPtr saved = TvxXMLDocument::Create();
    shape->SaveToXML(saved->CreateDocumentElement("DMLShape"));
    // The saved element builds a new shape of the same size.
    auto again = std::make_shared<TvxDrawingMLShape>(saved->DocumentElement(), true);
    EXPECT_EQ(again->GetSize(), tk::TSizeF(1, 2));

    TvxXMLDocumentPtr preset =
        TvxXMLDocument::FromString("<DMLShape><spPr><prstGeom prst=\"rect\"/></spPr></DMLShape>");
    // Loading a preset shape without installed presets throws, and the shape keeps its previous
    // geometry.
    EXPECT_EQ(Message([&] { shape->LoadFromXML(preset->DocumentElement()); }),
              "Call vxDrawingMLPresetGeom.InitPresetGeom before using PresetShapeDefinitions.");
    EXPECT_EQ(shape->GetSize(), tk::TSizeF(1, 2)); // the failed load left the shape as it was
}

} // namespace
} // namespace vx
