/*
 * Tests how open popups interact with the platform hook, the message hook and the foreground
 * window lock. The fixture shows a main form that logs the presses and releases it receives, and
 * creates two popups under it. It also feeds simulated native events through the platform hook and
 * then to the form's own handler, the way a native window would. Each test opens popups, delivers
 * events or runs the queue, and then checks the active popup list, the hook's subscriber counts
 * and what reached the main form. TearDown closes every popup and drains the queue before
 * finalizing the hook, so no popup or queued click carries into the next test.
 */
#include "uikit/VXctrl.Popup.FMX.h"

#include "uikit/VX.ForegroundWindowLock.h"
#include "uikit/VX.MessageHook.FMX.h"

#include "foundation/VX.Thread.h"
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tk;
using vx::test::AddChild;
using namespace vx;

namespace {

struct PopupFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        InitializeMsgHandler();
        InitializeMessageHook();
        Main->SetBoundsF(100, 100, 400, 300);
        // Log records which mouse events reached the main form; tests compare it with sequences
        // such as {"down", "up"}, or with an empty vector when the hook dropped the press.
        Main->OnMouseDown = [this](TFmxObject*, TMouseButton, TShiftState, float, float) {
            Log.push_back("down");
        };
        Main->OnMouseUp = [this](TFmxObject*, TMouseButton, TShiftState, float, float) {
            Log.push_back("up");
        };
        Main->Show();
        First = MakePopup(Main.get());
        Second = MakePopup(Main.get());
    }
    void TearDown() override {
        // Popups are closed and the queue drained first, so clicks queued for re-delivery run
        // while the hook still exists.
        TvxPopupForm::CloseActivePopups(nullptr, false, false);
        Main->Hide();
        Application().ProcessMessages();
        FinalizeMessageHook();
    }
    TvxPopup* MakePopup(TFmxObject* parent) {
        return AddChild<TvxPopup>(parent, {0, 0, 100, 80}, Main.get());
    }
    // What the native window does with an event: the hook first, then the form's own handling.
    void Deliver(TCommonCustomForm* form, TPlatformEvent::TKind kind, TPointF at = {50, 50}) {
        TPlatformEvent e(kind, form);
        e.Point = at;
        // Moves carry no button; presses and releases carry the left button.
        e.Shift = kind == TPlatformEvent::MouseMove ? TShiftState(0) : TShiftState(ssLeft);
        // A false return means the hook consumed the event, so the form's handler is skipped and
        // Log stays unchanged.
        if (!CallPlatformHook(e)) return;
        if (kind == TPlatformEvent::MouseDown) form->MouseDown(TMouseButton::mbLeft, ssLeft, at.X, at.Y);
        if (kind == TPlatformEvent::MouseUp) form->MouseUp(TMouseButton::mbLeft, ssLeft, at.X, at.Y);
        if (kind == TPlatformEvent::MouseMove) form->MouseMove(0, at.X, at.Y);
    }
    // Yields null when the popup's form is not a TvxPopupForm, as with an overlay.
    TvxPopupForm* FormOf(TvxPopup* popup) { return dynamic_cast<TvxPopupForm*>(popup->PopupForm()); }

    std::unique_ptr<TForm> Main{new TForm(nullptr)};
    TvxPopup* First = nullptr;
    TvxPopup* Second = nullptr;
    std::vector<std::string> Log;
};

} // namespace

TEST_F(PopupFixture, OpenPopupsAreListedAndTheHookIsSubscribedOnlyMeanwhile) {
    // The mouse count is checked relative to this baseline because other mouse subscribers may
    // exist; two open popups add only one subscriber. The activate-app count is absolute: 1 while
    // popups are open, 0 after.
    const int before = TvxMessageHook::SubscriberCount(TvxEventType::etMouse);
    First->Popup();
    Second->Popup();
    // The list keeps opening order, and the last popup opened is the top one.
    EXPECT_EQ(ActivePopups(), (std::vector{FormOf(First), FormOf(Second)}));
    EXPECT_EQ(GetTopActivePopup(), FormOf(Second));
    EXPECT_EQ(TvxMessageHook::SubscriberCount(TvxEventType::etMouse), before + 1);
    EXPECT_EQ(TvxMessageHook::SubscriberCount(TvxEventType::etActivateApp), 1);
    TvxPopupForm::CloseActivePopups(nullptr, false, false);
    EXPECT_TRUE(ActivePopups().empty());
    EXPECT_FALSE(First->IsOpen());
    EXPECT_EQ(TvxMessageHook::SubscriberCount(TvxEventType::etMouse), before);
    EXPECT_EQ(TvxMessageHook::SubscriberCount(TvxEventType::etActivateApp), 0);
    // Afterwards nothing is dropped on the popups' account.
    Deliver(Main.get(), TPlatformEvent::MouseDown);
    EXPECT_EQ(Log, std::vector<std::string>{"down"});
}

