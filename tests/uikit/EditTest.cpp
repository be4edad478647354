// The kit's edit driven through the form's dispatch: change events, select-all on a focusing click,
// the style's prompt, selection colours, the undefined state, read-only use, keys and focus.

#include "EditTestSupport.h"

#include "tests/support/AddChild.h"
#include "uikit/VX.HotKeyUtils.h"
#include "uikit/VX.WindowUtils.FMX.h"

#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

struct EditFixture : KitEditFixture {
    void SetUp() override {
        KitEditFixture::SetUp();
        Edit->OnChange = [this](TFmxObject* sender) {
            EXPECT_EQ(sender, Edit);
            ++Changes;
        };
        Edit->OnChangeTracking = [this](TFmxObject*) { ++Trackings; };
    }
    int Changes = 0, Trackings = 0;
};

struct TChangeCase {
    const char* Name;
    std::function<void(EditFixture&)> Act;
    std::string Text;
    int Trackings, Changes;
};

} // namespace

TEST_F(EditFixture, ChangeEventsFireOnlyOnARealChangeOfText) {
    const auto focusAndType = [](const std::string& s) {
        return [s](EditFixture& f) {
            f.Edit->SetFocus();
            f.Type(s);
        };
    };
    const auto leave = [](EditFixture& f) { f.Other->SetFocus(); };
    const TChangeCase cases[] = {
        {"the same text again", [](EditFixture& f) { f.Edit->SetText(""); }, "", 0, 0},
        {"a new text", [](EditFixture& f) { f.Edit->SetText("new"); }, "new", 1, 1},
        {"a new text twice", [](EditFixture& f) { f.Edit->SetText("new"), f.Edit->SetText("new"); }, "new", 1,
         1},
        {"no events from TextNoChange", [](EditFixture& f) { f.Edit->SetTextNoChange("quiet"); }, "quiet", 0,
         0},
        {"TextNoChange, then the same text",
         [](EditFixture& f) {
             f.Edit->SetTextNoChange("quiet");
             f.Edit->SetText("quiet");
         },
         "quiet", 0, 0},
        {"TextNoChange of a filtered text, then the kept text",
         [](EditFixture& f) {
             f.Edit->SetTextNoChange("two\nlines");
             f.Edit->SetText("twolines");
             f.Edit->SetFocus();
             f.Other->SetFocus();
         },
         "twolines", 0, 0},
        {"typing, then leaving",
         [&](EditFixture& f) {
             focusAndType("ab")(f);
             leave(f);
         },
         "ab", 2, 1},
        {"typed and taken back before leaving",
         [&](EditFixture& f) {
             focusAndType("a")(f);
             f.Key(vk::Back);
             leave(f);
         },
         "", 2, 0},
        {"Return commits once",
         [&](EditFixture& f) {
             focusAndType("x")(f);
             f.Key(vk::Return);
             f.Key(vk::Return);
             leave(f);
         },
         "x", 1, 1},
        {"undo back to the committed text",
         [&](EditFixture& f) {
             f.Edit->SetTextNoChange("base");
             f.Edit->SetFocus();
             f.Key(vk::End);
             f.Type("s");
             f.Key('Z', ssCtrl);
             leave(f);
         },
         "base", 2, 0},
        {"a change after TextNoChange still fires",
         [&](EditFixture& f) {
             f.Edit->SetTextNoChange("base");
             f.Edit->SetFocus();
             f.Key(vk::End);
             f.Type("s");
             leave(f);
         },
         "bases", 1, 1},
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetTextNoChange("");
        Other->SetFocus();
        Changes = Trackings = 0;
        c.Act(*this);
        EXPECT_EQ(Edit->Text(), c.Text);
        EXPECT_EQ(Trackings, c.Trackings);
        EXPECT_EQ(Changes, c.Changes);
    }
}

namespace {

struct TSelectAllCase {
    const char* Name;
    bool AutoSelectAll;
    bool FocusFirst; // focused by the keyboard (Tab) before the press
    int From, To;    // the press and the release, as text positions
    int SelStart, SelLength;
};

} // namespace

