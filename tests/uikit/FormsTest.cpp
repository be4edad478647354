/*
 * Tests for the kit's form and its window helpers. The fixture initialises the application, the
 * message handler and the message hook, then builds a counting form at 100,100 sized 300 x 200
 * with one button at 20,30. The tests drive the form through keys, bounds, show and hide, mouse
 * input and the message loop, and check what it counts, answers or broadcasts. `TListen` counts
 * one message class on the default manager for as long as it lives. Tear-down hides the form and
 * pumps the loop before the hook is finalised, so that no posted message outlives it.
 */
#include "uikit/VX.Forms.FMX.h"

#include "tests/support/AddChild.h"
#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VX.Messages.FMX.h"
#include "uikit/VX.Types.h"
#include "uikit/VX.WindowUtils.FMX.h"
#include "uikit/VXctrl.Popup.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tk;
using vx::test::AddChild;
using namespace vx;

namespace {

// Counts each show notification the form receives, and exposes the protected modal callback so a
// test can ask it directly.
class TCountingForm : public TvxForm {
  public:
    using TvxForm::TvxForm;
    int BeforeShown = 0, FirstShown = 0, AfterShown = 0;
    bool AskModalCallBack() { return DoModalCallBack(); }

  protected:
    void DoBeforeShown() override { ++BeforeShown; }
    void DoFirstShown() override { ++FirstShown; }
    void DoAfterShown() override { ++AfterShown; }
};

// Counts the messages of one class while it lives.
template <class M> struct TListen {
    // The handler captures `this` and keeps only the last sender, so `Sender` tells who sent the
    // most recent message, not the first.
    TListen() {
        Id = TMessageManager::DefaultManager().SubscribeToMessage<M>([this](const void* s, M&) {
            ++Count;
            Sender = s;
        });
    }
    // Unsubscribes by the id from the constructor, so the count stops with the listener's scope.
    ~TListen() { TMessageManager::DefaultManager().Unsubscribe<M>(Id); }
    int Id = 0, Count = 0;
    const void* Sender = nullptr;
};

struct FormFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        InitializeMsgHandler();
        InitializeMessageHook();
        Form.reset(new TCountingForm(nullptr)); // its message handle needs the handler
        Form->SetBoundsF(100, 100, 300, 200);
        Button = AddChild<TButton>(Form.get(), {20, 30, 80, 22});
    }
    // Messages posted by `Hide` are delivered before the hook goes away.
    void TearDown() override {
        Form->Hide();
        Application().ProcessMessages();
        FinalizeMessageHook();
    }
    std::unique_ptr<TCountingForm> Form;
    TButton* Button = nullptr;
};

} // namespace

// `KeyDown` takes the key by reference: Escape and Return come back as 0, meaning handled, while a
// letter and F1 come back unchanged.
TEST_F(FormFixture, EscapeAndReturnCountAsHandled) {
    struct TCase {
        uint16_t Key, Expected;
    } const cases[] = {{vk::Escape, 0}, {vk::Return, 0}, {'A', 'A'}, {vk::F1, vk::F1}};
    for (const TCase& c : cases) {
        uint16_t key = c.Key;
        char32_t ch = 0;
        Form->KeyDown(key, ch, 0);
        EXPECT_EQ(key, c.Expected) << c.Key;
    }
}

// The first `SetBoundsF` keeps the fixture's top-left of 100,100 and only resizes: the popup
// closes and no move is reported. The second moves the left edge from 100 to 120: exactly one move
// message, with a null sender.
TEST_F(FormFixture, SettingTheBoundsClosesPopupsAndReportsOnlyMoves) {
    auto* popup = new TvxPopup(Form.get());
    popup->SetParent(Form.get());
    Form->Show();
    TListen<TvxFormMovedMessage> moved;
    popup->Popup();
    Form->SetBoundsF(100, 100, 350, 250); // the same place, another size
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(moved.Count, 0);
    Form->SetBoundsF(120, 100, 350, 250);
    EXPECT_EQ(moved.Count, 1);
    EXPECT_EQ(moved.Sender, nullptr);
}

// After-shown is posted, not called: in round 0 it is still 0 after painting, in round 1 it is 1
// from round 0's delivery. Showing again adds nothing, so every counter ends at 1.
TEST_F(FormFixture, ShowNotificationsRunOncePerForm) {
    for (int round = 0; round < 2; ++round) {
        Form->Show();
        Form->PaintWindow();
        EXPECT_EQ(Form->AfterShown, round) << "posted, not yet delivered";
        Application().ProcessMessages();
        Form->Hide();
    }
    EXPECT_EQ(Form->BeforeShown, 1);
    EXPECT_EQ(Form->FirstShown, 1);
    EXPECT_EQ(Form->AfterShown, 1);
}

