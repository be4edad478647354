// The system's bitmap classes: made by type, copies that keep their class and canvas, loading that
// remembers the image type and saving in it, hostile image data, and the cached values.

#include "graphics/FMX.Canvas.AggPas.h"
#include "graphics/VX.Bitmap.Agg.FMX.h"
#include "graphics/VX.BitmapUtils.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/support/TempDir.h"
#include "toolkit/FMX.Bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <typeinfo>

namespace vx {
namespace {

using namespace tk;

// Every test in this fixture runs the FFmpegTest set-up and then InitializeBitmapAgg before its
// body.
class BitmapTest : public test::FFmpegTest {
  protected:
    void SetUp() override {
        FFmpegTest::SetUp();
        InitializeBitmapAgg();
    }
};

// True only when the bitmap's canvas object is a TCanvasAggPas, found by a dynamic cast.
bool DrawsWithAgg(TBitmap& b) {
    return dynamic_cast<TCanvasAggPas*>(&b.Canvas()) != nullptr;
}

// A 6 x 4 picture: left half opaque red, right half opaque blue.
void Paint(TBitmap& b) {
    b.SetSize(6, 4);
    TBitmapData data;
    // An ASSERT in a void helper returns from Paint only. A caller keeps running after a failed
    // map.
    ASSERT_TRUE(b.Map(TMapAccess::Write, data));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            data.SetPixel(x, y, x < 3 ? 0xFFFF0000 : 0xFF0000FF);
    b.Unmap(data);
}

// Encodes the Paint picture with the codec manager in the given extension and returns the bytes.
// The round-trip, corruption and mutation tests all start from these bytes.
TBytes Encode(const std::string& extension) {
    TBitmap picture;
    Paint(picture);
    TBytesStream stream;
    EXPECT_TRUE(TBitmapCodecManager::SaveToStream(stream, picture, extension, 100));
    return stream.Bytes();
}

// ---------------------------------------------------------------- classes

TEST_F(BitmapTest, TypesMakeTheirClasses) {
    struct Case {
        TvxBitmapType Type;
        bool Agg;
    };
    // btGUI and the out-of-range value 7 give plain bitmaps, while btSafe and btLocal give the AGG
    // class with its canvas. Every type, even 7, is kept as given.
    const Case cases[] = {{TvxBitmapType::btGUI, false},
                          {TvxBitmapType::btSafe, true},
                          {TvxBitmapType::btLocal, true},
                          {TvxBitmapType(7), false}};
    for (const Case& c : cases) {
        auto b = TvxBitmap::CreateBitmap(c.Type, 4, 4);
        EXPECT_EQ(typeid(*b) == typeid(TvxBitmapAgg), c.Agg) << int(c.Type);
        EXPECT_EQ(DrawsWithAgg(*b), c.Agg) << int(c.Type);
        EXPECT_EQ(b->BitmapType(), c.Type);
        EXPECT_EQ(b->Width(), 4);
        // CreateSameBitmap copies the type but not the size, so the new bitmap has width 0.
        EXPECT_EQ(TvxBitmap::CreateSameBitmap(*b)->Width(), 0);
        EXPECT_EQ(TvxBitmap::CreateSameBitmap(*b)->BitmapType(), c.Type);
    }
}

TEST_F(BitmapTest, ThumbnailsResizesAndRotationsKeepTheClassAndCanvas) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 8, 6);
    b->Clear(0xFF00FF00);
    auto thumbnail = b->CreateThumbnail(4, 3, TvxResampleQuality::rqMedium);
    EXPECT_EQ(typeid(*thumbnail), typeid(TvxBitmapAgg));
    EXPECT_TRUE(DrawsWithAgg(*thumbnail));
    EXPECT_EQ(thumbnail->Width(), 4);
    // Shrinking a uniform green 8 × 6 to 4 × 3 must keep the exact colour.
    EXPECT_EQ(thumbnail->Pixel(2, 1), 0xFF00FF00u);
    // Resize and Rotate replace the pixel store. The object must stay the AGG class with the AGG
    // canvas.
    b->Resize(16, 12);
    b->Rotate(30);
    EXPECT_EQ(typeid(*b), typeid(TvxBitmapAgg));
    EXPECT_TRUE(DrawsWithAgg(*b));
}

