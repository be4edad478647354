#pragma once
// The cell logic of the incremental cell edit, free of the toolkit: a format cut into format cells,
// the format map of a text, the text cells of a map and the steps between them, and the steps that
// rewrite a text with its map (filling in separators, setting a cell, cutting the optional part).
//
// Texts are UTF-16 here and a map has one letter per code unit (A a N n, ":" for separators, "?"),
// as the edit counts its positions. Text cell n stands for format cell n: a cell the text lacks is
// an empty run. Cells are numbered from 1.

#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct TvxIncEditSpan {
    int Start = 0, Length = 0;
    char Letter = 0;
    int End() const { return Start + Length; }
};

// The text cells of a map: cell n at Spans[n - 1], one per format cell, then any runs of the map
// past them. Each search is bounded by the cells there are.
struct TvxIncEditCells {
    std::vector<TvxIncEditSpan> Spans;
    int Count = 0; // up to the last non-empty cell

    // An empty span at the end of the text for a cell past the spans.
    TvxIncEditSpan Of(int cell) const;
    bool IsSeparator(int cell) const;
    // The cell holding the character at `index` (0 when none does).
    int CellOfChar(int index) const;
    // `current` while the caret stands in it or at its end, else the cell right of the caret, the
    // last one at the end of the text.
    int CellAtCaret(int current, int position) const;
    // The next non-separator cell from `from` in direction `step` (0 when there is none); with
    // `wrap` the search goes round once.
    int NextCell(int from, int step, bool wrap = false) const;
    // `cell` itself unless it is a separator; then the nearest value cell, forward first.
    int NearestCell(int cell) const;
};

// A text, its map and a selection, being worked on.
struct TvxIncEditWork {
    std::u16string Text;
    std::string Map;
    int SelStart = 0, SelLength = 0;

    // Between two map letters of different kinds, or at either end.
    bool IsBoundary(int position) const;
};

// A format cut into cells. Format characters: "A" any character, moving on to the next cell when
// refused; "a" any, staying; "N" ASCII digits, moving on; "n" digits, staying; space and
// !"#$%&'()*+,-./:;<=>?@ are separators; anything else is a cell of kind "?". Cells are runs of one
// kind. A backslash is no character of its own: the cells after the one it follows are optional
// (NN:NN\:NN is hours and minutes with optional seconds; a leading backslash makes every cell
// optional).
class TvxIncEditFormat {
  public:
    static constexpr char SeparatorLetter = ':';
    static constexpr char OtherLetter = '?';

    TvxIncEditFormat() = default;
    explicit TvxIncEditFormat(std::u16string_view format);

    static char LetterOf(char16_t c);
    static bool IsDigitLetter(char letter) { return letter == 'N' || letter == 'n'; }
    static bool IsSeparatorChar(char32_t c);
    // Only ASCII digits read as an integer; an empty cell is no value yet and passes, so that
    // Delete can empty a cell. The check sets no length: a lookup limits a cell when it must.
    static bool ReadsAsInteger(std::u16string_view text);

    bool Empty() const { return FCells.empty(); }
    int CellCount() const { return int(FCells.size()); }
    int OptionalCellNumber() const { return FOptionalCellNumber; } // 0: every cell is mandatory
    bool IsOptional(int cell) const { return FOptionalCellNumber > 0 && cell >= FOptionalCellNumber; }
    // The letter of format cell `cell`, 0 past the format.
    char Letter(int cell) const;

    // Format cell by format cell: a run of the map with the cell's letter is its text, else the
    // cell is empty there.
    TvxIncEditCells Cut(const std::string& map) const;
    // The map of a text from outside the cell logic: separators where the text has them, a value
    // cell up to the separator that follows it; what the format does not place is "?".
    std::string MapOf(std::u16string_view text) const;

    // From `cell` on, the separator cells that follow are copied from the format into the text;
    // the selection is put on the value cell reached (returned; 0 past the format).
    int FillSeparators(int cell, TvxIncEditWork& w) const;
    // Cell `cell` becomes `value`, the separators before it filled in; nothing when the cell cannot
    // be reached. An empty map is first the cell's letter for the whole text.
    void SetCellValue(int cell, const std::u16string& value, TvxIncEditWork& w) const;
    // The optional cells go; false when the text does not reach them.
    bool CutOptional(TvxIncEditWork& w) const;

  private:
    struct TCell {
        char Letter;
        std::u16string Chars; // without backslashes
    };
    std::vector<TCell> FCells;
    int FOptionalCellNumber = 0;
};

} // namespace vx