// `InModalCallBack` is true only for a kit form with an `OnModalCallBack` set; a plain toolkit
// form never is.
TEST_F(FormFixture, ModalCallBackAnswersFalseWithoutAHandler) {
    EXPECT_FALSE(Form->AskModalCallBack());
    EXPECT_FALSE(TvxForm::InModalCallBack(Form.get()));
    Form->OnModalCallBack = [](TvxForm*, bool& wait) { EXPECT_TRUE(wait); };
    EXPECT_TRUE(TvxForm::InModalCallBack(Form.get()));
    TForm plain(nullptr);
    EXPECT_FALSE(TvxForm::InModalCallBack(&plain));
    EXPECT_FALSE(Form->WorksWhenModal());
    EXPECT_TRUE(Form->CanShowModal());
}

// Worked cases on the work area of the display at the origin: a 200 x 100 form at Left+10 stays
// put; one at Right-50 would stick out by 150 and is shifted to Right-200; a maximised form keeps
// its oversize width; a normal form larger than the area is shrunk to exactly the area.
TEST_F(FormFixture, FitsIntoTheWorkArea) {
    const TRectF work = TScreen::DisplayFromPoint({0, 0}).WorkArea;
    Form->SetBoundsF(work.Left + 10, work.Top + 10, 200, 100);
    Form->CheckFitInMonitorWorkArea();
    EXPECT_EQ(Form->BoundsF(), TRectF(work.Left + 10, work.Top + 10, work.Left + 210, work.Top + 110))
        << "inside";
    Form->SetBoundsF(work.Right - 50, work.Top + 10, 200, 100);
    Form->CheckFitInMonitorWorkArea();
    EXPECT_EQ(Form->BoundsF(), TRectF(work.Right - 200, work.Top + 10, work.Right, work.Top + 110))
        << "moved";
    Form->SetBoundsF(work.Left + 5, work.Top + 5, work.Width() + 100, work.Height() + 100);
    Form->SetWindowState(TWindowState::wsMaximized);
    Form->CheckFitInMonitorWorkArea();
    EXPECT_EQ(Form->ClientWidth(), work.Width() + 100) << "maximised: unchanged";
    Form->SetWindowState(TWindowState::wsNormal);
    Form->CheckFitInMonitorWorkArea();
    EXPECT_EQ(Form->BoundsF(), work) << "larger: shrunk to the work area";
    // A minimum larger than the screen gives way to it: else the window would keep its edge off it.
    Form->SetMinSize({work.Width() + 50, work.Height() + 50});
    Form->CheckFitInMonitorWorkArea();
    EXPECT_EQ(Form->BoundsF(), work) << "a minimum larger than the work area";
}

// Starting a resize reports size-begin with the form as sender. The first mouse-up ends the
// resize, reports size-end and records the mouse position; a second mouse-up reports nothing more.
TEST_F(FormFixture, WindowResizeIsReportedUntilTheNextMouseUp) {
    TListen<TvxMessageSizeBegin> begin;
    TListen<TvxMessageSizeEnd> end;
    Form->StartWindowResize();
    EXPECT_TRUE(Form->Resizing());
    EXPECT_TRUE(Form->WantProportionalSizing());
    EXPECT_EQ(begin.Count, 1);
    EXPECT_EQ(begin.Sender, Form.get());
    Form->MouseUp(TMouseButton::mbLeft, 0, 7, 9);
    EXPECT_FALSE(Form->Resizing());
    EXPECT_EQ(end.Count, 1);
    EXPECT_EQ(Form->MousePos(), TPointF(7, 9));
    Form->MouseUp(TMouseButton::mbLeft, 0, 7, 9);
    EXPECT_EQ(end.Count, 1);
}

// The move to 30,40 lands inside the button (20..100, 30..52), so it becomes the hovered control.
// A leave while it holds the capture keeps it hovered; once the capture is cleared a leave clears
// the hover.
TEST_F(FormFixture, MouseLeaveWhileAControlHoldsTheCaptureDoesNothing) {
    Form->MouseMove(0, 30, 40);
    ASSERT_EQ(Form->GetHovered(), Button);
    Form->SetCaptured(Button);
    Form->MouseLeave();
    EXPECT_EQ(Form->GetHovered(), Button);
    Form->SetCaptured(nullptr);
    Form->MouseLeave();
    EXPECT_EQ(Form->GetHovered(), nullptr);
}

