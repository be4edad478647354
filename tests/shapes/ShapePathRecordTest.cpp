// Recorded paths for hit tests: which record answers a point or a rectangle, and what a record of an
// odd path (a lone point, a flat line, numbers that are not finite) answers.

#include "shapes/VX.Shape.BVE.SVGObj.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.FMX.MLPathExt.h"
#include "shapes/VX.Shape.Factories.h"
#include "shapes/VX.XMLDoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vx {
namespace {

using tk::TMatrix;
using tk::TPathData;
using tk::TPointF;
using tk::TRectF;

// Three path elements to record against; the records refer to them.
struct Fixture {
    // Three path elements named a, b and c; NameOf reads those names back, so each case states its
    // expected hit by name.
    IvxShapeDrawingMLPtr Model = NewDrawingMLFromSnippet(
        "<spPr><custGeom><pathLst><path name=\"a\"/><path name=\"b\"/><path name=\"c\"/></pathLst></custGeom>"
        "</spPr>");
    // The children in document order: Nodes[0] is "a", Nodes[1] is "b", Nodes[2] is "c".
    std::vector<IXMLNodePtr> Nodes = Model->GetCustGeomPathLstNode(false)->Children();
    // Empty for every new Fixture, so each test queries only the records it adds itself.
    std::shared_ptr<TvxShapeFMXMLPathExt> Records = std::make_shared<TvxShapeFMXMLPathExt>();

