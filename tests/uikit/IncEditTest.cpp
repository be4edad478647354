// The kit's cell edit driven through the form's dispatch of keys: typing cell by cell, moving on,
// refusing, the lookup, Tab through the cells, the keys that change nothing, read-only use.

#include "IncEditTestSupport.h"

#include <functional>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// One row of the key table: the format Start sets on the emptied edit, the action run on the
// fixture, and the text, selection start, selection length and focus expected afterwards. Focused
// defaults to true, so only the rows where Tab leaves the edit write it.
struct TKeyCase {
    const char* Name;
    const char* Format;
    std::function<void(IncEditFixture&)> Act;
    std::string Text;
    int SelStart, SelLength;
    bool Focused = true;
};

// Installs the lookup that refuses a third code point in a cell. A refused digit then moves on
// into the next cell; without this lookup "123" stays in one cell, as the row on the unlimited
// format shows.
void Time(IncEditFixture& f) {
    f.Inc->Model()->OnLookupValue = AtMostPerCell(2);
}

// Typed with the two-digit lookup of a time.
std::function<void(IncEditFixture&)> TypeTime(const std::string& keys) {
    // Captures the keys by value because the returned function runs after the argument is gone.
    // The lookup is set before typing because it decides every cell step.
    return [keys](IncEditFixture& f) {
        Time(f);
        f.Type(keys);
    };
}

// "12:30" typed, then `more`.
std::function<void(IncEditFixture&)> After1230(std::function<void(IncEditFixture&)> more) {
    // With the two-digit lookup, "1230" becomes "12:30": the refused '3' moves into cell 3, which
    // leaves the caret at 5 with cell 3 current when `more` runs.
    return [more](IncEditFixture& f) {
        TypeTime("1230")(f);
        more(f);
    };
}

} // namespace

