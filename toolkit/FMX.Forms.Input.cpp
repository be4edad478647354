#include "toolkit/FMX.Forms.h"

#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Window.h"

#include <algorithm>
#include <utility>

namespace tk {

namespace {

TPointF LocalPoint(const TControl* c, float x, float y) {
    return c->AbsoluteToLocal({x, y});
}

// The deepest shown control under the point inside the hovered one: a disabled control takes no
// input, yet its hint still says what it shows (a shortened path's whole text).
const TControl* HintSourceAt(const TControl* hovered, const TPointF& absolute) {
    const TControl* deepest = hovered;
    for (bool descended = true; descended;) {
        descended = false;
        const TPointF local = deepest->AbsoluteToLocal(absolute);
        if (deepest->ClipChildren() && !deepest->PointInObject(local.X, local.Y)) break;
        const std::vector<TControl*>& children = deepest->Controls();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const TPointF p = (*it)->AbsoluteToLocal(absolute);
            if ((*it)->Visible() && (*it)->PointInObject(p.X, p.Y)) {
                deepest = *it;
                descended = true;
                break;
            }
        }
    }
    return deepest;
}

} // namespace

// ---------------------------------------------------------------- focus, capture, hover

bool TCommonCustomForm::CanTakeFocus(const TControl* control) const {
    return control->Root() == this && control->CanFocus() && control->IsVisibleAndEnabled();
}

// Every step may run user code (the listeners of the messages, the exit and the enter handlers) that
// frees or hides either control, frees the form or moves the focus itself: each step checks what it
// reaches again, a change made meanwhile wins, and a control hears its exit only after its enter.
void TCommonCustomForm::SetFocused(TControl* control) {
    if (control == FFocused || (control && !CanTakeFocus(control))) return;
    // A control that has not heard its enter yet (the focus moves on in an exit handler) is not left.
    TControl* previous = FFocused == FEntering ? nullptr : FFocused;
    TObjectGuard self(this), previousAlive(previous), nextAlive(control);
    const uint64_t change = ++FFocusChange;
    TMessageManager::DefaultManager().SendMessage(
        this, std::make_unique<TFormChangingFocusControl>(previous, control, false));
    if (!self.Alive() || FFocusChange != change) return;
    if (control && (!nextAlive.Alive() || !CanTakeFocus(control))) return;
    if (previous && (!previousAlive.Alive() || FFocused != previous)) previous = nullptr;
    FFocused = control;
    if (control) FActiveControl = control;
    if (previous) {
        // Put back also when the exit handler raises; left alone when it freed the form.
        struct TEnteringScope {
            TControl*& Slot;
            TControl* Was;
            const TObjectGuard& Form;
            ~TEnteringScope() {
                if (Form.Alive()) Slot = Was;
            }
        } entering{FEntering, std::exchange(FEntering, control), self};
        previous->DoExit();
        if (!self.Alive()) return;
    }
    if (FFocusChange != change) return; // the exit moved the focus on and told the controls
    if (control && nextAlive.Alive() && FFocused == control) {
        control->DoEnter();
        if (!self.Alive() || FFocusChange != change) return;
    }
    TMessageManager::DefaultManager().SendMessage(
        this, std::make_unique<TFormChangingFocusControl>(previousAlive.Alive() ? previous : nullptr,
                                                          FFocused, true));
}

void TCommonCustomForm::SetActiveControl(TControl* control) {
    FActiveControl = control;
    if (control) control->SetFocus();
}

void TCommonCustomForm::SetCaptured(TControl* control) {
    FCaptured = control;
    ShowCursorOf(control ? control : FHovered);
}

void TCommonCustomForm::CursorChanged() {
    ShowCursorOf(FCaptured ? FCaptured : FHovered);
}

// The hint goes with the cursor: both are those of the control the pointer rests on. A held hint
// stays hidden until the pointer moves.
void TCommonCustomForm::ShowCursorOf(const TControl* control) {
    std::string hint;
    if (control && !FHintHeld)
        hint = (control == FCaptured ? control : HintSourceAt(control, FMousePos))->InheritedHint();
    if (hint != FHint) {
        FHint = hint;
        if (FWindow) SyncWindowHint(*FWindow, hint);
    }
    const TCursor cursor = control ? control->InheritedCursor() : TCursor::Default;
    if (cursor == FCursor) return;
    FCursor = cursor;
    if (FWindow) SyncWindowCursor(*FWindow, cursor);
}

// A key, a scroll or a resize moves what is under a resting pointer: the hint it showed no longer
// belongs there, nor does the hint of what arrives under it. A press hides it too, as the tip itself
// goes at a press.
void TCommonCustomForm::HoldHint() {
    FHintHeld = true;
    if (FHint.empty()) return;
    FHint.clear();
    if (FWindow) SyncWindowHint(*FWindow, FHint);
}

