#pragma once
// Vertices for a GPU back end, kept in main memory: a buffer of interleaved vertices whose format is
// a set of elements laid out in a fixed order, each at its byte offset within one vertex. Qt-free.

#include "runtime/EnumSet.h"
#include "runtime/Exceptions.h"
#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk {

// In layout order: a position (three floats), a colour (32-bit ARGB), two texture coordinates (two
// floats each).
enum class TVertexFormat : uint8_t { Vertex, Color0, TexCoord0, TexCoord1 };
using TVertexFormats = vx::TvxEnumSet<TVertexFormat>;

// One element of a declaration: which, and at what byte offset of the vertex.
struct TVertexElement {
    TVertexFormat Format;
    int Offset;
    bool operator==(const TVertexElement&) const = default;
};
using TVertexDeclaration = std::vector<TVertexElement>;

class TVertexBuffer {
  public:
    static constexpr int ElementSize(TVertexFormat element) {
        return element == TVertexFormat::Vertex ? 12 : element == TVertexFormat::Color0 ? 4 : 8;
    }
    // The offset of the element within a vertex of the format, or -1 when the format lacks it.
    static constexpr int ElementOffset(TVertexFormats format, TVertexFormat element) {
        if (!format.Contains(element)) return -1;
        int offset = 0;
        for (int e = 0; e < int(element); ++e)
            if (format.Contains(TVertexFormat(e))) offset += ElementSize(TVertexFormat(e));
        return offset;
    }
    static constexpr int VertexSize(TVertexFormats format) {
        int size = 0;
        for (int e = 0; e <= int(TVertexFormat::TexCoord1); ++e)
            if (format.Contains(TVertexFormat(e))) size += ElementSize(TVertexFormat(e));
        return size;
    }
    // The members of the format in layout order, with their offsets.
    static TVertexDeclaration Declaration(TVertexFormats format);

    // Vertices start zeroed. A negative length counts as 0.
    TVertexBuffer(TVertexFormats format, int length);
    virtual ~TVertexBuffer() = default;

    TVertexFormats Format() const { return FFormat; }
    int Length() const { return FLength; }
    // Keeps the first vertices; new ones are zeroed.
    void SetLength(int length);
    int VertexSize() const { return FVertexSize; }
    // Length() * VertexSize() bytes, vertex after vertex.
    const std::byte* Buffer() const { return FData.data(); }
    std::byte* Buffer() { return FData.data(); }
    std::size_t Size() const { return FData.size(); }

    // Reading or writing an element the format lacks, or a vertex past Length(), raises
    // EArgumentException.
    TPoint3D Vertices(int index) const;
    void SetVertices(int index, const TPoint3D& value);
    TAlphaColor Color0(int index) const;
    void SetColor0(int index, TAlphaColor value);
    TPointF TexCoord0(int index) const;
    void SetTexCoord0(int index, const TPointF& value);
    TPointF TexCoord1(int index) const;
    void SetTexCoord1(int index, const TPointF& value);

  private:
    std::byte* At(int index, TVertexFormat element);
    const std::byte* At(int index, TVertexFormat element) const;

    TVertexFormats FFormat;
    int FLength = 0;
    int FVertexSize = 0;
    std::vector<std::byte> FData;
};

} // namespace tk
