/*
 * Tests TvxPictureHelper and its variants. One group checks which picture a helper draws: an SVG
 * before a shape before a bitmap, taking its own image before the named collection's, with
 * "ic_<active_color>" following the interface colour. Another checks the size GetCachedBitmap
 * draws at, and when the bitmap cached in the helper or in a caller's TvxPictureCache is reused or
 * rebuilt. A third checks how a picture map cuts SVGs and bitmaps into fixed margins and a
 * stretched middle. The remaining tests cover TvxPersistent update batching, TvxBorders assignment
 * and scaling, the BD, TC and BS variants, picture resources loaded from style book text, cloning,
 * and the order in which helpers and collections may be destroyed.
 */
#include "ShapeImageTestSupport.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Styles.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.PictureHelper.h"
#include "uikit/VX.PictureHelperObject.FMX.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using namespace vx::test;

constexpr tk::TAlphaColor Green = 0xFF00FF00;

// A 16 x 16 view box: 4 units red, 8 green, 4 blue from left to right.
std::string ThreeColumnSVG() {
    // With a horizontal cut and margins of 4 on the left and right, the red and blue columns
    // become fixed margins and only the green column stretches.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
           "<rect width=\"4\" height=\"16\" fill=\"#ff0000\"/>"
           "<rect x=\"4\" width=\"8\" height=\"16\" fill=\"#00ff00\"/>"
           "<rect x=\"12\" width=\"4\" height=\"16\" fill=\"#0000ff\"/></svg>";
}

// The same turned a quarter: rows red, green, blue from top to bottom.
std::string ThreeRowSVG() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
           "<rect width=\"16\" height=\"4\" fill=\"#ff0000\"/>"
           "<rect y=\"4\" width=\"16\" height=\"8\" fill=\"#00ff00\"/>"
           "<rect y=\"12\" width=\"16\" height=\"4\" fill=\"#0000ff\"/></svg>";
}

// Wraps the SVG text in a new image; callers often pass `.get()` of the returned temporary, which
// lives only until the end of their statement.
std::unique_ptr<TvxSVGImage> SVG(const std::string& text) {
    auto image = std::make_unique<TvxSVGImage>();
    image->SetSVG(text);
    return image;
}

// A GUI bitmap of the given size, cleared to a single colour, so any pixel read from a copy shows
// the colour.
std::unique_ptr<TvxBitmap> SolidBitmap(int width, int height, tk::TAlphaColor color) {
    auto bitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, width, height);
    bitmap->Clear(color);
    return bitmap;
}

class PictureHelperTest : public ImageKitTest {
  protected:
    void SetUp() override {
        ImageKitTest::SetUp();
        // Both object kinds are initialised after the base setup, before any test creates a helper
        // or a style book.
        InitializeStyleResourceObject();
        InitializePictureHelperObject();
    }
    void TearDown() override {
        // The collections are freed before the base teardown runs.
        Collections.clear();
        ImageKitTest::TearDown();
    }
    // Creates an ownerless collection, kept in Collections until TearDown, holding one SVG item
    // named imageName; helpers find it through `name`.
    TvxImageCollection& AddCollection(const std::string& name, const std::string& imageName,
                                      const std::string& svg) {
        Collections.push_back(std::make_unique<TvxImageCollection>(nullptr));
        TvxImageCollection& collection = *Collections.back();
        collection.SetName(name);
        // Add returns the new item, which receives the name that helpers use as ImageName.
        collection.Items().Add(SVG(svg).get())->SetName(imageName);
        return collection;
    }
    // "ic_light" with the image in red, "ic_dark" with it in blue.
    void AddColorCollections(const std::string& imageName) {
        // A 4 x 4 square filled with one colour, so any pixel inside it shows which of the two
        // collections was drawn.
        const auto solid = [](const std::string& fill) {
            return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><rect width=\"4\" "
                   "height=\"4\" "
                   "fill=\"" +
                   fill + "\"/></svg>";
        };
        AddCollection("ic_light", imageName, solid("#ff0000"));
        AddCollection("ic_dark", imageName, solid("#0000ff"));
    }
    // Gives the helper an own image that holds only this SVG, passed through a
    // TvxImageCollectionImage that exists only during this call.
    static void SetOwnSVG(TvxPictureHelper& helper, const std::string& svg) {
        TvxImageCollectionImage image(nullptr);
        image.SetSVGImage(SVG(svg).get());
        helper.SetImage(&image);
    }

    // Keeps every collection made by AddCollection or by a test alive until TearDown; tests that
    // need to free them early call clear().
    std::vector<std::unique_ptr<TvxImageCollection>> Collections;
};

// ---- sizes

struct SizeCase {
    // Width and Height are the requested size, where 0 means that side is not given; ExpectedWidth
    // and ExpectedHeight are the size the bitmap must have.
    const char* Name;
    int Width, Height;
    TvxSvgCutFlag Cut;
    int ExpectedWidth, ExpectedHeight;
};

