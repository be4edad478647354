#pragma once
// The model of the kit's incremental cell edit (VXctrl.IncEdit.FMX): the edit's model with a format
// that divides its text into cells (VX.IncEditCells), the cell that is current, and the cell steps
// that keys, typing and a click run: moving between cells, typing into a cell and moving on when it
// cannot take the character, deleting, and the events through which the application completes or
// checks a cell.
//
// The map follows every text the model gets, also from outside the cell logic. Texts in the events
// are the edit's (UTF-8); positions and maps count UTF-16 units, as the edit's do.

#include "uikit/VX.IncEditCells.h"
#include "uikit/VXctrl.Edit.FMX.h"

#include <functional>
#include <string>

namespace vx {

// May change a cell's candidate text (and where the selection starts after it); false refuses it.
using TvxIncEditLookupEvent = std::function<bool(int cellNumber, std::string& text, int& newSelStart)>;
// Sees every text the cell logic makes before it is set; a map of another length than the text is
// rebuilt from the format.
using TvxIncEditValidateEvent =
    std::function<void(std::string& text, std::string& formatMap, int& newSelStart)>;
// True: the key is handled, and the edit does nothing more with it.
using TvxIncEditKeyEvent = std::function<bool(uint16_t& key, char32_t& keyChar, tk::TShiftState shift)>;

class TvxIncEditModel : public TvxEditModel {
  public:
    TK_CLASS(TvxIncEditModel)
    // Set while the model rewrites text and selection; cell selection requests are ignored then.
    bool LockChange() const { return FLockChange; }
    // Free editing: the caret moves inside cells, and a value the lookup refuses is kept as typed.
    bool AllowEditing() const { return FAllowEditing; }
    void SetAllowEditing(bool v) { FAllowEditing = v; }
    bool AllowPartialSelect() const { return FAllowPartialSelect; }
    void SetAllowPartialSelect(bool v) { FAllowPartialSelect = v; }
    // A cell is being typed freely (a caret, no selection).
    bool Editing() const { return FEditing; }
    void SetEditing(bool v);
    std::string Format() const { return FFormat; }
    // A new format empties the text.
    void SetFormat(const std::string& format);
    std::string FormatMap() const;
    int OptionalCellNumber() const { return FCells.OptionalCellNumber(); } // 0: every cell is mandatory
    int FormatCellCount() const { return FCells.CellCount(); }             // 0: a plain edit
    int CellCount() const;                                                 // the cells the text holds

    // The selected cell, -1 for the whole text (1 while the text is empty). Writing -1 selects the
    // whole text, 0 the last cell, a number past the last cell the first one.
    int CurrentCell() const;
    void SetCurrentCell(int cell);
    // Cell 1 is current and wholly selected.
    bool AtStart() const;

    std::string GetCellValue(int cell) const;
    std::string GetCellValue(int cell, const std::string& text, const std::string& formatMap) const;
    // The cell's text becomes `value` (with or without change events); the separators before it
    // are filled in. Nothing while LockChange.
    void SetCellValue(int cell, const std::string& value);
    void SetCellValueNoChange(int cell, const std::string& value);
    // The same on a text and its map.
    void SetCellValue(int cell, const std::string& value, std::string& text, std::string& formatMap) const;
    // Cuts the optional cells off the text.
    void ClearOptional();
    void ClearOptional(std::string& text, std::string& formatMap);
    // `key` typed as a character, into cell 1 when `lastValue` is empty; true when the text or the
    // selection start changed.
    bool LocateValue(char32_t& key, const std::string& lastValue);

    // The edit's input. KeyDown answers whether the toolkit's editor takes the key; a key the model
    // used comes back cleared.
    bool KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift);
    void KeyUp(uint16_t& key, char32_t& keyChar, tk::TShiftState shift);
    // Tab and Shift+Tab through the cells; false at the ends, where focus leaves the edit.
    bool TabKey(tk::TShiftState shift);
    // After a click: the cell under the caret becomes current (or a partial selection is snapped).
    void PickCell();

    TvxIncEditLookupEvent OnLookupValue;
    TvxIncEditValidateEvent OnValidateData;
    TvxIncEditKeyEvent OnProcessKeyDown, OnProcessKeyUp;

  protected:
    // The events; the lookup is true and the key handlers false when none is assigned.
    virtual bool DoLookupValue(int cellNumber, std::string& text, int& newSelStart);
    virtual void DoValidateData(std::string& text, std::string& formatMap, int& newSelStart);
    virtual bool DoProcessKeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift);
    virtual bool DoProcessKeyUp(uint16_t& key, char32_t& keyChar, tk::TShiftState shift);
    // Keeps the map in step with every text from outside the cell logic.
    std::string FilterText(const std::string& text, int start, int length) override;

  private:
    using TSpan = TvxIncEditSpan;
    using TCells = TvxIncEditCells;
    using TWork = TvxIncEditWork;
    enum class TKeyUse { Handled, Toolkit, Unhandled };

    const std::string& Map() const;
    TWork Current() const;
    bool WholeTextSelected() const;
    int CellAtCaret(const TCells& cells, int position) const {
        return cells.CellAtCaret(FCurrentCell, position);
    }

    void SelectCell(int cell);
    void SelectWholeText();
    void CutOptional(TWork& w);
    int DropOptional(TWork& w);
    bool EditCell(int cell, const std::u16string& insert, TWork& w);
    bool LookUp(int cell, int candidateStart, std::u16string candidate, TWork& next, int newPosition);
    void Apply(TWork w, bool withChange = true);
    void SetCellValueWith(int cell, const std::string& value, bool withChange);

    TKeyUse HandleKey(uint16_t key, tk::TShiftState shift);
    TKeyUse MoveLeft(tk::TShiftState shift);
    TKeyUse MoveRight(tk::TShiftState shift);
    void Backspace();
    void Delete();
    void TypeCharacter(char32_t ch);
    void MoveOn(char32_t ch, int cell, const std::u16string& insert, TWork w);

    bool FLockChange = false;
    bool FAllowEditing = false;
    bool FAllowPartialSelect = false;
    bool FEditing = false;
    int FCurrentCell = 0;
    std::string FFormat;
    mutable std::string FFormatMap;
    TvxIncEditFormat FCells;
};

} // namespace vx