TEST_F(BitmapTest, NewPixelMemoryShowsNoOldPixels) {
    // Each round frees a magenta-filled 64 × 64 bitmap and then makes and grows a new one to 80 ×
    // 70. Every byte of the new store must still read zero, whatever memory it was given.
    for (int round = 0; round < 8; ++round) {
        auto dirty = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 64, 64);
        dirty->Clear(0xFFFF00FF);
        dirty.reset();
        auto fresh = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 64, 64);
        fresh->SetSize(80, 70);
        ASSERT_TRUE(
            std::all_of(fresh->Bits().begin(), fresh->Bits().end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(BitmapTest, ResizeOfAnEmptyBitmapOnlySetsTheSize) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    // A GUI bitmap with no size has nothing to scale. Resize just sets 5 × 7, and the pixels read
    // 0.
    b->Resize(5, 7);
    EXPECT_EQ(b->Width(), 5);
    EXPECT_EQ(b->Height(), 7);
    EXPECT_EQ(b->Pixel(2, 2), 0u);
}

TEST_F(BitmapTest, ResizeScalesThePicture) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btLocal);
    Paint(*b);
    b->Resize(12, 8);
    ASSERT_EQ(b->Width(), 12);
    // Doubling 6 × 4 to 12 × 8 puts x 1 in the red half and x 10 in the blue half.
    EXPECT_EQ(b->Pixel(1, 4), 0xFFFF0000u);
    EXPECT_EQ(b->Pixel(10, 4), 0xFF0000FFu);
}

TEST_F(BitmapTest, ResizeMaintainScaleFitsIntoTheBox) {
    struct Case {
        int Width, Height, BoxWidth, BoxHeight, FittedWidth, FittedHeight;
    };
    // The picture is scaled by the smaller ratio. For 12 × 12 that is min(12/6, 12/4) = 2, giving
    // 12 × 8. For 3 × 30 it is min(0.5, 7.5), giving 3 × 2. For 9 × 6 both ratios are 1.5. A
    // zero-width box gives 0 × 0.
    const Case cases[] = {
        {6, 4, 12, 12, 12, 8}, // wider than the box's ratio
        {6, 4, 3, 30, 3, 2},   // taller box
        {6, 4, 9, 6, 9, 6},    // same ratio: the whole box
        {6, 4, 0, 10, 0, 0},   // an empty box empties the picture
    };
    for (const Case& c : cases) {
        auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, c.Width, c.Height);
        b->Clear(0xFF808080);
        b->ResizeMaintainScale(c.BoxWidth, c.BoxHeight);
        EXPECT_EQ(b->Width(), c.FittedWidth) << c.BoxWidth << "x" << c.BoxHeight;
        EXPECT_EQ(b->Height(), c.FittedHeight) << c.BoxWidth << "x" << c.BoxHeight;
    }
}

TEST_F(BitmapTest, RotateGrowsToTheCornersAndLeavesThemTransparent) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 10, 10);
    b->Clear(0xFFFF0000);
    const std::vector<uint8_t> before = b->Bits();
    b->Rotate(0);
    // Rotating by 0 leaves the bits unchanged, byte for byte.
    EXPECT_EQ(b->Bits(), before);
    b->Rotate(45);
    EXPECT_EQ(b->Width(), 14); // 10 x sqrt(2), fraction dropped
    EXPECT_EQ(b->Height(), 14);
    // Corner (0, 0) of the grown bitmap lies outside the turned square and stays 0. The centre (7,
    // 7) is red. The empty corners make the bitmap transparent.
    EXPECT_EQ(b->Pixel(0, 0), 0u);
    EXPECT_EQ(b->Pixel(7, 7), 0xFFFF0000u);
    EXPECT_TRUE(b->IsTransparent());
}