class PictureSizeTest : public PictureHelperTest, public testing::WithParamInterface<SizeCase> {};

// The 20 x 10 picture keeps its 2:1 aspect: a height of 30 alone gives 60 x 30, a 40 x 40 box fits
// to 40 x 20, and 10 x 30 fits to 10 x 5; with a horizontal cut the requested 40 x 40 is kept as
// it is.
TEST_P(PictureSizeTest, RequestedSizeFollowsTheAspect) {
    const SizeCase& c = GetParam();
    TvxPictureHelper helper;
    SetOwnSVG(helper, RedBlueSVG()); // 20 x 10
    helper.SetSVGCutFlag(c.Cut);
    TvxBitmap* bitmap = helper.GetCachedBitmap(c.Width, c.Height);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), c.ExpectedWidth);
    EXPECT_EQ(bitmap->Height(), c.ExpectedHeight);
}

// A width of 1 << 20 and a negative size both still give a bitmap, but an empty 0 x 0 one; the
// lambda uses each case's Name as the test name.
INSTANTIATE_TEST_SUITE_P(Table, PictureSizeTest,
                         testing::Values(SizeCase{"natural", 0, 0, TvxSvgCutFlag::scfNone, 20, 10},
                                         SizeCase{"heightOnly", 0, 30, TvxSvgCutFlag::scfNone, 60, 30},
                                         SizeCase{"widthOnly", 40, 0, TvxSvgCutFlag::scfNone, 40, 20},
                                         SizeCase{"fittedIntoSquare", 40, 40, TvxSvgCutFlag::scfNone, 40, 20},
                                         SizeCase{"fittedIntoTall", 10, 30, TvxSvgCutFlag::scfNone, 10, 5},
                                         SizeCase{"sameAspect", 60, 30, TvxSvgCutFlag::scfNone, 60, 30},
                                         SizeCase{"cutKeepsBoth", 40, 40, TvxSvgCutFlag::scfHorz, 40, 40},
                                         SizeCase{"tooLarge", 1 << 20, 0, TvxSvgCutFlag::scfNone, 0, 0},
                                         SizeCase{"negative", -8, -8, TvxSvgCutFlag::scfNone, 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// With no picture the helper is invalid, 0 wide and transparent; a 7 x 3 bitmap gives that size,
// and a later own SVG takes over with its 20 x 10.
TEST_F(PictureHelperTest, OwnSizeAndValidityFollowThePicture) {
    TvxPictureHelper helper;
    EXPECT_FALSE(helper.Valid());
    EXPECT_EQ(helper.Width(), 0);
    EXPECT_TRUE(helper.Transparent());
    auto bitmap = SolidBitmap(7, 3, Red);
    TvxImageCollectionImage image(nullptr);
    image.SetBitmap(bitmap.get());
    helper.SetImage(&image);
    EXPECT_TRUE(helper.Valid());
    EXPECT_EQ(helper.Width(), 7);
    EXPECT_EQ(helper.Height(), 3);
    SetOwnSVG(helper, RedBlueSVG()); // an SVG goes before a bitmap
    EXPECT_EQ(helper.Width(), 20);
    EXPECT_EQ(helper.Height(), 10);
}

// With no picture map, the 2 x 2 bitmap is scaled to fill the requested size as a bitmap separate
// from GetBitmap(), red in every corner and in the middle.
TEST_F(PictureHelperTest, BitmapWithoutMapIsAResizedCopyAndKeepsTheRequestedSize) {
    TvxPictureHelper helper;
    auto bitmap = SolidBitmap(2, 2, Red);
    TvxImageCollectionImage image(nullptr);
    image.SetBitmap(bitmap.get());
    helper.SetImage(&image);
    TvxBitmap* cached = helper.GetCachedBitmap(10, 10);
    ASSERT_TRUE(cached);
    EXPECT_NE(cached, helper.GetBitmap());
    EXPECT_EQ(cached->Width(), 10);
    EXPECT_EQ(cached->Height(), 10);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {9, 9}, {5, 2}})
        EXPECT_EQ(cached->Pixel(x, y), Red) << x << "," << y;
    cached = helper.GetCachedBitmap(40, 10); // not fitted: only SVGs keep their aspect
    EXPECT_EQ(cached->Width(), 40);
    EXPECT_EQ(cached->Height(), 10);
}

TEST_F(PictureHelperTest, ShapesDrawThroughTheShapeEnginesFit) {
    TvxPictureHelper helper;
    TvxImageCollectionImage image(nullptr);
    // A shape drawn at any size, built from XML by the test support.
    image.SetShape(ShapeFromXML(TriangleShapeXML()));
    helper.SetImage(&image);
    ASSERT_TRUE(helper.GetShape());
    // The shape's own size: 96 x 96 pixels.
    EXPECT_EQ(helper.Width(), 96);
    TvxPictureCache cache;
    // Drawn into a caller's cache at 24 x 12: the shape is fitted into the 12 x 12 square centred
    // at x 6 to 18, so x 2 lies outside it, and (16, 10) lies inside the square but is clear.
    TvxBitmap* bitmap = helper.GetCachedBitmap(cache, 24, 12);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 24);
    // Fitted into 12 x 12 and centred: the triangle's corner at the square's top-left.
    EXPECT_EQ(bitmap->Pixel(8, 2) >> 24, 0xFFu);
    EXPECT_EQ(bitmap->Pixel(2, 6), Clear);
    EXPECT_EQ(bitmap->Pixel(16, 10), Clear);
}

