// The direction-aware rectangle: construction, normalising, fitting, clipping, union, containment,
// rounding and the rotation helpers.

#include "graphics/VX.Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <type_traits>

namespace vx {

// Prints the flip flags only when they are set; the rectangle tests in ContextDimsTest.cpp use
// this too.
std::ostream& operator<<(std::ostream& os, const TvxVectorRectF& r) {
    return os << "(" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << ")"
              << (r.FXFlipped ? " x-flipped" : "") << (r.FYFlipped ? " y-flipped" : "");
}

namespace {

using R = TvxVectorRectF;
using tk::TPointF;
using tk::TRect;

// NaN and infinity for the edge cases of clipping and integer conversion.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

void ExpectRectNear(const R& actual, const R& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.Left, expected.Left, tolerance) << actual;
    EXPECT_NEAR(actual.Top, expected.Top, tolerance) << actual;
    EXPECT_NEAR(actual.Width, expected.Width, tolerance) << actual;
    EXPECT_NEAR(actual.Height, expected.Height, tolerance) << actual;
}

// Trivially copyable with a standard layout, so the rectangle can be copied bytewise like a plain
// struct.
TEST(VectorRect, IsAPlainValue) {
    static_assert(std::is_trivially_copyable_v<R>);
    static_assert(std::is_standard_layout_v<R>);
    EXPECT_EQ(R::Full(), R(0, 0, 1, 1));
    EXPECT_EQ(R::Empty(), R(0, 0, 0, 0));
}

// Each constructor keeps direction instead of normalising: the corner form Create(10, 20, 4, 8)
// gives extents 4 - 10 = -6 and 8 - 20 = -12, and leaves the flags clear.
TEST(VectorRect, ConstructorsKeepDirection) {
    struct Case {
        const char* name;
        R actual, expected;
    } const cases[] = {
        {"corners reversed", R::Create(10, 20, 4, 8), R(10, 20, -6, -12)},
        {"origin only", R::Create(TPointF(3, 4)), R(3, 4, 0, 0)},
        {"origin and extents", R::Create(TPointF(3, 4), -5, 6), R(3, 4, -5, 6)},
        {"two points", R::Create(TPointF(3, 4), TPointF(1, 10)), R(3, 4, -2, 6)},
        {"integer rectangle", R::Create(TRect(1, 2, 11, -8)), R(1, 2, 10, -10)},
        {"from TRectF", R(tk::TRectF(5, 5, 2, 9)), R(5, 5, -3, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
        EXPECT_FALSE(c.actual.FXFlipped || c.actual.FYFlipped) << c.name;
    }
    // Converting to TRectF gives the far corner: 10 - 6 = 4 and 20 - 12 = 8.
    const tk::TRectF f(R(10, 20, -6, -12));
    EXPECT_EQ(f, tk::TRectF(10, 20, 4, 8));
}

TEST(VectorRect, NormalizeAndUndo) {
    R r = R::Create(10, 20, 4, 8);
    // Normalising moves the origin to the smaller corner, (4, 8), makes the extents positive and
    // sets a flag for each axis it turned.
    r.NormalizeRect();
    EXPECT_EQ(r, R(4, 8, 6, 12));
    EXPECT_TRUE(r.FXFlipped && r.FYFlipped);
    r.UndoNormalizeRect();
    EXPECT_EQ(r, R(10, 20, -6, -12));
    EXPECT_FALSE(r.FXFlipped || r.FYFlipped);

    R onlyY(1, 5, 3, -4); // one axis turned, the other flag written clear
    onlyY.FXFlipped = true;
    // The x flag is rewritten from the sign of the width, so the flag set by hand is cleared. The
    // y axis turns: top 5 - 4 = 1, height 4.
    onlyY.NormalizeRect();
    EXPECT_EQ(onlyY, R(1, 1, 3, 4));
    EXPECT_FALSE(onlyY.FXFlipped);
    EXPECT_TRUE(onlyY.FYFlipped);
}

TEST(VectorRect, EmptinessAndCoordinateSystems) {
    struct Case {
        const char* name;
        R a, b;
        bool same;
    } const cases[] = {
        {"width 0 with anything", R(0, 0, 0, 5), R(1, 1, -3, -3), true},
        {"both positive", R(0, 0, 10, 10), R(5, 5, 1, 1), true},
        {"widths differ", R(0, 0, 10, 10), R(0, 0, -10, 10), false},
        {"heights differ", R(0, 0, 10, 10), R(0, 0, 10, -10), false},
        {"both leftward", R(0, 0, -10, 10), R(0, 0, -1, 1), true},
    };
    // Checked both ways round to show the relation is symmetric. A zero width counts as matching
    // either direction.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.SameCoordinateSystem(c.b), c.same) << c.name;
        EXPECT_EQ(c.b.SameCoordinateSystem(c.a), c.same) << c.name;
    }
    EXPECT_TRUE(R(0, 0, 0, 5).IsEmpty());
    EXPECT_TRUE(R(0, 0, 5, 0).IsEmpty());
    // A NaN width is not zero, so the rectangle is not empty.
    EXPECT_FALSE(R(0, 0, NaN, 5).IsEmpty());
}

TEST(VectorRect, EqualityUsesTheRelativeTolerance) {
    // Near 1000 a difference of 0.09 passes and 0.2 fails, so the tolerance grows with the values.
    // Near 0 it is about 1e-4.
    EXPECT_EQ(R(1000, 0, 1, 1), R(1000.09f, 0, 1, 1));
    EXPECT_NE(R(1000, 0, 1, 1), R(1000.2f, 0, 1, 1));
    EXPECT_EQ(R(0, 0, 1, 1), R(0.00009f, 0, 1, 1));
    EXPECT_NE(R(0, 0, 1, 1), R(0.0002f, 0, 1, 1));
    R flagged(0, 0, 1, 1);
    flagged.FXFlipped = true;
    // == ignores the flip flags.
    EXPECT_EQ(flagged, R(0, 0, 1, 1));
    // EqualsTo takes its own tolerance: 0.4 is within 0.5, 0.6 is not.
    EXPECT_TRUE(R(0, 0, 1, 1).EqualsTo(R(0.4f, 0, 1, 1), 0.5f));
    EXPECT_FALSE(R(0, 0, 1, 1).EqualsTo(R(0.6f, 0, 1, 1), 0.5f));
}

// Each case checks that the static form, the operators and the member Intersect agree, and that
// directions are kept.
TEST(VectorRect, IntersectAndUnion) {
    struct Case {
        const char* name;
        R r1, r2;
        bool intersects;
        R intersection;
        bool unites;
        R united;
    } const cases[] = {
        {"overlap", R(0, 0, 10, 10), R(5, 5, 10, 10), true, R(5, 5, 5, 5), true, R(0, 0, 15, 15)},
        {"directions differ", R(0, 0, 10, 10), R(0, 0, -10, 10), false, R::Empty(), false, R(0, 0, 10, 10)},
        // An empty rectangle clips like a point: (1, 1) and the origin lie a gap apart.
        {"empty first", R::Empty(), R(1, 1, 2, 2), true, R(1, 1, -1, -1), true, R(1, 1, 2, 2)},
        {"empty second", R(1, 1, 2, 2), R::Empty(), true, R(1, 1, -1, -1), true, R(1, 1, 2, 2)},
        {"empty at the far corner", R(1, 1, 2, 2), R(3, 3, 0, 0), false, R::Empty(), true, R(1, 1, 2, 2)},
        {"leftward overlap", R(10, 0, -10, 10), R(15, 5, -10, 10), true, R(10, 5, -5, 5), true,
         R(15, 0, -15, 15)},
        {"touching", R(0, 0, 100, 100), R(100, 0, 20, 20), false, R::Empty(), true, R(0, 0, 120, 100)},
        // A gap counts as an intersection: the result runs against r1's direction.
        {"gap", R(0, 0, 100, 100), R(200, 0, 50, 50), true, R(200, 0, -100, 50), true, R(0, 0, 250, 100)},
    };
    for (const Case& c : cases) {
        // Filled with 9s beforehand, so a call that left the result untouched would fail.
        R rect(9, 9, 9, 9);
        EXPECT_EQ(R::Intersect(rect, c.r1, c.r2), c.intersects) << c.name;
        EXPECT_EQ(rect, c.intersection) << c.name;
        EXPECT_EQ(c.r1 * c.r2, c.intersection) << c.name;
        EXPECT_EQ(R::Union(rect, c.r1, c.r2), c.unites) << c.name;
        EXPECT_EQ(rect, c.united) << c.name;
        EXPECT_EQ(c.r1 + c.r2, c.united) << c.name;
        R self = c.r1;
        self.Intersect(c.r2);
        EXPECT_EQ(self, c.intersection) << c.name;
    }
}

// A NaN extent is neither empty nor negative: it clips and grows as a forward one does, so the
// origin follows r2 and only the NaN extent stays unknown.
TEST(VectorRect, NaNExtentClipsAndGrowsForwards) {
    struct Case {
        const char* name;
        R r1, r2;
        bool grow;
        R expected; // NaN where r1 has it
    } const cases[] = {
        {"intersect, NaN width", R(0, 0, NaN, 10), R(5, 2, 10, 4), false, R(5, 2, NaN, 4)},
        {"intersect, NaN height", R(0, 0, 10, NaN), R(2, 5, 4, 10), false, R(2, 5, 4, NaN)},
        {"union, NaN width", R(0, 0, NaN, 10), R(-5, 2, 10, 4), true, R(-5, 0, NaN, 10)},
        {"union, NaN height", R(0, 0, 10, NaN), R(2, -5, 4, 10), true, R(0, -5, 10, NaN)},
    };
    // NaN never equals itself under ==, so this lambda counts two NaNs as the same.
    const auto same = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    for (const Case& c : cases) {
        R rect;
        EXPECT_TRUE(c.grow ? R::Union(rect, c.r1, c.r2) : R::Intersect(rect, c.r1, c.r2)) << c.name;
        EXPECT_TRUE(same(c.expected.Left, rect.Left) && same(c.expected.Top, rect.Top) &&
                    same(c.expected.Width, rect.Width) && same(c.expected.Height, rect.Height))
            << c.name << ": " << rect;
    }
}

// Only this rectangle's origin is tested against the other's bounds, inclusive at both ends, so
// (-5, -5) fails even though the areas overlap.
TEST(VectorRect, IntersectsWithTestsTheOriginOnly) {
    EXPECT_TRUE(R(5, 5, 20, 20).IntersectsWith(R(0, 0, 10, 10)));
    EXPECT_TRUE(R(10, 10, 1, 1).IntersectsWith(R(0, 0, 10, 10))); // inclusive
    EXPECT_FALSE(R(-5, -5, 20, 20).IntersectsWith(R(0, 0, 10, 10)));
    EXPECT_TRUE(R(5, 5, -1, 1).IntersectsWith(R(10, 0, -10, 10))); // bounds in either order
    EXPECT_FALSE(R(5, 5, 1, 1).IntersectsWith(R(10, 0, -10, 10)));
}

// For 20 x 10 in a 100 square, maintain scales by min(5, 10) = 5 to 100 x 50, centred at top 25.
// Zoom scales by the larger factor, 10, to 200 x 100, centred at left -50.
TEST(VectorRect, FitInto) {
    const R area(0, 0, 100, 100), upward(0, 100, 100, -100);
    struct Case {
        const char* name;
        R rect, area;
        TAspectRatio flag;
        int precision;
        R expected;
    } const cases[] = {
        {"maintain", R(0, 0, 20, 10), area, arMaintain, 4, R(0, 25, 100, 50)},
        {"auto fits inside", R(0, 0, 20, 10), area, arAuto, 4, R(0, 25, 100, 50)},
        {"zoom", R(0, 0, 20, 10), area, arZoom, 4, R(-50, 0, 200, 100)},
        {"zoom, narrow", R(0, 0, 10, 20), area, arZoom, 4, R(0, -50, 100, 200)},
        {"stretch", R(0, 0, 20, 10), area, arStretch, 4, area},
        {"upward", R(0, 0, 20, -10), upward, arMaintain, 4, R(0, 75, 100, -50)},
        {"directions differ", R(0, 0, 20, 10), upward, arMaintain, 4, R::Empty()},
        {"ratios equal at 1 decimal", R(0, 0, 4, 3), R(0, 0, 134, 100), arMaintain, 1, R(0, 0, 134, 100)},
        {"ratios differ at 4 decimals", R(0, 0, 4, 3), R(0, 0, 134, 100), arMaintain, 4,
         R(0.333f, 0, 133.333f, 100)},
        // 1000 * 1e10 is far past the range of int: the rounding stays in floating point.
        {"large ratio, 10 decimals", R(0, 0, 2000, 2), R(0, 0, 2001, 2), arMaintain, 10, R(0.5f, 0, 2000, 2)},
        {"empty rectangle", R(3, 3, 0, 5), area, arMaintain, 4, R(3, 3, 0, 5)},
        {"empty area", R(0, 0, 20, 10), R(5, 5, 0, 0), arMaintain, 4, R::Empty()},
        {"same size", R(7, 7, 100, 100), area, arZoom, 4, area},
    };
    for (const Case& c : cases)
        ExpectRectNear(c.rect.FitInto(c.area, c.flag, c.precision), c.expected, 1e-3f);
    // The overload without a flag gives the same result as maintain for this case.
    EXPECT_EQ(R(0, 0, 20, 10).FitInto(area, 4), R(0, 25, 100, 50));
}

// Fitted extents that float holds, from extents whose products or quotients it does not.
TEST(VectorRect, FitIntoAtTheEndsOfFloatsRange) {
    // For 2e38 x 3e38 zoomed into the 1e38 square the scale is 0.5, giving 1e38 x 1.5e38 at top
    // -(1.5e38 - 1e38) / 2 = -2.5e37, although 3e38 * 1e38 would overflow a float.
    const R square(0, 0, 1e38f, 1e38f), huge(0, 0, 1e30f, 1e30f);
    struct Case {
        const char* name;
        R rect, area;
        TAspectRatio flag;
        R expected;
    } const cases[] = {
        {"zoom, narrow", R(0, 0, 2e38f, 3e38f), square, arZoom, R(0, -2.5e37f, 1e38f, 1.5e38f)},
        {"zoom, wide", R(0, 0, 3e38f, 2e38f), square, arZoom, R(-2.5e37f, 0, 1.5e38f, 1e38f)},
        {"zoom, upward", R(0, 0, 2e38f, -3e38f), R(0, 1e38f, 1e38f, -1e38f), arZoom,
         R(0, 1.25e38f, 1e38f, -1.5e38f)},
        {"maintain, tiny in huge", R(0, 0, 1e-20f, 2e-20f), huge, arMaintain, R(2.5e29f, 0, 5e29f, 1e30f)},
        {"maintain, huge in tiny", R(0, 0, 2e30f, 1e30f), R(0, 0, 1e-20f, 1e-20f), arMaintain,
         R(0, 2.5e-21f, 1e-20f, 5e-21f)},
    };
    // Relative: the tolerance of == is absolute below 1, and the fitted extents here run to 1e-21.
    const auto near = [](float a, float b) {
        // Relative to the larger magnitude, so the same factor of 1e-6 holds for 1e38 and for
        // 1e-21.
        return std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b));
    };
    for (const Case& c : cases) {
        const R fitted = c.rect.FitInto(c.area, c.flag, 4);
        EXPECT_TRUE(near(fitted.Left, c.expected.Left) && near(fitted.Top, c.expected.Top) &&
                    near(fitted.Width, c.expected.Width) && near(fitted.Height, c.expected.Height))
            << c.name << ": " << fitted;
    }
}

