/*
 * Checks how the kit's message hook turns the toolkit's platform events into messages for its
 * subscribers. Key, mouse, app-activation, dock-click and non-client events each go to subscribers
 * of their own type. A subscriber that sets Handled makes the dispatch answer false, and then the
 * event stops there. The fixture owns a form at (100, 50), 300 x 200, with a button at (20, 30),
 * 80 x 22. Listen records each message's event type in Seen and stores each subscription, so that
 * TearDown can undo it with the matching unsubscribe call before finalising the hook.
 */
#include "uikit/VX.MessageHook.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tk;
using vx::test::AddChild;
using namespace vx;

namespace {

// Subscriptions keeps each id with its event type, because key, mouse and other subscriptions each
// need their own unsubscribe call.
struct HookFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        InitializeMessageHook();
        Form->SetBoundsF(100, 50, 300, 200);
        Button = AddChild<TButton>(Form.get(), {20, 30, 80, 22});
    }
    // Besides ending each test, this is called between cases by the first test, which then clears
    // Subscriptions and initialises the hook again.
    void TearDown() override {
        for (auto& [type, id] : Subscriptions) {
            if (type == TvxEventType::etKey)
                TvxMessageHook::UnsubscribeKey(id);
            else if (type == TvxEventType::etMouse)
                TvxMessageHook::UnsubscribeMouse(id);
            else
                TvxMessageHook::UnsubscribeOther(id, type);
        }
        FinalizeMessageHook();
    }
    // A subscriber that records the messages and consumes them when asked.
    template <class M> void Listen(TvxEventType type, bool consume) {
        auto listener = [this, consume](const void*, TMessageBase& m) {
            auto& msg = static_cast<M&>(m);
            Seen.push_back(msg.EventType);
            msg.Handled = consume;
        };
        // Key and mouse have their own subscribe calls; every other type goes through
        // SubscribeOther with the type passed along.
        int id = type == TvxEventType::etKey     ? TvxMessageHook::SubscribeKey(listener)
                 : type == TvxEventType::etMouse ? TvxMessageHook::SubscribeMouse(listener)
                                                 : TvxMessageHook::SubscribeOther(listener, type);
        Subscriptions.push_back({type, id});
    }
    // Builds an event on the fixture's form; fields not set here keep their defaults.
    TPlatformEvent Mouse(TPlatformEvent::TKind kind, TMouseButton button, TShiftState shift, TPointF at) {
        TPlatformEvent e(kind, Form.get());
        e.Button = button;
        e.Shift = shift;
        e.Point = at;
        return e;
    }
    // Builds the mouse message straight from the event, with no dispatch, so its fields can be
    // read as the hook derives them.
    TvxHookMsgMouse MessageOf(const TPlatformEvent& e) {
        return TvxHookMsgMouse(TvxEventType::etMouse, e.Form, &e);
    }

    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TButton* Button = nullptr;
    std::vector<TvxEventType> Seen;
    std::vector<std::pair<TvxEventType, int>> Subscriptions;
};

} // namespace

// Each kind of event with no subscriber, a passing one and a consuming one: the answer the
// toolkit gets, and whether a message went out.
TEST_F(HookFixture, SubscribersPassOrConsumeEachKindOfEvent) {
    // Answer is what DispatchPlatformEvent returns: true lets the event go on, false means a
    // subscriber consumed it. Sent counts the messages that reached the subscriber.
    enum class TSub { None, Pass, Consume };
    struct TCase {
        const char* Name;
        TPlatformEvent::TKind Kind;
        TSub Sub;
        bool Answer;
        size_t Sent;
    };
    const TCase cases[] = {
        {"key down, nobody", TPlatformEvent::KeyDown, TSub::None, true, 0},
        {"key down, passed", TPlatformEvent::KeyDown, TSub::Pass, true, 1},
        {"key down, consumed", TPlatformEvent::KeyDown, TSub::Consume, false, 1},
        {"key up, consumed", TPlatformEvent::KeyUp, TSub::Consume, false, 1},
        {"modifier, consumed", TPlatformEvent::ModifierChange, TSub::Consume, false, 1},
        {"mouse down, nobody", TPlatformEvent::MouseDown, TSub::None, true, 0},
        {"mouse down, passed", TPlatformEvent::MouseDown, TSub::Pass, true, 1},
        {"mouse down, consumed", TPlatformEvent::MouseDown, TSub::Consume, false, 1},
        {"mouse move, consumed", TPlatformEvent::MouseMove, TSub::Consume, false, 1},
        {"mouse drag, consumed", TPlatformEvent::MouseDrag, TSub::Consume, false, 1},
        {"app deactivated, consumed", TPlatformEvent::AppDeactivate, TSub::Consume, false, 1},
        {"app activated, nobody", TPlatformEvent::AppActivate, TSub::None, true, 0},
    };
    for (const TCase& c : cases) {
        Seen.clear();
        // The kind of subscriber is chosen by the enum's order: kinds up to ModifierChange are
        // keys, kinds from AppActivate on are app events, and the rest are mouse events.
        const bool key = c.Kind <= TPlatformEvent::ModifierChange;
        const bool app = c.Kind >= TPlatformEvent::AppActivate;
        if (c.Sub != TSub::None) {
            if (key)
                Listen<TvxHookMsgKey>(TvxEventType::etKey, c.Sub == TSub::Consume);
            else if (app)
                Listen<TvxHookMsgActApp>(TvxEventType::etActivateApp, c.Sub == TSub::Consume);
            else
                Listen<TvxHookMsgMouse>(TvxEventType::etMouse, c.Sub == TSub::Consume);
        }
        // App events carry no form; key events get key code 65.
        TPlatformEvent e(c.Kind, app ? nullptr : Form.get());
        e.Key = key ? 65 : 0;
        EXPECT_EQ(DispatchPlatformEvent(e), c.Answer) << c.Name;
        EXPECT_EQ(Seen.size(), c.Sent) << c.Name;
        // Each case starts with a fresh hook and no subscribers, so a consumer from one case
        // cannot answer for the next.
        TearDown();
        Subscriptions.clear();
        InitializeMessageHook();
    }
}

