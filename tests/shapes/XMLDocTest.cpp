/*
 * Tests the XML document wrapper and the DrawingML text readers. Counted node handles keep their
 * document alive after the document pointer is gone, and plain element references walk the same
 * tree and can be turned back into handles. Documents parse from a copied or an owned string,
 * refuse nesting deeper than MaxXMLDepth, and raise a revision counter on every edit but never on
 * a read. The number, integer, boolean and rounding helpers are checked against fixed tables and
 * against std::from_chars.
 */
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.XMLDoc.h"
#include "tests/support/NestedXML.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <string>

namespace vx {
namespace {

using test::NestedXML;

// The document pointer goes out of scope with the inner block, so the child handle alone must keep
// the tree readable, including the step up to its parent.
TEST(XMLDocTest, HandleKeepsItsDocumentAlive) {
    IXMLNodePtr child;
    {
        TvxXMLDocumentPtr document = TvxXMLDocument::FromString("<root><p:child xmlns:p='u' v='1'/></root>");
        child = document->DocumentElement()->FirstChild();
    }
    EXPECT_EQ(child->GetAttribute("v"), "1");
    EXPECT_EQ(child->Parent()->LocalName(), "root");
}

TEST(XMLDocTest, RemovedElementLeavesTheTreeButStaysReadable) {
    TvxXMLDocumentPtr document = TvxXMLDocument::FromString("<root><a x='1'><b/></a><c/></root>");
    IXMLNodePtr root = document->DocumentElement();
    IXMLNodePtr a = root->FirstChild();
    IXMLNodePtr b = a->FirstChild();
    // Removal detaches `a` and its whole subtree, yet `a` keeps its attributes and `b` still
    // reports `a` as its parent.
    a->Remove();
    EXPECT_FALSE(a->IsAttached());
    EXPECT_FALSE(b->IsAttached());
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(a->NextSibling(), nullptr);
    EXPECT_EQ(a->GetAttribute("x"), "1");
    EXPECT_TRUE(b->Parent()->IsSameNode(a));
    // Only `<c/>` is left under root, so the count is 1 and the saved text has no `<a`; clearing
    // then empties root, which saves as a self-closing tag.
    EXPECT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(document->SaveToString().find("<a"), std::string::npos);
    root->ClearChildren();
    EXPECT_FALSE(root->HasChildren());
    EXPECT_EQ(document->DocumentElement()->ToXML(), "<root/>");
}

TEST(XMLDocTest, ElementsAreMatchedByLocalName) {
    TvxXMLDocumentPtr document = TvxXMLDocument::FromString(
        "<p:spPr xmlns:p='P' xmlns:a='A'><a:custGeom/><x:custGeom xmlns:x='X'/></p:spPr>");
    IXMLNodePtr root = document->DocumentElement();
    EXPECT_TRUE(root->HasLocalName("spPr"));
    EXPECT_EQ(root->Prefix(), "p");
    // Both custGeom children match by local name despite their different namespaces; the first in
    // document order is returned.
    IXMLNodePtr geometry = root->ChildByLocalName("custGeom");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->NodeName(), "a:custGeom");
    // New children take the parent's prefix, or the one declared for a namespace.
    EXPECT_EQ(geometry->AppendChild("avLst")->NodeName(), "a:avLst");
    // Giving namespace "A" picks the prefix "a" declared on root; index 0 puts the new child ahead
    // of custGeom, which the next line checks.
    EXPECT_EQ(root->InsertChild(0, "xfrm", "A")->NodeName(), "a:xfrm");
    EXPECT_EQ(root->FirstChild()->LocalName(), "xfrm");
}

// The engine's own walks use plain references; they must see the tree exactly as handles do.
TEST(XMLDocTest, PlainElementReferencesSeeWhatHandlesSee) {
    IXMLNodePtr kept;
    {
        // The source mixes text, a comment, a name with two colons and an unprefixed element, to
        // show what element walks skip.
        TvxXMLDocumentPtr document =
            TvxXMLDocument::FromString("<a:r xmlns:a='A'>text<a:b k='1'/><!-- c --><x:y:z/><d/></a:r>");
        const TvxXMLElement root = document->DocumentElement()->Element();
        const TvxXMLElement b = root.FirstChild();
        EXPECT_EQ(b.LocalName(), "b");
        std::string_view value;
        EXPECT_TRUE(b.TryGetAttributeView("k", value));
        EXPECT_EQ(value, "1");
        EXPECT_FALSE(b.HasAttribute("j"));
        EXPECT_EQ(b.NextSibling().LocalName(),
                  "y:z"); // text and comments skipped; the first colon ends the prefix
        EXPECT_EQ(root.LastChild().LocalName(), "d");
        // From `d`, two steps back pass over `x:y:z` and land on `b`, so the reverse walk skips
        // non-elements too.
        EXPECT_EQ(root.LastChild().PreviousSibling().PreviousSibling(), b);
        EXPECT_EQ(b.Parent(), root);
        EXPECT_FALSE(root.Parent());
        // Handle turns the plain reference into a counted handle; matching Identity values show
        // both name the same node.
        kept = b.NextSibling().Handle();
        EXPECT_EQ(kept->Identity(), b.NextSibling().Identity());
        // After Remove, a reference taken from the handle has no parent or siblings, and `b`'s
        // next element becomes `d`.
        kept->Remove();
        const TvxXMLElement removed = kept->Element();
        EXPECT_FALSE(removed.Parent());
        EXPECT_FALSE(removed.NextSibling());
        EXPECT_FALSE(removed.PreviousSibling());
        EXPECT_EQ(b.NextSibling().LocalName(), "d");
    }
    // A handle made from a plain reference keeps the document alive like any other.
    EXPECT_EQ(kept->NodeName(), "x:y:z");
    EXPECT_EQ(kept->Element().LocalName(), "y:z");
}

// The parsed text is the document's own: it outlives the caller's string and takes edits of any length.
TEST(XMLDocTest, DocumentParsedInPlaceKeepsItsText) {
    IXMLNodePtr b;
    {
        std::string text = "<r><a k='one'/><b k='&amp;two'>three</b></r>";
        TvxXMLDocumentPtr document = TvxXMLDocument::FromOwnedString(std::move(text));
        // The moved-from string is overwritten, so every later read proves the document holds its
        // own text.
        text.assign(64, 'x');
        b = document->DocumentElement()->LastChild();
    }
    // The `&amp;` entity is decoded on read.
    EXPECT_EQ(b->GetAttribute("k"), "&two");
    EXPECT_EQ(b->Text(), "three");
    const IXMLNodePtr a = b->PreviousSibling();
    // A value longer than the parsed one, then a shorter one, checks that edits of either length
    // fit.
    a->SetAttribute("k", "a much longer value than the one parsed");
    b->SetAttribute("k", "2");
    EXPECT_EQ(a->GetAttribute("k"), "a much longer value than the one parsed");
    EXPECT_EQ(b->OwnerDocument()->SaveToString().find("<b k=\"2\">three</b>") != std::string::npos, true);
    // An unbalanced tag and one level past MaxXMLDepth both throw EvxXMLError for owned strings as
    // well.
    EXPECT_THROW(TvxXMLDocument::FromOwnedString("<r><a></r>"), EvxXMLError);
    EXPECT_THROW(TvxXMLDocument::FromOwnedString(NestedXML(MaxXMLDepth + 1)), EvxXMLError);
}

// What readers keep from a document (texts without a copy) holds only while the revision stays.
TEST(XMLDocTest, EveryChangeRaisesTheRevisionAndReadingDoesNot) {
    TvxXMLDocumentPtr document = TvxXMLDocument::FromString("<r><a k='1'/><b/></r>");
    const IXMLNodePtr root = document->DocumentElement();
    const IXMLNodePtr a = root->FirstChild();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"set attribute", [&] { a->SetAttribute("k", "2"); }},
        {"add attribute", [&] { a->SetAttribute("j", "3"); }},
        {"remove attribute", [&] { a->RemoveAttribute("j"); }},
        {"namespace", [&] { root->DeclareNamespace("p", "P"); }},
        {"text", [&] { a->SetText("t"); }},
        {"append", [&] { root->AppendChild("c"); }},
        {"insert", [&] { root->InsertChild(0, "d"); }},
        {"insert before", [&] { root->InsertChildBefore(a, "e"); }},
        {"remove", [&] { root->LastChild()->Remove(); }},
        {"clear", [&] { root->ClearChildren(); }},
        {"document element", [&] { document->CreateDocumentElement("s"); }},
    };
    // The changes run in order on one document, so each acts on what the previous ones left:
    // "remove" takes the current last child, and "clear" empties whatever is there. Before each
    // change, the attribute view, the element walk and the save must leave the revision unchanged.
    for (const auto& [name, change] : changes) {
        const uint64_t before = document->Revision();
        std::string_view value;
        a->TryGetAttributeView("k", value);
        a->Element().FirstChild();
        (void)document->SaveToString();
        EXPECT_EQ(document->Revision(), before) << name;
        change();
        EXPECT_GT(document->Revision(), before) << name;
    }
}