TEST_F(PopupFixture, OutsideMouseEventsAsTheyCloseOrPass) {
    struct TCase {
        const char* Name;
        TPlatformEvent::TKind Kind;
        bool ClickFirstPopup; // else the main form
        bool Locked;
        size_t OpenAfter;
        std::vector<std::string> Delivered; // to the main form, once events ran
    };
    // For example, a press on the first popup closes only the second (OpenAfter 1), never reaches
    // the main form, and is re-delivered once to the first popup. With the top popup locked, a
    // press on the main form closes nothing and passes straight through.
    const TCase cases[] = {
        {"press on the main form closes all", TPlatformEvent::MouseDown, false, false, 0, {"down"}},
        {"press on the first popup closes the second", TPlatformEvent::MouseDown, true, false, 1, {}},
        {"a move outside closes nothing and is dropped", TPlatformEvent::MouseMove, false, false, 2, {}},
        {"locked: the press goes through, nothing closes",
         TPlatformEvent::MouseDown,
         false,
         true,
         2,
         {"down"}},
    };
    for (const TCase& c : cases) {
        Log.clear();
        First->Popup();
        Second->Popup();
        // The lock is undone before closing, so each case starts unlocked.
        if (c.Locked) TvxPopupForm::LockActivePopup();
        int firstPresses = 0;
        FormOf(First)->OnMouseDown = [&](TFmxObject*, TMouseButton, TShiftState, float, float) {
            ++firstPresses;
        };
        Deliver(c.ClickFirstPopup ? static_cast<TCommonCustomForm*>(FormOf(First)) : Main.get(), c.Kind);
        // Runs the queued re-delivery, so Delivered and firstPresses include reposted clicks.
        Application().ProcessMessages();
        EXPECT_EQ(ActivePopups().size(), c.OpenAfter) << c.Name;
        EXPECT_EQ(Log, c.Delivered) << c.Name;
        if (c.ClickFirstPopup) {
            EXPECT_EQ(firstPresses, 1) << c.Name << ": the re-posted click";
        }
        if (c.Locked) TvxPopupForm::UnLockActivePopup();
        TvxPopupForm::CloseActivePopups(nullptr, false, false);
        Application().ProcessMessages();
    }
}

TEST_F(PopupFixture, AFastClickDeliversThePressBeforeItsRelease) {
    First->Popup();
    // The press closes the popup and is queued for re-delivery. The release arrives before the
    // queue runs, yet the log reads down then up, so the release never overtakes the reposted
    // press.
    Deliver(Main.get(), TPlatformEvent::MouseDown);
    EXPECT_FALSE(First->IsOpen());
    EXPECT_TRUE(TvxMessageHook::RepostPending());
    Deliver(Main.get(), TPlatformEvent::MouseUp); // before the queue ran
    Application().ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(TvxMessageHook::RepostPending());
}

TEST_F(PopupFixture, ARepostedClickOfAFreedFormIsDropped) {
    auto* other = new TForm(nullptr);
    other->Show();
    First->Popup();
    int presses = 0;
    other->OnMouseDown = [&](TFmxObject*, TMouseButton, TShiftState, float, float) { ++presses; };
    Deliver(other, TPlatformEvent::MouseDown);
    // The form is freed while its click is still queued; that click is dropped, and the pending
    // flag is cleared.
    delete other;
    Application().ProcessMessages();
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(TvxMessageHook::RepostPending());
}

