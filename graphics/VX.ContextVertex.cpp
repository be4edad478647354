/*
 * Builds and edits textured quads in a vertex buffer of one fixed format. Position, colour and
 * first texture coordinate are written as a single 24-byte block at a 32-byte stride, so the
 * second texture coordinate keeps its value. The builders create a buffer of that format and place
 * quads through WriteQuad, or single vertices through WriteVertex; both check the index before
 * copying. The per-vertex editors go through the base class accessors instead. AssignWithViewPort
 * reads quads back, clips them and rewrites them packed from index 0.
 */
#include "graphics/VX.ContextVertex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace vx {

using rect_detail::Sign;
using tk::TPointF;

namespace {

// An extent of 0 is divided as 1, so a zero-sized texture or rectangle gives the raw offsets
// instead of infinities.
float Divisor(float extent) {
    return extent == 0 ? 1.0f : extent;
}

constexpr tk::TAlphaColor QuadColor = 0xFFFFFFFF;

// The part of a vertex that writing one sets (the second texture coordinate follows it), read and
// written in one piece.
struct TQuadVertex {
    float X, Y, Z;
    uint32_t Color;
    float U, V;
};
// These checks tie the struct to the buffer layout: if the fixed format moved colour or the first
// texture coordinate, the memcpy copies would fill the wrong fields, so compilation fails instead.
static_assert(offsetof(TQuadVertex, Color) ==
              tk::TVertexBuffer::ElementOffset(TvxVertexBuffer::FixedFormat, tk::TVertexFormat::Color0));
static_assert(offsetof(TQuadVertex, U) ==
              tk::TVertexBuffer::ElementOffset(TvxVertexBuffer::FixedFormat, tk::TVertexFormat::TexCoord0));
// The stride is 32 bytes while TQuadVertex is 24, so each copy of sizeof v leaves the last 8
// bytes, the second texture coordinate, untouched.
constexpr std::size_t Stride = tk::TVertexBuffer::VertexSize(TvxVertexBuffer::FixedFormat);

// No range check here; AssignWithViewPort only reads quad i when i + 4 fits in the source's
// length.
TQuadVertex ReadQuadVertex(const TvxVertexBuffer& buffer, int index) {
    TQuadVertex v;
    std::memcpy(&v, buffer.Buffer() + std::size_t(index) * Stride, sizeof v);
    return v;
}

// It is called in the constructor's initializer list, so a wrong format throws before the base
// buffer is built.
tk::TVertexFormats CheckedFormat(tk::TVertexFormats format) {
    if (format != TvxVertexBuffer::FixedFormat)
        throw EArgumentException(
            "A drawing-context vertex buffer has position, colour and two texture coordinates");
    return format;
}

} // namespace

TvxVertexBuffer::TvxVertexBuffer(tk::TVertexFormats aFormat, int aLength)
    : TVertexBuffer(CheckedFormat(aFormat), aLength) {}

void TvxVertexBuffer::WriteVertex(int index, const TPointF& position, const TPointF& texCoord) {
    if (index < 0 || index >= Length()) throw EArgumentException("Vertex index out of range");
    const TQuadVertex v{position.X, position.Y, 0, QuadColor, texCoord.X, texCoord.Y};
    std::memcpy(Buffer() + std::size_t(index) * Stride, &v, sizeof v);
}

void TvxVertexBuffer::WriteQuad(int index, const TvxVectorRectF& r, const TPointF& t1, const TPointF& t2) {
    // A quad needs indexes index to index + 3, so on a buffer of 36 the last valid index is 32,
    // and a buffer shorter than 4 rejects every index.
    if (index < 0 || index > Length() - 4) throw EArgumentException("Vertex index out of range");
    const float right = r.Right(), bottom = r.Bottom();
    // The texture corners follow the screen corners in strip order, so the top-right vertex takes
    // (t2.X, t1.Y) and the bottom-left takes (t1.X, t2.Y).
    const TQuadVertex quad[4] = {{r.Left, r.Top, 0, QuadColor, t1.X, t1.Y},
                                 {right, r.Top, 0, QuadColor, t2.X, t1.Y},
                                 {r.Left, bottom, 0, QuadColor, t1.X, t2.Y},
                                 {right, bottom, 0, QuadColor, t2.X, t2.Y}};
    std::byte* at = Buffer() + std::size_t(index) * Stride;
    for (const TQuadVertex& v : quad)
        std::memcpy(at, &v, sizeof v), at += Stride;
}

