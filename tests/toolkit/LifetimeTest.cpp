// Objects that go away inside their own events, or while the form dispatches to them: the deferred
// release, the guarded mouse dispatch and the modal run. The ASan build runs these for bad reads.

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tk;
using vx::test::AddChild;

namespace {

// Add parents the rectangle to `Form` unless another parent is given, and always passes `&Form` as
// AddChild's third argument.
struct LifetimeFixture : ::testing::Test {
    void SetUp() override { Application().Initialize(); }
    TForm Form{nullptr};
    TRectangle* Add(float x, float y, float w, float h, TFmxObject* parent = nullptr) {
        return AddChild<TRectangle>(parent ? parent : &Form, {x, y, w, h}, &Form);
    }
    void Click(float x, float y) {
        Form.MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
        // The up event carries an empty shift state, as a real release does once the button is no
        // longer held.
        Form.MouseUp(TMouseButton::mbLeft, 0, x, y);
    }
};

// Runs the timer's handler once from inside the event loop (a modal run pumps it).
struct TOneShot {
    // The handler captures `this`, so a TOneShot must stay where it was built for as long as the
    // timer can fire.
    TTimer Timer{nullptr};
    explicit TOneShot(std::function<void()> action) {
        Timer.SetInterval(5);
        Timer.OnTimer = [this, action = std::move(action)](TTimer*) {
            // The timer is disabled before the action runs, so a nested event loop started by the
            // action (a modal run) cannot fire it a second time.
            Timer.SetEnabled(false);
            action();
        };
    }
};

} // namespace