// The right and bottom edges are excluded, so a rectangle is not contained in itself: its far
// corner (10, 10) is outside.
TEST(VectorRect, ContainsIsHalfOpen) {
    const R r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(TPointF(0, 0)));
    EXPECT_TRUE(r.Contains(TPointF(9.99f, 9.99f)));
    EXPECT_FALSE(r.Contains(TPointF(10, 5)));
    EXPECT_FALSE(r.Contains(r)); // its own far corner is outside
    EXPECT_TRUE(r.Contains(R(1, 1, 2, 2)));
    EXPECT_TRUE(r.Contains(tk::TRectF(1, 1, 3, 3)));
    EXPECT_FALSE(r.Contains(tk::TRectF(1, 1, 11, 3)));
    // A point is not contained in a rectangle with a leftward extent, even one that spans it.
    EXPECT_FALSE(R(10, 0, -10, 10).Contains(TPointF(5, 5)));
}

TEST(VectorRect, EdgesOffsetsAndInflation) {
    R r(0, 0, 10, 10);
    // Two arguments grow every side by the amount: width 10 + 2 = 12.
    r.Inflate(1, 1);
    EXPECT_EQ(r, R(-1, -1, 12, 12));
    r = R(0, 0, 10, 10);
    // With four arguments the expected result moves the near edges out by 1 and keeps the far
    // edges at 10.
    r.Inflate(1, 1, 1, 1);
    EXPECT_EQ(r, R(-1, -1, 11, 11));
    r = R(0, 0, 10, 10);
    r.SetLeft(4);
    r.SetTop(-2);
    EXPECT_EQ(r, R(4, -2, 6, 12)); // the far edges stay
    r.SetLocation(TPointF(1, 1));
    EXPECT_EQ(r, R(1, 1, 6, 12));
    // The far corner (0, 0) lies before the origin (1, 1), so the extents turn negative.
    r.SetBottomRight(TPointF(0, 0));
    EXPECT_EQ(r, R(1, 1, -1, -1));
    // Adds each field in turn: (1 + 1, 1 + 2, -1 + 3, -1 + 4).
    r.AddDistance(R(1, 2, 3, 4));
    EXPECT_EQ(r, R(2, 3, 2, 3));
    // The centre follows the direction: 0 + (-10) / 2 = -5.
    EXPECT_EQ(R(0, 0, -10, 4).CenterPoint(), TPointF(-5, 2));
    EXPECT_EQ(R(1, 2, 3, 4) * 2.0f, R(2, 4, 6, 8));
    EXPECT_EQ(2.0f * R(1, 2, 3, 4), R(2, 4, 6, 8));
    EXPECT_EQ(R(2, 4, 6, 8) / 2.0f, R(1, 2, 3, 4));
    // Centres the rectangle in the area, keeping its size and direction: left 50 - 10 / 2 = 45,
    // and top 55 because the height runs upwards from there.
    EXPECT_EQ(R::RectCenter(R(50, 50, 10, -10), R(0, 0, 100, 100)), R(45, 55, 10, -10));
}

