/*
 * Helpers for a control's form, window scale and focus, the default edit size, and whether one
 * object lies inside another. The containment check follows a chain that passes from a popup form
 * to the control it opens beside.
 */
#include "uikit/VX.WindowUtils.FMX.h"

#include "toolkit/FMX.Edit.h"
#include "toolkit/FMX.Popup.h"

#include <algorithm>
#include <vector>

namespace vx {

using namespace tk;

TCustomForm* GetParentForm(const TFmxObject* control) {
    return control ? dynamic_cast<TCustomForm*>(control->Root()) : nullptr;
}

float GetFormScale(const TFmxObject* control) {
    TCustomForm* form = GetParentForm(control);
    // Without a form, or with a form that has no native window, the scale is 1.
    return form && form->HasNativeWindow() ? form->WindowScale() : 1.0f;
}

TControl* GetFocusedControl(const TFmxObject* control) {
    auto* root = control ? dynamic_cast<IRoot*>(control->Root()) : nullptr;
    // Focus is asked of the root only when that root is an IRoot. Otherwise there is no focused
    // control.
    return root ? root->GetFocused() : nullptr;
}

bool IsControlFocused(const TControl* control) {
    return control && GetFocusedControl(control) == control;
}

TSizeF GetDefaultEditSize(const TControl* control) {
    // Any control that is not an edit gets the general default edit size.
    if (auto* edit = dynamic_cast<const TCustomEdit*>(control)) return edit->GetDefaultSize();
    return TCustomEdit::DefaultEditSize();
}

namespace {

// A popup form goes on through the control it opens beside, any other form through its owner.
const TFmxObject* ChainNext(const TFmxObject* o) {
    if (auto* popup = dynamic_cast<const TCustomPopupForm*>(o); popup && popup->PlacementTarget())
        return popup->PlacementTarget();
    if (o->Parent()) return o->Parent();
    // Only a root without a parent goes on to its owner. Any other parentless object ends the
    // chain.
    return o->IsRoot() ? o->Owner() : nullptr;
}

} // namespace

bool IsChildOf(const TFmxObject* child, const TFmxObject* parent) {
    std::vector<const TFmxObject*> seen; // an open popup's control sits inside its own form
    for (const TFmxObject* o = child; o; o = ChainNext(o)) {
        // The object itself counts as inside, so IsChildOf(x, x) is true.
        if (o == parent) return true;
        // Reaching an object a second time means the chain loops, so the search stops with false
        // instead of running forever.
        if (std::find(seen.begin(), seen.end(), o) != seen.end()) return false;
        seen.push_back(o);
    }
    return false;
}

} // namespace vx
