/*
 * Drives a TEdit on a form with synthesized keys, typed characters and mouse events, then checks
 * its text, selection and caret. Further checks cover grapheme clusters, MaxLength and ReadOnly,
 * the model's filter hook and its UTF-16 length limit, change events, prompt and painting,
 * scrolling, the presentation registry, and loading from a layout. Every input goes through the
 * form, so focus and hit testing take part as they would for a user. Mouse steps name text
 * positions; PointAt paints first and then turns a position into a form point at the edit's
 * vertical middle. Positions and lengths throughout count UTF-16 units, so a character outside the
 * BMP counts as two.
 */
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Edit.Style.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Styles.h"

#include "runtime/Utf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace tk;
using vx::test::AddChild;

namespace {

// Each test gets a new 300x100 form holding one edit at (10, 10), 200 wide and 24 tall.
struct EditFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        Form->SetClientSize({300, 100});
        Edit = AddChild<TEdit>(Form.get(), {10, 10, 200, 24});
    }
    TStyledEdit& Presentation() {
        auto* p = dynamic_cast<TStyledEdit*>(Edit->EnsurePresentation());
        // gtest's ASSERT macros cannot be used in a function that returns a value, so a missing
        // presentation is reported with EXPECT instead.
        EXPECT_TRUE(p);
        return *p;
    }
    // The form point of the boundary before the character at `position`.
    TPointF PointAt(int position) {
        // Painting first makes the editor's layout and scroll match the current text before
        // PositionToX is read.
        Paint();
        // The y of 12 is half the edit's height of 24, so the point lies inside the edit.
        return Edit->LocalToAbsolute({Presentation().Editor().PositionToX(position), 12});
    }
    void Paint() { Form->PaintTo(Shot); }
    // A key code of 0 with a character is how typed text is delivered; named keys pass their code
    // with no character.
    void Key(uint16_t key, TShiftState shift = 0, char32_t ch = 0) { Form->KeyDown(key, ch, shift); }
    void Type(const std::string& text) {
        // Converting to code points sends each character, including one needing a surrogate pair,
        // as a single key event.
        for (char32_t c : vx::Utf8ToUtf32(text))
            Key(0, 0, c);
    }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TEdit* Edit = nullptr;
    TBitmap Shot;
};

enum class TOp { Key, Type, Down, Move, Up, DoubleClick };
// One input of a scripted sequence; only the fields noted beside each are read for its kind.
struct TStep {
    TOp Op;
    uint16_t Key = 0;      // Key
    TShiftState Shift = 0; // Key, Down
    std::string Text;      // Type
    int Position = 0;      // mouse steps: the text position to point at
};
// Builders for the three kinds of step, so a case's step list reads as K(key), T(text) or M(op,
// position).
TStep K(uint16_t key, TShiftState shift = 0) {
    return {TOp::Key, key, shift, "", 0};
}
TStep T(const std::string& text) {
    return {TOp::Type, 0, 0, text, 0};
}
TStep M(TOp op, int position, TShiftState shift = 0) {
    return {op, 0, shift, "", position};
}

// Start and Caret set up the edit; after Steps run, the text, SelStart, SelLength and caret must
// equal the last four fields.
struct TEditCase {
    const char* Name;
    std::string Start;
    int Caret;
    std::vector<TStep> Steps;
    std::string Text;
    int SelStart, SelLength, CaretAfter;
};

} // namespace

