/*
 * Turns fixed custom-geometry paths into an editable copy and checks the result. Each point
 * becomes an adjust-value pair with a handle, and each line gets two control points whose handles
 * point back to the line and its anchors. Path and Point build path XML from integer commands.
 * Editable parses a snippet and runs CopyDrawingMLMakeEditablePoints into an empty valid model.
 * The tests then read the copy through its adjust values, handle nodes and path list. Further
 * cases cover promotion of a line to a cubic, refused input, the point limit, a destination
 * holding stale values, trimming trailing moveTos and resetting to empty geometry.
 */
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"

#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// The attributes are appended right after "<path", so they must begin with a blank, as in "
// penEdit=\"true\"".
std::string Path(const std::string& commands, const std::string& attributes = {}) {
    return "<path" + attributes + ">" + commands + "</path>";
}

// Builds one command with a single integer point: Point("lnTo", 100, 0) gives <lnTo><pt x="100"
// y="0"/></lnTo>.
std::string Point(const char* command, int x, int y) {
    return std::string("<") + command + "><pt x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\"/></" + command + ">";
}

// A closed 100 x 50 rectangle whose last point does not return to the start, so the copy adds a
// closing line before the close.
const std::string Rectangle = Point("moveTo", 0, 0) + Point("lnTo", 100, 0) + Point("lnTo", 100, 50) +
                              Point("lnTo", 0, 50) + "<close/>";

// The editable copy of fixed paths.
IvxShapeDrawingMLPtr Editable(const std::string& paths) {
    // The source snippet has no xfrm. The destination starts as an empty valid model, because the
    // copy refuses a destination that already holds paths (see EditingErrors).
    IvxShapeDrawingMLPtr source =
        NewDrawingMLFromSnippet("<spPr><custGeom><pathLst>" + paths + "</pathLst></custGeom></spPr>");
    IvxShapeDrawingMLPtr dest = NewEmptyValidDrawingML();
    CopyDrawingMLMakeEditablePoints(source, dest);
    return dest;
}

// Keeps the name attribute of each node in document order, so the generated adjust-value names can
// be compared as a list.
std::vector<std::string> Names(const std::vector<IXMLNodePtr>& guides) {
    std::vector<std::string> names;
    for (const IXMLNodePtr& guide : guides)
        names.push_back(guide->GetAttribute("name"));
    return names;
}

// at() throws for an index past the handles, so a wrong count fails the test instead of reading
// past the end.
IXMLNodePtr Handle(const IvxShapeDrawingMLPtr& model, size_t index) {
    return std::dynamic_pointer_cast<IXMLNode>(model->GetAdjustHandleNodes().at(index));
}

