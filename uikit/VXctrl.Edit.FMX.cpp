/*
 * Implements the kit's edit model and edit control. The model keeps the last text each event
 * reported, FLastText for OnChange and FLastTextTracking for OnChangeTracking, and fires an event
 * only when the current text differs from it; SetTextNoChange primes both and runs the setter with
 * FSilent raised. The edit follows focus with FEnteredSinceInput: DoEnter raises it and every
 * later mouse or key input clears it, so at a press it tells whether focus came in just before
 * that press. MouseUp then selects all when AutoSelectAll is on. FinalizeEdit undoes
 * InitializeEdit in reverse order.
 */
#include "uikit/VXctrl.Edit.FMX.h"

#include "toolkit/FMX.Guards.h"
#include "uikit/VX.Edit.Style.FMX.h"

namespace vx {

using namespace tk;

// ---------------------------------------------------------------- the model

const TMetaClass& TvxEditModel::StaticClass() {
    static const TMetaClass meta("TvxEditModel", &TCustomEditModel::StaticClass());
    return meta;
}

void TvxEditModel::SetTextNoChange(const std::string& text) {
    // Both baselines take the requested text first, so a setter that keeps the text as given finds
    // nothing to report.
    FLastText = text;
    FLastTextTracking = FLastText;
    // The setter filters the text (line breaks, MaxLength): what it keeps is what was reported.
    TFlagGuard silent(FSilent);
    SetText(text);
}

void TvxEditModel::DoChangeTracking() {
    // MarkChanged runs on every call, also when the text equals the baseline and no event fires.
    MarkChanged();
    if (Text() == FLastTextTracking) return;
    FLastTextTracking = Text();
    // A silent set still moves the baseline, so the next real edit is compared with the silently
    // set text.
    if (FSilent) return;
    if (OnChangeTracking) OnChangeTracking(Owner());
}

void TvxEditModel::DoChange() {
    if (Text() == FLastText) return;
    FLastText = Text();
    // Committing a change moves the tracking baseline too, so a later tracking pass does not
    // report the committed text again.
    FLastTextTracking = FLastText;
    if (FSilent) return;
    TCustomEditModel::DoChange();
}

// ---------------------------------------------------------------- the edit

const TMetaClass& TvxEdit::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxEdit", &TEdit::StaticClass(), [](TFmxObject* o) { return new TvxEdit(o); });
        m.AddBool<TvxEdit>("AutoSelectAll", &TvxEdit::AutoSelectAll, &TvxEdit::SetAutoSelectAll);
        // Read-only and not streamed: it exists for style triggers.
        m.AddBool<TvxEdit>("IsEdit", &TvxEdit::IsEdit, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

TvxEdit::TvxEdit(TFmxObject* owner) : TEdit(owner) {
    SetStyleLookup("vx.edit.style");
}

std::string TvxEdit::DefinePresentationName() const {
    return "vx" + TEdit::DefinePresentationName();
}

void TvxEdit::DoEnter() {
    FEnteredSinceInput = true;
    TEdit::DoEnter();
}

void TvxEdit::DoExit() {
    FEnteredSinceInput = false;
    TEdit::DoExit();
}

void TvxEdit::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    // Example: a click on an unfocused edit runs DoEnter, then MouseDown with the flag still
    // raised, so FMouseDownFocus becomes true; a second click on the focused edit finds the flag
    // already cleared.
    FMouseDownFocus = FEnteredSinceInput;
    FEnteredSinceInput = false;
    TEdit::MouseDown(button, shift, x, y);
}

void TvxEdit::MouseMove(TShiftState shift, float x, float y) {
    FEnteredSinceInput = false;
    TEdit::MouseMove(shift, x, y);
}

void TvxEdit::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TEdit::MouseUp(button, shift, x, y);
    // Read after the base release, so PressFocused still answers true while the base handles it.
    const bool focusingPress = FMouseDownFocus;
    FMouseDownFocus = false;
    // A drag that the focusing press made keeps its selection.
    if (focusingPress && FAutoSelectAll && SelLength() == 0) Model()->SelectAll();
}

void TvxEdit::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    FEnteredSinceInput = false;
    TEdit::KeyDown(key, keyChar, shift);
}

void TvxEdit::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    FEnteredSinceInput = false;
    TEdit::KeyUp(key, keyChar, shift);
}

void TvxEdit::InsertKey(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    // Goes through this class's own handlers, so a synthetic key also counts as input and clears
    // FEnteredSinceInput.
    KeyDown(key, keyChar, shift);
    KeyUp(key, keyChar, shift);
}

void InitializeEdit() {
    RegisterFmxClasses({&TvxEdit::StaticClass()});
    TvxStyledEdit::RegisterPresentation();
}

void FinalizeEdit() {
    TvxStyledEdit::UnregisterPresentation();
    UnregisterFmxClass(TvxEdit::StaticClass());
}

} // namespace vx