// Both subscribers would consume, yet a KeyDown with no key set and a MouseDown with no form both
// answer true and reach neither subscriber.
TEST_F(HookFixture, KeyEventsAtTheMousePointAndFormlessEventsSendNothing) {
    Listen<TvxHookMsgMouse>(TvxEventType::etMouse, true);
    Listen<TvxHookMsgKey>(TvxEventType::etKey, true);
    TPlatformEvent key(TPlatformEvent::KeyDown, Form.get());
    EXPECT_TRUE(TvxMessageHook::ProcessMessage(key));
    TPlatformEvent formless(TPlatformEvent::MouseDown, nullptr);
    EXPECT_TRUE(TvxMessageHook::ProcessMessage(formless));
    EXPECT_TRUE(Seen.empty());
}

// The consumed key makes the hook call answer false, and the shown form's OnKeyDown never sees key
// 65.
TEST_F(HookFixture, ConsumedKeysNeverReachTheForm) {
    std::vector<uint16_t> keys;
    Form->OnKeyDown = [&](TFmxObject*, uint16_t& k, char32_t&, TShiftState) { keys.push_back(k); };
    Form->Show();
    Listen<TvxHookMsgKey>(TvxEventType::etKey, true);
    TPlatformEvent e(TPlatformEvent::KeyDown, Form.get());
    e.Key = 65;
    EXPECT_FALSE(CallPlatformHook(e));
    EXPECT_TRUE(keys.empty());
    Form->Hide();
}

// Worked case: (30.4, 40.6) rounds to form point (30, 41), and adding the form's (100, 50) gives
// screen point (130, 91). That point lies inside the button's 20–100 by 30–52 area. A double click
// keeps ssDouble on the press but drops it on the release, a drag reports no button and keeps only
// ssCtrl, and an exit reports (-1, -1), no shift and the non-client type.
TEST_F(HookFixture, MouseMessageFieldsFromTheEvent) {
    using K = TPlatformEvent;
    struct TCase {
        const char* Name;
        K::TKind Kind;
        TMouseButton Button;
        TShiftState Shift;
        TvxMouseState State;
        TvxMouseButton Expected;
        TShiftState ExpectedShift;
        TvxMouseType Type;
    };
    const TCase cases[] = {
        {"left down", K::MouseDown, TMouseButton::mbLeft, ssLeft | ssShift, TvxMouseState::msDown,
         TvxMouseButton::mbLeft, ssLeft | ssShift, TvxMouseType::mtNorm},
        {"double click", K::MouseDown, TMouseButton::mbLeft, ssLeft | ssDouble, TvxMouseState::msDown,
         TvxMouseButton::mbLeft, ssLeft | ssDouble, TvxMouseType::mtNorm},
        {"up after a double click", K::MouseUp, TMouseButton::mbLeft, ssLeft | ssDouble, TvxMouseState::msUp,
         TvxMouseButton::mbLeft, ssLeft, TvxMouseType::mtNorm},
        {"right up", K::MouseUp, TMouseButton::mbRight, ssRight, TvxMouseState::msUp, TvxMouseButton::mbRight,
         ssRight, TvxMouseType::mtNorm},
        {"middle down", K::MouseDown, TMouseButton::mbMiddle, ssMiddle, TvxMouseState::msDown,
         TvxMouseButton::mbMiddle, ssMiddle, TvxMouseType::mtNorm},
        {"left drag", K::MouseDrag, TMouseButton::mbLeft, ssLeft | ssCtrl, TvxMouseState::msOther,
         TvxMouseButton::mbNone, ssCtrl, TvxMouseType::mtNorm},
        {"exit", K::MouseExit, TMouseButton::mbLeft, ssLeft, TvxMouseState::msExit, TvxMouseButton::mbNone, 0,
         TvxMouseType::mtNC},
    };
    for (const TCase& c : cases) {
        const TPlatformEvent e = Mouse(c.Kind, c.Button, c.Shift, {30.4f, 40.6f});
        const TvxHookMsgMouse m = MessageOf(e);
        EXPECT_EQ(m.MouseState, c.State) << c.Name;
        EXPECT_EQ(m.Button, c.Expected) << c.Name;
        EXPECT_EQ(m.ShiftState, c.ExpectedShift) << c.Name;
        EXPECT_EQ(m.MouseType, c.Type) << c.Name;
        EXPECT_EQ(m.ControlPos, TPointF(0, 0)) << c.Name;
        if (c.Kind == K::MouseExit) {
            EXPECT_EQ(m.FormPos, TPointF(-1, -1)) << c.Name;
        } else {
            EXPECT_EQ(m.FormPos, TPointF(30, 41)) << c.Name;
            EXPECT_EQ(m.ScreenPos, TPointF(130, 91)) << c.Name;
            EXPECT_EQ(m.Control, Button) << c.Name;
        }
    }
}

