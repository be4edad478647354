/*
 * Tests image collections whose items hold an SVG, a bitmap or a shape: looking items up by name,
 * measuring and rendering them, and saving and loading them as bytes. Other tests cover the global
 * collection list, its change links and its unique names. Each fixture test gets a fresh global
 * list from SetUp and drops it in TearDown. StoredItem writes stream bytes by hand in the layout
 * these tests feed to LoadFromStream, and the bad-data cases corrupt single fields of it.
 */
#include "ShapeImageTestSupport.h"
#include "uikit/VX.ImageList.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace vx::test;

// 30 x 10 pixels.
std::string ThreeToOneSVG() {
    // Width 30 over height 10 gives the aspect ratio 3.0 that the tests expect of an image built
    // from it.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"10\"><rect width=\"30\" "
           "height=\"10\" fill=\"#ff0000\"/></svg>";
}

// SetUp creates the global collection list and TearDown destroys it, so names and change links
// registered by one test never reach the next.
class ImageListTest : public testing::Test {
  protected:
    void SetUp() override { InitializeImageList(); }
    void TearDown() override { FinalizeImageList(); }

    // Items keep copies of what they are given, so the returned image only has to live through the
    // Add call, which lets tests pass the pointer of a temporary.
    static std::unique_ptr<TvxSVGImage> SVG(const std::string& text) {
        auto image = std::make_unique<TvxSVGImage>();
        image->SetSVG(text);
        return image;
    }
    // The whole bitmap is one colour, so any pixel a render test reads shows that colour after
    // stretching.
    static std::unique_ptr<TvxBitmap> Bitmap(int width, int height, tk::TAlphaColor color) {
        auto bitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, width, height);
        bitmap->Clear(color);
        return bitmap;
    }
    static IvxShapePtr Triangle() { return ShapeFromXML(TriangleShapeXML()); }
};

// An item's own name is matched ignoring case, so "question" finds "QUESTION". FindImageCollection
// on the global list needs the exact collection name, so "IC_MSGDLG" finds nothing.
TEST_F(ImageListTest, ItemsAreNamedByIndexAndFoundByNameIgnoringCase) {
    TvxImageCollection collection(nullptr);
    collection.SetName("ic_msgdlg");
    auto svg = SVG(RedBlueSVG());
    collection.Items().Add(svg.get());
    collection.Items().Add(svg.get())->SetName("QUESTION");
    EXPECT_EQ(collection.Items().Items(0)->Name(), "Image0");
    EXPECT_EQ(collection.Items().Items(0)->DisplayName(), "Image0");
    EXPECT_EQ(collection.GetSVG("question"), collection.Items().Items(1)->Image().SVGImage());
    EXPECT_EQ(collection.GetSVG("nothing"), nullptr);
    EXPECT_EQ(ImageCollectionList()->FindImageCollection("ic_msgdlg"), &collection);
    EXPECT_EQ(ImageCollectionList()->FindImageCollection("IC_MSGDLG"), nullptr);
}

// Three items share the name in different case. Each Get call returns the first match that holds
// its kind: the bitmap at index 0, and for SVG index 2, since the unparsable text at index 1 is
// passed over. No item holds a shape, so GetShape gives null.
TEST_F(ImageListTest, SearchSkipsItemsWithoutTheWantedKind) {
    TvxImageCollection collection(nullptr);
    auto bitmap = Bitmap(4, 2, Red);
    auto svg = SVG(RedBlueSVG());
    collection.Items().Add(bitmap.get())->SetName("warning");
    collection.Items().Add(SVG("not svg").get())->SetName("warning");
    collection.Items().Add(svg.get())->SetName("Warning");
    EXPECT_EQ(collection.GetSVG("warning"), collection.Items().Items(2)->Image().SVGImage());
    EXPECT_EQ(collection.GetBitmap("warning"), collection.Items().Items(0)->Image().Bitmap());
    EXPECT_EQ(collection.GetShape("warning"), nullptr);
}