TEST(XMLDocTest, TextIsTheFirstTextChildAndLineBreaksReadBackAsLf) {
    TvxXMLDocumentPtr document =
        TvxXMLDocument::FromString("<r><a>one<b/>two</a><c><![CDATA[x<y]]></c><d/></r>");
    const IXMLNodePtr root = document->DocumentElement();
    // Text is only the first text child, so it is "one" and not "onetwo"; CDATA content comes back
    // unescaped, and an element without text gives "".
    EXPECT_EQ(root->ChildByLocalName("a")->Text(), "one");
    EXPECT_EQ(root->ChildByLocalName("c")->Text(), "x<y");
    EXPECT_EQ(root->ChildByLocalName("d")->Text(), "");
    // The "<" is escaped on save, since the reparsed element still has one child; the "\r\n" reads
    // back as "\n".
    root->ChildByLocalName("a")->SetText("1 < 2\r\nthree");
    root->ChildByLocalName("d")->SetText("new");
    const IXMLNodePtr again = TvxXMLDocument::FromString(document->SaveToString())->DocumentElement();
    EXPECT_EQ(again->ChildByLocalName("a")->Text(), "1 < 2\nthree");
    EXPECT_EQ(again->ChildByLocalName("a")->ChildCount(), 1);
    EXPECT_EQ(again->ChildByLocalName("d")->Text(), "new");
}

