// The drawing-context dimensions: sizes, zoom, camera and the conversions between screen, world and
// element space, checked against glm's projection of the same camera, and the buffering bracket.

#include "graphics/VX.ContextDims.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_projection.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// Declared here so failure messages can print rectangles; the definition is in the rectangle
// tests, so both files must be linked into the same test binary.
std::ostream& operator<<(std::ostream& os, const TvxVectorRectF& r); // ContextRectTest.cpp

namespace {

using R = TvxVectorRectF;
using tk::TMatrix3D;
using tk::TPointF;

// Compares each coordinate on its own within an absolute tolerance; `what` names the case so a
// failure inside a loop can be traced back to it.
void ExpectPointNear(const TPointF& actual, const TPointF& expected, double tolerance,
                     const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
}

// Compares the four fields within an absolute tolerance and prints the whole actual rectangle; the
// flip flags are not compared.
void ExpectRectNear(const R& actual, const R& expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.Left, expected.Left, tolerance) << what << " " << actual;
    EXPECT_NEAR(actual.Top, expected.Top, tolerance) << what << " " << actual;
    EXPECT_NEAR(actual.Width, expected.Width, tolerance) << what << " " << actual;
    EXPECT_NEAR(actual.Height, expected.Height, tolerance) << what << " " << actual;
}

