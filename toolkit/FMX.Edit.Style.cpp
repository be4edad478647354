/*
 * Provides the styled presentation of an edit: a child control made by the factory registered
 * under "Edit-Styled". It observes the edit's model and draws and edits through a TTextEditor. The
 * editor is made on the first call to Editor() through the virtual CreateEditor, so a subclass's
 * override takes effect. ApplyStyle looks up the style's "content" and "prompt" parts and
 * FreeStyle clears them. RealignContent places the editor over the content part, or over the
 * padded bounds when the style has none. Model notifications, mouse input and keys are all passed
 * on to the editor.
 */
#include "toolkit/FMX.Edit.Style.h"

#include "toolkit/FMX.Styles.h"

namespace tk {

namespace {

const char* const PresentationName = "Edit-Styled";

} // namespace

const TMetaClass& TStyledEdit::StaticClass() {
    static const TMetaClass meta("TStyledEdit", &TStyledControl::StaticClass());
    return meta;
}

void TStyledEdit::RegisterPresentation() {
    TPresentationProxyFactory::Register(PresentationName,
                                        [](TCustomEdit& edit) { return new TStyledEdit(edit); });
}

void TStyledEdit::UnregisterPresentation() {
    TPresentationProxyFactory::Unregister(PresentationName);
}

TStyledEdit::TStyledEdit(TCustomEdit& edit) : TStyledControl(&edit), FEdit(edit) {
    // The edit takes the mouse input and forwards it here, so this child must not catch it itself.
    SetHitTest(false);
    SetBounds(0, 0, edit.Width(), edit.Height());
    Model().SetObserver(this);
    UpdatePrompt(); // the editor waits for its first use, so a subclass's CreateEditor makes it
}

TStyledEdit::~TStyledEdit() {
    // Unhooks from the model so it does not call into a destroyed presentation.
    if (FEdit.Model()) Model().SetObserver(nullptr);
}

TTextEditor& TStyledEdit::Editor() {
    if (!FEditor) {
        FEditor.reset(CreateEditor());
        // FEditor is already set here, so the Editor() call inside RealignContent does not
        // recurse; the caret point is then computed in the placed rectangle.
        RealignContent();
        FEditor->UpdateCaretPoint();
    }
    return *FEditor;
}

// The edit's own StyleLookup names the style; the presentation has none of its own.
TFmxObject* TStyledEdit::GetStyleObject() {
    if (!FEdit.StyleLookup().empty())
        if (TFmxObject* found = FindStyleObject(this, FEdit.StyleLookup())) return found;
    // Falls back to the default lookup ("editstyle") when the edit's StyleLookup is empty or names
    // no style.
    return FindStyleObject(this, GetDefaultStyleLookupName());
}

void TStyledEdit::ApplyStyle() {
    TStyledControl::ApplyStyle();
    FindStyleResource("content", FContent);
    FindStyleResource("prompt", FPrompt);
    // Styling forces the editor into existence.
    TTextEditor& editor = Editor();
    TBrushObject* brush = nullptr;
    // Each colour changes only when the style has that brush; otherwise the editor keeps its
    // current colour.
    if (FindStyleResource("foreground", brush)) editor.SetForegroundColor(brush->Brush()->Color());
    if (FindStyleResource("selection", brush)) editor.SetSelectionColor(brush->Brush()->Color());
    if (FindStyleResource("caret", brush)) editor.SetCaretColor(brush->Brush()->Color());
    UpdatePrompt();
    RealignContent();
}

void TStyledEdit::FreeStyle() {
    // These point into the style being freed; clearing them keeps RealignContent and UpdatePrompt
    // off them.
    FContent = nullptr;
    FPrompt = nullptr;
    TStyledControl::FreeStyle();
}

void TStyledEdit::DoRealign() {
    TStyledControl::DoRealign();
    RealignContent();
}

void TStyledEdit::RealignContent() {
    if (!FEditor) return; // placed when it is made
    TRectF r = Padding()->PaddingRect(LocalRect());
    if (FContent) {
        // Going through absolute coordinates gives the content part's origin in this control's
        // coordinates, even when the part sits deeper in the style tree.
        const TPointF topLeft = AbsoluteToLocal(FContent->LocalToAbsolute({0, 0}));
        r = TRectF(topLeft, FContent->Width(), FContent->Height());
    }
    Editor().SetContentRect(r);
}

void TStyledEdit::UpdatePrompt() {
    if (!FPrompt) return;
    FPrompt->SetText(Model().TextPrompt());
    // The prompt shows only while the text is empty and the prompt text is not.
    FPrompt->SetVisible(Model().Text().empty() && !Model().TextPrompt().empty());
}

void TStyledEdit::ModelChanged(TEditModelChange change) {
    switch (change) {
    case TEditModelChange::Init:
        DoInit();
        break;
    case TEditModelChange::TextPrompt:
        DoPromptTextChanged();
        break;
    case TEditModelChange::Text:
        DoTextChanged();
        break;
    default:
        // ReadOnly, MaxLength, Selection and TextSettings changes only move the caret point.
        Editor().UpdateCaretPoint();
        break;
    }
}

void TStyledEdit::DoInit() {
    UpdatePrompt();
    Editor().UpdateCaretPoint();
}

void TStyledEdit::DoPromptTextChanged() {
    UpdatePrompt();
    Repaint();
}

void TStyledEdit::DoTextChanged() {
    UpdatePrompt();
    Editor().UpdateCaretPoint();
}

void TStyledEdit::AfterPaint() {
    TStyledControl::AfterPaint();
    Editor().Paint(*PaintingCanvas(), AbsoluteOpacity());
}

void TStyledEdit::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    Editor().MouseDown(button, shift, x, y);
}

void TStyledEdit::MouseMove(TShiftState shift, float x, float y) {
    Editor().MouseMove(shift, x, y);
}

void TStyledEdit::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    Editor().MouseUp(button, shift, x, y);
}

void TStyledEdit::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (Editor().KeyDown(key, keyChar, shift)) {
        // Zeroing both marks the key as handled.
        key = 0;
        keyChar = 0;
    }
}

} // namespace tk
