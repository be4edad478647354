// Shape images of image collections with the shape engine the kit installs: stored, loaded and drawn by
// the picture helper; stored texts the engine cannot read are kept as they came and draw nothing, and
// the collection's other images load all the same.

#include "ShapeImageTestSupport.h"
#include "runtime/Base64.h"
#include "tests/support/ExternalRefSVG.h"
#include "tests/support/FileOpenWatch.h"
#include "tests/support/NestedXML.h"
#include "tests/support/TempDir.h"
#include "uikit/VX.ImageList.h"
#include "uikit/VX.PictureHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vx {
namespace {

using namespace vx::test;

using TStoredProperties = std::vector<std::pair<std::string, std::string>>;

// The stored form of the items, each a name with its properties.
TBytes StoredItems(const std::vector<std::pair<std::string, TStoredProperties>>& items) {
    // Writes raw native-order integers: an item count, then for each item a u32-length-prefixed
    // name, a property count, and for each property a prefixed name followed by a u64 data length
    // and the data. One item "s" with an empty "Shape" makes 4+4+1+4+4+5+8 = 30 bytes.
    TBytesStream stream;
    auto u32 = [&](uint32_t v) { stream.WriteBuffer(&v, 4); };
    auto text = [&](const std::string& s) {
        u32(uint32_t(s.size()));
        stream.WriteBuffer(s.data(), int64_t(s.size()));
    };
    u32(uint32_t(items.size()));
    for (const auto& [name, properties] : items) {
        text(name);
        u32(uint32_t(properties.size()));
        for (const auto& [property, data] : properties) {
            text(property);
            const uint64_t length = data.size();
            stream.WriteBuffer(&length, 8);
            stream.WriteBuffer(data.data(), int64_t(data.size()));
        }
    }
    return stream.Bytes();
}

// Serialises the whole collection into bytes, both for reloading and for comparing two saves.
TBytes Saved(const TvxImageCollection& collection) {
    TBytesStream stream;
    collection.SaveToStream(stream);
    return stream.Bytes();
}

void Load(TvxImageCollection& collection, const TBytes& bytes) {
    TBytesStream stream(bytes);
    collection.LoadFromStream(stream);
}

// Wraps raw document bytes, base64-encoded, in an SVGShape element, so that any bytes can reach
// the SVG reader.
std::string SVGShapeOfBytes(const std::string& bytes) {
    return ShapeXMLOf("<SVGShape><svgstreamb64>" + EncodeBase64(TBytes(bytes.begin(), bytes.end())) +
                      "</svgstreamb64></SVGShape>");
}

class ShapeImageCollectionTest : public ImageKitTest {
  protected:
    // A collection of an SVG image, the stored shape text and a DrawingML shape, loaded from its stored
    // form; every image drawn by the collection and by a picture helper.
    void LoadBetweenGoodImages(TvxImageCollection& collection, const std::string& shapeText) {
        // The picture helper finds the collection by this name.
        collection.SetName("ic_hostile");
        // The item under test sits between two valid images, so the checks show that its
        // neighbours load regardless.
        Load(collection, StoredItems({{"before", {{"SVG", RedBlueSVG()}}},
                                      {"hostile", {{"Shape", shapeText}}},
                                      {"after", {{"Shape", TriangleShapeXML()}}}}));
        ASSERT_EQ(collection.Items().Count(), 3);
        EXPECT_TRUE(collection.GetSVG("before"));
        EXPECT_TRUE(collection.GetShape("after"));
        TvxPictureHelper helper;
        helper.SetImageCollectionName("ic_hostile");
        // Each image is drawn directly and through the helper at 16 x 16; nothing about the
        // drawings is checked, the loop only has to finish, including for the middle item.
        for (int i = 0; i < 3; ++i) {
            tk::TBitmap bitmap;
            collection.Items().Items(i)->RenderToBitmap(bitmap, 16, 16);
            helper.SetImageName(collection.Items().Items(i)->Name());
            helper.GetCachedBitmap(16, 16);
        }
    }
};

TEST_F(ShapeImageCollectionTest, SavedLoadedAndDrawnByThePictureHelperAt1xAnd2x) {
    TvxImageCollection original(nullptr);
    original.Items().Add(ShapeFromXML(TriangleShapeXML()))->SetName("triangle");
    original.Items().Add(SVGShape())->SetName("redblue");
    const TBytes first = Saved(original);

    TvxImageCollection loaded(nullptr);
    loaded.SetName("ic_shapes");
    Load(loaded, first);
    TvxPictureHelper helper;
    helper.SetImageCollectionName("ic_shapes");
    // At scale 2 every size and sample point doubles, so the triangle is requested at 32 x 32 and
    // sampled at (6, 6) and (26, 26).
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        helper.SetImageName("triangle");
        TvxBitmap* triangle = helper.GetCachedBitmap(16 * scale, 16 * scale);
        ASSERT_TRUE(triangle);
        EXPECT_EQ(triangle->Width(), 16 * scale);
        // Only the alpha byte is compared, so the triangle's fill colour does not matter; the
        // opposite corner must be fully clear.
        EXPECT_EQ(triangle->Pixel(3 * scale, 3 * scale) >> 24, 0xFFu);
        EXPECT_EQ(triangle->Pixel(13 * scale, 13 * scale), Clear);
        helper.SetImageName("redblue");
        TvxBitmap* redBlue = helper.GetCachedBitmap(20 * scale, 10 * scale);
        ASSERT_TRUE(redBlue);
        EXPECT_EQ(redBlue->Pixel(5 * scale, 5 * scale), Red);
        EXPECT_EQ(redBlue->Pixel(15 * scale, 5 * scale), Blue);
    }
    // Saving the loaded copy must reproduce the first save byte for byte.
    EXPECT_EQ(Saved(loaded), first);
}