// Used by the zero-size test to show that no division by a zero extent has produced NaN or
// infinity.
bool Finite(const TPointF& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

bool Finite(const R& r) {
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

// Walks every element of M row by row and stops at the first value that is not finite.
bool Finite(const TMatrix3D& m) {
    for (const auto& row : m.M)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// The usual starting point for these tests: a screen of the given size at scale 1, with no
// explicit output, so the output follows the screen.
std::shared_ptr<TvxContextDims> Screen(float width, float height) {
    auto dims = std::make_shared<TvxContextDims>();
    dims->SetScreenSize(width, height, 1);
    return dims;
}

// Appends "world ", "proj " or "view " to `order` as each matrix is announced.
void RecordMatrixEvents(TvxContextDims& dims, std::string& order) {
    // The lambdas capture `order` by reference, so the caller must keep the string alive for as
    // long as the events can fire.
    dims.SetOnWorldMatrixChanged([&order](IvxContextDims*) { order += "world "; });
    dims.SetOnProjMatrixChanged([&order](IvxContextDims*) { order += "proj "; });
    dims.SetOnViewMatrixChanged([&order](IvxContextDims*) { order += "view "; });
}

// A fresh object reports the unit rectangle as its output without counting it as set, with zoom 1,
// aspect 1, the camera at the origin and an identity world matrix.
TEST(ContextDims, NewObject) {
    const auto dims = std::make_shared<TvxContextDims>();
    EXPECT_EQ(dims->OutputSize(), R(0, 0, 1, 1));
    EXPECT_FALSE(dims->OutputSizeSet());
    EXPECT_EQ(dims->Zoom(), 1);
    EXPECT_EQ(dims->AspectRatio(), 1);
    EXPECT_EQ(dims->Camera(), TPointF(0, 0));
    EXPECT_EQ(dims->DisplayArea(), R(0, 0, 1, 1));
    EXPECT_EQ(dims->WorldMatrix(), TMatrix3D::Identity());
    // Converting to the interface pointer shares ownership, so ClipRect is checked through
    // IvxContextDims as well.
    const std::shared_ptr<IvxContextDims> intf = dims; // owned through the interface
    EXPECT_EQ(intf->ClipRect(), R(0, 0, 1, 1));
}

// With no explicit output, aspect 2 comes from 800 / 400.
TEST(ContextDims, Screen800By400) {
    const auto dims = Screen(800, 400);
    EXPECT_EQ(dims->OutputSize(), R(0, 0, 800, 400));
    EXPECT_EQ(dims->OutputAspect(), 2);
    EXPECT_EQ(dims->AspectRatio(), 2);
    // At zoom 1 the larger output side (800 px) spans one world unit, so 800 px gives 1 unit and
    // the y axis turns over: 800 screen px give -1 in world y.
    ExpectPointNear(dims->ScreenToWorldDims({800, 800}), {1, -1}, 1e-6, "d = 800");
    // The full element is 1 wide and 400 / 800 = 0.5 high, starting at the world's (-0.5, 0.5) and
    // running downwards, so its height is negative.
    EXPECT_EQ(dims->ElementToWorld(R::Full()), R(-0.5f, 0.5f, 1, -0.5f));
    EXPECT_EQ(dims->WorldToScreenPos(TPointF(-0.5f, 0.5f)), TPointF(0, 0));
    // The centre of that world rectangle: x = -0.5 + 1 / 2 = 0, y = 0.5 - 0.5 / 2 = 0.25. Camera()
    // still reads the origin.
    EXPECT_EQ(dims->CenterPos(), TPointF(0, 0.25f));
    EXPECT_EQ(dims->Camera(), TPointF(0, 0));
    EXPECT_EQ(dims->ScrollPos(), TPointF(-0.5f, 0.5f));
    EXPECT_EQ(dims->DisplayArea(), R(0, 0, 800, 400));
    EXPECT_EQ(dims->ClipRect(), R(0, 0, 800, 400));
}

// SetScreenSizeLow reports whether the stored size or scale changed. In simple output mode it
// reports false even for a new size.
TEST(ContextDims, SetScreenSizeLow) {
    struct Case {
        const char* name;
        bool simpleOutput;
        float width, height, scale;
        bool result;
    } const cases[] = {
        {"stored size and scale", false, 800, 400, 1, false},
        {"new size", false, 1024, 768, 1, true},
        {"new scale", false, 400, 200, 2, true}, // the same actual size, another scale
        {"new size in simple output", true, 1024, 768, 1, false},
    };
    for (const Case& c : cases) {
        const auto dims = Screen(800, 400);
        dims->SetSimpleOutput(c.simpleOutput);
        EXPECT_EQ(dims->SetScreenSizeLow(c.width, c.height, c.scale), c.result) << c.name;
        // The actual size is width times scale in every case, including the unchanged one and the
        // simple-output one, so the values are stored even when the result is false.
        EXPECT_EQ(dims->ActualScreenWidth(), c.width * c.scale) << c.name;
        EXPECT_EQ(dims->ActualScreenHeight(), c.height * c.scale) << c.name;
        EXPECT_EQ(dims->Scale(), c.scale) << c.name;
    }
    const auto dims = Screen(800, 400);
    // With no explicit output, both the output and ScreenWidth follow the actual size: 400 * 2 by
    // 300 * 2.
    dims->SetScreenSize(400, 300, 2); // output follows the actual size
    EXPECT_EQ(dims->OutputSize(), R(0, 0, 800, 600));
    EXPECT_EQ(dims->ScreenWidth(), 800);
}

TEST(ContextDims, OutputSizeAndSimpleOutput) {
    const auto dims = Screen(800, 400);
    // The stored 50 x 50 leaves the aspect at 2, not the 1 a 50 x 50 output would give, and is not
    // counted as set.
    dims->SetOutputSizeLow(R(0, 0, 50, 50)); // stores only
    EXPECT_FALSE(dims->OutputSizeSet());
    EXPECT_EQ(dims->OutputAspect(), 2);
    dims->SetOutputSize(R(0, 0, 1000, 500));
    EXPECT_TRUE(dims->OutputSizeSet());
    EXPECT_EQ(dims->OutputAspect(), 2);
    // Once an output has been set, a later screen size leaves it as it is.
    dims->SetScreenSize(1600, 900, 1); // an explicit output stays
    EXPECT_EQ(dims->OutputSize(), R(0, 0, 1000, 500));
    dims->SetSimpleOutput(true); // the screen is the output
    EXPECT_EQ(dims->ScreenWidth(), 1000);
    EXPECT_EQ(dims->ScreenHeight(), 500);
    // Simple output changes what ScreenWidth and ScreenHeight report; the actual width is still
    // the 1600 set before.
    EXPECT_EQ(dims->ActualScreenWidth(), 1600);
}

TEST(ContextDims, ZoomWriters) {
    const auto dims = Screen(800, 400);
    int views = 0;
    // Each view-matrix event must name this object as its sender; `views` counts them, so the test
    // can show that calls which change nothing stay silent.
    dims->SetOnViewMatrixChanged([&](IvxContextDims* sender) {
        EXPECT_EQ(sender, dims.get());
        ++views;
    });
    dims->SetZoom(2); // the range is [1, 1] until ZoomMax is raised
    EXPECT_EQ(dims->Zoom(), 1);
    dims->SetZoomMax(4);
    dims->SetZoomAuto(true);
    EXPECT_TRUE(dims->ZoomAuto());
    // An explicit zoom switches automatic zoom off, as the next check shows.
    dims->SetZoom(2);
    EXPECT_FALSE(dims->ZoomAuto());
    EXPECT_EQ(dims->Zoom(), 2);
    const int before = views;
    dims->SetZoom(2); // unchanged: no camera update
    dims->SetZoomMax(4);
    EXPECT_EQ(views, before);
    // At zoom 2 a world unit spans 800 * 2 = 1600 px, twice the 800 px of the unzoomed case.
    ExpectPointNear(dims->ScreenToWorldDims({1600, 1600}), {1, -1}, 1e-6, "d = 1600");
}

// Automatic zoom takes the smaller of screen/output for width and for height, subtracts the border
// and clamps the result into [ZoomMin, ZoomMax]. For a 400 x 400 output on 800 x 400: min(2, 1) =
// 1. With a border of 3: 2 - 3 = -1, raised to ZoomMin 0.25.
TEST(ContextDims, AutomaticZoom) {
    struct Case {
        const char* name;
        float border, zoomMin, zoomMax;
        R output;
        float zoom;
    } const cases[] = {
        {"screen twice the output", 0, 0.1f, 10, R(0, 0, 400, 200), 2},
        {"the smaller ratio", 0, 0.1f, 10, R(0, 0, 400, 400), 1},
        {"border subtracted", 0.5f, 0.1f, 10, R(0, 0, 400, 200), 1.5f},
        {"border above the zoom gives ZoomMin", 3, 0.25f, 10, R(0, 0, 400, 200), 0.25f},
        {"clamped to ZoomMax", 0, 0.1f, 1.5f, R(0, 0, 400, 200), 1.5f},
    };
    for (const Case& c : cases) {
        const auto dims = Screen(800, 400);
        dims->SetZoomMin(c.zoomMin);
        dims->SetZoomMax(c.zoomMax);
        dims->SetZoomBorder(c.border);
        dims->SetOutputSize(c.output);
        // Automatic zoom is switched on last, after the limits, border and output it reads have
        // been set.
        dims->SetZoomAuto(true);
        EXPECT_FLOAT_EQ(dims->Zoom(), c.zoom) << c.name;
    }
}

TEST(ContextDims, EventsOfACameraUpdate) {
    const auto dims = Screen(800, 400);
    std::string order;
    RecordMatrixEvents(*dims, order);
    // A camera update announces the world, projection and view matrices in that order.
    dims->UpdateCameraPos(caNormal);
    EXPECT_EQ(order, "world proj view ");
    order.clear();
    const TMatrix3D view = dims->ViewMatrix();
    dims->SetWorldMatrix(TMatrix3D::CreateTranslation(1, 2, 3));
    // ResetAllMatrix announces world, view, then projection (a different order from a camera
    // update), puts the world matrix back to identity and leaves the view matrix as it was.
    dims->ResetAllMatrix();
    EXPECT_EQ(order, "world world view proj ");
    EXPECT_EQ(dims->WorldMatrix(), TMatrix3D::Identity());
    EXPECT_EQ(dims->ViewMatrix(), view); // only the event
}

// Everything is read before StartBuffering, so after EndBuffering each value can be compared
// exactly against its saved copy.
TEST(ContextDims, BufferingRestoresWhatItSaved) {
    const auto dims = Screen(800, 400);
    dims->SetZoomMin(0.1f);
    dims->SetZoomMax(10);
    dims->SetZoom(1.5f);
    dims->SetScrollPos({-0.2f, 0.3f});
    dims->SetViewPort(R(1, 2, 3, 4));
    const TMatrix3D world = TMatrix3D::CreateTranslation(5, 6, 0);
    dims->SetWorldMatrix(world);
    const float zoom = dims->Zoom();
    const TPointF camera = dims->Camera(), scroll = dims->ScrollPos(), centre = dims->CenterPos();
    const TMatrix3D proj = dims->ProjMatrix(), view = dims->ViewMatrix();

    const TvxContextBufferingInfo info = dims->StartBuffering(R(0, 0, 256, 256));
    EXPECT_TRUE(dims->Buffering());
    // While buffering, the aspect is the buffer's own: 256 / 256 = 1.
    EXPECT_EQ(dims->AspectRatio(), 1); // the buffer's
    EXPECT_EQ(dims->Zoom(), zoom);     // kept; the buffer's zoom is 1
    EXPECT_EQ(dims->WorldMatrix(), TMatrix3D::Identity());
    // Paint conversions use the buffer: its 256 px side spans one world unit, and y turns over as
    // on the screen.
    ExpectPointNear(dims->ScreenToWorldPaintDims({256, 256}), {1, -1}, 1e-6, "db = 256");
    dims->EndBuffering(info);

    EXPECT_FALSE(dims->Buffering());
    // After the bracket, BufferSize falls back to the 800 x 400 output.
    EXPECT_EQ(dims->BufferSize(), R(0, 0, 800, 400));
    EXPECT_EQ(dims->Zoom(), zoom);
    EXPECT_EQ(dims->Camera(), camera);
    EXPECT_EQ(dims->ScrollPos(), scroll);
    EXPECT_EQ(dims->CenterPos(), centre);
    EXPECT_EQ(dims->ProjMatrix(), proj);
    EXPECT_EQ(dims->ViewMatrix(), view);
    EXPECT_EQ(dims->AspectRatio(), 2);
    EXPECT_EQ(dims->ViewPort(), R(1, 2, 3, 4));
}

// Only the two matrices the bracket saved are stored back and announced; the world matrix keeps the
// identity of the bracket's camera update, as after any camera update.
TEST(ContextDims, EndBufferingAnnouncesProjectionThenView) {
    const auto dims = Screen(800, 400);
    dims->SetWorldMatrix(TMatrix3D::CreateTranslation(5, 6, 0));
    const TvxContextBufferingInfo info = dims->StartBuffering(R(0, 0, 256, 256));
    std::string order;
    // The recorder is attached after StartBuffering, so only EndBuffering's events are counted.
    RecordMatrixEvents(*dims, order);
    dims->EndBuffering(info);
    EXPECT_EQ(order, "proj view ");
    EXPECT_EQ(dims->WorldMatrix(), TMatrix3D::Identity());
}

// The buffer starts at (10, 20) and is 256 x 128, so its longer side, 256 px, spans one world
// unit.
TEST(ContextDims, PaintConversionsWhileBuffering) {
    const auto dims = Screen(800, 400);
    const TvxContextBufferingInfo info = dims->StartBuffering(R(10, 20, 256, 128));
    // Whole pixels, ties to even: (12.5, 20.5) - (10, 20) is (2.5, 0.5), rounded (2, 0).
    ExpectPointNear(dims->ScreenToWorldPaintPos({12.5f, 20.5f}), {2.0f / 256 - 0.5f, 0.5f}, 1e-6, "pos");
    // Rounded width 64.5 -> 64 (ties to even) gives 64 / 256 = 0.25, and 32 px high gives -32 /
    // 256 = -0.125.
    ExpectRectNear(dims->ScreenToWorldPaint(R(12.5f, 20.5f, 64.5f, 32)),
                   R(2.0f / 256 - 0.5f, 0.5f, 0.25f, -0.125f), 1e-6, "rounded");
    // Without rounding the half pixels stay: x = 2.5 / 256 - 0.5, y = 0.5 - 0.5 / 256, width 64.5
    // / 256.
    ExpectRectNear(dims->ScreenToWorldPaintNPA(R(12.5f, 20.5f, 64.5f, 32)),
                   R(2.5f / 256 - 0.5f, 0.5f - 0.5f / 256, 64.5f / 256, -0.125f), 1e-6, "not rounded");
    // The buffer's top-left corner is the world's (-0.5, 0.5) for painting into it.
    ExpectRectNear(dims->ElementToWorldPaint(dims->ScreenToElement(R(10, 20, 0, 0))), R(-0.5f, 0.5f, 0, 0),
                   1e-6, "buffer origin");
    dims->EndBuffering(info);
    // Outside the bracket the buffer is the output.
    ExpectRectNear(dims->ElementToWorldPaint(R::Full()), dims->ElementToWorld(R::Full()), 0, "not buffering");
}

// The output is a square 400 x 400 on an 800 x 400 screen.
TEST(ContextDims, ScrollBounds) {
    const auto dims = Screen(800, 400);
    dims->SetOutputSize(R(0, 0, 400, 400));
    // Without widening, the bounds are the content itself: one unit square from (-0.5, 0.5)
    // running downwards.
    EXPECT_EQ(dims->CalculateMinMaxDims(false), R(-0.5f, 0.5f, 1, -1));
    // A screen twice as wide as the content: the bounds widen to one screen, centred.
    const R bounds = dims->CalculateMinMaxDims(true);
    EXPECT_EQ(bounds, R(-1, 0.5f, 2, -1));
    // With no bounds in force, the scroll position is stored as given, even far outside the
    // content.
    dims->SetScrollPos({3, 3});
    EXPECT_EQ(dims->ScrollPos(), TPointF(3, 3));
    // Setting bounds reports a change and clamps the scroll position to their top-left corner.
    // Setting the same bounds again reports no change.
    EXPECT_TRUE(dims->SetMinMaxDims(bounds));
    EXPECT_EQ(dims->ScrollPos(), TPointF(-1, 0.5f));
    EXPECT_FALSE(dims->SetMinMaxDims(bounds));
}

// AbsCords makes the extents positive and moves the origin to the far corner: (10, 10, -4, -6)
// becomes (6, 4, 4, 6).
TEST(ContextDims, ClassHelpers) {
    struct Case {
        float x, y, w, h;
        float ex, ey, ew, eh;
    } const cases[] = {
        {10, 10, -4, -6, 6, 4, 4, 6},
        {10, 10, 4, 6, 10, 10, 4, 6},
        {0, 0, -1, 2, -1, 0, 1, 2},
    };
    for (Case c : cases) {
        TvxContextDims::AbsCords(c.x, c.y, c.w, c.h);
        EXPECT_EQ(TvxVectorRectF(c.x, c.y, c.w, c.h), R(c.ex, c.ey, c.ew, c.eh));
    }
    // With a right angle and 77.5 degrees at the ends of a 0.25 side, the leg opposite the 77.5
    // angle is 0.25 * tan(77.5), the same product Reference uses for the eye distance.
    EXPECT_NEAR(TvxContextDims::TriangleASA(90, 0.25f, 77.5f, true), 0.25 * std::tan(77.5 * M_PI / 180),
                1e-6);
    // Angles of 45 and 45 at the ends of a side of 2 make a right isosceles triangle with that
    // side as hypotenuse, so each leg is sqrt(2).
    EXPECT_NEAR(TvxContextDims::TriangleASA(45, 2, 45, true), std::sqrt(2.0), 1e-6);
    R rect;
    // Unlike R::Intersect, which gives (1, 1, -1, -1) for an empty first rectangle, this helper
    // returns the other rectangle whole.
    EXPECT_TRUE(TvxContextDims::IntersectRect(rect, R::Empty(), R(1, 1, 2, 2)));
    EXPECT_EQ(rect, R(1, 1, 2, 2));
    EXPECT_TRUE(TvxContextDims::IntersectRect(rect, R(0, 0, 2, 2), R(1, 1, 2, 2)));
    EXPECT_EQ(rect, R(1, 1, 1, 1));
}

// Each setup leaves a degenerate size: a zero screen, a zero height, an empty output, a zero zoom
// limit or an empty buffer. The camera is checked only to 1e-2, and then every conversion must
// stay finite.
TEST(ContextDims, ZeroSizesGiveFiniteResults) {
    struct Case {
        const char* name;
        void (*setUp)(TvxContextDims&);
        float zoom;
        TPointF camera;
    } const cases[] = {
        {"0 x 0 screen", [](TvxContextDims& d) { d.SetScreenSize(0, 0, 1); }, 1, {0.5f, -0.5f}},
        {"zero screen height", [](TvxContextDims& d) { d.SetScreenSize(800, 0, 1); }, 1, {0, 0}},
        {"empty output",
         [](TvxContextDims& d) {
             d.SetScreenSize(800, 400, 1);
             d.SetOutputSize(R(0, 0, 0, 0));
         },
         1,
         {-399.5f, 199.5f}},
        {"zoom 0",
         [](TvxContextDims& d) {
             d.SetScreenSize(800, 400, 1);
             // A ZoomMin of 0 and a border of 5 push the automatic zoom to 1 - 5 = -4. The
             // expected value shows it is floored at MinimumZoom, not at 0.
             d.SetZoomMin(0);
             d.SetZoomBorder(5);
             d.SetZoomAuto(true);
         },
         TvxContextDims::MinimumZoom,
         {-4999.5f, 2499.75f}},
        {"empty buffer",
         [](TvxContextDims& d) {
             d.SetScreenSize(800, 400, 1);
             d.StartBuffering(R::Empty());
         },
         1,
         {0, 0}},
        {"zero-height buffer",
         [](TvxContextDims& d) {
             d.SetScreenSize(800, 400, 1);
             d.StartBuffering(R(0, 0, 256, 0));
         },
         1,
         {0, 0}},
    };
    for (const Case& c : cases) {
        // A plain object on the stack, not shared, so each case starts from the defaults.
        TvxContextDims dims;
        c.setUp(dims);
        EXPECT_FLOAT_EQ(dims.Zoom(), c.zoom) << c.name;
        ExpectPointNear(dims.Camera(), c.camera, 1e-2, c.name);
        EXPECT_TRUE(std::isfinite(dims.AspectRatio()) && std::isfinite(dims.OutputAspect())) << c.name;
        EXPECT_TRUE(Finite(dims.ProjMatrix()) && Finite(dims.ViewMatrix()) && Finite(dims.WorldViewProj()))
            << c.name;
        EXPECT_TRUE(Finite(dims.ScrollPos()) && Finite(dims.CenterPos())) << c.name;
        const R r(10, 20, 30, 40);
        // All-zero aspect factors exercise the division paths of the element conversions that take
        // factors.
        const TvxContextAspectDims zeroFactors{0, 0, 0, 0, 0, 0};
        for (const R& out :
             {dims.WorldToScreen(r), dims.ScreenToWorld(r), dims.ScreenToWorldPaint(r),
              dims.ElementToWorld(r), dims.ElementToWorldPaint(r), dims.WorldToElement(r, zeroFactors),
              dims.ElementToWorld(r, zeroFactors), dims.ScreenToElement(r), dims.ElementToScreen(r),
              dims.ElementToMouse(r), dims.DisplayArea(), dims.CalculateMinMaxDims(true)})
            EXPECT_TRUE(Finite(out)) << c.name << " " << out;
        for (const TPointF& out :
             {dims.MouseToElement({5, 5}), dims.ValToWorld({5, 5}), dims.ValToElement({5, 5}, true),
              dims.WorldValToElement({5, 5}), dims.ScreenToWorldPaintPos({5, 5})})
            EXPECT_TRUE(Finite(out)) << c.name;
    }
}

// ---------------------------------------------------------------- against glm

struct TCamera {
    float screenWidth, screenHeight;
    // The screen sizes and outputs cover an aspect above and below 1, for both the screen and the
    // output.
    R output; // empty: the output follows the screen
    float zoom;
    // When set, Make scrolls to Scroll and Reference places its window there too.
    bool scrolled;
};

// 3 screens x 2 outputs x 3 zooms x 2 scroll states give 36 cameras.
std::vector<TCamera> Cameras() {
    std::vector<TCamera> cameras;
    const TPointF screens[] = {{800, 400}, {400, 800}, {1920, 1080}};
    const R outputs[] = {R::Empty(), R(0, 0, 1000, 750)};
    for (const TPointF& screen : screens)
        for (const R& output : outputs)
            for (float zoom : {0.5f, 1.0f, 2.5f})
                for (bool scrolled : {false, true})
                    cameras.push_back({screen.X, screen.Y, output, zoom, scrolled});
    return cameras;
}

// Shared by Make and Reference so that the object under test and the glm reference scroll to the
// same point.
constexpr TPointF Scroll{-0.3f, 0.4f};

// The zoom range is widened before SetZoom, because a default range would clamp the zoom (see
// ZoomWriters). The output is set only when one is given, so an empty one follows the screen.
std::shared_ptr<TvxContextDims> Make(const TCamera& c) {
    auto dims = Screen(c.screenWidth, c.screenHeight);
    if (!c.output.IsEmpty()) dims->SetOutputSize(c.output);
    dims->SetZoomMin(0.1f);
    dims->SetZoomMax(10);
    dims->SetZoom(c.zoom);
    if (c.scrolled) dims->SetScrollPos(Scroll);
    return dims;
}

std::string Name(const TCamera& c) {
    return std::to_string(int(c.screenWidth)) + "x" + std::to_string(int(c.screenHeight)) +
           (c.output.IsEmpty() ? "" : " output 1000x750") + " zoom " + std::to_string(c.zoom) +
           (c.scrolled ? " scrolled" : "");
}

// The eye and its target, from the visible window's size and centre in world units.
struct TReference {
    glm::dmat4 proj, view;
    double screenWidth, screenHeight;
};

// m is the larger output side, and one world unit spans m * zoom screen px, so the visible window
// is w by h world units. For 800 x 400 at zoom 1: m = 800, w = 1, h = 0.5, centre (0, 0.25).
// Scrolled, Scroll is the window's top-left, so the centre is Scroll plus (w / 2, -h / 2).
TReference Reference(const TCamera& c) {
    const double ow = c.output.IsEmpty() ? c.screenWidth : c.output.Width;
    const double oh = c.output.IsEmpty() ? c.screenHeight : c.output.Height;
    const double m = std::max(ow, oh);
    const double w = c.screenWidth / (m * c.zoom), h = c.screenHeight / (m * c.zoom);
    glm::dvec2 centre(-(m - ow) / (2 * m), (m - oh) / (2 * m));
    if (c.scrolled) centre = {Scroll.X + w / 2, Scroll.Y - h / 2};
    const double distance = h / 2 * std::tan(glm::radians(77.5));
    TReference r;
    // Left-handed with depth in [0, 1], a near plane of 0 and a far plane of 100. The eye sits
    // `distance` in front of the z = 0 plane and looks at the window's centre, with +y up.
    r.proj = glm::perspectiveLH_ZO(double(TvxContextDims::FieldOfView),
                                   double(c.screenWidth) / c.screenHeight, 0.0, 100.0);
    r.view = glm::lookAtLH(glm::dvec3(centre, -distance), glm::dvec3(centre, 0), glm::dvec3(0, 1, 0));
    r.screenWidth = c.screenWidth;
    r.screenHeight = c.screenHeight;
    return r;
}

// Screen pixels (y down) of a world point through glm's view and projection.
TPointF GlmToScreen(const TReference& r, const TPointF& world) {
    const glm::dvec3 win = glm::projectZO(glm::dvec3(world.X, world.Y, 0), r.view, r.proj,
                                          glm::dvec4(0, 0, r.screenWidth, r.screenHeight));
    return {float(win.x), float(r.screenHeight - win.y)};
}

// Compares both matrices element by element against glm for every camera.
TEST(ContextDimsGlm, MatricesEqualGlms) {
    for (const TCamera& c : Cameras()) {
        const auto dims = Make(c);
        const TReference ref = Reference(c);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_NEAR(dims->ProjMatrix().M[i][j], ref.proj[i][j], 1e-5)
                    << Name(c) << " proj " << i << j;
                EXPECT_NEAR(dims->ViewMatrix().M[i][j], ref.view[i][j], 1e-5)
                    << Name(c) << " view " << i << j;
            }
        // With a near plane of 0 the projection is singular, so the test expects Inverse to report
        // failure.
        EXPECT_FALSE(dims->ProjMatrix().Inverse()) << Name(c); // near plane 0
    }
}

TEST(ContextDimsGlm, WorldToScreenEqualsGlmsProjection) {
    const std::vector<TCamera> cameras = Cameras();
    // Guards against the camera list shrinking to a few cases or none, which would let the loop
    // pass without testing anything.
    ASSERT_GE(cameras.size(), 30u);
    for (const TCamera& c : cameras) {
        const auto dims = Make(c);
        const TReference ref = Reference(c);
        for (float x : {-0.5f, -0.1f, 0.0f, 0.35f, 0.5f})
            for (float y : {0.5f, 0.2f, 0.0f, -0.25f}) {
                // A zero-size rectangle stands for a point, so its location is the projected
                // point. It must match glm to 1e-3 px and convert back to world to 1e-5.
                const TPointF screen = dims->WorldToScreen(R(x, y, 0, 0)).Location();
                ExpectPointNear(screen, GlmToScreen(ref, {x, y}), 1e-3, Name(c));
                const TPointF world = dims->ScreenToWorld(R::Create(screen)).Location();
                ExpectPointNear(world, {x, y}, 1e-5, Name(c) + " back");
            }
    }
}

TEST(ContextDimsGlm, RoundTripsForAspectsAboveAndBelowOne) {
    // The third rectangle has negative extents, so the round trips must keep direction as well as
    // size.
    const R rects[] = {R(0, 0, 1, 1), R(0.25f, 0.1f, 0.5f, 0.3f), R(0.9f, 0.8f, -0.4f, -0.2f)};
    for (const TCamera& c : Cameras()) {
        const auto dims = Make(c);
        for (const R& element : rects) {
            const R world = dims->ElementToWorld(element);
            const R screen = dims->WorldToScreen(world);
            ExpectRectNear(dims->ScreenToWorld(screen), world, 1e-5, Name(c) + " world");
            // Going straight from element to screen may differ from going through world by up to
            // 2e-3 px.
            ExpectRectNear(dims->ElementToScreen(element), screen, 2e-3, Name(c) + " element");
            ExpectRectNear(dims->ScreenToElement(dims->ElementToScreen(element)), element, 1e-5,
                           Name(c) + " back");
            // Default aspect factors are passed, and the result must give back the original
            // element.
            ExpectRectNear(dims->WorldToElement(world, {}), element, 1e-5, Name(c) + " world to element");
        }
        const R screen(100, 50, 20, 10);
        // MouseToElement must agree with ScreenToElement at the same point, and ElementToMouse
        // must invert it to 1e-3 px.
        const TPointF mouse = dims->MouseToElement(screen.Location());
        ExpectPointNear(mouse, dims->ScreenToElement(screen).Location(), 1e-6, Name(c) + " mouse");
        ExpectRectNear(dims->ElementToMouse(dims->ScreenToElement(screen)), screen, 1e-3,
                       Name(c) + " to mouse");
    }
}

} // namespace
} // namespace vx
