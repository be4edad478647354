#include "uikit/VX.IncEditModel.FMX.h"

#include "runtime/Utf.h"

#include <algorithm>

namespace vx {

using namespace tk;

namespace {

constexpr char SeparatorLetter = TvxIncEditFormat::SeparatorLetter;

void Clear(uint16_t& key, char32_t& keyChar) {
    key = 0;
    keyChar = 0;
}

bool IsCaretKey(uint16_t key) {
    return key == vk::End || key == vk::Home || key == vk::Left || key == vk::Right;
}

} // namespace

const TMetaClass& TvxIncEditModel::StaticClass() {
    static const TMetaClass meta("TvxIncEditModel", &TvxEditModel::StaticClass());
    return meta;
}

// ---------------------------------------------------------------- format and map

void TvxIncEditModel::SetFormat(const std::string& format) {
    if (format == FFormat) return;
    FFormat = format;
    FCells = TvxIncEditFormat(Utf8ToUtf16(format));
    FCurrentCell = 0;
    FEditing = false;
    FFormatMap.clear();
    SetText("");
}

// The map always has a letter for each UTF-16 unit of the text (an Undo reaches the text past the
// filter, so the map is checked where it is read).
const std::string& TvxIncEditModel::Map() const {
    const std::u16string text = Utf8ToUtf16(Text());
    if (FCells.Empty())
        FFormatMap.clear();
    else if (FFormatMap.size() != text.size())
        FFormatMap = FCells.MapOf(text);
    return FFormatMap;
}

std::string TvxIncEditModel::FormatMap() const {
    return Map();
}

std::string TvxIncEditModel::FilterText(const std::string& text, int start, int length) {
    std::string kept = TvxEditModel::FilterText(text, start, length);
    if (FCells.Empty()) {
        FFormatMap.clear();
        return kept;
    }
    const std::u16string current = Utf8ToUtf16(Text());
    std::u16string result = current;
    result.replace(size_t(start), size_t(length), Utf8ToUtf16(kept));
    if (result == current) return kept; // the model leaves its text as it is
    if (FLockChange && FFormatMap.size() >= result.size()) {
        FFormatMap.resize(result.size()); // the cell logic's own map, cut where MaxLength cut
        return kept;
    }
    FFormatMap = FCells.MapOf(result);
    FCurrentCell = 0; // a text from outside has no cell of its own: the first counts
    FEditing = false;
    return kept;
}

TvxIncEditModel::TWork TvxIncEditModel::Current() const {
    return {Utf8ToUtf16(Text()), Map(), SelStart(), SelLength()};
}

int TvxIncEditModel::CellCount() const {
    return FCells.Cut(Map()).Count;
}

bool TvxIncEditModel::WholeTextSelected() const {
    return SelStart() == 0 && SelLength() > 0 && SelLength() == TextLength();
}

// ---------------------------------------------------------------- current cell

int TvxIncEditModel::CurrentCell() const {
    return FCurrentCell == 0 || Text().empty() ? 1 : FCurrentCell;
}

void TvxIncEditModel::SetCurrentCell(int cell) {
    if (FLockChange) return;
    if (cell == -1) {
        SelectWholeText();
        return;
    }
    const int count = CellCount();
    if (cell == 0) cell = std::max(1, count);
    if (cell > count) cell = 1;
    SelectCell(cell);
}

bool TvxIncEditModel::AtStart() const {
    const TSpan span = FCells.Cut(Map()).Of(1);
    return CurrentCell() == 1 && SelStart() == span.Start && SelLength() == span.Length;
}

void TvxIncEditModel::SetEditing(bool v) {
    FEditing = v;
    if (v) SetSelection(CaretPosition(), CaretPosition());
}

// Caret and selection start at the cell's start, the selection to its end.
void TvxIncEditModel::SelectCell(int cell) {
    FCurrentCell = cell;
    FEditing = false;
    const TSpan span = FCells.Cut(Map()).Of(cell);
    SetSelection(span.End(), span.Start);
}

void TvxIncEditModel::SelectWholeText() {
    FCurrentCell = -1;
    FEditing = false;
    SetSelection(TextLength(), 0);
}

// ---------------------------------------------------------------- cell values

std::string TvxIncEditModel::GetCellValue(int cell) const {
    return GetCellValue(cell, Text(), Map());
}

std::string TvxIncEditModel::GetCellValue(int cell, const std::string& text,
                                          const std::string& formatMap) const {
    const std::u16string text16 = Utf8ToUtf16(text);
    const TCells cells = FCells.Cut(formatMap.substr(0, text16.size()));
    if (cell < 1 || cell > cells.Count) return {};
    const TSpan span = cells.Of(cell);
    return Utf16ToUtf8(std::u16string_view(text16).substr(size_t(span.Start), size_t(span.Length)));
}

void TvxIncEditModel::SetCellValue(int cell, const std::string& value, std::string& text,
                                   std::string& formatMap) const {
    TWork w{Utf8ToUtf16(text), formatMap, 0, 0};
    if (w.Map.size() != w.Text.size() && !w.Map.empty()) w.Map = FCells.MapOf(w.Text);
    FCells.SetCellValue(cell, Utf8ToUtf16(value), w);
    text = Utf16ToUtf8(w.Text);
    formatMap = w.Map;
}

void TvxIncEditModel::SetCellValueWith(int cell, const std::string& value, bool withChange) {
    if (FLockChange) return;
    TWork w = Current();
    FCells.SetCellValue(cell, Utf8ToUtf16(value), w);
    TFlagGuard lock(FLockChange);
    FFormatMap = w.Map;
    const std::string text = Utf16ToUtf8(w.Text);
    if (withChange)
        SetText(text);
    else
        SetTextNoChange(text);
}

void TvxIncEditModel::SetCellValue(int cell, const std::string& value) {
    SetCellValueWith(cell, value, true);
}

void TvxIncEditModel::SetCellValueNoChange(int cell, const std::string& value) {
    SetCellValueWith(cell, value, false);
}

// The optional cells go; a current cell among them gives way to the last mandatory one.
void TvxIncEditModel::CutOptional(TWork& w) {
    const int optional = FCells.OptionalCellNumber();
    if (FCells.CutOptional(w) && FCurrentCell >= optional) FCurrentCell = optional - 1;
}

// An optional cell emptied: the optional part goes and the last mandatory cell becomes current;
// answers where its selection starts.
int TvxIncEditModel::DropOptional(TWork& w) {
    CutOptional(w);
    FCurrentCell = FCells.OptionalCellNumber() - 1;
    return FCurrentCell >= 1 ? FCells.Cut(w.Map).Of(FCurrentCell).Start : 0;
}

void TvxIncEditModel::ClearOptional(std::string& text, std::string& formatMap) {
    TWork w{Utf8ToUtf16(text), formatMap, 0, 0};
    if (w.Map.size() != w.Text.size()) w.Map = FCells.MapOf(w.Text);
    CutOptional(w);
    text = Utf16ToUtf8(w.Text);
    formatMap = w.Map;
}

void TvxIncEditModel::ClearOptional() {
    TWork w = Current();
    CutOptional(w);
    TFlagGuard lock(FLockChange);
    FFormatMap = w.Map;
    SetText(Utf16ToUtf8(w.Text));
}

// ---------------------------------------------------------------- events

bool TvxIncEditModel::DoLookupValue(int cellNumber, std::string& text, int& newSelStart) {
    return !OnLookupValue || OnLookupValue(cellNumber, text, newSelStart);
}

void TvxIncEditModel::DoValidateData(std::string& text, std::string& formatMap, int& newSelStart) {
    if (OnValidateData) OnValidateData(text, formatMap, newSelStart);
}

bool TvxIncEditModel::DoProcessKeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    return OnProcessKeyDown && OnProcessKeyDown(key, keyChar, shift);
}

