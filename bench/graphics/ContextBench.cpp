// The drawing-context dimensions and vertex buffer: world/screen conversions and a camera update
// against glm doing the same with the same camera (projectZO, unProjectZO, perspectiveLH_ZO and
// lookAtLH), and viewport clipping of 10,000 quads against a hand-written loop over the same layout.

#include "bench/BenchSupport.h"

#include "graphics/VX.ContextDims.h"
#include "graphics/VX.ContextVertex.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_projection.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using vx::TvxVectorRectF;

namespace {

// Conversions is the rectangle count walked by each conversion lambda in one run, CameraUpdates
// the scroll steps in one camera run, and Quads the quads clipped in one run; Runs is handed to
// both AlternatingMedians and ReportPaired.
constexpr int Conversions = 200000, CameraUpdates = 20000, Quads = 10000, Runs = 15;
// Each comparison's target is handed to ReportPaired along with its paired times.
constexpr double ConversionTarget = 1.5, CameraTarget = 1.5, QuadTarget = 1.3;

// Each timed lambda stores its result here; the volatile write keeps the compiler from discarding
// the loop as dead work.
volatile float Sink;

// The fixed seed gives every call the same sequence, so world and screen sets differ only in
// scale. Example: range 0.5 gives corners in [-0.5, 0.5], a third value in [0.01, 0.125] and a
// fourth in [-0.125, -0.01].
std::vector<TvxVectorRectF> RandomRects(float range) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> position(-range, range), extent(0.01f, range / 4);
    std::vector<TvxVectorRectF> rects(Conversions);
    for (TvxVectorRectF& r : rects)
        r = {position(random), position(random), extent(random), -extent(random)};
    return rects;
}

// glm's camera, built as the dimensions build theirs. glm cannot unproject through a near plane of 0
// (every depth maps to 1), so its unprojection uses a near plane of 0.01.
struct TGlmCamera {
    // View and Proj serve projection; ProjNear serves unprojection and the depth of the z = 0
    // plane.
    glm::mat4 View, Proj, ProjNear;
    // Viewport is (x, y, width, height) in screen pixels, as glm's project functions take it.
    glm::vec4 Viewport;
};

// The eye sits `distance` behind the centre along -z and looks toward +z with y up, a left-handed
// setup to match lookAtLH and perspectiveLH_ZO.
TGlmCamera GlmCamera(const vx::TvxContextDims& dims) {
    const float h =
        dims.ScreenHeight() / (std::max(dims.OutputSize().Width, dims.OutputSize().Height) * dims.Zoom());
    // Example: with h = 0.5 the distance is 0.25 times tan(77.5°), which is about 4.51, giving
    // roughly 1.13.
    const float distance = h / 2 * std::tan(glm::radians(77.5f));
    const glm::vec3 centre(dims.CenterPos().X, dims.CenterPos().Y, 0);
    // The aspect comes from screen pixels, so the 1600 x 900 screen set in main gives about 1.78.
    const float aspect = dims.ScreenWidth() / dims.ScreenHeight();
    // The initialiser order follows the fields: View, Proj with near plane 0, ProjNear with near
    // plane 0.01, then Viewport.
    return {glm::lookAtLH(centre - glm::vec3(0, 0, distance), centre, glm::vec3(0, 1, 0)),
            glm::perspectiveLH_ZO(vx::TvxContextDims::FieldOfView, aspect, 0.0f, 100.0f),
            glm::perspectiveLH_ZO(vx::TvxContextDims::FieldOfView, aspect, 0.01f, 100.0f),
            glm::vec4(0, 0, dims.ScreenWidth(), dims.ScreenHeight())};
}