// Sides above the toolkit's largest bitmap side are refused before the new pixels exist; the
// bitmap keeps its own. A 16384 x 256 strip turned by its diagonal's angle needs 16386 columns.
TEST_F(BitmapTest, SizesAboveTheLargestSideAreRefused) {
    constexpr int Max = TBitmapCodecManager::MaxBitmapSize;
    auto strip = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, Max, 256);
    strip->Clear(0xFF00FF00);
    // The diagonal's angle in degrees, atan2(256, Max). Turning by it either way needs more
    // columns than Max.
    const float diagonal = float(std::atan2(256.0, double(Max)) * 180 / M_PI);
    EXPECT_THROW(strip->Rotate(diagonal), EBitmapSizeTooBig);
    EXPECT_THROW(strip->Rotate(-diagonal), EBitmapSizeTooBig);
    // One column over the largest side.
    EXPECT_THROW(strip->Resize(Max + 1, 256), EBitmapSizeTooBig);
    // The thumbnail's height is over the largest side even though its width is small.
    EXPECT_THROW(strip->CreateThumbnail(8, Max + 1, TvxResampleQuality::rqLow), EBitmapSizeTooBig);
    // After all four refusals the strip keeps its size and pixels, checked at its last pixel.
    EXPECT_EQ(strip->Width(), Max);
    EXPECT_EQ(strip->Height(), 256);
    EXPECT_EQ(strip->Pixel(Max - 1, 255), 0xFF00FF00u);

    auto empty = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    EXPECT_THROW(empty->Resize(1, Max + 1), EBitmapSizeTooBig);
    // A refused resize of an empty bitmap leaves it empty.
    EXPECT_TRUE(empty->IsEmpty());

    strip->Rotate(90); // the largest side itself is allowed
    EXPECT_EQ(strip->Width(), 256);
    EXPECT_EQ(strip->Height(), Max);
    // After a 90-degree turn the strip is 256 wide and Max high, and its middle is still green.
    EXPECT_EQ(strip->Pixel(128, Max / 2), 0xFF00FF00u);
}

// ---------------------------------------------------------------- loading and saving

TEST(ImageTypeCheck, TheFirstFourBytesTellTheType) {
    struct Case {
        std::string Header;
        const char* Type;
    };
    // Known headers map to their extension. A JPEG start without the third 0xFF, an unknown four
    // bytes, a three-byte header and an empty stream all give "".
    const Case cases[] = {
        {"GIF89a", ".gif"},
        {"BM\x36\x01", ".bmp"},
        {"\x89PNG\r\n", ".png"},
        {std::string("II*\0", 4), ".tiff"},
        {std::string("MM\0*", 4), ".tiff"},
        {"\xFF\xD8\xFF\xE0", ".jpg"},
        {"\xFF\xD8\x00\x00", ""},
        {"RIFF", ""},
        {"GIF", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        TBytesStream stream(TBytes(c.Header.begin(), c.Header.end()));
        EXPECT_EQ(TBitmapCodecManager::ImageTypeOf(stream), c.Type) << c.Header;
        // ImageTypeOf reads ahead but leaves the stream at position 0, so a decoder can start from
        // the first byte.
        EXPECT_EQ(stream.Position(), 0);
    }
    test::TempDir dir;
    // A known extension, in any case, wins even over text content. A file with an unknown
    // extension is typed by its content, and a missing file gives "".
    EXPECT_EQ(TBitmapCodecManager::ImageTypeOfFile(dir.WriteFile("a.PNG", "text")), ".png");
    EXPECT_EQ(TBitmapCodecManager::ImageTypeOfFile(dir.WriteFile("b.txt", "GIF89a")), ".gif");
    EXPECT_EQ(TBitmapCodecManager::ImageTypeOfFile(dir / "missing"), "");
}

// Runs once per extension and uses the BitmapTest set-up.
class BitmapRoundTrip : public BitmapTest, public testing::WithParamInterface<const char*> {};

TEST_P(BitmapRoundTrip, SavingKeepsTheLoadedFormat) {
    const std::string extension = GetParam();
    TBytesStream source(Encode(extension));
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
    ASSERT_TRUE(b->LoadFromStream(source));
    EXPECT_EQ(b->LoadDataType(), extension);
    ASSERT_EQ(b->Width(), 6);
    TBytesStream saved;
    b->SaveToStream(saved);
    saved.SetPosition(0);
    // SaveToStream with no extension writes in the type remembered from the load.
    EXPECT_EQ(TBitmapCodecManager::ImageTypeOf(saved), extension);
    // Reloading the saved bytes as a GUI bitmap shows that the type survives a second round.
    auto again = TvxBitmap::CreateBitmapFromStream(TvxBitmapType::btGUI, saved);
    EXPECT_EQ(again->LoadDataType(), extension);
    ASSERT_EQ(again->Width(), 6);
    ASSERT_EQ(again->Height(), 4);
    // JPEG is lossy: compare the colour bands, not the exact values.
    const TAlphaColor left = again->Pixel(0, 1), right = again->Pixel(5, 1);
    // Left is red and right is blue.
    EXPECT_GT(RedOf(left), 200);
    EXPECT_LT(BlueOf(left), 60);
    EXPECT_GT(BlueOf(right), 200);
    EXPECT_LT(RedOf(right), 60);
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapRoundTrip, testing::Values(".png", ".jpg", ".bmp", ".gif", ".tiff"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Skips the leading dot, so the test names read png, jpg, bmp, gif
                             // and tiff.
                             return std::string(info.param + 1);
                         });

TEST_F(BitmapTest, ANeverLoadedBitmapSavesInTheDefaultEncoding) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, 3, 3);
    TBytesStream saved;
    b->SaveToStream(saved);
    saved.SetPosition(0);
    // A bitmap that was never loaded has no remembered type, so saving uses PNG. A given extension
    // overrides it.
    EXPECT_EQ(TBitmapCodecManager::ImageTypeOf(saved), ".png");
    TBytesStream explicitly;
    b->SaveToStream(explicitly, ".bmp");
    explicitly.SetPosition(0);
    EXPECT_EQ(TBitmapCodecManager::ImageTypeOf(explicitly), ".bmp");
}