TEST_F(ImageListTest, AddInsertReplaceDelete) {
    TvxImageCollection collection(nullptr);
    auto& items = collection.Items();
    auto svg = SVG(RedBlueSVG());
    auto bitmap = Bitmap(3, 3, Blue);
    items.Add(svg.get());
    items.Add(bitmap.get());
    TvxImageCollectionItem* shapeItem = items.Insert(0, Triangle());
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.IndexOf(shapeItem), 0);
    // The automatic name counts the items present at insertion (two), not the position, so the
    // item at index 0 is "Image2".
    EXPECT_EQ(shapeItem->Name(), "Image2");
    EXPECT_TRUE(shapeItem->Image().GetShape());
    // The image holds copies, never the given objects.
    EXPECT_NE(items.Items(1)->Image().SVGImage(), svg.get());
    EXPECT_NE(items.Items(2)->Image().Bitmap(), bitmap.get());
    // SetItems copies item 2's name and bitmap onto item 0, which becomes "Image1" while item 2
    // stays.
    items.SetItems(0, items.Items(2));
    EXPECT_EQ(items.Items(0)->Name(), "Image1");
    EXPECT_TRUE(items.Items(0)->Image().GetBitmap());
    // Index 7 is past the three items, so the assignment does nothing; Items answers null for
    // indices outside 0..Count-1 on either side.
    items.SetItems(7, items.Items(2));
    EXPECT_EQ(items.Items(7), nullptr);
    EXPECT_EQ(items.Items(-1), nullptr);
    // This removes the object shapeItem points to (now holding the bitmap). IndexOf then gives -1,
    // and the SVG item "Image0" moves to index 0.
    items.Delete(0);
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.IndexOf(shapeItem), -1);
    EXPECT_EQ(items.Items(0)->Name(), "Image0");
    items.Items(0)->Image().Clear();
    EXPECT_FALSE(items.Items(0)->Image().Valid());
    tk::TBitmap foreign;
    // Assign takes only the collection's own kinds; a plain toolkit bitmap raises EConvertError.
    EXPECT_THROW(items.Items(0)->Assign(&foreign), EConvertError);
}

TEST_F(ImageListTest, AspectRatioByKind) {
    TvxImageCollection collection(nullptr);
    auto svg = SVG(RedBlueSVG());
    auto bitmap = Bitmap(3, 4, Blue);
    collection.Items().Add(svg.get());
    collection.Items().Add(bitmap.get());
    collection.Items().Add(SVGShape(ThreeToOneSVG()));
    collection.Items().Add(SVG("").get());
    // Width over height for each kind: the support SVG gives 2.0, the 3x4 bitmap 3/4 = 0.75, and
    // the 30x10 SVG shape 3.0.
    EXPECT_DOUBLE_EQ(collection.Items().Items(0)->AspectRatio(), 2.0);
    EXPECT_DOUBLE_EQ(collection.Items().Items(1)->AspectRatio(), 0.75);
    EXPECT_DOUBLE_EQ(collection.Items().Items(2)->AspectRatio(), 3.0);
    // An empty image counts as square.
    EXPECT_DOUBLE_EQ(collection.Items().Items(3)->AspectRatio(), 1.0);
}

