// The AGG raster canvas against the toolkit's default (QPainter) canvas: the same drawing gives the
// same pixels within a small tolerance, except where the raster canvas differs on purpose.

#include "graphics/FMX.Canvas.AggPas.h"
#include "graphics/VX.PolygonUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace vx {
namespace {

using namespace tk;

using TDraw = std::function<void(TCanvas&)>;

std::unique_ptr<TBitmap> Render(bool agg, const TDraw& draw, int size = 64) {
    auto bitmap = std::make_unique<TBitmap>(size, size);
    if (agg) bitmap->SetCanvasFactory(CreateAggPasCanvas);
    TCanvas& canvas = bitmap->Canvas();
    EXPECT_TRUE(canvas.BeginScene());
    canvas.Clear(0xFFFFFFFF);
    draw(canvas);
    canvas.EndScene();
    return bitmap;
}

// The premultiplied channel value at a pixel (0 blue ... 3 alpha).
int Channel(const TBitmap& b, int x, int y, int channel) {
    return b.Bits()[(size_t(y) * b.Width() + x) * 4 + channel];
}

struct TDifference {
    int Max = 0;
    int Over = 0; // channels further apart than the tolerance
};

// Pixels within `radius` of a point of `skip` are left out.
TDifference Compare(const TBitmap& a, const TBitmap& b, int tolerance, const std::vector<TPointF>& skip = {},
                    float radius = 0) {
    TDifference d;
    auto skipped = [&](size_t i) {
        const TPointF centre(float((i / 4) % a.Width()) + 0.5f, float((i / 4) / a.Width()) + 0.5f);
        for (const TPointF& p : skip)
            if ((centre - p).Length() <= radius) return true;
        return false;
    };
    for (size_t i = 0; i < a.Bits().size(); ++i) {
        if (skipped(i)) continue;
        const int delta = std::abs(int(a.Bits()[i]) - int(b.Bits()[i]));
        d.Max = std::max(d.Max, delta);
        if (delta > tolerance) ++d.Over;
    }
    return d;
}

bool Unchanged(const TBitmap& b, TAlphaColor color) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != color) return false;
    return true;
}

void Solid(TBrush& brush, TAlphaColor color) {
    brush.SetKind(TBrushKind::Solid);
    brush.SetColor(color);
}

void Pen(TCanvas& c, TAlphaColor color, float thickness, TStrokeJoin join = TStrokeJoin::Round,
         TStrokeCap cap = TStrokeCap::Flat) {
    Solid(c.Stroke(), color);
    c.Stroke().SetThickness(thickness);
    c.Stroke().SetJoin(join);
    c.Stroke().SetCap(cap);
}

TPathData Polyline(const std::vector<TPointF>& points) {
    TPathData p;
    p.MoveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        p.LineTo(points[i]);
    return p;
}

void LinearGradient(TBrush& brush, TAlphaColor from, TAlphaColor to) {
    brush.SetKind(TBrushKind::Gradient);
    brush.Gradient()->Points = {{from, 0}, {to, 1}};
    brush.Gradient()->StartPosition()->SetPoint({0, 0.5f});
    brush.Gradient()->StopPosition()->SetPoint({1, 0.5f});
}

struct TSceneCase {
    const char* Name;
    TDraw Draw;
    int Tolerance = 24;
    // Qt's stroker draws the pixels at a join of a closed outline too dark (a pixel of an inner
    // corner three quarters covered comes out fully covered), so the joins are left out.
    std::vector<TPointF> Joins = {};
    float JoinRadius = 0;
};

std::vector<TPointF> Corners(const TRectF& r, const TMatrix& m = TMatrix::Identity()) {
    return {m.Transform(r.TopLeft()), m.Transform({r.Right, r.Top}), m.Transform(r.BottomRight()),
            m.Transform({r.Left, r.Bottom})};
}

// Qt flattens curves more coarsely than AGG at this size: edge pixels of an ellipse differ by up to
// a fifth of their coverage.
constexpr int kCurveTolerance = 52;

const TMatrix kRotated =
    TMatrix::CreateRotation(0.5f) * TMatrix::CreateScaling(1.5f, 1.2f) * TMatrix::CreateTranslation(30, 4);

class AggMatchesQt : public testing::TestWithParam<TSceneCase> {};

TEST_P(AggMatchesQt, SamePixelsWithinTolerance) {
    const auto agg = Render(true, GetParam().Draw);
    const auto qt = Render(false, GetParam().Draw);
    // Both rasterisers compute exact area coverage; edge pixels may round differently, and curves
    // are flattened into slightly different polygons.
    const TDifference d = Compare(*agg, *qt, GetParam().Tolerance, GetParam().Joins, GetParam().JoinRadius);
    EXPECT_EQ(d.Over, 0) << GetParam().Name << ": largest difference " << d.Max;
    EXPECT_FALSE(Unchanged(*agg, 0xFFFFFFFF)) << GetParam().Name << " drew nothing";
}