TEST_F(EditFixture, KeyAndMouseSequences) {
    using namespace vk;
    const TShiftState S = ssShift, C = ssCtrl;
    // Worked examples: word left from 11 in "hello world" stops at 6, the start of "world"; shift
    // word left from 11 gives SelStart 6, length 5, with the caret at 6; dragging from 7 to 3
    // gives SelStart 3, length 4 and caret 3, so the caret follows the mouse while the anchor
    // stays; after "c", Home and "z", undo removes only "z".
    const TEditCase cases[] = {
        {"typing", "", 0, {T("abc")}, "abc", 3, 0, 3},
        {"typing in the middle", "ad", 1, {T("bc")}, "abcd", 3, 0, 3},
        {"left twice", "hello world", 11, {K(Left), K(Left)}, "hello world", 9, 0, 9},
        {"right past the end", "ab", 1, {K(Right), K(Right)}, "ab", 2, 0, 2},
        {"word left", "hello world", 11, {K(Left, C)}, "hello world", 6, 0, 6},
        {"word left twice", "hello world", 11, {K(Left, C), K(Left, C)}, "hello world", 0, 0, 0},
        {"word right", "hello world", 0, {K(Right, C)}, "hello world", 6, 0, 6},
        {"word right to the end", "hello world", 6, {K(Right, C)}, "hello world", 11, 0, 11},
        {"home, shift end", "hello world", 5, {K(Home), K(End, S)}, "hello world", 0, 11, 11},
        {"shift left replaces",
         "hello world",
         11,
         {K(Left, S), K(Left, S), K(Left, S), T("X")},
         "hello woX",
         9,
         0,
         9},
        {"shift word left", "hello world", 11, {K(Left, S | C)}, "hello world", 6, 5, 6},
        {"left collapses a selection", "hello", 5, {K(Home, S), K(Left)}, "hello", 0, 0, 0},
        {"right collapses a selection", "hello", 0, {K(End, S), K(Right)}, "hello", 5, 0, 5},
        {"backspace", "hello world", 5, {K(Back)}, "hell world", 4, 0, 4},
        {"backspace at the start", "hello", 0, {K(Back)}, "hello", 0, 0, 0},
        {"ctrl backspace", "hello world", 11, {K(Back, C)}, "hello ", 6, 0, 6},
        {"delete", "hello world", 0, {K(Delete)}, "ello world", 0, 0, 0},
        {"ctrl delete", "hello world", 0, {K(Delete, C)}, "world", 0, 0, 0},
        {"delete a selection", "hello world", 0, {K(Right, S | C), K(Delete)}, "world", 0, 0, 0},
        {"select all and type", "old", 1, {K('A', C), T("new")}, "new", 3, 0, 3},
        {"surrogate pair is one step",
         "a\xF0\x9F\x98\x80"
         "b",
         1,
         {K(Right)},
         "a\xF0\x9F\x98\x80"
         "b",
         3,
         0,
         3},
        {"backspace removes the whole pair", "a\xF0\x9F\x98\x80", 3, {K(Back)}, "a", 1, 0, 1},
        {"double click selects a word", "hello world", 0, {M(TOp::DoubleClick, 8)}, "hello world", 6, 5, 11},
        {"drag selects",
         "hello world",
         0,
         {M(TOp::Down, 2), M(TOp::Move, 5), M(TOp::Move, 7), M(TOp::Up, 7)},
         "hello world",
         2,
         5,
         7},
        {"drag to the left",
         "hello world",
         0,
         {M(TOp::Down, 7), M(TOp::Move, 3), M(TOp::Up, 3)},
         "hello world",
         3,
         4,
         3},
        {"click places the caret",
         "hello world",
         0,
         {M(TOp::Down, 4), M(TOp::Up, 4)},
         "hello world",
         4,
         0,
         4},
        {"shift click extends",
         "hello world",
         1,
         {M(TOp::Down, 4, S), M(TOp::Up, 4)},
         "hello world",
         1,
         3,
         4},
        {"undo typing as one change", "x", 1, {T("abc"), K('Z', C)}, "x", 1, 0, 1},
        {"undo twice redoes", "x", 1, {T("abc"), K('Z', C), K('Z', C)}, "xabc", 4, 0, 4},
        {"undo a deletion selects what came back", "hello", 5, {K(Back, C), K('Z', C)}, "hello", 0, 5, 0},
        {"typing after a move is a new change",
         "ab",
         2,
         {T("c"), K(Home), T("z"), K('Z', C)},
         "abc",
         0,
         0,
         0},
        {"copy and paste", "ab", 0, {K('A', C), K('C', C), K(End), K('V', C)}, "abab", 4, 0, 4},
        {"cut", "hello world", 0, {K(Right, S | C), K('X', C), K(End), K('V', C)}, "worldhello ", 11, 0, 11},
    };
    for (const TEditCase& c : cases) {
        // The text is set before the caret, so the caret position is checked against the new text.
        Edit->SetText(c.Start);
        Edit->SetCaretPosition(c.Caret);
        // Keys reach the edit only through the form's focused control, so the case aborts if focus
        // fails.
        ASSERT_TRUE(Edit->SetFocus());
        for (const TStep& s : c.Steps) {
            switch (s.Op) {
            case TOp::Key:
                Key(s.Key, s.Shift);
                break;
            case TOp::Type:
                Type(s.Text);
                break;
            case TOp::Down:
            case TOp::DoubleClick: {
                const TPointF p = PointAt(s.Position);
                // A double click is sent as a plain click followed by a down that carries ssDouble
                // and then an up, the event order of a real double click.
                const TShiftState extra = s.Op == TOp::DoubleClick ? TShiftState(ssDouble) : 0;
                if (extra) {
                    Form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
                    Form->MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
                }
                // The step's shift state rides on the down, so a shift click extends from the
                // caret: caret 1 with a shift-down at 4 gives SelStart 1, length 3 and caret 4.
                Form->MouseDown(TMouseButton::mbLeft, ssLeft | s.Shift | extra, p.X, p.Y);
                if (extra) Form->MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
                break;
            }
            case TOp::Move: {
                const TPointF p = PointAt(s.Position);
                // A move with the left button held acts as a drag from the last down.
                Form->MouseMove(ssLeft, p.X, p.Y);
                break;
            }
            case TOp::Up: {
                const TPointF p = PointAt(s.Position);
                Form->MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
                break;
            }
            }
        }
        // No SCOPED_TRACE is used here, so each expectation names its case itself.
        EXPECT_EQ(Edit->Text(), c.Text) << c.Name;
        EXPECT_EQ(Edit->SelStart(), c.SelStart) << c.Name;
        EXPECT_EQ(Edit->SelLength(), c.SelLength) << c.Name;
        EXPECT_EQ(Edit->CaretPosition(), c.CaretAfter) << c.Name;
    }
}