// Unlike an image, a helper takes the pictures drawn at any size before a bitmap: an SVG, then a
// shape, then a bitmap, each kind from its own image before the named collection's.
TEST_F(PictureHelperTest, PicturesOfAnySizeGoBeforeABitmapWhereverEachIs) {
    TvxImageCollectionImage own(nullptr);
    own.SetBitmap(SolidBitmap(7, 3, Red).get());
    TvxPictureHelper helper;
    helper.SetImage(&own);
    EXPECT_EQ(helper.Width(), 7);
    // A collection named ic_kinds holding the triangle shape as "pic"; once the helper names it,
    // the shape wins over the own bitmap and the width becomes 96.
    Collections.push_back(std::make_unique<TvxImageCollection>(nullptr));
    Collections.back()->SetName("ic_kinds");
    Collections.back()->Items().Add(ShapeFromXML(TriangleShapeXML()))->SetName("pic");
    helper.SetImageCollectionName("ic_kinds");
    helper.SetImageName("pic");
    EXPECT_EQ(helper.Width(), 96); // the collection's shape before the own bitmap
    TvxBitmap* drawn = helper.GetCachedBitmap(24, 24);
    ASSERT_TRUE(drawn);
    // At 24 x 24 the shape fills the whole square: the top-left area is opaque and the
    // bottom-right corner is clear.
    EXPECT_EQ(drawn->Pixel(4, 4) >> 24, 0xFFu);
    EXPECT_EQ(drawn->Pixel(20, 20), Clear);
    // The own image now also holds an SVG, which goes before the collection's shape: 20 wide, with
    // pixel (15, 5) blue.
    own.SetSVGImage(SVG(RedBlueSVG()).get());
    helper.SetImage(&own);
    EXPECT_EQ(helper.Width(), 20);
    drawn = helper.GetCachedBitmap(20, 10);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->Pixel(15, 5), Blue);
}

// ---- cache

TEST_F(PictureHelperTest, SameSizeWithoutChangeReusesTheBitmap) {
    TvxPictureHelper helper;
    // Asking again at 20 x 10, or for height 10 alone (which the 2:1 aspect makes 20 x 10),
    // returns the very same bitmap.
    SetOwnSVG(helper, RedBlueSVG());
    TvxBitmap* first = helper.GetCachedBitmap(20, 10);
    EXPECT_EQ(helper.GetCachedBitmap(20, 10), first);
    EXPECT_EQ(helper.GetCachedBitmap(0, 10), first); // the same size reached otherwise

    TvxPictureCache own;
    // A caller's own cache gets its own bitmap, stored in own.Bitmap, separate from the helper's
    // and reused on the next equal request.
    TvxBitmap* mine = helper.GetCachedBitmap(own, 20, 10);
    EXPECT_EQ(mine, own.Bitmap.get());
    EXPECT_NE(mine, first);
    EXPECT_EQ(helper.GetCachedBitmap(own, 20, 10), mine);
}

// One helper of the style book serves many controls, and a colour switch hands a control the other
// colour's helper: a cache is only ever reused for what drew it.
TEST_F(PictureHelperTest, CallersCachesAreReusedOnlyForTheirHelperStateAndColour) {
    // Two caches are filled by the same helper, both red under the light look.
    AddColorCollections("dot");
    TvxPictureHelper shared;
    shared.SetImageCollectionName("ic_<active_color>");
    shared.SetImageName("dot");
    TvxPictureCache first, second;
    EXPECT_EQ(shared.GetCachedBitmap(first, 4, 4)->Pixel(1, 1), Red);
    EXPECT_EQ(shared.GetCachedBitmap(second, 4, 4)->Pixel(1, 1), Red);
    // The switch to dark sends no message; each cache must see on its own that it is out of date,
    // `second` too, even though `first` has just been redrawn for dark.
    SetInterfaceColor(TvxInterfaceColorType::icDark);
    EXPECT_EQ(shared.GetCachedBitmap(first, 4, 4)->Pixel(1, 1), Blue);
    EXPECT_EQ(shared.GetCachedBitmap(second, 4, 4)->Pixel(1, 1), Blue); // not taken as up to date

    TvxPictureHelper other; // its own picture, at the same size
    TvxImageCollectionImage image(nullptr);
    auto green = SolidBitmap(4, 4, Green);
    image.SetBitmap(green.get());
    other.SetImage(&image);
    // Another helper drew green into `first` at the same 4 x 4; `shared` must notice that it did
    // not draw that bitmap and redraw it blue.
    EXPECT_EQ(other.GetCachedBitmap(first, 4, 4)->Pixel(1, 1), Green);
    EXPECT_EQ(shared.GetCachedBitmap(first, 4, 4)->Pixel(1, 1), Blue);

    // While nothing changes the cache is reused; changing the collection name to ic_light makes
    // the same request redraw in red.
    TvxBitmap* kept = shared.GetCachedBitmap(first, 4, 4);
    EXPECT_EQ(shared.GetCachedBitmap(first, 4, 4), kept);
    shared.SetImageCollectionName("ic_light"); // a change of the helper outdates its callers' caches
    EXPECT_EQ(shared.GetCachedBitmap(first, 4, 4)->Pixel(1, 1), Red);
}