TEST_F(BitmapTest, UnknownDataLoadsNothingAndForgetsTheLoadType) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
    TBytesStream png(Encode(".png"));
    ASSERT_TRUE(b->LoadFromStream(png));
    ASSERT_EQ(b->LoadDataType(), ".png");
    TBytesStream text(TBytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    // Data that matches no header is refused with false, not an exception. The stream is rewound
    // to 0, the loaded 6 × 4 pixels stay, and the remembered type is cleared.
    EXPECT_FALSE(b->LoadFromStream(text));
    EXPECT_EQ(text.Position(), 0);
    EXPECT_EQ(b->Width(), 6);
    EXPECT_EQ(b->Pixel(0, 0), 0xFFFF0000u);
    EXPECT_TRUE(b->LoadDataType().empty());

    test::TempDir dir;
    const TBytes gif = Encode(".gif");
    ASSERT_TRUE(b->LoadFromFile(dir.WriteFile("picture.gif", std::string(gif.begin(), gif.end()))));
    ASSERT_EQ(b->LoadDataType(), ".gif");
    // A file with no extension and text content is likewise refused with false and clears the
    // type, while the pixels from the GIF load stay.
    EXPECT_FALSE(b->LoadFromFile(dir.WriteFile("notes", "not an image at all")));
    EXPECT_TRUE(b->LoadDataType().empty());
    EXPECT_EQ(b->Pixel(0, 0), 0xFFFF0000u);
}