namespace {

// Strings whose clusters span several UTF-16 units: [0] of a pair is the text, [1] its clusters'
// ends, so a case names a cluster by its number.
const char* const Family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

// A cluster case either presses one key or double clicks inside a cluster, then checks the text
// and selection.
enum class TClusterOp { Key, DoubleClickInside };
struct TClusterCase {
    const char* Name;
    std::string Text;
    int Caret;
    TClusterOp Op;
    uint16_t Key;
    TShiftState Shift;
    int ClusterStart, ClusterEnd; // DoubleClickInside: the cluster clicked in its left quarter
    std::string TextAfter;
    int SelStart, SelLength;
};

} // namespace

TEST_F(EditFixture, CaretWordsAndDeletionKeepGraphemeClustersWhole) {
    using namespace vk;
    // Short names keep the table's rows on one line each.
    const TShiftState C = ssCtrl, S = ssShift;
    const TClusterOp K = TClusterOp::Key, D = TClusterOp::DoubleClickInside;
    // "ab <family> cd": the family (a zero-width-joiner sequence) is units 3 to 11.
    const std::string family = std::string("ab ") + Family + " cd";
    const std::string heart = "\xE2\x9D\xA4\xEF\xB8\x8F x"; // U+2764 U+FE0F: units 0 to 2
    const std::string flags =
        "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 ok"; // two flags: 0-4, 4-8
    const std::string accent = "cafe\xCC\x81 au";                              // e + combining acute: 3 to 5
    const std::string hangul = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8 x";       // one syllable of three jamo
    const std::string keycap = "1\xEF\xB8\x8F\xE2\x83\xA3!";                   // 1 U+FE0F U+20E3: 0 to 3
    // Worked examples, with the family at units 3 to 11: word right from 3 ends at 12, past the
    // family and its space; ctrl delete at 3 removes those nine units, leaving "ab cd"; plain
    // backspace at 11 removes the eight family units. In the flags string, backspace at 8 removes
    // only the second flag, units 4 to 8.
    const TClusterCase cases[] = {
        {"word right onto the family", family, 0, K, Right, C, 0, 0, family, 3, 0},
        {"word right over the family", family, 3, K, Right, C, 0, 0, family, 12, 0},
        {"word left over the family", family, 12, K, Left, C, 0, 0, family, 3, 0},
        {"word left from inside the family", family, 6, K, Left, C, 0, 0, family, 3, 0},
        {"shift word left selects the family", family, 11, K, Left, C | S, 0, 0, family, 3, 8},
        {"right over the family", family, 3, K, Right, 0, 0, 0, family, 11, 0},
        {"left over the family", family, 11, K, Left, 0, 0, 0, family, 3, 0},
        {"backspace takes the family", family, 11, K, Back, 0, 0, 0, "ab  cd", 3, 0},
        {"delete takes the family", family, 3, K, Delete, 0, 0, 0, "ab  cd", 3, 0},
        {"ctrl backspace takes the family", family, 11, K, Back, C, 0, 0, "ab  cd", 3, 0},
        {"ctrl delete takes the family and the space", family, 3, K, Delete, C, 0, 0, "ab cd", 3, 0},
        {"double click selects the family", family, 0, D, 0, 0, 3, 11, family, 3, 8},
        {"word right over an emoji with a variation selector", heart, 0, K, Right, C, 0, 0, heart, 3, 0},
        {"double click selects the emoji", heart, 0, D, 0, 0, 0, 2, heart, 0, 2},
        {"backspace takes the emoji", heart, 2, K, Back, 0, 0, 0, " x", 0, 0},
        {"right over one flag", flags, 0, K, Right, 0, 0, 0, flags, 4, 0},
        {"backspace takes one flag", flags, 8, K, Back, 0, 0, 0, flags.substr(0, 8) + " ok", 4, 0},
        {"word left over both flags", flags, 8, K, Left, C, 0, 0, flags, 0, 0},
        {"double click selects the flags", flags, 0, D, 0, 0, 4, 8, flags, 0, 8},
        {"backspace takes the accented letter", accent, 5, K, Back, 0, 0, 0, "caf au", 3, 0},
        {"delete takes the accented letter", accent, 3, K, Delete, 0, 0, 0, "caf au", 3, 0},
        {"word right over the accented word", accent, 0, K, Right, C, 0, 0, accent, 6, 0},
        {"right over the syllable", hangul, 0, K, Right, 0, 0, 0, hangul, 3, 0},
        {"backspace takes the syllable", hangul, 3, K, Back, 0, 0, 0, " x", 0, 0},
        {"word right over the keycap", keycap, 0, K, Right, C, 0, 0, keycap, 3, 0},
        {"delete takes the keycap", keycap, 0, K, Delete, 0, 0, 0, "!", 0, 0},
    };
    // Focus is taken once for all cases, and the editor reference is held across them because each
    // case only changes the text of the same edit.
    ASSERT_TRUE(Edit->SetFocus());
    TTextEditor& editor = Presentation().Editor();
    for (const TClusterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetText(c.Text);
        Edit->SetCaretPosition(c.Caret);
        if (c.Op == TClusterOp::Key) {
            Key(c.Key, c.Shift);
        } else {
            // Painting first makes the cluster's x coordinates reflect the text just set.
            Paint();
            const float left = editor.PositionToX(c.ClusterStart), right = editor.PositionToX(c.ClusterEnd);
            ASSERT_GT(right, left) << "the cluster has a width to click in";
            // Clicks a quarter of the way into the cluster, so the hit falls inside it and not on
            // one of its boundaries.
            const TPointF p = Edit->LocalToAbsolute({left + (right - left) / 4, 12});
            Form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
            Form->MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
            Form->MouseDown(TMouseButton::mbLeft, ssLeft | ssDouble, p.X, p.Y);
            Form->MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
        }
        EXPECT_EQ(Edit->Text(), c.TextAfter);
        EXPECT_EQ(Edit->SelStart(), c.SelStart);
        EXPECT_EQ(Edit->SelLength(), c.SelLength);
    }
}

