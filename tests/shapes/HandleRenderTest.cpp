// The transformer's frame and handles painted offscreen on both canvases: pixel alignment of odd widths,
// the handles' shapes and colours, what measuring extends, and the painters' failures.

#include "shapes/VX.Shape.FMX.HandleRender.h"

#include "HandleTestSupport.h"
#include "ShapeCanvasSupport.h"
#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.AdjustmentHandleList.h"
#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.HandleVisibleProps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>

namespace vx {
namespace {

using test::BothCanvases;
using test::ExpectRectNear;
using test::Handle;
using test::HandleTransformer;
using test::IsAllEmpty;
using test::IsColorAt;
using test::IsEmptyAt;
using test::NameOf;
using test::NewBitmap;
using test::TCanvasKind;
using tk::TBitmap;
using tk::TPointF;
using tk::TRectF;

// Colours packed as 0xAARRGGBB: the top byte is alpha, then red, green and blue.
constexpr tk::TAlphaColor Black = 0xFF000000, White = 0xFFFFFFFF, Blue = 0xFF0000FF, Green = 0xFF00FF00,
                          Grey = 0xFF808080, Yellow = 0xFFFFFF00, Red = 0xFFFF0000;

// Unpacks a packed colour byte by byte. Bits 16 to 23 give red, 8 to 15 green, 0 to 7 blue, and
// the top byte alpha. Yellow 0xFFFFFF00, for example, becomes 255, 255, 0, 255.
IvxShapeColorPtr ColorOf(tk::TAlphaColor c) {
    return TvxShapeColor::FromIntegers(int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24));
}

// All four components are zero, so alpha is zero; the painters leave such a colour out, as
// ClearColoursAreLeftOut checks.
IvxShapeColorPtr ClearColor() {
    return TvxShapeColor::FromIntegers(0, 0, 0, 0);
}

// One handle painted on a fresh bitmap of side x side; answers the extent.
TRectF PaintOne(TBitmap& bitmap, TPointF at, const IvxShapeAdjustmentHandleVisiblePropertiesPtr& properties,
                TvxShapeHandlePaintKind kind, float size, float rotation = 0) {
    // Starts empty, so the answer is the handle's own extent and not a union with anything before
    // it.
    TRectF extent;
    tk::TCanvas& canvas = bitmap.Canvas();
    // A failed BeginScene is recorded, but the test goes on so the pixel checks report too.
    EXPECT_TRUE(canvas.BeginScene());
    PaintHandle(canvas, at, properties, kind, false, extent, rotation, size);
    canvas.EndScene();
    return extent;
}

// Scale is the bitmap scale, Matrix the canvas matrix, and Shift what AlignPathToPixels is
// expected to add to both coordinates of each point.
struct TAlignCase {
    const char* Name;
    float Scale;
    tk::TMatrix Matrix;
    float LineWidth;
    float Shift;
};

// From the cases, the width in device pixels is LineWidth times the scale, rounded half to even.
// When that count is odd and the matrix is the identity within 1e-5, the path moves by half a
// device pixel, which is 0.5 divided by the scale. At scale 2, width 1.5 is 3 device pixels, which
// is odd, so the shift is 0.25. A NaN or infinite width, or a moved or scaled canvas, gives no
// shift.
TEST(HandleRenderTest, AlignmentShiftsOddDeviceWidthsByHalfADevicePixel) {
    const tk::TMatrix identity;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TAlignCase cases[] = {
        {"width 1", 1, identity, 1, 0.5f},
        {"width 2", 1, identity, 2, 0},
        {"width 3", 1, identity, 3, 0.5f},
        {"width 0.6 rounds to 1", 1, identity, 0.6f, 0.5f},
        {"width 0.5 rounds to even 0", 1, identity, 0.5f, 0},
        {"width 1.5 rounds to even 2", 1, identity, 1.5f, 0},
        {"width 2.5 rounds to even 2", 1, identity, 2.5f, 0},
        {"no number", 1, identity, nan, 0},
        {"infinite", 1, identity, std::numeric_limits<float>::infinity(), 0},
        {"moved canvas", 1, tk::TMatrix::CreateTranslation(3, 0), 1, 0},
        {"matrix off the identity by less than 1e-5", 1, tk::TMatrix::CreateTranslation(5e-6f, 0), 1, 0.5f},
        {"scaled canvas", 1, tk::TMatrix::CreateScaling(2, 2), 1, 0},
        // On a bitmap of scale 2 the width counts in device pixels, and so does the shift.
        {"bitmap scale 2, width 1 is 2 pixels", 2, identity, 1, 0},
        {"bitmap scale 2, width 1.5 is 3 pixels", 2, identity, 1.5f, 0.25f},
        {"bitmap scale 2, width 0.5 is 1 pixel", 2, identity, 0.5f, 0.25f},
    };
    // One bitmap serves every case, so each case sets its scale and matrix afresh before aligning.
    TBitmap bitmap(4, 4);
    tk::TCanvas& canvas = bitmap.Canvas();
    for (const TAlignCase& c : cases) {
        SCOPED_TRACE(c.Name);
        canvas.SetScale(c.Scale);
        canvas.SetMatrix(c.Matrix);
        tk::TPathData path;
        // The path runs from (4, 4) to (10, 4), so a shift shows as 4 + Shift on both coordinates
        // of the start and 10 + Shift on the end's X.
        path.MoveTo(TPointF(4, 4));
        path.LineTo(TPointF(10, 4));
        AlignPathToPixels(canvas, path, c.LineWidth);
        EXPECT_FLOAT_EQ(path.Points()[0].Point.X, 4 + c.Shift);
        EXPECT_FLOAT_EQ(path.Points()[0].Point.Y, 4 + c.Shift);
        EXPECT_FLOAT_EQ(path.Points()[1].Point.X, 10 + c.Shift);
    }
}

TEST(HandleRenderTest, OddWidthOutlinesFallOnWholePixels) {
    // A handle of side 8 centred on (20, 20) has its left edge at x = 16. One pixel wide it moves to 16.5
    // and covers column 16 alone; two pixels wide it stays and covers columns 15 and 16.
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto properties = NewHandleVisibleProperties();
        properties->SetPointStrokeColor(ColorOf(Black));
        properties->SetPointFillColor(ColorOf(Yellow));

        // Each width gets a fresh bitmap, so no pixel of the thin outline can pass for the thick
        // one.
        auto thin = NewBitmap(kind, 40, 40);
        PaintOne(*thin, TPointF(20, 20), properties, hpkInsideXY, 8);
        // Column 15 must stay empty: the shifted one-pixel outline at 16.5 spans 16 to 17, so it
        // leaves no half-covered pixel to its left.
        EXPECT_TRUE(IsEmptyAt(*thin, 15, 20));
        EXPECT_TRUE(IsColorAt(*thin, 16, 20, Black));
        EXPECT_TRUE(IsColorAt(*thin, 17, 20, Yellow));
        // The right edge at 24 moves to 24.5 and so covers column 24 alone, with column 25 left
        // empty.
        EXPECT_TRUE(IsColorAt(*thin, 24, 20, Black));
        EXPECT_TRUE(IsEmptyAt(*thin, 25, 20));

        // The same look now has an even width of 2, so there is no shift. The outline centred on x
        // = 16 spans 15 to 17, and the fill still starts at column 17.
        properties->SetPointStrokeWidth(2);
        auto thick = NewBitmap(kind, 40, 40);
        PaintOne(*thick, TPointF(20, 20), properties, hpkInsideXY, 8);
        EXPECT_TRUE(IsEmptyAt(*thick, 14, 20));
        EXPECT_TRUE(IsColorAt(*thick, 15, 20, Black));
        EXPECT_TRUE(IsColorAt(*thick, 16, 20, Black));
        EXPECT_TRUE(IsColorAt(*thick, 17, 20, Yellow));
    }
}