TEST_F(BitmapTest, TruncatedOrCorruptImagesFailAndKeepThePixels) {
    struct Case {
        const char* Name;
        TBytes Data;
    };
    TBytes png = Encode(".png"), jpg = Encode(".jpg"), gif = Encode(".gif");
    TBytes corrupt = png;
    // Keeps the first 16 bytes so the header still reads as PNG, and overwrites the rest with i ×
    // 37 cut to a byte.
    for (size_t i = 16; i < corrupt.size(); ++i)
        corrupt[i] = uint8_t(i * 37);
    // Each case keeps a header the type check recognises, so the decoder itself fails. That throws
    // EBitmapLoadingFailed instead of returning false, and the painted pixels stay.
    const Case cases[] = {
        {"png cut in half", TBytes(png.begin(), png.begin() + png.size() / 2)},
        {"png header only", TBytes(png.begin(), png.begin() + 8)},
        {"png with scrambled chunks", corrupt},
        {"gif cut short", TBytes(gif.begin(), gif.begin() + 12)},
        {"jpeg magic only", TBytes(jpg.begin(), jpg.begin() + 4)},
    };
    for (const Case& c : cases) {
        auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
        Paint(*b);
        TBytesStream stream(c.Data);
        EXPECT_THROW(b->LoadFromStream(stream), EBitmapLoadingFailed) << c.Name;
        EXPECT_EQ(b->Width(), 6) << c.Name;
        EXPECT_EQ(b->Pixel(5, 3), 0xFF0000FFu) << c.Name;
    }
}

TEST_F(BitmapTest, LoadFromFileNamesTheFileWhenDecodingFails) {
    test::TempDir dir;
    const TBytes png = Encode(".png");
    const std::string good = dir.WriteFile("good.png", std::string(png.begin(), png.end()));
    const std::string bad = dir.WriteFile("bad.png", "not an image at all");
    const std::string unknown = dir.WriteFile("notes", "not an image at all");
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btLocal);
    // An unrecognised file returns false without throwing.
    EXPECT_FALSE(b->LoadFromFile(unknown));
    ASSERT_TRUE(b->LoadFromFile(good));
    EXPECT_EQ(b->LoadDataType(), ".png");
    EXPECT_EQ(b->Pixel(0, 0), 0xFFFF0000u);
    // A decoding failure of a recognised file throws, and the message names the file's path.
    try {
        b->LoadFromFile(bad);
        FAIL() << "no exception";
    } catch (const EBitmapLoadingFailed& e) {
        EXPECT_EQ(e.Message(), "Loading bitmap failed (" + bad + ").");
    }
    // The size from the good load remains.
    EXPECT_EQ(b->Width(), 6);
}

TEST_F(BitmapTest, ImagesAboveTheMaximumSizeAreRefused) {
    // A 20000-pixel-wide image is above the largest side. Loading it from a stream and from a file
    // both throw, and the 2 × 2 bitmap keeps its size.
    TBitmap wide(20000, 1);
    TBytesStream encoded;
    ASSERT_TRUE(TBitmapCodecManager::SaveToStream(encoded, wide, ".png"));
    encoded.SetPosition(0);
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, 2, 2);
    EXPECT_THROW(b->LoadFromStream(encoded), EBitmapLoadingFailed);
    test::TempDir dir;
    const TBytes bytes = encoded.Bytes();
    const std::string file = dir.WriteFile("wide.png", std::string(bytes.begin(), bytes.end()));
    EXPECT_THROW(b->LoadFromFile(file), EBitmapLoadingFailed);
    EXPECT_EQ(b->Width(), 2);
}

// ---------------------------------------------------------------- stored in a stream of properties

TBytes Stored(int64_t size, const TBytes& image, const TBytes& after = {'E', 'N', 'D'}) {
    // Sized once and filled: GCC 12 misreads growing inserts after the size at -O3 (-Warray-bounds).
    TBytes out(sizeof size + image.size() + after.size());
    // Record layout: the 8-byte size in host byte order, the image bytes, then the trailer. A read
    // past the stated size would meet the trailer.
    std::memcpy(out.data(), &size, sizeof size);
    const auto imageAt = std::copy(image.begin(), image.end(), out.begin() + sizeof size);
    std::copy(after.begin(), after.end(), imageAt);
    return out;
}

TEST_F(BitmapTest, ReadDataDecodesExactlyTheStoredBytes) {
    const TBytes png = Encode(".png");
    TBytesStream stream(Stored(int64_t(png.size()), png));
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
    b->ReadData(stream);
    EXPECT_EQ(b->Width(), 6);
    // ReadData consumes the size field and exactly that many bytes, stopping before the trailer at
    // 8 + png size.
    EXPECT_EQ(stream.Position(), int64_t(8 + png.size()));
}