TEST_F(EditFixture, MaxLengthReadOnlyAndLineBreaksLimitTheText) {
    Edit->SetFocus();
    // With a limit of 5, typing seven characters keeps only the first five.
    Edit->SetMaxLength(5);
    Type("abcdefg");
    EXPECT_EQ(Edit->Text(), "abcde");
    SetClipboardText("12\n34");
    Key(vk::Left, ssShift);
    Key('V', ssCtrl); // replaces "e": room for one character
    EXPECT_EQ(Edit->Text(), "abcd1");
    // A limit of 0 lifts it, so the whole paste fits, minus its line break, after the "1" pasted
    // before.
    Edit->SetMaxLength(0);
    Key('V', ssCtrl);
    EXPECT_EQ(Edit->Text(), "abcd11234"); // the line break is dropped
    Edit->SetMaxLength(3);                // shortening the limit cuts the text
    EXPECT_EQ(Edit->Text(), "abc");

    // While read-only, typing, deleting, cutting, pasting and undo must all leave "abc"; selecting
    // and copying still work.
    Edit->SetReadOnly(true);
    Type("zz");
    Key(vk::Back);
    Key(vk::Delete, ssCtrl);
    EXPECT_EQ(Edit->SelLength(), 0); // a refused deletion selects nothing either
    Key('X', ssCtrl);
    Key('V', ssCtrl);
    Key('Z', ssCtrl);
    EXPECT_EQ(Edit->Text(), "abc");
    Key(vk::Home, ssShift);
    EXPECT_EQ(Edit->SelLength(), 3); // selecting still works
    Key('C', ssCtrl);
    EXPECT_EQ(ClipboardText(), "abc");
}

