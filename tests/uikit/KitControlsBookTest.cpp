// The kit's progress bar and check box drawn from the kit's style book: the check box's states in
// the dark and the light look, probed at its named parts, and the progress bar's indicator and
// marquee runner.

#include "tests/uikit/StyleBookTestSupport.h"
#include "tests/uikit/StyledControlTestSupport.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.ProgressBar.FMX.h"

namespace vx {
namespace {

using namespace tk;

using test::Near;
using test::SwitchTo;

// The whole book.
class KitControlsBookTest : public test::StyledControlTest {
  protected:
    std::string Styles() const override { return StyleBookText(AllStyleBookSections); }
    void SetUp() override {
        test::InitializeBookClasses();
        StyledControlTest::SetUp();
        Window = Add<TvxStyledLayout>(0, 0, 300, 200);
        Window->SetStyleLookup("vx.window.bk2.style");
    }
    void TearDown() override {
        StyledControlTest::TearDown();
        SwitchTo(TvxInterfaceColorType::icLight);
    }
    TvxStyledLayout* Window = nullptr;
};

// A 120 x 20 box at (60, 70): the 14-point box centred in the 18 x 20 column, the tick 2 points
// inside it and the grey square 3 points inside it.
TEST_F(KitControlsBookTest, CheckBoxStatesInBothLooks) {
    auto* box = Add<TvxCheckBox>(60, 70, 120, 20, Window);
    box->SetAutoSize(false);
    box->SetText("Select All");
    const TPoint fill(60 + 3, 70 + 15), middle(60 + 9, 70 + 10);
    auto tickShown = [&](TAlphaColor tick) {
        TBitmap shot;
        Form->PaintTo(shot);
        for (int y = 70 + 5; y < 70 + 15; ++y)
            for (int x = 60 + 4; x < 60 + 14; ++x)
                if (Near(shot.Pixel(x, y), tick, 24)) return true;
        return false;
    };
    struct Look {
        TvxInterfaceColorType Color;
        TAlphaColor Window, Box, Tick;
    };
    const Look looks[] = {{TvxInterfaceColorType::icDark, 0xFF363636, 0xFF2C2C2C, 0xFFB9B9B9},
                          {TvxInterfaceColorType::icLight, 0xFFF0F0F0, 0xFFF9F9F9, 0xFF2A2A2A}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.Color == TvxInterfaceColorType::icDark ? "dark" : "light");
        SwitchTo(look.Color);
        box->SetState(TvxCheckBoxState::cbUnchecked);
        EXPECT_TRUE(Near(PixelAt(fill.X, fill.Y), look.Box)) << std::hex << PixelAt(fill.X, fill.Y);
        EXPECT_FALSE(tickShown(look.Tick));
        TText* text = nullptr;
        ASSERT_TRUE(box->FindStyleResource("text", text));
        EXPECT_EQ(text->TextSettings()->FontColor(), look.Tick); // the window's text colour

        Click(60 + 9, 70 + 10);
        EXPECT_TRUE(tickShown(look.Tick));

        box->SetState(TvxCheckBoxState::cbGrayed);
        EXPECT_TRUE(Near(PixelAt(middle.X, middle.Y), 0xFFB9B9B9));
        box->SetState(TvxCheckBoxState::cbUnchecked);
        EXPECT_TRUE(Near(PixelAt(middle.X, middle.Y), look.Box));

        // Disabled: the box at 0.6 over the window, even while checked underneath.
        box->SetCheckedNoChange(true);
        box->SetEnabled(false);
        const auto blend = [&](int shift) {
            return int(0.6 * test::Channel(look.Box, shift) + 0.4 * test::Channel(look.Window, shift) + 0.5);
        };
        const TAlphaColor disabled =
            0xFF000000u | TAlphaColor(blend(16)) << 16 | TAlphaColor(blend(8)) << 8 | TAlphaColor(blend(0));
        EXPECT_TRUE(Near(PixelAt(fill.X, fill.Y), disabled)) << std::hex << PixelAt(fill.X, fill.Y);
        EXPECT_FALSE(tickShown(look.Tick));
        box->SetEnabled(true);
        EXPECT_TRUE(tickShown(look.Tick));
    }
}

// A 202-wide bar: its 200-point track, the indicator at half, then the 150-wide lime runner crossing
// the whole bar in marquee mode (designed at 400 points in 2 s: from -150 to 352 in 2.51 s here).
TEST_F(KitControlsBookTest, ProgressBarIndicatorAndMarqueeRunner) {
    auto* bar = Add<TvxProgressBar>(10, 100, 202, 20, Window);
    bar->SetValue(50);
    EXPECT_TRUE(Near(PixelAt(60, 110), 0xFF06B025));
    EXPECT_TRUE(Near(PixelAt(160, 110), 0xFFE6E6E6));
    TFloatAnimation* animation = nullptr;
    ASSERT_TRUE(bar->FindStyleResource("hanimation", animation));
    EXPECT_NEAR(animation->Duration(), 2.51, 1e-4);

    bar->SetStyle(TvxProgressBarStyle::pbstMarquee);
    EXPECT_TRUE(Near(PixelAt(60, 110), 0xFFE6E6E6)); // the indicator's fill is gone
    RunClock(1248);                                  // the runner at about 100 to 250 of the indicator
    EXPECT_TRUE(Near(PixelAt(10 + 1 + 150, 110), 0xFF00FF00)) << std::hex << PixelAt(161, 110);
    EXPECT_TRUE(Near(PixelAt(10 + 1 + 50, 110), 0xFFE6E6E6));

    bar->SetStyle(TvxProgressBarStyle::pbstNormal);
    EXPECT_TRUE(Near(PixelAt(60, 110), 0xFF06B025));
    EXPECT_TRUE(Near(PixelAt(161, 110), 0xFFE6E6E6)); // no runner over a normal bar
}

} // namespace
} // namespace vx
