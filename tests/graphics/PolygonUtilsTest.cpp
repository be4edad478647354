// Polygon geometry on convex, concave, multi-figure and degenerate polygons.

#include "graphics/VX.PolygonUtils.h"

#include "toolkit/FMX.Graphics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

using tk::TPointF;
using tk::TPolygon;
using tk::TRectF;

// The Break point splits one polygon into separate figures, and each figure is closed and tested
// on its own.
const TPointF Break = tk::PolygonPointBreak;
// The first point is not repeated at the end, so the closing edge from (0,10) back to (0,0) is
// implied.
const TPolygon Square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// A "U": the notch from x 4 to 6 comes down from the top to y 6.
const TPolygon Notched{{0, 0}, {4, 0}, {4, 6}, {6, 6}, {6, 0}, {10, 0}, {10, 10}, {0, 10}};
// Two squares in one polygon.
const TPolygon TwoFigures{{0, 0}, {4, 0}, {4, 4}, {0, 4}, Break, {6, 6}, {10, 6}, {10, 10}, {6, 10}};

// The notch cases pin down crossings of concave edges. In the break-in-the-outline cases each
// piece is only a two-point line, so it encloses no area and no point is inside.
TEST(PolygonUtils, PtInPolygon) {
    struct Case {
        const char* name;
        TPolygon polygon;
        TPointF point;
        bool inside;
    } const cases[] = {
        {"convex centre", Square, {5, 5}, true},
        {"convex outside", Square, {11, 5}, false},
        {"concave, in the notch", Notched, {5, 3}, false},
        {"concave, below the notch", Notched, {5, 8}, true},
        {"concave, beside the notch", Notched, {2, 3}, true},
        {"first figure", TwoFigures, {2, 2}, true},
        {"second figure", TwoFigures, {8, 8}, true},
        {"between the figures", TwoFigures, {5, 5}, false},
        // A figure closes on itself, never on the next one's or the first one's points.
        {"first figure, by its own closing edge", TwoFigures, {0.5f, 3}, true},
        {"second figure, by its own closing edge", TwoFigures, {6.5f, 9}, true},
        {"beside the figures, where a join across them would run", TwoFigures, {3, 8}, false},
        {"second figure of two triangles",
         {{0, 0}, {10, 0}, {0, 10}, Break, {20, 0}, {30, 0}, {30, 10}},
         {29, 5},
         true},
        {"explicitly closed figures",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, Break, {6, 6}, {10, 6}, {10, 10}, {6, 10}, {6, 6}},
         {0.5f, 3},
         true},
        {"breaks before and after", {Break, {0, 0}, {10, 0}, {10, 10}, {0, 10}, Break}, {1, 9}, true},
        // A break splits the square into two lines, each closed on itself: nothing is left to cross.
        {"break in the outline, centre", {{0, 0}, {10, 0}, Break, {10, 10}, {0, 10}}, {5, 5}, false},
        {"break in the outline, left of it", {{0, 0}, {10, 0}, Break, {10, 10}, {0, 10}}, {-5, 5}, false},
        {"two points", {{0, 0}, {10, 10}}, {5, 5}, false},
        {"all on one line", {{0, 0}, {5, 0}, {10, 0}}, {5, 0}, false},
        {"empty", {}, {0, 0}, false},
    };
    // A single table loop runs every case, and the case name labels any failure.
    for (const auto& c : cases)
        EXPECT_EQ(PtInPolygon(c.point, c.polygon), c.inside) << c.name;
}

