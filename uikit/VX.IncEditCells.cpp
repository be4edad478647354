/*
 * Splits an edit's text into numbered cells by a format string: runs of one letter (A, a, N, n,
 * separator or other) form cells, and a parallel map string holds each text character's letter.
 * MapOf builds a map for a text, Cut turns a map into 1-based spans, and the steps FillSeparators,
 * SetCellValue and CutOptional edit a TvxIncEditWork's text and map together, recutting after each
 * change so the spans stay in step with the text.
 */
#include "uikit/VX.IncEditCells.h"

#include <algorithm>

namespace vx {

namespace {

constexpr char16_t Backslash = u'\\';

} // namespace

// ---------------------------------------------------------------- text cells

TvxIncEditSpan TvxIncEditCells::Of(int cell) const {
    // Cells are numbered from 1; any other number gets an empty span at the end of the last span.
    if (cell >= 1 && cell <= int(Spans.size())) return Spans[cell - 1];
    return {Spans.empty() ? 0 : Spans.back().End(), 0, 0};
}

bool TvxIncEditCells::IsSeparator(int cell) const {
    return cell >= 1 && cell <= int(Spans.size()) &&
           Spans[cell - 1].Letter == TvxIncEditFormat::SeparatorLetter;
}

// Only the first Count spans are searched, and empty spans never match; 0 when the index lies in
// none.
int TvxIncEditCells::CellOfChar(int index) const {
    for (int n = 1; n <= Count; ++n) {
        const TvxIncEditSpan& span = Spans[n - 1];
        if (index >= span.Start && index < span.End()) return n;
    }
    return 0;
}

// The current cell stays while the caret is inside it or at either edge, e.g. span {2,3} keeps
// positions 2 to 5; otherwise the cell holding the character at the caret, else the last cell (at
// least 1).
int TvxIncEditCells::CellAtCaret(int current, int position) const {
    if (current >= 1 && current <= int(Spans.size())) {
        const TvxIncEditSpan span = Of(current);
        if (position >= span.Start && position <= span.End()) return current;
    }
    if (const int cell = CellOfChar(position)) return cell;
    return std::max(1, Count);
}

// At most Count steps, so cells that are all separators end with 0 instead of looping; without
// wrap, leaving 1..Count also gives 0.
int TvxIncEditCells::NextCell(int from, int step, bool wrap) const {
    int cell = from;
    for (int tries = 0; tries < Count; ++tries) {
        cell += step;
        if (cell < 1 || cell > Count) {
            if (!wrap) return 0;
            cell = cell < 1 ? Count : 1;
        }
        if (!IsSeparator(cell)) return cell;
    }
    return 0;
}

// A separator cell gives the next editable cell after it, else the one before, else itself.
int TvxIncEditCells::NearestCell(int cell) const {
    if (!IsSeparator(cell)) return cell;
    if (const int next = NextCell(cell, 1)) return next;
    if (const int previous = NextCell(cell, -1)) return previous;
    return cell;
}

bool TvxIncEditWork::IsBoundary(int position) const {
    const int size = int(Map.size());
    // Either end of the map, or a place where the letters on its two sides differ: map "NN:NN" has
    // boundaries at 0, 2, 3 and 5.
    return position <= 0 || position >= size || Map[position - 1] != Map[position];
}

// ---------------------------------------------------------------- the format

char TvxIncEditFormat::LetterOf(char16_t c) {
    switch (c) {
    case u'A':
    case u'a':
    case u'N':
    case u'n':
        return char(c);
    default:
        break;
    }
    // Space and the ASCII punctuation ranges 33-47 and 58-64 separate cells; digits and every
    // other character fall to OtherLetter.
    if (c == u' ' || (c >= 33 && c <= 47) || (c >= 58 && c <= 64)) return SeparatorLetter;
    return OtherLetter;
}

bool TvxIncEditFormat::IsSeparatorChar(char32_t c) {
    // Characters beyond the 16-bit range are never separators.
    return c < 0x10000 && LetterOf(char16_t(c)) == SeparatorLetter;
}

bool TvxIncEditFormat::ReadsAsInteger(std::u16string_view text) {
    // Only ASCII digits count; an empty text also answers true.
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Consecutive characters of one letter merge into one cell: format "NN:NN" makes cells N "NN",
// separator ":" and N "NN".
TvxIncEditFormat::TvxIncEditFormat(std::u16string_view format) {
    for (char16_t c : format) {
        // Only the first backslash sets the optional cell, and no backslash enters a cell's
        // characters.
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

char TvxIncEditFormat::Letter(int cell) const {
    return cell >= 1 && cell <= int(FCells.size()) ? FCells[cell - 1].Letter : 0;
}

// Runs past the format (from an application's map) are cells of their own.
TvxIncEditCells TvxIncEditFormat::Cut(const std::string& map) const {
    // Each format cell takes the run of its letter at the current position, possibly empty, and
    // Count stops at the last non-empty span: map "NN:" under "NN:NN" gives {0,2}, {2,1}, {3,0}
    // with Count 2.
    TvxIncEditCells cells;
    cells.Spans.reserve(FCells.size() + 1);
    size_t position = 0;
    for (size_t f = 0; f < FCells.size() || position < map.size(); ++f) {
        // Past the format, the map's own letter picks the run, so each further run becomes a cell.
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

std::string TvxIncEditFormat::MapOf(std::u16string_view text) const {
    if (FCells.empty()) return {};
    std::string map;
    map.reserve(text.size());
    size_t position = 0;
    for (size_t f = 0; f < FCells.size() && position < text.size(); ++f) {
        const TCell& cell = FCells[f];
        size_t end = position;
        // A separator cell claims only the text characters that match its own characters in order.
        if (cell.Letter == SeparatorLetter) {
            while (end < text.size() && end - position < cell.Chars.size() &&
                   text[end] == cell.Chars[end - position])
                ++end;
        } else {
            const bool separatorNext = f + 1 < FCells.size() && FCells[f + 1].Letter == SeparatorLetter;
            // Other cells run up to the first character of the next separator cell, or to the
            // text's end: format "NN:NN" and text "12:345" map to "NN:NNN".
            end = separatorNext ? text.find(FCells[f + 1].Chars[0], position) : std::u16string_view::npos;
            if (end == std::u16string_view::npos) end = text.size();
        }
        map.append(end - position, cell.Letter);
        position = end;
    }
    // Text past the last format cell maps to OtherLetter.
    map.append(text.size() - position, OtherLetter);
    return map;
}

// ---------------------------------------------------------------- steps on a text and its map

int TvxIncEditFormat::FillSeparators(int cell, TvxIncEditWork& w) const {
    int next = cell + 1;
    // Each empty separator cell right after cell gets the format's characters inserted into text
    // and map; the map is recut each time because an insert shifts later spans.
    for (; next <= int(FCells.size()) && FCells[next - 1].Letter == SeparatorLetter; ++next) {
        const TvxIncEditSpan span = Cut(w.Map).Of(next);
        if (span.Length > 0) continue;
        w.Text.insert(size_t(span.Start), FCells[next - 1].Chars);
        w.Map.insert(size_t(span.Start), FCells[next - 1].Chars.size(), SeparatorLetter);
    }
    if (next > int(FCells.size())) return 0;
    const TvxIncEditSpan span = Cut(w.Map).Of(next);
    // Map "NN" under "NN:NN" from cell 1 becomes "NN:", the selection is start 3, length 0, and 3
    // is returned.
    w.SelStart = span.Start;
    w.SelLength = span.Length;
    return next;
}

void TvxIncEditFormat::SetCellValue(int cell, const std::u16string& value, TvxIncEditWork& w) const {
    const char letter = Letter(cell);
    if (!letter) return;
    // A text without a map is read as one run of this cell's letter.
    if (w.Map.empty() && !w.Text.empty()) w.Map.assign(w.Text.size(), letter);
    // Working on a copy leaves w unchanged when the cell cannot be reached.
    TvxIncEditWork next = w;
    TvxIncEditCells cells = Cut(next.Map);
    // The cells before the target must exist: missing separators after the last present cell are
    // filled, then the check repeats.
    if (cells.Count < cell - 1) {
        FillSeparators(cells.Count, next);
        cells = Cut(next.Map);
        if (cells.Count < cell - 1) return;
    }
    const TvxIncEditSpan span = cells.Of(cell);
    next.Text.replace(size_t(span.Start), size_t(span.Length), value);
    // The map gets one letter per value character, so later cuts see the new length.
    next.Map.replace(size_t(span.Start), size_t(span.Length), value.size(), letter);
    w = std::move(next);
}

bool TvxIncEditFormat::CutOptional(TvxIncEditWork& w) const {
    if (FOptionalCellNumber == 0) return false;
    const TvxIncEditCells cells = Cut(w.Map);
    // Only a text that reaches the optional cell is cut: with format "NN:NN\:NN" the text
    // "12:34:56" becomes "12:34".
    if (cells.Count < FOptionalCellNumber) return false;
    const size_t start = size_t(cells.Of(FOptionalCellNumber).Start);
    w.Text.resize(start);
    w.Map.resize(start);
    return true;
}

} // namespace vx
