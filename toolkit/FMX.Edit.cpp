/*
 * Implements the single-line edit's model, the registry of named presentations, and the edit
 * control. The control makes its model lazily through the virtual CreateModel and relays the
 * model's events as its own, with itself as sender. It makes its presentation by name on first
 * paint or input, as a child aligned to its contents. SetText replaces the text, clears Undo,
 * fires change tracking and commits at once. User edits and Undo go through ApplyEdit, which only
 * marks the model changed and fires tracking. OnChange then waits for Change, called on Return and
 * on exit. Each change also reaches the observer as a TEditModelChange.
 */
#include "toolkit/FMX.Edit.h"

#include <algorithm>
#include <map>

namespace tk {

// ---------------------------------------------------------------- the model

const TMetaClass& TCustomEditModel::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TCustomEditModel", &TPersistent::StaticClass());
        using M = TCustomEditModel;
        m.AddString<M>("Text", &M::Text, &M::SetText);
        m.AddString<M>("TextPrompt", &M::TextPrompt, &M::SetTextPrompt);
        m.AddBool<M>("ReadOnly", &M::ReadOnly, &M::SetReadOnly);
        m.AddInt<M>("MaxLength", &M::MaxLength, &M::SetMaxLength);
        m.AddObject<M, TTextSettings>("TextSettings", &M::TextSettings);
        return m;
    }();
    return meta;
}

TCustomEditModel::TCustomEditModel() : FTextSettings(std::make_unique<TTextSettings>()) {
    // Text-settings changes reach the observer as a TextSettings change.
    FTextSettings->OnChanged = [this] { Notify(TEditModelChange::TextSettings); };
}

TCustomEditModel::~TCustomEditModel() = default;

void TCustomEditModel::Notify(TEditModelChange change) {
    if (FObserver) FObserver->ModelChanged(change);
}

void TCustomEditModel::SetText(const std::string& text) {
    // Filters as a replacement of the whole text, so MaxLength measures the new text alone: with
    // MaxLength 5, "abcdefg" becomes "abcde".
    const std::string value = FilterText(text, 0, TextLength());
    if (value == FText) return;
    FText = value;
    // Text set by code cannot be undone and ends any typing run.
    FUndo = {};
    FTyping = false;
    const int length = TextLength();
    // Clamps the selection into the new text: with length 3, SelStart 5 and SelLength 2 become 3
    // and 0.
    FSelStart = std::min(FSelStart, length);
    FSelLength = std::min(FSelLength, length - FSelStart);
    FCaretPosition = std::min(FCaretPosition, length);
    Notify(TEditModelChange::Text);
    DoChangeTracking();
    // Unlike user edits, SetText commits at once, so OnChange fires now.
    Change();
}

void TCustomEditModel::ApplyEdit(const std::string& text, int anchor, int caret) {
    const bool changed = text != FText;
    FText = text;
    // The selection is set even when the text is unchanged; SetSelection sends its own
    // notification.
    SetSelection(anchor, caret);
    if (!changed) return;
    Notify(TEditModelChange::Text);
    DoChangeTracking();
}

bool TCustomEditModel::Undo() {
    if (FReadOnly || !FUndo.Valid) return false;
    // The current state becomes the redo snapshot, so a second Undo swaps back.
    TSnapshot redo{FText, SelectionAnchor(), FCaretPosition, true};
    const TSnapshot back = FUndo;
    FUndo = redo;
    FTyping = false;
    ApplyEdit(back.Text, back.Anchor, back.Caret);
    return true;
}

void TCustomEditModel::DoChangeTracking() {
    MarkChanged();
    if (OnChangeTracking) OnChangeTracking(FOwner);
}

void TCustomEditModel::Change() {
    // Does nothing unless something changed since the last commit, so repeated Returns or exits
    // fire OnChange once.
    if (!FChanged) return;
    FChanged = false;
    DoChange();
}

