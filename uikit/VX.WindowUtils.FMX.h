#pragma once
// Small window helpers of the kit: the form of a control, its scale, focus questions and the
// parent chain.

#include "toolkit/FMX.Forms.h"

namespace vx {

// The form that is the control's root; nullptr without one.
tk::TCustomForm* GetParentForm(const tk::TFmxObject* control);
// The scale of the native window of the control's form; 1 without form or window.
float GetFormScale(const tk::TFmxObject* control);
tk::TControl* GetFocusedControl(const tk::TFmxObject* control);
bool IsControlFocused(const tk::TControl* control);
// The default size of an edit: an edit's own (its class may answer differently), else the toolkit's.
tk::TSizeF GetDefaultEditSize(const tk::TControl* control);
// True when parent is child itself or one of its ancestors. Forms have no parent: a popup form's
// chain goes on through the control it opens beside, any other form's through its owner.
bool IsChildOf(const tk::TFmxObject* child, const tk::TFmxObject* parent);
// A modal callback's answer: wait starts true for the handler; without a handler, no waiting.
template <class THandler, class TSubject> bool AskModalWait(const THandler& handler, TSubject* subject) {
    if (!handler) return false;
    bool wait = true;
    handler(subject, wait);
    return wait;
}
// Escape and Return count as handled once a window's own key handling is done.
inline void ConsumeDialogKeys(uint16_t& key) {
    if (key == tk::vk::Escape || key == tk::vk::Return) key = 0;
}

} // namespace vx
