#include "uikit/VXctrl.IncEdit.FMX.h"

#include "toolkit/FMX.Guards.h"
#include "uikit/VX.IncEdit.Style.FMX.h"

#include "runtime/Utf.h"

#include <algorithm>

namespace vx {

using namespace tk;

namespace {

constexpr char SeparatorLetter = ':';
constexpr char OtherLetter = '?';
constexpr char16_t Backslash = u'\\';

char LetterOf(char16_t c) {
    switch (c) {
    case u'A':
    case u'a':
    case u'N':
    case u'n':
        return char(c);
    default:
        break;
    }
    if (c == u' ' || (c >= 33 && c <= 47) || (c >= 58 && c <= 64)) return SeparatorLetter;
    return OtherLetter;
}

bool IsDigitLetter(char letter) {
    return letter == 'N' || letter == 'n';
}

// Only ASCII digits read as an integer; an empty cell is no value yet and passes, so that Delete
// can empty a cell. The check sets no length: a lookup limits a cell when it must.
bool ReadsAsInteger(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool IsSeparatorChar(char32_t c) {
    return c < 0x10000 && LetterOf(char16_t(c)) == SeparatorLetter;
}

// Character steps that never split a surrogate pair.
int NextCharEnd(const std::u16string& text, int position) {
    const int size = int(text.size());
    if (position >= size) return size;
    const bool pair = position + 1 < size && text[position] >= 0xD800 && text[position] <= 0xDBFF;
    return position + (pair ? 2 : 1);
}

int PreviousCharStart(const std::u16string& text, int position) {
    if (position <= 0) return 0;
    const bool pair = position >= 2 && text[position - 1] >= 0xDC00 && text[position - 1] <= 0xDFFF;
    return position - (pair ? 2 : 1);
}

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
    ParseFormat();
    FCurrentCell = 0;
    FEditing = false;
    FFormatMap.clear();
    SetText("");
}

void TvxIncEditModel::ParseFormat() {
    FCells.clear();
    FOptionalCellNumber = 0;
    for (char16_t c : Utf8ToUtf16(FFormat)) {
        if (c == Backslash) {
            // It closes the cell before it: what follows is optional.
            if (FOptionalCellNumber == 0) FOptionalCellNumber = int(FCells.size()) + 1;
            continue;
        }
        const char letter = LetterOf(c);
        if (FCells.empty() || FCells.back().Letter != letter) FCells.push_back({letter, {}});
        FCells.back().Chars += c;
    }
}

char TvxIncEditModel::FormatLetter(int cell) const {
    return cell >= 1 && cell <= int(FCells.size()) ? FCells[cell - 1].Letter : 0;
}

TvxIncEditModel::TSpan TvxIncEditModel::TCells::Of(int cell) const {
    if (cell >= 1 && cell <= int(Spans.size())) return Spans[cell - 1];
    return {Spans.empty() ? 0 : Spans.back().End(), 0, 0};
}

bool TvxIncEditModel::TCells::IsSeparator(int cell) const {
    return cell >= 1 && cell <= int(Spans.size()) && Spans[cell - 1].Letter == SeparatorLetter;
}

// Format cell by format cell: a run of the map with the cell's letter is its text, else the cell
// is empty there. Runs past the format (from an application's map) are cells of their own.
TvxIncEditModel::TCells TvxIncEditModel::Cut(const std::string& map) const {
    TCells cells;
    cells.Spans.reserve(FCells.size() + 1);
    size_t position = 0;
    for (size_t f = 0; f < FCells.size() || position < map.size(); ++f) {
        const char letter = f < FCells.size() ? FCells[f].Letter : map[position];
        size_t end = position;
        while (end < map.size() && map[end] == letter)
            ++end;
        cells.Spans.push_back({int(position), int(end - position), letter});
        if (end > position) cells.Count = int(cells.Spans.size());
        position = end;
    }
    return cells;
}

// A text from outside the cell logic, cut by the format: separators where the text has them, a
// value cell up to the separator that follows it. What the format does not place is "?".
std::string TvxIncEditModel::MapOfText(const std::u16string& text) const {
    if (FCells.empty()) return {};
    std::string map;
    map.reserve(text.size());
    size_t position = 0;
    for (size_t f = 0; f < FCells.size() && position < text.size(); ++f) {
        const TFormatCell& cell = FCells[f];
        size_t end = position;
        if (cell.Letter == SeparatorLetter) {
            while (end < text.size() && end - position < cell.Chars.size() &&
                   text[end] == cell.Chars[end - position])
                ++end;
        } else {
            const bool separatorNext = f + 1 < FCells.size() && FCells[f + 1].Letter == SeparatorLetter;
            end = separatorNext ? text.find(FCells[f + 1].Chars[0], position) : std::u16string::npos;
            if (end == std::u16string::npos) end = text.size();
        }
        map.append(end - position, cell.Letter);
        position = end;
    }
    map.append(text.size() - position, OtherLetter);
    return map;
}

// The map always has a letter for each UTF-16 unit of the text (an Undo reaches the text past the
// filter, so the map is checked where it is read).
const std::string& TvxIncEditModel::Map() const {
    const std::u16string text = Utf8ToUtf16(Text());
    if (FCells.empty())
        FFormatMap.clear();
    else if (FFormatMap.size() != text.size())
        FFormatMap = MapOfText(text);
    return FFormatMap;
}

std::string TvxIncEditModel::FormatMap() const {
    return Map();
}

std::string TvxIncEditModel::FilterText(const std::string& text, int start, int length) {
    std::string kept = TvxEditModel::FilterText(text, start, length);
    if (FCells.empty()) {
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
    FFormatMap = MapOfText(result);
    FCurrentCell = 0; // a text from outside has no cell of its own: the first counts
    FEditing = false;
    return kept;
}

TvxIncEditModel::TWork TvxIncEditModel::Current() const {
    return {Utf8ToUtf16(Text()), Map(), SelStart(), SelLength()};
}

int TvxIncEditModel::CellCount() const {
    return Cut(Map()).Count;
}

bool TvxIncEditModel::WholeTextSelected() const {
    return SelStart() == 0 && SelLength() > 0 && SelLength() == TextLength();
}

// ---------------------------------------------------------------- cells by position

// The cell holding the character at `index` (0 when none does).
int TvxIncEditModel::CellOfChar(const TCells& cells, int index) const {
    for (int n = 1; n <= cells.Count; ++n) {
        const TSpan& span = cells.Spans[n - 1];
        if (index >= span.Start && index < span.End()) return n;
    }
    return 0;
}

// The current cell while the caret stands in it or at its end, else the cell right of the caret,
// the last one at the end of the text.
int TvxIncEditModel::CellAtCaret(const TCells& cells, int position) const {
    if (FCurrentCell >= 1 && FCurrentCell <= int(cells.Spans.size())) {
        const TSpan span = cells.Of(FCurrentCell);
        if (position >= span.Start && position <= span.End()) return FCurrentCell;
    }
    if (const int cell = CellOfChar(cells, position)) return cell;
    return std::max(1, cells.Count);
}

// The next non-separator cell of the text from `from` in direction `step` (0 when there is none);
// with `wrap` the search goes round once.
int TvxIncEditModel::NextCell(const TCells& cells, int from, int step, bool wrap) const {
    const int count = cells.Count;
    int cell = from;
    for (int tries = 0; tries < count; ++tries) {
        cell += step;
        if (cell < 1 || cell > count) {
            if (!wrap) return 0;
            cell = cell < 1 ? count : 1;
        }
        if (!cells.IsSeparator(cell)) return cell;
    }
    return 0;
}

// `cell` itself unless it is a separator; then the nearest value cell, forward first.
int TvxIncEditModel::NearestCell(const TCells& cells, int cell) const {
    if (!cells.IsSeparator(cell)) return cell;
    if (const int next = NextCell(cells, cell, 1)) return next;
    if (const int previous = NextCell(cells, cell, -1)) return previous;
    return cell;
}

bool TvxIncEditModel::IsBoundary(const TWork& w, int position) const {
    const int size = int(w.Map.size());
    return position <= 0 || position >= size || w.Map[position - 1] != w.Map[position];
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
    const TSpan span = Cut(Map()).Of(1);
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
    const TSpan span = Cut(Map()).Of(cell);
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
    const TCells cells = Cut(formatMap.substr(0, text16.size()));
    if (cell < 1 || cell > cells.Count) return {};
    const TSpan span = cells.Of(cell);
    return Utf16ToUtf8(std::u16string_view(text16).substr(size_t(span.Start), size_t(span.Length)));
}

// From `cell` on, the separator cells that follow are copied from the format into the text; the
// selection is put on the value cell reached (returned; 0 past the format).
int TvxIncEditModel::FillSeparators(int cell, TWork& w) const {
    int next = cell + 1;
    for (; next <= int(FCells.size()) && FCells[next - 1].Letter == SeparatorLetter; ++next) {
        const TSpan span = Cut(w.Map).Of(next);
        if (span.Length > 0) continue;
        w.Text.insert(size_t(span.Start), FCells[next - 1].Chars);
        w.Map.insert(size_t(span.Start), FCells[next - 1].Chars.size(), SeparatorLetter);
    }
    if (next > int(FCells.size())) return 0;
    const TSpan span = Cut(w.Map).Of(next);
    w.SelStart = span.Start;
    w.SelLength = span.Length;
    return next;
}

void TvxIncEditModel::WorkingSetCellValue(int cell, const std::u16string& value, TWork& w) const {
    const char letter = FormatLetter(cell);
    if (!letter) return;
    if (w.Map.empty() && !w.Text.empty()) w.Map.assign(w.Text.size(), letter);
    TWork next = w;
    TCells cells = Cut(next.Map);
    if (cells.Count < cell - 1) {
        FillSeparators(cells.Count, next);
        cells = Cut(next.Map);
        if (cells.Count < cell - 1) return;
    }
    const TSpan span = cells.Of(cell);
    next.Text.replace(size_t(span.Start), size_t(span.Length), value);
    next.Map.replace(size_t(span.Start), size_t(span.Length), value.size(), letter);
    w = std::move(next);
}

void TvxIncEditModel::SetCellValue(int cell, const std::string& value, std::string& text,
                                   std::string& formatMap) const {
    TWork w{Utf8ToUtf16(text), formatMap, 0, 0};
    if (w.Map.size() != w.Text.size() && !w.Map.empty()) w.Map = MapOfText(w.Text);
    WorkingSetCellValue(cell, Utf8ToUtf16(value), w);
    text = Utf16ToUtf8(w.Text);
    formatMap = w.Map;
}

void TvxIncEditModel::SetCellValueWith(int cell, const std::string& value, bool withChange) {
    if (FLockChange) return;
    TWork w = Current();
    WorkingSetCellValue(cell, Utf8ToUtf16(value), w);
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
    if (FOptionalCellNumber == 0) return;
    const TCells cells = Cut(w.Map);
    if (cells.Count < FOptionalCellNumber) return;
    const size_t start = size_t(cells.Of(FOptionalCellNumber).Start);
    w.Text.resize(start);
    w.Map.resize(start);
    if (FCurrentCell >= FOptionalCellNumber) FCurrentCell = FOptionalCellNumber - 1;
}

// An optional cell emptied: the optional part goes and the last mandatory cell becomes current;
// answers where its selection starts.
int TvxIncEditModel::DropOptional(TWork& w) {
    CutOptional(w);
    FCurrentCell = FOptionalCellNumber - 1;
    return FCurrentCell >= 1 ? Cut(w.Map).Of(FCurrentCell).Start : 0;
}

void TvxIncEditModel::ClearOptional(std::string& text, std::string& formatMap) {
    TWork w{Utf8ToUtf16(text), formatMap, 0, 0};
    if (w.Map.size() != w.Text.size()) w.Map = MapOfText(w.Text);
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
    const char letter = FormatLetter(cell);
    if (!letter || letter == SeparatorLetter) return false; // separators come from the format
    TWork next = w;
    next.Text.replace(size_t(w.SelStart), size_t(w.SelLength), insert);
    next.Map.replace(size_t(w.SelStart), size_t(w.SelLength), insert.size(), letter);
    next.SelLength = 0;
    const int newPosition = w.SelStart + int(insert.size());
    const TSpan span = Cut(next.Map).Of(cell);
    // The insert must land in the cell (a cell whose separators are missing cannot take it).
    if (w.SelStart < span.Start || newPosition > span.End()) return false;
    const std::u16string_view text(next.Text);
    const std::u16string_view typed = text.substr(size_t(span.Start), size_t(newPosition - span.Start));
    if (typed.empty() && IsOptional(cell)) {
        next.SelStart = DropOptional(next);
        FEditing = false;
        w = next;
        return true;
    }
    // The digit check reads the cell only, also in free editing, where the candidate is the text.
    if (IsDigitLetter(letter) && !ReadsAsInteger(typed)) return false;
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
    const char letter = FormatLetter(cell);
    if (value != before) {
        const std::u16string replacement = Utf8ToUtf16(value);
        std::string map =
            next.Map.substr(size_t(candidateStart), std::min(candidate.size(), replacement.size()));
        map.append(replacement.size() - map.size(), letter);
        next.Text.replace(size_t(candidateStart), candidate.size(), replacement);
        next.Map.replace(size_t(candidateStart), candidate.size(), map);
        if (replacement.empty() && IsOptional(cell)) selStart = DropOptional(next);
    } else if (IsDigitLetter(letter)) {
        const TSpan span = Cut(next.Map).Of(cell);
        if (!ReadsAsInteger(std::u16string_view(next.Text).substr(size_t(span.Start), size_t(span.Length))))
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
    if (w.Map.size() != w.Text.size()) w.Map = MapOfText(w.Text);
    TFlagGuard lock(FLockChange);
    FFormatMap = w.Map;
    if (withChange)
        SetText(text);
    else
        SetTextNoChange(text);
    const int start = std::clamp(selStart, 0, TextLength());
    const int end = FEditing ? start : std::max(start, Cut(Map()).Of(CurrentCell()).End());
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
    if (FormatLetter(cell) == SeparatorLetter) {
        cell = FillSeparators(cell - 1, w);
        if (cell == 0) return;
    }
    const std::u16string insert = Utf8ToUtf16(Utf32ToUtf8(std::u32string(1, ch)));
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
    const bool separator = IsSeparatorChar(ch) && FormatLetter(cell + 1) == SeparatorLetter;
    const char letter = FormatLetter(cell);
    if (!separator && (letter == 'a' || letter == 'n')) return;
    const int next = FillSeparators(cell, w);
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
    const TCells cells = Cut(w.Map);
    const int cell = CellAtCaret(cells, w.SelStart);
    const TSpan span = cells.Of(cell);
    if (w.SelLength == 0) {
        if (w.SelStart < span.End()) {
            w.SelLength = NextCharEnd(w.Text, w.SelStart) - w.SelStart;
        } else if (w.SelStart > span.Start) {
            const int start = PreviousCharStart(w.Text, w.SelStart);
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
            const int start = PreviousCharStart(Utf8ToUtf16(Text()), SelStart());
            SetSelection(SelStart(), start);
        }
        Delete();
        return;
    }
    const TCells cells = Cut(Map());
    const int cell = CellAtCaret(cells, SelStart());
    const TSpan span = cells.Of(cell);
    if (SelStart() != span.Start || SelLength() != span.Length) {
        const int from = std::clamp(SelStart(), span.Start, span.End());
        const int start = std::max(span.Start, PreviousCharStart(Utf8ToUtf16(Text()), from));
        FCurrentCell = cell;
        SetSelection(span.End(), start);
        return;
    }
    if (cell <= 1) return;
    const int previous = NextCell(cells, cell, -1, true);
    if (previous == 0) return;
    FCurrentCell = previous;
    const int end = cells.Of(previous).End();
    SetSelection(end, end);
}

// ---------------------------------------------------------------- keys

bool TvxIncEditModel::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (FCells.empty()) return true; // a plain edit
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
        const bool stop = CaretPosition() == w.SelStart && IsBoundary(w, CaretPosition());
        return stop ? TKeyUse::Handled : TKeyUse::Toolkit;
    }
    const TCells cells = Cut(w.Map);
    const int from = WholeTextSelected() ? 2 : CellAtCaret(cells, CaretPosition());
    const int target = NextCell(cells, from, -1);
    SelectCell(target ? target : NearestCell(cells, std::min(from, std::max(1, cells.Count))));
    return TKeyUse::Handled;
}

TvxIncEditModel::TKeyUse TvxIncEditModel::MoveRight(TShiftState shift) {
    const TWork w = Current();
    if ((shift & ssShift) && FAllowPartialSelect) {
        const bool stop = w.SelStart < CaretPosition() && IsBoundary(w, CaretPosition());
        return stop ? TKeyUse::Handled : TKeyUse::Toolkit;
    }
    const TCells cells = Cut(w.Map);
    const int from = WholeTextSelected() ? 0 : CellAtCaret(cells, CaretPosition());
    const int target = NextCell(cells, from, 1);
    SelectCell(target ? target : NearestCell(cells, std::max(1, from)));
    return TKeyUse::Handled;
}

void TvxIncEditModel::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (FCells.empty()) return;
    if (FAllowEditing && IsCaretKey(key)) return;
    const bool arrow = key == vk::Left || key == vk::Right;
    const bool handled = !(arrow && CellCount() > 1) && DoProcessKeyUp(key, keyChar, shift);
    if (handled || ReadOnly()) Clear(key, keyChar);
}

bool TvxIncEditModel::TabKey(TShiftState shift) {
    if (FCells.empty()) return false;
    const TCells cells = Cut(Map());
    const int position = SelStart() + (SelLength() > 0 ? 1 : 0);
    const int cell = NearestCell(cells, CellAtCaret(cells, position));
    const int target = NextCell(cells, cell, (shift & ssShift) ? -1 : 1);
    if (target == 0) return false;
    SelectCell(target);
    return true;
}

// ---------------------------------------------------------------- the mouse

void TvxIncEditModel::PickCell() {
    if (FCells.empty() || Text().empty()) return;
    const TCells cells = Cut(Map());
    if (SelLength() == 0 || !FAllowPartialSelect) {
        FCurrentCell = 0; // the cell under the caret, not the one before
        SelectCell(NearestCell(cells, CellAtCaret(cells, CaretPosition())));
        return;
    }
    // The end the pointer went to decides: the last character before it for a drag to the right.
    const bool rightward = CaretPosition() > SelStart();
    const int last = rightward ? CaretPosition() - 1 : CaretPosition();
    const int first = rightward ? SelStart() : SelStart() + SelLength() - 1;
    const int endCell = CellOfChar(cells, last), startCell = CellOfChar(cells, first);
    if (endCell != 0 && endCell == startCell && !cells.IsSeparator(endCell)) {
        FCurrentCell = endCell;
        const TSpan span = cells.Of(endCell);
        if (rightward)
            SetSelection(SelStart(), span.End());
        else
            SetSelection(span.End(), CaretPosition());
        return;
    }
    SelectCell(NearestCell(cells, endCell ? endCell : std::max(1, cells.Count)));
}

// ---------------------------------------------------------------- the edit

const TMetaClass& TvxIncEdit::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxIncEdit", &TvxEdit::StaticClass(), [](TFmxObject* o) { return new TvxIncEdit(o); });
        using E = TvxIncEdit;
        m.AddBool<E>("AllowEditing", &E::AllowEditing, &E::SetAllowEditing);
        m.AddBool<E>("AllowPartialSelect", &E::AllowPartialSelect, &E::SetAllowPartialSelect);
        m.AddBool<E>("AlwaysShowHighlight", &E::AlwaysShowHighlight, &E::SetAlwaysShowHighlight);
        m.AddString<E>("Format", &E::Format, &E::SetFormat);
        return m;
    }();
    return meta;
}

