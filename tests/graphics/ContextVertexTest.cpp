// The drawing context's vertex buffer: quads, the nine-part frame, aspect fits, turned clips, colour
// and texture edits, and clipping to a viewport, against vertices computed here.

#include "graphics/VX.ContextVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vx {
namespace {

using R = TvxVectorRectF;
using tk::TPointF;

// Holds what one vertex should contain: its position and its first texture coordinate. Colour is
// left out because ExpectVertices requires opaque white on every vertex, and Z is left out because
// it must be 0.
struct TVertex {
    TPointF position, texCoord;
};

// A quad over the rectangle's corners in strip order with texture t1 at the top-left, t2 bottom-right.
std::vector<TVertex> Quad(float left, float top, float right, float bottom, TPointF t1, TPointF t2) {
    // Corners are given as edges, not as a size, so a leftward rectangle is written with left
    // greater than right. For example, Quad(5, 5, 3, 8, ...) is a rectangle that starts at x 5 and
    // runs 2 to the left.
    return {{{left, top}, t1},
            {{right, top}, {t2.X, t1.Y}},
            {{left, bottom}, {t1.X, t2.Y}},
            {{right, bottom}, t2}};
}

// Compares the buffer vertex by vertex with the expected list. The tolerance defaults to 1e-5, and
// callers loosen it to 1e-4 where trigonometry or aspect division is involved. Every vertex must
// also have Z 0 and colour 0xFFFFFFFF, so buffers whose colour was changed are checked directly
// instead.
void ExpectVertices(const TvxVertexBuffer& buffer, const std::vector<TVertex>& expected,
                    const std::string& what, float tolerance = 1e-5f) {
    // The length is asserted first so that a mismatch stops the helper before expected is indexed
    // past its end. ASSERT returns only from this helper, so the calling test goes on with its
    // next case.
    ASSERT_EQ(buffer.Length(), int(expected.size())) << what;
    for (int i = 0; i < buffer.Length(); ++i) {
        const tk::TPoint3D p = buffer.Vertices(i);
        const TPointF t = buffer.TexCoord0(i);
        EXPECT_NEAR(p.X, expected[i].position.X, tolerance) << what << " vertex " << i;
        EXPECT_NEAR(p.Y, expected[i].position.Y, tolerance) << what << " vertex " << i;
        EXPECT_EQ(p.Z, 0) << what << " vertex " << i;
        EXPECT_NEAR(t.X, expected[i].texCoord.X, tolerance) << what << " texture " << i;
        EXPECT_NEAR(t.Y, expected[i].texCoord.Y, tolerance) << what << " texture " << i;
        EXPECT_EQ(buffer.Color0(i), 0xFFFFFFFFu) << what << " colour " << i;
    }
}

TEST(ContextVertex, OnlyTheFixedFormat) {
    using F = tk::TVertexFormat;
    // The fixed layout packs a 12-byte position, a 4-byte colour and two 8-byte texture
    // coordinates. That gives offsets 0, 12, 16 and 24 and 32 bytes per vertex, so three vertices
    // take 96 bytes.
    const TvxVertexBuffer buffer(TvxVertexBuffer::FixedFormat, 3);
    const tk::TVertexDeclaration expected = {
        {F::Vertex, 0}, {F::Color0, 12}, {F::TexCoord0, 16}, {F::TexCoord1, 24}};
    EXPECT_EQ(buffer.GetVertexDeclarations(), expected);
    EXPECT_EQ(buffer.VertexSize(), 32);
    EXPECT_EQ(buffer.Size(), 3u * 32);
    // Another layout is refused rather than silently replaced by one the caller did not ask for.
    const tk::TVertexFormats others[] = {
        {}, {F::Vertex}, {F::Vertex, F::Color0, F::TexCoord0}, {F::Vertex, F::TexCoord0, F::TexCoord1}};
    // Each other layout, the empty one included, must throw from the constructor. Its computed
    // vertex size is streamed only to tell failing cases apart.
    for (const tk::TVertexFormats& format : others)
        EXPECT_THROW(TvxVertexBuffer(format, 3), EArgumentException) << tk::TVertexBuffer::VertexSize(format);
}

TEST(ContextVertex, Create3D) {
    // The rectangle is a position plus a signed size: R(5, 5, -2, 3) spans x 5 to 3 and y 5 to 8.
    // The first vertex keeps t1 even when the rectangle runs leftward.
    ExpectVertices(TvxVertexBuffer::Create3D(R(0, 0, 2, 1)), Quad(0, 0, 2, 1, {0, 0}, {1, 1}),
                   "full texture");
    ExpectVertices(TvxVertexBuffer::Create3D(R(5, 5, -2, 3), {0.5f, 0}, {0.75f, 1}),
                   Quad(5, 5, 3, 8, {0.5f, 0}, {0.75f, 1}), "leftward, part of the texture");
}

TEST(ContextVertex, NinePartFrame) {
    const R r(0, 0, 100, 50);
    // The border is 10 units on screen and 16 pixels in a 64-pixel texture, so each border's
    // texture share is 16 / 64 = 0.25. The eight border quads come first: the top row left to
    // right, then the middle row's left and right, then the bottom row. The centre quad comes
    // last.
    const TvxVertexBuffer buffer = TvxVertexBuffer::CreateCutVertices(r, {10, 10}, {16, 16}, {64, 64});
    const float l = 0.25f, texel = 1.0f / 64;
    std::vector<TVertex> expected;
    const auto add = [&](std::vector<TVertex> quad) {
        expected.insert(expected.end(), quad.begin(), quad.end());
    };
    add(Quad(0, 0, 10, 10, {0, 0}, {l, l}));
    add(Quad(10, 0, 90, 10, {l, 0}, {1 - l, l}));
    add(Quad(90, 0, 100, 10, {1 - l, 0}, {1, l}));
    add(Quad(0, 10, 10, 40, {0, l}, {l, 1 - l}));
    add(Quad(90, 10, 100, 40, {1 - l, l}, {1, 1 - l}));
    add(Quad(0, 40, 10, 50, {0, 1 - l}, {l, 1}));
    add(Quad(10, 40, 90, 50, {l, 1 - l}, {1 - l, 1}));
    add(Quad(90, 40, 100, 50, {1 - l, 1 - l}, {1, 1}));
    // The centre's texture is inset by one texel on each side: 0.25 + 1/64 = 0.265625 and 0.75 -
    // 1/64 = 0.734375.
    add(Quad(10, 10, 90, 40, {0.265625f, 0.265625f}, {0.734375f, 0.734375f}));
    ExpectVertices(buffer, expected, "frame");
    // Vertex 32 is the first vertex of the ninth quad, the centre. It is checked at a tolerance
    // tight enough to tell the one-texel inset from rounding.
    EXPECT_NEAR(buffer.TexCoord0(32).X, l + texel, 1e-7);

    // A texture size of 0 counts as 1: finite coordinates.
    const TvxVertexBuffer zero = TvxVertexBuffer::CreateCutVertices(r, {10, 10}, {16, 16}, {0, 0});
    // Only finiteness is required here, not particular coordinates.
    for (int i = 0; i < zero.Length(); ++i)
        EXPECT_TRUE(std::isfinite(zero.TexCoord0(i).X) && std::isfinite(zero.TexCoord0(i).Y)) << i;
}

// Under zoom, 200 by 100 content in a 100 by 100 rectangle scales to 200 by 100, so only the
// middle half shows (texture x 0.25 to 0.75). 100 by 400 content shows the middle quarter of its
// height (0.375 to 0.625). Maintain fits the content to 100 by 50, centred at y 25 to 75, and
// padding (5, 2) grows that to x -5 to 105 and y 23 to 77. Empty content or an empty paint
// rectangle yields a quad at the origin, not at the paint position.
TEST(ContextVertex, VerticesWithAspect) {
    struct Case {
        const char* name;
        R paint;
        TPointF size;
        TAspectRatio flag;
        TPointF padding;
        std::vector<TVertex> expected;
    } const cases[] = {
        {"zoom crops the texture",
         R(0, 0, 100, 100),
         {200, 100},
         arZoom,
         {0, 0},
         Quad(0, 0, 100, 100, {0.25f, 0}, {0.75f, 1})},
        {"zoom, tall content",
         R(0, 0, 100, 100),
         {100, 400},
         arZoom,
         {0, 0},
         Quad(0, 0, 100, 100, {0, 0.375f}, {1, 0.625f})},
        {"maintain", R(0, 0, 100, 100), {200, 100}, arMaintain, {0, 0}, Quad(0, 25, 100, 75, {0, 0}, {1, 1})},
        {"stretch", R(0, 0, 100, 100), {200, 100}, arStretch, {0, 0}, Quad(0, 0, 100, 100, {0, 0}, {1, 1})},
        {"padding", R(0, 0, 100, 100), {200, 100}, arMaintain, {5, 2}, Quad(-5, 23, 105, 77, {0, 0}, {1, 1})},
        // The content takes the paint rectangle's direction: a mirrored quad.
        {"leftward, maintain",
         R(100, 0, -100, 100),
         {200, 100},
         arMaintain,
         {0, 0},
         Quad(100, 25, 0, 75, {0, 0}, {1, 1})},
        {"leftward, zoom",
         R(100, 0, -100, 100),
         {200, 100},
         arZoom,
         {0, 0},
         Quad(100, 0, 0, 100, {0.25f, 0}, {0.75f, 1})},
        // Nothing to draw, and nothing infinite.
        {"zero content width, zoom",
         R(10, 10, 100, 100),
         {0, 100},
         arZoom,
         {0, 0},
         Quad(0, 0, 0, 100, {0, 0}, {1, 1})},
        {"empty paint rectangle",
         R(10, 10, 0, 0),
         {200, 100},
         arZoom,
         {0, 0},
         Quad(0, 0, 0, 0, {0, 0}, {1, 1})},
    };
    for (const Case& c : cases) {
        R paint = c.paint;
        // A zero padding takes the overload without padding, so one table exercises both
        // overloads.
        const TvxVertexBuffer buffer =
            c.padding == TPointF(0, 0)
                ? TvxVertexBuffer::CreateVerticesWithAspect(paint, c.size, c.flag)
                : TvxVertexBuffer::CreateVerticesWithAspect(paint, c.size, c.flag, c.padding);
        ExpectVertices(buffer, c.expected, c.name, 1e-4f);
        // The paint rectangle is passed by reference and comes back as the rectangle actually
        // drawn, from the first vertex to the last, padding included.
        EXPECT_EQ(paint, R::Create(c.expected[0].position, c.expected[3].position)) << c.name;
    }
}

// The corner turned by `angle` degrees about the centre, as the toolkit turns: 90 maps (dx, dy) to (dy, -dx).
TPointF Turned(TPointF p, TPointF centre, int angle) {
    // Rotating by (360 - angle) degrees with the usual cos/sin matrix gives the toolkit's turn; at
    // 90 this is 270 degrees, with cos 0 and sin -1. The computed cos and sin are not exactly 0
    // and -1, which is why the clip cases allow 1e-4.
    const double a = (360 - angle) * M_PI / 180;
    const double dx = p.X - centre.X, dy = p.Y - centre.Y;
    return {float(centre.X + dx * std::cos(a) - dy * std::sin(a)),
            float(centre.Y + dx * std::sin(a) + dy * std::cos(a))};
}

TEST(ContextVertex, ClipVertices) {
    struct Case {
        const char* name;
        R clip, paint;
        bool flip;
        int angle;
        std::vector<TVertex> expected;
    };
    const TPointF c(10, 5); // the centre of (0, 0, 20, 10)
    // About the centre (10, 5), corner (0, 0) has dx -10 and dy -5 and lands at (5, 15). Likewise
    // (20, 0) lands at (5, -5), (0, 10) at (15, 15) and (20, 10) at (15, -5). The tex mapping then
    // spreads that 10-wide, 20-tall span over 0 to 1.
    const TPointF tl = Turned({0, 0}, c, 90), tr = Turned({20, 0}, c, 90), bl = Turned({0, 10}, c, 90),
                  br = Turned({20, 10}, c, 90);
    // The turned paint rectangle spans (5, -5) to (15, 15).
    const auto tex = [](TPointF p) { return TPointF((p.X - 5) / 10, (p.Y + 5) / 20); };
    // Paint R(50, 50, 100, 100) spans 50 to 150, so the 0 to 100 clip keeps its top-left half,
    // texture 0 to 0.5. With flip false the texture's y runs the other way: the top vertices get
    // 0.5 and the bottom ones 0. When clip and paint do not overlap, or the paint has no size, all
    // four vertices are expected at the origin with texture (-5, -5).
    const Case cases[] = {
        {"clipped, flipped", R(0, 0, 100, 100), R(50, 50, 100, 100), true, 0,
         Quad(50, 50, 100, 100, {0, 0}, {0.5f, 0.5f})},
        {"clipped, mirrored",
         R(0, 0, 100, 100),
         R(50, 50, 100, 100),
         false,
         0,
         {{{50, 50}, {0, 0.5f}}, {{100, 50}, {0.5f, 0.5f}}, {{50, 100}, {0, 0}}, {{100, 100}, {0.5f, 0}}}},
        {"turned",
         R(0, 0, 100, 100),
         R(0, 0, 20, 10),
         true,
         90,
         {{tl, tex(tl)}, {tr, tex(tr)}, {bl, tex(bl)}, {br, tex(br)}}},
        {"no overlap: empty",
         R(0, 0, 10, 10),
         R(50, 50, 10, 10),
         true,
         0,
         {{{0, 0}, {-5, -5}}, {{0, 0}, {-5, -5}}, {{0, 0}, {-5, -5}}, {{0, 0}, {-5, -5}}}},
        {"zero-size paint",
         R(0, 0, 10, 10),
         R(5, 5, 0, 0),
         true,
         0,
         {{{0, 0}, {-5, -5}}, {{0, 0}, {-5, -5}}, {{0, 0}, {-5, -5}}, {{0, 0}, {-5, -5}}}},
    };
    for (const Case& k : cases)
        ExpectVertices(TvxVertexBuffer::CreateClipVertices(k.clip, k.paint, k.flip, k.angle), k.expected,
                       k.name, 1e-4f);
}

// SetAlpha replaces only the top byte, so 0xFF112233 with alpha 0x80 becomes 0x80112233. The
// colour is checked directly because ExpectVertices would require white.
TEST(ContextVertex, ColourTranslationAndTiling) {
    TvxVertexBuffer buffer = TvxVertexBuffer::Create3D(R(0, 0, 1, 1));
    buffer.SetColor(0xFF112233);
    buffer.SetAlpha(0x80);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.Color0(i), 0x80112233u) << i;
    // Translate moves Z as well: vertex 3, the bottom-right corner (1, 1, 0), becomes (2, 3, 3).
    buffer.Translate(1, 2, 3);
    EXPECT_EQ(buffer.Vertices(3), tk::TPoint3D(2, 3, 3));
    // Tile multiplies the 0 to 1 texture coordinates, so the far corners reach x 3 and y 2.
    buffer.Tile(3, 2);
    const TPointF tiled[] = {{0, 0}, {3, 0}, {0, 2}, {3, 2}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.TexCoord0(i), tiled[i]) << i;
    // The second texture coordinate is spread over the corners in the same strip order as Quad. t1
    // goes top-left, t2 bottom-right, and the other two corners get mixed components.
    buffer.SetTexCoord1({0.1f, 0.2f}, {0.3f, 0.4f});
    const TPointF second[] = {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.TexCoord1(i), second[i]) << i;
}