TEST_F(PictureHelperTest, EveryKindOfChangeClearsTheCacheAndTellsTheOwner) {
    TvxImageCollection& collection = AddCollection("ic_test", "arrow", RedBlueSVG());
    TvxPictureHelper helper;
    int changes = 0;
    // Every OnChange must come from the helper itself; the two setter calls below give the first
    // two changes.
    helper.OnChange = [&](tk::TPersistent* sender) {
        EXPECT_EQ(sender, &helper);
        ++changes;
    };
    helper.SetImageCollectionName("ic_test");
    helper.SetImageName("arrow");
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(helper.GetCachedBitmap(20, 10));

    // Each change must drop the cached bitmap; all except ClearCache also raise exactly one
    // OnChange, which brings the count to 2 + 5 = 7.
    const std::vector<std::pair<const char*, std::function<void()>>> changesToMake = {
        {"cut flag", [&] { helper.SetSVGCutFlag(TvxSvgCutFlag::scfVert); }},
        {"picture map", [&] { helper.PictureMap()->SetLeft(3); }},
        {"own image", [&] { SetOwnSVG(helper, RedBlueSVG()); }},
        {"collection name again", [&] { helper.SetImageCollectionName("ic_test"); }},
        {"collection content", [&] { collection.Items().Add(SVG(RedBlueSVG()).get()); }},
        {"clear", [&] { helper.ClearCache(); }}};
    for (const auto& [name, change] : changesToMake) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(helper.GetCachedBitmap(20, 10));
        const int before = changes;
        change();
        EXPECT_EQ(changes - before, std::string(name) == "clear" ? 0 : 1);
        // The cache went: the next request builds a new bitmap (checked without comparing addresses,
        // which the allocator may hand out again).
        EXPECT_EQ(helper.GetCachedBitmap(0, 0)->Width(), 20);
    }
    // Setting the cut flag and the image name to the values they already hold leaves the count at
    // 7.
    helper.SetSVGCutFlag(TvxSvgCutFlag::scfVert); // unchanged: no news
    helper.SetImageName("arrow");
    EXPECT_EQ(changes, 7);
}

TEST_F(PictureHelperTest, ActiveColorNameSelectsTheCollectionAndRebuildsTheCache) {
    AddColorCollections("arrow");
    TvxPictureHelper helper;
    // The placeholder is replaced by the current look's name: ic_light (Collections[0]) while
    // light, ic_dark (Collections[1]) after the switch.
    helper.SetImageCollectionName("ic_<active_color>");
    helper.SetImageName("arrow");
    EXPECT_EQ(helper.GetSVGImage(), Collections[0]->GetSVG("arrow"));
    TvxPictureCache cache;
    // Drawn into a caller's cache, so the request at the same 8 x 8 after the switch shows whether
    // that cache was rebuilt.
    EXPECT_EQ(helper.GetCachedBitmap(cache, 8, 8)->Pixel(4, 4), Red);

    SetInterfaceColor(TvxInterfaceColorType::icDark); // no message: the name alone tells
    EXPECT_EQ(helper.GetSVGImage(), Collections[1]->GetSVG("arrow"));
    EXPECT_EQ(helper.GetCachedBitmap(cache, 8, 8)->Pixel(4, 4), Blue); // same size, rebuilt

    helper.SetImageCollectionName("ic_<ACTIVE_COLOR>"); // the placeholder is case-sensitive
    EXPECT_EQ(helper.GetSVGImage(), nullptr);
    helper.SetImageCollectionName("<active_color>");
    EXPECT_EQ(helper.GetSVGImage(), nullptr);
}