TEST(HandleRenderTest, OnABitmapOfScale2TheShiftIsHalfADevicePixel) {
    // Left edge at x = 6, device 12; 1.5 wide is 3 device pixels: moved to 12.5, it covers 11 to 13.
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto properties = NewHandleVisibleProperties();
        properties->SetPointStrokeColor(ColorOf(Black));
        properties->SetPointStrokeWidth(1.5f);
        auto bitmap = NewBitmap(kind, 40, 40);
        // Pixel checks below count device pixels, so device row 20 is logical y = 10, the handle's
        // centre row.
        bitmap->SetBitmapScale(2);
        const TRectF extent = PaintOne(*bitmap, TPointF(10, 10), properties, hpkInsideXY, 8);
        // The square 6 to 14 moves by 0.25 to 6.25 to 14.25 and grows by the stroke width of 1.5
        // on each side, giving 4.75 to 15.75.
        ExpectRectNear(extent, TRectF(4.75f, 4.75f, 15.75f, 15.75f));
        EXPECT_TRUE(IsEmptyAt(*bitmap, 10, 20));
        for (int x : {11, 12, 13})
            EXPECT_TRUE(IsColorAt(*bitmap, x, 20, Black)) << x;
        // The yellow here is the fill that NewHandleVisibleProperties supplies, because this test
        // sets no fill.
        EXPECT_TRUE(IsColorAt(*bitmap, 14, 20, Yellow));
    }
}