TEST_F(BitmapTest, ReadDataRefusesSizesTheStreamCannotHold) {
    const TBytes png = Encode(".png");
    struct Case {
        const char* Name;
        int64_t Size;
    };
    // Negative sizes, and sizes above what follows the size field (png size + 4 against png size +
    // 3 remaining), throw EReadError. The 3 × 3 bitmap stays.
    const Case cases[] = {
        {"negative", -1},
        {"most negative", INT64_MIN},
        {"beyond the stream", int64_t(png.size()) + 4},
        {"huge", INT64_MAX},
    };
    for (const Case& c : cases) {
        TBytesStream stream(Stored(c.Size, png));
        auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, 3, 3);
        EXPECT_THROW(b->ReadData(stream), EReadError) << c.Name;
        EXPECT_EQ(b->Width(), 3) << c.Name;
    }
    // Three bytes cannot hold the 8-byte size field.
    TBytesStream tooShort(TBytes{1, 2, 3});
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    EXPECT_THROW(b->ReadData(tooShort), EReadError);
}

// A cut image and no image at all fail alike: the pixels stay and the stream is past the stored bytes.
TEST_F(BitmapTest, ReadDataOfACorruptOrEmptyImageFailsAndStillSkipsIt) {
    const TBytes png = Encode(".png");
    // The first 20 bytes of a PNG, and no bytes at all, each stored with its true size.
    for (const TBytes& stored : {TBytes(png.begin(), png.begin() + 20), TBytes()}) {
        TBytesStream stream(Stored(int64_t(stored.size()), stored));
        auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
        Paint(*b);
        try {
            b->ReadData(stream);
            ADD_FAILURE() << "no exception for " << stored.size() << " bytes";
        } catch (const EBitmapLoadingFailed& e) {
            // Unlike a file load, the message names no file.
            EXPECT_EQ(e.Message(), "Loading bitmap failed.");
        }
        // Even on failure the stream is moved past the size field and the stored bytes, to 8 + 20
        // or 8 + 0.
        EXPECT_EQ(stream.Position(), int64_t(8 + stored.size()));
        EXPECT_EQ(b->Width(), 6);
        EXPECT_EQ(b->Pixel(0, 0), 0xFFFF0000u);
    }
}

// ---------------------------------------------------------------- cached values and assignment

TEST_F(BitmapTest, ClearSetsTransparencyFromTheColour) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, 4, 4);
    // A clear with alpha 0x80 is transparent. An opaque single-colour clear is not, and it gives a
    // coverage of 100.
    b->Clear(0x80FF0000);
    EXPECT_TRUE(b->IsTransparent());
    b->Clear(0xFFFF0000);
    EXPECT_FALSE(b->IsTransparent());
    EXPECT_EQ(b->LuminaceCoverage(), 100);
}

TEST_F(BitmapTest, NewBitmapsStartTransparentWithNoCoverage) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
    EXPECT_TRUE(b->IsTransparent());
    // A new, empty bitmap reports transparent and coverage 0.
    EXPECT_EQ(b->LuminaceCoverage(), 0);
}

TEST_F(BitmapTest, LoadedPixelsAreMeasuredAgain) {
    TBytesStream opaque(Encode(".png"));
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
    ASSERT_TRUE(b->LoadFromStream(opaque));
    EXPECT_FALSE(b->IsTransparent());
    // Loading measures the new pixels again: the opaque red-and-blue picture gives 50.
    EXPECT_EQ(b->LuminaceCoverage(), 50);
}

TEST_F(BitmapTest, AssigningAnAggBitmapCopiesPixelsAndLoadType) {
    TBytesStream source(Encode(".bmp"));
    auto agg = TvxBitmap::CreateBitmapFromStream(TvxBitmapType::btSafe, source);
    auto gui = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    // Assign copies the pixels and the remembered type, but the target keeps its own class, canvas
    // and type.
    gui->Assign(agg.get());
    EXPECT_EQ(gui->LoadDataType(), ".bmp");
    EXPECT_EQ(gui->Pixel(5, 0), 0xFF0000FFu);
    EXPECT_FALSE(DrawsWithAgg(*gui));
    EXPECT_EQ(gui->BitmapType(), TvxBitmapType::btGUI);
}

