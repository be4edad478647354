// Real windows under Xvfb: what the screen shows, with real input from the X test extension. ctest
// runs these as RealWindowUnderXvfb (xvfb-run, Qt's xcb platform); elsewhere they skip.

#include "tests/toolkit/RealWindowSupport.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

using namespace tk;
using vx::test::AddChild;
using namespace tk::testing;

namespace {

// NormalColour and HotColour are the StartValue and StopValue of HoverStyle's animation without
// the alpha byte, so a screen probe can match them.
constexpr uint32_t FormColour = 0x3A6DCE, NormalColour = 0xC03030, HotColour = 0x30C030;

// A style whose background changes colour while the pointer is over the control.
const char* const HoverStyle = R"(
object hover: TLayout
  StyleName = 'hoverstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
    Fill.Color = xFFC03030
    Stroke.Kind = None
    object hot: TColorAnimation
      PropertyName = 'Fill.Color'
      StartValue = xFFC03030
      StopValue = xFF30C030
      Duration = 0.05
      Trigger = 'IsMouseOver=true'
      TriggerInverse = 'IsMouseOver=false'
    end
  end
end
)";

// Each test gets a 200 x 120 form at (40, 40), filled with FormColour; SetUp checks only for
// xvfb-run, not for xdotool.
class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also skips the test body.
        if (!UnderXvfb()) GTEST_SKIP() << "runs only under xvfb-run (ctest: RealWindowUnderXvfb)";
        Application().Initialize();
        Form.SetBoundsF(40, 40, 200, 120);
        Form.Fill()->SetColor(0xFF000000 | FormColour);
    }
    // Turns a client offset into screen coordinates by adding the form's Left and Top, truncated
    // to whole pixels.
    TPoint ScreenPoint(float x, float y) const { return TPoint(int(Form.Left() + x), int(Form.Top() + y)); }
    TForm Form{nullptr};
};

} // namespace

TEST_F(RealWindow, ShowsAndItsScreenshotHasTheFormsColour) {
    auto* box = AddChild<TRectangle>(&Form, {100, 50, 40, 30});
    box->Fill()->SetColor(0xFFFF0000);
    box->Stroke()->SetKind(TBrushKind::None);
    // Waits until the form's colour shows, so that the grab below is of a painted window.
    ASSERT_TRUE(ShowAndWaitForColour(Form, 10, 10, FormColour));
    TBitmap shot;
    ASSERT_TRUE(Form.GrabWindow(shot));
    // The grab covers at least the form's 200 x 120.
    ASSERT_GE(shot.Width(), 200);
    ASSERT_GE(shot.Height(), 120);
    // (120, 65) lies inside the box, which spans 100..140 by 50..80, so the grab must show the
    // box's colour there.
    EXPECT_EQ(shot.Pixel(120, 65) & 0xFFFFFF, 0xFF0000u);
    // The grabbed pixels are fully opaque.
    EXPECT_EQ(shot.Pixel(10, 10) >> 24, 0xFFu);
}

TEST_F(RealWindow, HoveringAStyledControlRepaintsItInItsHoverColour) {
    // The style book is owned by the form.
    TStyleBook book(&Form);
    book.LoadFromText(HoverStyle);
    Form.SetStyleBook(&book);
    auto* control = new TStyledControl(&Form);
    control->SetParent(&Form);
    control->SetStyleLookup("hoverstyle");
    control->SetBounds(60, 40, 80, 40);
    // Puts the pointer at (10, 100), outside the control at 60..140 by 40..80, before the form
    // shows, so that the pointer is not already over the control and its later move in is a real
    // entry.
    ASSERT_TRUE(InjectMouseMove(ScreenPoint(10, 100).X, ScreenPoint(10, 100).Y));
    // (100, 60) is the centre of the control.
    ASSERT_TRUE(ShowAndWaitForColour(Form, 100, 60, NormalColour));

    const TPoint over = ScreenPoint(100, 60);
    ASSERT_TRUE(InjectMouseMove(over.X, over.Y));
    // On failure the colour actually seen is printed in hex.
    EXPECT_TRUE(PumpUntil([&] { return ScreenColourAt(Form, 100, 60) == HotColour; }))
        << std::hex << ScreenColourAt(Form, 100, 60);
    EXPECT_TRUE(control->IsMouseOver());
    EXPECT_EQ(ScreenColourAt(Form, 10, 10), FormColour); // the rest of the window is unchanged

    const TPoint away = ScreenPoint(10, 100);
    ASSERT_TRUE(InjectMouseMove(away.X, away.Y));
    // Leaving fires the TriggerInverse, which brings the colour back to normal.
    EXPECT_TRUE(PumpUntil([&] { return ScreenColourAt(Form, 100, 60) == NormalColour; }));
}