TEST(XMLDocTest, DepthIsCheckedBeforeAnyWalk) {
    // NestedXML(MaxXMLDepth) is the deepest accepted nesting; one more level throws, and so does a
    // million levels.
    EXPECT_NO_THROW(TvxXMLDocument::FromString(NestedXML(MaxXMLDepth)));
    EXPECT_THROW(TvxXMLDocument::FromString(NestedXML(MaxXMLDepth + 1)), EvxXMLError);
    EXPECT_THROW(TvxXMLDocument::FromString(NestedXML(1000000)), EvxXMLError);
    // Text inside the deepest element is no element: it does not count.
    EXPECT_NO_THROW(TvxXMLDocument::FromString(NestedXML(MaxXMLDepth, "text")));
    EXPECT_NO_THROW(TvxXMLDocument::FromString(NestedXML(MaxXMLDepth, "<![CDATA[x]]><?pi x?>")));
    EXPECT_THROW(TvxXMLDocument::FromString(NestedXML(MaxXMLDepth + 1, "text")), EvxXMLError);
    // The wrapping `r` adds a level, so the nest that was accepted alone now exceeds the limit.
    EXPECT_THROW(TvxXMLDocument::FromString("<r><b/>" + NestedXML(MaxXMLDepth) + "</r>"), EvxXMLError);
    EXPECT_THROW(TvxXMLDocument::FromString("<a><b></a>"), EvxXMLError);
}