TEST_F(EditFixture, AClickThatFocusesTheEditSelectsAllUnlessItDragged) {
    const TSelectAllCase cases[] = {
        {"focusing click", true, false, 3, 3, 0, 11},
        {"focusing click without AutoSelectAll", false, false, 3, 3, 3, 0},
        {"click into the focused edit", true, true, 3, 3, 3, 0},
        {"focusing drag keeps its selection", true, false, 2, 5, 2, 3},
    };
    for (const TSelectAllCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetText("hello world");
        Edit->SetAutoSelectAll(c.AutoSelectAll);
        Other->SetFocus();
        if (c.FocusFirst) {
            Key(vk::Tab, ssShift); // from the other edit back to this one
            ASSERT_TRUE(Edit->IsFocused());
        }
        const TPointF from = PointAt(c.From), to = PointAt(c.To);
        Press(from);
        EXPECT_TRUE(Edit->IsFocused());
        if (c.To != c.From) Form->MouseMove(ssLeft, to.X, to.Y);
        Release(to);
        EXPECT_EQ(Edit->SelStart(), c.SelStart);
        EXPECT_EQ(Edit->SelLength(), c.SelLength);
    }
    // A second click into the now focused edit places the caret.
    Edit->SetAutoSelectAll(true);
    Other->SetFocus();
    Click(PointAt(4));
    ASSERT_EQ(Edit->SelLength(), 11);
    Click(PointAt(4));
    EXPECT_EQ(Edit->SelLength(), 0);
    EXPECT_EQ(Edit->CaretPosition(), 4);
}

TEST_F(EditFixture, TheStylesPromptShowsWhileTheEditIsEmpty) {
    Edit->SetTextPrompt("Choose a folder");
    Paint();
    auto* prompt = dynamic_cast<TText*>(Editor().Prompt());
    ASSERT_TRUE(prompt) << "the style's \"textprompt\"";
    EXPECT_EQ(prompt->Text(), "Choose a folder");
    EXPECT_TRUE(prompt->Visible());
    // Laid over the content, not aligned by the style.
    const TRectF content = Editor().ContentRect();
    EXPECT_EQ(prompt->Align(), TAlignLayout::None);
    EXPECT_EQ(prompt->AbsoluteRect(),
              TRectF(Presentation().LocalToAbsolute(content.TopLeft()), content.Width(), content.Height()));
    EXPECT_GT(CountInContent(IsGreenish), 20) << "the prompt's colour on screen";

    Edit->SetFocus();
    Type("C");
    EXPECT_FALSE(prompt->Visible());
    EXPECT_EQ(CountInContent(IsGreenish), 0);
    Key(vk::Back);
    EXPECT_TRUE(prompt->Visible());

    Edit->SetTextPrompt("Another");
    EXPECT_EQ(prompt->Text(), "Another");
    // A text set in code hides it as well.
    Edit->SetTextNoChange("/home");
    EXPECT_FALSE(prompt->Visible());
}

namespace {

struct TSelectionColourCase {
    const char* Style;
    bool SelectedTextColoured;
};

} // namespace

TEST_F(EditFixture, SelectedTextTakesTheStylesSelectionTextColourOnlyFromASolidBrush) {
    const TSelectionColourCase cases[] = {
        {"vx.edit.style", true},
        {"edit.noseltext.style", false},
        {"edit.gradient.style", false},
    };
    for (const TSelectionColourCase& c : cases) {
        SCOPED_TRACE(c.Style);
        Edit->SetStyleLookup(c.Style);
        Edit->SetText("WWWW");
        Edit->SetFocus();
        Key('A', ssCtrl);
        ASSERT_EQ(Edit->SelLength(), 4);
        const bool blue = CountInContent([](TAlphaColor p) { return p == SelectionFill; }) > 20;
        EXPECT_TRUE(blue) << "the selection is filled with the style's \"selection\"";
        const int red = CountInContent(IsReddish), dark = CountInContent(IsDark);
        if (c.SelectedTextColoured) {
            EXPECT_GT(red, 20);
            EXPECT_EQ(dark, 0);
        } else {
            EXPECT_EQ(red, 0);
            EXPECT_GT(dark, 20);
        }
        // Unselected text keeps the normal colour.
        Key(vk::End);
        EXPECT_EQ(CountInContent(IsReddish), 0);
        EXPECT_GT(CountInContent(IsDark), 20);
    }
}

namespace {

struct TBidiSelectionCase {
    const char* Name;
    int SelStart, SelEnd;
    std::vector<int> Selected, Unselected; // letters (units) to probe
};

} // namespace