// A zero Centre or Edge means that spot is expected to stay empty.
struct TColorCase {
    const char* Name;
    bool ClearFill, ClearOutline;
    tk::TAlphaColor Centre, Edge;
};

TEST(HandleRenderTest, ClearColoursAreLeftOut) {
    const TColorCase cases[] = {
        {"both painted", false, false, Yellow, Black},
        {"clear fill: outline only", true, false, 0, Black},
        {"clear outline: fill only", false, true, Yellow, 0},
        {"both clear: nothing", true, true, 0, 0},
    };
    for (TCanvasKind kind : BothCanvases) {
        for (const TColorCase& c : cases) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + c.Name);
            auto properties = NewHandleVisibleProperties();
            properties->SetPointFillColor(c.ClearFill ? ClearColor() : ColorOf(Yellow));
            properties->SetPointStrokeColor(c.ClearOutline ? ClearColor() : ColorOf(Black));
            auto bitmap = NewBitmap(kind, 40, 40);
            // The square 16 to 24 shifted to 16.5 to 24.5 and grown by the width 1 gives 15.5 to
            // 25.5, whichever colours are clear.
            const TRectF extent = PaintOne(*bitmap, TPointF(20, 20), properties, hpkInsidePolar, 8);
            // What is painted does not change what the handle covers.
            ExpectRectNear(extent, TRectF(15.5f, 15.5f, 25.5f, 25.5f));
            // A zero expected colour switches to the emptiness check.
            if (c.Centre)
                EXPECT_TRUE(IsColorAt(*bitmap, 20, 20, c.Centre));
            else
                EXPECT_TRUE(IsEmptyAt(*bitmap, 20, 20));
            if (c.Edge)
                EXPECT_TRUE(IsColorAt(*bitmap, 16, 20, c.Edge));
            else if (c.Centre)
                EXPECT_FALSE(IsColorAt(*bitmap, 16, 20, Black)); // the fill's own half-covered edge
            else
                EXPECT_TRUE(IsAllEmpty(*bitmap));
        }
    }
}

TEST(HandleRenderTest, RotatedHandleIsADiamondAtAQuarterTurnByHalf) {
    // Side 20 turned by 45 degrees about (30.5, 30.5) after the half-pixel shift: corners 14.14 away on
    // the axes, the unturned square's corners outside.
    const float halfDiagonal = 10 * std::numbers::sqrt2_v<float>;
    // The turned square's corners lie on the axes 14.14 from the centre; the extent adds the
    // stroke width of 1 to that.
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto properties = NewHandleVisibleProperties();
        properties->SetPointFillColor(ColorOf(Yellow));
        auto bitmap = NewBitmap(kind, 60, 60);
        const TRectF extent =
            PaintOne(*bitmap, TPointF(30, 30), properties, hpkInsideXY, 20, std::numbers::pi_v<float> / 4);
        ExpectRectNear(extent, TRectF(30.5f - halfDiagonal - 1, 30.5f - halfDiagonal - 1,
                                      30.5f + halfDiagonal + 1, 30.5f + halfDiagonal + 1));
        // 41 is within 30.5 + 14.14 along the row through the centre, so the diamond's right
        // corner reaches it.
        EXPECT_TRUE(IsColorAt(*bitmap, 41, 30, Yellow));
        EXPECT_TRUE(IsColorAt(*bitmap, 30, 19, Yellow));
        // (39, 39) lies inside the unturned square, whose corners are at 20.5 and 40.5. Its
        // distances 8.5 + 8.5 from the centre sum to 17, which is past the diamond's 14.14.
        EXPECT_TRUE(IsEmptyAt(*bitmap, 39, 39));
        EXPECT_TRUE(IsEmptyAt(*bitmap, 21, 21));
    }
}

