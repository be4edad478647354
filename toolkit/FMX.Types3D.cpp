/*
 * Stores vertices interleaved in one byte vector. Each vertex is VertexSize bytes, with its
 * elements in enum order, and At turns a vertex index and an element into a byte address after
 * checking both. The typed getters and setters copy through memcpy, so the data needs no
 * particular alignment. For example, with format {Vertex, TexCoord0}, a vertex is 20 bytes,
 * TexCoord0 sits at offset 12, and vertex 2's TexCoord0 starts at byte 52.
 */
#include "toolkit/FMX.Types3D.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tk {

namespace {

// These sizes must match ElementSize, 12 and 8, so each memcpy covers exactly one element.
static_assert(sizeof(TPoint3D) == 12 && std::is_trivially_copyable_v<TPoint3D>);
static_assert(sizeof(TPointF) == 8 && std::is_trivially_copyable_v<TPointF>);

template <typename T> T Read(const std::byte* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void Write(std::byte* at, const T& value) {
    std::memcpy(at, &value, sizeof value);
}

} // namespace

TVertexDeclaration TVertexBuffer::Declaration(TVertexFormats format) {
    TVertexDeclaration declaration;
    // Walking in enum order yields the elements with ascending offsets.
    for (int e = 0; e <= int(TVertexFormat::TexCoord1); ++e)
        if (format.Contains(TVertexFormat(e)))
            declaration.push_back({TVertexFormat(e), ElementOffset(format, TVertexFormat(e))});
    return declaration;
}

TVertexBuffer::TVertexBuffer(TVertexFormats format, int length)
    : FFormat(format), FVertexSize(VertexSize(format)) {
    SetLength(length);
}

void TVertexBuffer::SetLength(int length) {
    // A negative length becomes 0. resize keeps the existing bytes and zero-fills any new ones.
    FLength = std::max(length, 0);
    FData.resize(std::size_t(FLength) * std::size_t(FVertexSize));
}

const std::byte* TVertexBuffer::At(int index, TVertexFormat element) const {
    const int offset = ElementOffset(FFormat, element);
    // The element is checked before the index, so a missing element is reported even for an
    // out-of-range index.
    if (offset < 0) throw vx::EArgumentException("The vertex format has no such element");
    if (index < 0 || index >= FLength) throw vx::EArgumentException("Vertex index out of range");
    return FData.data() + std::size_t(index) * std::size_t(FVertexSize) + std::size_t(offset);
}

std::byte* TVertexBuffer::At(int index, TVertexFormat element) {
    // The non-const overload reuses the const one, so both apply the same checks.
    return const_cast<std::byte*>(std::as_const(*this).At(index, element));
}

TPoint3D TVertexBuffer::Vertices(int index) const {
    return Read<TPoint3D>(At(index, TVertexFormat::Vertex));
}

void TVertexBuffer::SetVertices(int index, const TPoint3D& value) {
    Write(At(index, TVertexFormat::Vertex), value);
}

TAlphaColor TVertexBuffer::Color0(int index) const {
    return Read<TAlphaColor>(At(index, TVertexFormat::Color0));
}

void TVertexBuffer::SetColor0(int index, TAlphaColor value) {
    Write(At(index, TVertexFormat::Color0), value);
}

TPointF TVertexBuffer::TexCoord0(int index) const {
    return Read<TPointF>(At(index, TVertexFormat::TexCoord0));
}

void TVertexBuffer::SetTexCoord0(int index, const TPointF& value) {
    Write(At(index, TVertexFormat::TexCoord0), value);
}

TPointF TVertexBuffer::TexCoord1(int index) const {
    return Read<TPointF>(At(index, TVertexFormat::TexCoord1));
}

void TVertexBuffer::SetTexCoord1(int index, const TPointF& value) {
    Write(At(index, TVertexFormat::TexCoord1), value);
}

} // namespace tk