// A left-to-right line holding right-to-left words: the selected letters are the ones drawn in the
// selection colours, wherever the runs put them.
TEST_F(EditFixture, SelectedRightToLeftTextIsDrawnInTheSelectionColours) {
    // "abc " Hebrew "shalom" (units 4 to 8) " def " Arabic "marhaba" (units 13 to 18) " g".
    const std::string text = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def "
                             "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 g";
    const std::vector<std::pair<int, int>> rightToLeft = {{4, 8}, {13, 18}};
    Edit->SetText(text);
    Edit->SetFocus();
    Paint();
    const auto x = [&](int position) { return Editor().PositionToX(position); };
    // Where a letter is drawn. A position where the direction changes stands at the left-to-right
    // side, so the outer letters of a right-to-left word reach to the word's edges.
    const auto span = [&](int letter) {
        for (const auto& [start, end] : rightToLeft)
            if (letter >= start && letter < end)
                return std::pair{letter == end - 1 ? x(start) : x(letter + 1),
                                 letter == start ? x(end) : x(letter)};
        return std::pair{x(letter), x(letter + 1)};
    };
    const auto width = [&](int letter) { return span(letter).second - span(letter).first; };
    // The font has the letters (fonts-dejavu-core): a missing glyph's box is as wide for each, where
    // vav and beh are narrow letters.
    ASSERT_LT(width(6), width(5) * 0.6f) << "vav against lamed: Hebrew letters are drawn";
    ASSERT_LT(width(16), width(15) * 0.6f) << "beh against hah: Arabic letters are drawn";
    const TBidiSelectionCase cases[] = {
        {"inside the Hebrew word", 5, 7, {5, 6}, {4, 7, 2, 9}},
        {"from the left word into the Hebrew", 2, 7, {2, 4, 5, 6}, {1, 7, 9}},
        {"from the Hebrew into the right word", 6, 11, {6, 7, 9, 10}, {4, 5, 11, 2}},
        {"the Arabic word but its first letter", 14, 18, {14, 15, 16, 17}, {13, 11, 19}},
    };
    const auto isSelectionFill = [](TAlphaColor p) { return p == SelectionFill; };
    for (const TBidiSelectionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetSelStart(c.SelStart);
        Edit->SetSelLength(c.SelEnd - c.SelStart);
        Paint();
        const TRectF caret = Editor().CaretRect();
        // The pixels of a letter's place, a pixel in from each side.
        const auto count = [&](int letter, auto match) {
            const auto [left, right] = span(letter);
            int n = 0;
            for (float py = caret.Top + 1; py < caret.Bottom - 1; ++py)
                for (float px = left + 1; px < right - 1; ++px) {
                    const TPointF at = Edit->LocalToAbsolute({px, py});
                    if (match(Shot.Pixel(int(at.X), int(at.Y)))) ++n;
                }
            return n;
        };
        for (int letter : c.Selected) {
            SCOPED_TRACE(letter);
            EXPECT_GT(count(letter, IsReddish), 3) << "the selected text's colour";
            EXPECT_EQ(count(letter, IsDark), 0) << "no part keeps the normal colour";
            EXPECT_GT(count(letter, isSelectionFill), 10) << "the selection's fill";
        }
        for (int letter : c.Unselected) {
            SCOPED_TRACE(letter);
            EXPECT_EQ(count(letter, IsReddish), 0);
            EXPECT_EQ(count(letter, isSelectionFill), 0);
            EXPECT_GT(count(letter, IsDark), 3);
        }
    }
}

TEST_F(EditFixture, TheCaretHidesWhileTextIsSelectedAndTheUndefinedEditShowsNothing) {
    Edit->SetText("WW");
    Edit->SetFocus();
    Key(vk::End);
    Paint();
    const TPointF caret = Edit->LocalToAbsolute(Editor().CaretRect().CenterPoint());
    // The caret is a dark line on white; hidden, the column shows the white or the blue selection.
    const auto caretDrawn = [&] { return Blue(Shot.Pixel(int(caret.X), int(caret.Y))) < 0xA0; };
    EXPECT_TRUE(caretDrawn()) << "the caret at the end";

    Key(vk::Home);
    Key(vk::End, ssShift); // the selection runs to the end, the caret with it
    ASSERT_EQ(Edit->SelLength(), 2);
    EXPECT_TRUE(Editor().CaretHidden());
    Paint();
    EXPECT_FALSE(caretDrawn());

    // Unfocused, the selection is not shown and neither is the caret (as the toolkit's).
    Other->SetFocus();
    EXPECT_EQ(CountInContent([](TAlphaColor p) { return p == SelectionFill; }), 0);
    Edit->SetFocus();
    Key(vk::End);
    EXPECT_FALSE(Editor().CaretHidden());

    Editor().SetIsUndefined(true);
    EXPECT_TRUE(Editor().CaretHidden());
    EXPECT_EQ(CountInContent(IsDark), 0) << "neither text nor caret";
    Editor().SetIsUndefined(false);
    EXPECT_GT(CountInContent(IsDark), 20);
}