    std::string NameOf(const IInterfacePtr& record) const {
        // A null result, or one that is not an IvxFMXShapePathInfo, gives the empty string, which
        // the cases write as "" for a miss.
        auto info = std::dynamic_pointer_cast<IvxFMXShapePathInfo>(record);
        return info ? info->GetNode()->GetAttribute("name") : "";
    }
};

TPathData Rectangle(const TRectF& r) {
    TPathData path;
    path.AddRectangle(r);
    return path;
}

// One open segment; with equal ends it has zero length, which the step and rectangle tests use as
// a degenerate path.
TPathData Line(TPointF from, TPointF to) {
    TPathData path;
    path.MoveTo(from);
    path.LineTo(to);
    return path;
}

// a and b are filled and overlap on 10..20; c is an outline covering both and recorded last. At
// (15, 15) the later filled record b answers, and c wins only when the filled-only filter is off.
// A rectangle's right edge at x = 20 is outside it, so (20, 5) misses.
TEST(ShapePathRecord, FillHitsTheLastDrawnFilledPath) {
    Fixture f;
    f.Records->AddRenderedPath(f.Model, f.Nodes[0], Rectangle({0, 0, 20, 20}), true, true, TMatrix());
    f.Records->AddRenderedPath(f.Model, f.Nodes[1], Rectangle({10, 10, 30, 30}), true, true, TMatrix());
    // Fill "none": drawn as an outline only.
    f.Records->AddRenderedPath(f.Model, f.Nodes[2], Rectangle({0, 0, 40, 40}), true, false, TMatrix());
    struct Case {
        const char* name;
        TPointF point;
        bool onlyMLFilled;
        const char* hit;
    } const cases[] = {
        {"overlap: the one drawn last", {15, 15}, true, "b"},
        {"first alone", {5, 5}, true, "a"},
        {"inside an unfilled outline only", {35, 35}, true, ""},
        {"unfilled outline counts without the filter", {15, 15}, false, "c"},
        {"the right edge is outside", {20, 5}, true, ""},
        {"beyond everything", {50, 50}, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.NameOf(f.Records->ShapeFillHit(c.point.X, c.point.Y, c.onlyMLFilled)), c.hit) << c.name;
}

// The two figures sit in one path without close commands; each must close back to its own MoveTo.
// (1, 5) and (29, 5) lie inside a triangle, (21, 5) lies above the second triangle's diagonal y =
// x - 20, and (15, 2) lies in the gap between the figures.
TEST(ShapePathRecord, FillOfSeveralFiguresClosesEachOnItself) {
    Fixture f;
    // Two open triangles (no close command), as a DrawingML fill closes them.
    TPathData path;
    path.MoveTo({0, 0}), path.LineTo({10, 0}), path.LineTo({0, 10});
    path.MoveTo({20, 0}), path.LineTo({30, 0}), path.LineTo({30, 10});
    f.Records->AddRenderedPath(f.Model, f.Nodes[0], path, false, true, TMatrix());
    struct Case {
        TPointF point;
        bool inside;
    } const cases[] = {{{1, 5}, true}, {{29, 5}, true}, {{21, 5}, false}, {{15, 2}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(f.Records->ShapeFillHit(c.point.X, c.point.Y, true) != nullptr, c.inside)
            << c.point.X << ", " << c.point.Y;
}

// The step from (10, 20) to (40, 20) hits within half the thickness: thickness 4 reaches 2, so y =
// 18 and 22 hit and 22.1 misses. The end reaches as far, so x = 41.5, 1.5 past the end, still
// hits; thickness 1 reaches 0.5, so y = 21 misses.
TEST(ShapePathRecord, StepsHitWithinHalfTheThickness) {
    Fixture f;
    TPathData lone;
    lone.MoveTo({5, 5});
    // A path that is only a MoveTo adds no step, so (5, 5) misses although it is the point itself.
    f.Records->AddPathStep(f.Model, f.Nodes[0], lone, TMatrix());
    TPathData repeated = Line({50, 50}, {50, 50});
    f.Records->AddPathStep(f.Model, f.Nodes[1], repeated, TMatrix());
    f.Records->AddPathStep(f.Model, f.Nodes[2], Line({10, 20}, {40, 20}), TMatrix());
    struct Case {
        const char* name;
        TPointF point;
        float thickness;
        const char* hit;
    } const cases[] = {
        {"a lone moveTo is not recorded", {5, 5}, 4, ""},
        {"a repeated point is never hit", {50, 50}, 4, ""},
        {"on the flat segment", {25, 20}, 4, "c"},
        {"half the thickness above it", {25, 18}, 4, "c"},
        {"half the thickness below it", {25, 22}, 4, "c"},
        {"just past half", {25, 22.1f}, 4, ""},
        {"past its end, within half", {41.5f, 20}, 4, "c"},
        {"thin stroke misses", {25, 21}, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.NameOf(f.Records->ShapePathHit(c.point.X, c.point.Y, c.thickness)), c.hit) << c.name;
}

// (x, y) maps to (0.5x + 100, 0.5y), so the step becomes (100, 0)..(200, 0) on the device. Device
// (150, 1.5) is 1.5 from it, within 2 of thickness 4; its nearest point (150, 0) maps back to
// (100, 0) in path units.
TEST(ShapePathRecord, NodeAtXYGivesTheShapePoint) {
    Fixture f;
    // Path units to device: half size, then 100 to the right.
    const TMatrix matrix = TMatrix::CreateScaling(0.5f, 0.5f) * TMatrix::CreateTranslation(100, 0);
    TPathData step = Line({0, 0}, {200, 0});
    step.ApplyMatrix(matrix);
    // The step is stored in device coordinates with its matrix, which the query needs to turn a
    // device point back into path units.
    f.Records->AddPathStep(f.Model, f.Nodes[0], step, matrix);
    // A shape of height 0: the matrix flattens the plane and has no inverse.
    const TMatrix flat = TMatrix::CreateScaling(1, 0) * TMatrix::CreateTranslation(0, 50);
    TPathData line = Line({0, 7}, {60, 7});
    line.ApplyMatrix(flat);
    f.Records->AddPathStep(f.Model, f.Nodes[1], line, flat);
    struct Case {
        const char* name;
        TPointF device;
        const char* node;
        TPointF user;
    } const cases[] = {
        {"nearest outline point, in path units", {150, 1.5f}, "a", {100, 0}},
        {"no hit: nothing and (0, 0)", {150, 30}, "", {0, 0}},
        {"flattened shape: a point that lands on the nearest", {30, 51}, "b", {30, 0}},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the call writes the outputs on a miss too, where the case
        // expects (0, 0).
        float userX = -1, userY = -1;
        const IXMLNodePtr node = f.Records->PathDrawingMLNodeAtXY(c.device.X, c.device.Y, 4, userX, userY);
        EXPECT_EQ(node ? node->GetAttribute("name") : "", c.node) << c.name;
        EXPECT_NEAR(userX, c.user.X, 1e-3f) << c.name;
        EXPECT_NEAR(userY, c.user.Y, 1e-3f) << c.name;
    }
}

// a is a filled rectangle, b an outlined flat line from (40, 10) to (60, 10), c a zero-length line
// at (80, 80). Without the filter the rectangle across b counts as a fill hit, with it only a
// does; the rectangle starting at y = 12, 2 below b, still meets b's stroke at width 3.
TEST(ShapePathRecord, RectanglesMeetFillsAndStrokes) {
    Fixture f;
    f.Records->AddRenderedPath(f.Model, f.Nodes[0], Rectangle({0, 0, 20, 20}), false, true, TMatrix());
    f.Records->AddRenderedPath(f.Model, f.Nodes[1], Line({40, 10}, {60, 10}), true, false, TMatrix());
    f.Records->AddRenderedPath(f.Model, f.Nodes[2], Line({80, 80}, {80, 80}), true, true, TMatrix());
    struct Case {
        const char* name;
        TRectF rect;
        bool fill, onlyFilled, stroke;
    } const cases[] = {
        {"inside the fill", {5, 5, 6, 6}, true, true, false},
        {"across the flat line", {45, 5, 50, 15}, true, false, true},
        {"short of the line, within the stroke", {45, 12, 50, 15}, false, false, true},
        {"beside everything", {100, 100, 110, 110}, false, false, false},
        {"over a lone point", {79, 79, 81, 81}, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Records->ShapeFillIntersectsRect(c.rect, false), c.fill) << c.name;
        EXPECT_EQ(f.Records->ShapeFillIntersectsRect(c.rect, true), c.onlyFilled) << c.name;
        EXPECT_EQ(f.Records->ShapeStrokeIntersectsRect(c.rect, 3), c.stroke) << c.name;
    }
    // The unstroked fill never answers for strokes.
    EXPECT_FALSE(f.Records->ShapeStrokeIntersectsRect({5, 5, 6, 6}, 3));
}

// Huge but finite controls stay hittable, while an infinite or NaN coordinate anywhere leaves all
// four queries without a hit, even against a rectangle of almost the whole float range.
TEST(ShapePathRecord, PathsThatAreNotFiniteRecordNothingToHit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        const char* name;
        TPointF c1, c2, end;
        bool hittable;
    } const cases[] = {
        {"huge but finite controls", {1e30f, 0}, {1e30f, 1e30f}, {0, 1e30f}, true},
        {"infinite control", {inf, 0}, {10, 10}, {0, 10}, false},
        {"NaN control", {nan, 0}, {10, 10}, {0, 10}, false},
        {"NaN end", {10, 0}, {10, 10}, {nan, nan}, false},
    };
    for (const Case& c : cases) {
        // A new Fixture per case, so a record from a finite case cannot answer for a non-finite
        // one.
        Fixture f;
        TPathData path;
        path.MoveTo({0, 0});
        path.CurveTo(c.c1, c.c2, c.end);
        path.ClosePath();
        f.Records->AddRenderedPath(f.Model, f.Nodes[0], path, true, true, TMatrix());
        // The same path is recorded both ways so that the fill, stroke and step queries each have
        // a record to find.
        f.Records->AddPathStep(f.Model, f.Nodes[0], path, TMatrix());
        const TRectF everywhere(-1e38f, -1e38f, 1e38f, 1e38f);
        EXPECT_EQ(f.Records->ShapeFillIntersectsRect(everywhere, true), c.hittable) << c.name;
        EXPECT_EQ(f.Records->ShapeStrokeIntersectsRect(everywhere, 3), c.hittable) << c.name;
        EXPECT_EQ(f.Records->ShapePathHit(0, 0, 4) != nullptr, c.hittable) << c.name;
        float x = -1, y = -1;
        // A NaN query point finds no node in any case, finite or not.
        EXPECT_EQ(f.Records->PathDrawingMLNodeAtXY(nan, nan, 4, x, y), nullptr) << c.name;
    }
}

TEST(ShapePathRecord, MakerForDrawingMLShapesOnly) {
    // Only the DrawingML shape gets a maker; an SVG shape and a null pointer both get null.
    EXPECT_EQ(GetPathExtFactoryProcForShape(NewEmptyValidDrawingMLShape()), &NewShapeFMXMLPathExt);
    EXPECT_EQ(GetPathExtFactoryProcForShape(std::make_shared<TvxBVESVGShape>()), nullptr);
    EXPECT_EQ(GetPathExtFactoryProcForShape(nullptr), nullptr);
    IvxShapeTransformerPathExtPtr made;
    NewShapeFMXMLPathExt(made);
    EXPECT_NE(std::dynamic_pointer_cast<IvxShapeFMXMLPathExt>(made), nullptr);
    IvxShapeTransformerPathExtPtr second;
    NewShapeFMXMLPathExt(second);
    // Each call makes a new object; two calls never share one.
    EXPECT_NE(made, second);
}

} // namespace
} // namespace vx