bool TvxIncEditModel::DoProcessKeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    return OnProcessKeyUp && OnProcessKeyUp(key, keyChar, shift);
}

// ---------------------------------------------------------------- the cell edit step

// The selection of `w` becomes `insert` in `cell`. True when the cell takes it: `w` is then the new
// text and map, the selection start after the insert (or where the lookup put it).
bool TvxIncEditModel::EditCell(int cell, const std::u16string& insert, TWork& w) {
    const char letter = FCells.Letter(cell);
    if (!letter || letter == SeparatorLetter) return false; // separators come from the format
    TWork next = w;
    next.Text.replace(size_t(w.SelStart), size_t(w.SelLength), insert);
    next.Map.replace(size_t(w.SelStart), size_t(w.SelLength), insert.size(), letter);
    next.SelLength = 0;
    const int newPosition = w.SelStart + int(insert.size());
    const TSpan span = FCells.Cut(next.Map).Of(cell);
    // The insert must land in the cell (a cell whose separators are missing cannot take it).
    if (w.SelStart < span.Start || newPosition > span.End()) return false;
    const std::u16string_view text(next.Text);
    const std::u16string_view typed = text.substr(size_t(span.Start), size_t(newPosition - span.Start));
    if (typed.empty() && FCells.IsOptional(cell)) {
        next.SelStart = DropOptional(next);
        FEditing = false;
        w = next;
        return true;
    }
    // The digit check reads the cell only, also in free editing, where the candidate is the text.
    if (TvxIncEditFormat::IsDigitLetter(letter) && !TvxIncEditFormat::ReadsAsInteger(typed)) return false;
    const int candidateStart = FAllowEditing ? 0 : span.Start;
    const std::u16string candidate(FAllowEditing ? text : typed);
    if (!LookUp(cell, candidateStart, candidate, next, newPosition)) return false;
    w = next;
    return true;
}