const TSceneCase kScenes[] = {
    {"FillRectAligned",
     [](TCanvas& c) {
         Solid(c.Fill(), 0xFFFF0000);
         c.FillRect(TRectF(8, 8, 40, 30), 1);
     }},
    {"FillRectFractional",
     [](TCanvas& c) {
         Solid(c.Fill(), 0xFF2040C0);
         c.FillRect(TRectF(8.3f, 8.6f, 40.5f, 30.25f), 1);
     }},
    {"FillRoundRect",
     [](TCanvas& c) {
         Solid(c.Fill(), 0xFF008000);
         c.FillRect(TRectF(6, 6, 58, 40), 10, 10, AllCorners, 1);
     }},
    {"FillEllipse",
     [](TCanvas& c) {
         Solid(c.Fill(), 0xFF000080);
         c.FillEllipse(TRectF(4, 10, 60, 50), 1);
     },
     kCurveTolerance},
    {"TranslucentFillOverFill",
     [](TCanvas& c) {
         Solid(c.Fill(), 0xFF0000FF);
         c.FillRect(TRectF(0, 0, 40, 40), 1);
         Solid(c.Fill(), 0x80FF0000);
         c.FillRect(TRectF(20, 20, 60, 60), 1);
     }},
    {"StrokeRectRoundJoin",
     [](TCanvas& c) {
         Pen(c, 0xFF000000, 3);
         c.DrawRect(TRectF(10, 10, 50, 40), 0, 0, AllCorners, 1);
     },
     24, Corners(TRectF(10, 10, 50, 40)), 3},
    {"StrokePolylineBevelJoin",
     [](TCanvas& c) {
         Pen(c, 0xFF800000, 4, TStrokeJoin::Bevel);
         c.DrawPath(Polyline({{8, 50}, {30, 10}, {56, 50}}), 1);
     }},
    {"StrokeLineRoundCap",
     [](TCanvas& c) {
         Pen(c, 0xFF004080, 6, TStrokeJoin::Round, TStrokeCap::Round);
         c.DrawLine({10, 12}, {54, 50}, 1);
     }},
    {"StrokeEllipse",
     [](TCanvas& c) {
         Pen(c, 0xFF000000, 2);
         c.DrawEllipse(TRectF(8, 8, 56, 48), 1);
     },
     kCurveTolerance},
    {"DashedLine",
     [](TCanvas& c) {
         Pen(c, 0xFF000000, 2);
         c.Stroke().SetDash(TStrokeDash::Dash);
         c.DrawLine({4, 20}, {60, 20}, 1);
     }},
    {"CustomDashes",
     [](TCanvas& c) {
         Pen(c, 0xFF000000, 3);
         c.Stroke().SetDash(TStrokeDash::Custom);
         c.Stroke().DashArray = {3, 1, 1, 2};
         c.DrawLine({2, 30}, {62, 30}, 1);
     }},
    {"LinearGradientFill",
     [](TCanvas& c) {
         LinearGradient(c.Fill(), 0xFFFF0000, 0xFF0000FF);
         c.FillRect(TRectF(4, 4, 60, 60), 1);
     }},
    {"LinearGradientStroke",
     [](TCanvas& c) {
         Pen(c, 0, 5);
         LinearGradient(c.Stroke(), 0xFF00FF00, 0xFF000000);
         c.DrawRect(TRectF(8, 8, 56, 56), 0, 0, AllCorners, 1);
     },
     24, Corners(TRectF(8, 8, 56, 56)), 4},
    {"ClipRect",
     [](TCanvas& c) {
         c.IntersectClipRect(TRectF(10, 10, 30, 50));
         Solid(c.Fill(), 0xFF800080);
         c.FillEllipse(TRectF(0, 0, 64, 64), 1);
     }},
    {"ClipRectUnderTranslation",
     [](TCanvas& c) {
         c.SetMatrix(TMatrix::CreateTranslation(5, 7));
         c.IntersectClipRect(TRectF(0, 0, 30, 30));
         Solid(c.Fill(), 0xFF008080);
         c.FillRect(TRectF(10, 10, 50, 50), 1);
     }},
    {"RotatedAndScaledMatrix",
     [](TCanvas& c) {
         c.SetMatrix(kRotated);
         Solid(c.Fill(), 0xFFC06000);
         c.FillRect(TRectF(0, 0, 20, 16), 1);
         Pen(c, 0xFF000000, 2);
         c.DrawRect(TRectF(0, 0, 20, 16), 0, 0, AllCorners, 1);
     },
     24, Corners(TRectF(0, 0, 20, 16), kRotated), 3},
    {"SaveAndRestoreState",
     [](TCanvas& c) {
         c.SaveState();
         c.IntersectClipRect(TRectF(0, 0, 20, 20));
         c.SetMatrix(TMatrix::CreateTranslation(3, 3));
         c.RestoreState();
         Solid(c.Fill(), 0xFF404040);
         c.FillRect(TRectF(10, 10, 50, 50), 1);
     }},
    {"DrawBitmapUnscaled",
     [](TCanvas& c) {
         TBitmap source(16, 12);
         source.Clear(0xFF10A040);
         c.DrawBitmap(source, source.BoundsF(), TRectF(20, 30, 36, 42), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenes, AggMatchesQt, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<TSceneCase>& info) {
                             return std::string(info.param.Name);
                         });

// ---------------------------------------------------------------- miter joins

// A corner of two 40-pixel legs stroked 8 wide whose full miter reaches `ratio` half widths above
// its point (34, 30).
void MiterCorner(TCanvas& c, double ratio) {
    const double half = std::asin(1 / ratio);
    const float dx = float(40 * std::sin(half)), dy = float(40 * std::cos(half));
    Pen(c, 0xFF000000, 8, TStrokeJoin::Miter);
    c.DrawPath(Polyline({{34 - dx, 30 + dy}, {34, 30}, {34 + dx, 30 + dy}}), 1);
}

// The first row of the corner's column that is at least half covered.
int TopOfColumn(const TBitmap& b, int x) {
    for (int y = 0; y < b.Height(); ++y)
        if (Channel(b, x, y, 0) < 128) return y;
    return b.Height();
}

TEST(CanvasMiterJoin, CornersReachAsFarOnBothCanvasesAndAreCutTwoWidthsFromTheirPoint) {
    struct TCorner {
        double Ratio;
        int Top; // full miter within the limit, cut at 30 - 2 x 8 beyond it
    };
    for (const TCorner& corner :
         {TCorner{1.5, 25}, TCorner{2.5, 21}, TCorner{3.5, 18}, TCorner{6, 14}, TCorner{12, 14}}) {
        const TDraw draw = [&](TCanvas& c) { MiterCorner(c, corner.Ratio); };
        const auto agg = Render(true, draw);
        const auto qt = Render(false, draw);
        EXPECT_EQ(TopOfColumn(*agg, 34), corner.Top) << "AGG, miter of " << corner.Ratio << " half widths";
        EXPECT_EQ(TopOfColumn(*qt, 34), corner.Top) << "Qt, miter of " << corner.Ratio << " half widths";
        // A cut miter ends across its bisector on AGG and across its legs on Qt: only whole ones compare.
        if (corner.Ratio > 4) continue;
        const TDifference d = Compare(*agg, *qt, 24);
        EXPECT_EQ(d.Over, 0) << "miter of " << corner.Ratio << ": largest difference " << d.Max;
    }
}

// A flattened curve joins many nearly parallel segments: their miters lie on the outline and may
// not reach out of it.
TEST(CanvasMiterJoin, CurvesStrokedWithMiterJoinsStayInsideTheirOutline) {
    const TDraw draw = [](TCanvas& c) {
        Pen(c, 0xFF000000, 5, TStrokeJoin::Miter);
        c.DrawEllipse(TRectF(12, 12, 52, 52), 1);
    };
    for (bool agg : {false, true}) {
        const auto b = Render(agg, draw);
        int outside = 0, inside = 0;
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x) {
                const float r = (TPointF(float(x) + 0.5f, float(y) + 0.5f) - TPointF(32, 32)).Length();
                const bool painted = b->Pixel(x, y) != 0xFFFFFFFFu;
                if (painted && (r > 20 + 2.5f + 1.5f || r < 20 - 2.5f - 1.5f)) ++outside;
                if (painted && std::abs(r - 20) < 1.5f) ++inside;
            }
        EXPECT_EQ(outside, 0) << (agg ? "AGG" : "Qt");
        EXPECT_GT(inside, 100) << (agg ? "AGG" : "Qt");
    }
}

// ---------------------------------------------------------------- the deliberate differences

TEST(CanvasAggPasDifferences, BitmapBrushesPaintNothing) {
    const TDraw draw = [](TCanvas& c) {
        c.Fill().SetKind(TBrushKind::Bitmap);
        c.Fill().Bitmap()->Bitmap()->SetSize(4, 4);
        c.Fill().Bitmap()->Bitmap()->Clear(0xFFFF0000);
        c.FillRect(TRectF(0, 0, 32, 32), 1);
    };
    EXPECT_TRUE(Unchanged(*Render(true, draw), 0xFFFFFFFF));
    EXPECT_FALSE(Unchanged(*Render(false, draw), 0xFFFFFFFF));
}

TEST(CanvasAggPasDifferences, SolidOpacityCountsTwiceGradientOpacityOnce) {
    auto alphaAfter = [](bool agg, const std::function<void(TBrush&)>& brush) {
        const auto b = Render(
            agg,
            [&](TCanvas& c) {
                c.Clear(0);
                brush(c.Fill());
                c.FillRect(TRectF(0, 0, 32, 32), 0.5f);
            },
            32);
        return Channel(*b, 16, 16, 3);
    };
    const auto red = [](TBrush& b) { Solid(b, 0xFFFF0000); };
    const auto gradient = [](TBrush& b) { LinearGradient(b, 0xFFFF0000, 0xFF0000FF); };
    EXPECT_NEAR(alphaAfter(true, red), 64, 2); // alpha halved and coverage halved
    EXPECT_NEAR(alphaAfter(false, red), 128, 2);
    EXPECT_NEAR(alphaAfter(true, gradient), 128, 2);
}

TEST(CanvasAggPasDifferences, ClearRectIncludesItsRightAndBottomEdges) {
    const TDraw draw = [](TCanvas& c) { c.ClearRect(TRectF(0, 0, 10, 10), 0xFF000000); };
    const auto agg = Render(true, draw, 20);
    const auto qt = Render(false, draw, 20);
    EXPECT_EQ(agg->Pixel(10, 10), 0xFF000000u);
    EXPECT_EQ(agg->Pixel(11, 11), 0xFFFFFFFFu);
    EXPECT_EQ(agg->Pixel(10, 0), 0xFF000000u);
    EXPECT_EQ(qt->Pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(qt->Pixel(9, 9), 0xFF000000u);
}

// Halves round to even: 0.5 to 0, 1.5 and 2.5 to 2, 3.5 to 4 (edges inclusive, as above).
TEST(CanvasAggPasDifferences, ClearRectRoundsHalfPixelEdgesToEven) {
    const auto b = Render(
        true, [](TCanvas& c) { c.ClearRect(TRectF(0.5f, 1.5f, 2.5f, 3.5f), 0xFF000000); }, 8);
    EXPECT_EQ(b->Pixel(0, 2), 0xFF000000u);
    EXPECT_EQ(b->Pixel(2, 4), 0xFF000000u);
    EXPECT_EQ(b->Pixel(3, 2), 0xFFFFFFFFu);
    EXPECT_EQ(b->Pixel(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(b->Pixel(0, 5), 0xFFFFFFFFu);
}

TEST(CanvasAggPasDifferences, ClearRectIsNotMappedAndStaysInsideTheClip) {
    const auto b = Render(
        true,
        [](TCanvas& c) {
            c.SetMatrix(TMatrix::CreateTranslation(5, 5));
            c.IntersectClipRect(TRectF(-5, -5, 5, 5)); // device (0, 0, 10, 10)
            c.ClearRect(TRectF(20, 20, 30, 30), 0xFF000000);
            c.ClearRect(TRectF(4, 4, 40, 40), 0xFF0000FF);
        },
        32);
    EXPECT_EQ(b->Pixel(25, 25), 0xFFFFFFFFu); // outside the clip: nothing
    EXPECT_EQ(b->Pixel(4, 4), 0xFF0000FFu);   // unmapped: starts at 4, not 9
    EXPECT_EQ(b->Pixel(10, 10), 0xFF0000FFu); // clip (0, 0, 10, 10), right edge inclusive
    EXPECT_EQ(b->Pixel(11, 11), 0xFFFFFFFFu);
}

TEST(CanvasAggPasDifferences, ClearsStorePremultipliedPixels) {
    const auto b = Render(
        true, [](TCanvas& c) { c.Clear(0x80FF0000); }, 4);
    EXPECT_EQ(Channel(*b, 1, 1, 2), 128); // red at half alpha: 255 x 128 / 255
    EXPECT_EQ(Channel(*b, 1, 1, 3), 128);
}

TEST(CanvasAggPasDifferences, ExcludeClipRectChangesNothing) {
    const auto b = Render(true, [](TCanvas& c) {
        auto& agg = dynamic_cast<TCanvasAggPas&>(c);
        agg.ExcludeClipRect(TRectF(0, 0, 32, 32));
        EXPECT_FALSE(agg.PtInPath(
            {1, 1}, TCanvas::RoundRectPath(TRectF(0, 0, 4, 4), 0, 0, AllCorners, TCornerType::Round)));
        Solid(c.Fill(), 0xFF00FF00);
        c.FillRect(TRectF(0, 0, 64, 64), 1);
    });
    EXPECT_EQ(b->Pixel(10, 10), 0xFF00FF00u);
}

TEST(CanvasAggPasDifferences, RadialGradientRunsFromTheLastColourAtTheCentre) {
    const auto b = Render(true, [](TCanvas& c) {
        c.Fill().SetKind(TBrushKind::Gradient);
        c.Fill().Gradient()->SetStyle(TGradientStyle::Radial);
        c.Fill().Gradient()->Points = {{0xFFFF0000, 0}, {0xFF0000FF, 1}};
        c.FillRect(TRectF(0, 0, 64, 64), 1);
    });
    EXPECT_GT(Channel(*b, 32, 32, 0), 240); // blue centre
    EXPECT_GT(Channel(*b, 32, 1, 2), 230);  // red at the edge
}

// ---------------------------------------------------------------- the raster canvas on its own

TEST(CanvasAggPas, DashPairsTakeOddArraysTwice) {
    struct Case {
        std::vector<float> Array;
        std::vector<std::pair<float, float>> Pairs;
    };
    const Case cases[] = {
        {{2, 1, 3}, {{2, 1}, {3, 2}, {1, 3}}},
        {{2, 1}, {{2, 1}}},
        {{0, 2}, {}},
        {{5}, {{5, 5}}},
        {{2, 1, 0, 4}, {}},
    };
    for (const Case& c : cases) {
        TStrokeBrush brush;
        brush.SetDash(TStrokeDash::Custom);
        brush.DashArray = c.Array;
        EXPECT_EQ(TCanvasAggPas::DashPairs(brush), c.Pairs) << c.Array.size() << " values";
    }
}

TEST(CanvasAggPas, ZeroFirstDashStrokesASolidLine) {
    const auto b = Render(true, [](TCanvas& c) {
        Pen(c, 0xFF000000, 4);
        c.Stroke().SetDash(TStrokeDash::Custom);
        c.Stroke().DashArray = {0, 3};
        c.DrawLine({0, 20}, {64, 20}, 1);
    });
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(b->Pixel(x, 20), 0xFF000000u) << x;
}

TEST(CanvasAggPas, EmptyClipDrawsNothing) {
    const auto b = Render(true, [](TCanvas& c) {
        c.IntersectClipRect(TRectF(0, 0, 10, 10));
        c.IntersectClipRect(TRectF(20, 20, 30, 30));
        EXPECT_TRUE(dynamic_cast<TCanvasAggPas&>(c).ClipRect().IsEmpty());
        Solid(c.Fill(), 0xFF000000);
        c.FillRect(TRectF(0, 0, 64, 64), 1);
        Pen(c, 0xFF000000, 3);
        c.DrawLine({0, 0}, {64, 64}, 1);
    });
    EXPECT_TRUE(Unchanged(*b, 0xFFFFFFFF));
}

TEST(CanvasAggPas, ClipRectsUniteWithinTheBitmap) {
    TBitmap b(32, 32);
    TCanvasAggPas canvas(b);
    ASSERT_TRUE(canvas.BeginScene());
    canvas.SetClipRects({TRectF(-4, 2, 6, 8), TRectF(20, 10, 40, 12)});
    EXPECT_EQ(canvas.ClipRect(), TRectF(0, 2, 32, 12));
    canvas.SetClipRects({});
    EXPECT_EQ(canvas.ClipRect(), TRectF(0, 2, 32, 12));
    // Rectangles without area widen nothing; only them leave nothing to draw in.
    canvas.SetClipRects({TRectF(-4, 2, 6, 8), TRectF(20, 20, 30, 20), TRectF(25, 0, 25, 30)});
    EXPECT_EQ(canvas.ClipRect(), TRectF(0, 2, 6, 8));
    canvas.SetClipRects({TRectF(20, 20, 30, 20)});
    EXPECT_TRUE(canvas.ClipRect().IsEmpty());
    canvas.EndScene();
}

TEST(CanvasAggPas, NothingDrawnAtZeroOpacityOrWithoutPoints) {
    const auto b = Render(true, [](TCanvas& c) {
        Solid(c.Fill(), 0xFF000000);
        c.FillRect(TRectF(0, 0, 64, 64), 0);
        c.FillPath(TPathData(), 1);
        TBitmap source(8, 8);
        source.Clear(0xFF000000);
        c.DrawBitmap(source, source.BoundsF(), TRectF(0, 0, 8, 8), 0);
        c.DrawBitmap(source, TRectF(0, 0, 0, 8), TRectF(0, 0, 8, 8), 1);
        LinearGradient(c.Fill(), 0xFF000000, 0xFF000000);
        c.Fill().Gradient()->SetStyle(TGradientStyle::Radial);
        c.FillPath(TCanvas::RoundRectPath(TRectF(5, 5, 5, 40), 0, 0, AllCorners, TCornerType::Round), 1);
    });
    EXPECT_TRUE(Unchanged(*b, 0xFFFFFFFF));
}

TEST(CanvasAggPas, ScenesMapTheBitmapOnlyWhileOpen) {
    TBitmap b(16, 16);
    b.SetCanvasFactory(CreateAggPasCanvas);
    ASSERT_TRUE(b.Canvas().BeginScene());
    b.Canvas().Clear(0xFF0000FF);
    b.Canvas().EndScene();
    // Between scenes the bitmap's lock is free for another thread.
    auto other = std::async(std::launch::async, [&b] {
        TBitmapData data;
        if (!b.Map(TMapAccess::Read, data)) return false;
        b.Unmap(data);
        return true;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get());
    // And it can be resized and drawn on again.
    b.SetSize(24, 24);
    ASSERT_TRUE(b.Canvas().BeginScene());
    Solid(b.Canvas().Fill(), 0xFFFF0000);
    b.Canvas().FillRect(TRectF(0, 0, 24, 24), 1);
    b.Canvas().EndScene();
    EXPECT_EQ(b.Pixel(23, 23), 0xFFFF0000u);
    TBitmap empty;
    empty.SetCanvasFactory(CreateAggPasCanvas);
    EXPECT_FALSE(empty.Canvas().BeginScene());
}

TEST(CanvasAggPas, TextIsDrawnInTheFillColourInsideTheClip) {
    const TDraw draw = [](TCanvas& c) {
        c.Font().SetSize(20);
        Solid(c.Fill(), 0xFF000000);
        c.IntersectClipRect(TRectF(0, 0, 64, 32));
        c.FillText(TRectF(0, 0, 64, 64), "WWW WWW", true, 1, TTextAlign::Leading, TTextAlign::Leading);
    };
    ASSERT_FALSE(ResolvedFontFamily(TFont()).empty());
    const auto agg = Render(true, draw);
    const auto qt = Render(false, draw);
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_GE(Channel(*agg, x, y, 0), 128) << "ink below the clip at " << x << "," << y;
    // Above the clip the toolkit's own layout of the same text; the painter rasterises glyphs from
    // its font engine, the raster canvas fills their outlines.
    TDifference d;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            d.Max = std::max(d.Max, std::abs(Channel(*agg, x, y, 0) - Channel(*qt, x, y, 0)));
    EXPECT_LE(d.Max, 16);
}

// A bitmap without pixels has no scene to begin, quietly, on both canvases: a caller with nothing to
// draw into (a shape of empty bounds) skips its drawing, and only a bitmap with pixels that refuses is
// a failure to report.
TEST(CanvasScenes, ABitmapWithoutPixelsBeginsNoSceneOnEitherCanvas) {
    for (const bool agg : {true, false})
        for (const TSize size : {TSize{0, 0}, TSize{0, 8}, TSize{8, 0}}) {
            TBitmap b(size.cx, size.cy);
            if (agg) b.SetCanvasFactory(CreateAggPasCanvas);
            EXPECT_FALSE(b.Canvas().BeginScene())
                << size.cx << " x " << size.cy << (agg ? " (AGG)" : " (Qt)");
            EXPECT_EQ(b.Canvas().BeginSceneCount(), 0);
            b.SetSize(8, 8);
            ASSERT_TRUE(b.Canvas().BeginScene());
            b.Canvas().EndScene();
        }
}

// ---------------------------------------------------------------- fill rules

TPathData OverlappingSquares() {
    TPathData p;
    p.AddRectangle(TRectF(4, 4, 36, 36));
    p.AddRectangle(TRectF(20, 20, 60, 60));
    return p;
}

// Five points on a circle joined in steps of two: the centre is inside the outline twice.
TPathData Pentagram() {
    TPathData p;
    for (int i = 0; i < 5; ++i) {
        const float angle = float(-M_PI / 2 + i * 4 * M_PI / 5);
        const TPointF corner(32 + 28 * std::cos(angle), 32 + 28 * std::sin(angle));
        i ? p.LineTo(corner) : p.MoveTo(corner);
    }
    p.ClosePath();
    return p;
}

// One path of overlapping figures fills alike on both canvases under either rule; even-odd, what a path
// fills by unless asked otherwise, leaves the holes the hit test sees.
TEST(CanvasFillRule, OverlapsFillAlikeOnBothCanvasesAndEvenOddMatchesTheHitTest) {
    const struct {
        const char* Name;
        TPathData Path;
        TPoint Twice, Once;
    } paths[] = {
        {"two squares", OverlappingSquares(), {28, 28}, {10, 30}},
        {"pentagram", Pentagram(), {32, 32}, {32, 12}},
    };
    const struct {
        const char* Name;
        std::optional<TFillRule> Rule;
        bool FillsTwice;
    } rules[] = {
        {"default", std::nullopt, false},
        {"even-odd", TFillRule::EvenOdd, false},
        {"non-zero", TFillRule::NonZero, true},
    };
    for (const auto& path : paths) {
        const TPolygon polygon = path.Path.FlattenToPolygon();
        EXPECT_FALSE(PtInPolygon(TPointF(path.Twice.X + 0.5f, path.Twice.Y + 0.5f), polygon)) << path.Name;
        EXPECT_TRUE(PtInPolygon(TPointF(path.Once.X + 0.5f, path.Once.Y + 0.5f), polygon)) << path.Name;
        for (const auto& rule : rules) {
            const TDraw draw = [&](TCanvas& c) {
                const TBrush black(TBrushKind::Solid, 0xFF000000);
                rule.Rule ? c.FillPath(path.Path, 1, black, *rule.Rule) : c.FillPath(path.Path, 1, black);
            };
            const auto agg = Render(true, draw);
            const auto qt = Render(false, draw);
            const std::string name = std::string(path.Name) + ", " + rule.Name;
            const TDifference d = Compare(*agg, *qt, 24);
            EXPECT_EQ(d.Over, 0) << name << ": largest difference " << d.Max;
            for (const TBitmap* b : {agg.get(), qt.get()}) {
                EXPECT_EQ(b->Pixel(path.Twice.X, path.Twice.Y), rule.FillsTwice ? 0xFF000000u : 0xFFFFFFFFu)
                    << name;
                EXPECT_EQ(b->Pixel(path.Once.X, path.Once.Y), 0xFF000000u) << name;
            }
        }
    }
}

// ---------------------------------------------------------------- device coordinates far out

TPathData Square(float s) {
    TPathData p;
    p.MoveTo({-s, -s});
    p.LineTo({s, -s});
    p.LineTo({s, s});
    p.LineTo({-s, s});
    p.ClosePath();
    return p;
}

TPathData Triangle(float reach) {
    // One side along the left edge, one falling by a hundredth to the right: a hundred times `reach`
    // away the third, out of sight for any reach here.
    TPathData p;
    p.MoveTo({0, 0});
    p.LineTo({100 * reach, reach});
    p.LineTo({0, 100 * reach});
    p.ClosePath();
    return p;
}

void FillBlack(TCanvas& c, const TPathData& p) {
    c.FillPath(p, 1, TBrush(TBrushKind::Solid, 0xFF000000));
}

TDraw Filled(const TPathData& p, const TMatrix& m = TMatrix::Identity()) {
    return [=](TCanvas& c) {
        c.SetMatrix(m);
        FillBlack(c, p);
    };
}

// A fill reaching millions of pixels out, or to the end of float, covers the bitmap as one that stays
// near: on both canvases, whether the points or the matrix take it out there.
TEST(CanvasDeviceRange, FarFillsCoverTheBitmapAsNearOnesDo) {
    const TMatrix centre = TMatrix::CreateTranslation(32, 32);
    const TMatrix turned = TMatrix::CreateRotation(0.3f) * TMatrix::CreateTranslation(20, 4);
    // Out to the right and back: the bitmap lies between its two ends.
    TPathData bulge;
    bulge.MoveTo({0, 0});
    bulge.CurveTo({1e30f, 0}, {1e30f, 64}, {0, 64});
    bulge.ClosePath();
    const struct {
        const char* Name;
        TDraw Draw, Near;
    } cases[] = {
        {"square 1e6", Filled(Square(1e6f)), Filled(Square(100))},
        {"square 9e6", Filled(Square(9e6f)), Filled(Square(100))},
        {"square 1e9", Filled(Square(1e9f)), Filled(Square(100))},
        {"square 1e30", Filled(Square(1e30f)), Filled(Square(100))},
        {"square 3e38", Filled(Square(3e38f)), Filled(Square(100))},
        {"square scaled by 1e30", Filled(Square(1), TMatrix::CreateScaling(1e30f, 1e30f) * centre),
         Filled(Square(100))},
        {"slanted side to 1e7", Filled(Triangle(1e7f)), Filled(Triangle(1e3f))},
        {"slanted side to 1e30", Filled(Triangle(1e30f)), Filled(Triangle(1e3f))},
        {"slanted side turned", Filled(Triangle(1e12f), turned), Filled(Triangle(1e3f), turned)},
        {"curve bulging to 1e30", Filled(bulge), Filled(Square(100))},
    };
    for (const auto& c : cases) {
        for (const bool agg : {true, false}) {
            const auto far = Render(agg, c.Draw);
            const auto near = Render(agg, c.Near);
            const TDifference d = Compare(*far, *near, 24);
            EXPECT_EQ(d.Over, 0) << c.Name << (agg ? " (AGG)" : " (Qt)") << ": largest difference " << d.Max;
        }
    }
}

// A bitmap drawn into a rectangle reaching millions of pixels out, or to the end of float, covers the
// bitmap as one drawn near: on both canvases, whether the rectangle or the matrix takes it out there.
TEST(CanvasDeviceRange, FarBitmapsCoverTheBitmapAsNearOnesDo) {
    TBitmap source(4, 4);
    source.Clear(0xFFFF0000);
    const auto drawn = [&](const TRectF& dst, const TMatrix& m = TMatrix::Identity()) {
        return TDraw([=, &source](TCanvas& c) {
            c.SetMatrix(m);
            c.DrawBitmap(source, source.BoundsF(), dst, 1);
        });
    };
    const TMatrix centre = TMatrix::CreateTranslation(32, 32);
    const struct {
        const char* Name;
        TDraw Draw;
    } cases[] = {
        {"square 1e7", drawn(TRectF(-1e7f, -1e7f, 1e7f, 1e7f))},
        {"square 1e9", drawn(TRectF(-1e9f, -1e9f, 1e9f, 1e9f))},
        {"square 3e38", drawn(TRectF(-3e38f, -3e38f, 3e38f, 3e38f))},
        {"two sides to 1e30", drawn(TRectF(-1e30f, -10, 1e30f, 74))},
        {"square scaled by 1e30", drawn(TRectF(-1, -1, 1, 1), TMatrix::CreateScaling(1e30f, 1e30f) * centre)},
    };
    const auto near = drawn(TRectF(-10, -10, 74, 74));
    for (const auto& c : cases) {
        for (const bool agg : {true, false}) {
            const TDifference d = Compare(*Render(agg, c.Draw), *Render(agg, near), 24);
            EXPECT_EQ(d.Over, 0) << c.Name << (agg ? " (AGG)" : " (Qt)") << ": largest difference " << d.Max;
        }
    }
}

// A line along y = 32 from `from` to `to`, stroked `thickness` wide.
TDraw StrokedLine(float thickness, float from, float to) {
    return [=](TCanvas& c) {
        Pen(c, 0xFF000000, thickness);
        c.DrawLine({from, 32}, {to, 32}, 1);
    };
}

TEST(CanvasDeviceRange, FarStrokesAndEndlessWidthsDrawAsNearOnes) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* Name;
        TDraw Draw, Near;
    } cases[] = {
        {"line to 1e30", StrokedLine(4, -1e30f, 1e30f), StrokedLine(4, -10, 80)},
        {"width 1e30", StrokedLine(1e30f, -10, 80), StrokedLine(200, -10, 80)},
        {"endless width", StrokedLine(inf, -10, 80), StrokedLine(200, -10, 80)},
    };
    for (const auto& c : cases) {
        for (const bool agg : {true, false}) {
            const TDifference d = Compare(*Render(agg, c.Draw), *Render(agg, c.Near), 24);
            EXPECT_EQ(d.Over, 0) << c.Name << (agg ? " (AGG)" : " (Qt)") << ": largest difference " << d.Max;
        }
    }
}

// A dashed polyline through `points`, `thickness` wide, with the dash array in widths (empty: the
// standard dash).
TDraw Dashed(const std::vector<TPointF>& points, float thickness, std::vector<float> dashes = {},
             const TMatrix& m = TMatrix::Identity()) {
    return [=](TCanvas& c) {
        c.SetMatrix(m);
        Pen(c, 0xFF000000, thickness, TStrokeJoin::Miter);
        c.Stroke().SetDash(dashes.empty() ? TStrokeDash::Dash : TStrokeDash::Custom);
        c.Stroke().DashArray = dashes;
        c.DrawPath(Polyline(points), 1);
    };
}

// On the raster canvas, dashes along lines that reach millions of pixels out fall where those of a near
// line with the same start of its pattern fall, and none is made out there (sub-pixel dashes along 1e7
// pixels would take it minutes: the ctest timeout guards this test). Qt's dasher, which skips what lies
// outside on its own, does not keep the pattern's phase that far.
TEST(CanvasDeviceRange, FarDashedLinesDashAsNearOnes) {
    // The standard dash 4 + 2 widths: 12 pixels at 2, so both starts begin a pattern.
    const float start = -1.2e6f;
    const TMatrix turned = TMatrix::CreateRotation(0.5f) * TMatrix::CreateTranslation(20, 10);
    const struct {
        const char* Name;
        TDraw Draw, Near;
    } cases[] = {
        {"line to 1e7", Dashed({{start, 32}, {1e7f, 32}}, 2), Dashed({{-12, 32}, {80, 32}}, 2)},
        {"through the bitmap and back", Dashed({{start, 20}, {60, 20}, {60, 1e7f}}, 2),
         Dashed({{-12, 20}, {60, 20}, {60, 80}}, 2)},
        {"turned", Dashed({{start, 0}, {1e7f, 0}}, 2, {}, turned),
         Dashed({{-48, 0}, {120, 0}}, 2, {}, turned)},
        {"sub-pixel dashes", Dashed({{-1e7f, 32}, {1e7f, 32}}, 1, {0.0001f, 0.0001f}),
         Dashed({{-10, 32}, {80, 32}}, 1, {0.0001f, 0.0001f})},
    };
    for (const auto& c : cases) {
        const TDifference d = Compare(*Render(true, c.Draw), *Render(true, c.Near), 24);
        EXPECT_EQ(d.Over, 0) << c.Name << ": largest difference " << d.Max;
    }
}

TEST(CanvasDeviceRange, DashedLinesAreCutToTheViewAtTheStartOfAPattern) {
    const TRectF view(-10, -10, 74, 74);
    TPathData line;
    line.MoveTo({-1e7f, 32});
    line.LineTo({1e7f, 32});
    const std::optional<TPathData> cut = DashedPathInView(line, TMatrix::Identity(), view, 12);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->Count(), 2u);
    const TPointF from = cut->Points()[0].Point, to = cut->Points()[1].Point;
    // Within one pattern before the view, on a whole number of patterns from the line's start.
    EXPECT_LE(from.X, view.Left);
    EXPECT_GT(from.X, view.Left - 12);
    EXPECT_NEAR(std::fmod(double(from.X) + 1e7, 12), 0, 1e-3);
    EXPECT_EQ(to, TPointF(view.Right, 32));
    // Within the view, or with curves, the path stays as it is; so does a solid line (no pattern).
    TPathData near = Polyline({{0, 0}, {64, 64}});
    EXPECT_FALSE(DashedPathInView(near, TMatrix::Identity(), view, 12));
    TPathData curve = line;
    curve.CurveTo({0, 0}, {1, 1}, {2, 2});
    EXPECT_FALSE(DashedPathInView(curve, TMatrix::Identity(), view, 12));
    EXPECT_FALSE(DashedPathInView(line, TMatrix::Identity(), view, 0));
    // A closed figure inside keeps its closing join; one reaching out is cut open, closing side included.
    TPathData closed = Polyline({{0, 0}, {60, 0}, {60, 60}});
    closed.ClosePath();
    TPathData both = closed;
    both.MoveTo({0, 50});
    both.LineTo({1e7f, 50});
    both.LineTo({0, 52});
    both.ClosePath();
    const std::optional<TPathData> kept = DashedPathInView(both, TMatrix::Identity(), view, 12);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Points()[3].Kind, TPathPointKind::Close);
    EXPECT_EQ(kept->Points().back().Kind, TPathPointKind::LineTo);
    EXPECT_EQ(kept->Points().back().Point, TPointF(0, 50));
}

// A point that is not a number (or endless) draws nothing of its path, and drawing finishes: AGG would
// divide its curve for ever. The ctest timeout guards this test.
TEST(CanvasDeviceRange, PathsWithPointsThatAreNotNumbersDrawNothing) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const auto curve = [](TPointF control) {
        TPathData p;
        p.MoveTo({0, 0});
        p.CurveTo(control, {64, 64}, {0, 64});
        p.ClosePath();
        return p;
    };
    const struct {
        const char* Name;
        TPathData Path;
        TMatrix Matrix;
    } cases[] = {
        {"curve control", curve({nan, 10}), TMatrix::Identity()},
        {"line point", Square(nan), TMatrix::Identity()},
        {"endless corners", Square(inf), TMatrix::Identity()},
        {"endless control", curve({inf, -inf}), TMatrix::Identity()},
        {"matrix", Square(10), TMatrix::CreateScaling(nan, 1)},
        {"endless matrix", Square(10), TMatrix::CreateScaling(inf, inf)},
    };
    for (const auto& c : cases)
        for (const bool agg : {true, false}) {
            const auto b = Render(agg, [&](TCanvas& canvas) {
                canvas.SetMatrix(c.Matrix);
                FillBlack(canvas, c.Path);
                Pen(canvas, 0xFF000000, 3);
                canvas.DrawPath(c.Path, 1);
            });
            EXPECT_TRUE(Unchanged(*b, 0xFFFFFFFF)) << c.Name << (agg ? " (AGG)" : " (Qt)");
        }
}