// Bound through the placeholder, the helper hears changes to both ic_light and ic_dark but not to
// ic_plain, so the count is 2; bound to ic_plain it hears only that one, so the count is 1.
TEST_F(PictureHelperTest, ChangesOfTheCollectionsOfBothColoursReachTheHelper) {
    TvxImageCollection& light = AddCollection("ic_light", "arrow", RedBlueSVG());
    TvxImageCollection& dark = AddCollection("ic_dark", "arrow", RedBlueSVG());
    TvxImageCollection& plain = AddCollection("ic_plain", "arrow", RedBlueSVG());
    TvxPictureHelper helper;
    int changes = 0;
    helper.OnChange = [&](tk::TPersistent*) { ++changes; };
    // Setting the name raises its own change, which is why the count is reset after each
    // rebinding.
    helper.SetImageCollectionName("ic_<active_color>");
    changes = 0;
    light.Items().Add(SVG(RedBlueSVG()).get());
    dark.Items().Add(SVG(RedBlueSVG()).get());
    plain.Items().Add(SVG(RedBlueSVG()).get());
    EXPECT_EQ(changes, 2);
    helper.SetImageCollectionName("ic_plain"); // no longer for the colour collections
    changes = 0;
    dark.Items().Add(SVG(RedBlueSVG()).get());
    plain.Items().Add(SVG(RedBlueSVG()).get());
    EXPECT_EQ(changes, 1);
}

// A collection that does not exist gives nullptr and empties the caller's cache; a collection
// added later without the image name still leaves the helper invalid.
TEST_F(PictureHelperTest, MissingPictureGivesNothingAndFreesTheCallersCache) {
    TvxPictureHelper helper;
    helper.SetImageCollectionName("ic_none");
    helper.SetImageName("arrow");
    TvxPictureCache cache;
    cache.Bitmap = SolidBitmap(3, 3, Red);
    EXPECT_EQ(helper.GetCachedBitmap(cache, 10, 10), nullptr);
    EXPECT_EQ(cache.Bitmap, nullptr);
    AddCollection("ic_none", "other", RedBlueSVG());
    EXPECT_FALSE(helper.Valid());
    EXPECT_EQ(helper.GetCachedBitmap(0, 0), nullptr);
}

// ---- nine-slice

struct CutCase {
    // Map holds the four margins as Left, Top, Right, Bottom in view-box units; Width and Height
    // are the drawn size.
    const char* Name;
    std::string Svg;
    TvxSvgCutFlag Cut;
    tk::TRect Map;
    int Width, Height;
    // Probes along the stretched axis (the other coordinate in the middle): position, colour.
    std::vector<std::pair<int, tk::TAlphaColor>> Probes;
};

class PictureCutTest : public PictureHelperTest, public testing::WithParamInterface<CutCase> {};

TEST_P(PictureCutTest, MarginsKeepTheirSizeAndTheMiddleStretches) {
    const CutCase& c = GetParam();
    TvxPictureHelper helper;
    SetOwnSVG(helper, c.Svg);
    helper.SetSVGCutFlag(c.Cut);
    helper.PictureMap()->SetLeft(c.Map.Left);
    helper.PictureMap()->SetTop(c.Map.Top);
    helper.PictureMap()->SetRight(c.Map.Right);
    helper.PictureMap()->SetBottom(c.Map.Bottom);
    TvxBitmap* bitmap = helper.GetCachedBitmap(c.Width, c.Height);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->Width(), c.Width);
    ASSERT_EQ(bitmap->Height(), c.Height);
    // Probes run along x at half the height for a horizontal cut, and along y at half the width
    // otherwise.
    const bool horizontal = c.Cut == TvxSvgCutFlag::scfHorz;
    for (const auto& [at, colour] : c.Probes) {
        // Horizontal: margins of 4 at a factor of 2 cover x 0 to 7 and 92 to 99, so 7 is red, 10
        // to 89 green and 92 blue. Without a map the square picture fits into 32 x 32 at x 34 to
        // 65: 33 clear, 40 red (34 to 41), 50 green (42 to 57), 60 blue (58 to 65).
        const int x = horizontal ? at : c.Width / 2, y = horizontal ? c.Height / 2 : at;
        EXPECT_EQ(bitmap->Pixel(x, y), colour) << x << "," << y;
    }
}