TEST_F(ImageListTest, RenderByKindAndSize) {
    TvxImageCollection collection(nullptr);
    auto svg = SVG(RedBlueSVG());
    auto bitmap = Bitmap(2, 2, Blue);
    auto& items = collection.Items();
    items.Add(svg.get());
    items.Add(bitmap.get());
    items.Add(Triangle());
    items.Add();
    tk::TBitmap target;
    // The 2:1 SVG fills 40x20 exactly; pixel (5,10) lies in its left half, which is red.
    items.Items(0)->RenderToBitmap(target, 40, 20);
    EXPECT_EQ(target.Pixel(5, 10), Red);
    // A bitmap is stretched to the requested size, so the 2x2 blue source fills all of 8x4, corner
    // (7,3) included.
    items.Items(1)->RenderToBitmap(target, 8, 4);
    EXPECT_EQ(target.Width(), 8);
    EXPECT_EQ(target.Pixel(7, 3), Blue);
    items.Items(0)->RenderToBitmap(target, 0, 16);
    EXPECT_EQ(target.Width(), 0);
    // A negative width, or a side above MaxPictureSize, leaves the target empty rather than sized.
    items.Items(1)->RenderToBitmap(target, -3, 16);
    EXPECT_TRUE(target.IsEmpty());
    items.Items(1)->RenderToBitmap(target, 5, MaxPictureSize + 1);
    EXPECT_TRUE(target.IsEmpty());
    // A shape is fitted into the cleared target: the triangle above the falling diagonal.
    target.Clear(Red);
    items.Items(2)->RenderToBitmap(target, 24, 24);
    EXPECT_EQ(target.Width(), 24);
    // Shifting by 24 keeps the alpha byte. The upper-left corner is covered by the triangle, and
    // the lower-right corner comes back Clear, so the red fill was erased, not drawn over.
    EXPECT_EQ(target.Pixel(4, 4) >> 24, 0xFFu);
    EXPECT_EQ(target.Pixel(20, 20), Clear);
    // Without content the target stays as it is.
    items.Items(3)->RenderToBitmap(target, 9, 9);
    EXPECT_EQ(target.Width(), 24);
}

TEST_F(ImageListTest, StoredDataRoundTripsByteForByte) {
    TvxImageCollection collection(nullptr);
    auto svg = SVG(RedBlueSVG() + "\r\n");
    auto bitmap = Bitmap(5, 3, 0x80FF8000);
    collection.Items().Add(svg.get())->SetName("error");
    collection.Items().Add(bitmap.get())->SetName("information");
    collection.Items().Add(SVGShape())->SetName("warning");
    collection.Items().Add(Triangle())->SetName("question");
    collection.Items().Add()->SetName("empty");
    TBytesStream first;
    collection.SaveToStream(first);

    TvxImageCollection loaded(nullptr);
    // The stream is rewound so the load starts at the first byte written.
    first.SetPosition(0);
    loaded.LoadFromStream(first);
    ASSERT_EQ(loaded.Items().Count(), 5);
    // The trailing CRLF comes back unchanged, so the SVG text is stored as given.
    EXPECT_EQ(loaded.GetSVG("error")->SVG(), RedBlueSVG() + "\r\n");
    EXPECT_EQ(loaded.GetBitmap("information")->Bits(), collection.GetBitmap("information")->Bits());
    EXPECT_EQ(ShapeToXML(loaded.GetShape("warning")), SVGShapeXML());
    EXPECT_EQ(ShapeToXML(loaded.GetShape("question")), ShapeToXML(Triangle()));
    EXPECT_FALSE(loaded.Items().Items(4)->Image().Valid());
    TBytesStream second;
    loaded.SaveToStream(second);
    // Saving the loaded copy gives the same bytes, so loading keeps everything the writer stores,
    // the empty item included.
    EXPECT_EQ(second.Bytes(), first.Bytes());
}