void ConversionRatios(vx::TvxContextDims& dims) {
    const TGlmCamera glmCamera = GlmCamera(dims);
    // World rectangles stay within ±0.5 for the forward direction; screen rectangles stay within
    // ±800 pixels for the backward one.
    const std::vector<TvxVectorRectF> world = RandomRects(0.5f), screen = RandomRects(800);
    const auto toScreen = [&] {
        float sum = 0;
        for (const TvxVectorRectF& r : world)
            sum += dims.WorldToScreen(r).Width;
        Sink = sum;
    };
    const auto glmToScreen = [&] {
        float sum = 0;
        for (const TvxVectorRectF& r : world) {
            // glm has no rectangle form, so each rectangle takes two projections, top-left and
            // bottom-right corners, and the x difference stands in for the width our side sums.
            const glm::vec3 a = glm::projectZO(glm::vec3(r.Left, r.Top, 0), glmCamera.View, glmCamera.Proj,
                                               glmCamera.Viewport);
            const glm::vec3 b = glm::projectZO(glm::vec3(r.Right(), r.Bottom(), 0), glmCamera.View,
                                               glmCamera.Proj, glmCamera.Viewport);
            sum += b.x - a.x;
        }
        Sink = sum;
    };
    const auto toWorld = [&] {
        float sum = 0;
        for (const TvxVectorRectF& r : screen)
            sum += dims.ScreenToWorld(r).Width;
        Sink = sum;
    };
    // The screen plane of world z = 0 lies at one depth; glm takes it with each point.
    const float depth =
        glm::projectZO(glm::vec3(0, 0, 0), glmCamera.View, glmCamera.ProjNear, glmCamera.Viewport).z;
    const auto glmToWorld = [&] {
        float sum = 0;
        // Both corners are unprojected at the one depth computed above, so neither side pays to
        // find the plane per point.
        for (const TvxVectorRectF& r : screen) {
            const glm::vec3 a = glm::unProjectZO(glm::vec3(r.Left, r.Top, depth), glmCamera.View,
                                                 glmCamera.ProjNear, glmCamera.Viewport);
            const glm::vec3 b = glm::unProjectZO(glm::vec3(r.Right(), r.Bottom(), depth), glmCamera.View,
                                                 glmCamera.ProjNear, glmCamera.Viewport);
            sum += b.x - a.x;
        }
        Sink = sum;
    };
    // Forward and backward are timed as separate pairs, each over Runs alternating rounds.
    const vx::bench::TPairedTimes forward = vx::bench::AlternatingMedians(toScreen, glmToScreen, Runs, [] {});
    const vx::bench::TPairedTimes backward = vx::bench::AlternatingMedians(toWorld, glmToWorld, Runs, [] {});
    // Milliseconds times 1e6 divided by the count gives nanoseconds per rectangle; for example, 20
    // ms over 200,000 rectangles is 100 ns.
    std::printf(
        "%d rectangles (two corners each): WorldToScreen %.1f ns, projectZO %.1f ns; ScreenToWorld %.1f ns, "
        "unProjectZO %.1f ns per rectangle\n",
        Conversions, forward.OursMs * 1e6 / Conversions, forward.TheirsMs * 1e6 / Conversions,
        backward.OursMs * 1e6 / Conversions, backward.TheirsMs * 1e6 / Conversions);
    vx::bench::ReportPaired("WorldToScreen vs glm::projectZO", forward, Runs, ConversionTarget);
    vx::bench::ReportPaired("ScreenToWorld vs glm::unProjectZO", backward, Runs, ConversionTarget);
}

void CameraRatio(vx::TvxContextDims& dims) {
    const auto ours = [&] {
        // The index cycles x through 100 values and y through 50, in steps of 0.001: x from -0.5
        // to -0.401 and y from 0.5 down to 0.451.
        for (int i = 0; i < CameraUpdates; ++i)
            dims.SetScrollPos({-0.5f + (i % 100) * 1e-3f, 0.5f - (i % 50) * 1e-3f});
        // Reading one view-matrix entry makes the scroll updates observable, so they cannot be
        // dropped.
        Sink = dims.ViewMatrix().M[3][0];
    };
    // What the update amounts to in glm: the projection and the view of the scrolled camera. The
    // camera's inputs are read anew each time (as from a caller), so that nothing is hoisted out.
    static volatile float aspectIn, heightIn;
    // Volatile statics force fresh reads inside the loop, so aspect and height cannot be folded
    // into constants.
    aspectIn = dims.ScreenWidth() / dims.ScreenHeight();
    heightIn = 0.5f;
    const auto glmUpdate = [&] {
        float sum = 0;
        for (int i = 0; i < CameraUpdates; ++i) {
            const float aspect = aspectIn, h = heightIn;
            const float distance = h / 2 * std::tan(glm::radians(77.5f));
            // The centre is the scroll position shifted by +0.5 in x and -h/2 in y; at i = 0 that
            // gives (0, 0.25, 0).
            const glm::vec3 centre(-0.5f + (i % 100) * 1e-3f + 0.5f, 0.5f - (i % 50) * 1e-3f - h / 2, 0);
            const glm::mat4 proj =
                glm::perspectiveLH_ZO(vx::TvxContextDims::FieldOfView, aspect, 0.0f, 100.0f);
            const glm::mat4 view =
                glm::lookAtLH(centre - glm::vec3(0, 0, distance), centre, glm::vec3(0, 1, 0));
            // Summing one entry from each matrix keeps both builds alive.
            sum += proj[0][0] + view[3][0];
        }
        Sink = sum;
    };
    const vx::bench::TPairedTimes times = vx::bench::AlternatingMedians(ours, glmUpdate, Runs, [] {});
    std::printf("camera update (a scroll step): ours %.1f ns, glm %.1f ns\n",
                times.OursMs * 1e6 / CameraUpdates, times.TheirsMs * 1e6 / CameraUpdates);
    vx::bench::ReportPaired("camera update vs glm perspectiveLH_ZO + lookAtLH", times, Runs, CameraTarget);
}

