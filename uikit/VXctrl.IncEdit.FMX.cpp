/*
 * Implements the incremental cell edit on top of the kit's edit. Nearly all cell work is forwarded
 * to the cell model. Entering the control selects cell 1 when a format is set. Key releases reach
 * the model before the base edit, and a plain Tab is offered to the model first. Initialization
 * registers the class and its styled presentation, and finalization removes them in the reverse
 * order.
 */
#include "uikit/VXctrl.IncEdit.FMX.h"

#include "uikit/VX.IncEdit.Style.FMX.h"

namespace vx {

using namespace tk;

// Built once, on first call. The four published properties use the header's accessors, which all
// forward to the model except AlwaysShowHighlight, which is kept in a field.
const TMetaClass& TvxIncEdit::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxIncEdit", &TvxEdit::StaticClass(), [](TFmxObject* o) { return new TvxIncEdit(o); });
        using E = TvxIncEdit;
        m.AddBool<E>("AllowEditing", &E::AllowEditing, &E::SetAllowEditing);
        m.AddBool<E>("AllowPartialSelect", &E::AllowPartialSelect, &E::SetAllowPartialSelect);
        m.AddBool<E>("AlwaysShowHighlight", &E::AlwaysShowHighlight, &E::SetAlwaysShowHighlight);
        m.AddString<E>("Format", &E::Format, &E::SetFormat);
        return m;
    }();
    return meta;
}

TvxIncEdit::TvxIncEdit(TFmxObject* owner) : TvxEdit(owner) {}

std::string TvxIncEdit::DefinePresentationName() const {
    // The "vxInc" prefix gives the control a presentation name of its own, apart from the plain
    // edit's.
    return "vxInc" + TEdit::DefinePresentationName();
}

void TvxIncEdit::SetAlwaysShowHighlight(bool v) {
    if (v == FAlwaysShowHighlight) return;
    FAlwaysShowHighlight = v;
    // Without a presentation there is nothing to repaint, but the field still keeps the value.
    if (TControl* p = Presentation()) p->Repaint();
}

void TvxIncEdit::DoEnter() {
    TvxEdit::DoEnter();
    // An empty format leaves a plain edit with no cells to select.
    if (!Format().empty()) Model()->SetCurrentCell(1);
}

void TvxIncEdit::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    Model()->KeyUp(key, keyChar, shift);
    TvxEdit::KeyUp(key, keyChar, shift);
}

void TvxIncEdit::DialogKey(uint16_t& key, TShiftState shift) {
    // Only a Tab without Ctrl or Alt, in the focused control, goes to the model. When the model
    // takes it, the key is zeroed so the base edit does no focus move. Otherwise the base handles
    // it as usual.
    if (key == vk::Tab && IsFocused() && !(shift & (ssCtrl | ssAlt)) && Model()->TabKey(shift)) {
        key = 0;
        return;
    }
    TvxEdit::DialogKey(key, shift);
}

void InitializeIncEdit() {
    RegisterFmxClasses({&TvxIncEdit::StaticClass()});
    TvxStyledIncEdit::RegisterPresentation();
}

void FinalizeIncEdit() {
    // Reverse of InitializeIncEdit: the presentation goes before the class.
    TvxStyledIncEdit::UnregisterPresentation();
    UnregisterFmxClass(TvxIncEdit::StaticClass());
}

} // namespace vx