// An image holding every kind: stored in the order SVG, bitmap, shape, and measured and drawn by the
// first of them present.
TEST_F(ImageListTest, SeveralKindsAreStoredInOrderAndTheFirstPresentIsDrawn) {
    TvxImageCollectionImage image(nullptr);
    image.SetShape(SVGShape(ThreeToOneSVG()));
    image.SetBitmap(Bitmap(3, 4, Blue).get());
    image.SetSVGImage(SVG(RedBlueSVG()).get());
    // The order is fixed (SVG, Bitmap, Shape) even though the shape was set first.
    const auto properties = image.StoredProperties();
    std::vector<std::string> names;
    for (const auto& [name, data] : properties)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"SVG", "Bitmap", "Shape"}));
    TvxImageCollectionImage loaded(nullptr);
    // Feeding each stored pair back through ReadStoredProperty rebuilds an image whose stored
    // properties compare equal.
    for (const auto& [name, data] : properties)
        loaded.ReadStoredProperty(name, data);
    EXPECT_EQ(loaded.StoredProperties(), properties);

    tk::TBitmap target;
    EXPECT_DOUBLE_EQ(image.AspectRatio(), 2.0);
    image.RenderToBitmap(target, 20, 10);
    EXPECT_EQ(target.Pixel(15, 5), Blue); // the SVG's right half
    // Removing the SVG makes the bitmap the first kind present, so both measuring and drawing
    // switch to it.
    image.SetSVGImage(nullptr);
    EXPECT_DOUBLE_EQ(image.AspectRatio(), 0.75);
    image.RenderToBitmap(target, 20, 10);
    EXPECT_EQ(target.Pixel(15, 5), Blue); // the bitmap stretched
    EXPECT_EQ(target.Pixel(5, 5), Blue);
    image.SetBitmap(nullptr);
    EXPECT_DOUBLE_EQ(image.AspectRatio(), 3.0);
    image.RenderToBitmap(target, 30, 10);
    EXPECT_EQ(target.Pixel(15, 5), Red); // the shape
}

// Writes count, then one entry: a 32-bit name length and the name, a 32-bit property count, and
// for each property a 32-bit name length, the name, a 64-bit data length and the data. For name
// "abc" the name length sits at offset 4, the property count at 11, and with property "SVG" the
// data length starts at 22. The count may claim more entries than are written.
TBytes StoredItem(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties,
                  uint32_t count) {
    TBytesStream stream;
    auto u32 = [&](uint32_t v) { stream.WriteBuffer(&v, 4); };
    u32(count);
    u32(uint32_t(name.size()));
    stream.WriteBuffer(name.data(), int64_t(name.size()));
    u32(uint32_t(properties.size()));
    for (const auto& [property, data] : properties) {
        u32(uint32_t(property.size()));
        stream.WriteBuffer(property.data(), int64_t(property.size()));
        const uint64_t length = data.size();
        stream.WriteBuffer(&length, 8);
        stream.WriteBuffer(data.data(), int64_t(data.size()));
    }
    return stream.Bytes();
}

// A UTF-8 byte order mark ahead of the shape XML is dropped before parsing, so the result matches
// the plain triangle.
TEST_F(ImageListTest, ShapeTextLosesItsByteOrderMark) {
    TvxImageCollection collection(nullptr);
    TBytesStream stream(StoredItem("s", {{"Shape", "\xEF\xBB\xBF" + TriangleShapeXML()}}, 1));
    collection.LoadFromStream(stream);
    ASSERT_TRUE(collection.GetShape("s"));
    EXPECT_EQ(ShapeToXML(collection.GetShape("s")), ShapeToXML(Triangle()));
}

// name becomes the test's suffix; message is a substring the error text must contain.
struct BadDataCase {
    const char* name;
    TBytes data;
    const char* message;
};

class ImageListBadDataTest : public testing::TestWithParam<BadDataCase> {};

// Overwrites the four bytes at offset at, to corrupt one length or count field of StoredItem's
// output.
TBytes WithLength(TBytes bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
}