// Builds one fixed-layout buffer with four vertices per rectangle, in the given order. Each vertex
// is copied from Create3D with the full texture.
TvxVertexBuffer Quads(const std::vector<R>& rects) {
    TvxVertexBuffer buffer(TvxVertexBuffer::FixedFormat, int(4 * rects.size()));
    for (std::size_t q = 0; q < rects.size(); ++q) {
        const TvxVertexBuffer one = TvxVertexBuffer::Create3D(rects[q]);
        for (int i = 0; i < 4; ++i) {
            buffer.SetVertices(int(4 * q) + i, one.Vertices(i));
            buffer.SetTexCoord0(int(4 * q) + i, one.TexCoord0(i));
            // Every source vertex is red, yet ExpectVertices requires white after
            // AssignWithViewPort. The check therefore proves that colour is left out of the copy.
            buffer.SetColor0(int(4 * q) + i, 0xFFFF0000); // not copied
        }
    }
    return buffer;
}

// Each case assigns its quads into an empty buffer through the 0 to 100 viewport. Quads that lie
// fully outside, only touch an edge, have zero width or run the other way are dropped. Quads
// partly inside are cut, and their texture is cut in proportion.
TEST(ContextVertex, AssignWithViewPort) {
    const R viewPort(0, 0, 100, 100);
    struct Case {
        const char* name;
        std::vector<R> quads;
        std::vector<TVertex> expected;
    };
    // The first quad spans -10 to 10 on both axes, so the viewport keeps 0 to 10, the second half
    // of its texture (0.5 to 1). The second quad is dropped and the third is kept unchanged.
    std::vector<TVertex> firstAndThird = Quad(0, 0, 10, 10, {0.5f, 0.5f}, {1, 1});
    for (const TVertex& v : Quad(50, 50, 70, 70, {0, 0}, {1, 1}))
        firstAndThird.push_back(v);
    // In the far-side case, R(90, 95, 20, 10) reaches 110 by 105 and is cut at 100 by 100. That
    // keeps half its width and half its height, so its texture runs 0 to 0.5.
    const Case cases[] = {
        {"middle quad outside", {R(-10, -10, 20, 20), R(200, 200, 20, 20), R(50, 50, 20, 20)}, firstAndThird},
        {"touching the viewport", {R(100, 0, 20, 20)}, {}},
        {"zero width", {R(5, 0, 0, 10)}, {}},
        {"cut on the far side", {R(90, 95, 20, 10)}, Quad(90, 95, 100, 100, {0, 0}, {0.5f, 0.5f})},
        // Another direction than the viewport's is another coordinate system.
        {"leftward quad", {R(20, 0, -20, 10)}, {}},
    };
    for (const Case& c : cases) {
        TvxVertexBuffer buffer(TvxVertexBuffer::FixedFormat, 0);
        buffer.AssignWithViewPort(Quads(c.quads), viewPort);
        ExpectVertices(buffer, c.expected, c.name);
    }
    // Leftward quads in a leftward viewport keep their direction.
    TvxVertexBuffer leftward(TvxVertexBuffer::FixedFormat, 0);
    // The quad runs from x 120 to 80 and the viewport from 100 to 0, so the quad is cut at 100.
    // (120 - 100) / 40 = 0.5 of its texture is lost, leaving 0.5 to 1.
    leftward.AssignWithViewPort(Quads({R(120, 0, -40, 10)}), R(100, 0, -100, 100));
    ExpectVertices(leftward, Quad(100, 0, 80, 10, {0.5f, 0}, {1, 1}), "leftward viewport");

    // In place, and a source whose length is not a whole number of quads.
    TvxVertexBuffer self = Quads({R(200, 200, 20, 20), R(50, 50, 20, 20)});
    // The ninth vertex is not part of a whole quad, so it is dropped along with the outside first
    // quad. The source may be the very buffer being written.
    self.SetLength(9);
    self.AssignWithViewPort(self, viewPort);
    ExpectVertices(self, Quad(50, 50, 70, 70, {0, 0}, {1, 1}), "in place");
}