TCursor TCommonCustomForm::WindowCursor() const {
    return FWindow ? NativeWindowCursor(*FWindow) : TCursor::Default;
}

namespace {

bool InTreeBeingFreed(const TFmxObject* object) {
    for (const TFmxObject* o = object; o; o = o->Parent())
        if (o->IsDestroying()) return true;
    return false;
}

} // namespace

void TCommonCustomForm::ControlRemoved(TControl* control) {
    auto gone = [control](TControl* c) { return c && (c == control || c->IsChildOf(control)); };
    if (gone(FFocused)) {
        // Hidden, disabled or taken out while focused: it hears that it lost the focus, else it kept
        // its focused look with nothing focused. Objects being freed hear nothing.
        if (!IsDestroying() && !InTreeBeingFreed(FFocused)) {
            TObjectGuard self(this);
            SetFocused(nullptr);
            if (!self.Alive()) return;
        } else {
            FFocused = nullptr;
        }
    }
    if (gone(FActiveControl)) FActiveControl = nullptr;
    if (gone(FCaptured)) FCaptured = nullptr;
    ShowCursorOf(FCaptured ? FCaptured : gone(FHovered) ? nullptr : FHovered);
    if (gone(FHovered)) {
        // Disabled, hidden or taken out under the pointer: it hears the leave, else it stayed hot
        // until the pointer crossed it again. Objects being freed hear nothing.
        TControl* left = FHovered;
        FHovered = nullptr;
        if (!IsDestroying() && !InTreeBeingFreed(left)) left->DoMouseLeave();
    }
}

void TCommonCustomForm::SelectNext(bool forward) {
    const std::vector<TControl*> list = TabListOf(Controls());
    if (list.empty()) return;
    auto it = std::find(list.begin(), list.end(), FFocused);
    size_t index;
    if (it == list.end())
        index = forward ? 0 : list.size() - 1;
    else
        index = forward ? (size_t(it - list.begin()) + 1) % list.size()
                        : (size_t(it - list.begin()) + list.size() - 1) % list.size();
    list[index]->SetFocus();
}

void TCommonCustomForm::SetIgnoresMouseEvents(bool v) {
    FIgnoresMouseEvents = v;
    if (!v) RecheckHoverSoon();
}

void TCommonCustomForm::RecheckHoverSoon() {
    if (FWindow && FVisible) RequestHoverRecheck(*FWindow);
}

void TCommonCustomForm::RecheckHover() {
    if (!FVisible || !FWindow || IgnoresMouse()) return;
    TPointF at;
    const TPointerPlace place = NativePointerPlace(*FWindow, at);
    if (place == TPointerPlace::Unknown) return;
    FPointerInside = place == TPointerPlace::Inside;
    if (!FPointerInside) return UpdateHover(nullptr);
    FMousePos = at;
    TControl* under = ObjectAtPoint(at);
    UpdateHover(FCaptured && under != FCaptured ? nullptr : under);
}

void TCommonCustomForm::UpdateHover(TControl* now) {
    ShowCursorOf(FCaptured ? FCaptured : now);
    if (now == FHovered) return;
    TControl* previous = FHovered;
    FHovered = now;
    // A leave handler may free the control the pointer now is over (ControlRemoved clears FHovered).
    TObjectGuard nowAlive(now);
    if (previous) previous->DoMouseLeave();
    if (now && nowAlive.Alive() && FHovered == now) now->DoMouseEnter();
}

// ---------------------------------------------------------------- input
template <class THandler>
TCommonCustomForm::TSurvivors TCommonCustomForm::Dispatch(TFmxObject* target, THandler&& handler) {
    TObjectGuard self(this), targetAlive(target);
    handler();
    return {self.Alive(), !target || targetAlive.Alive()};
}

void TCommonCustomForm::MouseMove(TShiftState shift, float x, float y) {
    if (FMousePos != TPointF(x, y)) FHintHeld = false;
    FMousePos = {x, y};
    FPointerInside = true;
    if (OnMouseMove && !Dispatch(nullptr, [&] { OnMouseMove(this, shift, x, y); })) return;
    if (TControl* captured = FCaptured) {
        // Hover follows the pointer over the captured control only, as a pressed button shows.
        TControl* hovered = ObjectAtPoint({x, y}) == captured ? captured : nullptr;
        if (!Dispatch(captured, [&] { UpdateHover(hovered); })) return;
        const TPointF p = LocalPoint(captured, x, y);
        captured->MouseMove(shift, p.X, p.Y);
        return;
    }
    TControl* target = ObjectAtPoint({x, y});
    if (Dispatch(target, [&] { UpdateHover(target); }) && target) {
        const TPointF p = LocalPoint(target, x, y);
        target->MouseMove(shift, p.X, p.Y);
    }
}

