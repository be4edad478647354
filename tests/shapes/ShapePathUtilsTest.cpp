// The path helpers of the DrawingML renderer: bounds, arcs as cubics (against points computed here),
// and writing paths back as DrawingML.

#include "shapes/VX.Shape.FMX.Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vx {
namespace {

using tk::TPathData;
using tk::TPathPointKind;
using tk::TPointF;
using tk::TRectF;

constexpr double Pi = std::numbers::pi;

TPointF CubicAt(const TPointF& p0, const TPointF& p1, const TPointF& p2, const TPointF& p3, double t) {
    const double u = 1 - t;
    auto axis = [&](float a, float b, float c, float d) {
        return float(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d);
    };
    return TPointF(axis(p0.X, p1.X, p2.X, p3.X), axis(p0.Y, p1.Y, p2.Y, p3.Y));
}

// The cubics of a path as (start, control, control, end).
std::vector<std::array<TPointF, 4>> Cubics(const TPathData& path) {
    std::vector<std::array<TPointF, 4>> cubics;
    const auto& points = path.Points();
    for (size_t i = 1; i + 2 < points.size(); ++i) {
        if (points[i].Kind != TPathPointKind::CurveTo) continue;
        cubics.push_back({points[i - 1].Point, points[i].Point, points[i + 1].Point, points[i + 2].Point});
        i += 2;
    }
    return cubics;
}

float Distance(const TPointF& a, const TPointF& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// Every cubic of the path stays within `tolerance` of the circle around centre.
void ExpectOnCircle(const TPathData& path, const TPointF& centre, float radius, float tolerance) {
    for (const auto& c : Cubics(path))
        for (double t = 0; t <= 1.0; t += 0.125)
            EXPECT_NEAR(Distance(CubicAt(c[0], c[1], c[2], c[3], t), centre), radius, tolerance) << "t " << t;
}

TEST(ShapePathUtilsTest, ControlPointAndExactBoundsOfACurve) {
    TPathData path;
    path.MoveTo({0, 0});
    path.CurveTo({0, 100}, {100, 100}, {100, 0});
    const TRectF control = GetPathBounds(path, true);
    EXPECT_EQ(control, TRectF(0, 0, 100, 100));
    const TRectF exact = GetPathBounds(path, false);
    EXPECT_NEAR(exact.Left, 0, 1e-4);
    EXPECT_NEAR(exact.Top, 0, 1e-4);
    EXPECT_NEAR(exact.Bottom, 75, 1e-3);
    EXPECT_NEAR(exact.Right, 100, 0.01);
    // Close points carry the figure's start and are not counted; an empty path is all zero.
    TPathData closed;
    closed.MoveTo({5, 5});
    closed.LineTo({10, 5});
    closed.ClosePath();
    closed.MoveTo({5, 5});
    EXPECT_EQ(GetPathBounds(closed, true), TRectF(5, 5, 10, 5));
    EXPECT_EQ(GetPathBounds(TPathData(), false), TRectF(0, 0, 0, 0));
}

TEST(ShapePathUtilsTest, ExactBoundsMatchDenseSamplingOfRandomCubics) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    for (int round = 0; round < 200; ++round) {
        TPointF p[4];
        for (TPointF& q : p)
            q = TPointF(coordinate(random), coordinate(random));
        TPathData path;
        path.MoveTo(p[0]);
        path.CurveTo(p[1], p[2], p[3]);
        TRectF sampled(p[0].X, p[0].Y, p[0].X, p[0].Y);
        for (int j = 0; j <= 5000; ++j) {
            const TPointF s = CubicAt(p[0], p[1], p[2], p[3], j / 5000.0);
            sampled = TRectF(std::min(sampled.Left, s.X), std::min(sampled.Top, s.Y),
                             std::max(sampled.Right, s.X), std::max(sampled.Bottom, s.Y));
        }
        const TRectF exact = GetPathBounds(path, false);
        EXPECT_NEAR(exact.Left, sampled.Left, 0.01);
        EXPECT_NEAR(exact.Top, sampled.Top, 0.01);
        EXPECT_NEAR(exact.Right, sampled.Right, 0.01);
        EXPECT_NEAR(exact.Bottom, sampled.Bottom, 0.01);
    }
}

TEST(ShapePathUtilsTest, LastMoveToPoint) {
    TPathData path;
    EXPECT_EQ(GetLastMoveToPoint(path), TPointF(0, 0));
    path.MoveTo({1, 2});
    path.LineTo({3, 4});
    path.MoveTo({5, 6});
    path.LineTo({7, 8});
    EXPECT_EQ(GetLastMoveToPoint(path), TPointF(5, 6));
}

TEST(ShapePathUtilsTest, ArcSegmentIsOnTheCircle) {
    const TvxBezierPoints s = ArcSegmentToBezier(10, 0.3f, float(0.3 + Pi / 2));
    EXPECT_NEAR(s[0].X, 10 * std::cos(0.3), 1e-4);
    EXPECT_NEAR(s[0].Y, 10 * std::sin(0.3), 1e-4);
    EXPECT_NEAR(s[3].X, 10 * std::cos(0.3 + Pi / 2), 1e-4);
    EXPECT_NEAR(s[3].Y, 10 * std::sin(0.3 + Pi / 2), 1e-4);
    // The quarter-turn cubic's well-known control distance 0.5523 r along the tangents.
    EXPECT_NEAR(Distance(s[0], s[1]), 5.523f, 0.01);
    EXPECT_NEAR(Distance(s[3], s[2]), 5.523f, 0.01);
    for (double t = 0; t <= 1; t += 0.1)
        EXPECT_NEAR(Distance(CubicAt(s[0], s[1], s[2], s[3], t), {0, 0}), 10, 0.005);
    // A zero sweep or radius is a point, not a division by zero.
    for (const TPointF& p : ArcSegmentToBezier(10, 1, 1))
        EXPECT_NEAR(Distance(p, {10 * std::cos(1.0f), 10 * std::sin(1.0f)}), 0, 1e-4);
    for (const TPointF& p : ArcSegmentToBezier(0, 0, 1))
        EXPECT_EQ(p, TPointF(0, 0));
}

struct TArcCase {
    const char* Name;
    bool Clockwise;
    double Start, End; // degrees
    int Segments;
    double EndAngle; // where the last segment ends, degrees
};

TEST(ShapePathUtilsTest, ArcSegmentsTable) {
    const TArcCase cases[] = {
        {"equal angles: a full turn", true, 0, 0, 4, 360},
        {"100 degrees: one segment", true, 0, 100, 1, 100},
        {"150 degrees: two segments", true, 0, 150, 2, 150},
        {"clockwise past 360", true, 300, 30, 1, 390},
        {"counter-clockwise 90", false, 90, 0, 1, 0},
        {"counter-clockwise through 0", false, 30, 300, 1, -60},
    };
    const TPointF centre(50, 40);
    const float radius = 20;
    const tk::TMatrix m = tk::TMatrix::CreateTranslation(centre.X, centre.Y);
    for (const TArcCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const double start = c.Start * Pi / 180, end = c.End * Pi / 180;
        TPathData path;
        path.MoveTo(
            TPointF(centre.X + radius * float(std::cos(start)), centre.Y + radius * float(std::sin(start))));
        AddArcSegments(path, c.Clockwise, m, radius, float(start), float(end));
        EXPECT_EQ(int(Cubics(path).size()), c.Segments);
        const double last = c.EndAngle * Pi / 180;
        const TPointF expectedEnd(centre.X + radius * float(std::cos(last)),
                                  centre.Y + radius * float(std::sin(last)));
        EXPECT_LT(Distance(path.LastPoint(), expectedEnd), 1e-3);
        ExpectOnCircle(path, centre, radius, 0.02f);
    }
}

TEST(ShapePathUtilsTest, DrawingMLArcFromTheCurrentPoint) {
    // A quarter of a circle of radius 10 starting at the top, clockwise (y down) to the right side.
    TPathData path;
    path.MoveTo({50, 40});
    PathArcTo(path, 10, 10, float(-Pi / 2), float(Pi / 2));
    EXPECT_LT(Distance(path.LastPoint(), {60, 50}), 1e-3);
    ExpectOnCircle(path, {50, 50}, 10, 0.01f);
    // Swing -90 degrees runs counter-clockwise: from the top to the left side.
    TPathData back;
    back.MoveTo({50, 40});
    PathArcTo(back, 10, 10, float(-Pi / 2), float(-Pi / 2));
    EXPECT_LT(Distance(back.LastPoint(), {40, 50}), 1e-3);
    ExpectOnCircle(back, {50, 50}, 10, 0.01f);
    // An ellipse: from the rightmost point (angle 0) a half turn to the leftmost, radii 20 x 5.
    TPathData ellipse;
    ellipse.MoveTo({40, 10});
    PathArcTo(ellipse, 20, 5, 0, float(Pi));
    EXPECT_LT(Distance(ellipse.LastPoint(), {0, 10}), 1e-3);
    EXPECT_NEAR(GetPathBounds(ellipse, false).Bottom, 15, 0.05);
    // A full swing closes the ellipse; nothing happens on an empty path or for no swing.
    TPathData full;
    full.MoveTo({40, 10});
    PathArcTo(full, 20, 5, 0, float(2 * Pi));
    EXPECT_EQ(Cubics(full).size(), 4u);
    EXPECT_LT(Distance(full.LastPoint(), {40, 10}), 1e-3);
    TPathData empty;
    PathArcTo(empty, 10, 10, 0, 1);
    EXPECT_TRUE(empty.IsEmpty());
    TPathData none;
    none.MoveTo({1, 1});
    PathArcTo(none, 10, 10, 0, 0);
    EXPECT_EQ(none.Count(), 1);
}

struct TSwingCase {
    const char* Name;
    double Start, Swing; // 60000ths of a degree, as arcTo's stAng and swAng
    float WidthRadius, HeightRadius;
    size_t Segments;
};

// The point of a visual angle (radians) on the ellipse around (50, 40).
TPointF OnEllipse(double angle, float widthRadius, float heightRadius) {
    const double parameter = std::atan2(std::sin(angle) * widthRadius, std::cos(angle) * heightRadius);
    return TPointF(50 + widthRadius * float(std::cos(parameter)),
                   40 + heightRadius * float(std::sin(parameter)));
}

// From the point at the start angle the arc ends where the swing says, drawing only its own part of the
// ellipse: a tiny swing is a tiny arc, not the whole ellipse.
TEST(ShapePathUtilsTest, DrawingMLArcSweepsTheSwingAlsoWhenTiny) {
    const TSwingCase cases[] = {
        {"swing 1", 0, 1, 20, 20, 1},
        {"swing 100", 0, 100, 20, 20, 1},
        {"swing 3000 (0.05 degree)", 0, 3000, 20, 20, 1},
        {"swing 3000 from 30 degrees", 1800000, 3000, 20, 20, 1},
        {"swing -3000 from 30 degrees runs back", 1800000, -3000, 20, 20, 1},
        {"swing 3000 on an ellipse", 1800000, 3000, 20, 5, 1},
        {"swing 60000 (one degree)", 0, 60000, 20, 20, 1},
        {"just short of a full turn", 0, 21599999, 20, 5, 4},
        {"a full turn", 0, 21600000, 20, 5, 4},
        {"a full turn back", 1800000, -21600000, 20, 5, 4},
        {"a turn and a half: the half past the turn", 0, 32400000, 20, 5, 2},
    };
    for (const TSwingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const double start = c.Start / 60000 * Pi / 180, swing = c.Swing / 60000 * Pi / 180;
        const TPointF from = OnEllipse(start, c.WidthRadius, c.HeightRadius);
        const TPointF to = OnEllipse(start + swing, c.WidthRadius, c.HeightRadius);
        TPathData path;
        path.MoveTo(from);
        PathArcTo(path, c.WidthRadius, c.HeightRadius, float(start), float(swing));
        const auto cubics = Cubics(path);
        EXPECT_EQ(cubics.size(), c.Segments);
        EXPECT_LT(Distance(path.LastPoint(), to), 1e-3);
        if (cubics.size() != 1) continue;
        // All of a one-segment arc lies within its chord's reach of the start.
        const float reach = Distance(from, to) + 1e-3f;
        for (const TPointF& p : cubics.front())
            EXPECT_LE(Distance(p, from), reach);
    }
}

TEST(ShapePathUtilsTest, WritesCommandsWithIntegerPoints) {
    TPathData path;
    path.MoveTo({0.4f, 1.5f});
    path.LineTo({2.5f, -3.6f});
    path.CurveTo({1, 2}, {3, 4}, {5.49f, 6.51f});
    path.ClosePath();
    auto document = TvxXMLDocument::Create();
    IXMLNodePtr node = document->CreateDocumentElement("path");
    WritePathToDrawingML(path, node);
    EXPECT_EQ(node->ToXML(), "<path><moveTo><pt x=\"0\" y=\"2\"/></moveTo><lnTo><pt x=\"2\" y=\"-4\"/></lnTo>"
                             "<cubicBezTo><pt x=\"1\" y=\"2\"/><pt x=\"3\" y=\"4\"/><pt x=\"5\" y=\"7\"/>"
                             "</cubicBezTo><close/></path>");
    // Beyond the 32-bit range the coordinates are clamped, not undefined.
    IXMLNodePtr big = document->CreateDocumentElement("pt");
    AddPointNode(big, {3e38f, -3e38f});
    EXPECT_EQ(big->ToXML(), "<pt><pt x=\"2147483647\" y=\"-2147483648\"/></pt>");
}

TEST(ShapePathUtilsTest, ExtendingARectangle) {
    TRectF r;
    ExtendRect(r, TRectF(5, 5, 10, 10));
    EXPECT_EQ(r, TRectF(5, 5, 10, 10));
    // A horizontal line's bounds (zero height) still extend it.
    ExtendRect(r, TRectF(20, 7, 30, 7));
    EXPECT_EQ(r, TRectF(5, 5, 30, 10));
    ExtendRect(r, TRectF(0, 12, 0, 12));
    EXPECT_EQ(r, TRectF(0, 5, 30, 12));
}

} // namespace
} // namespace vx