TEST(ContextVertex, SecondTextureOfAnEmptyBufferWritesNothing) {
    TvxVertexBuffer buffer = Quads({R(200, 200, 20, 20)});
    buffer.AssignWithViewPort(buffer, R(0, 0, 100, 100)); // every quad dropped
    ASSERT_EQ(buffer.Length(), 0);
    // Setting the second texture on zero vertices must not throw and must not grow the buffer; its
    // size stays 0.
    EXPECT_NO_THROW(buffer.SetTexCoord1({0, 0}, {1, 1}));
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(ContextVertex, FixTexCoords) {
    TPointF t1, t2;
    // R(25, 50, 50, 25) spans 25 to 75 and 50 to 75 inside a 0 to 100 texture rectangle. As
    // fractions of the texture that gives (0.25, 0.5) and (0.75, 0.75).
    TvxVertexBuffer::FixTexCoords(R(25, 50, 50, 25), R(0, 0, 100, 100), t1, t2);
    EXPECT_EQ(t1, TPointF(0.25f, 0.5f));
    EXPECT_EQ(t2, TPointF(0.75f, 0.75f));
    // With extent 0 the offsets from (10, 10) are divided by 1: 25 - 10 = 15, 50 - 10 = 40, and 75
    // - 10 = 65 for both far edges.
    TvxVertexBuffer::FixTexCoords(R(25, 50, 50, 25), R(10, 10, 0, 0), t1, t2);
    EXPECT_EQ(t1, TPointF(15, 40)); // a texture extent of 0 counts as 1
    EXPECT_EQ(t2, TPointF(65, 65));
}

} // namespace
} // namespace vx