TEST(GeomEditTest, RectangleBecomesEditable) {
    // The rectangle plus a second, open path of two points, so numbering across paths and a path
    // with a single segment are both covered.
    IvxShapeDrawingMLPtr model =
        Editable(Path(Rectangle) + Path(Point("moveTo", 5, 5) + Point("lnTo", 6, 6)));
    TvxShapeDrawingML& m = DrawingMLModel(model);
    const std::vector<std::string> names = Names(m.AdjustValueNodes());
    const std::vector<std::string> expectedStart{
        "x1", "y1", "x2", "y2", "cpdistx1", "cpdisty1", "cpthirdx1", "cpthirdy1", "cpx1", "cpy1", "cpdistx2"};
    // Only the first eleven names are compared: points 1 and 2, then the dist, third and cp values
    // of control point 1 and the start of control point 2.
    ASSERT_GE(names.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 11), expectedStart);
    // 4 points of the rectangle and 2 of the next path, 4 lines of 2 control points each, and one line.
    EXPECT_EQ(model->GetAdjustHandleNodes().size(), 4u + 8u + 2u + 2u);
    IXMLNodePtr paths = model->GetCustGeomPathLstNode(false);
    const std::vector<IXMLNodePtr> rect = paths->FirstChild()->Children();
    ASSERT_EQ(rect.size(), 6u); // moveTo, 3 lines, the added closing line, close
    EXPECT_EQ(rect[4]->LocalName(), "lnTo");
    // The added closing line ends on point 1 through its guide names (x1), not through a copied
    // coordinate.
    EXPECT_EQ(rect[4]->FirstChild()->GetAttribute("x"), "x1");
    EXPECT_EQ(rect[4]->GetAttribute("vxLineToPromoID"), "4");
    EXPECT_EQ(rect[4]->GetAttribute("vxLineToPromoUseCP1X"), "cpx7");
    EXPECT_EQ(rect[4]->GetAttribute("vxLineToPromoUseCP2Y"), "cpy8");
    EXPECT_EQ(rect[5]->LocalName(), "close");
    EXPECT_EQ(rect[1]->GetAttribute("vxLineToPromoID"), "1");
    EXPECT_EQ(rect[3]->GetAttribute("vxLineToPromoUseCP2X"), "cpx6");
    EXPECT_EQ(paths->LastChild()->FirstChild()->FirstChild()->GetAttribute("x"), "x6");
    // The point handle and the one-third control point of the first line.
    IXMLNodePtr point = Handle(model, 0);
    // Handle 0 is the point handle of point 1: it drives x1, has a wide fixed range and carries no
    // pen-edit mark.
    EXPECT_EQ(point->GetAttribute("gdRefX"), "x1");
    EXPECT_EQ(point->GetAttribute("minX"), "-1073741824");
    EXPECT_EQ(point->GetAttribute("maxY"), "1073741823");
    EXPECT_FALSE(point->HasAttribute("inPenEditPath"));
    // Handle 2 is the one-third control point of the first line. It is tied to the line's start
    // through vxmlCPLineToX and to the line itself through the promo id.
    IXMLNodePtr control = Handle(model, 2);
    EXPECT_EQ(control->GetAttribute("gdRefX"), "cpthirdx1");
    EXPECT_EQ(control->GetAttribute("vxmlCPLineToX"), "x1");
    EXPECT_EQ(control->GetAttribute("vxLineToPromoID"), "1");
    // The first line runs from x = 0 to x = 100, so its control points start at one third (33.33)
    // and two thirds (66.67) along it.
    EXPECT_FLOAT_EQ(model->CalcValue("cpx1", nullptr), 100.0f / 3);
    EXPECT_FLOAT_EQ(model->CalcValue("cpx2", nullptr), 100.0f * 2 / 3);
    // A control point and the point at the start of its line share guides; handles 0 and 1 do not.
    EXPECT_TRUE(HandlesShareGuides(control, point));
    EXPECT_FALSE(HandlesShareGuides(point, Handle(model, 1)));
    EXPECT_FALSE(model->GetCanDeletePoint(control));
    EXPECT_TRUE(model->GetCanDeletePoint(point));
    EXPECT_FALSE(model->GetCanDeletePoint(Handle(model, 13)));         // the open path has one segment
    EXPECT_EQ(GetPointNodesForHandle(paths, point, false).size(), 2u); // the moveTo and the closing line
}

TEST(GeomEditTest, ClosingPointReusesTheStartUnlessPenEdit) {
    const std::string closed = Point("moveTo", 0, 0) + Point("lnTo", 100, 0) + Point("lnTo", 100, 50) +
                               Point("lnTo", 0, 0) + "<close/>";
    // This path returns to (0, 0) with an explicit lnTo before the close, so no closing line is
    // added.
    IvxShapeDrawingMLPtr model = Editable(Path(closed));
    const std::vector<IXMLNodePtr> commands = model->GetCustGeomPathLstNode(false)->FirstChild()->Children();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[3]->FirstChild()->GetAttribute("x"), "x1");
    EXPECT_EQ(commands[3]->GetAttribute("vxLineToPromoUseCP1X"), "cpx5"); // from point 3 towards point 1
    // The returning point reuses point 1, leaving three points and three lines of two control
    // points each: 3 + 6.
    EXPECT_EQ(model->GetAdjustHandleNodes().size(), 3u + 6u);

    // With penEdit on the path, the returning point keeps a handle of its own (4 + 6), and the
    // attribute is carried over to the copied path.
    IvxShapeDrawingMLPtr pen = Editable(Path(closed, " penEdit=\"true\""));
    EXPECT_EQ(pen->GetAdjustHandleNodes().size(), 4u + 6u);
    EXPECT_TRUE(IsPenEditHandle(Handle(pen, 0)));
    EXPECT_FALSE(IsPenEditHandle(Handle(pen, 2))); // a copied line's control point
    EXPECT_EQ(pen->GetCustGeomPathLstNode(false)->FirstChild()->GetAttribute("penEdit"), "true");
}

