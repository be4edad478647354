#pragma once
// The native event hook: the toolkit's window reports each key, modifier, mouse and activation
// event here before handling it; subscribers of the event's message class may consume it.

#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.PlatformHook.h"

#include <cstdint>
#include <functional>

namespace vx {

enum class TvxEventType {
    etNone,
    etKey,
    etMouse,
    etActivateNC,
    etActivateApp,
    etGetMinMaxInfo,
    etDockIconClick
};
enum class TvxKeyState { ksDown, ksUp };
enum class TvxKeyType { ktNorm, ktSys };
enum class TvxMouseState { msDown, msUp, msOther, msExit };
enum class TvxMouseType { mtNorm, mtNC };
enum class TvxMouseButton { mbLeft, mbRight, mbMiddle, mbNone };

// The native event the toolkit reported; nullptr for activation and dock messages.
using TvxNativeEvent = const tk::TPlatformEvent;

class TvxHookMsgBase : public tk::TMessageBase {
  public:
    TvxHookMsgBase(TvxEventType eventType, tk::TCommonCustomForm* form, TvxNativeEvent* message)
        : EventType(eventType), Form(form), Message(message) {}
    TvxEventType EventType;
    tk::TCommonCustomForm* Form;
    TvxNativeEvent* Message;
    bool Handled = false;
};

class TvxHookMsgOther : public TvxHookMsgBase {
  public:
    using TvxHookMsgBase::TvxHookMsgBase;
    uint32_t Msg = 0;
    uint64_t wParam = 0, lParam = 0;
};
class TvxHookMsgActNC : public TvxHookMsgOther {
  public:
    using TvxHookMsgOther::TvxHookMsgOther;
    bool Active = false;
};
class TvxHookMsgActApp : public TvxHookMsgOther {
  public:
    using TvxHookMsgOther::TvxHookMsgOther;
    bool Active = false;
};
class TvxHookMsgGetMinMaxInfo : public TvxHookMsgOther {
  public:
    using TvxHookMsgOther::TvxHookMsgOther;
};
class TvxHookMsgDockAct : public TvxHookMsgOther {
  public:
    using TvxHookMsgOther::TvxHookMsgOther;
};

class TvxHookMsgKey : public TvxHookMsgBase {
  public:
    TvxHookMsgKey(TvxEventType eventType, tk::TCommonCustomForm* form, TvxNativeEvent* message,
                  TvxKeyType keyType, TvxKeyState keyState, uint16_t key, char16_t ch,
                  tk::TShiftState shiftState)
        : TvxHookMsgBase(eventType, form, message), KeyState(keyState), KeyType(keyType),
          ShiftState(shiftState), Key(key), Ch(ch) {}
    TvxKeyState KeyState;
    TvxKeyType KeyType;
    tk::TShiftState ShiftState;
    uint16_t Key;
    char16_t Ch;
};

// Fills its fields from the native mouse event. Subscribers set this class's own Handled.
class TvxHookMsgMouse : public TvxHookMsgBase {
  public:
    TvxHookMsgMouse(TvxEventType eventType, tk::TCommonCustomForm* form, TvxNativeEvent* message);
    TvxMouseState MouseState = TvxMouseState::msOther;
    TvxMouseType MouseType = TvxMouseType::mtNorm;
    TvxMouseButton Button = TvxMouseButton::mbNone;
    tk::TShiftState ShiftState = 0;
    tk::TPointF ScreenPos, FormPos, ControlPos;
    tk::TFmxObject* Control = nullptr;
    bool Handled = false;
};

using TvxHookListener = std::function<void(const void* sender, tk::TMessageBase& message)>;

// Every Process function answers "not handled": True lets the toolkit go on.
class TvxMessageHook {
  public:
    TvxMessageHook() = delete;

    static bool ProcessMessage(tk::TCommonCustomForm* form, TvxNativeEvent& message);
    static bool ProcessMessage(TvxNativeEvent& message) { return ProcessMessage(message.Form, message); }
    static bool ProcessMessageGlobal(tk::TCommonCustomForm* form, TvxNativeEvent& message) {
        return ProcessMessage(form, message);
    }
    static bool ProcessMessageKey(tk::TCommonCustomForm* form, TvxNativeEvent* message, TvxKeyType keyType,
                                  TvxKeyState keyState, uint16_t key, char16_t ch,
                                  tk::TShiftState shiftState);
    static bool ProcessMessageKey(tk::TCommonCustomForm* form, TvxNativeEvent* message, TvxKeyState keyState,
                                  uint16_t key, char16_t ch, tk::TShiftState shiftState) {
        return ProcessMessageKey(form, message, TvxKeyType::ktNorm, keyState, key, ch, shiftState);
    }
    // Key fields from a native key event.
    static bool ProcessMessageKey(tk::TCommonCustomForm* form, TvxNativeEvent& message);
    static bool ProcessMessageKey(TvxNativeEvent& message) {
        return ProcessMessageKey(message.Form, message);
    }
    static bool ProcessActivateNC(tk::TCommonCustomForm* form, bool active);
    static bool ProcessActivateApp(tk::TCommonCustomForm* form, bool active);
    // Linux has no dock: only tests send it.
    static bool ProcessDockIconClick();

    // Subscriptions answer the message manager's id; SubscribeOther answers 0 for key and mouse.
    static int SubscribeOther(TvxHookListener listener, TvxEventType eventType);
    static void UnsubscribeOther(int id, TvxEventType eventType, bool immediate = false);
    static int SubscribeKey(TvxHookListener listener);
    static void UnsubscribeKey(int id, bool immediate = false);
    static int SubscribeMouse(TvxHookListener listener);
    static void UnsubscribeMouse(int id, bool immediate = false);
    static int SubscriberCount(TvxEventType eventType);

    // The window of the key dispatch (the top popup, when a kit popup is open); nullptr restores
    // the event's own form.
    using TKeyTargetResolver = std::function<tk::TCommonCustomForm*(tk::TCommonCustomForm* form)>;
    static void SetKeyTargetResolver(TKeyTargetResolver resolver);

    // Delivers a mouse-down afresh once the current event has returned. Any mouse event of the
    // hook that comes earlier (its own release) delivers the press first, so it is never lost
    // behind its release and never delivered twice.
    static void RepostMouseDown(const TvxHookMsgMouse& message);
    static bool RepostPending();
    // The time of the last key press (toolkit clock, ms); 0 before any.
    static double LastKeyPressMs();
};

// The toolkit's platform hook calls the kit's hook from here on; Finalize removes it again and
// empties the suppressed buttons and any re-posted click.
void InitializeMessageHook();
void FinalizeMessageHook();
// The toolkit's event at its hook point, with the answer the toolkit uses.
bool DispatchPlatformEvent(const tk::TPlatformEvent& event);

} // namespace vx