// Only segments between consecutive points are measured, with no closing edge, and segments
// touching a Break are skipped. In the corner case, (13,-4) is 3 across and 4 down from (10,0),
// which gives 5. With no segment at all, the query point comes back with distance 65535.
TEST(PolygonUtils, NearestPointOnPolygon) {
    struct Case {
        const char* name;
        TPolygon polygon;
        TPointF point, nearest;
        float distance;
    } const cases[] = {
        {"foot on an edge", Square, {5, -3}, {5, 0}, 3},
        {"beyond a corner", Square, {13, -4}, {10, 0}, 5},
        {"vertical edge", Square, {12, 4}, {10, 4}, 2},
        // Without a closing edge both ends are as near: the earlier segment's is kept.
        {"open chain: no closing edge", Square, {-2, 5}, {0, 0}, std::sqrt(29.0f)},
        {"segments across a break are skipped", {{0, 0}, {10, 0}, Break, {10, 10}}, {10, 5}, {10, 0}, 5},
        {"a single point forms no segment", {{3, 3}}, {0, 0}, {0, 0}, 65535},
        {"a point-like segment", {{3, 4}, {3, 4}}, {0, 0}, {3, 4}, 5},
    };
    for (const auto& c : cases) {
        // The distance is preset to -1, so a case only passes if the call wrote it.
        float distance = -1;
        const TPointF p = NearestPointOnPolygon(c.point, c.polygon, distance);
        EXPECT_NEAR(distance, c.distance, 1e-4) << c.name;
        EXPECT_NEAR(p.X, c.nearest.X, 1e-4) << c.name;
        EXPECT_NEAR(p.Y, c.nearest.Y, 1e-4) << c.name;
    }
}

// The out-code is a set of side bits, and inside the rect, within the tolerance, it is 0. In the
// corner-passing case the line is x + y = -1 and the nearest corner (0,0) has x + y = 0, so the
// segment misses the rect.
TEST(PolygonUtils, RectOutCodeAndClipping) {
    const TRectF r(0, 0, 10, 10);
    EXPECT_EQ(RectOutCode({5, 5}, r), 0);
    EXPECT_EQ(RectOutCode({10.00005f, 5}, r), 0) << "within the tolerance";
    EXPECT_EQ(RectOutCode({-1, -1}, r), OutLeft | OutTop);
    EXPECT_EQ(RectOutCode({11, 11}, r), OutRight | OutBottom);

    struct Case {
        const char* name;
        TPointF p1, p2;
        bool visible;
        TPointF c1, c2;
    } const cases[] = {
        {"inside", {1, 1}, {9, 9}, true, {1, 1}, {9, 9}},
        {"across", {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
        {"diagonal through corners", {-5, -5}, {15, 15}, true, {0, 0}, {10, 10}},
        {"wholly left", {-5, 0}, {-1, 10}, false, {}, {}},
        {"passing by a corner", {-5, 4}, {4, -5}, false, {}, {}},
        {"into the bottom", {5, 20}, {5, 5}, true, {5, 10}, {5, 5}},
    };
    // The endpoints are clipped in place and keep their order: in the bottom case only p1 moves,
    // to (5,10). Invisible cases leave the endpoints unchecked.
    for (const auto& c : cases) {
        TPointF a = c.p1, b = c.p2;
        ASSERT_EQ(ClipSegmentToRect(a, b, r), c.visible) << c.name;
        if (!c.visible) continue;
        EXPECT_NEAR(a.X, c.c1.X, 1e-4) << c.name;
        EXPECT_NEAR(a.Y, c.c1.Y, 1e-4) << c.name;
        EXPECT_NEAR(b.X, c.c2.X, 1e-4) << c.name;
        EXPECT_NEAR(b.Y, c.c2.Y, 1e-4) << c.name;
    }
}

// Intersection and containment differ in the "around" case: a rect enclosing the whole square
// meets it but is not inside it. A two-point polygon has no area, yet its segment still intersects
// a rect it crosses.
TEST(PolygonUtils, RectangleOverlapAndContainment) {
    struct Case {
        const char* name;
        TPolygon polygon;
        TRectF rect;
        bool intersects, contains;
    } const cases[] = {
        {"inside a square", Square, TRectF(2, 2, 4, 4), true, true},
        {"overhanging a square", Square, TRectF(8, 8, 12, 12), true, false},
        {"around a square", Square, TRectF(-1, -1, 11, 11), true, false},
        {"apart", Square, TRectF(20, 20, 30, 30), false, false},
        {"over the notch", Notched, TRectF(3, 2, 7, 4), true, false},
        {"inside the notch", Notched, TRectF(4.5f, 1, 5.5f, 5), false, false},
        {"below the notch", Notched, TRectF(3, 7, 7, 9), true, true},
        {"in the second figure", TwoFigures, TRectF(7, 7, 9, 9), true, true},
        {"spanning both figures", TwoFigures, TRectF(1, 1, 9, 9), true, false},
        {"two-point polygon crossing", {{0, 0}, {10, 10}}, TRectF(2, 2, 4, 4), true, false},
        {"two-point polygon apart", {{0, 0}, {10, 0}}, TRectF(2, 2, 4, 4), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PolygonIntersectsRect(c.rect, c.polygon), c.intersects) << c.name;
        EXPECT_EQ(PolygonContainsRect(c.polygon, c.rect), c.contains) << c.name;
    }
}

// These are infinite lines, so (0,0)-(1,0) meets x = 5 outside both segments. Parallel lines and a
// zero-length first line give false and leave p untouched, which the final check confirms.
TEST(PolygonUtils, LineIntersection) {
    TPointF p;
    ASSERT_TRUE(LineIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, p));
    EXPECT_FLOAT_EQ(p.X, 5);
    EXPECT_FLOAT_EQ(p.Y, 5);
    ASSERT_TRUE(LineIntersection({0, 0}, {1, 0}, {5, -3}, {5, 7}, p)) << "the lines, not the segments";
    EXPECT_FLOAT_EQ(p.X, 5);
    EXPECT_FLOAT_EQ(p.Y, 0);
    p = TPointF(-1, -1);
    EXPECT_FALSE(LineIntersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, p));
    EXPECT_FALSE(LineIntersection({0, 0}, {0, 0}, {0, 5}, {10, 5}, p)) << "a point is no line";
    EXPECT_EQ(p, TPointF(-1, -1));
}