// AssignTo hands a system bitmap only what it keeps beside the pixels; nothing else takes a bitmap.
TEST_F(BitmapTest, AssignToCopiesTheLoadTypeAndCachedValuesOnly) {
    TBytesStream source(Encode(".gif"));
    auto loaded = TvxBitmap::CreateBitmapFromStream(TvxBitmapType::btSafe, source);
    loaded->SetWantLuminaceCoverage(true);
    ASSERT_FALSE(loaded->IsTransparent());
    auto target = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, 3, 3);
    // The target is cleared to a transparent colour. A false IsTransparent afterwards then shows
    // that the flag came from the source, not from the target's pixels.
    target->Clear(0x40000000);
    ASSERT_TRUE(loaded->AssignTo(target.get()));
    EXPECT_EQ(target->LoadDataType(), ".gif");
    EXPECT_FALSE(target->IsTransparent());
    EXPECT_TRUE(target->WantLuminaceCoverage());
    // Size and pixels of the target are untouched.
    EXPECT_EQ(target->Width(), 3);
    EXPECT_EQ(target->Pixel(1, 1), 0x40000000u);

    TPosition position;
    // A TPosition is no bitmap, so AssignTo returns false. TPosition::Assign throws EConvertError
    // naming both classes.
    EXPECT_FALSE(loaded->AssignTo(&position));
    try {
        position.Assign(loaded.get());
        ADD_FAILURE() << "a position took a bitmap";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TBitmap to a TPosition.");
    }
}

// Values stored on purpose (not what the pixels say) show whether a read wrote them.
TEST_F(BitmapTest, MeasuringABitmapChangesNothing) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 4, 4);
    b->Clear(0x80FF0000);
    b->SetWantIsTransparent(true);
    b->SetWantLuminaceCoverage(true);
    int changes = 0;
    b->OnChange = [&](TBitmap*) { ++changes; };
    b->SetIsTransparent(false);
    b->SetLuminaceCoverage(7);
    // The free functions measure the pixels (transparent, 100) without storing anything. The
    // stored false and 7 stay, and OnChange never fires.
    EXPECT_TRUE(BitmapHasTransparency(*b));
    EXPECT_EQ(DominantLuminancePercent(*b), 100);
    EXPECT_FALSE(b->IsTransparent());
    EXPECT_EQ(b->LuminaceCoverage(), 7);
    EXPECT_EQ(changes, 0);

    // The lazy read of one value leaves the other alone.
    b->Clear(0x80FF0000); // coverage no longer known
    b->SetIsTransparent(false);
    changes = 0;
    // Reading the unknown coverage measures and stores 100 without firing OnChange. The
    // transparency set to false stays.
    EXPECT_EQ(b->LuminaceCoverage(), 100);
    EXPECT_FALSE(b->IsTransparent());
    EXPECT_EQ(changes, 0);
}

TEST_F(BitmapTest, DrawingThroughMapAggUpdatesWantedTransparency) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 8, 8);
    b->Clear(0xFF000000);
    ASSERT_FALSE(b->IsTransparent());
    b->SetWantIsTransparent(true);
    std::unique_ptr<TvxAgg2DBase> agg = b->MapAgg(TMapAccess::ReadWrite);
    ASSERT_TRUE(agg);
    // While the first mapping is open, a second MapAgg returns null.
    EXPECT_FALSE(b->MapAgg(TMapAccess::ReadWrite)); // one mapping at a time
    agg->CopyBar(0, 0, 1, 1, TAggRgba8(0, 0, 0, 0));
    // UnMapAgg empties the caller's pointer. With WantIsTransparent set, the transparency is
    // measured again and finds the cleared pixel.
    b->UnMapAgg(agg);
    EXPECT_FALSE(agg);
    EXPECT_TRUE(b->IsTransparent());
    EXPECT_EQ(b->Pixel(0, 0), 0u);
    // Only the 1 × 1 bar at (0, 0) was cleared.
    EXPECT_EQ(b->Pixel(2, 2), 0xFF000000u);
}

