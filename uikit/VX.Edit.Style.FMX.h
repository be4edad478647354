#pragma once
// The kit's styled presentation of TvxEdit: the kit's text editor (prompt, selection colours,
// caret hiding, the undefined state) and the kit's key translation for edits.

#include "uikit/VX.HotKeyUtils.h"
#include "uikit/VX.Text.TextEditor.FMX.h"

#include "toolkit/FMX.Edit.Style.h"

namespace vx {

class TvxStyledEdit : public tk::TStyledEdit {
  public:
    TK_CLASS(TvxStyledEdit)
    explicit TvxStyledEdit(tk::TCustomEdit& edit);
    TvxTextEditor& TextEditor() { return static_cast<TvxTextEditor&>(Editor()); }
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    // What a kit edit may ask of its editor: no caret, the selection shown while unfocused.
    virtual bool HidesCaret() const { return false; }
    virtual bool KeepsSelectionShown() const { return false; }

    // The translation every kit edit's keys go through before the editor takes them; none (the
    // default) hands them on unchanged. macOS would set TranslateMacEditKey; on Linux it would
    // swallow Ctrl+C, V and X.
    static void SetKeyTranslator(TKeyTranslator translator);
    static void RegisterPresentation();
    static void UnregisterPresentation();

  protected:
    tk::TTextEditor* CreateEditor() override { return new TvxTextEditor(*this, Model()); }
    void ApplyStyle() override;
    void FreeStyle() override;
    void RealignContent() override;
    void DoInit() override;
    void DoPromptTextChanged() override;
    void DoTextChanged() override;
};

} // namespace vx
