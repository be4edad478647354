/*
 * Draws and styles the edit's text. ApplyStyle finds the prompt control and six brush objects in
 * the owner's style, and FreeStyle drops those pointers. Paint rereads the brushes' colours
 * through TakeStyleColours, clips to the content rectangle, and draws the selection background,
 * the whole text, the selected part again in the selected-text colour, and then the caret. The
 * undefined flag suppresses text and selection but still goes through the caret check.
 */
#include "uikit/VX.Text.TextEditor.FMX.h"

#include "uikit/VX.Edit.Style.FMX.h"

#include "toolkit/FMX.Graphics.h"

#include <algorithm>

namespace vx {

using namespace tk;

namespace {

// A selection rectangle narrower than this is widened to it, so a selected zero-width character
// still shows its colour.
constexpr float MinSelectionWidth = 5;

} // namespace

TvxTextEditor::TvxTextEditor(TvxStyledEdit& owner, TCustomEditModel& model)
    : TTextEditor(owner, model), FOwner(&owner) {}

// The edit control is the presentation's parent.
TControl* TvxTextEditor::EditControl() const {
    return FOwner->ParentControl();
}

bool TvxTextEditor::ShowsSelection() const {
    const TControl* edit = EditControl();
    // A selection is drawn only when it is non-empty. A missing edit control counts as unfocused,
    // so then only the owner's keep-shown setting can show it.
    return Model().SelLength() > 0 && ((edit && edit->IsFocused()) || FOwner->KeepsSelectionShown());
}

bool TvxTextEditor::CaretHidden() const {
    // Any shown selection hides the caret, including one kept shown while the edit is unfocused.
    return FIsUndefined || ShowsSelection() || FOwner->HidesCaret();
}

void TvxTextEditor::SetIsUndefined(bool v) {
    // Setting the same value again does not repaint.
    if (v == FIsUndefined) return;
    FIsUndefined = v;
    FOwner->Repaint();
}

void TvxTextEditor::ApplyStyle() {
    FPrompt = dynamic_cast<TControl*>(FOwner->FindStyleResource("textprompt"));
    if (FPrompt) {
        // LayoutPrompt places the prompt with explicit bounds, so its alignment is cleared first.
        FPrompt->SetAlign(TAlignLayout::None);
        SetPropertyValue(FPrompt, "Text", Model().TextPrompt());
        UpdatePromptVisibility();
        LayoutPrompt();
    }
    // The brush objects are kept rather than their colours, because TakeStyleColours reads the
    // current colour at each paint.
    FOwner->FindStyleResource("foreground", FForegroundBrushObj);
    FOwner->FindStyleResource("caret", FCaretBrushObj);
    FOwner->FindStyleResource("selection", FSelBKBrushObj);
    FOwner->FindStyleResource("foreground.selection", FSelTextBrushObj);
    FOwner->FindStyleResource("selection.inactive", FSelInactiveBrushObj);
    FOwner->FindStyleResource("foreground.selection.inactive", FSelTextInactiveBrushObj);
    TakeStyleColours();
}

void TvxTextEditor::TakeStyleColours() {
    if (FForegroundBrushObj) SetForegroundColor(FForegroundBrushObj->Brush()->Color());
    if (FCaretBrushObj) SetCaretColor(FCaretBrushObj->Brush()->Color());
    const TControl* edit = EditControl();
    // The inactive colour is used only when the style has one and the edit is unfocused. An
    // unfocused edit without "selection.inactive" keeps the "selection" colour.
    const bool inactive = FSelInactiveBrushObj && !(edit && edit->IsFocused());
    // When neither brush exists, the selection colour is left as it was.
    if (TBrushObject* selection = inactive ? FSelInactiveBrushObj : FSelBKBrushObj)
        SetSelectionColor(selection->Brush()->Color());
}

TBrushObject* TvxTextEditor::SelectedTextBrush() const {
    const TControl* edit = EditControl();
    if (FSelTextInactiveBrushObj && !(edit && edit->IsFocused())) return FSelTextInactiveBrushObj;
    return FSelTextBrushObj;
}

void TvxTextEditor::FreeStyle() {
    // After this, TakeStyleColours and SelectedTextBrush find no brushes, so colours stay as last
    // set and no selected-text pass is drawn.
    FForegroundBrushObj = nullptr;
    FCaretBrushObj = nullptr;
    FPrompt = nullptr;
    FSelBKBrushObj = nullptr;
    FSelTextBrushObj = nullptr;
    FSelInactiveBrushObj = nullptr;
    FSelTextInactiveBrushObj = nullptr;
}

// Over the content, in the coordinates of the prompt's own parent inside the style.
void TvxTextEditor::LayoutPrompt() {
    if (!FPrompt) return;
    const TRectF content = ContentRect();
    const TControl* parent = FPrompt->ParentControl();
    const TPointF topLeft =
        parent ? parent->AbsoluteToLocal(FOwner->LocalToAbsolute(content.TopLeft())) : content.TopLeft();
    FPrompt->SetBounds(topLeft.X, topLeft.Y, content.Width(), content.Height());
}

void TvxTextEditor::UpdatePromptVisibility() {
    // The prompt shows only while the text is empty.
    if (FPrompt) FPrompt->SetVisible(Model().Text().empty());
}

void TvxTextEditor::PromptTextChanged() {
    if (FPrompt) SetPropertyValue(FPrompt, "Text", Model().TextPrompt());
}

void TvxTextEditor::Paint(TCanvas& canvas, float opacity) {
    TakeStyleColours();
    canvas.SaveState();
    // This clip is undone by the RestoreState at the end of Paint.
    canvas.IntersectClipRect(ContentRect());
    if (!FIsUndefined) {
        const bool selection = ShowsSelection();
        if (selection) PaintSelection(canvas, opacity);
        PaintText(canvas, opacity);
        // The selected part is drawn over the full text, so it replaces the normal colour only
        // inside the selection.
        if (selection) PaintSelectedText(canvas, opacity);
    }
    if (!CaretHidden()) PaintCaret(canvas, opacity);
    canvas.RestoreState();
}

void TvxTextEditor::PaintSelectedText(TCanvas& canvas, float opacity) {
    TBrushObject* textBrush = SelectedTextBrush();
    // Only a solid brush supplies a single colour. Otherwise the selected text stays in the normal
    // colour.
    if (!textBrush || textBrush->Brush()->Kind() != TBrushKind::Solid) return;
    const std::vector<TRectF> rects = SelectionRects();
    if (rects.empty()) return;
    // The normal colour comes back also when the text cannot be drawn.
    struct TRestore {
        TvxTextEditor& Editor;
        TAlphaColor Colour;
        ~TRestore() { Editor.SetForegroundColor(Colour); }
    };
    // The current foreground colour is recorded before it is switched to the selected-text colour.
    TRestore restore{*this, ForegroundColor()};
    SetForegroundColor(textBrush->Brush()->Color());
    // Once for each visual run of the selection, clipped to it.
    for (const TRectF& r : rects) {
        struct TClip {
            TCanvas& Canvas;
            ~TClip() { Canvas.RestoreState(); }
        };
        canvas.SaveState();
        // This pairs each SaveState with a RestoreState, so each run's clip is removed before the
        // next.
        TClip clip{canvas};
        // The clip spans the content's full height. A zero-width run at Left 40 gets Right 45,
        // while a run from 40 to 60 keeps 60.
        canvas.IntersectClipRect(TRectF(r.Left, ContentRect().Top,
                                        std::max(r.Right, r.Left + MinSelectionWidth), ContentRect().Bottom));
        PaintText(canvas, opacity);
    }
}

} // namespace vx
