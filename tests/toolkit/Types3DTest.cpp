// The toolkit's vertex buffer: layouts of the element sets, typed access, length changes, bounds.

#include "toolkit/FMX.Types3D.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tk {
namespace {

using F = TVertexFormat;

// Each case gives a format, its byte size and its declaration. Position takes 12 bytes, colour 4
// and each texture coordinate 8. Offsets follow the fixed order Vertex, Color0, TexCoord0,
// TexCoord1 whatever order is given. For example, TexCoord0 with Vertex puts Vertex at 0 and
// TexCoord0 at 12, giving a size of 20.
TEST(VertexBuffer, LayoutFollowsTheElementOrder) {
    struct Case {
        const char* name;
        TVertexFormats format;
        int size;
        TVertexDeclaration declaration;
    } const cases[] = {
        {"all four",
         {F::Vertex, F::Color0, F::TexCoord0, F::TexCoord1},
         32,
         {{F::Vertex, 0}, {F::Color0, 12}, {F::TexCoord0, 16}, {F::TexCoord1, 24}}},
        {"position only", {F::Vertex}, 12, {{F::Vertex, 0}}},
        {"given out of order", {F::TexCoord0, F::Vertex}, 20, {{F::Vertex, 0}, {F::TexCoord0, 12}}},
        {"colour and second coordinate", {F::TexCoord1, F::Color0}, 12, {{F::Color0, 0}, {F::TexCoord1, 4}}},
        {"nothing", {}, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TVertexBuffer::VertexSize(c.format), c.size) << c.name;
        EXPECT_EQ(TVertexBuffer::Declaration(c.format), c.declaration) << c.name;
        // Size() counts bytes: length times vertex size, so 3 × 32 = 96 for all four elements and
        // 0 for an empty format.
        const TVertexBuffer buffer(c.format, 3);
        EXPECT_EQ(buffer.Size(), std::size_t(3 * c.size)) << c.name;
    }
    // An element absent from the format reports offset -1.
    EXPECT_EQ(TVertexBuffer::ElementOffset({F::Vertex}, F::Color0), -1);
}

TEST(VertexBuffer, ElementsReadBackAndLieAtTheirOffsets) {
    TVertexBuffer buffer({F::Vertex, F::Color0, F::TexCoord0, F::TexCoord1}, 2);
    buffer.SetVertices(1, {1, 2, 3});
    buffer.SetColor0(1, 0x80112233);
    buffer.SetTexCoord0(1, {0.25f, 0.5f});
    buffer.SetTexCoord1(1, {4, 5});
    EXPECT_EQ(buffer.Vertices(1), TPoint3D(1, 2, 3));
    EXPECT_EQ(buffer.Color0(1), 0x80112233u);
    EXPECT_EQ(buffer.TexCoord0(1), TPointF(0.25f, 0.5f));
    EXPECT_EQ(buffer.TexCoord1(1), TPointF(4, 5));
    // Vertices that were never set read back as zero.
    EXPECT_EQ(buffer.Vertices(0), TPoint3D(0, 0, 0)); // zeroed
    float raw[8];
    // Vertex 1 starts at byte 32, after one 32-byte vertex. Floats 0–2 hold the position, float 3
    // the colour bits, floats 4–5 TexCoord0 and floats 6–7 TexCoord1.
    std::memcpy(raw, buffer.Buffer() + 32, sizeof raw);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[2], 3);
    EXPECT_EQ(raw[4], 0.25f);
    EXPECT_EQ(raw[7], 5);
}

TEST(VertexBuffer, LengthChangesKeepTheFirstVertices) {
    TVertexBuffer buffer({F::Vertex}, 2);
    buffer.SetVertices(0, {7, 8, 9});
    // Growing from 2 to 5 keeps vertex 0 and zeroes the three new vertices.
    buffer.SetLength(5);
    EXPECT_EQ(buffer.Length(), 5);
    EXPECT_EQ(buffer.Vertices(0), TPoint3D(7, 8, 9));
    EXPECT_EQ(buffer.Vertices(4), TPoint3D(0, 0, 0));
    // A negative length clamps to zero, which also empties the byte size.
    buffer.SetLength(-3);
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(VertexBuffer, AccessOutsideTheBufferOrTheFormatRaises) {
    TVertexBuffer buffer({F::Vertex, F::TexCoord0}, 2);
    // Index 2 equals the length, so it is out of range, as is -1. Reading or writing an element
    // the format lacks, such as Color0 or TexCoord1 here, raises the same exception.
    EXPECT_THROW(buffer.Vertices(2), vx::EArgumentException);
    EXPECT_THROW(buffer.SetVertices(-1, {}), vx::EArgumentException);
    EXPECT_THROW(buffer.Color0(0), vx::EArgumentException);
    EXPECT_THROW(buffer.SetTexCoord1(0, {}), vx::EArgumentException);
    EXPECT_NO_THROW(buffer.SetTexCoord0(1, {1, 1}));
}

} // namespace
} // namespace tk