TEST(GeomEditTest, CurveControlPointsFollowTheirAnchors) {
    IvxShapeDrawingMLPtr model =
        Editable(Path(Point("moveTo", 10, 10) + "<cubicBezTo><pt x=\"20\" y=\"0\"/><pt x=\"40\" y=\"0\"/>"
                                                "<pt x=\"50\" y=\"10\"/></cubicBezTo>"));
    // Curve control points are kept as guides too, starting at the source's 20 and 40.
    EXPECT_FLOAT_EQ(model->CalcValue("cpx1", nullptr), 20);
    EXPECT_FLOAT_EQ(model->CalcValue("cpx2", nullptr), 40);
    TvxShapeDrawingML& m = DrawingMLModel(model);
    m.AdjustValueNodes().at(0)->SetAttribute("fmla", "val 15"); // move point 1 right by 5
    // The cached x1 is dropped so that it is evaluated again from the edited formula.
    m.CachedValues()->Remove({"x1"});
    // Control point 1 moves with its anchor, point 1, from 20 to 25. Control point 2 is anchored
    // at point 2 (x2, as its handle shows), so it stays at 40.
    EXPECT_FLOAT_EQ(model->CalcValue("cpx1", nullptr), 25);
    EXPECT_FLOAT_EQ(model->CalcValue("cpx2", nullptr), 40);
    EXPECT_EQ(Handle(model, 3)->GetAttribute("vxmlCPLineToX"), "x2");
}

TEST(GeomEditTest, PromotionReplacesTheLineInPlace) {
    // Children of the path: moveTo, three lines, the added closing line and close. Index 2 is the
    // line from point 2 to point 3.
    IvxShapeDrawingMLPtr model = Editable(Path(Rectangle));
    IXMLNodePtr path = model->GetCustGeomPathLstNode(false)->FirstChild();
    IXMLNodePtr line = path->Children().at(2);
    std::string id;
    // Reads the promo id of a line in the editable copy; it must succeed for such a line.
    ASSERT_TRUE(GetLineToPromoID(line, id));
    // The line is found by its id in the path list, and the handle nodes passed in are updated
    // along with it.
    PromoteLineToCubic(id, model->GetCustGeomPathLstNode(false), model->GetAdjustHandleNodes());
    const std::vector<IXMLNodePtr> commands = path->Children();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[2]->LocalName(), "cubicBezTo");
    const std::vector<IXMLNodePtr> points = commands[2]->Children();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->GetAttribute("x"), "cpx3");
    EXPECT_EQ(points[1]->GetAttribute("y"), "cpy4");
    EXPECT_EQ(points[2]->GetAttribute("x"), "x3");
    // The replaced line is detached from the document, but the node itself keeps its attributes.
    EXPECT_FALSE(line->IsAttached());
    EXPECT_EQ(line->GetAttribute("vxLineToPromoID"), id); // the removed line is still readable
    // No handle keeps the promoted line's id, so its control handles are no longer tied to a line.
    // Handle 5 still keeps its anchor reference.
    int marked = 0;
    for (const IInterfacePtr& handle : model->GetAdjustHandleNodes())
        marked += std::dynamic_pointer_cast<IXMLNode>(handle)->GetAttribute("vxLineToPromoID") == id;
    EXPECT_EQ(marked, 0);
    EXPECT_TRUE(Handle(model, 5)->HasAttribute("vxmlCPLineToX"));
    // A second promotion of the same id finds no line and raises.
    EXPECT_THROW(PromoteLineToCubic(id, model->GetCustGeomPathLstNode(false), {}), EvxDrawingMLException);
}