namespace {

struct TReadOnlyCase {
    const char* Name;
    std::vector<std::pair<uint16_t, TShiftState>> Keys;
    std::string Typed;
    std::string Text;      // after the keys
    std::string Clipboard; // after the keys ("" unchanged)
};

} // namespace

TEST_F(EditFixture, ReadOnlyEditSelectsAndCopiesButNeverChanges) {
    const TShiftState C = ssCtrl, S = ssShift;
    const TReadOnlyCase cases[] = {
        {"typing", {}, "xyz", "path", ""},
        {"backspace and delete",
         {{vk::End, 0}, {vk::Back, 0}, {vk::Home, 0}, {vk::Delete, 0}},
         "",
         "path",
         ""},
        {"cut copies nothing either", {{'A', C}, {'X', C}}, "", "path", ""},
        {"copy all", {{'A', C}, {'C', C}}, "", "path", "path"},
        {"paste", {{'V', C}}, "", "path", ""},
        {"shift delete", {{'A', C}, {vk::Delete, S}}, "", "path", ""},
        {"copy a part", {{vk::Home, 0}, {vk::Right, S}, {vk::Right, S}, {'C', C}}, "", "path", "pa"},
        {"undo", {{'Z', C}}, "", "path", ""},
    };
    Edit->SetReadOnly(true);
    for (const TReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetTextNoChange("path");
        SetClipboardText("clip");
        Changes = Trackings = 0;
        Edit->SetFocus();
        for (const auto& [key, shift] : c.Keys)
            Key(key, shift);
        Type(c.Typed);
        EXPECT_EQ(Edit->Text(), c.Text);
        EXPECT_EQ(ClipboardText(), c.Clipboard.empty() ? "clip" : c.Clipboard);
        EXPECT_EQ(Changes + Trackings, 0);
    }
}

TEST_F(EditFixture, EditableEditCutsAndPastesThroughTheClipboard) {
    Edit->SetFocus();
    Type("one two");
    Key(vk::Left, ssCtrl | ssShift);
    Key('X', ssCtrl);
    EXPECT_EQ(Edit->Text(), "one ");
    EXPECT_EQ(ClipboardText(), "two");
    Key(vk::Home);
    Key('V', ssCtrl);
    EXPECT_EQ(Edit->Text(), "twoone ");
    EXPECT_EQ(Edit->CaretPosition(), 3);
    Key(vk::Insert, ssShift);
    EXPECT_EQ(Edit->Text(), "twotwoone ");
}

// Return commits and goes on to the form's default button; Tab moves on, committing too.
TEST_F(EditFixture, ReturnAndTabLeaveTheEditAsANativeOneDoes) {
    // Below both edits: Tab goes from one edit to the other.
    auto* ok = AddChild<TButton>(Form.get(), {220, 90, 60, 24});
    ok->SetDefault(true);
    int clicks = 0;
    ok->OnClick = [&](TFmxObject*) { ++clicks; };
    Edit->SetFocus();
    Type("abc");
    Key(vk::Return);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Edit->IsFocused());
    Type("d");
    Key(vk::Tab);
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(Other->IsFocused());
    Key(vk::Tab, ssShift);
    EXPECT_TRUE(Edit->IsFocused());
    EXPECT_EQ(Changes, 2);
}

// The keys go through the kit's translation: with the macOS one, Command+Left arrives as Home.
TEST_F(EditFixture, KeysPassTheKitsEditKeyTranslation) {
    struct TRestore {
        ~TRestore() { TvxStyledEdit::SetKeyTranslator(nullptr); }
    } restore;
    TvxStyledEdit::SetKeyTranslator(TranslateMacEditKey);
    Edit->SetFocus();
    Type("hello");
    Key(vk::Left, ssCommand);
    EXPECT_EQ(Edit->CaretPosition(), 0);
    Key(vk::Right, ssCommand | ssShift);
    EXPECT_EQ(Edit->SelLength(), 5);
    SetClipboardText("clip");
    Key('C', ssCommand | ssShift); // not passed on
    EXPECT_EQ(ClipboardText(), "clip");
    Key('C', ssCommand);
    EXPECT_EQ(ClipboardText(), "hello");

    // Without a translator Ctrl+Backspace deletes a word, as Linux edits do.
    TvxStyledEdit::SetKeyTranslator(nullptr);
    Key(vk::End);
    Type(" world");
    Key(vk::Back, ssCtrl);
    EXPECT_EQ(Edit->Text(), "hello ");
}