// 16 x 16 drawn at 32 x 32 (factor 2): margins 4 become 8, the middle 16 pixels stretch to 84.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureCutTest,
    testing::Values(
        CutCase{"horizontal",
                ThreeColumnSVG(),
                TvxSvgCutFlag::scfHorz,
                tk::TRect(4, 0, 4, 0),
                100,
                32,
                {{0, Red}, {7, Red}, {10, Green}, {50, Green}, {89, Green}, {92, Blue}, {99, Blue}}},
        CutCase{"vertical",
                ThreeRowSVG(),
                TvxSvgCutFlag::scfVert,
                tk::TRect(0, 4, 0, 4),
                32,
                100,
                {{0, Red}, {7, Red}, {10, Green}, {50, Green}, {89, Green}, {92, Blue}, {99, Blue}}},
        // without a map the picture is drawn straight into the size, centred in its aspect
        CutCase{"noMap",
                ThreeColumnSVG(),
                TvxSvgCutFlag::scfHorz,
                tk::TRect(0, 0, 0, 0),
                100,
                32,
                {{0, Clear}, {33, Clear}, {40, Red}, {50, Green}, {60, Blue}, {99, Clear}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PictureHelperTest, BitmapIsCutWithTheMapAsSet) {
    // The 6 x 2 source is red at x 0 to 1, green at 2 to 3 and blue at 4 to 5; margins of 2 keep
    // the outer columns at x 0 to 1 and 28 to 29 of the 30-wide result, and the green middle
    // stretches over x 2 to 27.
    auto source = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, 6, 2);
    source->Clear(Green);
    tk::TCanvas& canvas = source->Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.ClearRect(tk::TRectF(0, 0, 2, 2), Red);
    canvas.ClearRect(tk::TRectF(4, 0, 6, 2), Blue);
    canvas.EndScene();
    TvxPictureHelper helper;
    TvxImageCollectionImage image(nullptr);
    image.SetBitmap(source.get());
    helper.SetImage(&image);
    helper.PictureMap()->SetLeft(2);
    helper.PictureMap()->SetRight(2);
    TvxBitmap* cut = helper.GetCachedBitmap(30, 2);
    ASSERT_TRUE(cut);
    for (const auto& [x, colour] : std::vector<std::pair<int, tk::TAlphaColor>>{
             {0, Red}, {1, Red}, {4, Green}, {15, Green}, {25, Green}, {28, Blue}, {29, Blue}})
        EXPECT_EQ(cut->Pixel(x, 1), colour) << x;
}

TEST_F(PictureHelperTest, MarginsThatDoNotFitThePictureDrawNothingOutsideIt) {
    auto source = SolidBitmap(4, 4, Red);
    // Margins larger than the 4 x 4 source, a negative left margin and a bottom margin of 5 each
    // leave the 10 x 10 destination fully transparent.
    for (const tk::TRect& sides : {tk::TRect(6, 6, 6, 6), tk::TRect(-3, 0, 0, 0), tk::TRect(0, 0, 0, 5)}) {
        auto dest = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, 10, 10);
        TvxPictureHelper::CutBitmap(*dest, *source, sides);
        EXPECT_TRUE(AllTransparent(*dest)) << sides.Left << " " << sides.Top << " " << sides.Bottom;
    }
}

// ---- persistent base, borders and the helper variants

TEST(PersistentTest, UpdatesBatchChangesAndUnbalancedEndRaises) {
    // A change made while no handler is set is not kept, not even inside an update. Nested updates
    // hold changes back until the outermost EndUpdate, which reports them once. One EndUpdate too
    // many throws "LockCount < 0" and leaves the count at -1.
    TvxPersistent persistent;
    persistent.Changed(); // no handler: nothing remembered
    int changes = 0;
    persistent.BeginUpdate();
    persistent.Changed();
    persistent.OnChange = [&](tk::TPersistent* sender) {
        EXPECT_EQ(sender, &persistent);
        ++changes;
    };
    persistent.EndUpdate();
    EXPECT_EQ(changes, 0);

    persistent.BeginUpdate();
    persistent.BeginUpdate();
    persistent.Changed();
    persistent.Changed(&persistent);
    persistent.EndUpdate();
    EXPECT_EQ(changes, 0);
    persistent.EndUpdate();
    EXPECT_EQ(changes, 1);
    persistent.Changed();
    EXPECT_EQ(changes, 2);
    try {
        persistent.EndUpdate();
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "LockCount < 0");
    }
    EXPECT_EQ(persistent.LockCount(), -1); // not restored
}

TEST(BordersTest, AssignTellsOnlyWhenDifferentAndScalingIsQuiet) {
    // Assign raises OnChange only when the values differ, so the second Assign of the same source
    // adds none.
    TvxBorders source, dest;
    int changes = 0;
    dest.OnChange = [&](tk::TPersistent*) { ++changes; };
    source.SetLeft(3);
    source.SetBottom(5);
    dest.Assign(&source);
    EXPECT_EQ(dest.Rect(), tk::TRect(3, 0, 0, 5));
    dest.Assign(&source);
    EXPECT_EQ(changes, 1);
    // Scales by 3/2 and rounds halves to even: 3 * 3 / 2 = 4.5 gives 4, and 5 * 3 / 2 = 7.5 gives
    // 8; with a second argument of 0 the values stay, and neither call raises OnChange.
    dest.ChangeScale(3, 2); // 4.5 and 7.5, halves to even
    EXPECT_EQ(dest.Rect(), tk::TRect(4, 0, 0, 8));
    dest.ChangeScale(3, 0);
    EXPECT_EQ(dest.Rect(), tk::TRect(4, 0, 0, 8));
    EXPECT_EQ(changes, 1);
    tk::TBounds foreign;
    EXPECT_THROW(dest.Assign(&foreign), EConvertError);
}

TEST_F(PictureHelperTest, ScaledHelperTellsOnce) {
    TvxPictureHelperBD helper;
    helper.Borders()->SetLeft(2);
    helper.SetDefaultHeight(20);
    int changes = 0;
    helper.OnChange = [&](tk::TPersistent*) { ++changes; };
    // Scales the border (2 to 3) and the default height (20 to 30) but reports them as a single
    // OnChange call.
    helper.ChangeScale(3, 2);
    EXPECT_EQ(helper.Borders()->Left(), 3);
    EXPECT_EQ(helper.DefaultHeight(), 30);
    EXPECT_EQ(changes, 1);
    TvxPictureHelperTC text;
    EXPECT_EQ(text.TextColor(), TColor(0xFF000008));
}