TEST(VectorRect, RoundingToIntegerRectangles) {
    const R r(2.5f, 0.5f, 3.0f, 3.0f);       // far corner (5.5, 3.5)
    // The origin and the extents are rounded separately and the far edges are then added, so right
    // = 2 + 3 = 5, not round(5.5) = 6.
    EXPECT_EQ(r.Round(), TRect(2, 0, 5, 3)); // ties to even
    EXPECT_EQ(TRect(r), TRect(2, 0, 5, 3));
    // Ties to even: 1.5 -> 2, -1.5 -> -2, width 2.5 -> 2, so right = 4 and bottom = -2 + 1 = -1.
    EXPECT_EQ(R(1.5f, -1.5f, 2.5f, 1).Round(), TRect(2, -2, 4, -1));
    EXPECT_EQ(R(0.2f, 0.7f, 1.2f, 1.7f).Ceiling(), TRect(1, 1, 3, 3));
    EXPECT_EQ(R(0.7f, -0.7f, 1.7f, -1.7f).Truncate(), TRect(0, 0, 1, -1));
    // Floor of -1.7 is -2, so bottom = -1 + (-2) = -3; truncation gives -1 and -1 + (-1) = -2...
    // the test expects -1 because -0.7 truncates to 0, so bottom = 0 + (-1).
    EXPECT_EQ(R(0.7f, -0.7f, 1.7f, -1.7f).Floor(), TRect(0, -1, 1, -3));
}

