// The kit's combo box in a real window under xvfb-run (ctest: UikitRealWindowUnderXvfb), clicked with
// xdotool: a click opens the list, a click on a row chooses it, the popup goes and the row's text shows.

#include "ComboBoxTestSupport.h"

#include "tests/toolkit/RealWindowSupport.h"

#include "foundation/VX.Thread.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tk;
using namespace vx;
using namespace vx::test;
using tk::testing::PumpUntil;

namespace {

std::string ScreenPoint(const TControl& control, const TPointF& local) {
    const TPointF p = control.LocalToScreen(local);
    return std::to_string(int(std::lround(p.X))) + " " + std::to_string(int(std::lround(p.Y)));
}

struct RealWindowComboBox : ComboBoxFixture {};

} // namespace

// Clicks the combo at (60, 11) in its own coordinates to open the list, hovers row 3 and then
// clicks it; the row is expected to read "Charlie", and the fixture's Changes counter must rise
// exactly once.
TEST_F(RealWindowComboBox, AClickOpensTheListAndAClickOnARowChoosesIt) {
    // Real pointer input needs a real X server, so outside xvfb-run the test is skipped rather
    // than failed.
    if (!tk::testing::UnderXvfb())
        GTEST_SKIP() << "runs only under xvfb-run (ctest: UikitRealWindowUnderXvfb)";
    // The shell's `command -v` exits non-zero when xdotool is not on the PATH, and std::system
    // returns that status.
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
    Form->SetCaption("Kit combo box");
    // The fill is given with an opaque top byte; the screen read gives the colour without it,
    // which is why the wait below compares with 0x3A6DCE.
    Form->Fill()->SetColor(0xFF3A6DCE);
    Form->BringToFront();
    // Waiting until the fill shows at (250, 200) makes sure the window is mapped and painted
    // before xdotool sends pointer events to it.
    ASSERT_TRUE(PumpUntil([&] { return tk::testing::ScreenColourAt(*Form, 250, 200) == 0x3A6DCE; }));

    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*Combo, {60, 11}) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return PopupForm() != nullptr && PopupForm()->Visible(); }))
        << "the click did not open the list";
    // The list box is looked up only once the popup is visible.
    TvxComboBoxListBox* list = Combo->ListBox();
    ASSERT_NE(list, nullptr);
    const TListBoxItem* row = list->ItemByIndex(3);
    // The pointer moves to the row's centre first, as a separate command, so that hovering can be
    // checked on its own before the click.
    ASSERT_TRUE(
        tk::testing::Xdotool("mousemove " + ScreenPoint(*row, {row->Width() / 2, row->Height() / 2})));
    // EXPECT rather than ASSERT, so the click is still tried and reported on even when hovering
    // did not make the row current.
    EXPECT_TRUE(PumpUntil([&] { return Combo->ListBox() && Combo->ListBox()->ItemIndex() == 3; }))
        << "hovering did not make the row current";
    ASSERT_TRUE(tk::testing::Xdotool("click 1"));
    // The combo's own ItemIndex changes only when a row is chosen, not when a row is merely
    // hovered.
    EXPECT_TRUE(PumpUntil([&] { return Combo->ItemIndex() == 3; })) << "the click chose nothing";
    // Both the global list of active popups and the combo's own popup must be gone; either one
    // lingering fails the check.
    EXPECT_TRUE(PumpUntil([&] { return ActivePopups().empty() && Combo->Popup() == nullptr; }))
        << "the popup is still there";
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->Text(), "Charlie");
    ASSERT_NE(Combo->TextObject(), nullptr);
    EXPECT_EQ(Combo->TextObject()->Text(), "Charlie") << "the choice is not shown";
    EXPECT_EQ(Changes, 1);
}

// A second click on the same point, while the list shows, must close the list and must not open it
// again.
TEST_F(RealWindowComboBox, AClickOnTheComboWhileItsListShowsClosesTheList) {
    if (!tk::testing::UnderXvfb())
        GTEST_SKIP() << "runs only under xvfb-run (ctest: UikitRealWindowUnderXvfb)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
    Form->Fill()->SetColor(0xFF3A6DCE);
    Form->BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return tk::testing::ScreenColourAt(*Form, 250, 200) == 0x3A6DCE; }));
    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*Combo, {60, 11}) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return PopupForm() != nullptr && PopupForm()->Visible(); }));
    // Moves the fixture's clock Now 1000 ahead, so the two clicks are far apart in the time the
    // fixture keeps.
    Now += 1000;
    // With no mousemove, the click lands where the pointer already is, on the combo itself.
    ASSERT_TRUE(tk::testing::Xdotool("click 1"));
    EXPECT_TRUE(PumpUntil([&] { return Combo->Popup() == nullptr; })) << "the list did not close";
    // Keeps processing messages for half a second, so a reopening caused by that same click would
    // have time to show before the checks.
    tk::testing::PumpFor(0.5);
    EXPECT_EQ(Combo->Popup(), nullptr) << "the same click opened the list again";
    EXPECT_TRUE(ActivePopups().empty());
}