namespace {

// Upper-cases what comes in, after the toolkit's own filtering, and records what it was handed.
class TUpperCaseModel : public TCustomEditModel {
  public:
    // One entry per FilterText call: the base-filtered text, then "@start+length" of the range it
    // replaces.
    std::vector<std::string> Seen;

  protected:
    // The base call applies the toolkit's own filtering first, dropping line breaks and cutting to
    // the room left, so this override sees and upper-cases only what would be kept.
    std::string FilterText(const std::string& text, int start, int length) override {
        std::string kept = TCustomEditModel::FilterText(text, start, length);
        Seen.push_back(kept + "@" + std::to_string(start) + "+" + std::to_string(length));
        for (char& c : kept)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return kept;
    }
};

} // namespace

// A model subclass sees every text on its way in, already cut to what MaxLength leaves room for.
TEST(EditModelFilter, SetTextAndReplaceSelectionPassTheFilterHook) {
    TUpperCaseModel model;
    model.SetMaxLength(6);
    // "ab\ncdefgh" loses its line break, is cut to six as "abcdef", and is stored upper-cased as
    // "ABCDEF".
    model.SetText("ab\ncdefgh");
    EXPECT_EQ(model.Text(), "ABCDEF");
    // The recorded "xy@2+2" shows that the arguments here are start and end positions, selecting
    // "CD"; with four units left outside the selection, the six-unit limit leaves room for two of
    // "xyz".
    model.SetSelection(2, 4);
    model.ReplaceSelection("xyz");
    EXPECT_EQ(model.Text(), "ABXYEF") << "room for two after the selection goes";
    model.SetMaxLength(3);
    EXPECT_EQ(model.Text(), "ABX");
    // SetMaxLength checks the current text against the new limit, then sets what it kept.
    const std::vector<std::string> seen = {"@0+0", "abcdef@0+0", "xy@2+2", "ABX@0+6", "ABX@0+6"};
    EXPECT_EQ(model.Seen, seen);
}