TvxVertexBuffer TvxVertexBuffer::Create3D(const TvxVectorRectF& paintRectF, const TPointF& textCoord1,
                                          const TPointF& textCoord2) {
    TvxVertexBuffer buffer(FixedFormat, 4);
    buffer.WriteQuad(0, paintRectF, textCoord1, textCoord2);
    return buffer;
}

TvxVertexBuffer TvxVertexBuffer::CreateCutVertices(const TvxVectorRectF& r, const TPointF& c,
                                                   const TPointF& fullCutSize,
                                                   const TPointF& fullTextureSize) {
    const float L = fullCutSize.X / Divisor(fullTextureSize.X),
                K = fullCutSize.Y / Divisor(fullTextureSize.Y);
    const float J = 1 / Divisor(fullTextureSize.X), I = 1 / Divisor(fullTextureSize.Y);
    // Screen edges x0..x3 and y0..y3, texture edges u0..u3 and v0..v3 of the three columns and rows.
    const float x[] = {r.Left, r.Left + c.X, r.Right() - c.X, r.Right()};
    const float y[] = {r.Top, r.Top + c.Y, r.Bottom() - c.Y, r.Bottom()};
    const float u[] = {0, L, 1 - L, 1}, v[] = {0, K, 1 - K, 1};
    // Column and row of each part, in vertex order; the centre comes last.
    const int parts[9][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {1, 1}};
    TvxVertexBuffer buffer(FixedFormat, 36);
    for (int p = 0; p < 9; ++p) {
        const int col = parts[p][0], row = parts[p][1];
        TPointF t1(u[col], v[row]), t2(u[col + 1], v[row + 1]);
        // The centre, last in parts, is pulled in by one texel on each side: with the numbers
        // above its u runs from 0.11 to 0.89.
        if (p == 8) t1 = t1 + TPointF(J, I), t2 = t2 - TPointF(J, I);
        // Part p fills vertices 4p to 4p + 3, so the nine parts use all 36.
        buffer.WriteQuad(4 * p, TvxVectorRectF::Create(x[col], y[row], x[col + 1], y[row + 1]), t1, t2);
    }
    return buffer;
}

TvxVertexBuffer TvxVertexBuffer::CreateVerticesWithAspect(TvxVectorRectF& paintRectF, const TPointF& size,
                                                          TAspectRatio aspectRatioFlag) {
    return CreateVerticesWithAspect(paintRectF, size, aspectRatioFlag, {0, 0});
}

