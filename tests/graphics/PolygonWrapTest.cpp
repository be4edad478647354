// Rectangles of a given size found row by row inside filled polygons, with holes and margins.

#include "graphics/VX.PolygonWrap.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using tk::TPointF;
using tk::TPolygon;
using tk::TRectF;

// Box is 100 x 50 and closed by repeating its first point. Hole lies inside Box from (40, 10) to
// (60, 40). Diamond has its corners on the midpoints of the sides of a 100 x 100 square.
const TPolygon Box{{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};
const TPolygon Hole{{40, 10}, {60, 10}, {60, 40}, {40, 40}, {40, 10}};
const TPolygon Diamond{{50, 0}, {100, 50}, {50, 100}, {0, 50}, {50, 0}};

// Probes only the four corners, each pulled inward by e so that a rectangle lying exactly on an
// edge still counts. A rectangle whose corners all lie in the fill passes even if it crosses a
// hole, so HolesSplitTheRows tests overlap with the hole separately.
bool Inside(const TvxPolygonWrap& wrap, const TRectF& r) {
    const float e = 1e-3f;
    return wrap.IsPtInPolygons({r.Left + e, r.Top + e}, 0) &&
           wrap.IsPtInPolygons({r.Right - e, r.Top + e}, 0) &&
           wrap.IsPtInPolygons({r.Left + e, r.Bottom - e}, 0) &&
           wrap.IsPtInPolygons({r.Right - e, r.Bottom - e}, 0);
}

TEST(PolygonWrap, ConstructionFacts) {
    const TvxPolygonWrap box({Box});
    EXPECT_TRUE(box.GetValid());
    EXPECT_TRUE(box.IsNonRotatedRectangle());
    EXPECT_EQ(box.GetBounds(), TRectF(0, 0, 100, 50));
    const TvxPolygonWrap diamond({Diamond});
    EXPECT_TRUE(diamond.GetValid());
    EXPECT_FALSE(diamond.IsNonRotatedRectangle()) << "equal diagonals, but not on the bounds' corners";
    EXPECT_FALSE(TvxPolygonWrap({Box, Hole}).IsNonRotatedRectangle()) << "more than one sub-polygon";
    EXPECT_FALSE(TvxPolygonWrap({{{0, 0}, {10, 0}, {10, 10}}}).GetValid()) << "three points";
    // The break marker splits the three points into runs of two and one, and neither run is a
    // valid polygon.
    EXPECT_FALSE(TvxPolygonWrap({{{0, 0}, {10, 0}, tk::PolygonPointBreak, {10, 10}}}).GetValid());
    // The translation shifts the bounds from (0, 0, 100, 50) by (10, 20) to (10, 20, 110, 70).
    const TvxPolygonWrap moved({Box}, tk::TMatrix::CreateTranslation(10, 20));
    EXPECT_EQ(moved.GetBounds(), TRectF(10, 20, 110, 70));
}

TEST(PolygonWrap, HashCoversPointsAndMargins) {
    TvxPolygonWrap a({Box}), b({Box});
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_EQ(a.FNVHash(), b.GetFNVHash());
    // Only the left margin changes, and that alone makes the two wraps unequal, so margins take
    // part in IsEqual.
    b.SetMargins(1, 0, 0, 0);
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_EQ(b.GetMargins(), TRectF(1, 0, 0, 0));
    // The clone still equals b, so it keeps b's margins.
    const auto clone = b.Clone();
    EXPECT_TRUE(clone->IsEqual(b));
    EXPECT_FALSE(TvxPolygonWrap({Diamond}).IsEqual(a));
}

TEST(PolygonWrap, RowsOfABox) {
    const TvxPolygonWrap box({Box});
    // Rows are 10 high and at least 30 wide. The 50-high box gives 5 rows, at tops 0, 10, 20, 30
    // and 40. Each row spans the full width from 0 to 100, not just the minimum of 30.
    const std::vector<TRectF> rows = box.GetAllFitRects(10, 30);
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].Top, 10.0f * i, 1e-3) << i;
        EXPECT_NEAR(rows[i].Height(), 10, 1e-3) << i;
        EXPECT_NEAR(rows[i].Left, 0, 1e-3) << i;
        EXPECT_NEAR(rows[i].Right, 100, 1e-3) << i;
    }
    // The index starts at -7 so the check below shows that a failed search overwrites it with -1.
    int index = -7;
    EXPECT_TRUE(box.GetFirstFitRect(index, 10, 101).IsEmpty()) << "wider than the box";
    EXPECT_EQ(index, -1);
}

