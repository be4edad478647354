/*
 * Tests for the kit's glyph and for the glyph a button takes from its style. The fixture extends
 * the button fixture: it clears the form's fill and registers a collection "test_icons" with one
 * picture, "redblue", built from the shared SVG. Each test attaches that picture by collection and
 * item name through a picture helper, or gives its own bitmap. It then checks visibility and
 * change notifications, or paints the form at a scale and probes device pixels. Glyphs added in a
 * loop are deleted at the end of each pass, so cases do not overlap in the shot.
 */
#include "uikit/VXctrl.Glyph.FMX.h"

#include "ButtonTestSupport.h"
#include "UikitTestSupport.h"
#include "uikit/VX.ImageList.h"
#include "uikit/VX.InterfaceColor.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// Builds an owned image from SVG text.
std::unique_ptr<TvxSVGImage> SVG(const std::string& text) {
    auto image = std::make_unique<TvxSVGImage>();
    image->SetSVG(text);
    return image;
}

// Red and blue halves (the collections' "redblue", 20 x 10) in a form on the test clock.
struct GlyphFixture : ButtonFixture {
    void SetUp() override {
        ButtonFixture::SetUp();
        InitializeImageList();
        Form->Fill()->SetKind(TBrushKind::None); // pictures on a clear background
        Collection = std::make_unique<TvxImageCollection>(nullptr);
        Collection->SetName("test_icons");
        Collection->Items().Add(SVG(RedBlueSVG()).get())->SetName("redblue");
    }
    // The button fixture is torn down before the collection is dropped and the image list
    // finalised.
    void TearDown() override {
        ButtonFixture::TearDown();
        Collection.reset();
        FinalizeImageList();
    }
    // The form's fill is cleared again on each add, keeping pixels outside the glyph transparent.
    TvxGlyph* AddGlyph(float x, float y, float w, float h) {
        Form->Fill()->SetKind(TBrushKind::None);
        return AddChild<TvxGlyph>(Form.get(), {x, y, w, h});
    }
    // The names must match the ones `SetUp` gave the collection and its item.
    static void ShowRedBlue(TvxPictureHelper& helper) {
        helper.SetImageCollectionName("test_icons");
        helper.SetImageName("redblue");
    }
    // Paints at `scale` device pixels per form unit, so form coordinates are multiplied by `scale`
    // when probing.
    std::unique_ptr<TBitmap> Shot(float scale) {
        auto shot = std::make_unique<TBitmap>();
        Form->PaintTo(*shot, scale);
        return shot;
    }
    std::unique_ptr<TvxImageCollection> Collection;
};

} // namespace