// The lookup on the candidate taken from `candidateStart` of `next`. A changed candidate replaces
// the span it came from.
bool TvxIncEditModel::LookUp(int cell, int candidateStart, std::u16string candidate, TWork& next,
                             int newPosition) {
    std::string value = Utf16ToUtf8(candidate);
    const std::string before = value;
    int selStart = newPosition;
    if (!DoLookupValue(cell, value, selStart)) {
        if (!FAllowEditing) return false;
        FEditing = true; // kept as typed
        next.SelStart = newPosition;
        return true;
    }
    const char letter = FCells.Letter(cell);
    if (value != before) {
        const std::u16string replacement = Utf8ToUtf16(value);
        std::string map =
            next.Map.substr(size_t(candidateStart), std::min(candidate.size(), replacement.size()));
        map.append(replacement.size() - map.size(), letter);
        next.Text.replace(size_t(candidateStart), candidate.size(), replacement);
        next.Map.replace(size_t(candidateStart), candidate.size(), map);
        if (replacement.empty() && FCells.IsOptional(cell)) selStart = DropOptional(next);
    } else if (TvxIncEditFormat::IsDigitLetter(letter)) {
        const TSpan span = FCells.Cut(next.Map).Of(cell);
        if (!TvxIncEditFormat::ReadsAsInteger(
                std::u16string_view(next.Text).substr(size_t(span.Start), size_t(span.Length))))
            return false;
    }
    FEditing = false;
    next.SelStart = std::clamp(selStart, 0, int(next.Text.size()));
    return true;
}

