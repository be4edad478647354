#pragma once
// The kit's styled presentation of TvxIncEdit: the kit edit's presentation, with the model's cell
// keys before the editor's, the cell pick after a click, and no caret while read-only.

#include "uikit/VX.Edit.Style.FMX.h"
#include "uikit/VXctrl.IncEdit.FMX.h"

namespace vx {

class TvxStyledIncEdit : public TvxStyledEdit {
  public:
    TK_CLASS(TvxStyledIncEdit)
    explicit TvxStyledIncEdit(tk::TCustomEdit& edit) : TvxStyledEdit(edit) {}
    TvxIncEdit& IncEdit() const { return static_cast<TvxIncEdit&>(Edit()); }
    void MouseDown(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void MouseUp(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    // No caret in a read-only cell edit; the current cell's selection shown while unfocused when
    // the edit asks for it.
    bool HidesCaret() const override;
    bool KeepsSelectionShown() const override;

    static void RegisterPresentation();
    static void UnregisterPresentation();

  private:
    bool FWasFocused = false; // the edit was focused before the current press
};

} // namespace vx