void TCommonCustomForm::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    HoldHint();
    FMousePos = {x, y};
    FPointerInside = true;
    FDoubleClickDown = (shift & ssDouble) != 0;
    if (OnMouseDown && !Dispatch(nullptr, [&] { OnMouseDown(this, button, shift, x, y); })) return;
    TControl* target = ObjectAtPoint({x, y});
    if (!Dispatch(target, [&] { UpdateHover(target); }) || !target) return;
    if (target->CanFocus() && !Dispatch(target, [&] { target->SetFocus(); })) return;
    target->Capture();
    const TPointF p = LocalPoint(target, x, y);
    target->MouseDown(button, shift, p.X, p.Y);
}

void TCommonCustomForm::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    FMousePos = {x, y};
    FPointerInside = true;
    // The second press of a double click makes its click a double click.
    const TShiftState clickShift = FDoubleClickDown ? shift | ssDouble : shift & ~TShiftState(ssDouble);
    FDoubleClickDown = false;
    if (OnMouseUp && !Dispatch(nullptr, [&] { OnMouseUp(this, button, shift, x, y); })) return;
    if (TControl* target = FCaptured ? FCaptured : ObjectAtPoint({x, y})) {
        const TPointF p = LocalPoint(target, x, y);
        const bool inside = target->PointInObject(p.X, p.Y);
        const TSurvivors alive = Dispatch(target, [&] { target->MouseUp(button, shift, p.X, p.Y); });
        if (!alive.Form) return;
        const bool stillTarget = FCaptured == target || (!FCaptured && ObjectAtPoint({x, y}) == target);
        if (alive.Target && stillTarget) {
            FCaptured = nullptr;
            if (inside && !Dispatch(nullptr, [&] { target->MouseClick(button, clickShift, p.X, p.Y); }))
                return;
        }
    }
    FCaptured = nullptr;
    // From where the pointer is now: the click may have run a modal box while the pointer moved on.
    TControl* under = FPointerInside ? ObjectAtPoint(FMousePos) : nullptr;
    if (!Dispatch(nullptr, [&] { UpdateHover(under); })) return;
    if (button == TMouseButton::mbRight) ShowContextMenuAt({x, y});
}

void TCommonCustomForm::ShowContextMenuAt(const TPointF& client) {
    const TPointF screen = LocalToScreen(client);
    for (TControl* control = ObjectAtPoint(client); control;) {
        TControl* parent = control->ParentControl();
        bool shown = false;
        if (!Dispatch(parent, [&] { shown = control->ShowContextMenu(screen); }) || shown) return;
        control = parent;
    }
}

void TCommonCustomForm::MouseWheel(TShiftState shift, int delta, bool& handled) {
    HoldHint();
    for (TControl* c = ObjectAtPoint(FMousePos); c && !handled; c = c->ParentControl())
        c->MouseWheel(shift, delta, handled);
}

void TCommonCustomForm::MouseLeave() {
    FPointerInside = false;
    UpdateHover(nullptr);
}

void TCommonCustomForm::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    HoldHint();
    TObjectGuard self(this);
    if (OnKeyDown) OnKeyDown(this, key, keyChar, shift);
    if (!self.Alive() || (key == 0 && keyChar == 0)) return;
    if (FFocused) FFocused->KeyDown(key, keyChar, shift);
    if (!self.Alive() || (key == 0 && keyChar == 0)) return;
    // The dialog-key pass: default and cancel buttons and shortcuts anywhere in the form.
    if (key != 0) {
        const std::vector<TControl*> controls = Controls();
        std::vector<std::unique_ptr<TObjectGuard>> alive;
        for (TControl* c : controls)
            alive.push_back(std::make_unique<TObjectGuard>(c));
        for (size_t i = 0; i < controls.size() && key != 0; ++i) {
            if (alive[i]->Alive() && controls[i]->IsVisibleAndEnabled()) controls[i]->DialogKey(key, shift);
            if (!self.Alive()) return;
        }
    }
    if (key == vk::Tab && !(shift & (ssCtrl | ssAlt))) {
        SelectNext(!(shift & ssShift));
        key = 0;
    }
}

void TCommonCustomForm::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, keyChar, shift);
    if (FFocused && (key != 0 || keyChar != 0)) FFocused->KeyUp(key, keyChar, shift);
}

} // namespace tk