// The new text through the validation into the model; the selection then runs from the start the
// step gave to the end of the current cell (a caret only while editing freely).
void TvxIncEditModel::Apply(TWork w, bool withChange) {
    std::string text = Utf16ToUtf8(w.Text);
    int selStart = w.SelStart;
    if (OnValidateData) {
        DoValidateData(text, w.Map, selStart);
        w.Text = Utf8ToUtf16(text);
    }
    if (w.Map.size() != w.Text.size()) w.Map = FCells.MapOf(w.Text);
    TFlagGuard lock(FLockChange);
    FFormatMap = w.Map;
    if (withChange)
        SetText(text);
    else
        SetTextNoChange(text);
    const int start = std::clamp(selStart, 0, TextLength());
    const int end = FEditing ? start : std::max(start, FCells.Cut(Map()).Of(CurrentCell()).End());
    SetSelection(end, start);
}

// ---------------------------------------------------------------- typing

void TvxIncEditModel::TypeCharacter(char32_t ch) {
    TWork w = Current();
    const bool whole = WholeTextSelected();
    if (!whole &&
        w.Map.substr(size_t(w.SelStart), size_t(w.SelLength)).find(SeparatorLetter) != std::string::npos)
        return;
    TFlagGuard lock(FLockChange);
    int cell = whole ? 1 : CurrentCell();
    // A format that starts with separators: they come first.
    if (FCells.Letter(cell) == SeparatorLetter) {
        cell = FCells.FillSeparators(cell - 1, w);
        if (cell == 0) return;
    }
    std::u16string insert;
    AppendUtf16(insert, ch);
    // The step may make another cell current (emptying an optional one).
    const int wasCurrent = FCurrentCell;
    FCurrentCell = cell;
    TWork attempt = w;
    if (EditCell(cell, insert, attempt)) {
        Apply(attempt);
        return;
    }
    FCurrentCell = wasCurrent;
    MoveOn(ch, cell, insert, w);
}

// Refused in `cell`: a typed separator moves on over the separators, another character overflows
// into the next value cell unless the cell keeps its characters (kinds "a" and "n").
void TvxIncEditModel::MoveOn(char32_t ch, int cell, const std::u16string& insert, TWork w) {
    const bool separator =
        TvxIncEditFormat::IsSeparatorChar(ch) && FCells.Letter(cell + 1) == SeparatorLetter;
    const char letter = FCells.Letter(cell);
    if (!separator && (letter == 'a' || letter == 'n')) return;
    const int next = FCells.FillSeparators(cell, w);
    if (next == 0) return;
    const int wasCurrent = FCurrentCell;
    FCurrentCell = next;
    if (separator || EditCell(next, insert, w))
        Apply(w);
    else
        FCurrentCell = wasCurrent;
}

bool TvxIncEditModel::LocateValue(char32_t& key, const std::string& lastValue) {
    if (lastValue.empty()) SelectCell(1);
    const std::string text = Text();
    const int selStart = SelStart();
    if (key >= 32 && !ReadOnly()) TypeCharacter(key);
    const bool changed = Text() != text || SelStart() != selStart;
    if (changed) key = 0;
    return changed;
}

// ---------------------------------------------------------------- deletion

// The selection, or one character of the current cell, is removed through the cell edit step; the
// caret ends where the removed characters began.
void TvxIncEditModel::Delete() {
    if (ReadOnly()) return;
    TWork w = Current();
    if (WholeTextSelected()) {
        FCurrentCell = 1;
        TFlagGuard lock(FLockChange);
        Apply({{}, {}, 0, 0});
        return;
    }
    const TCells cells = FCells.Cut(w.Map);
    const int cell = CellAtCaret(cells, w.SelStart);
    const TSpan span = cells.Of(cell);
    if (w.SelLength == 0) {
        if (w.SelStart < span.End()) {
            w.SelLength = int(NextUtf16Position(w.Text, size_t(w.SelStart))) - w.SelStart;
        } else if (w.SelStart > span.Start) {
            const int start = int(PreviousUtf16Position(w.Text, size_t(w.SelStart)));
            w.SelLength = w.SelStart - start;
            w.SelStart = start;
        } else {
            return;
        }
    }
    if (w.SelStart < span.Start || w.SelStart + w.SelLength > span.End()) return;
    TFlagGuard lock(FLockChange);
    FCurrentCell = cell;
    if (!EditCell(cell, {}, w)) return;
    if (FAllowEditing) FEditing = true; // free editing goes on from a caret
    Apply(w);
}