TEST(CanvasDeviceRange, PathsWithinRangeReachTheCanvasAsTheyAre) {
    TPathData p = Square(1000);
    p.CurveTo({5, 5}, {1e6f, 7}, {8, 9});
    EXPECT_FALSE(PathInDeviceRange(p, TMatrix::CreateScaling(2, 2), true));
    EXPECT_FALSE(PathInDeviceRange(p, TMatrix::CreateScaling(0, 0), false)); // nothing to clip
    // Out of range under a matrix that flattens the plane: nothing to draw.
    const std::optional<TPathData> flat = PathInDeviceRange(p, TMatrix::CreateScaling(1e4f, 0), true);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->IsEmpty());
    // Clipped: every point lands within the range, the points that were within it as they were.
    const std::optional<TPathData> clipped = PathInDeviceRange(Triangle(1e30f), TMatrix::Identity(), false);
    ASSERT_TRUE(clipped);
    ASSERT_FALSE(clipped->IsEmpty());
    EXPECT_EQ(clipped->Points().front().Point, TPointF(0, 0));
    for (const TPathPoint& point : clipped->Points()) {
        EXPECT_LE(std::fabs(point.Point.X), MaxDeviceCoordinate);
        EXPECT_LE(std::fabs(point.Point.Y), MaxDeviceCoordinate);
    }
    EXPECT_EQ(StrokeInDeviceRange(3, TMatrix::CreateScaling(2, 2)), 3);
    EXPECT_EQ(StrokeInDeviceRange(1e30f, TMatrix::CreateScaling(2, 0.5f)), float(MaxDeviceStroke / 2));
    EXPECT_EQ(StrokeInDeviceRange(std::nanf(""), TMatrix::Identity()), 0);
}

} // namespace
} // namespace vx
