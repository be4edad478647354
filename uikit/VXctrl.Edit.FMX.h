#pragma once
// The kit's single-line edit: change events only on a real change of text, a text setter without
// events, select-all when a click focuses the edit, and the kit's styled presentation
// (VX.Edit.Style.FMX).

#include "toolkit/FMX.Edit.h"

#include <string>

namespace vx {

class TvxEditModel : public tk::TCustomEditModel {
  public:
    TK_CLASS(TvxEditModel)
    // Sets the text without firing OnChange or OnChangeTracking.
    std::string TextNoChange() const { return Text(); }
    void SetTextNoChange(const std::string& text);
    // Selects the whole text, the caret at its end.
    void SelectAll() { SetSelection(0, TextLength()); }

  protected:
    // Both events stay silent while the text equals the one they last reported.
    void DoChangeTracking() override;
    void DoChange() override;

  private:
    std::string FLastText, FLastTextTracking;
    bool FSilent = false;
};

class TvxEdit : public tk::TEdit {
  public:
    TK_CLASS(TvxEdit)
    explicit TvxEdit(tk::TFmxObject* owner);
    TvxEditModel* Model() const { return static_cast<TvxEditModel*>(TCustomEdit::Model()); }
    std::string TextNoChange() const { return Model()->TextNoChange(); }
    void SetTextNoChange(const std::string& text) { Model()->SetTextNoChange(text); }
    bool AutoSelectAll() const { return FAutoSelectAll; }
    void SetAutoSelectAll(bool v) { FAutoSelectAll = v; }
    // For style triggers ("IsEdit=true").
    bool IsEdit() const { return FIsEdit; }
    // The key handled as if it was typed: key down, then key up with the same values.
    void InsertKey(uint16_t& key, char32_t& keyChar, tk::TShiftState shift);
    // Between a press and its release: the press focused the edit.
    bool PressFocused() const { return FMouseDownFocus; }

    void MouseDown(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void MouseMove(tk::TShiftState shift, float x, float y) override;
    void MouseUp(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void KeyUp(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;

  protected:
    tk::TCustomEditModel* CreateModel() override { return new TvxEditModel(); }
    // "vxEdit-Styled": the kit's presentation.
    std::string DefinePresentationName() const override;
    void DoEnter() override;
    void DoExit() override;

  private:
    bool FAutoSelectAll = false;
    bool FIsEdit = true;
    // The form focuses a control before it hands it the press: focus that came since the last
    // input event is focus that this press brought.
    bool FEnteredSinceInput = false;
    bool FMouseDownFocus = false; // the current press focused the edit
};

// Enters TvxEdit in the class registry and its styled presentation in the toolkit's registry of
// presentations.
void InitializeEdit();
void FinalizeEdit();

} // namespace vx