TEST(HandleRenderTest, RotationHandleIsAnEllipseAndTheOthersSquares) {
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto properties = NewHandleVisibleProperties();
        properties->SetOuterOuterFillColor(ColorOf(Green));
        properties->SetOuterStrokeColor(ColorOf(Blue));
        auto round = NewBitmap(kind, 40, 40);
        // The side-20 circle spans 10 to 30, shifted to 10.5 to 30.5 and grown by 1, giving 9.5 to
        // 31.5.
        ExpectRectNear(PaintOne(*round, TPointF(20, 20), properties, hpkOutsideRotation, 20),
                       TRectF(9.5f, 9.5f, 31.5f, 31.5f));
        EXPECT_TRUE(IsColorAt(*round, 20, 20, Green));
        EXPECT_TRUE(IsColorAt(*round, 10, 20, Blue)); // the outline, at x = 10.5
        // (12, 12) is 8.5 from the centre on each axis, about 12 away, which is outside the radius
        // of 10 but inside the square.
        EXPECT_TRUE(IsEmptyAt(*round, 12, 12));       // inside the square, outside the circle
        EXPECT_TRUE(IsEmptyAt(*round, 28, 28));

        auto square = NewBitmap(kind, 40, 40);
        PaintOne(*square, TPointF(20, 20), properties, hpkOutsideXY, 20);
        // The corners the circle leaves empty are filled on the square handle, which shows its
        // shape differs.
        EXPECT_TRUE(IsColorAt(*square, 12, 12, Green));
        EXPECT_TRUE(IsColorAt(*square, 28, 28, Green));
    }
}

// A frame (12, 20)-(52, 44) with its eight sizing handles, the rotation handle above it and three inside
// handles: a polar one, a control point whose line runs far off to (100, 100), and one below the frame.
std::shared_ptr<HandleTransformer> FramedTransformer() {
    auto transformer = std::make_shared<HandleTransformer>();
    transformer->Frame = TRectF(12, 20, 52, 44);
    // The sizing handles go round the frame from the top-left corner: the corners and the
    // midpoints of each side.
    for (TPointF at : {TPointF(12, 20), TPointF(32, 20), TPointF(52, 20), TPointF(52, 32), TPointF(52, 44),
                       TPointF(32, 44), TPointF(12, 44), TPointF(12, 32)})
        transformer->Bounds->AddHandle(Handle(8, at));
    // The rotation handle sits 12 above the top edge, and its top gives the measured extent's top
    // of 3.5.
    transformer->Rotator = Handle(8, TPointF(32, 8));
    transformer->Inside->AddHandle(Handle(8, TPointF(24, 32), srhsR));
    transformer->Inside->AddHandle(Handle(8, TPointF(62, 32), srhsXY, TPointF(100, 100)));
    transformer->Inside->AddHandle(Handle(8, TPointF(40, 56), srhsXY));
    return transformer;
}

// The painters grow the extent through a reference, and the by-value copy is answered. The border
// is painted first, so handles lie over the frame, as FrameHandlesAndControlLinesInTheirColours
// checks at a sizing handle.
TRectF PaintFrameAndHandles(TBitmap& bitmap, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                            TRectF extent = {}) {
    tk::TCanvas& canvas = bitmap.Canvas();
    EXPECT_TRUE(canvas.BeginScene());
    PaintTransformerBorder(canvas, transformer, skipDrawing, extent);
    PaintTransformerHandles(canvas, transformer, skipDrawing, extent);
    canvas.EndScene();
    return extent;
}

// Support is the set of handle kinds the transformer reports, and Start is the extent handed to
// the painters before they grow it.
struct TMeasureCase {
    const char* Name;
    TvxShapeTransformerHandles Support;
    TRectF Start, Extent;
};