TEST_F(BitmapTest, DrawingOnTheCanvasUpdatesWantedValues) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 8, 8);
    TBitmap& plain = *b;
    plain.Clear(0xFFFFFFFF); // through the toolkit's own class
    EXPECT_FALSE(b->IsTransparent());
    b->SetWantIsTransparent(true);
    b->SetWantLuminaceCoverage(true);
    TCanvas& canvas = b->Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.ClearRect(TRectF(0, 0, 3, 7), 0xFF000000); // half black (inclusive edges)
    canvas.ClearRect(TRectF(6.6f, 6.6f, 7, 7), 0);    // one transparent pixel
    canvas.EndScene();
    // After the scene ends, both wanted values reflect what the canvas drew.
    EXPECT_TRUE(b->IsTransparent());
    EXPECT_EQ(b->LuminaceCoverage(), 52); // 32 black and the transparent pixel (level 0) of 64
}

TEST_F(BitmapTest, MapAggImgReadsThePixels) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    Paint(*b);
    std::unique_ptr<TAgg2DImage> image = b->MapAggImg(TMapAccess::Read);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 6);
    EXPECT_EQ(image->GetScanLine(1)[2], 255); // red of the first pixel (B, G, R, A)
    b->UnMapAggImg(image);
    auto empty = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    // An empty bitmap has no pixels to map, so both calls return null.
    EXPECT_FALSE(empty->MapAgg(TMapAccess::Write));
    EXPECT_FALSE(empty->MapAggImg(TMapAccess::Read));
}

TEST_F(BitmapTest, OpenMappingsCloseWithTheBitmap) {
    auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, 4, 4);
    std::unique_ptr<TvxAgg2DBase> agg = b->MapAgg(TMapAccess::Write);
    std::unique_ptr<TAgg2DImage> image = b->MapAggImg(TMapAccess::Read);
    ASSERT_TRUE(agg && image);
    b.reset(); // unmaps both; the drawing objects stay the caller's
}

// ---------------------------------------------------------------- hostile data

// Mutated and cut copies of valid images of every format: each load decodes or raises the loading
// exception, keeping the old pixels (run under the sanitizers in CI).
TEST_F(BitmapTest, MutatedImagesDecodeOrFailCleanly) {
    // A fixed seed, so every run damages the same bytes.
    std::mt19937 random(20261216);
    for (const char* extension : {".png", ".jpg", ".bmp", ".gif", ".tiff"}) {
        const TBytes valid = Encode(extension);
        for (int round = 0; round < 60; ++round) {
            TBytes data = valid;
            // One to eight random bytes change, never among the first four. The type check still
            // finds the format, and the decoder meets the damage.
            const int flips = 1 + int(random() % 8);
            for (int i = 0; i < flips; ++i)
                data[4 + random() % (data.size() - 4)] = uint8_t(random());
            // Every third round also cuts the data to between 4 and size − 1 bytes.
            if (round % 3 == 0) data.resize(4 + random() % (data.size() - 4));
            auto b = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe);
            Paint(*b);
            TBytesStream stream(data);
            try {
                // A load that does not throw must return true. A false result fails the test.
                ASSERT_TRUE(b->LoadFromStream(stream));
                EXPECT_LE(b->Width(), TBitmapCodecManager::MaxBitmapSize);
            } catch (const EBitmapLoadingFailed&) {
                // On failure the painted red pixel stays.
                EXPECT_EQ(b->Pixel(0, 0), 0xFFFF0000u) << extension << " round " << round;
            }
            // The stored size ranges from −8 to data size + 7. Some records are refused as
            // negative or too long, and others are shorter than the data. Either exception may
            // come, and any other fails the test.
            TBytesStream stored(Stored(int64_t(random() % (data.size() + 16)) - 8, data));
            try {
                b->ReadData(stored);
            } catch (const EReadError&) {
            } catch (const EBitmapLoadingFailed&) {
            }
        }
    }
}

} // namespace
} // namespace vx
