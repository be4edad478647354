// The cell edit where a careless one breaks, on the form: a map that stops matching the text,
// editor keys that would bypass the cells, formats without value cells or with odd backslashes, and
// an empty format. The model's own cases are in IncEditModelTest.cpp.

#include "IncEditTestSupport.h"

#include <functional>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

struct TMapCase {
    const char* Name;
    std::function<void(IncEditFixture&)> Act;
    std::string Text, Map;
};

} // namespace

// Every text from outside the cell logic gets a map cut by the format, and the cells read it.
TEST_F(IncEditFixture, TheMapFollowsEveryTextFromOutside) {
    const TMapCase cases[] = {
        {"the application sets the text", [](IncEditFixture& f) { f.Inc->SetText("12:30"); }, "12:30",
         "NN:NN"},
        {"a text the format does not fit", [](IncEditFixture& f) { f.Inc->SetText("noon"); }, "noon", "NNNN"},
        {"a text past the format", [](IncEditFixture& f) { f.Inc->SetText("12:30:45"); }, "12:30:45",
         "NN:NNNNN"},
        {"a shorter text over a longer map",
         [](IncEditFixture& f) {
             f.Type("1230");
             f.Inc->SetText("1");
         },
         "1", "N"},
        {"another text of the same length",
         [](IncEditFixture& f) {
             f.Inc->SetText("12:30");
             f.Inc->SetText("12345");
         },
         "12345", "NNNNN"},
        {"a MaxLength cut",
         [](IncEditFixture& f) {
             f.Inc->SetText("12:30");
             f.Inc->SetMaxLength(4);
         },
         "12:3", "NN:N"},
        {"typing against MaxLength",
         [](IncEditFixture& f) {
             f.Inc->SetMaxLength(3);
             f.Inc->Model()->OnLookupValue = AtMostPerCell(2);
             f.Type("1230");
         },
         "12:", "NN:"},
        {"a paste by the application",
         [](IncEditFixture& f) {
             SetClipboardText("07:45");
             f.Inc->PasteFromClipboard();
         },
         "07:45", "NN:NN"},
        {"an undo by the application",
         [](IncEditFixture& f) {
             f.Inc->SetText("12:30");
             f.Inc->SetCurrentCell(3);
             f.Inc->Model()->ReplaceSelection("4");
             f.Inc->Model()->Undo();
         },
         "12:30", "NN:NN"},
        {"validation returning a map of another length",
         [](IncEditFixture& f) {
             f.Inc->Model()->OnValidateData = [](std::string&, std::string& map, int&) { map = "N"; };
             f.Type("12:3");
         },
         "12:3", "NN:N"},
        {"validation returning another text",
         [](IncEditFixture& f) {
             f.Inc->Model()->OnValidateData = [](std::string& text, std::string&, int& selStart) {
                 if (text == "1") {
                     text = "01:"; // a single digit is padded and the minutes come next
                     selStart = 3;
                 }
             };
             f.Type("15");
         },
         "01:5", "NN:N"},
    };
    for (const TMapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start("NN:NN");
        c.Act(*this);
        EXPECT_EQ(Inc->Text(), c.Text) << State();
        EXPECT_EQ(Inc->Model()->FormatMap(), c.Map) << State();
        // Every cell reads inside the text, and the keys go on working.
        for (int cell = 0; cell <= 6; ++cell)
            EXPECT_LE(Inc->GetCellValue(cell).size(), Inc->Text().size());
        for (uint16_t key : {vk::End, vk::Back, vk::Left, vk::Delete, vk::Right, vk::Tab})
            Key(key);
        ExpectMapMatchesText();
    }
}

// Editing keys of the editor that would change the text past the cell logic are swallowed.
TEST_F(IncEditFixture, EditorKeysThatBypassTheCellsChangeNothingButCopyStillCopies) {
    Start("NN:NN");
    Inc->Model()->OnLookupValue = AtMostPerCell(2);
    Type("1230");
    Key(vk::Home);
    SetClipboardText("99");
    const struct {
        const char* Name;
        uint16_t Key;
        TShiftState Shift;
    } keys[] = {{"Shift+Insert", vk::Insert, ssShift},
                {"Ctrl+Z", 'Z', ssCtrl},
                {"Ctrl+Backspace", vk::Back, ssCtrl},
                {"Shift+Delete", vk::Delete, ssShift},
                {"Ctrl+Delete", vk::Delete, ssCtrl},
                {"Ctrl+V", 'V', ssCtrl},
                {"Ctrl+X", 'X', ssCtrl}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Name);
        Key(k.Key, k.Shift);
        EXPECT_EQ(Inc->Text(), "12:30");
        EXPECT_EQ(ClipboardText(), "99");
    }
    Key('C', ssCtrl);
    EXPECT_EQ(ClipboardText(), "12");
    SetClipboardText("");
    Key(vk::Insert, ssCtrl);
    EXPECT_EQ(ClipboardText(), "12");
}

// Each search for a value cell ends, also where there is none.
TEST_F(IncEditFixture, FormatsWithoutValueCellsOrWithOddBackslashesNeverHang) {
    for (const char* format : {":", ":-:", " ", "\\", ":\\"}) {
        SCOPED_TRACE(format);
        Start(format);
        Type("1:");
        for (uint16_t key : {vk::Back, vk::Left, vk::Right, vk::Home, vk::End, vk::Delete, vk::Tab})
            Key(key);
        Inc->SetFocus();
        Inc->SetText(":");
        for (uint16_t key : {vk::Back, vk::Back, vk::Left, vk::Right, vk::Tab})
            Key(key);
        Click(IncPointAt(0));
        ExpectMapMatchesText();
    }
    Start(":NN");
    Type("5");
    EXPECT_EQ(Inc->Text(), ":5") << "the leading separator is filled in";
    Key(vk::Back);
    Key(vk::Back);
    Key(vk::Back); // the previous value cell wraps round to cell 2 itself
    EXPECT_EQ(Inc->CurrentCell(), 2);
}

TEST_F(IncEditFixture, BackslashesEndTheMandatoryPartAndNeverReachTheText) {
    const struct {
        const char* Format;
        int Optional;
        std::string Typed, Text;
    } cases[] = {
        {"NN:NN\\:NN", 4, "123456", "12:34:56"},
        {"NN:\\-NN", 3, "1234", "12:-34"},
        {"\\NN:NN", 1, "1234", "12:34"},
        {"NN\\", 2, "123", "12"},
        {"", 0, "a\\b", "a\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        Start(c.Format);
        Inc->Model()->OnLookupValue = AtMostPerCell(2);
        EXPECT_EQ(Inc->Model()->OptionalCellNumber(), c.Optional);
        Type(c.Typed);
        EXPECT_EQ(Inc->Text(), c.Text) << State();
        ExpectMapMatchesText();
    }
    Start("\\AA");
    Type("x");
    Key(vk::Home);
    Key(vk::Delete);
    EXPECT_EQ(Inc->Text(), "") << "an all-optional format empties";
}

TEST_F(IncEditFixture, AnEmptyFormatIsAPlainEdit) {
    Start("");
    Type("a:b");
    Key(vk::Left);
    Key(vk::Back);
    EXPECT_EQ(Inc->Text(), "ab");
    Key('Z', ssCtrl);
    EXPECT_EQ(Inc->Text(), "a:b") << "the editor's own keys work";
    EXPECT_EQ(Inc->Model()->FormatMap(), "");
    EXPECT_EQ(Inc->GetCellValue(1), "");
}