// The Break point is copied unmoved at index 4, and the empty polygon stays empty. Point 8 is
// (6,10) moved by (100,50), which gives (106,60).
TEST(PolygonUtils, TransformKeepsShapeAndBreaks) {
    const TvxPolygons polygons{TwoFigures, {}};
    const TvxPolygons moved = TransformPolygons(polygons, tk::TMatrix::CreateTranslation(100, 50));
    ASSERT_EQ(moved.size(), 2u);
    ASSERT_EQ(moved[0].size(), TwoFigures.size());
    EXPECT_TRUE(moved[1].empty());
    EXPECT_EQ(moved[0][0], TPointF(100, 50));
    EXPECT_EQ(moved[0][4], Break);
    EXPECT_EQ(moved[0][8], TPointF(106, 60));
}

// The cubic from (10,0), with controls (20,0) and (20,20), reaches x = 17.5 at its middle. Only
// the fine flattening follows it far enough to enclose (12,10).
TEST(PolygonUtils, PathToPolygonFlattensCoarsely) {
    tk::TPathData path;
    path.MoveTo({0, 0});
    path.LineTo({10, 0});
    path.CurveTo({20, 0}, {20, 20}, {10, 20});
    path.ClosePath();
    const TPolygon fine = path.FlattenToPolygon(0.25f);
    const TPolygon coarse = PathToPolygon(path);
    EXPECT_LT(coarse.size(), fine.size());
    EXPECT_EQ(coarse.front(), TPointF(0, 0));
    // The curve's bulge past x = 10 survives only the fine flattening.
    EXPECT_TRUE(PtInPolygon({12, 10}, fine));
    EXPECT_FALSE(PtInPolygon({12, 10}, coarse));
}

} // namespace
} // namespace vx
