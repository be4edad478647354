#pragma once
// The single-line text editor behind the styled edit: caret and selection by keys and mouse,
// horizontal scrolling, and painting of text, selection and caret, on the platform's text layout.

#include "toolkit/FMX.Edit.h"

#include <memory>
#include <vector>

namespace tk {

struct TTextEditorLayout; // the platform's layout of the text, private to the editor

class TTextEditor {
  public:
    TTextEditor(TControl& owner, TCustomEditModel& model);
    virtual ~TTextEditor();
    TTextEditor(const TTextEditor&) = delete;
    TTextEditor& operator=(const TTextEditor&) = delete;

    TControl& Owner() const { return FOwner; }
    TCustomEditModel& Model() const { return FModel; }
    // Where the text sits, in the owner's local coordinates.
    TRectF ContentRect() const { return FContentRect; }
    void SetContentRect(const TRectF& r);

    // Answers whether the key was used (then it is cleared by the caller).
    bool KeyDown(uint16_t key, char32_t keyChar, TShiftState shift);
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y);
    void MouseMove(TShiftState shift, float x, float y);
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y);

    // Text position (UTF-16 index) nearest to a point of the owner, and back.
    int PositionAt(float x) const;
    float PositionToX(int position) const; // in the owner's coordinates, scrolling included
    float TextWidth() const;
    float LineHeight() const;
    // The text as drawn: the model's, or its ends around an ellipsis when it elides (not focused and
    // too long for the content rectangle).
    std::string ShownText() const;
    float ScrollOffset() const { return FScrollX; }
    // The word (or run of spaces or punctuation) around a position: [start, end).
    std::pair<int, int> WordAt(int position) const;
    int NextWordPosition(int position) const;
    int PreviousWordPosition(int position) const;

    TAlphaColor ForegroundColor() const { return FForeground; }
    void SetForegroundColor(TAlphaColor c) { FForeground = c; }
    TAlphaColor SelectionColor() const { return FSelection; }
    void SetSelectionColor(TAlphaColor c) { FSelection = c; }
    TAlphaColor CaretColor() const { return FCaret; }
    void SetCaretColor(TAlphaColor c) { FCaret = c; }
    // Where the selection is drawn, in the owner's coordinates: a rectangle for each visual run of
    // it (selected right-to-left text in a left-to-right line takes several). Valid after
    // UpdateCaretPoint; empty without a selection.
    std::vector<TRectF> SelectionRects() const;
    // The caret's rectangle in the owner's coordinates (valid after UpdateCaretPoint).
    TRectF CaretRect() const { return FCaretRect; }
    bool CaretVisible() const;

    // The model's text or selection changed: scroll the caret into view and repaint.
    virtual void UpdateCaretPoint();
    virtual void Paint(TCanvas& canvas, float opacity);

  protected:
    void PaintSelection(TCanvas& canvas, float opacity);
    void PaintText(TCanvas& canvas, float opacity);
    bool Elided() const;
    void PaintCaret(TCanvas& canvas, float opacity);

  private:
    const TTextEditorLayout& Layout() const;
    void MoveCaret(int position, bool extend);
    bool EditKey(uint16_t key, TShiftState shift);
    TControl& FOwner;
    TCustomEditModel& FModel;
    TRectF FContentRect;
    TRectF FCaretRect;
    float FScrollX = 0;
    bool FSelecting = false;
    TAlphaColor FForeground = 0xFF000000, FSelection = 0xFF99C9EF, FCaret = 0xFF000000;
    mutable std::unique_ptr<TTextEditorLayout> FLayout;
};

} // namespace tk
