#pragma once
// The kit's incremental cell edit, for values made of fields (a time, a date, a licence key): a
// format divides the text into cells, the caret selects one cell at a time, typing fills it and
// moves on to the next cell when it cannot take the character, and events let the application
// complete or check a cell. The format and its cells are VX.IncEditCells', the cell steps the
// model's (VX.IncEditModel.FMX); the control shows the model, hands it its keys and Tab, and
// selects the first cell when it is entered. An empty format makes a plain edit.

#include "uikit/VX.IncEditModel.FMX.h"

#include <string>

namespace vx {

class TvxIncEdit : public TvxEdit {
  public:
    TK_CLASS(TvxIncEdit)
    explicit TvxIncEdit(tk::TFmxObject* owner);
    TvxIncEditModel* Model() const { return static_cast<TvxIncEditModel*>(TCustomEdit::Model()); }

    bool AllowEditing() const { return Model()->AllowEditing(); }
    void SetAllowEditing(bool v) { Model()->SetAllowEditing(v); }
    bool AllowPartialSelect() const { return Model()->AllowPartialSelect(); }
    void SetAllowPartialSelect(bool v) { Model()->SetAllowPartialSelect(v); }
    // The current cell's selection shows also while the edit is not focused (for style triggers
    // too).
    bool AlwaysShowHighlight() const { return FAlwaysShowHighlight; }
    void SetAlwaysShowHighlight(bool v);
    std::string Format() const { return Model()->Format(); }
    void SetFormat(const std::string& format) { Model()->SetFormat(format); }
    bool AtStart() const { return Model()->AtStart(); }
    int CurrentCell() const { return Model()->CurrentCell(); }
    void SetCurrentCell(int cell) { Model()->SetCurrentCell(cell); }
    bool LockChange() const { return Model()->LockChange(); }
    std::string GetCellValue(int cell) const { return Model()->GetCellValue(cell); }
    void SetCellValue(int cell, const std::string& value) { Model()->SetCellValue(cell, value); }
    void SetCellValueNoChange(int cell, const std::string& value) {
        Model()->SetCellValueNoChange(cell, value);
    }
    void ClearOptional() { Model()->ClearOptional(); }
    bool LocateValue(char32_t& key, const std::string& lastValue) {
        return Model()->LocateValue(key, lastValue);
    }

    void KeyUp(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void DialogKey(uint16_t& key, tk::TShiftState shift) override;

  protected:
    tk::TCustomEditModel* CreateModel() override { return new TvxIncEditModel(); }
    // "vxIncEdit-Styled".
    std::string DefinePresentationName() const override;
    void DoEnter() override;

  private:
    bool FAlwaysShowHighlight = false;
};

// Enters TvxIncEdit in the class registry and its styled presentation in the toolkit's registry.
void InitializeIncEdit();
void FinalizeIncEdit();

} // namespace vx
