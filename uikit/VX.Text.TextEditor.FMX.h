#pragma once
// The kit's text editor behind TvxStyledEdit: the style's prompt ("textprompt"), the style's
// colours for the selection ("selection") and the selected text ("foreground.selection"), and for
// a selection shown while the edit is not focused (the same parts ending ".inactive"), a caret
// hidden while text is selected, and an undefined state that shows neither text nor caret.

#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.TextEditor.h"

namespace vx {

class TvxStyledEdit;

class TvxTextEditor : public tk::TTextEditor {
  public:
    TvxTextEditor(TvxStyledEdit& owner, tk::TCustomEditModel& model);

    bool IsUndefined() const { return FIsUndefined; }
    void SetIsUndefined(bool v);
    // The caret is not drawn: the edit is undefined, or focused with text selected, or its
    // presentation hides it.
    bool CaretHidden() const;
    // The selection is drawn: the edit is focused, or its presentation keeps it shown.
    bool ShowsSelection() const;
    tk::TControl* Prompt() const { return FPrompt; }

    // The presentation's steps of the same names hand on to these.
    virtual void ApplyStyle();
    virtual void FreeStyle();
    void LayoutPrompt();
    void Init() { UpdatePromptVisibility(); }
    void TextChanged() { UpdatePromptVisibility(); }
    void PromptTextChanged();

    void Paint(tk::TCanvas& canvas, float opacity) override;

  protected:
    // The selected part of the text once more, in the style's selected-text colour, clipped to each
    // visual run of the selection.
    void PaintSelectedText(tk::TCanvas& canvas, float opacity);

  private:
    tk::TControl* EditControl() const;
    // The style's brush objects change with its animations (interface colour, states): the colours
    // are read from them at each paint.
    void TakeStyleColours();
    void UpdatePromptVisibility();
    // The selected text's colour: the inactive one while the edit is not focused, when the style
    // has one.
    tk::TBrushObject* SelectedTextBrush() const;
    TvxStyledEdit* FOwner;
    tk::TBrushObject* FForegroundBrushObj = nullptr;
    tk::TBrushObject* FCaretBrushObj = nullptr;
    tk::TBrushObject* FSelBKBrushObj = nullptr;
    tk::TBrushObject* FSelTextBrushObj = nullptr;
    tk::TBrushObject* FSelInactiveBrushObj = nullptr;
    tk::TBrushObject* FSelTextInactiveBrushObj = nullptr;
    tk::TControl* FPrompt = nullptr;
    bool FIsUndefined = false;
};

} // namespace vx