void TCustomEditModel::DoChange() {
    if (OnChange) OnChange(FOwner);
}

void TCustomEditModel::SetTextPrompt(const std::string& text) {
    if (text == FTextPrompt) return;
    FTextPrompt = text;
    Notify(TEditModelChange::TextPrompt);
}

void TCustomEditModel::SetReadOnly(bool v) {
    if (v == FReadOnly) return;
    FReadOnly = v;
    Notify(TEditModelChange::ReadOnly);
}

void TCustomEditModel::SetElidesMiddle(bool v) {
    if (v == FElidesMiddle) return;
    FElidesMiddle = v;
    Notify(TEditModelChange::TextSettings); // drawn anew
}

void TCustomEditModel::SetMaxLength(int v) {
    v = std::max(0, v);
    if (v == FMaxLength) return;
    FMaxLength = v;
    Notify(TEditModelChange::MaxLength);
    // Cuts the current text to the new limit through SetText, which clears Undo and fires
    // OnChange.
    const std::string cut = FilterText(FText, 0, TextLength());
    if (cut != FText) SetText(cut);
}

void TCustomEditModel::SetSelection(int anchor, int caret) {
    const int length = TextLength();
    anchor = std::clamp(anchor, 0, length);
    caret = std::clamp(caret, 0, length);
    // anchor 5 with caret 2 gives SelStart 2, SelLength 3 and caret 2.
    const int start = std::min(anchor, caret), selLength = std::abs(caret - anchor);
    if (start == FSelStart && selLength == FSelLength && caret == FCaretPosition) return;
    FSelStart = start;
    FSelLength = selLength;
    FCaretPosition = caret;
    Notify(TEditModelChange::Selection);
}

// ---------------------------------------------------------------- presentations

namespace {

std::map<std::string, TEditPresentationFactory>& Presentations() {
    static std::map<std::string, TEditPresentationFactory> factories;
    return factories;
}

} // namespace

void TPresentationProxyFactory::Register(const std::string& name, TEditPresentationFactory factory) {
    // Registering a name again replaces its factory.
    Presentations()[name] = std::move(factory);
}

void TPresentationProxyFactory::Unregister(const std::string& name) {
    Presentations().erase(name);
}

bool TPresentationProxyFactory::Registered(const std::string& name) {
    return Presentations().count(name) != 0;
}

TControl* TPresentationProxyFactory::Create(const std::string& name, TCustomEdit& edit) {
    const auto it = Presentations().find(name);
    return it == Presentations().end() ? nullptr : it->second(edit);
}

// ---------------------------------------------------------------- the control

const TMetaClass& TCustomEdit::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TCustomEdit", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TCustomEdit(o); });
        using E = TCustomEdit;
        m.AddString<E>("Text", &E::Text, &E::SetText);
        m.AddString<E>("TextPrompt", &E::TextPrompt, &E::SetTextPrompt);
        m.AddBool<E>("ReadOnly", &E::ReadOnly, &E::SetReadOnly);
        m.AddInt<E>("MaxLength", &E::MaxLength, &E::SetMaxLength);
        m.AddObject<E, TTextSettings>("TextSettings", &E::TextSettings);
        m.AddEvent("OnChange", &E::OnChange);
        m.AddEvent("OnChangeTracking", &E::OnChangeTracking);
        return m;
    }();
    return meta;
}

const TMetaClass& TEdit::StaticClass() {
    static const TMetaClass meta("TEdit", &TCustomEdit::StaticClass(),
                                 [](TFmxObject* o) { return new TEdit(o); });
    return meta;
}

