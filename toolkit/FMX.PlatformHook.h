#pragma once
// The platform hook: what the native window reports before the toolkit handles an event, for a kit
// that consumes events of its own (a message hook, a modal loop that is not the toolkit's).

#include "toolkit/FMX.Geometry.h"
#include "toolkit/FMX.Input.h"

#include <cstdint>
#include <functional>

namespace tk {

class TCommonCustomForm;

// What the native window reports before the toolkit handles an event. The hook answers False when
// a subscriber consumed the event: then key, modifier and content-mouse events skip the toolkit's
// own handling; the answer is ignored for mouse exit and application activation.
struct TPlatformEvent {
    enum TKind {
        KeyDown,
        KeyUp,
        ModifierChange,
        MouseDown,
        MouseMove,
        MouseUp,
        MouseDrag,
        MouseExit,
        AppActivate,
        AppDeactivate
    };
    TPlatformEvent(TKind kind, TCommonCustomForm* form) : Kind(kind), Form(form) {}
    TKind Kind;
    TCommonCustomForm* Form = nullptr;
    uint16_t Key = 0;
    char32_t KeyChar = 0;
    TShiftState Shift = 0;
    TMouseButton Button = TMouseButton::mbLeft;
    TPointF Point;        // client coordinates
    bool Pressed = false; // ModifierChange: the modifier went down (else up)
};
using TPlatformHook = std::function<bool(const TPlatformEvent&)>;
void SetPlatformHook(TPlatformHook hook);
// Calls the hook once; True when none is installed.
bool CallPlatformHook(const TPlatformEvent& event);

} // namespace tk
