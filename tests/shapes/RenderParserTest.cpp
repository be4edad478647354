// The DrawingML render parser: what it reports, in which order, and how it treats stored geometry that
// would break a walk (missing points, deep nesting).

#include "shapes/VX.Shape.DrawingML.RenderParser.h"
#include "shapes/VX.Shape.DrawingML.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// Writes each callback as a short line.
class TRecorder final : public IvxShapeDrawingMLParserCallback {
  public:
    // Each callback appends one line here, in the order the parser makes the calls.
    std::vector<std::string> Calls;

    // The shape's size comes from the xfrm extent, so Shape reports it as 1000 by 500.
    void Path_ShapeBegin(const tk::TSizeF& e) override { Add("shape " + Num(e.cx) + " " + Num(e.cy)); }
    void Path_ShapeEnd() override { Add("end shape"); }
    void Path_PathBegin(const IXMLNodePtr&, const tk::TSizeF& e) override {
        Add("path " + Num(e.cx) + " " + Num(e.cy));
    }
    // The fill mode prints as its integer value. In the tests, lighten prints 5, none prints 0,
    // and a path without a fill attribute prints 3.
    void Path_PathEnd(const IXMLNodePtr&, TvxShapePaintFillStyle fill, bool stroke, bool closed) override {
        Add("end path fill " + std::to_string(int(fill)) + (stroke ? " stroked" : " unstroked") +
            (closed ? " closed" : " open"));
    }
    void Path_ListNew(const IXMLNodePtr&) override { Add("list"); }
    void Path_Close(const IXMLNodePtr&) override { Add("close"); }
    void Path_MoveTo(const IXMLNodePtr&, float x, float y) override { Add("M " + Num(x) + " " + Num(y)); }
    void Path_LineTo(const IXMLNodePtr&, float x, float y) override { Add("L " + Num(x) + " " + Num(y)); }
    void Path_ArcTo(const IXMLNodePtr&, float w, float h, float s, float sw) override {
        Add("A " + Num(w) + " " + Num(h) + " " + Num(s) + " " + Num(sw));
    }
    void Path_CubicCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2, float x3,
                           float y3) override {
        Add("C " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + Num(x3) + " " + Num(y3));
    }
    void Path_QuadCurveTo(const IXMLNodePtr&, float x1, float y1, float x2, float y2) override {
        Add("Q " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2));
    }

  private:
    // %g writes at most six significant digits and drops trailing zeros, so a right angle in
    // radians prints as 1.5708 and whole numbers print without a decimal point.
    static std::string Num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    void Add(std::string call) { Calls.push_back(std::move(call)); }
};

// Wraps path elements in a 1000 by 500 shape with custom geometry, so each parse reports "shape
// 1000 500", then "list", and ends with "end shape".
std::string Shape(const std::string& paths) {
    return "<spPr><xfrm><ext cx=\"1000\" cy=\"500\"/></xfrm><custGeom><pathLst>" + paths +
           "</pathLst></custGeom></spPr>";
}

// Builds a model from the snippet, parses it into a fresh recorder and returns the recorded lines.
std::vector<std::string> Parse(const std::string& paths) {
    TRecorder recorder;
    NewDrawingMLParser(recorder)->ParseDrawingML(NewDrawingMLFromSnippet(Shape(paths)));
    return recorder.Calls;
}

// One point at (1, 2), reused wherever the coordinates do not matter.
const char* const P1 = "<pt x=\"1\" y=\"2\"/>";

TEST(RenderParserTest, ReportsPathsAndCommandsInOrder) {
    const std::vector<std::string> calls =
        Parse(std::string("<path w=\"10\" fill=\"lighten\"><moveTo>") + P1 +
              "</moveTo><lnTo><pt x=\"3\" y=\"4\"/></lnTo>" + "<quadBezTo>" + P1 + P1 +
              "</quadBezTo><cubicBezTo>" + P1 + P1 + P1 + "</cubicBezTo>" +
              "<arcTo wR=\"5\" hR=\"0.01\" stAng=\"5400000\" swAng=\"-10800000\"/><close/></path>");
    // The path gives only its width, so its height falls back to the shape's 500. The arc angles
    // are in 60000ths of a degree: 5400000 is 90 degrees (1.5708 radians) and -10800000 is -180
    // degrees.
    const std::vector<std::string> expected = {
        "shape 1000 500", "list", "path 10 500", "M 1 2", "L 3 4", "Q 1 2 1 2", "C 1 2 1 2 1 2",
        // A radius below 0.1 becomes 0.1; angles in radians.
        "A 5 0.1 1.5708 -3.14159", "close", "end path fill 5 stroked closed", "end shape"};
    EXPECT_EQ(calls, expected);
}