TEST_F(RealWindow, AModifierChangeCarriesExactlyThatModifierOnPressAndRelease) {
    ASSERT_TRUE(ShowAndWaitForColour(Form, 10, 10, FormColour));
    Form.BringToFront();
    const TPoint inside = ScreenPoint(20, 20);
    ASSERT_TRUE(InjectClick(inside.X, inside.Y)); // the keyboard focus
    std::vector<std::pair<uint16_t, TShiftState>> changes;
    // The hook records every modifier change with the key and the shift state it carries.
    SetPlatformHook([&](const TPlatformEvent& e) {
        if (e.Kind == TPlatformEvent::ModifierChange) changes.emplace_back(e.Key, e.Shift);
        return true;
    });
    // xdotool presses and releases each key in turn: four changes, shift down and up, then super
    // down and up.
    ASSERT_TRUE(Xdotool("key shift super"));
    // The result is not asserted: a shortfall shows in the comparison below.
    PumpUntil([&] { return changes.size() >= 4; }, 5);
    SetPlatformHook(nullptr);
    const std::vector<std::pair<uint16_t, TShiftState>> expected{
        {vk::Shift, ssShift}, {vk::Shift, ssShift}, {vk::LWin, ssCommand}, {vk::LWin, ssCommand}};
    EXPECT_EQ(changes, expected);
}

TEST_F(RealWindow, AMoveByTheWindowSystemGoesThroughSetBoundsF) {
    struct TMovedForm : TForm {
        using TForm::TForm;
        std::vector<TPointF> Moves;
        // Records each position passed to SetBoundsF before the base class applies it.
        void SetBoundsF(float left, float top, float width, float height) override {
            Moves.emplace_back(left, top);
            TForm::SetBoundsF(left, top, width, height);
        }
    } form(nullptr);
    form.SetCaption("vx-move-probe");
    form.SetBoundsF(40, 40, 120, 80);
    form.Show();
    // Waits until the window is exposed, so that xdotool finds it mapped.
    ASSERT_TRUE(PumpUntil([&] { return form.WindowExposed(); }));
    // Drops the calls from the setup and from Show, so that only the move by the window system
    // counts.
    form.Moves.clear();
    // --sync makes the search wait until a window with the caption exists.
    ASSERT_TRUE(Xdotool("search --sync --name vx-move-probe windowmove 170 130"));
    // Needs both a recorded SetBoundsF call and the new position, so a move that bypasses
    // SetBoundsF fails.
    EXPECT_TRUE(PumpUntil([&] { return !form.Moves.empty() && form.Left() == 170 && form.Top() == 130; }, 5));
}