// Deep documents made by editing save on one line: indentation would grow with the square of the depth.
TEST(XMLDocTest, SavedIndentationStaysBounded) {
    TvxXMLDocumentPtr document = TvxXMLDocument::Create();
    IXMLNodePtr node = document->CreateDocumentElement("a");
    // The tree is built by editing, not parsing, so the parse-time depth check never sees it.
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        node = node->AppendChild("a");
    const std::string text = document->SaveToString();
    // With no indentation each level costs about seven bytes ("<a>" plus "</a>"), so 12 per level
    // leaves no room for indentation that grows with depth.
    EXPECT_LT(text.size(), size_t(depth) * 12);
    TvxXMLDocumentPtr shallow = TvxXMLDocument::FromString("<a><b><c/></b></a>");
    EXPECT_NE(shallow->SaveToString().find("\n  <b>"), std::string::npos);
    // The limit counts the levels below the document element.
    EXPECT_NE(TvxXMLDocument::FromString(NestedXML(MaxIndentedXMLDepth))->SaveToString().find("\n  <a>"),
              std::string::npos);
    // One level past MaxIndentedXMLDepth drops indentation from the whole document, even its
    // shallow first level.
    EXPECT_EQ(TvxXMLDocument::FromString(NestedXML(MaxIndentedXMLDepth + 1))->SaveToString().find("\n  <a>"),
              std::string::npos);
}

TEST(XMLDocTest, NumbersReadWithAPointAndRefuseNonFinite) {
    struct TCase {
        const char* Text;
        TvxNumberText Kind;
        float Value;
    };
    // Three outcomes: Number, Refused for texts such as "nan", "-Inf", "0x10" or a value beyond
    // float range ("-1e39"), and NotANumber for anything else, such as "1,5", leading space or
    // trailing letters.
    const TCase cases[] = {
        {"0", TvxNumberText::Number, 0},         {"-12.5", TvxNumberText::Number, -12.5f},
        {"+3", TvxNumberText::Number, 3},        {".5", TvxNumberText::Number, 0.5f},
        {"1e3", TvxNumberText::Number, 1000},    {"3.4e38", TvxNumberText::Number, 3.4e38f},
        {"1e300", TvxNumberText::Refused, 0},    {"-1e39", TvxNumberText::Refused, 0},
        {"nan", TvxNumberText::Refused, 0},      {"-Inf", TvxNumberText::Refused, 0},
        {"infinity", TvxNumberText::Refused, 0}, {"0x10", TvxNumberText::Refused, 0},
        {"1,5", TvxNumberText::NotANumber, 0},   {"w", TvxNumberText::NotANumber, 0},
        {"", TvxNumberText::NotANumber, 0},      {"12abc", TvxNumberText::NotANumber, 0},
        {" 1", TvxNumberText::NotANumber, 0},    {"hd2", TvxNumberText::NotANumber, 0},
        {"NaN", TvxNumberText::Refused, 0},      {"-w", TvxNumberText::NotANumber, 0},
        {"Zz", TvxNumberText::NotANumber, 0},    {"@1", TvxNumberText::NotANumber, 0},
    };
    for (const TCase& c : cases) {
        // The -1 start value is only compared when the case expects Number.
        float value = -1;
        EXPECT_EQ(ParseDrawingMLNumber(c.Text, value), c.Kind) << c.Text;
        // The shortcut of the readers never says "name" where the full reading would not.
        if (StartsAsName(c.Text)) {
            EXPECT_EQ(c.Kind, TvxNumberText::NotANumber) << c.Text;
        }
        if (c.Kind == TvxNumberText::Number) {
            EXPECT_FLOAT_EQ(value, c.Value) << c.Text;
        }
    }
    EXPECT_THROW(DrawingMLStrToFloat("nan"), EvxDrawingMLValException);
    EXPECT_THROW(DrawingMLStrToInt("1.5"), EvxDrawingMLValException);
    EXPECT_THROW(DrawingMLStrToInt("3e9"), EvxDrawingMLValException);
    // INT32_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    EXPECT_EQ(DrawingMLStrToInt("-2147483648"), -2147483647 - 1);
}