// Each row first calls Start, which resets the format, text, max length, free editing and both
// model events and refocuses the edit, so a row that left the edit or set a lookup does not carry
// over into the next.
TEST_F(IncEditFixture, KeySequencesGiveTheirTextAndSelection) {
    const TKeyCase cases[] = {
        {"a digit, then the separator", "NN:NN", [](IncEditFixture& f) { f.Type("1:"); }, "1:", 2, 0},
        {"a letter is refused in both digit cells", "NN:NN", [](IncEditFixture& f) { f.Type("1x"); }, "1", 1,
         0},
        {"a letter into an empty digit cell", "NN:NN", [](IncEditFixture& f) { f.Type("x"); }, "", 0, 0},
        {"the format does not limit a cell", "NN:NN", [](IncEditFixture& f) { f.Type("123"); }, "123", 3, 0},
        {"a refused digit overflows into the next cell", "NN:NN", TypeTime("0930"), "09:30", 5, 0},
        {"a third digit where the lookup refuses it, in a cell of kind n", "nn:NN", TypeTime("093"), "09", 2,
         0},
        {"a refused character stays refused in a cell of kind a", "aa-AA", TypeTime("abc"), "ab", 2, 0},
        {"and moves on in a cell of kind A", "AA-AA", TypeTime("abc"), "ab-c", 4, 0},
        {"a separator fills the rest in", "NN:NN\\:NN", TypeTime("1:2:3"), "1:2:3", 5, 0},
        {"typing over a selected cell", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Home);
             f.Type("7");
         }),
         "7:30", 1, 0},
        {"Up and Down change nothing", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Home);
             f.Key(vk::Up);
             f.Key(vk::Down);
         }),
         "12:30", 0, 2},
        {"Ctrl+V and Ctrl+X do nothing", "NN:NN", After1230([](IncEditFixture& f) {
             // The clipboard holds "99", so a paste that took effect would change the text;
             // "12:30" with cell 1 still selected shows that both keys were ignored.
             SetClipboardText("99");
             f.Key(vk::Home);
             f.Key('V', ssCtrl, U'v');
             f.Key('X', ssCtrl, U'x');
         }),
         "12:30", 0, 2},
        {"Right and Left walk the value cells", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Home);
             f.Key(vk::Right);
         }),
         "12:30", 3, 2},
        {"Left from the second cell", "NN:NN", After1230([](IncEditFixture& f) { f.Key(vk::Left); }), "12:30",
         0, 2},
        {"End selects the last cell", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Home);
             f.Key(vk::End);
         }),
         "12:30", 3, 2},
        {"Return selects the first cell", "NN:NN", After1230([](IncEditFixture& f) { f.Key(vk::Return); }),
         "12:30", 0, 2},
        {"Tab goes to the next cell", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Home);
             f.Key(vk::Tab);
         }),
         "12:30", 3, 2},
        {"Tab after typing into the first cell", "NN:NN", After1230([](IncEditFixture& f) {
             // "4" replaces the selected "12", and Tab then selects "30" at 2+2 in "4:30": the
             // cells are found again in the shorter text, not at their old positions.
             f.Key(vk::Home);
             f.Type("4");
             f.Key(vk::Tab);
         }),
         "4:30", 2, 2},
        {"Shift+Tab goes back", "NN:NN", After1230([](IncEditFixture& f) { f.Key(vk::Tab, ssShift); }),
         "12:30", 0, 2},
        {"Tab on the last cell leaves the edit", "NN:NN",
         After1230([](IncEditFixture& f) { f.Key(vk::Tab); }), "12:30", 5, 0, false},
        {"Shift+Tab on the first cell leaves the edit", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Home);
             f.Key(vk::Tab, ssShift);
         }),
         "12:30", 0, 2, false},
        {"Backspace selects back within the cell", "NN:NN",
         After1230([](IncEditFixture& f) { f.Key(vk::Back); }), "12:30", 4, 1},
        {"then the whole cell", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Back);
             f.Key(vk::Back);
         }),
         "12:30", 3, 2},
        {"then the caret at the end of the cell before", "NN:NN", After1230([](IncEditFixture& f) {
             // The first Backspace selects "0" (4+1), the second the whole cell "30" (3+2), and
             // the third leaves the caret at 2, the end of cell 1.
             for (int i = 0; i < 3; ++i)
                 f.Key(vk::Back);
         }),
         "12:30", 2, 0},
        {"and what is typed then replaces the selection", "NN:NN", After1230([](IncEditFixture& f) {
             // After two Backspaces "30" is selected, so "45" replaces it and leaves the caret at
             // the end, at 5.
             f.Key(vk::Back);
             f.Key(vk::Back);
             f.Type("45");
         }),
         "12:45", 5, 0},
        {"Delete empties the selected cell", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key(vk::Home);
             f.Key(vk::Delete);
         }),
         ":30", 0, 0},
        {"Ctrl+A selects the whole text, typing replaces it", "NN:NN", After1230([](IncEditFixture& f) {
             f.Key('A', ssCtrl, U'a');
             f.Type("9");
         }),
         "9", 1, 0},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(c.Format);
        c.Act(*this);
        EXPECT_EQ(Inc->Text(), c.Text) << State();
        EXPECT_EQ(Inc->SelStart(), c.SelStart) << State();
        EXPECT_EQ(Inc->SelLength(), c.SelLength) << State();
        EXPECT_EQ(Inc->IsFocused(), c.Focused);
        // The format map must stay one letter per UTF-16 unit of the text after every row.
        ExpectMapMatchesText();
    }
}

// Returning true takes the key, so '5' never reaches the model and "152" gives "12". The key-up
// event still fires for all three keys, the taken one included.
TEST_F(IncEditFixture, KeyEventsHandleKeysBeforeTheEdit) {
    Start("NN:NN");
    int downs = 0, ups = 0;
    Inc->Model()->OnProcessKeyDown = [&](uint16_t&, char32_t& keyChar, TShiftState) {
        ++downs;
        return keyChar == U'5'; // the application takes the fives
    };
    Inc->Model()->OnProcessKeyUp = [&](uint16_t&, char32_t&, TShiftState) {
        ++ups;
        return false;
    };
    Type("152");
    EXPECT_EQ(Inc->Text(), "12");
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
}

// No Start here: focus comes after the text is set, and entering the edit must select cell 1,
// "12".
TEST_F(IncEditFixture, EnteringTheEditSelectsTheFirstCell) {
    Inc->SetFormat("NN:NN");
    Inc->SetText("12:30");
    Inc->SetFocus();
    EXPECT_TRUE(Inc->AtStart()) << State();
    EXPECT_EQ(Inc->SelText(), "12");
}