// With auto-hide, visibility follows content at once, so it is checked before any request. Without
// auto-hide, only the later requests are checked. An explicit hide always wins.
TEST_F(GlyphFixture, AutoHideShowsTheGlyphOnlyWithSomethingToShow) {
    struct TCase {
        const char* Name;
        bool AutoHide;
        bool OwnBitmap, Picture;
        bool Visible;
    };
    const TCase cases[] = {
        {"empty", true, false, false, false},
        {"own bitmap", true, true, false, true},
        {"collection picture", true, false, true, true},
        {"empty without auto-hide", false, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvxGlyph* glyph = AddGlyph(0, 0, 16, 16);
        glyph->SetAutoHide(c.AutoHide);
        if (c.OwnBitmap) glyph->Bitmap()->SetSize(4, 4);
        if (c.Picture) ShowRedBlue(*glyph->PictureHelper());
        if (c.AutoHide) {
            EXPECT_EQ(glyph->Visible(), c.Visible);
        }
        glyph->SetVisible(true);
        EXPECT_EQ(glyph->Visible(), c.Visible) << "a request to show does not show an empty glyph";
        glyph->SetVisible(false);
        EXPECT_FALSE(glyph->Visible()) << "a request to hide is honoured";
        delete glyph;
    }
}

// Three phases: attaching the picture, batching name changes inside an update, and the collection
// itself gaining the missing name.
TEST_F(GlyphFixture, PictureComingAndGoingToldOnceAndUpdatesBatch) {
    TvxGlyph* glyph = AddGlyph(0, 0, 16, 16);
    int told = 0;
    glyph->OnChanged = [&](TFmxObject*) { ++told; };
    EXPECT_FALSE(glyph->Visible());
    ShowRedBlue(*glyph->PictureHelper());
    EXPECT_TRUE(glyph->Visible());
    EXPECT_TRUE(glyph->BitmapExists());
    const int afterShow = told;
    EXPECT_GE(afterShow, 1);

    // Inside `BeginUpdate`/`EndUpdate` no `OnChanged` fires and `IsChanged` holds the pending
    // change. The end delivers one notification for the last state, "missing", which the
    // collection lacks, so the auto-hidden glyph goes.
    told = 0;
    glyph->BeginUpdate();
    glyph->PictureHelper()->SetImageName("missing");
    glyph->PictureHelper()->SetImageName("redblue");
    glyph->PictureHelper()->SetImageName("missing");
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(glyph->IsChanged());
    glyph->EndUpdate();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(glyph->Visible()) << "the picture is gone";

    told = 0;
    // Nothing is called on the glyph here: it learns of the new "missing" item from the collection
    // and shows again.
    Collection->Items().Add(SVG(RedBlueSVG()).get())->SetName("missing"); // the collection tells
    EXPECT_GE(told, 1);
    EXPECT_TRUE(glyph->Visible());
}

// Worked numbers: unstretched, the 30-wide glyph at 10 centres the 20-wide picture at 15..35, so
// red is 15..24 and blue 25..34; at 2x these double to 30..49 and 50..69. Stretched into 40 units
// at 10, red is 10..29 and blue 30..49, and at 2x 20..59 and 60..99.
TEST_F(GlyphFixture, CollectionPictureDrawnAtTheTargetsPixelSize) {
    struct TCase {
        float Scale;
        bool Stretch;
        TRectF Glyph;       // in the form
        int RedFrom, RedTo; // device columns of the red half, on the picture's middle row
        int BlueTo;
    };
    // The picture is 20 x 10; unstretched it keeps that size centred in the glyph.
    const TCase cases[] = {
        {1, false, TRectF(10, 10, 40, 30), 15, 24, 34},
        {2, false, TRectF(10, 10, 40, 30), 30, 49, 69},
        {1, true, TRectF(10, 10, 50, 30), 10, 29, 49},
        {2, true, TRectF(10, 10, 50, 30), 20, 59, 99},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.Scale << (c.Stretch ? " stretched" : ""));
        TvxGlyph* glyph = AddGlyph(c.Glyph.Left, c.Glyph.Top, c.Glyph.Width(), c.Glyph.Height());
        glyph->SetStretch(c.Stretch);
        ShowRedBlue(*glyph->PictureHelper());
        const auto shotBitmap = Shot(c.Scale);
        const TBitmap& shot = *shotBitmap;
        // Form row 20 is the middle of a glyph spanning 10..30 vertically, scaled to device rows.
        const int row = int(20 * c.Scale);
        // Pixel 0,0 lies outside every glyph, so it gives the clear background.
        const TAlphaColor background = shot.Pixel(0, 0);
        EXPECT_EQ(shot.Pixel(c.RedFrom - 1, row), background);
        EXPECT_EQ(shot.Pixel(c.RedFrom, row), Red);
        EXPECT_EQ(shot.Pixel(c.RedTo, row), Red);
        EXPECT_EQ(shot.Pixel(c.RedTo + 1, row), Blue) << "a crisp edge: no blended column";
        EXPECT_EQ(shot.Pixel(c.BlueTo, row), Blue);
        EXPECT_EQ(shot.Pixel(c.BlueTo + 1, row), background);
        delete glyph;
    }
}