// The layout of one vertex, written by hand.
struct TVertex {
    // A position, a packed colour word and two texture-coordinate pairs: eight 4-byte members.
    float X, Y, Z;
    uint32_t Color;
    float U0, V0, U1, V1;
};
// This check pins the struct at 32 bytes, so the hand layout has no padding.
static_assert(sizeof(TVertex) == 32);

void QuadRatio() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-200, 1200), extent(5, 80);
    // The source buffer holds four vertices per quad, filled below in quad order.
    vx::TvxVertexBuffer source(vx::TvxVertexBuffer::FixedFormat, 4 * Quads);
    std::vector<TVertex> handSource(4 * Quads);
    for (int q = 0; q < Quads; ++q) {
        // Create3D builds the four vertices and texture coordinates of one rectangle; each is
        // copied into both the buffer and the hand-laid array.
        const vx::TvxVertexBuffer quad = vx::TvxVertexBuffer::Create3D(
            TvxVectorRectF(position(random), position(random), extent(random), extent(random)));
        for (int i = 0; i < 4; ++i) {
            source.SetVertices(4 * q + i, quad.Vertices(i));
            source.SetTexCoord0(4 * q + i, quad.TexCoord0(i));
            const tk::TPoint3D p = quad.Vertices(i);
            const tk::TPointF t = quad.TexCoord0(i);
            // The hand copy keeps only x, y and the first texture pair, with z 0, the colour white
            // and the second pair zero.
            handSource[4 * q + i] = {p.X, p.Y, 0, 0xFFFFFFFF, t.X, t.Y, 0, 0};
        }
    }
    // Positions span -200 to 1200 against a 0 to 1000 viewport, so some quads fall wholly outside
    // and some straddle an edge.
    const TvxVectorRectF viewPort(0, 0, 1000, 1000);
    // Starts empty; AssignWithViewPort refills it on every run.
    vx::TvxVertexBuffer clipped(vx::TvxVertexBuffer::FixedFormat, 0);
    const auto ours = [&] {
        clipped.AssignWithViewPort(source, viewPort);
        Sink = float(clipped.Length());
    };
    // The same clip of each quad, inline on the struct: the quads outside dropped, the rest cut to
    // the viewport with the texture window shrunk in proportion.
    std::vector<TVertex> handOut(4 * Quads);
    const auto hand = [&] {
        int written = 0;
        for (int q = 0; q < Quads; ++q) {
            // Vertex 0 is taken as the top-left corner and vertex 3 as the bottom-right.
            const TVertex& a = handSource[4 * q];
            const TVertex& d = handSource[4 * q + 3];
            // This is the quad intersected with the viewport; for example, a.X = -20 and d.X = 30
            // give l = 0 and r = 30.
            const float l = std::max(a.X, 0.0f), t = std::max(a.Y, 0.0f);
            const float r = std::min(d.X, 1000.0f), b = std::min(d.Y, 1000.0f);
            // A quad whose intersection has no area is dropped and gets no output slot.
            if (!(r > l && b > t)) continue;
            const float w = d.X - a.X, h = d.Y - a.Y, tw = d.U0 - a.U0, th = d.V0 - a.V0;
            // Texture coordinates shift in proportion to the cut. In the example above, w = 50 and
            // a cut of 20 move u1 forward by 0.4 of tw.
            const float u1 = a.U0 + tw * (l - a.X) / w, v1 = a.V0 + th * (t - a.Y) / h;
            const float u2 = d.U0 + tw * (r - d.X) / w, v2 = d.V0 + th * (b - d.Y) / h;
            // Kept quads are packed at the front of handOut, which is sized for every quad, so
            // written never runs past it.
            TVertex* out = &handOut[4 * written++];
            out[0] = {l, t, 0, 0xFFFFFFFF, u1, v1, 0, 0};
            out[1] = {r, t, 0, 0xFFFFFFFF, u2, v1, 0, 0};
            out[2] = {l, b, 0, 0xFFFFFFFF, u1, v2, 0, 0};
            out[3] = {r, b, 0, 0xFFFFFFFF, u2, v2, 0, 0};
        }
        Sink = float(written);
    };
    const vx::bench::TPairedTimes times = vx::bench::AlternatingMedians(ours, hand, Runs, [] {});
    // Four vertices per kept quad, so Length() / 4 is the kept count.
    std::printf("AssignWithViewPort of %d quads (%d kept): ours %.1f ns, hand-written %.1f ns per quad\n",
                Quads, clipped.Length() / 4, times.OursMs * 1e6 / Quads, times.TheirsMs * 1e6 / Quads);
    vx::bench::ReportPaired("AssignWithViewPort vs a hand-written loop", times, Runs, QuadTarget);
}

} // namespace

int main() {
    vx::TvxContextDims dims;
    dims.SetScreenSize(1600, 900, 1);
    dims.SetZoomMax(4);
    dims.SetZoom(1.5f);
    ConversionRatios(dims);
    CameraRatio(dims);
    QuadRatio();
    return 0;
}