// Whole numbers are read as integers, not through a float (which holds every integer only up to 2^24).
TEST(XMLDocTest, IntegersReadExactly) {
    struct TCase {
        const char* Text;
        int32_t Value;
    };
    // Any whole value within int32 is accepted whatever its form: an exponent, a ".0" tail,
    // leading zeros or a plus sign. 16777217 is 2^24 + 1, which a float would round to 16777216.
    const TCase exact[] = {
        {"16777217", 16777217},        {"-16777217", -16777217},
        {"2147483647", 2147483647},    {"-2147483648", INT32_MIN},
        {"+2147483647", 2147483647},   {"2147483583", 2147483583},
        {"0002147483647", 2147483647}, {"1e3", 1000},
        {"16777217.0", 16777217},      {"-0", 0},
        {"1.6777217e7", 16777217},     {"33554431", 33554431},
    };
    for (const TCase& c : exact)
        EXPECT_EQ(DrawingMLStrToInt(c.Text), c.Value) << c.Text;
    // Refused: one past either end of int32, a fraction, an exponent beyond range, an empty text,
    // trailing letters, stray or doubled signs, hex and "nan".
    const char* const refused[] = {"2147483648",
                                   "-2147483649",
                                   "99999999999999999999",
                                   "2147483647.5",
                                   "3e9",
                                   "1.5",
                                   "",
                                   "12abc",
                                   "- 1",
                                   "--1",
                                   "0x10",
                                   "nan"};
    for (const char* text : refused)
        EXPECT_THROW(DrawingMLStrToInt(text), EvxDrawingMLValException) << text;
}

// Plain decimals take a shorter way than exponents and long texts; every one reads as the float of the
// double std::from_chars gives, to the bit.
TEST(XMLDocTest, DecimalsReadAsFromCharsRoundsThem) {
    const char* const texts[] = {"0",
                                 "-0",
                                 "7",
                                 "914400",
                                 "22.5523",
                                 "-12.5523",
                                 ".1",
                                 "0.3",
                                 "5.",
                                 "123456789012345",
                                 "1234567890123456",
                                 "12345678901234567890",
                                 "0.000000000000001",
                                 "3.402823466e38",
                                 "340282346638528859811704183484516925440",
                                 "16777217",
                                 "16777217.5",
                                 "0.1000000000000000055511151231257827"};
    for (const char* text : texts) {
        // The sign is stripped before from_chars and applied afterwards, so "-0" must give
        // negative zero.
        const std::string_view body = text[0] == '-' ? std::string_view(text + 1) : std::string_view(text);
        double expected = 0;
        std::from_chars(body.data(), body.data() + body.size(), expected, std::chars_format::general);
        const float wanted = float(text[0] == '-' ? -expected : expected);
        float value = -1;
        ASSERT_EQ(ParseDrawingMLNumber(text, value), TvxNumberText::Number) << text;
        // The signbit check catches a lost sign that the equality below would miss, since -0 == 0.
        EXPECT_EQ(std::signbit(value), std::signbit(wanted)) << text;
        EXPECT_EQ(value, wanted) << text;
    }
}

TEST(XMLDocTest, BooleanTextsAndRounding) {
    for (const char* yes : {"true", "TRUE", "True", "1"})
        EXPECT_TRUE(DrawingMLStrToBool(yes)) << yes;
    // Only "true" in any case and "1" read as true; a trailing space, "yes", "-1" and "2" read as
    // false.
    for (const char* no : {"false", "0", "", "yes", "-1", "true ", "2"})
        EXPECT_FALSE(DrawingMLStrToBool(no)) << no;
    // Halves round to even (2.5 to 2, 3.5 to 4, -0.5 to 0); values beyond int32 saturate at its
    // bounds, and NaN gives 0.
    EXPECT_EQ(RoundToInt32(2.5L), 2);
    EXPECT_EQ(RoundToInt32(3.5L), 4);
    EXPECT_EQ(RoundToInt32(-0.5L), 0);
    EXPECT_EQ(RoundToInt32(1e30L), 2147483647);
    EXPECT_EQ(RoundToInt32(-1e30L), -2147483647 - 1);
    EXPECT_EQ(RoundToInt32(std::nanl("")), 0);
    // Whole values print without a decimal point or an exponent.
    EXPECT_EQ(DrawingMLFloatToStr(1905000), "1905000");
    EXPECT_EQ(DrawingMLFloatToStr(0.5f), "0.5");
}

} // namespace
} // namespace vx