TvxVertexBuffer TvxVertexBuffer::CreateVerticesWithAspect(TvxVectorRectF& paintRectF, const TPointF& size,
                                                          TAspectRatio aspectRatioFlag,
                                                          const TPointF& paddingSizeF) {
    TvxVertexBuffer buffer(FixedFormat, 4);
    // The content in the paint rectangle's directions, so that the two share a coordinate system.
    const TvxVectorRectF content(0, 0, paintRectF.Width < 0 ? -size.X : size.X,
                                 paintRectF.Height < 0 ? -size.Y : size.Y);
    TvxVectorRectF f = content.FitInto(paintRectF, aspectRatioFlag, 4);
    TPointF t1(0, 0), t2(1, 1);
    const auto sticksOut = [](float extent, float origin, float paintOrigin) {
        return extent < 0 ? origin > paintOrigin : origin < paintOrigin;
    };
    // Only arZoom crops, and on one axis only: when the width sticks out, the height is left as
    // fitted. An empty fitted rectangle is not cropped and keeps the full texture, which also
    // keeps e from dividing by a zero extent.
    if (aspectRatioFlag == arZoom && !f.IsEmpty()) {
        if (sticksOut(paintRectF.Width, f.Left, paintRectF.Left)) {
            // e is the fraction of the fitted width that hangs over each side. A paint Left of 0
            // and Width of 100 with a fitted Left of -50 and Width of 200 give e = 50 / 200 =
            // 0.25, so u runs from 0.25 to 0.75 and the quad shrinks to the paint rectangle. With
            // a negative width both the difference and the width are negative, so e stays
            // positive.
            const float e = (paintRectF.Left - f.Left) / f.Width;
            t1.X = e, t2.X = 1 - e;
            f.Left = paintRectF.Left, f.Width = paintRectF.Width;
        } else if (sticksOut(paintRectF.Height, f.Top, paintRectF.Top)) {
            const float e = (paintRectF.Top - f.Top) / f.Height;
            t1.Y = e, t2.Y = 1 - e;
            f.Top = paintRectF.Top, f.Height = paintRectF.Height;
        }
    }
    // Padding is applied after cropping, so it grows the quad past paintRectF without changing the
    // texture window.
    f.Inflate(paddingSizeF.X, paddingSizeF.Y);
    buffer.WriteQuad(0, f, t1, t2);
    // The caller's rectangle becomes the quad actually written, padding included.
    paintRectF = f;
    return buffer;
}

TvxVertexBuffer TvxVertexBuffer::CreateClipVertices(const TvxVectorRectF& clipRectF,
                                                    const TvxVectorRectF& paintRectF, bool flip, int angle) {
    TvxVertexBuffer buffer(FixedFormat, 4);
    TvxVectorRectF c;
    // An intersection whose extents run against the clip rectangle's directions counts as no
    // overlap. The quad then collapses to the clip rectangle's location.
    const bool overlap = TvxVectorRectF::Intersect(c, clipRectF, paintRectF) &&
                         Sign(c.Width) == Sign(clipRectF.Width) && Sign(c.Height) == Sign(clipRectF.Height);
    if (!overlap) c = TvxVectorRectF::Create(clipRectF.Location());
    TPointF p[4]; // top-left, top-right, bottom-right, bottom-left
    c.GetAnglePts(angle, p[0], p[1], p[2], p[3]);
    TvxVectorRectF turned = paintRectF.GetAngleRect(angle);
    turned.NormalizeRect();
    TPointF t[4];
    // Each turned corner is placed relative to the normalized bounds of the turned paint
    // rectangle, so a corner at its top-left maps to (0, 0) and one at its bottom-right to (1, 1).
    for (int i = 0; i < 4; ++i)
        t[i] = {(p[i].X - turned.Left) / Divisor(turned.Width),
                (p[i].Y - turned.Top) / Divisor(turned.Height)};
    // Strip order: top-left, top-right, bottom-left, bottom-right; without flip each vertex takes the
    // texture of the corner vertically opposite.
    const int corner[4] = {0, 1, 3, 2};
    // Without flip, the top-left vertex takes the texture of the bottom-left corner p[3] and the
    // top-right takes that of the bottom-right p[2], and so on, which mirrors the image top to
    // bottom.
    const int opposite[4] = {3, 2, 0, 1};
    for (int v = 0; v < 4; ++v)
        buffer.WriteVertex(v, p[corner[v]], t[flip ? corner[v] : opposite[v]]);
    return buffer;
}

void TvxVertexBuffer::SetAlpha(uint8_t alpha) {
    for (int i = 0; i < Length(); ++i)
        SetColor0(i, (Color0(i) & 0x00FFFFFF) | (tk::TAlphaColor(alpha) << 24));
}

void TvxVertexBuffer::SetColor(tk::TAlphaColor color) {
    for (int i = 0; i < Length(); ++i)
        SetColor0(i, color);
}

void TvxVertexBuffer::Translate(float x, float y, float z) {
    for (int i = 0; i < Length(); ++i)
        SetVertices(i, Vertices(i) + tk::TPoint3D(x, y, z));
}