TvxIncEdit::TvxIncEdit(TFmxObject* owner) : TvxEdit(owner) {}

std::string TvxIncEdit::DefinePresentationName() const {
    return "vxInc" + TEdit::DefinePresentationName();
}

void TvxIncEdit::SetAlwaysShowHighlight(bool v) {
    if (v == FAlwaysShowHighlight) return;
    FAlwaysShowHighlight = v;
    if (TControl* p = Presentation()) p->Repaint();
}

void TvxIncEdit::DoEnter() {
    TvxEdit::DoEnter();
    if (!Format().empty()) Model()->SetCurrentCell(1);
}

void TvxIncEdit::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    Model()->KeyUp(key, keyChar, shift);
    TvxEdit::KeyUp(key, keyChar, shift);
}

void TvxIncEdit::DialogKey(uint16_t& key, TShiftState shift) {
    if (key == vk::Tab && IsFocused() && !(shift & (ssCtrl | ssAlt)) && Model()->TabKey(shift)) {
        key = 0;
        return;
    }
    TvxEdit::DialogKey(key, shift);
}

void InitializeIncEdit() {
    RegisterFmxClasses({&TvxIncEdit::StaticClass()});
    TvxStyledIncEdit::RegisterPresentation();
}

void FinalizeIncEdit() {
    TvxStyledIncEdit::UnregisterPresentation();
    UnregisterFmxClass(TvxIncEdit::StaticClass());
}

} // namespace vx
