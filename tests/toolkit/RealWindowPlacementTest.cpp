// A window opens on the screen (ctest: RealWindowUnderXvfb): within the work area, its top edge on
// the screen, sized down to it where it is larger, so that what it shows at its bottom can be clicked.

#include "tests/toolkit/RealWindowSupport.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Objects.h"

#include <gtest/gtest.h>

using namespace tk;
using vx::test::AddChild;
using namespace tk::testing;

namespace {

// Three distinct colours, so that a probe of the screen tells the form's background from each bar;
// ScreenColourAt drops the alpha byte, so these are kept as RGB only.
constexpr uint32_t FormColour = 0x3A6DCE, TopColour = 0xC03030, BottomColour = 0x30C030;

// Adds an opaque rectangle 30 points high, aligned to the given side of the form, with no stroke
// so that no border colour shows where the test probes it.
TRectangle* Bar(TForm& form, TAlignLayout side, uint32_t colour) {
    auto* bar = AddChild<TRectangle>(&form, {0, 0, 100, 30});
    bar->SetAlign(side);
    // The alpha byte is added here because the colour constants hold only red, green and blue.
    bar->Fill()->SetColor(0xFF000000 | colour);
    bar->Stroke()->SetKind(TBrushKind::None);
    return bar;
}

} // namespace

TEST(RealWindowPlacement, AWindowTallerThanTheWorkAreaOpensWithinItAndItsBottomCanBeClicked) {
    // Skips rather than fails when real input cannot be injected; the reason string is empty only
    // when it can.
    if (const std::string why = RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    Application().Initialize();
    // The work area of the screen at the origin: every case below is sized and checked against it.
    const TRectF work = TScreen::WorkAreaRect({0, 0});
    // Two placements: ScreenCenter leaves the place to the toolkit, while Designed asks for a top
    // 80 points above the work area, which must be brought down onto it.
    const struct {
        const char* What;
        TFormPosition Position;
        float Left, Top;
    } cases[] = {
        {"centred on the screen", TFormPosition::ScreenCenter, 0, 0},
        {"placed with its top above the screen", TFormPosition::Designed, work.Left + 30, work.Top - 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TForm form(nullptr);
        form.SetCaption("Taller than the screen");
        form.SetPosition(c.Position);
        // The form asks to be 100 taller than the work area: with a work area 1000 high it asks
        // for 1100, so it must be shrunk to fit.
        form.SetBoundsF(c.Left, c.Top, work.Width() - 100, work.Height() + 100);
        // The minimum height is taller than the work area, so fitting into the work area must win
        // over the form's own minimum height too.
        form.SetMinSize({300, work.Height() + 50}); // more than the screen has
        form.Fill()->SetColor(0xFF000000 | FormColour);
        Bar(form, TAlignLayout::Top, TopColour);
        TRectangle* bottom = Bar(form, TAlignLayout::Bottom, BottomColour);
        int clicks = 0;
        bottom->OnClick = [&](TFmxObject*) { ++clicks; };
        form.Show();
        // The form's colour halfway down the client shows that the window is mapped and painted;
        // the two bars, at the top and bottom, cannot show it there.
        ASSERT_TRUE(PumpUntil([&] {
            return ScreenColourAt(form, 50, int(form.ClientHeight()) / 2) == FormColour;
        })) << "the window is not on the screen";
        const TRectF bounds = form.BoundsF();
        // Contains needs all four edges of the form inside the work area.
        EXPECT_TRUE(work.Contains(bounds)) << "at " << bounds.Left << ", " << bounds.Top << " sized "
                                           << bounds.Width() << " x " << bounds.Height();
        EXPECT_EQ(ScreenColourAt(form, 50, 10), TopColour) << "its top is not shown";
        EXPECT_EQ(ScreenColourAt(form, 50, int(form.ClientHeight()) - 10), BottomColour)
            << "its bottom is not shown";
        // Clicks at 15 points into the 30-point bottom bar, its middle, with real X input at the
        // bar's screen point.
        ASSERT_TRUE(Xdotool("mousemove " + ScreenPoint(*bottom, {50, 15}) + " click 1"));
        EXPECT_TRUE(PumpUntil([&] { return clicks == 1; })) << "its bottom cannot be clicked";
        // Hides the window so that the next case does not see this one on the screen.
        form.Hide();
    }
}