TEST_F(GlyphFixture, OwnBitmapMapsOneToOneOnDevicePixels) {
    // A 32 x 32 checkerboard in a 16 x 16 glyph: at 2x every bitmap pixel is one device pixel.
    TvxGlyph* glyph = AddGlyph(10, 10, 16, 16);
    // A write-mapped 32 x 32 bitmap: white where x+y is odd, black where it is even.
    TBitmap checker(32, 32);
    TBitmapData data;
    ASSERT_TRUE(checker.Map(TMapAccess::Write, data));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            data.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    checker.Unmap(data);
    glyph->SetBitmap(&checker);
    ASSERT_TRUE(glyph->Visible());
    const auto shotBitmap = Shot(2);
    const TBitmap& shot = *shotBitmap;
    // The glyph's form origin 10,10 is device pixel 20,20 at scale 2.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(shot.Pixel(20 + x, 20 + y), (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

// The holder's opacity of 0.5 reaches the glyph, so the red pixel at 12,15 has alpha near 0.5 x
// 255, about 128, with 2 of slack for rounding.
TEST_F(GlyphFixture, GlyphDrawsAtItsAbsoluteOpacity) {
    auto* holder = AddChild<TLayout>(Form.get(), {0, 0, 100, 50});
    holder->SetOpacity(0.5f);
    auto* glyph = AddChild<TvxGlyph>(holder, {10, 10, 20, 10}, Form.get());
    ShowRedBlue(*glyph->PictureHelper());
    const auto shotBitmap = Shot(1);
    const TBitmap& shot = *shotBitmap;
    EXPECT_NEAR(int(shot.Pixel(12, 15) >> 24), 128, 2);
}

// A zero width, a zero height, or both, with stretching on: the 2x shot stays fully transparent.
TEST_F(GlyphFixture, ZeroSizedGlyphAndStretchedIntoNothingDrawNothing) {
    for (TSizeF size : {TSizeF(0, 0), TSizeF(0, 20), TSizeF(30, 0)}) {
        TvxGlyph* glyph = AddGlyph(10, 10, size.cx, size.cy);
        glyph->SetStretch(true);
        ShowRedBlue(*glyph->PictureHelper());
        EXPECT_TRUE(AllTransparent(*Shot(2)));
        delete glyph;
    }
}

// ---------------------------------------------------------------- the button's glyph

TEST_F(GlyphFixture, ButtonHandsItsPictureToTheStylesGlyph) {
    // With no text and no picture, the style's glyph is hidden, reports 0 x 0, and the text object
    // is hidden too.
    TvxButton* button = AddButton(10, 10, "");
    ASSERT_TRUE(button->Glyph());
    EXPECT_FALSE(button->Glyph()->Visible());
    EXPECT_EQ(button->GlyphDims(), (TPoint{0, 0}));
    TText* text = button->TextObject();
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->Visible()) << "an empty text takes no room";

    ShowRedBlue(*button->PictureHelper());
    EXPECT_TRUE(button->Glyph()->Visible());
    EXPECT_EQ(button->GlyphDims(), (TPoint{20, 10}));
    EXPECT_EQ(button->Glyph()->Width(), 20) << "sized to the picture (its height follows the layout)";
    button->SetText("Export");
    EXPECT_TRUE(text->Visible());
    EXPECT_GT(button->LayoutWidth(), 20);

    // The picture survives a new style: the fresh glyph gets it again.
    button->NeedStyleLookup();
    button->ApplyStyleLookup();
    ASSERT_TRUE(button->Glyph());
    EXPECT_TRUE(button->Glyph()->Visible());
    const auto shotBitmap = Shot(2);
    const TBitmap& shot = *shotBitmap;
    const TRectF glyph = button->Glyph()->AbsoluteRect();
    const int middle = int(std::round((glyph.Top + glyph.Bottom))); // device row at 2x
    // Probes 2 device pixels inside each edge, clear of any blending at the border.
    EXPECT_EQ(shot.Pixel(int(glyph.Left * 2) + 2, middle), Red);
    EXPECT_EQ(shot.Pixel(int(glyph.Right * 2) - 2, middle), Blue);
}

// The main layout's size is read once, after the text and picture are set. Each alignment except
// centre/centre leaves `Align` at None and places the layout by position. The 0.51 tolerance
// allows the rounding to whole units, as in the centred row (40-h)/2. Centre on both axes switches
// to `Align` Center.
TEST_F(GlyphFixture, ButtonLayoutFollowsTheTextAlignment) {
    struct TCase {
        TTextAlign Horz, Vert;
        float X, Y; // of the main layout, in a 200 x 40 button without padding
    };
    TvxButton* button = AddButton(0, 0, "Go");
    button->SetBounds(0, 0, 200, 40);
    ShowRedBlue(*button->PictureHelper());
    TvxStyledLayout* layout = button->LayoutMain();
    ASSERT_TRUE(layout);
    const float w = layout->Width(), h = layout->Height();
    const TCase cases[] = {
        {TTextAlign::Leading, TTextAlign::Leading, 0, 0},
        {TTextAlign::Trailing, TTextAlign::Trailing, 200 - w, 40 - h},
        {TTextAlign::Leading, TTextAlign::Center, 0, std::round((40 - h) / 2)},
    };
    for (const TCase& c : cases) {
        button->TextSettings()->SetHorzAlign(c.Horz);
        button->TextSettings()->SetVertAlign(c.Vert);
        EXPECT_EQ(layout->Align(), TAlignLayout::None);
        EXPECT_NEAR(layout->Position()->X(), c.X, 0.51f);
        EXPECT_NEAR(layout->Position()->Y(), c.Y, 0.51f);
    }
    button->TextSettings()->SetHorzAlign(TTextAlign::Center);
    button->TextSettings()->SetVertAlign(TTextAlign::Center);
    EXPECT_EQ(layout->Align(), TAlignLayout::Center);
}

// The picture and text are given while the button has no parent, and so no form to style it. The
// style is applied only after joining the form, and both must still show.
TEST_F(GlyphFixture, PictureGivenBeforeTheButtonJoinsAFormShowsOnceStyled) {
    auto* button = new TvxButton(Form.get());
    ShowRedBlue(*button->PictureHelper());
    button->SetText("Later");
    button->SetParent(Form.get());
    button->ApplyStyleLookup();
    ASSERT_TRUE(button->Glyph()) << "the style was not looked up before the form could give it";
    EXPECT_TRUE(button->Glyph()->Visible());
    EXPECT_EQ(button->GlyphDims(), (TPoint{20, 10}));
    ASSERT_TRUE(button->TextObject());
    EXPECT_EQ(button->TextObject()->Text(), "Later");
}
