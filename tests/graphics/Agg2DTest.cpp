// The AGG drawing class on its own: pixel formats and byte orders, row order, clip box, coverage,
// the image filters and premultiplication.

#include "graphics/Agg2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

// A zeroed pixel block with top-down rows of width × bytes-per-pixel. At returns the address of
// pixel (x, y), so tests read bytes exactly as they sit in memory.
struct TBlock {
    TBlock(int w, int h, int bytes)
        : Width(w), Height(h), Stride(w * bytes), Bytes(size_t(w) * h * bytes, 0) {}
    uint8_t* At(int x, int y, int bytes) { return Bytes.data() + size_t(y) * Stride + size_t(x) * bytes; }
    int Width, Height, Stride;
    std::vector<uint8_t> Bytes;
};

// One colour (0x10, 0x20, 0x30) is drawn in each format. BGRA stores blue first, so the bytes read
// 30 20 10 FF. RGBA keeps the given order, and gray writes a single byte.
TEST(Agg2D, FormatsWriteTheirOwnByteOrder) {
    struct Case {
        TAggPixelFormat Format;
        int Bytes;
        std::vector<uint8_t> Pixel;
    };
    const Case cases[] = {
        {TAggPixelFormat::pfBGRA, 4, {0x30, 0x20, 0x10, 0xFF}},
        {TAggPixelFormat::pfRGBA, 4, {0x10, 0x20, 0x30, 0xFF}},
        {TAggPixelFormat::pfGray, 1, {0x1D}}, // the colour's luminance
    };
    for (const Case& c : cases) {
        TBlock block(8, 8, c.Bytes);
        TAgg2D agg(c.Format);
        agg.Attach(block.Bytes.data(), 8, 8, block.Stride);
        agg.NoLine();
        agg.FillColor(TAggRgba8(0x10, 0x20, 0x30, 0xFF));
        agg.Rectangle(2, 2, 6, 6);
        EXPECT_EQ(std::vector<uint8_t>(block.At(3, 3, c.Bytes), block.At(3, 3, c.Bytes) + c.Bytes), c.Pixel)
            << int(c.Format);
        // Pixel (1, 1) lies outside the rectangle from 2 to 6, so it keeps the block's initial
        // zero.
        EXPECT_EQ(*block.At(1, 1, c.Bytes), 0) << int(c.Format);
    }
}

TEST(Agg2D, ANegativeStrideMakesTheHighestRowTheFirst) {
    TBlock block(4, 4, 4);
    TAgg2D agg;
    // The lowest address with a negative stride: row 0 is the last row in memory.
    agg.Attach(block.Bytes.data(), 4, 4, -block.Stride);
    agg.NoLine();
    agg.FillColor(TAggRgba8(255, 255, 255, 255));
    agg.Rectangle(0, 0, 4, 1);
    // Row 0, filled by the 4 × 1 rectangle, lands in memory row 3. Memory row 0 is never touched.
    EXPECT_EQ(*block.At(0, 3, 4), 255);
    EXPECT_EQ(*block.At(0, 0, 4), 0);
}

TEST(Agg2D, NothingIsDrawnOutsideTheClipBox) {
    TBlock block(10, 10, 4);
    TAgg2D agg;
    agg.Attach(block.Bytes.data(), 10, 10, block.Stride);
    agg.ClipBox(2, 2, 5, 5);
    agg.FillColor(TAggRgba8(255, 0, 0, 255));
    agg.NoLine();
    agg.Rectangle(0, 0, 10, 10);
    // In the default BGRA layout, byte 2 is red, byte 1 green and byte 3 alpha.
    EXPECT_EQ(block.At(3, 3, 4)[2], 255);
    // CopyBar is clipped too. Green reaches (3, 3) inside the box, but (6, 6) beyond it and (1, 1)
    // before it keep alpha 0.
    agg.CopyBar(0, 0, 9, 9, TAggRgba8(0, 255, 0, 255));
    EXPECT_EQ(block.At(3, 3, 4)[1], 255);
    EXPECT_EQ(block.At(6, 6, 4)[3], 0);
    EXPECT_EQ(block.At(1, 1, 4)[3], 0);
    agg.ClearAll(TAggRgba8(0, 0, 255, 255)); // ignores the clip
    // Byte 0 is blue, so the far corner (9, 9) outside the clip box was written.
    EXPECT_EQ(block.At(9, 9, 4)[0], 255);
}

TEST(Agg2D, CoverageMultipliesWhatIsDrawn) {
    TBlock block(4, 4, 4);
    TAgg2D agg;
    agg.Attach(block.Bytes.data(), 4, 4, block.Stride);
    // Coverage 0.5 turns the fill's alpha of 255 into about 128. The colour channel drops to about
    // 128 as well because the stored colour is premultiplied.
    agg.SetCoverage(0.5);
    agg.NoLine();
    agg.FillColor(TAggRgba8(255, 255, 255, 255));
    agg.Rectangle(0, 0, 4, 4);
    EXPECT_NEAR(block.At(1, 1, 4)[3], 128, 1);
    EXPECT_NEAR(block.At(1, 1, 4)[0], 128, 1); // premultiplied
}