TEST(GeomEditTest, EditingErrors) {
    struct TCase {
        std::string Paths;
        const char* Message;
    };
    // Each source fails with exactly this message: an unsupported arcTo, a point-less lnTo, a line
    // or curve with no moveTo before it, a cubic with one point, and a coordinate that is not an
    // integer.
    const TCase cases[] = {
        {Path(Point("moveTo", 0, 0) + "<arcTo wR=\"1\" hR=\"1\" stAng=\"0\" swAng=\"1\"/>"),
         "Path node name \"arcTo\" is not supported for CopyDrawingMLMakeEditablePoints"},
        {Path("<lnTo/>"), "Invalid child nodes"},
        {Path(Point("lnTo", 1, 1)),
         "lineTo must start from a defined position in a path if we are to add control points."},
        {Path("<cubicBezTo><pt x=\"1\" y=\"1\"/></cubicBezTo>"),
         "cubicBezTo must start from a defined position in a path."},
        {Path(Point("moveTo", 0, 0) + "<cubicBezTo><pt x=\"1\" y=\"1\"/></cubicBezTo>"),
         "Invalid child nodes"},
        {Path(Point("moveTo", 0, 0) + "<lnTo><pt x=\"1.5\" y=\"1\"/></lnTo>"),
         "\"1.5\" is not a valid integer value"},
    };
    for (const TCase& c : cases) {
        try {
            Editable(c.Paths);
            // Reached only if the copy returns normally; the expected message is printed to show
            // which case passed.
            ADD_FAILURE() << c.Message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // A source with guides counts as variable geometry and is refused, as is a destination that
    // already holds the paths of an editable copy.
    IvxShapeDrawingMLPtr variable =
        NewDrawingMLFromSnippet("<spPr><custGeom><gdLst><gd name=\"g\" fmla=\"val 1\"/>"
                                "</gdLst></custGeom></spPr>");
    EXPECT_THROW(CopyDrawingMLMakeEditablePoints(variable, NewEmptyValidDrawingML()), EvxDrawingMLException);
    IvxShapeDrawingMLPtr full = Editable(Path(Rectangle));
    EXPECT_THROW(CopyDrawingMLMakeEditablePoints(NewEmptyValidDrawingML(), full), EvxDrawingMLException);
}

// The destination may have evaluated adjust values of the names the copy writes anew.
TEST(GeomEditTest, TheCopyEvaluatesItsOwnValues) {
    IvxShapeDrawingMLPtr source = NewDrawingMLFromSnippet(
        "<spPr><custGeom><pathLst>" +
        Path(Point("moveTo", 10, 20) + Point("lnTo", 70, 20) + Point("lnTo", 70, 50)) +
        "</pathLst></custGeom></spPr>");
    // Before the copy, the destination defines some of the names the copy will write, each as val
    // 7.
    IvxShapeDrawingMLPtr dest = NewDrawingMLFromSnippet(
        "<spPr><custGeom><avLst><gd name=\"x1\" fmla=\"val 7\"/><gd name=\"y2\" fmla=\"val 7\"/>"
        "<gd name=\"cpx1\" fmla=\"val 7\"/><gd name=\"cpthirdy2\" fmla=\"val "
        "7\"/></avLst></custGeom></spPr>");
    const struct {
        const char* Name;
        float Value;
    } cases[] = {{"x1", 10}, {"y2", 20}, {"cpx1", 30}, {"cpthirdy2", 0}};
    // Evaluating these names first leaves them cached at 7 before the copy runs.
    for (const auto& c : cases)
        ASSERT_EQ(dest->CalcValue(c.Name, nullptr), 7) << c.Name;
    // The copy's own values then apply. x1 = 10, y2 = 20, cpx1 = 10 + (70 - 10) / 3 = 30, and
    // cpthirdy2 is one third of the first line's zero y-distance, 0.
    CopyDrawingMLMakeEditablePoints(source, dest);
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(dest->CalcValue(c.Name, nullptr), c.Value) << c.Name;
}

// A zigzag of `points` points in one path.
std::string Zigzag(size_t points) {
    // Point i sits at (i, i % 2): (0, 0), (1, 1), (2, 0), and so on.
    std::string commands = Point("moveTo", 0, 0);
    for (size_t i = 1; i < points; ++i)
        commands += Point("lnTo", int(i), int(i % 2));
    return "<spPr><custGeom><pathLst>" + Path(commands) + "</pathLst></custGeom></spPr>";
}

// Every point costs handles and guides: the copy takes the stated number of points and refuses more
// before it touches the destination, also when a shape is converted at the end of a drag.
TEST(GeomEditTest, MakingEditableStopsAtThePointLimit) {
    IvxShapeDrawingMLPtr dest = NewEmptyValidDrawingML();
    CopyDrawingMLMakeEditablePoints(NewDrawingMLFromSnippet(Zigzag(MaxEditablePoints)), dest);
    // An open path of N points has N point handles and N - 1 lines of two control points each.
    EXPECT_EQ(dest->GetAdjustHandleNodes().size(), MaxEditablePoints + 2 * (MaxEditablePoints - 1));

    const std::string message =
        "The geometry has more than " + std::to_string(MaxEditablePoints) + " points to make editable";
    // The refusal must leave the destination's whole XML unchanged, not just its handle list.
    IvxShapeDrawingMLPtr untouched = NewEmptyValidDrawingML();
    const std::string before = untouched->GetShapeNode()->ToXML();
    EXPECT_EQ(test::MessageOf([&] {
                  CopyDrawingMLMakeEditablePoints(NewDrawingMLFromSnippet(Zigzag(MaxEditablePoints + 1)),
                                                  untouched);
              }),
              message);
    EXPECT_TRUE(untouched->GetShapeNode()->ToXML() == before); // (too long to print)

    // ConvertShapeToEditable gives the same refusal and leaves the shape's geometry as it was.
    auto shape = std::make_shared<TvxDrawingMLShape>(Zigzag(MaxEditablePoints + 1));
    const std::string shapeBefore = shape->GetDrawingML()->GetShapeNode()->ToXML();
    EXPECT_EQ(test::MessageOf([&] { ConvertShapeToEditable(shape, nullptr); }), message);
    EXPECT_TRUE(shape->GetDrawingML()->GetShapeNode()->ToXML() == shapeBefore);
}

TEST(GeomEditTest, ResetAndTrailingMoveTos) {
    // The first path ends in a moveTo after its line; the second path holds only a moveTo.
    IvxShapeDrawingMLPtr model =
        NewDrawingMLFromSnippet("<spPr><custGeom><pathLst>" +
                                Path(Point("moveTo", 1, 1) + Point("lnTo", 2, 2) + Point("moveTo", 3, 3)) +
                                Path(Point("moveTo", 1, 1)) + "</pathLst></custGeom></spPr>");
    IXMLNodePtr firstPath = model->GetCustGeomPathLstNode(false)->FirstChild();
    // Drops the first path's trailing moveTo (3 commands become 2) and the path that only moves (2
    // paths become 1).
    RemoveTrailingMoveTos(model);
    EXPECT_EQ(model->GetCustGeomPathLstNode(false)->ChildCount(), 1);
    EXPECT_EQ(firstPath->ChildCount(), 2);
    // Afterwards the geometry is empty with a 1905000 EMU square extent, while the path node held
    // from before the reset keeps its two children.
    ResetToEmptyCustomGeometry(model);
    EXPECT_TRUE(model->IsEmptyGeometry());
    EXPECT_EQ(model->GetEmuExtent(), tk::TSizeF(1905000, 1905000));
    EXPECT_EQ(firstPath->ChildCount(), 2); // handles into the old document stay valid
}

} // namespace
} // namespace vx
