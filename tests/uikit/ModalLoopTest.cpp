/*
 * Checks TvxForm::ShowModal against a live main form that holds one menu item. While a dialog
 * runs, the other windows ignore the mouse, menu items are disabled and the dialog loses its
 * minimise icon. All of this must be undone after the run, even when a callback or show handler
 * throws, when runs nest or when the form is freed during its run. Steps meant to run inside a
 * modal loop are queued with Later before ShowModal is called, because ShowModal does not return
 * until a result is set. The last two tests cover a menu click that follows a key press, and which
 * windows TvxDisableTaskWindows marks.
 */
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Timers.h"
#include "uikit/VX.DisableTaskWindows.Posix.h"
#include "uikit/VX.Forms.FMX.h"
#include "uikit/VX.MenuUtils.FMX.h"
#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VX.ModalLoop.FMX.h"
#include "uikit/VXctrl.Popup.FMX.h"

#include "foundation/VX.Thread.h"
#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using namespace vx;

namespace {

struct ModalFixture : ::testing::Test {
    // The message handler, message hook and modal loop are set up before the main form is shown,
    // so the first run already has them.
    void SetUp() override {
        Application().Initialize();
        InitializeMsgHandler();
        InitializeMessageHook();
        InitializeModalLoop();
        Application().SetMainForm(Main.get());
        Main->Show();
        MenuItem = new TMenuItem(Main.get());
        Main->AddObject(MenuItem);
    }
    // Hides the main form and pumps pending messages while the modal loop and hook still exist,
    // then finalises them in the reverse of their setup order.
    void TearDown() override {
        Application().SetMainForm(nullptr);
        Main->Hide();
        Application().ProcessMessages();
        FinalizeModalLoop();
        FinalizeMessageHook();
    }
    // Runs `step` from the loop of the modal run that is current then.
    static void Later(std::function<void()> step) { TThread::ForceQueue(nullptr, std::move(step)); }

    // Built with the fixture, before SetUp runs; MenuItem is created with Main as its owner and
    // added as its child.
    std::unique_ptr<TForm> Main{new TForm(nullptr)};
    TMenuItem* MenuItem = nullptr;
};

} // namespace

TEST_F(ModalFixture, TheOtherWindowsIgnoreTheMouseForTheRunOnly) {
    TvxForm dialog(nullptr);
    bool mainIgnored = false, menuDisabled = false, minimiseShown = true;
    // The queued step runs while ShowModal's loop is spinning, so it records the state in the
    // middle of the run and then ends the run with mrOk.
    Later([&] {
        mainIgnored = Main->IgnoresMouseEvents();
        menuDisabled = !MenuItem->Enabled();
        minimiseShown = (dialog.BorderIcons() & biMinimize) != 0;
        dialog.SetModalResult(mrOk);
    });
    // After ShowModal returns, the main form, the menu item and the minimise icon must all be back
    // as they were before the run.
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(mainIgnored);
    EXPECT_TRUE(menuDisabled);
    EXPECT_FALSE(minimiseShown);
    EXPECT_FALSE(Main->IgnoresMouseEvents());
    EXPECT_TRUE(MenuItem->Enabled());
    EXPECT_TRUE(dialog.BorderIcons() & biMinimize);
}

TEST_F(ModalFixture, AnExceptionOutOfTheRunStillReenablesEverything) {
    TvxForm dialog(nullptr);
    // The callback throws on its first call, so the run ends by exception; DisableNesting back at
    // 0 shows that every disable was undone.
    dialog.OnModalCallBack = [](TvxForm*, bool&) { throw Exception("callback failed"); };
    EXPECT_THROW(dialog.ShowModal(), Exception);
    EXPECT_FALSE(Main->IgnoresMouseEvents());
    EXPECT_TRUE(MenuItem->Enabled());
    EXPECT_EQ(TvxMenuUtils::DisableNesting(), 0);
}

TEST_F(ModalFixture, CallBackKeepsTheLoopWaitingAndAResultSetMeanwhileSkipsTheShow) {
    TvxForm dialog(nullptr);
    int asked = 0;
    bool shown = false;
    dialog.OnShow = [&](TFmxObject*) { shown = true; };
    // Called on each pass of the loop: wait stays true for calls 1 to 4, and call 5 sets mrAbort
    // and clears wait, so the result exists before the form would be shown and OnShow never runs.
    dialog.OnModalCallBack = [&](TvxForm* f, bool& wait) {
        if (++asked == 5) f->SetModalResult(mrAbort);
        wait = asked < 5;
    };
    EXPECT_EQ(dialog.ShowModal(), mrAbort);
    EXPECT_EQ(asked, 5);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(Main->IgnoresMouseEvents());
}

TEST_F(ModalFixture, NestedRunsUndoOnlyTheirOwnMarks) {
    TvxForm outer(nullptr), inner(nullptr);
    bool mainDuringInner = false, mainAfterInner = false, outerDuringInner = false, outerAfterInner = true;
    // The outer step queues the inner step before starting the inner run, so the inner step runs
    // inside the inner loop, where the main form and the outer dialog are both blocked; once the
    // inner run ends, only the outer run's mark on the main form is left.
    Later([&] {
        Later([&] {
            mainDuringInner = Main->IgnoresMouseEvents();
            outerDuringInner = outer.IgnoresMouseEvents();
            inner.SetModalResult(mrOk);
        });
        inner.ShowModal();
        mainAfterInner = Main->IgnoresMouseEvents();
        outerAfterInner = outer.IgnoresMouseEvents();
        outer.SetModalResult(mrOk);
    });
    outer.ShowModal();
    EXPECT_TRUE(mainDuringInner);
    EXPECT_TRUE(outerDuringInner);
    EXPECT_TRUE(mainAfterInner) << "marked by the outer run";
    EXPECT_FALSE(outerAfterInner);
    EXPECT_FALSE(Main->IgnoresMouseEvents());
}

