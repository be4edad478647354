// The cell edit under the mouse (cells picked from the editor's glyph positions) and drawn from
// the kit's whole style book in the dark and the light look, saved for a person to look at.

#include "IncEditTestSupport.h"
#include "StyleBookTestSupport.h"

#include "tests/support/AddChild.h"
#include "uikit/VX.StyleBook.FMX.h"

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// Positions are only worth testing when a font resolved and lays glyphs out.
void RequireGlyphs(TvxTextEditor& editor, int length) {
    ASSERT_GT(editor.TextWidth(), 0) << "no font resolved";
    for (int i = 0; i < length; ++i)
        ASSERT_LT(editor.PositionToX(i), editor.PositionToX(i + 1)) << "glyph " << i << " has no width";
}

} // namespace

TEST_F(IncEditFixture, AClickPicksTheCellUnderIt) {
    Start("NN:NN");
    Inc->SetText("12:30");
    RequireGlyphs(IncEditor(), 5);
    Other->SetFocus();
    // Into an unfocused edit: the cell under the click, not the first one that entering selects.
    Click(IncPointAt(4));
    EXPECT_TRUE(Inc->IsFocused());
    EXPECT_EQ(Inc->CurrentCell(), 3);
    EXPECT_EQ(Inc->SelStart(), 3);
    EXPECT_EQ(Inc->SelLength(), 2);
    Click(IncPointAt(1));
    EXPECT_EQ(Inc->SelStart(), 0);
    EXPECT_EQ(Inc->SelLength(), 2);
    // On the separator: the value cell after it.
    const TPointF a = IncPointAt(2), b = IncPointAt(3);
    Click({(a.X + b.X) / 2 - 1, a.Y});
    EXPECT_EQ(Inc->CurrentCell(), 3) << State();
    // Free editing in a focused edit keeps the caret where the click put it.
    Inc->SetAllowEditing(true);
    Click(IncPointAt(4));
    EXPECT_EQ(Inc->SelStart(), 4);
    EXPECT_EQ(Inc->SelLength(), 0);
}