// Without free editing Backspace walks back: the selection grows to the left within the cell, and
// a wholly selected cell hands over to the previous value cell with the caret at its end.
void TvxIncEditModel::Backspace() {
    if (FAllowEditing) {
        if (SelLength() == 0) {
            if (SelStart() == 0) return;
            const int start = int(PreviousUtf16Position(Utf8ToUtf16(Text()), size_t(SelStart())));
            SetSelection(SelStart(), start);
        }
        Delete();
        return;
    }
    const TCells cells = FCells.Cut(Map());
    const int cell = CellAtCaret(cells, SelStart());
    const TSpan span = cells.Of(cell);
    if (SelStart() != span.Start || SelLength() != span.Length) {
        const int from = std::clamp(SelStart(), span.Start, span.End());
        const int start = std::max(span.Start, int(PreviousUtf16Position(Utf8ToUtf16(Text()), size_t(from))));
        FCurrentCell = cell;
        SetSelection(span.End(), start);
        return;
    }
    if (cell <= 1) return;
    const int previous = cells.NextCell(cell, -1, true);
    if (previous == 0) return;
    FCurrentCell = previous;
    const int end = cells.Of(previous).End();
    SetSelection(end, end);
}

// ---------------------------------------------------------------- keys

bool TvxIncEditModel::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (FCells.Empty()) return true; // a plain edit
    if (FAllowEditing && IsCaretKey(key) && !ReadOnly()) {
        SetEditing(true);
        return true;
    }
    if (key != vk::Left && key != vk::Right && DoProcessKeyDown(key, keyChar, shift)) {
        Clear(key, keyChar);
        return false;
    }
    if (ReadOnly()) {
        Clear(key, keyChar);
        return false;
    }
    switch (HandleKey(key, shift)) {
    case TKeyUse::Handled:
        Clear(key, keyChar);
        return false;
    case TKeyUse::Toolkit:
        return true;
    case TKeyUse::Unhandled:
        break;
    }
    const bool ctrl = (shift & (ssCtrl | ssCommand)) != 0, alt = (shift & ssAlt) != 0;
    // Characters; Ctrl with Alt is AltGr on many keyboards and types too.
    if (keyChar >= 32 && keyChar != 127 && (!ctrl || alt)) {
        TypeCharacter(keyChar);
        Clear(key, keyChar);
    }
    return false; // other keys stay for the form's dialog keys
}

// Keys that would change the text past the cell logic (paste, cut, undo, word deletion) are
// swallowed; copying goes on to the editor.
TvxIncEditModel::TKeyUse TvxIncEditModel::HandleKey(uint16_t key, TShiftState shift) {
    const bool ctrl = (shift & (ssCtrl | ssCommand)) != 0, shifted = (shift & ssShift) != 0;
    switch (key) {
    case vk::Back:
        if (!ctrl) Backspace();
        return TKeyUse::Handled;
    case vk::Up:
    case vk::Down:
        return TKeyUse::Handled;
    case vk::Return:
    case vk::Home:
        SelectCell(1);
        return TKeyUse::Handled;
    case vk::End:
        SelectCell(std::max(1, CellCount()));
        return TKeyUse::Handled;
    case vk::Left:
        return MoveLeft(shift);
    case vk::Right:
        return MoveRight(shift);
    case vk::Delete:
        if (!ctrl && !shifted) Delete();
        return TKeyUse::Handled;
    case vk::Insert:
        return ctrl && !shifted ? TKeyUse::Toolkit : TKeyUse::Handled;
    default:
        break;
    }
    if (!ctrl) return TKeyUse::Unhandled;
    switch (key) {
    case 'C':
        return TKeyUse::Toolkit;
    case 'A':
        SelectWholeText();
        return TKeyUse::Handled;
    case 'V':
    case 'X':
    case 'Z':
        return TKeyUse::Handled;
    default:
        return TKeyUse::Unhandled;
    }
}

