/*
 * Gives TvxIncEdit a styled presentation, registered with the presentation factory under a fixed
 * name. It takes caret and highlight choices from the edit, lets the model see keys before the
 * base editor, and on a left click selects all or picks a cell. MouseDown records prior focus for
 * MouseUp.
 */
#include "uikit/VX.IncEdit.Style.FMX.h"

namespace vx {

using namespace tk;

namespace {

constexpr const char* vxIncEditStyledPresentation = "vxIncEdit-Styled";

} // namespace

bool TvxStyledIncEdit::HidesCaret() const {
    return IncEdit().ReadOnly();
}

bool TvxStyledIncEdit::KeepsSelectionShown() const {
    return IncEdit().AlwaysShowHighlight();
}

const TMetaClass& TvxStyledIncEdit::StaticClass() {
    static const TMetaClass meta("TvxStyledIncEdit", &TvxStyledEdit::StaticClass());
    return meta;
}

void TvxStyledIncEdit::RegisterPresentation() {
    TPresentationProxyFactory::Register(vxIncEditStyledPresentation,
                                        [](TCustomEdit& edit) { return new TvxStyledIncEdit(edit); });
}

void TvxStyledIncEdit::UnregisterPresentation() {
    TPresentationProxyFactory::Unregister(vxIncEditStyledPresentation);
}

// Focus that this press itself gave (PressFocused) does not count, so MouseUp can tell a focusing
// click from a click in an edit already focused.
void TvxStyledIncEdit::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    // The form focuses the edit before it hands on the press.
    FWasFocused = IncEdit().IsFocused() && !IncEdit().PressFocused();
    TvxStyledEdit::MouseDown(button, shift, x, y);
}

void TvxStyledIncEdit::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TvxStyledEdit::MouseUp(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    TvxIncEditModel& model = *IncEdit().Model();
    // Only left clicks act: a read-only model selects all; otherwise a click that just gave focus,
    // or any click while editing is barred, picks a cell, so the base editor's caret placement
    // stands only in an already focused, editable edit.
    if (model.ReadOnly())
        model.SelectAll();
    else if (!FWasFocused || !model.AllowEditing())
        model.PickCell();
}

void TvxStyledIncEdit::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    // The base editor sees the key only when the model's KeyDown answers true.
    if (IncEdit().Model()->KeyDown(key, keyChar, shift)) TvxStyledEdit::KeyDown(key, keyChar, shift);
}

} // namespace vx
