// The cell edit's model without a window: the cell steps of typing, deletion and Tab, the lookup and
// validation events, cell values set by the application, emptied cells, free editing and characters
// beyond ASCII.

#include "IncEditModelTestSupport.h"

#include <functional>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

TEST_F(IncEditModelFixture, AnEmptyLookupResultInAnOptionalCellClearsTheOptionalPart) {
    Start("NN:NN\\:NN");
    EXPECT_EQ(Model.OptionalCellNumber(), 4);
    Model.OnLookupValue = [](int cell, std::string& text, int&) {
        if (cell == 5 && text == "0") text.clear(); // zero seconds are no seconds
        return Utf8ToUtf32(text).size() <= 2;
    };
    Type("12:30:4");
    EXPECT_EQ(Model.Text(), "12:30:4");
    Key(vk::Back);
    Key(vk::Back); // back to the minutes, then forward again into the seconds
    Key(vk::Tab);
    EXPECT_EQ(Model.CurrentCell(), 5) << State();
    Type("0");
    EXPECT_EQ(Model.Text(), "12:30") << State();
    EXPECT_EQ(Model.CurrentCell(), 3);
    EXPECT_EQ(Model.SelStart(), 3);
    EXPECT_EQ(Model.SelLength(), 2) << "the cell before the optional part is selected";
    // Emptying an optional cell by deleting it does the same.
    Type(":5");
    ASSERT_EQ(Model.Text(), "12:30:5");
    Key(vk::Back);
    Key(vk::Delete);
    EXPECT_EQ(Model.Text(), "12:30") << State();
    ExpectMapMatchesText(Model);
}

TEST_F(IncEditModelFixture, TheLookupCompletesACellAndMovesTheSelection) {
    Start("AAA-NNNN");
    // A known prefix completes the code's first cell; the selection then goes past the completion.
    Model.OnLookupValue = [](int cell, std::string& text, int& selStart) {
        if (cell == 1 && text == "V") {
            text = "VSP";
            selStart = 3;
        }
        return Utf8ToUtf32(text).size() <= (cell == 1 ? 3 : 4);
    };
    Type("V");
    EXPECT_EQ(Model.Text(), "VSP");
    EXPECT_EQ(Model.SelStart(), 3);
    Type("2026");
    EXPECT_EQ(Model.Text(), "VSP-2026") << State();
    EXPECT_EQ(Model.GetCellValue(1), "VSP");
    EXPECT_EQ(Model.GetCellValue(2), "-");
    EXPECT_EQ(Model.GetCellValue(3), "2026");
    EXPECT_EQ(Model.GetCellValue(4), "");
}

TEST_F(IncEditModelFixture, ValidationSeesEveryChangeOfTheCellLogic) {
    Start("NN:NN");
    std::vector<std::string> seen;
    Model.OnValidateData = [&](std::string& text, std::string& map, int&) {
        seen.push_back(text + "|" + map);
    };
    Type("1:2");
    EXPECT_EQ(seen, (std::vector<std::string>{"1|N", "1:|N:", "1:2|N:N"}));
}

TEST_F(IncEditModelFixture, CellValuesAreSetWithTheSeparatorsBeforeThem) {
    Start("NN:NN\\:NN");
    int changes = 0;
    Model.OnChange = [&](TFmxObject*) { ++changes; };
    Model.SetCellValue(1, "08");
    Model.SetCellValue(3, "15");
    EXPECT_EQ(Model.Text(), "08:15");
    Model.SetCellValueNoChange(5, "59");
    EXPECT_EQ(Model.Text(), "08:15:59");
    EXPECT_EQ(changes, 2);
    Model.SetCellValue(1, "9");
    EXPECT_EQ(Model.Text(), "9:15:59");
    Model.ClearOptional();
    EXPECT_EQ(Model.Text(), "9:15");
    // The working form on a text of the caller's.
    std::string text = "1", map = "N";
    Model.SetCellValue(5, "3", text, map);
    EXPECT_EQ(text, "1") << "filling in reaches cell 3 only, so cell 5 cannot be set";
    EXPECT_EQ(map, "N");
    Model.SetCellValue(3, "22", text, map);
    EXPECT_EQ(text, "1:22");
    EXPECT_EQ(map, "N:NN");
    ExpectMapMatchesText(Model);
}

TEST_F(IncEditModelFixture, LocateValueTypesIntoTheFirstCellOfAnEmptyValue) {
    Start("NN:NN");
    Model.SetText("12:30");
    Model.OnLookupValue = AtMostPerCell(2);
    Model.SetCurrentCell(3);
    char32_t key = U'7';
    EXPECT_TRUE(Model.LocateValue(key, ""));
    EXPECT_EQ(Model.Text(), "7:30");
    key = U'x';
    EXPECT_FALSE(Model.LocateValue(key, "7:30"));
}