// Shift with partial selection: the selection grows by the editor, but stops at cell boundaries.
TvxIncEditModel::TKeyUse TvxIncEditModel::MoveLeft(TShiftState shift) {
    const TWork w = Current();
    if ((shift & ssShift) && FAllowPartialSelect) {
        const bool stop = CaretPosition() == w.SelStart && w.IsBoundary(CaretPosition());
        return stop ? TKeyUse::Handled : TKeyUse::Toolkit;
    }
    const TCells cells = FCells.Cut(w.Map);
    const int from = WholeTextSelected() ? 2 : CellAtCaret(cells, CaretPosition());
    const int target = cells.NextCell(from, -1);
    SelectCell(target ? target : cells.NearestCell(std::min(from, std::max(1, cells.Count))));
    return TKeyUse::Handled;
}

TvxIncEditModel::TKeyUse TvxIncEditModel::MoveRight(TShiftState shift) {
    const TWork w = Current();
    if ((shift & ssShift) && FAllowPartialSelect) {
        const bool stop = w.SelStart < CaretPosition() && w.IsBoundary(CaretPosition());
        return stop ? TKeyUse::Handled : TKeyUse::Toolkit;
    }
    const TCells cells = FCells.Cut(w.Map);
    const int from = WholeTextSelected() ? 0 : CellAtCaret(cells, CaretPosition());
    const int target = cells.NextCell(from, 1);
    SelectCell(target ? target : cells.NearestCell(std::max(1, from)));
    return TKeyUse::Handled;
}

void TvxIncEditModel::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (FCells.Empty()) return;
    if (FAllowEditing && IsCaretKey(key)) return;
    const bool arrow = key == vk::Left || key == vk::Right;
    const bool handled = !(arrow && CellCount() > 1) && DoProcessKeyUp(key, keyChar, shift);
    if (handled || ReadOnly()) Clear(key, keyChar);
}

bool TvxIncEditModel::TabKey(TShiftState shift) {
    if (FCells.Empty()) return false;
    const TCells cells = FCells.Cut(Map());
    const int position = SelStart() + (SelLength() > 0 ? 1 : 0);
    const int cell = cells.NearestCell(CellAtCaret(cells, position));
    const int target = cells.NextCell(cell, (shift & ssShift) ? -1 : 1);
    if (target == 0) return false;
    SelectCell(target);
    return true;
}

// ---------------------------------------------------------------- the mouse

void TvxIncEditModel::PickCell() {
    if (FCells.Empty() || Text().empty()) return;
    const TCells cells = FCells.Cut(Map());
    if (SelLength() == 0 || !FAllowPartialSelect) {
        FCurrentCell = 0; // the cell under the caret, not the one before
        SelectCell(cells.NearestCell(CellAtCaret(cells, CaretPosition())));
        return;
    }
    // The end the pointer went to decides: the last character before it for a drag to the right.
    const bool rightward = CaretPosition() > SelStart();
    const int last = rightward ? CaretPosition() - 1 : CaretPosition();
    const int first = rightward ? SelStart() : SelStart() + SelLength() - 1;
    const int endCell = cells.CellOfChar(last), startCell = cells.CellOfChar(first);
    if (endCell != 0 && endCell == startCell && !cells.IsSeparator(endCell)) {
        FCurrentCell = endCell;
        const TSpan span = cells.Of(endCell);
        if (rightward)
            SetSelection(SelStart(), span.End());
        else
            SetSelection(span.End(), CaretPosition());
        return;
    }
    SelectCell(cells.NearestCell(endCell ? endCell : std::max(1, cells.Count)));
}

} // namespace vx
