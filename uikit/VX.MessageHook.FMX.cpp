/*
 * Turns platform events into hook messages sent through the default message manager.
 * DispatchPlatformEvent, once installed as the platform hook, routes key events through
 * DispatchKey, modifier changes to the key hook, and application activation to ProcessActivateApp.
 * Everything else first delivers any re-posted press and then goes to the mouse hook. A true
 * result lets the event go on, and false consumes it. Per-type subscriber counters let each
 * Process method skip building a message when no one listens. The suppressed-button set, the
 * pending press, the last key time and the key-target resolver are shared statics.
 * FinalizeMessageHook removes the hook and clears the suppression set and the pending press.
 */
#include "uikit/VX.MessageHook.FMX.h"

#include "foundation/VX.Thread.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Timers.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>

namespace vx {

using namespace tk;

namespace {

constexpr TShiftState ModifierMask = ssShift | ssAlt | ssCtrl | ssCommand;
constexpr TShiftState ButtonMask = ssLeft | ssRight | ssMiddle;

// Seven atomic counters indexed by the event type's value, raised by Subscribe and lowered by
// Unsubscribe.
std::atomic<int>& CounterOf(TvxEventType type) {
    static std::array<std::atomic<int>, 7> counters{};
    return counters[size_t(type)];
}

// One bit per button whose press was swallowed, so that its release can be swallowed too.
uint32_t& SuppressedButtons() {
    static uint32_t set = 0;
    return set;
}

// For example, a button with value 2 gives bit mask 4.
uint32_t ButtonBit(TvxMouseButton button) {
    return 1u << unsigned(button);
}

// Milliseconds from ClockNowMs at the last key-down, or 0 before any.
double& LastKeyPress() {
    static double ms = 0;
    return ms;
}

// Given the form of a key event, this returns the form that should receive the key. An empty
// resolver means no redirection.
TvxMessageHook::TKeyTargetResolver& KeyTargetResolver() {
    static TvxMessageHook::TKeyTargetResolver resolver;
    return resolver;
}

// A click taken off the queue while popups closed, waiting to be delivered afresh. The guard
// drops it when its form goes first.
struct TPendingPress {
    // The guard is created from the form when the press is stored, so the form can be checked
    // again before delivery.
    std::unique_ptr<TObjectGuard> Alive;
    TCommonCustomForm* Form;
    TMouseButton Button;
    TShiftState Shift;
    TPointF Point;
};

// At most one press waits at a time.
std::optional<TPendingPress>& PendingPress() {
    static std::optional<TPendingPress> press;
    return press;
}

void DeliverPendingPress() {
    if (!PendingPress()) return;
    // The slot is emptied before MouseDown runs. A repost made inside that handler therefore
    // stores a new press instead of delivering this one again.
    TPendingPress press = std::move(*PendingPress());
    PendingPress().reset();
    if (press.Alive->Alive() && !press.Form->IgnoresMouse())
        press.Form->MouseDown(press.Button, press.Shift, press.Point.X, press.Point.Y);
}

bool IsMouseKind(TPlatformEvent::TKind kind) {
    // Relies on the mouse kinds lying between MouseDown and MouseExit in the enum's order.
    return kind >= TPlatformEvent::MouseDown && kind <= TPlatformEvent::MouseExit;
}

TvxMouseState MouseStateOf(TPlatformEvent::TKind kind) {
    switch (kind) {
    case TPlatformEvent::MouseDown:
        return TvxMouseState::msDown;
    case TPlatformEvent::MouseUp:
        return TvxMouseState::msUp;
    case TPlatformEvent::MouseExit:
        return TvxMouseState::msExit;
    default:
        // Moves and any other mouse kinds fall here.
        return TvxMouseState::msOther;
    }
}

TShiftState ShiftOfButton(TMouseButton button) {
    switch (button) {
    case TMouseButton::mbLeft:
        return ssLeft;
    case TMouseButton::mbRight:
        return ssRight;
    default:
        // Any button other than left or right counts as middle.
        return ssMiddle;
    }
}

TPointF Rounded(const TPointF& p) {
    // std::round rounds halves away from zero, so 10.5 becomes 11 and -0.5 becomes -1.
    return TPointF(std::round(p.X), std::round(p.Y));
}

// Answers True when the event goes on; a chorded press while a control holds the capture is
// swallowed together with its release.
bool PassesSuppression(const TvxHookMsgMouse& msg, const TPlatformEvent& event) {
    // Non-client events always pass.
    if (msg.MouseType == TvxMouseType::mtNC) return true;
    uint32_t& set = SuppressedButtons();
    if (msg.MouseState == TvxMouseState::msDown) {
        const bool captured = msg.Form && msg.Form->GetCaptured();
        // Two or more button bits mean a chord. For example, with left held, a right press carries
        // ssLeft|ssRight, so the right bit is stored and the press is dropped.
        if (captured && std::popcount(event.Shift & ButtonMask) > 1) {
            set |= ButtonBit(msg.Button);
            return false;
        }
        // Any press that passes clears the whole set.
        set = 0;
        return true;
    }
    if (msg.MouseState == TvxMouseState::msUp) {
        // A release is dropped only when its button's bit was set, and that bit is cleared either
        // way.
        const bool suppressed = (set & ButtonBit(msg.Button)) != 0;
        set &= ~ButtonBit(msg.Button);
        return !suppressed;
    }
    return true;
}

template <class M> bool SendAndAnswer(const void* sender, M& msg) {
    TMessageManager::DefaultManager().SendMessage(sender, msg);
    // True means no listener marked the message handled.
    return !msg.Handled;
}

template <class M> int Subscribe(TvxEventType type, TvxHookListener listener) {
    ++CounterOf(type);
    return TMessageManager::DefaultManager().SubscribeToMessage(typeid(M), std::move(listener));
}

template <class M> void Unsubscribe(TvxEventType type, int id) {
    TMessageManager::DefaultManager().Unsubscribe(typeid(M), id);
    --CounterOf(type);
}

bool DispatchKey(const TPlatformEvent& event) {
    const bool down = event.Kind == TPlatformEvent::KeyDown;
    // Only key-down updates the time. Modifier changes never reach here.
    if (down) LastKeyPress() = ClockNowMs();
    TCommonCustomForm* target = KeyTargetResolver() ? KeyTargetResolver()(event.Form) : nullptr;
    // A popup that a modal run blocks takes no keys: they stay with the modal window.
    if (!target || target == event.Form || target->InputBlocked())
        return TvxMessageHook::ProcessMessageKey(event.Form, event);
    // Keys of an open popup's owner go to the popup, which never takes the focus itself.
    uint16_t key = event.Key;
    char32_t keyChar = event.KeyChar;
    // The redirected key has no native message, and the character is narrowed to a single UTF-16
    // unit.
    if (TvxMessageHook::ProcessMessageKey(target, nullptr, down ? TvxKeyState::ksDown : TvxKeyState::ksUp,
                                          key, char16_t(keyChar), event.Shift)) {
        if (down)
            target->KeyDown(key, keyChar, event.Shift);
        else
            target->KeyUp(key, keyChar, event.Shift);
    }
    // Returning false keeps the original form from also receiving the key.
    return false;
}

} // namespace

TvxHookMsgMouse::TvxHookMsgMouse(TvxEventType eventType, TCommonCustomForm* form, TvxNativeEvent* message)
    : TvxHookMsgBase(eventType, form, message) {
    // Without a native event, the state, button and positions keep their defaults.
    if (!message) return;
    MouseState = MouseStateOf(message->Kind);
    const bool press = MouseState == TvxMouseState::msDown || MouseState == TvxMouseState::msUp;
    // Only a press or release carries a button. Other kinds report mbNone.
    Button = press ? TvxMouseButton(int(message->Button)) : TvxMouseButton::mbNone;
    ShiftState = message->Shift & ModifierMask;
    // ssDouble is kept only on presses, and the button's own shift bit is added for press and
    // release.
    if (MouseState == TvxMouseState::msDown) ShiftState |= message->Shift & ssDouble;
    if (press) ShiftState |= ShiftOfButton(message->Button);
    const TPointF client = Rounded(message->Point);
    // Exit gets (-1,-1), which makes it non-client below. Any point with negative Y is also
    // non-client.
    FormPos = MouseState == TvxMouseState::msExit ? TPointF(-1, -1) : client;
    ScreenPos = form ? Rounded(form->LocalToScreen(message->Point)) : client;
    MouseType = FormPos.Y < 0 ? TvxMouseType::mtNC : TvxMouseType::mtNorm;
    // The hit control is looked up only when a form exists and the event is not an exit.
    if (form && MouseState != TvxMouseState::msExit) Control = form->ObjectAtPoint(message->Point);
}

bool TvxMessageHook::ProcessMessage(TCommonCustomForm* form, TvxNativeEvent& message) {
    // Events without a form, and non-mouse events, pass untouched.
    if (!form || !IsMouseKind(message.Kind)) return true;
    TvxHookMsgMouse msg(TvxEventType::etMouse, form, &message);
    // Suppression runs before the subscriber check, so chorded presses are swallowed even with no
    // listeners.
    if (!PassesSuppression(msg, message)) return false;
    if (CounterOf(TvxEventType::etMouse).load() <= 0) return true;
    return SendAndAnswer(form, msg);
}

bool TvxMessageHook::ProcessMessageKey(TCommonCustomForm* form, TvxNativeEvent* message, TvxKeyType keyType,
                                       TvxKeyState keyState, uint16_t key, char16_t ch,
                                       TShiftState shiftState) {
    // With no key listeners, no message is built and the key passes.
    if (CounterOf(TvxEventType::etKey).load() <= 0) return true;
    TvxHookMsgKey msg(TvxEventType::etKey, form, message, keyType, keyState, key, ch, shiftState);
    return SendAndAnswer(form, msg);
}

bool TvxMessageHook::ProcessMessageKey(TCommonCustomForm* form, TvxNativeEvent& message) {
    // A modifier change counts as down only while the modifier is pressed. No character is passed.
    const bool down = message.Kind == TPlatformEvent::KeyDown ||
                      (message.Kind == TPlatformEvent::ModifierChange && message.Pressed);
    return ProcessMessageKey(form, &message, down ? TvxKeyState::ksDown : TvxKeyState::ksUp, message.Key, 0,
                             message.Shift);
}

bool TvxMessageHook::ProcessActivateNC(TCommonCustomForm* form, bool active) {
    // With no listeners, nothing is sent and the event passes.
    if (CounterOf(TvxEventType::etActivateNC).load() == 0) return true;
    TvxHookMsgActNC msg(TvxEventType::etActivateNC, form, nullptr);
    msg.Active = active;
    return SendAndAnswer(form, msg);
}

bool TvxMessageHook::ProcessActivateApp(TCommonCustomForm* form, bool active) {
    if (CounterOf(TvxEventType::etActivateApp).load() == 0) return true;
    TvxHookMsgActApp msg(TvxEventType::etActivateApp, form, nullptr);
    msg.Active = active;
    return SendAndAnswer(form, msg);
}

bool TvxMessageHook::ProcessDockIconClick() {
    // Sent with no form and a null sender.
    if (CounterOf(TvxEventType::etDockIconClick).load() == 0) return true;
    TvxHookMsgDockAct msg(TvxEventType::etDockIconClick, nullptr, nullptr);
    return SendAndAnswer(nullptr, msg);
}

int TvxMessageHook::SubscribeOther(TvxHookListener listener, TvxEventType eventType) {
    // etKey and etMouse have their own methods. Passing them here, or any other unknown type,
    // returns 0 and leaves every counter unchanged.
    switch (eventType) {
    case TvxEventType::etActivateNC:
        return Subscribe<TvxHookMsgActNC>(eventType, std::move(listener));
    case TvxEventType::etActivateApp:
        return Subscribe<TvxHookMsgActApp>(eventType, std::move(listener));
    case TvxEventType::etGetMinMaxInfo:
        return Subscribe<TvxHookMsgGetMinMaxInfo>(eventType, std::move(listener));
    case TvxEventType::etDockIconClick:
        return Subscribe<TvxHookMsgDockAct>(eventType, std::move(listener));
    default:
        return 0;
    }
}

// The message manager unsubscribes safely during a delivery either way, so immediate changes nothing.
void TvxMessageHook::UnsubscribeOther(int id, TvxEventType eventType, bool) {
    // Types not handled here are ignored, and their counters are left untouched.
    switch (eventType) {
    case TvxEventType::etActivateNC:
        return Unsubscribe<TvxHookMsgActNC>(eventType, id);
    case TvxEventType::etActivateApp:
        return Unsubscribe<TvxHookMsgActApp>(eventType, id);
    case TvxEventType::etGetMinMaxInfo:
        return Unsubscribe<TvxHookMsgGetMinMaxInfo>(eventType, id);
    case TvxEventType::etDockIconClick:
        return Unsubscribe<TvxHookMsgDockAct>(eventType, id);
    default:
        return;
    }
}

int TvxMessageHook::SubscribeKey(TvxHookListener listener) {
    return Subscribe<TvxHookMsgKey>(TvxEventType::etKey, std::move(listener));
}

void TvxMessageHook::UnsubscribeKey(int id, bool) {
    Unsubscribe<TvxHookMsgKey>(TvxEventType::etKey, id);
}

int TvxMessageHook::SubscribeMouse(TvxHookListener listener) {
    return Subscribe<TvxHookMsgMouse>(TvxEventType::etMouse, std::move(listener));
}

void TvxMessageHook::UnsubscribeMouse(int id, bool) {
    Unsubscribe<TvxHookMsgMouse>(TvxEventType::etMouse, id);
}

int TvxMessageHook::SubscriberCount(TvxEventType eventType) {
    return CounterOf(eventType).load();
}

void TvxMessageHook::SetKeyTargetResolver(TKeyTargetResolver resolver) {
    KeyTargetResolver() = std::move(resolver);
}

void TvxMessageHook::RepostMouseDown(const TvxHookMsgMouse& message) {
    // A press needs both a form and its native event to be re-posted.
    if (!message.Form || !message.Message) return;
    DeliverPendingPress(); // an older one goes first
    // Copies the button, shift and point, because the native event is not kept.
    PendingPress() = TPendingPress{std::make_unique<TObjectGuard>(message.Form), message.Form,
                                   message.Message->Button, message.Message->Shift, message.Message->Point};
    // Whichever comes first, this queued call or the next dispatched mouse event, delivers the
    // press. The other finds the slot empty.
    TThread::ForceQueue(nullptr, [] { DeliverPendingPress(); });
}

bool TvxMessageHook::RepostPending() {
    // True from the repost until the press is delivered or finalization clears it.
    return PendingPress().has_value();
}

double TvxMessageHook::LastKeyPressMs() {
    return LastKeyPress();
}

bool DispatchPlatformEvent(const TPlatformEvent& event) {
    switch (event.Kind) {
    case TPlatformEvent::KeyDown:
    case TPlatformEvent::KeyUp:
        return DispatchKey(event);
    case TPlatformEvent::ModifierChange:
        return TvxMessageHook::ProcessMessageKey(event.Form, event);
    case TPlatformEvent::AppActivate:
    case TPlatformEvent::AppDeactivate:
        return TvxMessageHook::ProcessActivateApp(nullptr, event.Kind == TPlatformEvent::AppActivate);
    case TPlatformEvent::MouseExit:
        // For a form that ignores mouse events, exit passes untouched, and any pending press keeps
        // waiting.
        if (event.Form && event.Form->IgnoresMouseEvents()) return true;
        [[fallthrough]];
    default:
        // A re-posted press is delivered before this event, for example before its own release.
        DeliverPendingPress(); // a re-posted press goes before this event (its own release, say)
        return TvxMessageHook::ProcessMessage(event);
    }
}

void InitializeMessageHook() {
    // From here on, every platform event goes through DispatchPlatformEvent.
    SetPlatformHook(DispatchPlatformEvent);
}

void FinalizeMessageHook() {
    // The hook is removed first. The suppression set and the pending press are then cleared.
    SetPlatformHook(nullptr);
    SuppressedButtons() = 0;
    PendingPress().reset();
}

} // namespace vx