// None of the keys changes the text. A click that brings focus from another control selects the
// whole text (0+5) rather than the cell under it.
TEST_F(IncEditFixture, ReadOnlyIgnoresKeysAndAClickSelectsAll) {
    Start("NN:NN");
    Inc->SetText("12:30");
    Inc->SetReadOnly(true);
    Key(vk::Home);
    Type("45");
    for (uint16_t key : {vk::Delete, vk::Back, vk::Right})
        Key(key);
    EXPECT_EQ(Inc->Text(), "12:30");
    Other->SetFocus();
    Click(IncPointAt(4));
    EXPECT_TRUE(Inc->IsFocused());
    EXPECT_EQ(Inc->SelStart(), 0);
    EXPECT_EQ(Inc->SelLength(), 5);
    EXPECT_TRUE(IncEditor().CaretHidden()) << "no caret in a read-only cell edit";
}

// Starting from the caret at 4, Shift+Left selects "3" (3..4), and a second press stops at 3, the
// cell's start. The selection 3..4 grows to "30" and then stops at the text's end. The selection
// 0..1 grows to "12" and then stops before the separator at 2.
TEST_F(IncEditFixture, ShiftArrowsWithPartialSelectionStopAtCellBoundaries) {
    Start("NN:NN");
    Inc->SetAllowPartialSelect(true);
    Inc->SetText("12:30");
    Inc->Model()->SetSelection(4, 4);
    Key(vk::Left, ssShift);
    EXPECT_EQ(Inc->SelText(), "3");
    Key(vk::Left, ssShift); // the caret is at the cell's start: no further
    EXPECT_EQ(Inc->SelText(), "3");
    Inc->Model()->SetSelection(3, 4);
    Key(vk::Right, ssShift);
    EXPECT_EQ(Inc->SelText(), "30");
    Key(vk::Right, ssShift);
    EXPECT_EQ(Inc->SelText(), "30") << "the text ends there";
    Inc->Model()->SetSelection(0, 1);
    Key(vk::Right, ssShift);
    EXPECT_EQ(Inc->SelText(), "12");
    Key(vk::Right, ssShift); // the boundary before the separator holds
    EXPECT_EQ(Inc->SelText(), "12");
}

// The key-up event sees the arrows only in a single-cell value: elsewhere they walk the cells.
TEST_F(IncEditFixture, KeyUpEventSkipsTheArrowsBetweenCells) {
    // Trace: '1' reports key 0; Left while the value "1" has one cell is reported; ':' and '2'
    // report 0 each; the final Left in "1:2", which has two cells, is not reported.
    Start("NN:NN");
    std::vector<uint16_t> ups;
    Inc->Model()->OnProcessKeyUp = [&](uint16_t& key, char32_t&, TShiftState) {
        ups.push_back(key);
        return false;
    };
    Type("1");
    Key(vk::Left);
    Type(":2");
    Key(vk::Left);
    EXPECT_EQ(ups, (std::vector<uint16_t>{0, vk::Left, 0, 0}));
}

// The class and the presentation must both disappear on FinalizeIncEdit. The test re-initializes
// at its end because TearDown finalizes again and later tests need them registered.
TEST_F(IncEditFixture, RegistersItsClassAndPresentationAndTakesItsFormatFromALayout) {
    EXPECT_TRUE(TPresentationProxyFactory::Registered("vxIncEdit-Styled"));
    ASSERT_TRUE(FindFmxClass("TvxIncEdit"));
    EXPECT_TRUE(dynamic_cast<TvxStyledIncEdit*>(Inc->EnsurePresentation()));
    const TMetaClass& meta = TvxIncEdit::StaticClass();
    for (const char* name : {"Format", "AllowEditing", "AllowPartialSelect", "AlwaysShowHighlight"})
        EXPECT_TRUE(meta.FindProperty(name)) << name;
    FinalizeIncEdit();
    EXPECT_FALSE(TPresentationProxyFactory::Registered("vxIncEdit-Styled"));
    EXPECT_FALSE(FindFmxClass("TvxIncEdit"));
    InitializeIncEdit();
}