TEST_F(RealWindow, WhileAFormRunsModalTheMainFormIgnoresAClick) {
    constexpr uint32_t ButtonColour = 0xC03030, ClickedColour = 0x30C030, DialogColour = 0xE0E0E0;
    auto* button = AddChild<TRectangle>(&Form, {40, 30, 80, 40});
    button->Fill()->SetColor(0xFF000000 | ButtonColour);
    button->Stroke()->SetKind(TBrushKind::None);
    int clicks = 0;
    button->OnClick = [&](TFmxObject*) {
        ++clicks;
        button->Fill()->SetColor(0xFF000000 | ClickedColour);
    };
    // (80, 50) is the centre of the button, which spans 40..120 by 30..70.
    ASSERT_TRUE(ShowAndWaitForColour(Form, 80, 50, ButtonColour));

    TForm dialog(nullptr);
    // The dialog sits at x 300, clear of the main form at 40..240, so the click lands on the
    // blocked form and not on the dialog.
    dialog.SetBoundsF(300, 40, 120, 80);
    dialog.Fill()->SetColor(0xFF000000 | DialogColour);
    const TPoint onButton = ScreenPoint(80, 50);
    int clicksDuringModal = -1;
    int64_t colourDuringModal = -1;
    bool clicked = false;
    double clickedAt = 0;
    int hookSawBlockedPress = 0; // the platform hook sees a blocked window's events too
    SetPlatformHook([&](const TPlatformEvent& e) {
        if (e.Kind == TPlatformEvent::MouseDown && e.Form == &Form) ++hookSawBlockedPress;
        return true;
    });
    // ShowModal runs its own loop, so the steps of the test run from a timer that fires inside it
    // every 20 ms.
    TTimer script(nullptr);
    script.SetInterval(20);
    script.OnTimer = [&](TTimer*) {
        // First step: once the dialog shows its colour, click the button once and note the time.
        if (!clicked) {
            if (ScreenColourAt(dialog, 10, 10) != DialogColour) return; // not on screen yet
            clicked = InjectClick(onButton.X, onButton.Y);
            clickedAt = ClockNowMs();
            return;
        }
        // Second step, 400 ms after the click: sample the click count and the button's colour,
        // then end the modal run.
        if (ClockNowMs() - clickedAt < 400) return; // the click has long arrived
        clicksDuringModal = clicks;
        colourDuringModal = ScreenColourAt(Form, 80, 50);
        dialog.SetModalResult(mrOk);
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    // Stops the timer so that it does not fire during the pumping that follows.
    script.SetEnabled(false);
    SetPlatformHook(nullptr);
    ASSERT_TRUE(clicked);
    // The hook sees the press exactly once, even though the form is blocked.
    EXPECT_EQ(hookSawBlockedPress, 1);
    EXPECT_EQ(clicksDuringModal, 0);
    EXPECT_EQ(colourDuringModal, ButtonColour);

    // A click once the modal run is over works: the test's clicks reach the form. (Elsewhere on the
    // button and later, so that it is not taken for the second click of a double click.)
    PumpFor(0.6);
    const TPoint elsewhere = ScreenPoint(100, 60);
    ASSERT_TRUE(InjectClick(elsewhere.X, elsewhere.Y));
    // Waits for both the handler and the repaint in the clicked colour.
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1 && ScreenColourAt(Form, 80, 50) == ClickedColour; }, 5));
}

TEST_F(RealWindow, AResizeByTheWindowSystemStartsAndThenEndsAWindowResize) {
    struct TResizeForm : TForm {
        using TForm::TForm;
        std::vector<std::string> Events;
        // These overrides only record and do not call the base class.
        void StartWindowResize() override { Events.push_back("start"); }
        void EndWindowResize() override { Events.push_back("end"); }
    } form(nullptr);
    form.SetCaption("vx-resize-probe");
    form.SetBoundsF(40, 40, 120, 80);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.WindowExposed(); }));
    // Resizes the window to 220 x 150, which the client size must then report.
    ASSERT_TRUE(Xdotool("search --sync --name vx-resize-probe windowsize 220 150"));
    // Waits for both events, start and end.
    EXPECT_TRUE(PumpUntil([&] { return form.Events.size() == 2; }, 5));
    EXPECT_EQ(form.Events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(form.ClientWidth(), 220);
    EXPECT_EQ(form.ClientHeight(), 150);
}

TEST_F(RealWindow, AWindowMarkedToIgnoreTheMouseDropsClicksAfterTheHookSawThem) {
    auto* button = AddChild<TRectangle>(&Form, {40, 30, 80, 40});
    int clicks = 0;
    button->OnClick = [&](TFmxObject*) { ++clicks; };
    ASSERT_TRUE(ShowAndWaitForColour(Form, 10, 10, FormColour));
    int hooked = 0;
    SetPlatformHook([&](const TPlatformEvent& e) {
        // Counts each mouse-up the hook sees, whether or not the form goes on to handle it.
        if (e.Kind == TPlatformEvent::MouseUp) ++hooked;
        return true;
    });
    Form.SetIgnoresMouseEvents(true);
    const TPoint onButton = ScreenPoint(80, 50);
    ASSERT_TRUE(InjectClick(onButton.X, onButton.Y));
    // The hook still sees the release while the form ignores the mouse.
    EXPECT_TRUE(PumpUntil([&] { return hooked >= 1; }, 5)) << hooked;
    // A further 0.2 s gives a late click time to reach the handler before the count is checked.
    PumpFor(0.2);
    EXPECT_EQ(clicks, 0);
    Form.SetIgnoresMouseEvents(false);
    // Elsewhere on the button and after the double-click time: a plain click, not the second of two.
    PumpFor(0.6);
    const TPoint elsewhere = ScreenPoint(100, 60);
    ASSERT_TRUE(InjectClick(elsewhere.X, elsewhere.Y));
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }, 5));
    SetPlatformHook(nullptr);
}