// The limit counts UTF-16 units and cuts before a character that would not fit whole.
TEST(EditModelFilter, MaxLengthNeverCutsACharacterInTwo) {
    const std::string grin = "\xF0\x9F\x98\x80"; // one character, two units
    TCustomEditModel model;
    // "a" takes one unit of the two, and the character needs two, so it is dropped whole.
    model.SetMaxLength(2);
    model.SetText("a" + grin);
    EXPECT_EQ(model.Text(), "a") << "half the pair does not fit";
    model.SetMaxLength(3);
    // "a" plus the pair fills all three units, so "b" is cut.
    model.SetText("a" + grin + "b");
    EXPECT_EQ(model.Text(), "a" + grin);
    // Selects the pair at units 1 to 3.
    model.SetSelection(1, 3);
    model.ReplaceSelection("\xC3\xA9" + grin);
    EXPECT_EQ(model.Text(), "a\xC3\xA9") << "room for two units: the accented letter only";
}

TEST_F(EditFixture, ChangeTrackingFiresPerEditAndChangeOncePerCommit) {
    std::vector<std::string> events;
    // OnChangeTracking fires after each edit, with the edit as sender.
    Edit->OnChangeTracking = [&](TFmxObject* s) {
        EXPECT_EQ(s, Edit);
        events.push_back("tracking " + Edit->Text());
    };
    Edit->OnChange = [&](TFmxObject*) { events.push_back("change " + Edit->Text()); };
    Edit->SetFocus();
    Type("ab");
    Key(vk::Left); // no edit, no event
    EXPECT_EQ(events, (std::vector<std::string>{"tracking a", "tracking ab"}));
    // Return commits, firing OnChange once; a second Return with no edit since adds nothing.
    Key(vk::Return);
    Key(vk::Return); // nothing new to commit
    EXPECT_EQ(events.back(), "change ab");
    EXPECT_EQ(events.size(), 3u);
    Key(vk::End);
    Type("c");
    Edit->ResetFocus(); // leaving commits
    EXPECT_EQ(events.back(), "change abc");

    events.clear();
    // Setting the text fires tracking and change once each; setting the same text again fires
    // neither.
    Edit->SetText("set");
    Edit->SetText("set");
    EXPECT_EQ(events, (std::vector<std::string>{"tracking set", "change set"}));
}

TEST_F(EditFixture, PromptShowsOnlyWhileEmptyAndTextIsPaintedWithCaret) {
    Edit->SetTextPrompt("Search");
    Paint();
    TText* prompt = Presentation().PromptObject();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->Text(), "Search");
    EXPECT_TRUE(prompt->Visible());
    Edit->SetText("x");
    EXPECT_FALSE(prompt->Visible());

    // Counts the pixels inside the edit's content area, from x 14 to 204 and y 14 to 29, whose
    // lowest colour byte is below 0x60.
    auto darkInContent = [&] {
        Paint();
        int dark = 0;
        for (int y = 14; y < 30; ++y)
            for (int x = 14; x < 205; ++x)
                if ((Shot.Pixel(x, y) & 0xFF) < 0x60) ++dark;
        return dark;
    };
    Edit->SetText("");
    Edit->SetTextPrompt("");
    EXPECT_EQ(darkInContent(), 0); // empty and unfocused: nothing drawn
    Edit->SetFocus();
    const int caretOnly = darkInContent();
    // A caret alone must darken more than eight pixels.
    EXPECT_GT(caretOnly, 8); // a caret line
    Type("WWW");
    // Three glyphs must add more than twenty dark pixels beyond the caret.
    EXPECT_GT(darkInContent(), caretOnly + 20);

    Key('A', ssCtrl); // the selection's colour shows behind the text
    Paint();
    const TRectF caret = Presentation().Editor().CaretRect();
    // One pixel right of position 0 and one below the caret's top, inside the selection but clear
    // of the glyphs' strokes.
    const TPointF inSelection =
        Edit->LocalToAbsolute({Presentation().Editor().PositionToX(0) + 1, caret.Top + 1});
    EXPECT_EQ(Shot.Pixel(int(inSelection.X), int(inSelection.Y)), 0xFF99C9EFu);
}