TEST(PolygonWrap, HolesSplitTheRows) {
    const TvxPolygonWrap wrap({Box, Hole});
    const std::vector<TRectF> rows = wrap.GetAllFitRects(10, 20);
    ASSERT_FALSE(rows.empty());
    bool splitRow = false;
    for (const TRectF& r : rows) {
        EXPECT_TRUE(Inside(wrap, r)) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
        EXPECT_FALSE(r.IntersectsWith(TRectF(40, 10, 60, 40)))
            << "overlaps the hole: " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
        EXPECT_GE(r.Width(), 20 - 1e-3);
        // A row with Left past 50 that lies wholly within the hole's band (y 10 to 40) can only be
        // the piece right of the hole.
        splitRow = splitRow || (r.Left > 50 && r.Top > 10 && r.Bottom < 40);
    }
    EXPECT_TRUE(splitRow) << "the part right of the hole is used";
}

TEST(PolygonWrap, RowsOfADiamondNarrowWithTheShape) {
    const TvxPolygonWrap wrap({Diamond});
    const std::vector<TRectF> rows = wrap.GetAllFitRects(10, 20);
    // In its upper half the diamond is 2y wide at height y, so a 20-wide row cannot start above y
    // = 10, where it spans 40 to 60. The test only asks that the first row starts above 30.
    ASSERT_GE(rows.size(), 3u);
    for (const TRectF& r : rows) {
        EXPECT_TRUE(Inside(wrap, r)) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
        EXPECT_GE(r.Width(), 20 - 1e-3);
    }
    EXPECT_LT(rows.front().Top, 30) << "the first row lies where the diamond becomes wide enough";
}

TEST(PolygonWrap, MarginsKeepTheRectanglesAwayFromTheBorder) {
    TvxPolygonWrap wrap({Box});
    // The arguments are left, top, right and bottom, as GetMargins shows in
    // HashCoversPointsAndMargins. The first row therefore starts at (5, 4) and ends at 100 - 6 =
    // 94. The bottom margin of 2 is not checked here.
    wrap.SetMargins(5, 4, 6, 2);
    int index = -1;
    const TRectF first = wrap.GetFirstFitRect(index, 10, 30);
    EXPECT_EQ(index, 0);
    EXPECT_NEAR(first.Left, 5, 1e-3);
    EXPECT_NEAR(first.Top, 4, 1e-3);
    EXPECT_NEAR(first.Right, 94, 1e-3);
    EXPECT_NEAR(first.Height(), 10, 1e-3);
}

TEST(PolygonWrap, PointsAndRectanglesInTheFill) {
    // The third sub-polygon is a second hole, from (70, 20) to (80, 30).
    const TvxPolygonWrap wrap({Box, Hole, {{70, 20}, {80, 20}, {80, 30}, {70, 30}, {70, 20}}});
    EXPECT_TRUE(wrap.IsPtInPolygons({10, 10}, 0));
    // The second argument picks a sub-polygon: (10, 10) lies in the box (index 0) but not in the
    // first hole (index 1).
    EXPECT_FALSE(wrap.IsPtInPolygons({10, 10}, 1));
    EXPECT_FALSE(wrap.IsPtInPolygons({200, 10}, 0));
    EXPECT_TRUE(wrap.RectFitsInFill(TRectF(5, 5, 30, 20), 0));
    // The rectangle's x range 40 to 50 and y range 10 to 20 fall within the first hole.
    EXPECT_FALSE(wrap.RectFitsInFill(TRectF(30, 5, 50, 20), 0)) << "overlaps the first hole";
    EXPECT_FALSE(wrap.RectFitsInFill(TRectF(65, 15, 85, 25), 0)) << "overlaps the last hole";
    // An index past the three sub-polygons gives false rather than failing.
    EXPECT_FALSE(wrap.RectFitsInFill(TRectF(5, 5, 30, 20), 7)) << "no such sub-polygon";
}

TEST(PolygonWrap, DegenerateInputFindsNothing) {
    // The four cases are no polygons, one empty polygon, a zero row height, and four coincident
    // points. Each of them yields no rows.
    EXPECT_TRUE(TvxPolygonWrap(TvxPolygons{}).GetAllFitRects(10, 10).empty());
    EXPECT_TRUE(TvxPolygonWrap(TvxPolygons{TPolygon{}}).GetAllFitRects(10, 10).empty());
    EXPECT_TRUE(TvxPolygonWrap({Box}).GetAllFitRects(0, 10).empty());
    EXPECT_TRUE(TvxPolygonWrap({{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}).GetAllFitRects(1, 1).empty());
}

} // namespace
} // namespace vx