TEST_F(EditFixture, InsertKeyTypesTheKeyWithADownAndAnUp) {
    std::vector<std::pair<uint16_t, char32_t>> ups;
    Edit->OnKeyUp = [&](TFmxObject*, uint16_t& key, char32_t& keyChar, TShiftState) {
        ups.emplace_back(key, keyChar);
    };
    Edit->SetFocus();
    uint16_t key = 0;
    char32_t ch = U'q';
    Edit->InsertKey(key, ch, 0);
    EXPECT_EQ(Edit->Text(), "q");
    key = vk::Home;
    ch = 0;
    Edit->InsertKey(key, ch, 0);
    EXPECT_EQ(Edit->CaretPosition(), 0);
    ASSERT_EQ(ups.size(), 2u);
    // The up sees what the down left: a key the edit used is cleared.
    EXPECT_EQ(ups[0], std::make_pair(uint16_t(0), char32_t(0)));
}

TEST_F(EditFixture, FocusFramesTheEditAndLeavingReturnsTheFrame) {
    TRectangle* background = nullptr;
    ASSERT_TRUE(Presentation().FindStyleResource("background", background));
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);
    Click(PointAt(0));
    ASSERT_TRUE(Edit->IsFocused());
    Advance(50);
    EXPECT_GT(background->Stroke()->Thickness(), 1);
    EXPECT_LT(background->Stroke()->Thickness(), 2);
    Advance(100);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 2);
    Key(vk::Tab);
    ASSERT_FALSE(Edit->IsFocused());
    Advance(200);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);
}

// The frame's white fill over the black form: 255 at full opacity, 0.6 of it when disabled.
TEST_F(EditFixture, ADisabledEditIsDrawnAtTheDisabledOpacity) {
    const TPointF inside = Edit->LocalToAbsolute({100, 12});
    Edit->SetText("");
    Paint();
    EXPECT_EQ(Shot.Pixel(int(inside.X), int(inside.Y)), EditFill);
    Edit->SetEnabled(false);
    Paint();
    EXPECT_NEAR(Red(Shot.Pixel(int(inside.X), int(inside.Y))), 0.6 * 255, 2);
    // A disabled edit takes no focus from a click.
    Click(inside);
    EXPECT_FALSE(Edit->IsFocused());
    Edit->SetEnabled(true);
    Paint();
    EXPECT_EQ(Shot.Pixel(int(inside.X), int(inside.Y)), EditFill);
}

TEST_F(EditFixture, TheKitsEditMakesTheKitsPresentationAndComesFromLayouts) {
    EXPECT_TRUE(dynamic_cast<TvxStyledEdit*>(Edit->EnsurePresentation()));
    EXPECT_TRUE(dynamic_cast<TvxEditModel*>(Edit->Model()));
    EXPECT_EQ(Edit->StyleLookup(), "vx.edit.style");
    EXPECT_TRUE(Edit->IsEdit());
    EXPECT_TRUE(TriggerHolds(Edit, "IsEdit=true"));
    // The toolkit's own edit keeps the toolkit's presentation.
    auto* plain = new TEdit(Form.get());
    plain->SetParent(Form.get());
    EXPECT_EQ(plain->EnsurePresentation()->ClassType().Name(), "TStyledEdit");

    TForm loaded(nullptr);
    loaded.LoadLayout(R"(
object Form1: TForm
  object Edit_Path: TvxEdit
    Position.X = 8
    Position.Y = 8
    AutoSelectAll = True
    ReadOnly = True
    TextPrompt = 'No folder chosen'
  end
end
)");
    auto* path = dynamic_cast<TvxEdit*>(loaded.FindComponent("Edit_Path"));
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->AutoSelectAll());
    EXPECT_TRUE(path->ReadOnly());
    EXPECT_EQ(path->TextPrompt(), "No folder chosen");
}

// The default edit size that other controls (the column header) size themselves by.
TEST_F(EditFixture, TheDefaultEditSizeIsTheEditsOwnAnswer) {
    class TTallEdit : public TvxEdit {
      public:
        using TvxEdit::TvxEdit;
        TSizeF GetDefaultSize() const override { return TSizeF(120, 30); }
    };
    TTallEdit tall(nullptr);
    TRectangle other(nullptr);
    EXPECT_EQ(GetDefaultEditSize(&tall), TSizeF(120, 30));
    EXPECT_EQ(GetDefaultEditSize(Edit), Edit->GetDefaultSize());
    EXPECT_EQ(GetDefaultEditSize(&other), TCustomEdit::DefaultEditSize());
    EXPECT_EQ(GetDefaultEditSize(nullptr), TSizeF(100, 22));
}