TEST_F(EditFixture, LongTextScrollsToKeepTheCaretInView) {
    Edit->SetFocus();
    // Eighty 'm's overflow the 200-wide edit, so the view must scroll.
    Type(std::string(80, 'm'));
    Paint();
    TTextEditor& editor = Presentation().Editor();
    const TRectF content = editor.ContentRect();
    EXPECT_GT(editor.ScrollOffset(), 0);
    // The small tolerance allows for float rounding when the caret sits at the content's right
    // edge.
    EXPECT_LE(editor.CaretRect().Right, content.Right + 0.01f);
    EXPECT_GE(editor.CaretRect().Left, content.Left);
    Key(vk::Home);
    // Home brings the start of the text back into view, so the scroll returns to 0.
    EXPECT_EQ(editor.ScrollOffset(), 0);
    Edit->SetText("short"); // a shorter text scrolls back
    Key(vk::End);
    // "short" fits, so End needs no scroll.
    EXPECT_EQ(editor.ScrollOffset(), 0);
}

TEST_F(EditFixture, PresentationComesFromTheRegistryByName) {
    EXPECT_TRUE(TPresentationProxyFactory::Registered("Edit-Styled"));
    class TPlainEdit : public TEdit {
      public:
        using TEdit::TEdit;

      protected:
        std::string DefinePresentationName() const override { return "Edit-Test"; }
    };
    // The form owns the control, and SetParent places it on the form.
    auto* plain = new TPlainEdit(Form.get());
    plain->SetParent(Form.get());
    EXPECT_EQ(plain->EnsurePresentation(), nullptr); // nothing registered under that name
    int made = 0;
    // The factory counts its calls, so the checks below can show that it runs once.
    TPresentationProxyFactory::Register("Edit-Test", [&](TCustomEdit& edit) {
        ++made;
        return new TStyledEdit(edit);
    });
    EXPECT_TRUE(plain->EnsurePresentation());
    // Later calls return the presentation already made, without calling the factory again.
    EXPECT_EQ(plain->EnsurePresentation(), plain->Presentation());
    EXPECT_EQ(made, 1);
    TPresentationProxyFactory::Unregister("Edit-Test");
    // The point (150, 30) lies inside the fixture's edit, which spans x 10 to 210 and y 10 to 34.
    EXPECT_EQ(Form->ObjectAtPoint({150, 30}), Edit); // the edit, not its presentation, takes the mouse
}

TEST_F(EditFixture, EditFromALayoutAndFreedWhileFocused) {
    TForm form(nullptr);
    form.LoadLayout(R"(object F: TForm
  object Edit_Name: TEdit
    Text = 'Vesper'
    TextPrompt = 'Name'
    MaxLength = 4
  end
end
)");
    auto* edit = dynamic_cast<TEdit*>(form.FindComponent("Edit_Name"));
    ASSERT_TRUE(edit);
    // The layout sets Text before MaxLength, and a shorter limit cuts the existing text, so
    // "Vesper" becomes "Vesp".
    EXPECT_EQ(edit->Text(), "Vesp");
    EXPECT_EQ(edit->TextPrompt(), "Name");
    TBitmap shot;
    form.PaintTo(shot);
    ASSERT_TRUE(edit->SetFocus());
    delete edit; // the model and its observer go together
    // Deleting the focused edit leaves the form with no focused control.
    EXPECT_EQ(form.Focused(), nullptr);
    // The form paints again after the deletion.
    form.PaintTo(shot);
}