// The combo starts on row 3 and row 2 is hovered: Down must give 3 (one past the hovered row), not
// 4 (one past the chosen row).
TEST_F(RealWindowComboBox, DownAfterHoveringARowMovesFromTheHoveredRow) {
    if (!tk::testing::UnderXvfb())
        GTEST_SKIP() << "runs only under xvfb-run (ctest: UikitRealWindowUnderXvfb)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
    // With row 3 current when the list opens, a Down that ignored the hover would reach row 4.
    Combo->SetItemIndex(3);
    Form->Fill()->SetColor(0xFF3A6DCE);
    Form->BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return tk::testing::ScreenColourAt(*Form, 250, 200) == 0x3A6DCE; }));
    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*Combo, {60, 11}) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return PopupForm() != nullptr && PopupForm()->Visible(); }));
    const TListBoxItem* row = Combo->ListBox()->ItemByIndex(2);
    ASSERT_TRUE(
        tk::testing::Xdotool("mousemove " + ScreenPoint(*row, {row->Width() / 2, row->Height() / 2})));
    ASSERT_TRUE(PumpUntil([&] { return Combo->ListBox() && Combo->ListBox()->ItemIndex() == 2; }));
    ASSERT_TRUE(tk::testing::Xdotool("key Down"));
    EXPECT_TRUE(PumpUntil([&] { return Combo->ListBox() && Combo->ListBox()->ItemIndex() == 3; }))
        << "Down did not move from the hovered row";
    ASSERT_TRUE(tk::testing::Xdotool("key Return"));
    EXPECT_TRUE(PumpUntil([&] { return Combo->Popup() == nullptr; })) << "Return did not close the list";
    // Return must choose the current row, 3, so the text is again "Charlie".
    EXPECT_EQ(Combo->ItemIndex(), 3) << "Return chose another row";
    EXPECT_EQ(Combo->Text(), "Charlie");
}

// ShowModal runs its own loop and does not return until the dialog ends, so the pointer script is
// queued to run inside that loop.
TEST_F(RealWindowComboBox, InAModalDialogAClickOpensTheListAndAClickOnARowChoosesIt) {
    if (!tk::testing::UnderXvfb())
        GTEST_SKIP() << "runs only under xvfb-run (ctest: UikitRealWindowUnderXvfb)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
    // The dialog sits at (150, 150) and is 300 by 240, so its own point (250, 200) used below lies
    // inside it.
    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetCaption("Kit dialog");
    dialog->SetStyleBook(&Book);
    dialog->SetBoundsF(150, 150, 300, 240);
    dialog->Fill()->SetColor(0xFF3A6DCE);
    // The combo moves into the dialog, so the clicks reach a list opened from a modal window.
    Combo->SetParent(dialog.get());
    // Starting from row 0 means that choosing row 3 is a real change.
    Combo->SetItemIndex(0);
    bool chosen = false;
    // ForceQueue runs the lambda later, from the message loop, which by then is the modal loop of
    // ShowModal.
    TThread::ForceQueue(nullptr, [&] {
        // Every exit from the script sets a modal result, so ShowModal returns on failure too
        // instead of hanging the test; failure ends with mrCancel.
        const auto ends = [&](bool ok) { dialog->SetModalResult(ok ? mrOk : mrCancel); };
        if (!PumpUntil([&] { return tk::testing::ScreenColourAt(*dialog, 250, 200) == 0x3A6DCE; }))
            return ends(false);
        if (!tk::testing::Xdotool("mousemove " + ScreenPoint(*Combo, {60, 11}) + " click 1"))
            return ends(false);
        if (!PumpUntil([&] { return PopupForm() != nullptr && PopupForm()->Visible(); })) return ends(false);
        const TListBoxItem* row = Combo->ListBox()->ItemByIndex(3);
        // The result is not checked here; a lost click shows up as chosen staying false.
        tk::testing::Xdotool("mousemove " + ScreenPoint(*row, {row->Width() / 2, row->Height() / 2}) +
                             " click 1");
        // chosen needs both the choice of row 3 and the popup closed.
        chosen = PumpUntil([&] { return Combo->ItemIndex() == 3 && Combo->Popup() == nullptr; });
        ends(chosen);
    });
    // Blocks until ends sets the modal result.
    dialog->ShowModal();
    EXPECT_TRUE(chosen) << "the list in the modal dialog took no click";
    EXPECT_EQ(Combo->Text(), "Charlie");
}