// Unread means the engine must reject the text; Either lets the engine read it or not, and the
// unread checks run only when it read nothing.
enum class TReading { Unread, Either };

struct HostileShapeCase {
    const char* name;
    std::string text;
    TReading reading;
};

class ShapeImageCollectionHostileTest : public ShapeImageCollectionTest,
                                        public testing::WithParamInterface<HostileShapeCase> {};

TEST_P(ShapeImageCollectionHostileTest, OtherImagesLoadAndAnUnreadTextIsWrittenBackUnchanged) {
    const HostileShapeCase& c = GetParam();
    TvxImageCollection collection(nullptr);
    LoadBetweenGoodImages(collection, c.text);
    const TvxImageCollectionImage& hostile = collection.Items().Items(1)->Image();
    // Covers every case where no shape came out of the text; the text must then survive untouched
    // as the single stored Shape property.
    if (c.reading == TReading::Unread || !hostile.GetShape()) {
        EXPECT_FALSE(hostile.GetShape());
        EXPECT_FALSE(hostile.Valid());
        EXPECT_EQ(hostile.UnreadShapeXML(), c.text);
        const auto properties = hostile.StoredProperties();
        ASSERT_EQ(properties.size(), 1u);
        EXPECT_EQ(properties[0].first, "Shape");
        EXPECT_EQ(std::string(properties[0].second.begin(), properties[0].second.end()), c.text);
        // Copies keep it too.
        TvxImageCollectionImage copy(nullptr);
        copy.Assign(&hostile);
        EXPECT_EQ(copy.UnreadShapeXML(), c.text);
    }
    // Whichever way the text was read, reloading the save and saving again must give the same
    // bytes.
    const TBytes saved = Saved(collection);
    TvxImageCollection reloaded(nullptr);
    Load(reloaded, saved);
    EXPECT_EQ(Saved(reloaded), saved);
}

// Well formed, but deeper than any document read.
std::string Nested(int depth) {
    return ShapeXMLOf(NestedXML(depth, "<DMLShape/>"));
}

