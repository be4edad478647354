// The cell edit's format and cells on their own, without the toolkit: formats cut into cells with
// their optional part, maps cut into text cells that keep the format's numbering, the map of a text
// from outside, searches that end, and the steps that fill in separators and cut the optional part.

#include "uikit/VX.IncEditCells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vx;

namespace {

// The letters of the format cells, one per cell.
std::string CellLetters(const TvxIncEditFormat& format) {
    std::string letters;
    for (int cell = 1; cell <= format.CellCount(); ++cell)
        letters += format.Letter(cell);
    return letters;
}

// Each span as start+length, cell by cell.
std::string Spans(const TvxIncEditCells& cells) {
    std::string out;
    for (const TvxIncEditSpan& span : cells.Spans)
        out += (out.empty() ? "" : " ") + std::to_string(span.Start) + "+" + std::to_string(span.Length);
    return out;
}

} // namespace

TEST(IncEditCells, FormatsCutIntoCellsAndTheirOptionalPart) {
    const struct {
        std::u16string Format;
        std::string Letters;
        int Optional;
    } cases[] = {
        {u"NN:NN\\:NN", "N:N:N", 4}, {u"NN:\\-NN", "N:N", 3}, // the backslash inside a separator run
        {u"\\NN", "N", 1},           {u"NN\\", "N", 2},       // optional from past the format: nothing is
        {u"aA nN", "aA:nN", 0},      {u"x#@[\u00E9", "?:?", 0}, {u"", "", 0},
    };
    for (const auto& c : cases) {
        const TvxIncEditFormat format(c.Format);
        SCOPED_TRACE(c.Letters);
        EXPECT_EQ(CellLetters(format), c.Letters);
        EXPECT_EQ(format.OptionalCellNumber(), c.Optional);
        EXPECT_EQ(format.Empty(), c.Letters.empty());
    }
}

// Text cell n is format cell n also where the text lacks a cell; runs past the format count on.
TEST(IncEditCells, MapsCutIntoCellsThatKeepTheFormatsNumbers) {
    const struct {
        std::u16string Format;
        std::string Map, Spans;
        int Count;
    } cases[] = {
        {u"AA-AA", ":AA", "0+0 0+1 1+2", 3},
        {u"AA-AA", "AA:", "0+2 2+1 3+0", 2},
        {u"NN:NN", "", "0+0 0+0 0+0", 0},
        {u"NN:NN", "N:NN??", "0+1 1+1 2+2 4+2", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Map);
        const TvxIncEditCells cells = TvxIncEditFormat(c.Format).Cut(c.Map);
        EXPECT_EQ(Spans(cells), c.Spans);
        EXPECT_EQ(cells.Count, c.Count);
    }
    const TvxIncEditCells cells = TvxIncEditFormat(u"NN:NN").Cut("NN:N");
    EXPECT_EQ(cells.Of(4).Start, 4) << "a cell past the spans is empty at the end";
    EXPECT_EQ(cells.Of(4).Length, 0);
}

TEST(IncEditCells, TheMapOfATextFromOutside) {
    const struct {
        std::u16string Format, Text;
        std::string Map;
    } cases[] = {
        {u"NN:NN", u"12:30", "NN:NN"},
        {u"NN:NN", u"noon", "NNNN"},
        {u"NN:NN", u"12:30:45", "NN:NNNNN"},
        {u"NN-NN", u"12:30", "NNNNN"}, // the separator the format wants is missing
        {u"AA-AA", u"\U0001F600\U0001F600-\U0001F600", "AAAA:AA"},
        {u"N:", u"1:x", "N:?"},
        {u"", u"12", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Map);
        EXPECT_EQ(TvxIncEditFormat(c.Format).MapOf(c.Text), c.Map);
    }
}

// Formats of separators only, or one value cell among them: each search ends.
TEST(IncEditCells, SearchesForValueCellsEndWhereThereIsNone) {
    for (const std::u16string text : {u":", u":-:", u" "}) {
        const TvxIncEditFormat format(text);
        const TvxIncEditCells cells = format.Cut(format.MapOf(text));
        EXPECT_EQ(cells.NextCell(1, 1), 0);
        EXPECT_EQ(cells.NextCell(1, -1, true), 0);
        EXPECT_EQ(cells.NearestCell(1), 1);
    }
    const TvxIncEditCells cells = TvxIncEditFormat(u":NN").Cut(":N");
    EXPECT_EQ(cells.NextCell(2, -1, true), 2) << "wrapping round finds the one value cell";
    EXPECT_EQ(cells.NearestCell(1), 2);
    EXPECT_EQ(cells.CellAtCaret(0, 2), 2) << "at the end of the text: the last cell";
}

TEST(IncEditCells, StepsFillInSeparatorsWithoutBackslashesAndCutTheOptionalPart) {
    const TvxIncEditFormat format(u"NN:\\-NN");
    TvxIncEditWork w{u"12", "NN"};
    EXPECT_EQ(format.FillSeparators(1, w), 3);
    EXPECT_EQ(w.Text, u"12:-");
    EXPECT_EQ(w.Map, "NN::");
    EXPECT_EQ(w.SelStart, 4);
    format.SetCellValue(3, u"34", w);
    EXPECT_EQ(w.Text, u"12:-34");
    EXPECT_TRUE(format.CutOptional(w));
    EXPECT_EQ(w.Text, u"12:-") << "the separator cell holding the backslash stays";
    const TvxIncEditFormat time(u"NN:NN\\:NN");
    TvxIncEditWork unreached{u"1", "N"};
    time.SetCellValue(5, u"3", unreached);
    EXPECT_EQ(unreached.Text, u"1") << "filling in reaches cell 3 only";
    EXPECT_FALSE(time.CutOptional(unreached));
}