TEST(Agg2D, EachCoverageInTurnAndAttachResetsItToOne) {
    TBlock block(4, 4, 4);
    TAgg2D agg;
    agg.Attach(block.Bytes.data(), 4, 4, block.Stride);
    agg.NoLine();
    agg.FillColor(TAggRgba8(255, 255, 255, 255));
    // The same coverage twice, another, the first again; a coverage below 0 stands for attaching again.
    const std::pair<double, int> steps[] = {{0.5, 128}, {0.5, 128}, {0.25, 64},
                                            {0.5, 128}, {-1, 255},  {1, 255}};
    for (const auto& [coverage, alpha] : steps) {
        // Clearing first makes the alpha read back come only from this step's rectangle.
        agg.ClearAll(TAggRgba8(0, 0, 0, 0));
        if (coverage < 0)
            agg.Attach(block.Bytes.data(), 4, 4, block.Stride);
        else
            agg.SetCoverage(coverage);
        agg.Rectangle(0, 0, 4, 4);
        EXPECT_NEAR(block.At(1, 1, 4)[3], alpha, 1) << "coverage " << coverage;
    }
}

TEST(Agg2D, EveryImageFilterKeepsAFlatImageFlat) {
    // Wide enough for the widest filter (Blackman 144 reaches 8 source pixels) to stay inside.
    std::vector<uint8_t> source(32 * 32 * 4);
    for (size_t i = 0; i < source.size(); i += 4) {
        source[i] = 0x40, source[i + 1] = 0x80, source[i + 2] = 0xC0, source[i + 3] = 0xFF;
    }
    const TAgg2DImage image(source.data(), 32, 32, 128);
    // Walks every integer enum value from ifNoFilter to ifBlackman144. It also checks that the
    // getter returns the filter just set.
    for (int f = int(TAggImageFilter::ifNoFilter); f <= int(TAggImageFilter::ifBlackman144); ++f) {
        TBlock block(64, 64, 4);
        TAgg2D agg;
        agg.Attach(block.Bytes.data(), 64, 64, block.Stride);
        agg.ImageFilter(TAggImageFilter(f));
        EXPECT_EQ(int(agg.ImageFilter()), f);
        // The two tests' names say each source pixel becomes two by two target pixels. A 32-pixel
        // side is mapped onto 64.
        const double scaledTwice[6] = {0, 0, 64, 0, 64, 64};
        agg.TransformImage(image, 0, 0, 32, 32, scaledTwice);
        // (33, 31) sits near the centre of the 64 × 64 target, away from the image edges. The
        // tolerance of 2 allows for filter rounding.
        const uint8_t* p = block.At(33, 31, 4);
        EXPECT_NEAR(p[0], 0x40, 2) << "filter " << f;
        EXPECT_NEAR(p[1], 0x80, 2) << "filter " << f;
        EXPECT_NEAR(p[2], 0xC0, 2) << "filter " << f;
        EXPECT_NEAR(p[3], 0xFF, 2) << "filter " << f;
    }
}

TEST(Agg2D, NearestFilterRepeatsSourcePixels) {
    std::vector<uint8_t> source = {255, 0, 0, 255, 0, 0, 255, 255}; // blue, red
    const TAgg2DImage image(source.data(), 2, 1, 8);
    TBlock block(4, 2, 4);
    TAgg2D agg;
    agg.Attach(block.Bytes.data(), 4, 2, block.Stride);
    agg.ImageFilter(TAggImageFilter::ifNoFilter);
    const double doubled[6] = {0, 0, 4, 0, 4, 2};
    agg.TransformImage(image, 0, 0, 2, 1, doubled);
    // With no filter, target columns 0–1 repeat the blue source pixel and columns 2–3 repeat the
    // red one. Row 1 shows that the vertical doubling holds too.
    EXPECT_EQ(block.At(1, 0, 4)[0], 255);
    EXPECT_EQ(block.At(2, 1, 4)[2], 255);
    EXPECT_EQ(block.At(2, 1, 4)[0], 0);
}

TEST(Agg2D, GreyTargetsDrawNoImages) {
    std::vector<uint8_t> source(4 * 4 * 4, 255);
    const TAgg2DImage image(source.data(), 4, 4, 16);
    TBlock block(4, 4, 1);
    TAgg2D agg(TAggPixelFormat::pfGray);
    agg.Attach(block.Bytes.data(), 4, 4, block.Stride);
    const double place[6] = {0, 0, 4, 0, 4, 4};
    agg.TransformImage(image, 0, 0, 4, 4, place);
    // All 16 gray bytes stay 0, so the image call writes nothing to a one-byte target.
    EXPECT_EQ(block.Bytes, std::vector<uint8_t>(16, 0));
}

TEST(Agg2D, PremultiplyAndBack) {
    std::vector<uint8_t> pixels = {200, 100, 50, 128, 10, 20, 30, 0, 1, 2, 3, 255};
    TAgg2DImage image(pixels.data(), 3, 1, 12);
    image.PreMultiply();
    // 200 × 128 / 255 ≈ 100. The third pixel is opaque, so its 1 stays 1.
    EXPECT_EQ(pixels[0], 100);
    EXPECT_EQ(pixels[4], 0); // alpha 0 clears the colour
    EXPECT_EQ(pixels[8], 1);
    image.DeMultiply();
    // Dividing by alpha again gives 100 × 255 / 128 ≈ 199. Premultiplying lost precision, so the
    // check allows 2. The alpha byte itself is never changed.
    EXPECT_NEAR(pixels[0], 200, 2);
    EXPECT_NEAR(pixels[1], 100, 2);
    EXPECT_EQ(pixels[3], 128);
}

TEST(Agg2D, UnattachedDrawsNothingAndDoesNotFail) {
    TAgg2D agg;
    agg.Rectangle(0, 0, 10, 10);
    agg.ClearAll(TAggRgba8(1, 2, 3, 4));
    agg.CopyBar(0, 0, 3, 3, TAggRgba8(1, 2, 3, 4));
    // With no buffer attached, the drawing calls write nothing and the width reads 0.
    EXPECT_EQ(agg.Width(), 0);
}

} // namespace
} // namespace vx