TEST_F(PopupFixture, DeactivationClosesUnlockedPopupsEachDeactivatedFirst) {
    First->Popup();
    Second->Popup();
    std::vector<std::string> events;
    for (TvxPopup* p : {First, Second}) {
        FormOf(p)->OnDeactivate = [&events, p, this](TFmxObject*) {
            events.push_back(p == First ? "1" : "2");
        };
    }
    // With the top popup locked, deactivation closes none of the popups. Activation (true) closes
    // nothing either. An unlocked deactivation closes both, and each is deactivated top first: "2"
    // then "1".
    TvxPopupForm::LockActivePopup();
    TvxMessageHook::ProcessActivateApp(nullptr, false);
    EXPECT_EQ(ActivePopups().size(), 2u); // the top one is locked
    TvxPopupForm::UnLockActivePopup();
    TvxMessageHook::ProcessActivateApp(nullptr, true);
    EXPECT_EQ(ActivePopups().size(), 2u);
    TvxMessageHook::ProcessActivateApp(nullptr, false);
    EXPECT_TRUE(ActivePopups().empty());
    EXPECT_EQ(events, (std::vector<std::string>{"2", "1"}));
}

TEST_F(PopupFixture, APopupThatRefusesToCloseStopsTheClosing) {
    First->Popup();
    Second->Popup();
    // A refusal from the top popup makes CloseActivePopups return with both still open. The
    // handler is removed afterwards so TearDown can close them.
    FormOf(Second)->OnCloseQuery = [](TFmxObject*, bool& canClose) { canClose = false; };
    TvxPopupForm::CloseActivePopups(nullptr, false, false); // returns instead of looping
    EXPECT_EQ(ActivePopups().size(), 2u);
    FormOf(Second)->OnCloseQuery = nullptr;
}

TEST_F(PopupFixture, APopupFreedWhileOpenLeavesTheList) {
    First->Popup();
    Second->Popup();
    // Deleting the control removes its form from the list once messages run, and the remaining
    // popup still closes on an outside press.
    delete Second;
    Application().ProcessMessages();
    EXPECT_EQ(ActivePopups(), std::vector{FormOf(First)});
    Deliver(Main.get(), TPlatformEvent::MouseDown);
    EXPECT_TRUE(ActivePopups().empty());
}

TEST_F(PopupFixture, KeysOfTheWindowBelowGoToTheTopPopup) {
    First->Popup();
    std::vector<uint16_t> popupKeys, mainKeys;
    FormOf(First)->OnKeyDown = [&](TFmxObject*, uint16_t& k, char32_t&, TShiftState) {
        popupKeys.push_back(k);
    };
    Main->OnKeyDown = [&](TFmxObject*, uint16_t& k, char32_t&, TShiftState) { mainKeys.push_back(k); };
    TPlatformEvent e(TPlatformEvent::KeyDown, Main.get());
    e.Key = vk::Down;
    // A key aimed at the main form is consumed by the hook (false) and handed to the top popup's
    // OnKeyDown; the main form sees none of it.
    EXPECT_FALSE(CallPlatformHook(e));
    EXPECT_EQ(popupKeys, std::vector<uint16_t>{vk::Down});
    EXPECT_TRUE(mainKeys.empty());
}

TEST_F(PopupFixture, EscapeClosesAndIsRemembered) {
    First->Popup();
    uint16_t key = vk::Escape;
    char32_t ch = 0;
    // Escape is zeroed as consumed, closes the popup and sets EscapeKeyPressed, which the next
    // Popup clears.
    FormOf(First)->KeyDown(key, ch, 0);
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(First->IsOpen());
    EXPECT_TRUE(First->EscapeKeyPressed());
    First->Popup();
    EXPECT_FALSE(First->EscapeKeyPressed());
}

TEST_F(PopupFixture, HeightIsLimitedToTheBottomOfTheOwningForm) {
    First->SetLimitHeight(true);
    First->Popup();
    TCustomPopupForm* form = First->PopupForm();
    // The limit is the bottom of the main form's client area minus the popup form's top.
    // AdjustHeight clamps 5000 to this limit and leaves 20 unchanged.
    const float limit = Main->Top() + Main->ClientHeight() - form->Top();
    First->AdjustHeight(5000);
    EXPECT_FLOAT_EQ(form->ClientHeight(), limit);
    First->AdjustHeight(20);
    EXPECT_FLOAT_EQ(form->ClientHeight(), 20);
}