// All four rounding modes must agree on these cases: NaN becomes 0, values past the int range
// clamp to INT_MIN or INT_MAX, and the sum for a far edge saturates as well.
TEST(VectorRect, IntegerConversionsSaturate) {
    struct Case {
        const char* name;
        R rect;
        TRect expected;
    } const cases[] = {
        {"NaN", R(NaN, NaN, NaN, NaN), TRect(0, 0, 0, 0)},
        {"NaN extents", R(3, 4, NaN, NaN), TRect(3, 4, 3, 4)},
        {"huge", R(1e20f, -1e20f, 1e20f, -1e20f), TRect(INT_MAX, INT_MIN, INT_MAX, INT_MIN)},
        {"infinite", R(-Inf, 0, Inf, Inf), TRect(INT_MIN, 0, -1, INT_MAX)},
        {"far corner past the range", R(2e9f, 0, 2e9f, 1), TRect(2000000000, 0, INT_MAX, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.Round(), c.expected) << c.name;
        EXPECT_EQ(c.rect.Floor(), c.expected) << c.name;
        EXPECT_EQ(c.rect.Ceiling(), c.expected) << c.name;
        EXPECT_EQ(c.rect.Truncate(), c.expected) << c.name;
    }
}

TEST(VectorRect, AngleRect) {
    const R r(0, 0, 20, 10);
    R flagged = r;
    flagged.FYFlipped = true;
    // A full turn gives the same rectangle back and keeps its flags.
    const R same = flagged.GetAngleRect(360);
    EXPECT_EQ(same, r);
    EXPECT_TRUE(same.FYFlipped);
    // Turning 20 x 10 by 90 degrees about its centre (10, 5) gives a 10 x 20 box around the same
    // centre: (10 - 5, 5 - 10, 10, 20).
    ExpectRectNear(r.GetAngleRect(90), R(5, -5, 10, 20));
    // About (0, 0) instead, the box runs from y = -20 to 0.
    ExpectRectNear(r.GetAngleRect(90, TPointF(0, 0)), R(0, -20, 10, 20));
    // Directions kept: a leftward, upward rectangle gives a leftward, upward box.
    ExpectRectNear(R(20, 10, -20, -10).GetAngleRect(90), R(15, 15, -10, -20));
    ExpectRectNear(r.GetAngleRect(-270), R(5, -5, 10, 20));
    ExpectRectNear(r.GetAngleRect(180), r);
}

TEST(VectorRect, AngleMatricesAndPoints) {
    const R r(0, 0, 20, 10);
    // 90 degrees is a turn of 270 in the toolkit's sense: (x, y) about the centre goes to (y, -x).
    const TPointF p = r.GetAnglePt(90, TPointF(20, 5));
    EXPECT_NEAR(p.X, 10, 1e-4);
    EXPECT_NEAR(p.Y, -5, 1e-4);
    TPointF p1, p2, p3, p4;
    // The corners come out in the order top-left, top-right, bottom-right, bottom-left: (0, 0)
    // goes to (5, 15) and (20, 0) to (5, -5).
    r.GetAnglePts(90, p1, p2, p3, p4);
    const TPointF expected[] = {{5, 15}, {5, -5}, {15, -5}, {15, 15}};
    const TPointF actual[] = {p1, p2, p3, p4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i].X, expected[i].X, 1e-4) << i;
        EXPECT_NEAR(actual[i].Y, expected[i].Y, 1e-4) << i;
    }
    // Any integer angle: 360 - INT_MIN overflows int, the turn must not.
    const TPointF far = r.GetAnglePt(INT_MIN, TPointF(20, 5));
    EXPECT_TRUE(std::isfinite(far.X) && std::isfinite(far.Y));
    // The turned point stays on the circle of radius 10 about the centre.
    EXPECT_NEAR(std::hypot(far.X - 10, far.Y - 5), 10, 1e-3);

    const tk::TPoint3D corner(20, 5, 0);
    const tk::TPoint3D y3 = r.GetAngleYMatrix3D(90).Transform(corner);
    const tk::TPoint3D yaw = r.GetAngleMatrix3D(90).Transform(corner);
    // The unnamed 3D angle matrix matches the y-axis turn in x and z.
    EXPECT_NEAR(yaw.X, y3.X, 1e-5);
    EXPECT_NEAR(yaw.Z, y3.Z, 1e-5);
    EXPECT_NEAR(y3.Y, 5, 1e-5); // a turn about the y axis through the centre
    const tk::TPoint3D z3 = r.GetAngleZMatrix3D(90).Transform(corner);
    EXPECT_NEAR(z3.X, p.X, 1e-4); // the 3D counterpart of the 2D turn
    EXPECT_NEAR(z3.Y, p.Y, 1e-4);
    // The x-axis turn keeps x and keeps the point's distance, 5, from the axis through y = 5.
    const tk::TPoint3D x3 = r.GetAngleXMatrix3D(90).Transform(tk::TPoint3D(10, 10, 0));
    EXPECT_NEAR(x3.X, 10, 1e-5);
    EXPECT_NEAR(std::hypot(x3.Y - 5, x3.Z), 5, 1e-4);
}

TEST(VectorRect, FlipV) {
    R r(0, 2, 10, 4); // bottom at 6
    // Mirroring about y = 5 takes the bottom, 6, to 4, which becomes the new top; the height stays
    // 4.
    r.FlipV(TPointF(5, 5));
    EXPECT_NEAR(r.Top, 4, 1e-4);
    EXPECT_EQ(r.Height, 4);
}

} // namespace
} // namespace vx