// Coordinates of 0 stay 0, so on a full-texture quad from Create3D, Tile(3, 2) makes u run from 0
// to 3 and v from 0 to 2.
void TvxVertexBuffer::Tile(float x, float y) {
    for (int i = 0; i < Length(); ++i) {
        TPointF t = TexCoord0(i);
        if (t.X != 0) t.X = x;
        if (t.Y != 0) t.Y = y;
        SetTexCoord0(i, t);
    }
}

void TvxVertexBuffer::AssignWithViewPort(const TvxVertexBuffer& source, const TvxVectorRectF& viewPort) {
    const int sourceLength = source.Length();
    int written = 0;
    for (int i = 0; i + 4 <= sourceLength; i += 4) {
        // The first and fourth vertices are a quad's top-left and bottom-right, so together they
        // give its screen rectangle and texture window; WriteQuad rebuilds the other two.
        const TQuadVertex first = ReadQuadVertex(source, i), last = ReadQuadVertex(source, i + 3);
        const TvxVectorRectF v = TvxVectorRectF::Create(first.X, first.Y, last.X, last.Y);
        const TvxVectorRectF t = TvxVectorRectF::Create(first.U, first.V, last.U, last.V);
        TvxVectorRectF s;
        if (v.IsEmpty() || !TvxVectorRectF::Intersect(s, v, viewPort)) continue;
        if (Sign(s.Width) != Sign(v.Width) || Sign(s.Height) != Sign(v.Height)) continue; // a gap away
        // Each clipped edge moves the texture window by the same fraction. With v at Left 0 and
        // Width 100, texture 0 to 1 and s.Left 25, t1.X = 0 + 1 * 25 / 100 = 0.25. A right edge
        // clipped from 100 to 80 gives t2.X = 1 + 1 * (80 - 100) / 100 = 0.8.
        const TPointF t1(t.Left + t.Width * (s.Left - v.Left) / v.Width,
                         t.Top + t.Height * (s.Top - v.Top) / v.Height);
        const TPointF t2(t.Right() + t.Width * (s.Right() - v.Right()) / v.Width,
                         t.Bottom() + t.Height * (s.Bottom() - v.Bottom()) / v.Height);
        // Grown only as far as the kept quads reach (each growth zeroes what it adds), never past the
        // source: in place the buffer is long enough already, and a reused one is not grown again.
        if (4 * written + 4 > Length())
            SetLength(std::min(sourceLength, std::max(2 * Length(), 4 * written + 4)));
        // written never exceeds i / 4, so writing at vertex 4 * written never overwrites a source
        // quad that has not yet been read, which lets source be this buffer.
        WriteQuad(4 * written++, s, t1, t2);
    }
    // This drops whatever lies past the kept quads, so a source with no visible quads leaves an
    // empty buffer.
    SetLength(4 * written);
}

void TvxVertexBuffer::SetTexCoord1(const TPointF& pt1, const TPointF& pt2) {
    // It writes vertices 0 to 3 in WriteQuad's strip order; later quads keep their second
    // coordinates.
    if (Length() < 4) return;
    TVertexBuffer::SetTexCoord1(0, pt1);
    TVertexBuffer::SetTexCoord1(1, {pt2.X, pt1.Y});
    TVertexBuffer::SetTexCoord1(2, {pt1.X, pt2.Y});
    TVertexBuffer::SetTexCoord1(3, pt2);
}

void TvxVertexBuffer::FixTexCoords(const TvxVectorRectF& p, const TvxVectorRectF& t, TPointF& t1,
                                   TPointF& t2) {
    const float w = Divisor(t.Width), h = Divisor(t.Height);
    // This gives p's position inside t, in units of t's extents: t at Left 0 and Width 200 with p
    // at Left 50 and Width 100 give t1.X 0.25 and t2.X 0.75.
    t1 = {(p.Left - t.Left) / w, (p.Top - t.Top) / h};
    t2 = t1 + TPointF(p.Width / w, p.Height / h);
}

} // namespace vx