struct RectCase {
    tk::TRectF Rect;
    bool Stretch;
    int PictureWidth, PictureHeight;
    tk::TRectF Expected;
};

class BitmapRectTest : public testing::TestWithParam<RectCase> {};

// With Stretch the picture is fitted into Rect and centred: 20 x 10 into 100 x 100 gives y 25 to
// 75, and 40 x 20 into 10 x 10 gives y 12.5 to 17.5. Without Stretch the result is the picture's
// own size at the origin, whatever Rect is; a picture 0 wide gives an empty rectangle at Rect's
// centre.
TEST_P(BitmapRectTest, FittedAndCentredOrTheOwnSize) {
    const RectCase& c = GetParam();
    EXPECT_EQ(TvxPictureHelperBS::GetBitmapRect(c.Rect, c.Stretch, c.PictureWidth, c.PictureHeight),
              c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, BitmapRectTest,
                         testing::Values(RectCase{{0, 0, 100, 50}, true, 20, 10, {0, 0, 100, 50}},
                                         RectCase{{0, 0, 100, 100}, true, 20, 10, {0, 25, 100, 75}},
                                         RectCase{{10, 10, 20, 20}, true, 40, 20, {10, 12.5f, 20, 17.5f}},
                                         RectCase{{10, 10, 110, 110}, false, 20, 10, {0, 0, 20, 10}},
                                         RectCase{{0, 0, 10, 10}, true, 0, 10, {5, 5, 5, 5}}));

// Without ScaleSize the result is the picture's own 20 x 10; with it, 100 x 100 minus 10 on each
// side leaves 80 x 80, where the 20 x 10 picture fits as 80 x 40 centred at y 30 to 70.
TEST_F(PictureHelperTest, BitmapRectOfTheHelperUsesItsBordersWhenScaling) {
    TvxPictureHelperBS helper;
    SetOwnSVG(helper, RedBlueSVG());
    helper.Borders()->SetRect(10, 10, 10, 10);
    EXPECT_EQ(helper.GetBitmapRect(tk::TRectF(0, 0, 100, 100)), tk::TRectF(0, 0, 20, 10));
    helper.SetScaleSize(true);
    EXPECT_EQ(helper.GetBitmapRect(tk::TRectF(0, 0, 100, 100)), tk::TRectF(10, 30, 90, 70));
}

// Assign copies the names, map, cut flag, scaling and borders, and gives the copy its own SVG
// object with the same text.
TEST_F(PictureHelperTest, AssignCopiesNamesMapCutAndImage) {
    TvxPictureHelperBS source;
    SetOwnSVG(source, RedBlueSVG());
    source.SetImageCollectionName("ic_<active_color>");
    source.SetImageName("arrow");
    source.PictureMap()->SetRight(4);
    source.SetSVGCutFlag(TvxSvgCutFlag::scfHorz);
    source.SetScaleSize(true);
    source.Borders()->SetRect(1, 2, 3, 4);

    TvxPictureHelperBS copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.ImageCollectionName(), "ic_<active_color>");
    EXPECT_EQ(copy.ImageName(), "arrow");
    EXPECT_EQ(copy.PictureMap()->Rect(), tk::TRect(0, 0, 4, 0));
    EXPECT_EQ(copy.SVGCutFlag(), TvxSvgCutFlag::scfHorz);
    ASSERT_TRUE(copy.GetSVGImage());
    EXPECT_NE(copy.GetSVGImage(), source.GetSVGImage());
    EXPECT_EQ(copy.GetSVGImage()->SVG(), RedBlueSVG());
    EXPECT_TRUE(copy.ScaleSize());
    EXPECT_EQ(copy.Borders()->Rect(), tk::TRectF(1, 2, 3, 4));

    TvxPictureHelper plain; // a plain helper takes the common part only
    // A plain helper takes only the part it shares with the BS helper; a TBounds source throws
    // EConvertError.
    plain.Assign(&source);
    EXPECT_EQ(plain.ImageName(), "arrow");
    tk::TBounds foreign;
    EXPECT_THROW(plain.Assign(&foreign), EConvertError);
}

// ---- picture resources of the style book

const char* const PictureBook = R"(
object resources: TLayout
  StyleName = '_vx.resources'
  object images: TLayout
    StyleName = 'images'
    object search: TLayout
      StyleName = 'vx.search.img'
      object dark: TLayout
        StyleName = 'dark'
        object normal: TvxPictureHelperObject
          PictureHelper.ImageCollectionName = 'ic_dark'
          PictureHelper.ImageName = 'search'
        end
        object hot: TvxPictureHelperObject
          PictureHelper.ImageCollectionName = 'ic_dark'
          PictureHelper.ImageName = 'search.hot'
          PictureHelper.SVGCutFlag = scfHorz
          PictureHelper.PictureMap.Left = 4
        end
      end
      object light: TLayout
        StyleName = 'light'
        object normal: TvxPictureHelperObject
          PictureHelper.ImageCollectionName = 'ic_light'
          PictureHelper.ImageName = 'search'
        end
      end
    end
    object alias: TvxStyleResourceObject
      StyleName = 'vx.alias.img'
      StyleLookup = 'vx.search.img'
    end
    object unnamed: TvxPictureHelperObject
    end
  end