// Each case arms one handler that deletes `victim` during a single move, down and up at (20,20),
// which lands on `target`. `victim` is always `parent`, so `target` goes with it. The form must
// then hold only `other`, keep no captured or hovered pointer, and still hover normally.
TEST_F(LifetimeFixture, AControlGoneDuringTheMouseDispatchIsNotTouchedAgain) {
    struct TCase {
        const char* Name;
        // Installs the handler that frees `victim`; `target` is the control under the pointer.
        std::function<void(TForm&, TRectangle* target, TRectangle*& victim)> Arm;
    };
    const TCase cases[] = {
        {"the form's mouse-down frees the hit control",
         [](TForm& f, TRectangle*, TRectangle*& v) {
             // `v` is captured by reference to the loop's `victim`, which outlives every dispatch
             // in the same iteration.
             f.OnMouseDown = [&v](TFmxObject*, TMouseButton, TShiftState, float, float) { delete v; };
         }},
        {"the form's mouse-up frees the captured control",
         [](TForm& f, TRectangle*, TRectangle*& v) {
             f.OnMouseUp = [&v](TFmxObject*, TMouseButton, TShiftState, float, float) { delete v; };
         }},
        {"the control's mouse-up frees its parent",
         [](TForm&, TRectangle* t, TRectangle*& v) {
             t->OnMouseUp = [&v](TFmxObject*, TMouseButton, TShiftState, float, float) { delete v; };
         }},
        {"the control's click frees its parent",
         [](TForm&, TRectangle* t, TRectangle*& v) { t->OnClick = [&v](TFmxObject*) { delete v; }; }},
        {"the control's focus gain frees its parent",
         [](TForm&, TRectangle* t, TRectangle*& v) {
             t->SetCanFocus(true);
             t->OnEnter = [&v](TFmxObject*) { delete v; };
         }},
        {"the hover leave of another control frees the one now under the pointer",
         [](TForm& f, TRectangle*, TRectangle*& v) {
             // Hovering `other` first means the move to (20,20) makes `other` leave, and its leave
             // handler frees `parent` while the pointer is arriving on `target`.
             f.MouseMove(0, 150, 150); // over the other control first
             auto* other = dynamic_cast<TRectangle*>(f.ObjectAtPoint({150, 150}));
             other->OnMouseLeave = [&v](TFmxObject*) { delete v; };
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh form, so a control freed in one case cannot leak state into the
        // next.
        TForm form(nullptr);
        form.SetClientSize({200, 200});
        auto* parent = AddChild<TRectangle>(&form, {0, 0, 100, 100});
        auto* target = AddChild<TRectangle>(parent, {10, 10, 50, 50}, &form);
        auto* other = AddChild<TRectangle>(&form, {140, 140, 40, 40});
        TRectangle* victim = parent;
        c.Arm(form, target, victim);
        form.MouseMove(0, 20, 20);
        form.MouseDown(TMouseButton::mbLeft, ssLeft, 20, 20);
        form.MouseUp(TMouseButton::mbLeft, 0, 20, 20);
        EXPECT_EQ(form.Controls(), (std::vector<TControl*>{other}));
        EXPECT_EQ(form.GetCaptured(), nullptr);
        EXPECT_EQ(form.GetHovered(), nullptr);
        // The handlers are disarmed before the check move so nothing can delete `victim` a second
        // time.
        form.OnMouseDown = nullptr;
        form.OnMouseUp = nullptr;
        other->OnMouseLeave = nullptr;
        form.MouseMove(0, 150, 150); // the form still works
        EXPECT_EQ(form.GetHovered(), other);
    }
}

TEST_F(LifetimeFixture, AControlReleasedInItsOwnEventGoesOnceTheEventReturns) {
    Form.SetClientSize({200, 200});
    TRectangle* button = Add(10, 10, 50, 50);
    int clicks = 0;
    // OnClick still runs after this handler releases the control, which is why `clicks` ends at 1.
    button->OnMouseUp = [&](TFmxObject* sender, TMouseButton, TShiftState, float, float) {
        static_cast<TFmxObject*>(sender)->Release();
        static_cast<TFmxObject*>(sender)->Release(); // twice is once
    };
    button->OnClick = [&](TFmxObject*) { ++clicks; };
    TObjectGuard alive(button);
    Click(20, 20);
    EXPECT_TRUE(alive.Alive()); // still there for the rest of its event
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->ReleasePending());
    // The deferred free happens here, and it also takes the button out of the form's controls.
    Application().ProcessMessages();
    EXPECT_FALSE(alive.Alive());
    EXPECT_TRUE(Form.Controls().empty());
}

// Deleting a control that has a pending release must drop that release, or ProcessMessages would
// free it again. `keep`, released twice, is still freed only once.
TEST_F(LifetimeFixture, DeletingAReleasedObjectFirstCancelsItsRelease) {
    TRectangle* button = Add(10, 10, 50, 50);
    TRectangle* keep = Add(60, 10, 20, 20);
    keep->Release();
    button->Release();
    delete button; // the owner goes first: no second free
    keep->Release();
    TObjectGuard keepAlive(keep);
    Application().ProcessMessages();
    EXPECT_FALSE(keepAlive.Alive());
}

TEST_F(LifetimeFixture, AFormReleasedWhileItRunsModalEndsItsRunThenGoes) {
    auto* dialog = new TForm(nullptr);
    // TObjectGuard reports through Alive() whether the watched object still exists.
    TObjectGuard alive(dialog);
    TOneShot release([&] { dialog->Release(); });
    // No modal result is set, so the run ends with mrCancel. InputBlocked() on the main form being
    // false afterwards shows the dialog left the modal stack.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(alive.Alive()); // the modal run returned before the free
    EXPECT_FALSE(Form.InputBlocked());
    Application().ProcessMessages();
    EXPECT_FALSE(alive.Alive());
}

TEST_F(LifetimeFixture, AFormFreedByItsOwnerDuringItsModalRunLeavesTheModalStackClean) {
    auto* owner = new TFmxObject(nullptr);
    // `dialog` is owned by `owner`, so deleting the owner inside the run frees the dialog mid-run.
    // The test must not touch `dialog` after ShowModal returns.
    auto* dialog = new TForm(owner);
    TOneShot freeOwner([&] { delete owner; });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_FALSE(Form.InputBlocked());
}

TEST_F(LifetimeFixture, AModalFormWhoseShowHandlerRaisesIsHiddenAndItsRunUnwound) {
    TForm dialog(nullptr);
    // The exception propagates out of ShowModal, and the form must still end up hidden, non-modal
    // and off the modal stack.
    dialog.OnShow = [](TFmxObject*) { throw vx::Exception("show failed"); };
    EXPECT_THROW(dialog.ShowModal(), vx::Exception);
    EXPECT_FALSE(dialog.Visible()) << "the window stays up without its run";
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_FALSE(Form.InputBlocked());
    dialog.OnShow = nullptr;
    // Setting a modal result from inside the run ends it with that value.
    TOneShot ok([&] { dialog.SetModalResult(mrOk); });
    EXPECT_EQ(dialog.ShowModal(), mrOk) << "a later run works";
}

TEST_F(LifetimeFixture, CaFreeAfterAModalRunFreesTheForm) {
    auto* dialog = new TForm(nullptr);
    TObjectGuard alive(dialog);
    // caFree from OnClose hides the form when the run ends and frees it at the next
    // ProcessMessages, not inside ShowModal.
    dialog->OnClose = [](TFmxObject*, TCloseAction& action) { action = TCloseAction::caFree; };
    TOneShot ok([&] { dialog->SetModalResult(mrOk); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(dialog->Visible());
    Application().ProcessMessages();
    EXPECT_FALSE(alive.Alive());
}

TEST_F(LifetimeFixture, TheModalShowHookRunsFirstAndAResultSetThereMeansTheFormNeverShows) {
    TForm dialog(nullptr);
    bool shown = false;
    dialog.OnShow = [&](TFmxObject*) { shown = true; };
    bool blockedInHook = false;
    // The hook sees the form already on the modal stack, because the main form's input is blocked.
    // Setting a result there returns it from ShowModal without OnShow ever running.
    SetModalShowHook([&](TCommonCustomForm& form) {
        blockedInHook = Form.InputBlocked();
        form.SetModalResult(mrNo);
    });
    EXPECT_EQ(dialog.ShowModal(), mrNo);
    EXPECT_TRUE(blockedInHook); // the form is on the modal stack while the hook runs
    EXPECT_FALSE(shown);
    EXPECT_FALSE(Form.InputBlocked());

    SetModalShowHook([](TCommonCustomForm&) { throw vx::Exception("hook failed"); });
    EXPECT_THROW(dialog.ShowModal(), vx::Exception);
    EXPECT_FALSE(Form.InputBlocked()); // the stack is clean on the exception's way out too
    EXPECT_FALSE(dialog.IsModal());
    // This clears the hook so it does not run for later modal runs.
    SetModalShowHook(nullptr);
}

// TFlagGuard sets the flag to true for its lifetime and then restores the value it found. That is
// why the inner guard puts back true and not false.
TEST(FlagGuardTest, PutsBackWhatTheFlagWasAndLeavesTheFlagOfAFreedOwnerAlone) {
    bool flag = false;
    {
        TFlagGuard outer(flag);
        { TFlagGuard inner(flag); }
        EXPECT_TRUE(flag) << "an inner scope ends inside an outer one";
    }
    EXPECT_FALSE(flag);

    // TFlagged puts a flag inside an object that can be freed while a guard still refers to it.
    struct TFlagged : TFmxObject {
        using TFmxObject::TFmxObject;
        bool Busy = false;
    };
    auto* parent = new TFmxObject(nullptr);
    auto* child = new TFlagged(parent);
    {
        TObjectGuard alive(child);
        // Given an object guard, TFlagGuard restores the flag only if the object is still alive.
        TFlagGuard busy(child->Busy, alive);
        delete parent; // frees the child: the guard must not write into it (ASan sees it)
    }
    auto* kept = new TFlagged(nullptr);
    {
        TObjectGuard alive(kept);
        // `kept` survives the scope, so here the guard does restore Busy to false.
        TFlagGuard busy(kept->Busy, alive);
        EXPECT_TRUE(kept->Busy);
    }
    EXPECT_FALSE(kept->Busy);
    delete kept;
}
