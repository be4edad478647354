#pragma once
// The drawing context's vertex buffer: textured quads built from direction-aware rectangles, each four
// vertices top-left, top-right, bottom-left, bottom-right (a triangle strip), z 0, colour $FFFFFFFF,
// in one fixed 32-byte layout: position, colour, first and second texture coordinate.

#include "graphics/VX.Context.h"
#include "toolkit/FMX.Types3D.h"

namespace vx {

class TvxVertexBuffer : public tk::TVertexBuffer {
  public:
    static constexpr tk::TVertexFormats FixedFormat{tk::TVertexFormat::Vertex, tk::TVertexFormat::Color0,
                                                    tk::TVertexFormat::TexCoord0,
                                                    tk::TVertexFormat::TexCoord1};

    // Every buffer has the fixed format, which its quads are built in and its declarations describe:
    // any other format raises EArgumentException.
    TvxVertexBuffer(tk::TVertexFormats aFormat, int aLength);

    // One quad over the rectangle with texture coordinates from t1 (top-left) to t2 (bottom-right).
    static TvxVertexBuffer Create3D(const TvxVectorRectF& paintRectF, const tk::TPointF& textCoord1,
                                    const tk::TPointF& textCoord2);
    static TvxVertexBuffer Create3D(const TvxVectorRectF& paintRectF) {
        return Create3D(paintRectF, {0, 0}, {1, 1});
    }
    // A nine-part frame (36 vertices): corners of cutSize on screen showing fullCutSize of a texture of
    // fullTextureSize, stretched edges, and a centre inset by one texel. A texture size of 0 counts as 1.
    static TvxVertexBuffer CreateCutVertices(const TvxVectorRectF& aRectF, const tk::TPointF& cutSize,
                                             const tk::TPointF& fullCutSize,
                                             const tk::TPointF& fullTextureSize);
    // One quad of content of `size` fitted into paintRectF (which returns the quad's rectangle). The
    // content takes the paint rectangle's directions; arZoom crops in the texture coordinates, so the
    // quad keeps to paintRectF. Content or a paint rectangle of size 0 gives an empty quad with the full
    // texture.
    static TvxVertexBuffer CreateVerticesWithAspect(TvxVectorRectF& paintRectF, const tk::TPointF& size,
                                                    TAspectRatio aspectRatioFlag);
    // The same, with the fitted rectangle grown by the padding on each side.
    static TvxVertexBuffer CreateVerticesWithAspect(TvxVectorRectF& paintRectF, const tk::TPointF& size,
                                                    TAspectRatio aspectRatioFlag,
                                                    const tk::TPointF& paddingSizeF);
    // The part of paintRectF inside clipRectF, turned by `angle` degrees about its centre, with the
    // texture of the turned paint rectangle; the texture is mirrored vertically unless `flip`. When the
    // two do not overlap the quad is empty (at the clip rectangle's origin).
    static TvxVertexBuffer CreateClipVertices(const TvxVectorRectF& clipRectF,
                                              const TvxVectorRectF& paintRectF, bool flip, int angle);

    // Every colour keeps its low 24 bits and takes alpha as its top byte.
    void SetAlpha(uint8_t alpha);
    void SetColor(tk::TAlphaColor color);
    void Translate(float x, float y, float z);
    // Every first texture coordinate u that is not 0 becomes x, then every v that is not 0 becomes y.
    void Tile(float x, float y);
    // The quads of source clipped to the viewport, their texture windows shrunk in proportion, packed
    // from index 0. A quad outside the viewport (also one a gap away, whose clip runs against its
    // direction) or with a zero extent is dropped. Colours are not copied.
    void AssignWithViewPort(const TvxVertexBuffer& source, const TvxVectorRectF& viewPort);
    // The second texture coordinates of the first quad; nothing on a buffer shorter than one quad.
    void SetTexCoord1(const tk::TPointF& pt1, const tk::TPointF& pt2);
    using TVertexBuffer::SetTexCoord1;
    tk::TVertexDeclaration GetVertexDeclarations() const { return Declaration(Format()); }

    // The texture coordinates of paintSpace inside textureSpace (an extent of 0 counts as 1).
    static void FixTexCoords(const TvxVectorRectF& paintSpace, const TvxVectorRectF& textureSpace,
                             tk::TPointF& t1, tk::TPointF& t2);

  private:
    void WriteVertex(int index, const tk::TPointF& position, const tk::TPointF& texCoord);
    void WriteQuad(int index, const TvxVectorRectF& rect, const tk::TPointF& t1, const tk::TPointF& t2);
};

static_assert(tk::TVertexBuffer::VertexSize(TvxVertexBuffer::FixedFormat) == 32);
static_assert(tk::TVertexBuffer::ElementOffset(TvxVertexBuffer::FixedFormat, tk::TVertexFormat::Vertex) == 0);
static_assert(tk::TVertexBuffer::ElementOffset(TvxVertexBuffer::FixedFormat, tk::TVertexFormat::Color0) ==
              12);
static_assert(tk::TVertexBuffer::ElementOffset(TvxVertexBuffer::FixedFormat, tk::TVertexFormat::TexCoord0) ==
              16);
static_assert(tk::TVertexBuffer::ElementOffset(TvxVertexBuffer::FixedFormat, tk::TVertexFormat::TexCoord1) ==
              24);

} // namespace vx