TCustomEdit::TCustomEdit(TFmxObject* owner) : TStyledControl(owner) {
    SetCanFocus(true);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

TCustomEdit::~TCustomEdit() {
    SetDestroying();
    DeleteChildren(); // the presentation observes the model
    if (FModel) FModel->SetObserver(nullptr);
}

TCustomEditModel* TCustomEdit::Model() const {
    if (!FModel) {
        auto* self = const_cast<TCustomEdit*>(this);
        // Made on first use, so the virtual CreateModel reaches a subclass's override; const_cast
        // lets the const getter create it.
        FModel.reset(self->CreateModel());
        FModel->SetOwner(self);
        // The model reports its owner as sender; these re-fire the edit's own events with the edit
        // as sender.
        FModel->OnChange = [self](TFmxObject*) {
            if (self->OnChange) self->OnChange(self);
        };
        FModel->OnChangeTracking = [self](TFmxObject*) {
            if (self->OnChangeTracking) self->OnChangeTracking(self);
        };
    }
    return FModel.get();
}

std::string TCustomEdit::DefinePresentationName() const {
    return std::string("Edit-") + (ControlType() == TControlType::Styled ? "Styled" : "Platform");
}

TControl* TCustomEdit::EnsurePresentation() {
    // No presentation is made while loading or destroying; the current one, possibly nullptr, is
    // returned.
    if (FPresentation || IsLoading() || IsDestroying()) return FPresentation;
    // The model must exist before the presentation, whose constructor registers as its observer.
    Model();
    FPresentation = TPresentationProxyFactory::Create(DefinePresentationName(), *this);
    if (!FPresentation) return nullptr;
    FPresentation->SetStored(false);
    FPresentation->SetHitTest(false); // the edit takes the input and hands it on
    FPresentation->SetAlign(TAlignLayout::Contents);
    // As a child it is deleted with the edit's children.
    FPresentation->SetParent(this);
    Realign();
    return FPresentation;
}

void TCustomEdit::PrepareForPaint() {
    EnsurePresentation();
    TStyledControl::PrepareForPaint();
}

void TCustomEdit::NeedStyleLookup() {
    TStyledControl::NeedStyleLookup();
    if (auto* styled = dynamic_cast<TStyledControl*>(FPresentation)) styled->NeedStyleLookup();
}

void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    TStyledControl::MouseDown(button, shift, x, y);
    // Only MouseDown creates the presentation; move and up go to an existing one.
    if (TControl* p = EnsurePresentation()) p->MouseDown(button, shift, x, y);
}

void TCustomEdit::MouseMove(TShiftState shift, float x, float y) {
    TStyledControl::MouseMove(shift, x, y);
    if (FPresentation) FPresentation->MouseMove(shift, x, y);
}

void TCustomEdit::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TStyledControl::MouseUp(button, shift, x, y);
    if (FPresentation) FPresentation->MouseUp(button, shift, x, y);
}

void TCustomEdit::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TStyledControl::KeyDown(key, keyChar, shift);
    // The base handler consumed the key.
    if (key == 0 && keyChar == 0) return;
    if (key == vk::Return) Model()->Change(); // Return commits, and goes on to the default button
    if (TControl* p = EnsurePresentation()) p->KeyDown(key, keyChar, shift);
}

void TCustomEdit::DoEnter() {
    TStyledControl::DoEnter();
    if (TControl* p = EnsurePresentation()) p->Repaint();
}

void TCustomEdit::DoExit() {
    // Leaving commits any pending change before the base exit runs.
    Model()->Change();
    TStyledControl::DoExit();
}

void TCustomEdit::ClearSelection() {
    TCustomEditModel& m = *Model();
    // Clears only a non-empty selection; ReplaceSelection ignores a read-only model.
    if (m.SelLength() > 0) m.ReplaceSelection("");
}

void TCustomEdit::CopyToClipboard() {
    if (SelLength() > 0) SetClipboardText(SelText());
}

void TCustomEdit::CutToClipboard() {
    if (ReadOnly()) return;
    CopyToClipboard();
    ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
    // The pasted text is filtered: line breaks and control characters are dropped and it is cut to
    // what MaxLength leaves room for.
    Model()->ReplaceSelection(ClipboardText());
}

} // namespace tk
