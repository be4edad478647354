#pragma once
// The kit's incremental cell edit, for values made of fields (a time, a date, a licence key): a
// format divides the text into cells, the caret selects one cell at a time, typing fills it and
// moves on to the next cell when it cannot take the character, and events let the application
// complete or check a cell.
//
// Format characters: "A" any character, moving on to the next cell when refused; "a" any, staying;
// "N" ASCII digits, moving on; "n" digits, staying; space and !"#$%&'()*+,-./:;<=>?@ are
// separators, filled in by the edit; anything else is a cell of kind "?" (any character). Cells are
// runs of one kind. A backslash is no character of its own: the cells after the one it follows
// are optional (NN:NN\:NN is hours and minutes with optional seconds; a leading backslash makes
// every cell optional). An empty format makes a plain edit.
//
// The format map has one letter per UTF-16 unit of the text (A a N n, ":" for separators, "?"),
// and text cell n always stands for format cell n: a cell the text lacks is an empty run. Texts in
// the events are the edit's (UTF-8); positions and maps count UTF-16 units, as the edit's do.

#include "uikit/VXctrl.Edit.FMX.h"

#include <functional>
#include <string>
#include <vector>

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
    TK_CLASS(TvxIncEditModel)
  public:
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
    int OptionalCellNumber() const { return FOptionalCellNumber; } // 0: every cell is mandatory
    int FormatCellCount() const { return int(FCells.size()); }     // 0: a plain edit
    int CellCount() const;                                         // the cells the text holds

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
    struct TFormatCell {
        char Letter;
        std::u16string Chars; // without backslashes
    };
    struct TSpan {
        int Start = 0, Length = 0;
        char Letter = 0;
        int End() const { return Start + Length; }
    };
    // Text cell n at [n - 1]: one per format cell, then any runs of the map past them.
    struct TCells {
        std::vector<TSpan> Spans;
        int Count = 0; // up to the last non-empty cell
        TSpan Of(int cell) const;
        bool IsSeparator(int cell) const;
    };
    // Text, map and selection being worked on.
    struct TWork {
        std::u16string Text;
        std::string Map;
        int SelStart = 0, SelLength = 0;
    };
    enum class TKeyUse { Handled, Toolkit, Unhandled };

    void ParseFormat();
    char FormatLetter(int cell) const;
    bool IsOptional(int cell) const { return FOptionalCellNumber > 0 && cell >= FOptionalCellNumber; }
    TCells Cut(const std::string& map) const;
    std::string MapOfText(const std::u16string& text) const;
    const std::string& Map() const;
    TWork Current() const;
    bool WholeTextSelected() const;

    // Cells by position and neighbours, each search bounded by the cells there are.
    int CellOfChar(const TCells& cells, int index) const;
    int CellAtCaret(const TCells& cells, int position) const;
    int NextCell(const TCells& cells, int from, int step, bool wrap = false) const;
    int NearestCell(const TCells& cells, int cell) const;
    bool IsBoundary(const TWork& w, int position) const;

    void SelectCell(int cell);
    void SelectWholeText();
    void WorkingSetCellValue(int cell, const std::u16string& value, TWork& w) const;
    int FillSeparators(int cell, TWork& w) const;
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
    int FOptionalCellNumber = 0;
    std::vector<TFormatCell> FCells;
};

class TvxIncEdit : public TvxEdit {
    TK_CLASS(TvxIncEdit)
  public:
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