TEST_F(PopupFixture, OverlayFormsStayOffTheListAndHoldTheDeactivateLock) {
    EXPECT_FALSE(TvxForegroundWindowLock::IsDeactivateLock());
    // An overlay opens a form that is not a TvxPopupForm, so it stays off the list. It holds the
    // deactivate lock until CloseUp.
    First->Overlay();
    ASSERT_TRUE(First->IsOpen());
    EXPECT_EQ(dynamic_cast<TvxPopupForm*>(First->PopupForm()), nullptr);
    EXPECT_TRUE(ActivePopups().empty());
    EXPECT_TRUE(TvxForegroundWindowLock::IsDeactivateLock());
    First->CloseUp();
    EXPECT_FALSE(First->IsOpen());
    EXPECT_FALSE(TvxForegroundWindowLock::IsDeactivateLock());
}

TEST_F(PopupFixture, ModalCallBackAsksThePopup) {
    First->Popup();
    EXPECT_FALSE(TvxPopupForm::InModalCallBack(FormOf(First)));
    // InModalCallBack is false with no handler and true once one is installed; the handler sees
    // wait already true. For a form that is not a popup it stays false.
    First->OnModalCallBack = [](TvxPopup*, bool& wait) { EXPECT_TRUE(wait); };
    EXPECT_TRUE(TvxPopupForm::InModalCallBack(FormOf(First)));
    EXPECT_FALSE(TvxPopupForm::InModalCallBack(Main.get()));
}

TEST(ForegroundWindowLock, ProcessLocksCountDuplicates) {
    // The process lock is false before Init. Locks are counted, so two adds of 7 need two removes.
    EXPECT_FALSE(TvxForegroundWindowLock::IsProcessLocked(7)); // never initialised
    TvxForegroundWindowLock::Init();
    TvxForegroundWindowLock::AddProcessLock(7);
    TvxForegroundWindowLock::AddProcessLock(7);
    TvxForegroundWindowLock::RemProcessLock(7);
    EXPECT_TRUE(TvxForegroundWindowLock::IsProcessLocked(7));
    TvxForegroundWindowLock::RemProcessLock(7);
    EXPECT_FALSE(TvxForegroundWindowLock::IsProcessLocked(7));
    TvxForegroundWindowLock::DeInit();
}

// The popup closes (and its auto-freed form goes) from inside the form's own mouse event.
TEST_F(PopupFixture, APopupClosedInItsOwnEventIsFreedAfterwards) {
    First->Popup();
    TvxPopupForm* form = FormOf(First);
    // CloseUp runs inside the form's own mouse handler. The form is freed only after the queue
    // runs, and the control can then open again.
    form->OnMouseDown = [this](TFmxObject*, TMouseButton, TShiftState, float, float) { First->CloseUp(); };
    Deliver(form, TPlatformEvent::MouseDown);
    EXPECT_FALSE(First->IsOpen());
    EXPECT_TRUE(ActivePopups().empty());
    Application().ProcessMessages();
    First->Popup(); // the control survives and opens again
    EXPECT_TRUE(First->IsOpen());
}

TEST_F(PopupFixture, KeysStayWithAModalWindowOverAnOpenPopup) {
    First->Popup();
    TForm dialog(nullptr);
    std::vector<uint16_t> popupKeys;
    FormOf(First)->OnKeyDown = [&](TFmxObject*, uint16_t& k, char32_t&, TShiftState) {
        popupKeys.push_back(k);
    };
    bool answer = false;
    // ForceQueue makes the lambda run inside ShowModal's loop, so the key is sent while the dialog
    // is modal. The hook returns true to leave the key to the dialog, and SetModalResult ends the
    // loop.
    TThread::ForceQueue(nullptr, [&] {
        TPlatformEvent e(TPlatformEvent::KeyDown, &dialog);
        e.Key = vk::Down;
        answer = CallPlatformHook(e);
        dialog.SetModalResult(mrOk);
    });
    dialog.ShowModal();
    EXPECT_TRUE(answer) << "the dialog handles its own key";
    EXPECT_TRUE(popupKeys.empty());
}