end
)";

// The lookup takes the current look's layout under the resource, then the child styled as the
// state. Light has only "normal", so "hot" ends there; in dark, "hotdown" ends on "hot". The alias
// redirects through its own style name, which is no state, so it ends on "normal".
TEST_F(PictureHelperTest, PictureResourcesResolveByColourThenState) {
    tk::TStyleBook book(nullptr);
    book.LoadFromText(PictureBook);
    struct Case {
        TvxInterfaceColorType Color;
        std::string Lookup, State, Collection, Image;
    };
    const Case cases[] = {
        {TvxInterfaceColorType::icLight, "vx.search.img", "hot", "ic_light", "search"},
        {TvxInterfaceColorType::icDark, "vx.search.img", "hot", "ic_dark", "search.hot"},
        {TvxInterfaceColorType::icDark, "vx.search.img", "hotdown", "ic_dark", "search.hot"},
        {TvxInterfaceColorType::icDark, "vx.search.img", "normal", "ic_dark", "search"},
        // the redirection resolves for its own style name, which is no state: "normal"
        {TvxInterfaceColorType::icDark, "vx.alias.img", "hot", "ic_dark", "search"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lookup + " " + c.State);
        SetInterfaceColor(c.Color);
        BroadcastInterfaceColorChanged();
        TvxStyleResource resource;
        resource.SetStyleLookup(c.Lookup);
        resource.SetStyleState(c.State);
        TvxPictureHelper* picture = resource.PictureHelper();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->ImageCollectionName(), c.Collection);
        EXPECT_EQ(picture->ImageName(), c.Image);
        // A picture resource gives a picture helper but no brush, and its colour reads 0.
        EXPECT_EQ(resource.Brush(), nullptr);
        EXPECT_EQ(resource.Color(), 0u);
    }
    auto* hot =
        dynamic_cast<TvxPictureHelperObject*>(TvxStyleResource::FindResourceForState("vx.search.img", "hot"));
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->PictureHelper()->SVGCutFlag(), TvxSvgCutFlag::scfHorz);
    EXPECT_EQ(hot->PictureHelper()->PictureMap()->Left(), 4);
    EXPECT_EQ(hot->StyleName(), "hot");
    // A picture named by its component name stays out of the pool, even right under "images".
    EXPECT_EQ(tk::TStyleResourcePool::Find("unnamed"), nullptr);
}

TEST_F(PictureHelperTest, PictureObjectCopiesWithItsHelper) {
    TvxPictureHelperObject original(nullptr);
    SetOwnSVG(*original.PictureHelper(), RedBlueSVG());
    original.PictureHelper()->SetImageName("arrow");
    original.PictureHelper()->PictureMap()->SetTop(2);
    // The clone must be a TvxPictureHelperObject whose helper carries the name, the map and an own
    // SVG 20 wide.
    std::unique_ptr<tk::TFmxObject> copy(original.Clone(nullptr));
    auto* picture = dynamic_cast<TvxPictureHelperObject*>(copy.get());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->PictureHelper()->ImageName(), "arrow");
    EXPECT_EQ(picture->PictureHelper()->PictureMap()->Top(), 2);
    ASSERT_TRUE(picture->PictureHelper()->GetSVGImage());
    EXPECT_EQ(picture->PictureHelper()->Width(), 20);
}

// ---- lifetime (the sanitizer build watches these)

TEST_F(PictureHelperTest, CollectionAndHelperMayGoInEitherOrder) {
    // If the helper is freed first, later changes to its collection must not reach it. If the
    // collection is freed first, the helper becomes invalid and its next request gives nullptr.
    TvxImageCollection& collection = AddCollection("ic_life", "arrow", RedBlueSVG());
    {
        TvxPictureHelper helper;
        helper.SetImageCollectionName("ic_life");
        helper.SetImageName("arrow");
        ASSERT_TRUE(helper.GetCachedBitmap(20, 10));
    }
    collection.Items().Add(SVG(RedBlueSVG()).get()); // the freed helper's link is not called

    TvxPictureHelper helper;
    helper.SetImageCollectionName("ic_life");
    helper.SetImageName("arrow");
    TvxBitmap* cached = helper.GetCachedBitmap(20, 10);
    ASSERT_TRUE(cached);
    Collections.clear();
    EXPECT_FALSE(helper.Valid());
    EXPECT_EQ(helper.GetCachedBitmap(20, 10), nullptr);
}

} // namespace
} // namespace vx