// NameBeyondData reports the entry name as empty because the name was never read. SecondEntry
// claims two entries but holds one, so entry 1 fails on its name length. PropertyBeyondData
// overwrites the first four bytes of the 64-bit data length.
INSTANTIATE_TEST_SUITE_P(
    Data, ImageListBadDataTest,
    testing::Values(
        BadDataCase{"Nothing", {}, "item count needs 4 bytes, 0 are left"},
        BadDataCase{"CountBeyondData", StoredItem("a", {}, 1000000), "1000000 items cannot fit"},
        BadDataCase{"NameBeyondData", WithLength(StoredItem("abc", {}, 1), 4, 0x7FFFFFFF),
                    "entry 0 \"\": name is 2147483647 bytes long"},
        BadDataCase{"PropertyCount", WithLength(StoredItem("abc", {}, 1), 11, 99),
                    "entry 0 \"abc\": 99 properties"},
        BadDataCase{"UnknownProperty", StoredItem("abc", {{"Foo", "x"}}, 1),
                    "entry 0 \"abc\": property \"Foo\": unknown property"},
        BadDataCase{"PropertyBeyondData", WithLength(StoredItem("abc", {{"SVG", "<svg/>"}}, 1), 22, 1000),
                    "entry 0 \"abc\": property data needs"},
        BadDataCase{"BitmapNotAnImage", StoredItem("pic", {{"Bitmap", "garbage bytes"}}, 1),
                    "entry 0 \"pic\": property \"Bitmap\": bitmap"},
        BadDataCase{"SecondEntry", StoredItem("abcdefghij", {}, 2), "entry 1 \"\": name needs 4 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// This is not an ImageListTest fixture, so it creates and destroys the global list itself. A
// failed load must leave the item added beforehand in place.
TEST_P(ImageListBadDataTest, RaisesNamingTheEntryAndKeepsTheItems) {
    InitializeImageList();
    TvxImageCollection collection(nullptr);
    collection.Items().Add()->SetName("kept");
    TBytesStream stream(GetParam().data);
    try {
        collection.LoadFromStream(stream);
        ADD_FAILURE() << "no exception";
    } catch (const EvxImageCollectionError& e) {
        EXPECT_NE(e.Message().find(GetParam().message), std::string::npos) << e.Message();
    }
    ASSERT_EQ(collection.Items().Count(), 1);
    EXPECT_EQ(collection.Items().Items(0)->Name(), "kept");
    FinalizeImageList();
}

// Every strict prefix of a valid save raises EvxImageCollectionError. Random byte changes must
// either raise that error or load items that render without failing.
TEST_F(ImageListTest, TruncatedAndMutatedDataRaiseOrLoad) {
    TvxImageCollection collection(nullptr);
    collection.Items().Add(SVG(RedBlueSVG()).get())->SetName("svg");
    collection.Items().Add(Bitmap(3, 2, Red).get())->SetName("bitmap");
    collection.Items().Add(Triangle())->SetName("shape");
    TBytesStream good;
    collection.SaveToStream(good);
    const TBytes bytes = good.Bytes();
    TvxImageCollection target(nullptr);
    for (size_t length = 0; length < bytes.size(); ++length) {
        TBytesStream stream(TBytes(bytes.begin(), bytes.begin() + ptrdiff_t(length)));
        EXPECT_THROW(target.LoadFromStream(stream), EvxImageCollectionError) << length;
    }
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator makes the same 400 mutations on every run. Each
    // round changes 1 + round % 4 bytes, from 1 to 4.
    auto next = [&] { return seed = seed * 1103515245 + 12345; };
    for (int round = 0; round < 400; ++round) {
        TBytes mutated = bytes;
        for (int k = 0; k < 1 + round % 4; ++k)
            mutated[next() % mutated.size()] = uint8_t(next() >> 16);
        TBytesStream stream(mutated);
        try {
            target.LoadFromStream(stream);
        } catch (const EvxImageCollectionError&) {
            continue;
        }
        for (int i = 0; i < target.Items().Count(); ++i) {
            tk::TBitmap bitmap;
            target.Items().Items(i)->RenderToBitmap(bitmap, 12, 12);
        }
    }
}

TEST_F(ImageListTest, TruncatedSVGRendersNothing) {
    const std::string svg = RedBlueSVG();
    // Prefixes grow by 7 bytes and stop short of the full text. None of them parses, so each image
    // stays Empty and draws nothing but transparent pixels.
    for (size_t length = 0; length + 1 < svg.size(); length += 7) {
        TvxSVGImage image;
        image.SetSVG(svg.substr(0, length));
        tk::TBitmap bitmap;
        image.RenderToBitmap(bitmap, 8, 8, true);
        EXPECT_TRUE(image.Empty()) << length;
        EXPECT_TRUE(AllTransparent(bitmap)) << length;
    }
}

// The link is registered under another case of the name before the collection exists. It hears the
// naming, an item added, an item renamed, and the destruction with a null sender. The destroyed
// collection leaves the list empty.
TEST_F(ImageListTest, ChangeLinksHearTheirCollectionsName) {
    std::vector<TvxImageCollection*> senders;
    TvxImageCollectionChangeLink link;
    link.OnChange = [&](TvxImageCollection* sender) { senders.push_back(sender); };
    ImageCollectionList()->RegisterChanges("IC_MSGDLG", &link);
    auto collection = std::make_unique<TvxImageCollection>(nullptr);
    TvxImageCollection* raw = collection.get();
    collection->SetName("ic_msgdlg");
    ASSERT_EQ(senders, std::vector<TvxImageCollection*>{raw});
    collection->Items().Add(SVG(RedBlueSVG()).get());
    EXPECT_EQ(senders.size(), 2u);
    collection->Items().Items(0)->SetName("error");
    EXPECT_EQ(senders.size(), 3u);
    collection.reset();
    EXPECT_EQ(senders.back(), nullptr);
    EXPECT_EQ(senders.size(), 4u);
    EXPECT_EQ(ImageCollectionList()->Count(), 0);
}

TEST_F(ImageListTest, DestroyedLinksAreUnregistered) {
    TvxImageCollection collection(nullptr);
    collection.SetName("icons");
    int calls = 0;
    TvxImageCollection* lastSender = nullptr;
    TvxImageCollectionChangeLink* destroyed = nullptr;
    TvxImageCollectionChangeLink* linkAddress = nullptr;
    {
        TvxImageCollectionChangeLink link;
        linkAddress = &link;
        link.OnChange = [&](TvxImageCollection* sender) {
            ++calls;
            lastSender = sender;
        };
        link.OnDestroy = [&](TvxImageCollectionChangeLink* gone) { destroyed = gone; };
        // Registering the same link twice still yields one call per change.
        ImageCollectionList()->RegisterChanges("icons", &link);
        ImageCollectionList()->RegisterChanges("icons", &link);
        collection.Items().Add();
        EXPECT_EQ(calls, 1);
        link.Sender = &collection;
        // Change calls OnChange with the link's Sender.
        link.Change();
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(lastSender, &collection);
    }
    // Destroying the link reports its own address to OnDestroy and unregisters it, so the later
    // Add calls nobody.
    EXPECT_EQ(destroyed, linkAddress);
    collection.Items().Add();
    EXPECT_EQ(calls, 2);
}

TEST_F(ImageListTest, NamesAreUniqueAcrossCollections) {
    TvxImageCollection first(nullptr), second(nullptr);
    first.SetName("one");
    second.SetName("two");
    // Setting the name a collection already has is accepted. Taking another collection's name
    // raises EComponentError and keeps the old name.
    second.SetName("two");
    EXPECT_THROW(second.SetName("one"), tk::EComponentError);
    EXPECT_EQ(second.Name(), "two");
    EXPECT_EQ(ImageCollectionList()->GetImageCollectionNames(), (std::vector<std::string>{"one", "two"}));
}

// After FinalizeImageList, naming, adding to and destroying a collection leave the list alone; the
// re-created list starts with no collections.
TEST_F(ImageListTest, CollectionsOutlivingTheListSkipIt) {
    auto collection = std::make_unique<TvxImageCollection>(nullptr);
    FinalizeImageList();
    collection->SetName("late");
    collection->Items().Add();
    collection.reset();
    InitializeImageList();
    EXPECT_EQ(ImageCollectionList()->Count(), 0);
}

} // namespace
} // namespace vx
