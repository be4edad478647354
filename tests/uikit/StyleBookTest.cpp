/*
 * Checks the styles that load from the plain section on its own: the scroll box and popup parts,
 * the empty style, and the progress bar's tracks, indicators and marquee runner. It then paints a
 * half-full bar and samples pixels. The fixture registers the toolkit and layout classes, loads
 * only the Plain section into the book, attaches the book to a 240 by 60 form, and frees the form
 * in TearDown before the book goes away with the fixture.
 */
#include "uikit/VX.StyleBook.FMX.h"

#include "StyleBookTestSupport.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// Passed to LoadStyleBook to choose which sections load; here only the plain one.
constexpr TvxStyleBookSection PlainSection[] = {TvxStyleBookSection::Plain};

struct PlainStyleFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        InitializeLayouts();
        LoadStyleBook(Book, PlainSection);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({240, 60});
    }
    void TearDown() override { Form.reset(); }
    // Adds a progress bar with the given value and applies the progress bar style before
    // returning, so the bar already holds its style parts when a test paints it.
    TProgressBar* AddProgressBar(float value) {
        auto* bar = AddChild<TProgressBar>(Form.get(), {10, 10, 200, 20});
        bar->SetStyleLookup("vx.progressbar.style");
        bar->SetValue(value);
        bar->ApplyStyleLookup();
        return bar;
    }
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
};

} // namespace

TEST_F(PlainStyleFixture, ScrollBoxAndPopupStylesHaveTheirPartsInPlace) {
    const TStylePart parts[] = {
        {"vx.scrollbox.style", "background", nullptr, "TLayout"},
        {"vx.scrollbox.style", "hscrollbar", "background", "TScrollBar"},
        {"vx.scrollbox.style", "contentholder", "background", "TLayout"},
        {"vx.scrollbox.style", "content", "contentholder", "TvxStyledLayout"},
        {"vx.scrollbox.style", "vscrollbar", "contentholder", "TScrollBar"},
        {"vx.scrollbox.empty.style", "hscrollbar", "background", "TScrollBar"},
        {"vx.scrollbox.empty.style", "content", "contentholder", "TLayout"},
        {"vx.scrollbox.empty.style", "vscrollbar", "contentholder", "TScrollBar"},
        {"vx.window.popup.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.window.popup.style", "border", nullptr, "TvxStyledLayout"},
    };
    for (const TStylePart& part : parts) {
        SCOPED_TRACE(std::string(part.Style) + " " + part.Part);
        CheckPart(Book, part);
    }
    TFmxObject* content = Book.FindStyle("vx.scrollbox.style")->FindStyleResource("content");
    EXPECT_EQ(StyleLookupOf(content), "vx.window.1.style");

    TFmxObject* popup = Book.FindStyle("vx.window.popup.style");
    auto* background = dynamic_cast<TControl*>(popup->FindStyleResource("background"));
    ASSERT_TRUE(background);
    EXPECT_EQ(StyleLookupOf(background), "vx.window.bk2.style");
    EXPECT_EQ(background->Margins()->Rect(), TRectF(2, 2, 2, 2));
    // True once any direct child of the popup background is a shadow effect.
    bool shadowed = false;
    for (TFmxObject* child : background->Children())
        shadowed = shadowed || dynamic_cast<TShadowEffect*>(child);
    EXPECT_TRUE(shadowed);
    EXPECT_EQ(StyleLookupOf(popup->FindStyleResource("border")), "vx.border.popup.style");
}

TEST_F(PlainStyleFixture, EmptyStyleHasItsDesignSizeAndNothingInside) {
    auto* style = dynamic_cast<TLayout*>(Book.FindStyle("vx.empty.style"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Size()->Size(), TSizeF(100, 22));
    EXPECT_EQ(style->ChildrenCount(), 0);
}

TEST_F(PlainStyleFixture, ProgressBarStyleHasTracksIndicatorsAndTheMarqueeRunner) {
    TFmxObject* style = Book.FindStyle("vx.progressbar.style");
    ASSERT_TRUE(style);
    for (const char* track : {"htrack", "vtrack"}) {
        SCOPED_TRACE(track);
        auto* rect = dynamic_cast<TRectangle*>(style->FindStyleResource(track));
        ASSERT_TRUE(rect);
        // The tracks and indicators carry literal colours rather than palette selectors; the
        // painted test below samples the same values.
        EXPECT_EQ(rect->Fill()->Color(), 0xFFE6E6E6u);
        EXPECT_EQ(rect->Stroke()->Color(), 0xFFBCBCBCu);
    }
    for (const char* indicator : {"hindicator", "vindicator"}) {
        SCOPED_TRACE(indicator);
        auto* rect = dynamic_cast<TRectangle*>(style->FindStyleResource(indicator));
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->Fill()->Color(), 0xFF06B025u);
        EXPECT_EQ(rect->Margins()->Left(), 1);
        EXPECT_EQ(rect->Margins()->Bottom(), 1);
    }
    auto* runner = dynamic_cast<TEllipse*>(style->FindStyleResource("hanimator"));
    ASSERT_TRUE(runner);
    // The runner sits inside the horizontal indicator and is 150 wide.
    EXPECT_EQ(runner->Parent(), style->FindStyleResource("hindicator"));
    EXPECT_EQ(runner->Width(), 150);
    EXPECT_EQ(runner->Fill()->Color(), TAlphaColors::Lime);
}

TEST_F(PlainStyleFixture, HalfFullBarPaintsIndicatorThenTrackAndHidesTheRunner) {
    AddProgressBar(50);
    TBitmap shot;
    Form->PaintTo(shot);
    // Row 20 runs through the bar. At value 50, x 30 and x 100 fall in the filled half, x 150
    // falls in the empty track, and row 10 is the track's top edge, where its stroke is drawn.
    EXPECT_TRUE(Near(shot.Pixel(30, 20), 0xFF06B025));  // indicator
    EXPECT_TRUE(Near(shot.Pixel(100, 20), 0xFF06B025)); // still inside the first half
    EXPECT_TRUE(Near(shot.Pixel(150, 20), 0xFFE6E6E6)); // empty track
    EXPECT_TRUE(Near(shot.Pixel(150, 10), 0xFFBCBCBC)); // track stroke
    // Near with a tolerance of 40 per channel: no column on the bar's row may come close to the
    // runner's colour, so the runner must not be visible on a bar with a set value.
    for (int x = 10; x < 210; ++x)
        ASSERT_FALSE(Near(shot.Pixel(x, 20), TAlphaColors::Lime, 40)) << x; // runner waits off the bar
}