// Under AddressSanitizer: the restore steps of the run must not write to the freed form.
TEST_F(ModalFixture, AFormFreedByItsOwnerDuringItsRunIsNotTouchedAfterwards) {
    // The dialog is owned by `owner`, which the queued step deletes during the run; the run must
    // still return mrCancel, and the guard reports that the dialog is gone.
    auto* owner = new TForm(nullptr);
    auto* dialog = new TvxForm(owner);
    TObjectGuard alive(dialog);
    Later([&] { delete owner; });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_FALSE(alive.Alive());
    EXPECT_FALSE(Main->IgnoresMouseEvents());
    EXPECT_TRUE(MenuItem->Enabled());
}

TEST_F(ModalFixture, ARunWhoseShowHandlerRaisesHidesTheFormAndRestoresTheOthers) {
    TvxForm dialog(nullptr);
    // The exception passes out of ShowModal, but the form must first be hidden and left non-modal,
    // with the main form, the menu item and the minimise icon restored.
    dialog.OnShow = [](TFmxObject*) { throw vx::Exception("show failed"); };
    EXPECT_THROW(dialog.ShowModal(), vx::Exception);
    EXPECT_FALSE(dialog.Visible());
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_FALSE(Main->IgnoresMouse());
    EXPECT_TRUE(MenuItem->Enabled());
    EXPECT_TRUE(dialog.BorderIcons() & biMinimize);
}

TEST_F(ModalFixture, FormsThatWorkWhenModalStayLive) {
    TvxForm palette(nullptr), dialog(nullptr);
    // A form set to work when modal keeps taking the mouse during another form's run, while the
    // main form is blocked.
    palette.SetWorksWhenModal(true);
    palette.Show();
    bool paletteBlocked = true, mainBlocked = false;
    Later([&] {
        paletteBlocked = palette.IgnoresMouse();
        mainBlocked = Main->IgnoresMouse();
        dialog.SetModalResult(mrOk);
    });
    dialog.ShowModal();
    EXPECT_FALSE(paletteBlocked);
    EXPECT_TRUE(mainBlocked);
    palette.Hide();
}

TEST_F(ModalFixture, MenuClickClosesPopupsFirstUnlessAKeyWasJustPressed) {
    // The clock reports the test's `now` in milliseconds. Each case presses a key, advances the
    // clock, then clicks: at 50 ms and at exactly 100 ms the click is swallowed, and at 150 ms it
    // reaches OnClick with the popup already closed.
    double now = 1000;
    SetClock([&] { return now; });
    auto* popup = new TvxPopup(Main.get());
    popup->SetParent(Main.get());
    bool openWhenClicked = true;
    int clicks = 0;
    MenuItem->OnClick = [&](TFmxObject*) {
        ++clicks;
        openWhenClicked = popup->IsOpen();
    };
    struct TCase {
        const char* Name;
        double MsSinceKey;
        int Clicks;
    } const cases[] = {{"just after a key", 50, 0}, {"at 100 ms", 100, 0}, {"later", 150, 1}};
    for (const TCase& c : cases) {
        clicks = 0;
        popup->Popup();
        TPlatformEvent key(TPlatformEvent::KeyDown, Main.get());
        key.Key = 'A';
        DispatchPlatformEvent(key);
        now += c.MsSinceKey;
        DispatchMenuClick(MenuItem);
        EXPECT_EQ(clicks, c.Clicks) << c.Name;
        if (c.Clicks) {
            EXPECT_FALSE(openWhenClicked) << c.Name;
        }
        // Closes any popup still open, so the next case starts from a fresh Popup call.
        TvxPopupForm::CloseActivePopups(nullptr, false, false);
    }
    // Gives the clock back to the default source for the other tests.
    SetClock(nullptr);
}

TEST_F(ModalFixture, DisablerMarksOnlyWindowsThatWereLive) {
    TForm second(nullptr), hiddenNever(nullptr);
    second.Show();
    // Marked before any disabler exists, so that mark belongs to neither disabler below.
    second.SetIgnoresMouseEvents(true); // marked by someone else
    {
        // Made for `second`, it lists only Main: hiddenNever was never shown, and `second` is the
        // form it was made for.
        TvxDisableTaskWindows disabler(&second);
        EXPECT_EQ(disabler.DisabledForms(), std::vector<TCommonCustomForm*>{Main.get()});
    }
    {
        // Made for Main, it lists nothing, because hiddenNever has no handle and `second` already
        // ignores the mouse.
        TvxDisableTaskWindows disabler(Main.get());
        EXPECT_TRUE(disabler.DisabledForms().empty()) << "the window without a handle and the marked one";
    }
    // Each disabler removed only its own marks when it left scope, so the outside mark on `second`
    // stays.
    EXPECT_TRUE(second.IgnoresMouseEvents());
    EXPECT_FALSE(Main->IgnoresMouseEvents());
    second.Hide();
}
