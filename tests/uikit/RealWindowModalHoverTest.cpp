// A kit button clicked in a real window under xvfb-run (ctest: UikitRealWindowUnderXvfb) opens a
// modal kit form; the pointer moves on, into the modal form or elsewhere in the window it blocks.
// The button behind, in a window that now ignores the mouse, must not stay drawn hot, nor come back
// hot when the modal form ends with the pointer elsewhere.

#include "ButtonTestSupport.h"

#include "tests/toolkit/RealWindowSupport.h"
#include "toolkit/FMX.Timers.h"
#include "toolkit/FMX.Types.h"
#include "uikit/VX.Forms.FMX.h"

#include <string>

using namespace tk;
using namespace vx;
using namespace vx::test;
using tk::testing::PumpUntil;
using tk::testing::ScreenColourAt;

namespace {

struct RealWindowModalHover : ButtonFixture {};

} // namespace

TEST_F(RealWindowModalHover, AButtonLeftForAModalFormIsNoLongerDrawnHot) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    SetClock(nullptr); // timers run on the real clock: the script below is one
    Form->SetCaption("Hot behind a modal form");
    Form->SetBoundsF(60, 60, 200, 100);
    Form->Fill()->SetColor(0xFF3A6DCE);
    TvxButton* button = AddButton(20, 20, "Export");
    constexpr int fillX = 24, fillY = 24; // inside the button, beside its text
    TvxForm dialog(nullptr);
    dialog.SetCaption("Modal");
    dialog.SetBoundsF(400, 60, 160, 100);
    dialog.Fill()->SetColor(0xFFE0E0E0);
    // The click focused the button: away from the pointer it shows its focused look.
    auto notHot = [&] { return int64_t((button->IsFocused() ? LightFocused : LightNormal) & 0xFFFFFF); };
    Form->Show();
    Form->BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return ScreenColourAt(*Form, 190, 90) == 0x3A6DCE; }));
    ASSERT_EQ(ScreenColourAt(*Form, fillX, fillY), LightNormal & 0xFFFFFF);

    const struct {
        const char* Where;
        int X, Y;     // on the screen
        float ClickX; // on the button, apart, so that the clicks make no double click
    } cases[] = {{"into the modal form", 480, 110, 20}, {"elsewhere in the blocked window", 210, 140, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        bool hotBeforeMoving = false, hotAfterMoving = true;
        int64_t drawnAfterMoving = -1;
        double movedAt = 0;
        TTimer script(nullptr);
        script.SetInterval(20);
        script.OnTimer = [&](TTimer*) {
            if (movedAt == 0) {
                if (ScreenColourAt(dialog, 10, 10) != 0xE0E0E0) return; // not on screen yet
                hotBeforeMoving = button->IsHot();
                movedAt = ClockNowMs();
                tk::testing::InjectMouseMove(c.X, c.Y);
                return;
            }
            // The move and the repaint arrive soon; the bound is generous for a loaded machine.
            drawnAfterMoving = ScreenColourAt(*Form, fillX, fillY);
            const bool settled = !button->IsHot() && drawnAfterMoving == notHot();
            if (!settled && ClockNowMs() - movedAt < 5000) return;
            hotAfterMoving = button->IsHot();
            dialog.SetModalResult(mrOk);
        };
        button->OnClick = [&](TFmxObject*) { dialog.ShowModal(); };

        ASSERT_TRUE(tk::testing::Xdotool("mousemove " + tk::testing::ScreenPoint(*button, {c.ClickX, 12}) +
                                         " click 1"));
        ASSERT_TRUE(
            PumpUntil([&] { return movedAt != 0 && dialog.ModalResult() == mrOk && !dialog.Visible(); }, 20))
            << "the modal run never ended";
        script.SetEnabled(false);
        EXPECT_TRUE(hotBeforeMoving) << "the button was not hot under the pointer";
        EXPECT_FALSE(hotAfterMoving) << "the button stayed hot behind the modal form";
        EXPECT_NE(drawnAfterMoving, LightHot & 0xFFFFFF) << "the button stayed drawn hot";
        EXPECT_EQ(drawnAfterMoving, notHot());
        // A press this soon after the last would be taken for its bounce.
        tk::testing::PumpFor(TvxButton::PressSuppressionMs / 1000.0 + 0.1);
    }
}

// The pointer moves on to another button while the modal form runs, and the form ends (as a key
// closes a message box): the button clicked is no longer hot, the one under the pointer is.
TEST_F(RealWindowModalHover, AfterAModalFormEndsOnlyTheControlUnderThePointerIsHot) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    SetClock(nullptr); // timers run on the real clock: the script below is one
    Form->SetCaption("Hot after a modal form");
    Form->SetBoundsF(60, 60, 300, 100);
    Form->Fill()->SetColor(0xFF3A6DCE);
    TvxButton* clicked = AddButton(20, 20, "Export");
    TvxButton* under = AddButton(160, 20, "Other");
    constexpr int fillY = 24, clickedFillX = 24, underFillX = 164; // inside the buttons, beside their text
    TvxForm dialog(nullptr);
    dialog.SetCaption("Modal");
    dialog.SetBoundsF(500, 60, 160, 100);
    dialog.Fill()->SetColor(0xFFE0E0E0);
    Form->Show();
    Form->BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return ScreenColourAt(*Form, 290, 90) == 0x3A6DCE; }));

    double movedAt = 0;
    TTimer script(nullptr);
    script.SetInterval(20);
    script.OnTimer = [&](TTimer*) {
        if (movedAt == 0) {
            if (ScreenColourAt(dialog, 10, 10) != 0xE0E0E0) return; // not on screen yet
            movedAt = ClockNowMs();
            tk::testing::Xdotool("mousemove " + tk::testing::ScreenPoint(*under, {40, 12}));
            return;
        }
        // The blocked window saw the pointer go (the bound is generous for a loaded machine).
        if (clicked->IsHot() && ClockNowMs() - movedAt < 5000) return;
        dialog.SetModalResult(mrOk);
    };
    clicked->OnClick = [&](TFmxObject*) { dialog.ShowModal(); };
    ASSERT_TRUE(
        tk::testing::Xdotool("mousemove " + tk::testing::ScreenPoint(*clicked, {20, 12}) + " click 1"));
    ASSERT_TRUE(
        PumpUntil([&] { return movedAt != 0 && dialog.ModalResult() == mrOk && !dialog.Visible(); }, 20))
        << "the modal run never ended";
    script.SetEnabled(false);

    // The clicked button keeps its focused look; the hover follows once the run has unwound.
    const int64_t clickedNotHot = LightFocused & 0xFFFFFF, underHot = LightHot & 0xFFFFFF;
    PumpUntil([&] {
        return !clicked->IsHot() && under->IsHot() &&
               ScreenColourAt(*Form, clickedFillX, fillY) == clickedNotHot &&
               ScreenColourAt(*Form, underFillX, fillY) == underHot;
    });
    EXPECT_FALSE(clicked->IsHot()) << "the button clicked stayed hot";
    EXPECT_TRUE(under->IsHot()) << "the button under the pointer is not hot";
    EXPECT_EQ(ScreenColourAt(*Form, clickedFillX, fillY), clickedNotHot) << "the button clicked is drawn hot";
    EXPECT_EQ(ScreenColourAt(*Form, underFillX, fillY), underHot)
        << "the button under the pointer is drawn cold";
}