struct TClosedCase {
    const char* Name;
    std::string Commands;
    const char* End;
};

// A path reports closed when its moves and closes balance: one move with one close, two moves with
// two closes, and no commands at all (zero of each). A move left without a close reports open.
TEST(RenderParserTest, ClosedWhenMovesAndClosesMatch) {
    const std::string move = std::string("<moveTo>") + P1 + "</moveTo>";
    const TClosedCase cases[] = {
        {"move and close", move + "<close/>", "end path fill 3 stroked closed"},
        {"a second move without a close", move + "<close/>" + move, "end path fill 3 stroked open"},
        {"two moves, two closes", move + "<close/>" + move + "<close/>", "end path fill 3 stroked closed"},
        {"no commands at all", "", "end path fill 3 stroked closed"},
    };
    for (const TClosedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> calls = Parse("<path>" + c.Commands + "</path>");
        ASSERT_GE(calls.size(), 2u);
        // The second-last line is the path's end, because "end shape" always comes last.
        EXPECT_EQ(calls[calls.size() - 2], c.End);
    }
    // An inner path's counts do not leak into the outer one's.
    const std::vector<std::string> nested =
        Parse("<path>" + move + "<path>" + move + "</path><close/></path>");
    // Counting back from the end: "end shape", the outer path's end, its close, then the inner
    // path's end. The inner path has a move and no close, so it is open; the outer path's own move
    // and close keep it closed.
    EXPECT_EQ(nested[nested.size() - 4], "end path fill 3 stroked open");
    EXPECT_EQ(nested[nested.size() - 2], "end path fill 3 stroked closed");
}

TEST(RenderParserTest, AttributesAndSkippedElements) {
    // Without a width attribute the path takes the shape's full 1000 by 500.
    EXPECT_EQ(Parse("<path fill=\"none\" stroke=\"false\"/>")[2], "path 1000 500");
    EXPECT_EQ(Parse("<path fill=\"none\" stroke=\"false\"/>")[3], "end path fill 0 unstroked closed");
    // Only the exact text "false" turns the stroke off.
    EXPECT_EQ(Parse("<path stroke=\"False\"/>")[3], "end path fill 3 stroked closed");
    // Zero radii report no arc; a rect without children is skipped, one with children is walked.
    EXPECT_EQ(Parse("<path><arcTo wR=\"0\" hR=\"0\" stAng=\"0\" swAng=\"60000\"/></path>").size(), 5u);
    // Three lines mean that the rect, guide-list and handle-list elements and their paths were
    // skipped, leaving only shape, list and end shape.
    EXPECT_EQ(Parse("<rect/><gdLst><path/></gdLst><ahLst><path/></ahLst>").size(), 3u);
    EXPECT_EQ(Parse("<rect><path/></rect>").size(), 5u);
}

TEST(RenderParserTest, StoredNumbersThatAreNotFiniteAreRefused) {
    // 1e39 and -1e39 are beyond the float range, so they fail just as nan and inf do. Each is
    // tried as a point coordinate, as a path width and as an arc radius.
    for (const char* text : {"nan", "inf", "1e39", "-1e39"}) {
        SCOPED_TRACE(text);
        const std::string pt = std::string("<pt x=\"") + text + "\" y=\"0\"/>";
        EXPECT_ANY_THROW(Parse("<path><moveTo>" + pt + "</moveTo></path>"));
        EXPECT_ANY_THROW(Parse(std::string("<path w=\"") + text + "\"/>"));
        EXPECT_ANY_THROW(Parse(std::string("<path><moveTo>") + P1 + "</moveTo><arcTo wR=\"" + text +
                               "\" hR=\"1\" stAng=\"0\" swAng=\"1\"/></path>"));
    }
}

// The model is built by appending nodes rather than parsing text, so the depth is not limited by
// loading. The parser must raise its own exception here instead of overflowing the stack.
TEST(RenderParserTest, DeepGeometryIsRefusedNotOverflowed) {
    IvxShapeDrawingMLPtr geometry = NewDrawingMLFromSnippet(Shape(""));
    // Deeper than any loaded document may be: made by editing.
    IXMLNodePtr node = geometry->GetCustGeomPathLstNode(false);
    // 100000 nested groups, with a path at the bottom that a walk would have to reach.
    for (int i = 0; i < 100000; ++i)
        node = node->AppendChild("group");
    node->AppendChild("path");
    TRecorder recorder;
    EXPECT_THROW(NewDrawingMLParser(recorder)->ParseDrawingML(geometry), EvxDrawingMLException);
}

} // namespace
} // namespace vx