// The case name passed to the last argument becomes each test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShapeImageCollectionHostileTest,
    testing::Values(
        HostileShapeCase{"MalformedXML", "<xml><DMLShape><spPr><custGeom>", TReading::Unread},
        HostileShapeCase{"NotXMLAtAll", "\x01\x02 binary \xff\xfe", TReading::Unread},
        HostileShapeCase{"PresetGeometry",
                         ShapeXMLOf("<DMLShape><spPr><prstGeom prst=\"rect\"/></spPr></DMLShape>"),
                         TReading::Unread},
        HostileShapeCase{"NoGeometry", ShapeXMLOf("<DMLShape/>"), TReading::Unread},
        HostileShapeCase{"BadGuideFormula",
                         ShapeXMLOf("<DMLShape><spPr><custGeom><gdLst><gd name=\"g\" fmla=\"nonsense 1 2\"/>"
                                    "</gdLst><pathLst><path><moveTo><pt x=\"g\" y=\"0\"/></moveTo></path>"
                                    "</pathLst></custGeom></spPr></DMLShape>"),
                         TReading::Either},
        HostileShapeCase{"NotBase64",
                         ShapeXMLOf("<SVGShape><svgstreamb64>*** not base64 ***</svgstreamb64></SVGShape>"),
                         TReading::Unread},
        HostileShapeCase{"Base64OfNoDocument", SVGShapeOfBytes("not an svg document"), TReading::Unread},
        HostileShapeCase{
            "HugeSVGClaimed",
            SVGShapeOfBytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1e9\" height=\"1e9\">"
                            "<rect width=\"1e9\" height=\"1e9\" fill=\"red\"/></svg>"),
            TReading::Either},
        HostileShapeCase{"HugeDrawingMLExtent",
                         ShapeXMLOf("<DMLShape><spPr><xfrm><ext cx=\"9223372036854775807\" cy=\"1\"/></xfrm>"
                                    "<custGeom><pathLst><path w=\"1\" h=\"1\"><moveTo><pt x=\"0\" y=\"0\"/>"
                                    "</moveTo><lnTo><pt x=\"1\" y=\"1\"/></lnTo></path></pathLst></custGeom>"
                                    "</spPr></DMLShape>"),
                         TReading::Either},
        HostileShapeCase{"DeepNesting", Nested(200000), TReading::Unread},
        HostileShapeCase{"NoShapeElement", ShapeXMLOf("<FutureShape><data/></FutureShape>"),
                         TReading::Unread}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeImageCollectionTest, AnSVGShapesExternalReferencesAreNeverOpened) {
    TempDir dir;
    const TExternalRefSVG files = MakeExternalRefSVG(dir);
    const std::string &image = files.Image, &style = files.Style, &svg = files.Svg;
    // The watches start before loading, so any opening of the referenced image or style file
    // during reading or drawing is recorded.
    FileOpenWatch imageWatch(image), styleWatch(style);
    TvxImageCollection collection(nullptr);
    LoadBetweenGoodImages(collection, SVGShapeOfBytes(svg));
    EXPECT_FALSE(imageWatch.Touched());
    EXPECT_FALSE(styleWatch.Touched());
}

TEST_F(ShapeImageCollectionTest, SettingAShapeOrClearingDropsAnUnreadText) {
    TvxImageCollection collection(nullptr);
    Load(collection, StoredItems({{"s", {{"Shape", "\xEF\xBB\xBF<broken"}}}}));
    TvxImageCollectionImage& image = collection.Items().Items(0)->Image();
    // Kept with its byte-order mark, as it was stored.
    EXPECT_EQ(image.UnreadShapeXML(), "\xEF\xBB\xBF<broken");
    // Setting a readable shape replaces the kept text and leaves it empty.
    image.SetShape(ShapeFromXML(TriangleShapeXML()));
    EXPECT_EQ(image.UnreadShapeXML(), "");
    EXPECT_TRUE(image.GetShape());
    // A new load gives the item an unread text again before Clear is tried on it.
    Load(collection, StoredItems({{"s", {{"Shape", "<broken"}}}}));
    collection.Items().Items(0)->Image().Clear();
    EXPECT_TRUE(collection.Items().Items(0)->Image().StoredProperties().empty());
    // An empty text is no shape and nothing to keep.
    Load(collection, StoredItems({{"s", {{"Shape", ""}}}}));
    EXPECT_TRUE(collection.Items().Items(0)->Image().StoredProperties().empty());
}

} // namespace
} // namespace vx
