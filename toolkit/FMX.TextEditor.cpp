/*
 * Turns key presses and mouse actions into caret and selection changes on the edit model, and
 * paints the editor. Keys go first to EditKey; any that it does not use may be typed as
 * characters. A mouse press places the caret, or selects a word on a double click, and moving with
 * the button down extends the selection. The selection itself lives in the model; MoveCaret keeps
 * its anchor when extending.
 */
#include "toolkit/FMX.TextEditor.h"

#include "runtime/Utf.h"

#include <string>

namespace tk {

void TTextEditor::SetContentRect(const TRectF& r) {
    if (r == FContentRect) return;
    FContentRect = r;
    // A new content rectangle changes the scroll limits and the caret's place, so both are
    // recomputed.
    UpdateCaretPoint();
}

void TTextEditor::MoveCaret(int position, bool extend) {
    // Extending keeps the model's anchor; otherwise the selection collapses to an empty one at the
    // position.
    FModel.SetSelection(extend ? FModel.SelectionAnchor() : position, position);
}

bool TTextEditor::KeyDown(uint16_t key, char32_t keyChar, TShiftState shift) {
    const bool ctrl = (shift & (ssCtrl | ssCommand)) != 0;
    const bool alt = (shift & ssAlt) != 0;
    // A key of 0 carries only a character.
    if (key != 0 && EditKey(key, shift)) return true;
    // Characters; Ctrl with Alt is AltGr on many keyboards and types too.
    if (keyChar >= 32 && keyChar != 127 && (!ctrl || alt)) {
        std::u32string one(1, keyChar);
        FModel.ReplaceSelection(vx::Utf32ToUtf8(one), true);
        return true;
    }
    return false;
}

void TTextEditor::MouseDown(TMouseButton button, TShiftState shift, float x, float) {
    if (button != TMouseButton::mbLeft) return;
    const int position = PositionAt(x);
    if (shift & ssDouble) {
        const auto [start, end] = WordAt(position);
        FModel.SetSelection(start, end);
        // Ends any drag, so a following move does not replace the word selection.
        FSelecting = false;
        return;
    }
    // Shift extends from the anchor; FSelecting lets MouseMove drag the caret until the button is
    // released.
    MoveCaret(position, (shift & ssShift) != 0);
    FSelecting = true;
}

void TTextEditor::MouseMove(TShiftState, float x, float) {
    if (FSelecting) MoveCaret(PositionAt(x), true);
}

void TTextEditor::MouseUp(TMouseButton button, TShiftState, float, float) {
    if (button == TMouseButton::mbLeft) FSelecting = false;
}

bool TTextEditor::CaretVisible() const {
    // The caret also shows when the owner's parent control has the focus.
    return FOwner.IsFocused() || (FOwner.ParentControl() && FOwner.ParentControl()->IsFocused());
}

void TTextEditor::PaintSelection(TCanvas& canvas, float opacity) {
    TBrush brush(TBrushKind::Solid, FSelection);
    for (const TRectF& r : SelectionRects())
        canvas.FillPath(TCanvas::RoundRectPath(r, 0, 0, AllCorners, TCornerType::Round), opacity, brush);
}

void TTextEditor::PaintCaret(TCanvas& canvas, float opacity) {
    if (!CaretVisible()) return;
    TBrush brush(TBrushKind::Solid, FCaret);
    canvas.FillPath(TCanvas::RoundRectPath(FCaretRect, 0, 0, AllCorners, TCornerType::Round), opacity, brush);
}

void TTextEditor::Paint(TCanvas& canvas, float opacity) {
    canvas.SaveState();
    canvas.IntersectClipRect(FContentRect);
    // Selection is painted under the text, and the caret over both.
    PaintSelection(canvas, opacity);
    PaintText(canvas, opacity);
    PaintCaret(canvas, opacity);
    canvas.RestoreState();
}

} // namespace tk