// While the form captures the button, a second button pressed on top of the held left one is
// swallowed with its release, and the left press and release still go through.
TEST_F(HookFixture, ChordedPressWhileCapturedIsSwallowedWithItsRelease) {
    Form->SetCaptured(Button);
    using K = TPlatformEvent;
    EXPECT_TRUE(DispatchPlatformEvent(Mouse(K::MouseDown, TMouseButton::mbLeft, ssLeft, {30, 40})));
    EXPECT_FALSE(
        DispatchPlatformEvent(Mouse(K::MouseDown, TMouseButton::mbRight, ssLeft | ssRight, {30, 40})));
    EXPECT_FALSE(DispatchPlatformEvent(Mouse(K::MouseUp, TMouseButton::mbRight, ssLeft | ssRight, {30, 40})));
    EXPECT_TRUE(DispatchPlatformEvent(Mouse(K::MouseUp, TMouseButton::mbLeft, ssLeft, {30, 40})));
    // Again chorded, then a single press empties the set: the late right release goes through.
    EXPECT_FALSE(
        DispatchPlatformEvent(Mouse(K::MouseDown, TMouseButton::mbRight, ssLeft | ssRight, {30, 40})));
    EXPECT_TRUE(DispatchPlatformEvent(Mouse(K::MouseDown, TMouseButton::mbLeft, ssLeft, {30, 40})));
    EXPECT_TRUE(DispatchPlatformEvent(Mouse(K::MouseUp, TMouseButton::mbRight, ssRight, {30, 40})));
    Form->SetCaptured(nullptr);
}

// SubscribeOther refuses the key and mouse types by returning 0 and leaves the key subscriber
// count unchanged, and unsubscribing id 1 as other does not touch key subscribers. The dock
// click's consumer makes its call answer false, while the passing non-client subscriber lets its
// call answer true, and both messages arrive in order.
TEST_F(HookFixture, OtherKindsAreSubscribedOnlyAsOther) {
    const int before = TvxMessageHook::SubscriberCount(TvxEventType::etKey);
    EXPECT_EQ(TvxMessageHook::SubscribeOther([](const void*, TMessageBase&) {}, TvxEventType::etKey), 0);
    EXPECT_EQ(TvxMessageHook::SubscribeOther([](const void*, TMessageBase&) {}, TvxEventType::etMouse), 0);
    TvxMessageHook::UnsubscribeOther(1, TvxEventType::etKey);
    EXPECT_EQ(TvxMessageHook::SubscriberCount(TvxEventType::etKey), before);

    Listen<TvxHookMsgDockAct>(TvxEventType::etDockIconClick, true);
    Listen<TvxHookMsgActNC>(TvxEventType::etActivateNC, false);
    EXPECT_FALSE(TvxMessageHook::ProcessDockIconClick());
    EXPECT_TRUE(TvxMessageHook::ProcessActivateNC(Form.get(), true));
    EXPECT_EQ(Seen, (std::vector{TvxEventType::etDockIconClick, TvxEventType::etActivateNC}));
}

// Subscribes directly but stores the id, so TearDown still removes it. Pressing and releasing
// Control gives ksDown and then ksUp, both with only ssCtrl.
TEST_F(HookFixture, ModifierMessageCarriesOnlyThatModifierOnPressAndRelease) {
    std::vector<std::pair<TvxKeyState, TShiftState>> got;
    Subscriptions.push_back(
        {TvxEventType::etKey, TvxMessageHook::SubscribeKey([&](const void*, TMessageBase& m) {
             auto& k = static_cast<TvxHookMsgKey&>(m);
             got.push_back({k.KeyState, k.ShiftState});
         })});
    TPlatformEvent e(TPlatformEvent::ModifierChange, Form.get());
    e.Key = vk::Control;
    e.Shift = ssCtrl;
    e.Pressed = true;
    DispatchPlatformEvent(e);
    e.Pressed = false;
    DispatchPlatformEvent(e);
    EXPECT_EQ(got, (std::vector<std::pair<TvxKeyState, TShiftState>>{{TvxKeyState::ksDown, ssCtrl},
                                                                     {TvxKeyState::ksUp, ssCtrl}}));
}