TEST_F(IncEditModelFixture, CurrentCellSelectsByNumber) {
    Start("NN:NN");
    Model.SetText("12:30");
    const struct {
        int Set, Start, Length, Reads;
    } cases[] = {{3, 3, 2, 3}, {0, 3, 2, 3}, {9, 0, 2, 1}, {1, 0, 2, 1}, {-1, 0, 5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Set);
        Model.SetCurrentCell(c.Set);
        EXPECT_EQ(Model.SelStart(), c.Start);
        EXPECT_EQ(Model.SelLength(), c.Length);
        EXPECT_EQ(Model.CurrentCell(), c.Reads);
    }
    EXPECT_EQ(Model.CellCount(), 3);
}

// Cell n of the text stays cell n of the format when a cell is emptied.
TEST_F(IncEditModelFixture, AnEmptiedMandatoryCellKeepsTheCellsInStep) {
    Start("AA-AA");
    Model.SetText("ab-cd");
    Key(vk::Home);
    Key(vk::Delete);
    EXPECT_EQ(Model.Text(), "-cd");
    EXPECT_EQ(Model.GetCellValue(1), "");
    EXPECT_EQ(Model.GetCellValue(2), "-");
    EXPECT_EQ(Model.GetCellValue(3), "cd");
    Key(vk::Tab);
    EXPECT_EQ(Model.SelText(), "cd") << State();
    Key(vk::Home);
    Type("x");
    EXPECT_EQ(Model.Text(), "x-cd") << "typing goes into cell 1, before the separator";
    EXPECT_EQ(Model.GetCellValue(1), "x");
}

TEST_F(IncEditModelFixture, AChangingLookupInFreeEditingReplacesTheWholeTextOnce) {
    Start("AA-AA");
    Model.SetAllowEditing(true);
    Model.OnLookupValue = [](int, std::string& text, int&) {
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return true;
    };
    Type("ab");
    EXPECT_EQ(Model.Text(), "AB") << State();
    Type("-cd");
    EXPECT_EQ(Model.Text(), "AB-CD") << State();
    ExpectMapMatchesText(Model);
}

// Free editing: Backspace and Delete each leave the caret where the removed character began.
TEST_F(IncEditModelFixture, TheCaretAfterDeleteAndFreeEditingBackspace) {
    Start("NN:NN");
    Model.SetAllowEditing(true);
    Model.SetText("12:34");
    Model.SetSelection(4, 4);
    Key(vk::Back);
    EXPECT_EQ(Model.Text(), "12:4");
    EXPECT_EQ(Model.SelStart(), 3);
    EXPECT_EQ(Model.SelLength(), 0);
    Key(vk::Delete);
    EXPECT_EQ(Model.Text(), "12:");
    EXPECT_EQ(Model.SelStart(), 3);
    Model.SetSelection(1, 1);
    Key(vk::Delete);
    EXPECT_EQ(Model.Text(), "1:");
    EXPECT_EQ(Model.SelStart(), 1);
    Key(vk::Back);
    EXPECT_EQ(Model.Text(), ":");
    EXPECT_EQ(Model.SelStart(), 0);
    // Without free editing, Delete leaves the emptied cell's start.
    Model.SetAllowEditing(false);
    Model.SetText("12:34");
    Model.SetCurrentCell(3);
    Key(vk::Delete);
    EXPECT_EQ(Model.Text(), "12:");
    EXPECT_EQ(Model.SelStart(), 3);
}

// Positions and the map count UTF-16 units; a cell holds whole characters.
TEST_F(IncEditModelFixture, CellsHoldWholeCharactersBeyondAscii) {
    Start("AA-AA");
    Model.OnLookupValue = AtMostPerCell(2);
    Type("é😀ñ");
    EXPECT_EQ(Model.Text(), "é😀-ñ") << State();
    EXPECT_EQ(Model.FormatMap(), "AAA:A");
    EXPECT_EQ(Model.GetCellValue(1), "é😀");
    EXPECT_EQ(Model.GetCellValue(3), "ñ");
    Key(vk::Home);
    Key(vk::Right);
    Key(vk::Back); // to the end of cell 1, then one character back: the whole emoji
    Key(vk::Back);
    EXPECT_EQ(Model.SelStart(), 1);
    EXPECT_EQ(Model.SelLength(), 2);
    Type("ü");
    EXPECT_EQ(Model.Text(), "éü-ñ");
    Model.SetCurrentCell(1);
    Key(vk::Delete);
    EXPECT_EQ(Model.Text(), "-ñ");
    Model.SetText("😀😀-😀");
    EXPECT_EQ(Model.FormatMap(), "AAAA:AA");
    EXPECT_EQ(Model.GetCellValue(3), "😀");
    // Free editing deletes the pair, never half of it.
    Model.SetAllowEditing(true);
    Model.SetSelection(7, 7);
    Key(vk::Back);
    EXPECT_EQ(Model.Text(), "😀😀-");
    ExpectMapMatchesText(Model);
}