TEST_F(IncEditFixture, APartialSelectionSnapsToCells) {
    Start("NN:NN");
    Inc->SetAllowPartialSelect(true);
    Inc->SetText("12:30");
    RequireGlyphs(IncEditor(), 5);
    const auto drag = [&](int from, int to) {
        Press(IncPointAt(from));
        const TPointF p = IncPointAt(to);
        Form->MouseMove(ssLeft, p.X, p.Y);
        Release(p);
    };
    const struct {
        const char* Name;
        int From, To, SelStart, SelLength, Cell;
    } cases[] = {
        {"within a cell: on to its end", 3, 4, 3, 2, 3},
        {"within a cell, right to left: from where it started to the cell's end", 1, 0, 0, 2, 1},
        {"across cells: the cell at the end", 1, 4, 3, 2, 3},
        {"ending on the separator: the nearest value cell", 0, 3, 3, 2, 3},
        {"a click without a drag: the cell under it", 1, 1, 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        drag(c.From, c.To);
        EXPECT_EQ(Inc->SelStart(), c.SelStart) << State();
        EXPECT_EQ(Inc->SelLength(), c.SelLength) << State();
        EXPECT_EQ(Inc->CurrentCell(), c.Cell);
    }
}

namespace {

// Four cell edits on the whole book: empty with its prompt, focused with the current cell selected,
// unfocused with the highlight kept, read-only.
struct IncEditLooksFixture : ::testing::Test {
    void SetUp() override {
        InitializeBookClasses();
        InitializeEdit();
        InitializeIncEdit();
        LoadStyleBook(Book);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({160, 130});
        auto* window = new TvxStyledLayout(Form.get());
        window->SetParent(Form.get());
        window->SetAlign(TAlignLayout::Client);
        window->SetStyleLookup("vx.window.bk2.style");
        Empty = Add(window, 10);
        Empty->SetTextPrompt("HH:MM");
        Typing = Add(window, 40);
        Kept = Add(window, 70);
        ReadOnly = Add(window, 100);
        Kept->SetText("08:15");
        Kept->SetCurrentCell(1);
        Kept->SetAlwaysShowHighlight(true);
        ReadOnly->SetText("23:59");
        ReadOnly->SetReadOnly(true);
        Typing->SetFocus();
        Typing->Model()->OnLookupValue = AtMostPerCell(2);
        for (char32_t c : std::u32string(U"093")) {
            uint16_t key = 0;
            char32_t ch = c;
            Form->KeyDown(key, ch, 0);
        }
    }
    void TearDown() override {
        Form.reset();
        SwitchTo(TvxInterfaceColorType::icLight);
        FinalizeIncEdit();
    }
    TvxIncEdit* Add(TControl* parent, float top) {
        auto* edit = AddChild<TvxIncEdit>(parent, {10, top, 140, 22});
        edit->SetFormat("NN:NN");
        return edit;
    }
    // The share of the edit's content pixels near `colour`.
    int CountNear(TvxIncEdit* edit, TAlphaColor colour) {
        const TRectF r = edit->AbsoluteRect();
        int count = 0;
        for (int y = int(r.Top) + 3; y < int(r.Bottom) - 3; ++y)
            for (int x = int(r.Left) + 4; x < int(r.Right) - 3; ++x)
                if (Near(Shot.Pixel(x, y), colour, 24)) ++count;
        return count;
    }
    void Save(const std::string& name) { SaveForAPerson(*Form, name); }
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TvxIncEdit *Empty = nullptr, *Typing = nullptr, *Kept = nullptr, *ReadOnly = nullptr;
    TBitmap Shot;
};

} // namespace

TEST_F(IncEditLooksFixture, RendersItsStatesInTheDarkAndTheLightLook) {
    ASSERT_EQ(Typing->Text(), "09:3");
    Typing->SetCurrentCell(1); // mid-entry, the hours cell current
    const struct {
        TvxInterfaceColorType Color;
        const char* File;
        TAlphaColor Field, Text, Highlight, Inactive;
    } looks[] = {
        {TvxInterfaceColorType::icDark, "IncEditDark.png", 0xFF2C2C2C, 0xFFB9B9B9, 0xFF3A6DCE, 0xFF626262},
        {TvxInterfaceColorType::icLight, "IncEditLight.png", 0xFFF9F9F9, 0xFF2A2A2A, 0xFF529AEF, 0xFFCECECE}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.File);
        SwitchTo(look.Color);
        Form->PaintTo(Shot);
        Save(look.File);
        for (TvxIncEdit* edit : {Empty, Typing, Kept, ReadOnly}) {
            const TRectF r = edit->AbsoluteRect();
            EXPECT_TRUE(Near(Shot.Pixel(int(r.Right) - 6, int(r.Top) + 5), look.Field, 8))
                << std::hex << Shot.Pixel(int(r.Right) - 6, int(r.Top) + 5);
        }
        // The prompt shows, half transparent, in the empty edit only.
        const TAlphaColor prompt = Over(look.Text, 0.5f, look.Field);
        EXPECT_GT(CountNear(Empty, prompt), 10);
        EXPECT_EQ(CountNear(Empty, look.Highlight), 0);
        // The current cell is highlighted while focused, and while unfocused, in the inactive
        // colour, where the edit keeps it.
        EXPECT_GT(CountNear(Typing, look.Highlight), 40);
        EXPECT_GT(CountNear(Kept, look.Inactive), 40);
        EXPECT_EQ(CountNear(Kept, look.Highlight), 0);
        // Read-only: the text, no highlight until clicked.
        EXPECT_GT(CountNear(ReadOnly, look.Text), 10);
        EXPECT_EQ(CountNear(ReadOnly, look.Highlight), 0);
    }
}