TEST_F(FormFixture, ScaleChangesAndClosesAreBroadcast) {
    TListen<TvxScaleChangedMessage> scale;
    TListen<TvxAfterFormCloseMessage> closed;
    Form->Show();
    Application().ProcessMessages();
    // The scale change is called through the base form class.
    static_cast<TCommonCustomForm*>(Form.get())->ScaleChanged();
    EXPECT_EQ(scale.Count, 1) << "the first report: the last scale starts at 0";
    static_cast<TCommonCustomForm*>(Form.get())->ScaleChanged();
    EXPECT_EQ(scale.Count, 1) << "the same scale again";
    Form->Close();
    EXPECT_EQ(closed.Count, 1);
}

// `SafeSetFocus` defers the focus to the message loop. The first target is deleted before delivery
// and must be skipped, and the button gets focus only after the loop runs.
TEST_F(FormFixture, DeferredFocusSkipsAControlFreedMeanwhile) {
    auto* edit = new TButton(Form.get());
    edit->SetParent(Form.get());
    edit->SetCanFocus(true);
    Button->SetCanFocus(true);
    Form->Show();
    Form->SafeSetFocus(edit);
    delete edit;
    Form->SafeSetFocus(Button);
    EXPECT_NE(Form->Focused(), Button) << "later, not now";
    Application().ProcessMessages();
    EXPECT_EQ(Form->Focused(), Button);
}

// `IsChildOf` counts a control as a child of itself and is false for null, and a control with no
// form has scale 1.
TEST(WindowHelpers, FormsFocusAndTheParentChain) {
    Application().Initialize();
    TForm form(nullptr);
    auto* panel = new TLayout(&form);
    panel->SetParent(&form);
    auto* button = new TButton(&form);
    button->SetParent(panel);
    button->SetCanFocus(true);
    TButton loose(nullptr);
    EXPECT_EQ(GetParentForm(button), &form);
    EXPECT_EQ(GetParentForm(&loose), nullptr);
    EXPECT_FLOAT_EQ(GetFormScale(&loose), 1.0f);
    EXPECT_TRUE(IsChildOf(button, &form));
    EXPECT_TRUE(IsChildOf(button, button));
    EXPECT_FALSE(IsChildOf(panel, button));
    EXPECT_FALSE(IsChildOf(nullptr, &form));
    form.SetFocused(button);
    EXPECT_EQ(GetFocusedControl(panel), button);
    EXPECT_TRUE(IsControlFocused(button));
    EXPECT_FALSE(IsControlFocused(&loose));
}

TEST(RectHelper, EachRuleRoundsPositionAndSizeApart) {
    const TRectF r(1.4f, 2.6f, 4.2f, 5.3f); // width 2.8, height 2.7
    EXPECT_EQ(Ceiling(r), TRect(2, 3, 5, 6));
    EXPECT_EQ(Truncate(r), TRect(1, 2, 3, 4));
    EXPECT_EQ(Round(r), TRect(1, 3, 4, 6));
    EXPECT_EQ(Floor(r), TRect(1, 2, 3, 4));
    EXPECT_EQ(Floor(TRectF(-1.5f, -0.5f, 1, 1)), TRect(-2, -1, 0, 0));
    EXPECT_TRUE(EqualsTo(TRectF(1.05f, 2, 4, 5), TRect(1, 2, 4, 5), 0.1f));
    EXPECT_FALSE(EqualsTo(TRectF(1.05f, 2, 4, 5), TRect(1, 2, 4, 5), 0.01f));
}

// `FreeInThread` takes the variable by reference and nulls it even inside the form's own event.
// The form is hidden at once and freed only when the loop runs. A null variable is accepted.
TEST(FormRelease, FreeInThreadClearsTheVariableAndFreesLater) {
    Application().Initialize();
    InitializeMsgHandler();
    auto* form = new TvxForm(nullptr);
    form->Show();
    bool cleared = false;
    TObjectGuard alive(form);
    form->OnMouseDown = [&](TFmxObject* sender, TMouseButton, TShiftState, float, float) {
        auto* self = static_cast<TvxForm*>(sender);
        TvxForm::FreeInThread(self); // inside its own event
        cleared = self == nullptr;
    };
    form->MouseDown(TMouseButton::mbLeft, 0, 5, 5);
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(alive.Alive()) << "not yet";
    EXPECT_FALSE(form->Visible());
    Application().ProcessMessages();
    EXPECT_FALSE(alive.Alive());
    TvxForm* none = nullptr;
    TvxForm::FreeInThread(none);
}