TEST(HandleRenderTest, MeasuringExtendsByEveryHandleAndTheFrameButNotByControlLines) {
    // Each handle covers its square grown by the stroke width 1 after the half-pixel shift; the frame its
    // corners grown the same way. The control line to (100, 100) never counts.
    const TMeasureCase cases[] = {
        {"everything", {stfBorder, stfRotation, stfInsideAdjust}, TRectF(), TRectF(7.5f, 3.5f, 67.5f, 61.5f)},
        {"frame and sizing handles", {stfBorder}, TRectF(), TRectF(7.5f, 15.5f, 57.5f, 49.5f)},
        {"rotation handle alone", {stfRotation}, TRectF(), TRectF(27.5f, 3.5f, 37.5f, 13.5f)},
        {"inside handles alone", {stfInsideAdjust}, TRectF(), TRectF(19.5f, 27.5f, 67.5f, 61.5f)},
        {"nothing supported", {}, TRectF(), TRectF()},
        {"a rectangle given grows", {stfRotation}, TRectF(0, 0, 1, 1), TRectF(0, 0, 37.5f, 13.5f)},
        {"an empty rectangle given is replaced",
         {stfRotation},
         TRectF(0, 0, 100, 0),
         TRectF(27.5f, 3.5f, 37.5f, 13.5f)},
    };
    for (TCanvasKind kind : BothCanvases) {
        for (const TMeasureCase& c : cases) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + c.Name);
            auto transformer = FramedTransformer();
            transformer->Support = c.Support;
            auto measured = NewBitmap(kind, 72, 72);
            // Measuring alone must leave every pixel empty, yet give the same extent as painting.
            ExpectRectNear(PaintFrameAndHandles(*measured, transformer, true, c.Start), c.Extent);
            EXPECT_TRUE(IsAllEmpty(*measured));
            auto drawn = NewBitmap(kind, 72, 72);
            ExpectRectNear(PaintFrameAndHandles(*drawn, transformer, false, c.Start), c.Extent);
        }
    }
}

TEST(HandleRenderTest, FrameHandlesAndControlLinesInTheirColours) {
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        auto transformer = FramedTransformer();
        auto& properties = transformer->Properties;
        properties->SetOuterBoundsLineColor(ColorOf(Grey));
        properties->SetOuterOuterFillColor(ColorOf(White));
        properties->SetPointFillColor(ColorOf(Yellow));
        properties->SetControlPointFillColor(ColorOf(Green));
        properties->SetControlLineColor(ColorOf(Red));
        properties->SetControlLineWidth(3);
        // A control line that runs through the polar handle, which lies over it.
        transformer->Inside->AddHandle(Handle(8, TPointF(24, 62), srhsXY, TPointF(24, 24)));
        auto bitmap = NewBitmap(kind, 72, 72);
        PaintFrameAndHandles(*bitmap, transformer, false);
        EXPECT_TRUE(IsColorAt(*bitmap, 22, 20, Grey));   // the frame between two handles
        EXPECT_TRUE(IsColorAt(*bitmap, 32, 20, White));  // a sizing handle over the frame
        EXPECT_TRUE(IsColorAt(*bitmap, 32, 8, White));   // the rotation handle
        EXPECT_TRUE(IsColorAt(*bitmap, 24, 32, Yellow)); // polar, over the control line
        // A handle with a control line takes the control point fill, not the point fill.
        EXPECT_TRUE(IsColorAt(*bitmap, 62, 32, Green));  // a control point
        EXPECT_TRUE(IsColorAt(*bitmap, 40, 56, Yellow)); // a plain inside handle
        EXPECT_TRUE(IsColorAt(*bitmap, 24, 50, Red));    // the control line
        // The line from (62, 32) to (100, 100) rises 68 over 38; at x = 70 it is near y = 46.3,
        // and its width of 3 covers row 46.
        EXPECT_TRUE(IsColorAt(*bitmap, 70, 46, Red));    // the line running off to (100, 100)
    }
}

TEST(HandleRenderTest, HandlesTurnWithTheTransformer) {
    // The transformer's rotation turns every handle, inside ones too.
    for (TCanvasKind kind : BothCanvases) {
        SCOPED_TRACE(NameOf(kind));
        // Only the handles are painted, so Frame stays empty and the rotator unset, while rotation
        // support is left out.
        auto transformer = std::make_shared<HandleTransformer>();
        transformer->Support = {stfBorder, stfInsideAdjust};
        transformer->Rotation = std::numbers::pi_v<float> / 4;
        transformer->Bounds->AddHandle(Handle(20, TPointF(20, 20)));
        transformer->Inside->AddHandle(Handle(20, TPointF(60, 20)));
        auto bitmap = NewBitmap(kind, 80, 40);
        tk::TCanvas& canvas = bitmap->Canvas();
        TRectF extent;
        ASSERT_TRUE(canvas.BeginScene());
        PaintTransformerHandles(canvas, transformer, false, extent);
        canvas.EndScene();
        // Turned a quarter turn by half, each side-20 handle reaches past x + 11 on its centre
        // row, where the unturned square ends near x + 10.5. Its unturned corner region at (x + 9,
        // 29) falls outside the diamond.
        for (int x : {20, 60}) {
            EXPECT_FALSE(IsEmptyAt(*bitmap, x + 11, 20)) << x;
            EXPECT_TRUE(IsEmptyAt(*bitmap, x + 9, 29)) << x;
        }
    }
}

TEST(HandleRenderTest, PaintersRefuseWhatTheyCannotPaint) {
    TBitmap bitmap(8, 8);
    tk::TCanvas& canvas = bitmap.Canvas();
    // InertTransformer offers neither kind of adjust handles, so each painter is asked about a
    // transformer it cannot cast.
    const IvxShapeTransformerPtr plain = std::make_shared<test::InertTransformer>();
    TRectF extent;
    const std::string outsideMissing = "IvxShapeOutsideAdjustHandles must be supported by Transformer";
    EXPECT_EQ(test::MessageOf([&] { PaintTransformerBorder(canvas, plain, true, extent); }), outsideMissing);
    EXPECT_EQ(test::MessageOf([&] { PaintOuterHandles(canvas, plain, true, extent); }), outsideMissing);
    // A transformer without handles of either kind has nothing to paint.
    EXPECT_EQ(test::MessageOf([&] { PaintTransformerHandles(canvas, plain, true, extent); }),
              "(nothing raised)");
    EXPECT_EQ(test::MessageOf([&] {
                  // 99 is a kind with no shape, and the extent must stay empty after all four
                  // calls.
                  PaintHandle(canvas, TPointF(4, 4), NewHandleVisibleProperties(),
                              TvxShapeHandlePaintKind(99), true, extent, 0, 8);
              }),
              "Unhandled adjustment handle paint kind");
    EXPECT_TRUE(extent.IsEmpty());
}

TEST(HandleRenderTest, TransformerWithoutVisiblePropertiesPaintsTheStandardLook) {
    auto transformer = FramedTransformer();
    // A null look makes the painters fall back to DefaultHandleVisibleProperties, and the extent
    // matches the everything case.
    transformer->Properties = nullptr;
    auto bitmap = NewBitmap(TCanvasKind::Agg, 72, 72);
    ExpectRectNear(PaintFrameAndHandles(*bitmap, transformer, false), TRectF(7.5f, 3.5f, 67.5f, 61.5f));
    const tk::TAlphaColor standardFill =
        DefaultHandleVisibleProperties()->GetOuterOuterFillColor()->GetAlphaColor();
    EXPECT_TRUE(IsColorAt(*bitmap, 32, 20, standardFill));
}

// Handle sizes come from the handles; the point size of the look (the default's too) draws nothing.
TEST(HandleRenderTest, ThePointSizeOfTheLookChangesNoPixel) {
    auto standard = NewBitmap(TCanvasKind::Agg, 72, 72);
    const TRectF expected = PaintFrameAndHandles(*standard, FramedTransformer(), false);
    const float standardSize = DefaultHandleVisibleProperties()->GetPointSize();
    for (bool onTheDefault : {false, true}) {
        SCOPED_TRACE(onTheDefault ? "default look" : "own look");
        auto transformer = FramedTransformer();
        if (onTheDefault) transformer->Properties = nullptr;
        // With a null Properties the default look is changed through the pointer it answers, so
        // the same object the painters fall back to is the one altered.
        IvxShapeAdjustmentHandleVisiblePropertiesPtr look =
            onTheDefault ? DefaultHandleVisibleProperties() : transformer->Properties;
        look->SetPointSize(30);
        auto bitmap = NewBitmap(TCanvasKind::Agg, 72, 72);
        ExpectRectNear(PaintFrameAndHandles(*bitmap, transformer, false), expected);
        // The size is put back before the comparison, so the shared default keeps its standard
        // size for later tests even when a check fails.
        look->SetPointSize(standardSize);
        // Zero differing coverage means no pixel changed, not only the extent.
        EXPECT_EQ(test::CountCoverageDifferences(*standard, *bitmap), 0);
    }
}

} // namespace
} // namespace vx
