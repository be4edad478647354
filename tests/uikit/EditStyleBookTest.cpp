// The kit's edit and label on the program's style book, in the light and the dark interface colour:
// the palette's colours at the named parts, the focus frame, the prompt and the disabled look.

#include "EditTestSupport.h"

#include "tests/support/AddChild.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"

#include <cstdlib>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// The book sections that SetUp passes to LoadStyleBook for the edit and label styles.
constexpr TvxStyleBookSection EditSections[] = {TvxStyleBookSection::Palette, TvxStyleBookSection::Plain,
                                                TvxStyleBookSection::Selectors};

// Compares the three low bytes, at shifts 0, 8 and 16, each within tolerance; the top byte, 0xFF
// in every entry of Looks, is never compared. With the default 3, 0xFFF9F9F9 against 0xFFF6F9FB
// differs by 3, 0 and 2 and passes, while any channel 4 apart fails.
bool Near(TAlphaColor a, TAlphaColor b, int tolerance = 3) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// The palette's values of one interface colour.
struct TLook {
    TvxInterfaceColorType Color;
    const char* Name;
    TAlphaColor WindowBk1, WindowText, Border, Highlight;
};

// Every test runs both interface colours in turn, light first, with Name as the trace.
const TLook Looks[] = {
    {TvxInterfaceColorType::icLight, "light", 0xFFF9F9F9, 0xFF2A2A2A, 0xFF646464, 0xFF529AEF},
    {TvxInterfaceColorType::icDark, "dark", 0xFF2C2C2C, 0xFFB9B9B9, 0xFF000000, 0xFF3A6DCE},
};

struct BookEditFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        InitializeLayouts();
        InitializeStyleResourceObject();
        InitializeStyleResourceAnimation();
        InitializeStyleResourceSelector();
        InitializeEdit();
        InitializeLabel();
        // Animations read the clock from Now, so time moves only through Advance; TearDown clears
        // it again.
        SetClock([this] { return Now; });
        LoadStyleBook(Book, EditSections);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({300, 120});
        Form->Fill()->SetColor(FormFill);
        Edit = AddChild<TvxEdit>(Form.get(), {10, 10, 200, 24});
        Other = AddChild<TvxEdit>(Form.get(), {10, 50, 200, 24});
        Label = new TvxLabel(Form.get());
        Label->SetParent(Form.get());
        Label->Position()->SetPoint({10, 85});
        Selector = new TvxInterfaceColorSelector(Form.get());
    }
    void TearDown() override {
        Form.reset();
        // The interface colour goes back to light after the form is gone, so each test starts
        // light as Use expects of its first look.
        SetInterfaceColor(TvxInterfaceColorType::icLight);
        SetClock(nullptr);
    }
    // As the program switches: the selector broadcasts the change and restyles the form.
    void Use(const TLook& look) {
        // Switches only on a difference, so the light pass right after SetUp needs none; Paint
        // takes a fresh shot either way.
        if (GetInterfaceColor() != look.Color) Selector->SetActiveColor(look.Color);
        Paint();
    }
    void Paint() { Form->PaintTo(Shot); }
    void Advance(double ms) {
        // The loop runs ms divided by the timer interval, rounded up, firing the timers at each
        // step, so a time that is not a whole number of intervals overshoots by less than one
        // interval.
        for (double done = 0; done < ms; done += TAnimation::TimerInterval) {
            Now += TAnimation::TimerInterval;
            TTimer::ProcessTimers();
        }
    }
    // Reads the shot taken by the last Paint, so callers must paint after any change; the local
    // point is made absolute and truncated to whole pixels.
    TAlphaColor At(const TControl& control, float x, float y) {
        const TPointF p = control.LocalToAbsolute({x, y});
        return Shot.Pixel(int(p.X), int(p.Y));
    }
    // The background rectangle that vx.edit.bk.style puts inside the edit's "background".
    TRectangle* Frame(TvxEdit& edit) {
        // Painting first applies the style; the search then goes from the presentation to its
        // "background" layout and on to that layout's own "background" rectangle, giving null
        // where any step is missing.
        Paint();
        auto* presentation = dynamic_cast<TvxStyledEdit*>(edit.EnsurePresentation());
        auto* layout = presentation
                           ? dynamic_cast<TvxStyledLayout*>(presentation->FindStyleResource("background"))
                           : nullptr;
        return layout ? dynamic_cast<TRectangle*>(layout->FindStyleResource("background")) : nullptr;
    }
    // Counts every whole pixel of the control in the last shot whose channels are each within 40
    // of the colour, so anti-aliased text edges count too.
    int Matching(const TControl& control, TAlphaColor colour) {
        int count = 0;
        for (int y = 0; y < int(control.Height()); ++y)
            for (int x = 0; x < int(control.Width()); ++x)
                if (Near(At(control, float(x), float(y)), colour, 40)) ++count;
        return count;
    }
    double Now = 20000;
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TvxEdit* Edit = nullptr;
    TvxEdit* Other = nullptr;
    TvxLabel* Label = nullptr;
    TvxInterfaceColorSelector* Selector = nullptr;
    TBitmap Shot;
};

} // namespace

TEST_F(BookEditFixture, TheEditTakesThePalettesColoursAndAFocusedEditStrokesInHighlightAtTwoPoints) {
    Edit->SetText("WWW");
    Edit->TextSettings()->Font()->SetSize(16);
    for (const TLook& look : Looks) {
        SCOPED_TRACE(look.Name);
        Use(look);
        // (150, 12) lies at mid-height in the 24-point-high edit.
        EXPECT_TRUE(Near(At(*Edit, 150, 12), look.WindowBk1)) << std::hex << At(*Edit, 150, 12);
        TRectangle* frame = Frame(*Edit);
        ASSERT_TRUE(frame) << "vx.edit.bk.style's rectangle";
        EXPECT_FLOAT_EQ(frame->Stroke()->Thickness(), 1);
        EXPECT_TRUE(Near(frame->Stroke()->Color(), look.Border));
        EXPECT_GT(Matching(*Edit, look.WindowText), 20) << "the text in vx.window.text.clr";

        Edit->SetFocus();
        // 150 ms of animation lets the focus frame reach its end: 2 points in the highlight
        // colour.
        Advance(150);
        Paint();
        EXPECT_FLOAT_EQ(frame->Stroke()->Thickness(), 2);
        EXPECT_TRUE(Near(frame->Stroke()->Color(), look.Highlight)) << std::hex << frame->Stroke()->Color();
        // Row 1 lies inside a 2-point stroke, so the highlight shows there on screen.
        EXPECT_TRUE(Near(At(*Edit, 100, 1), look.Highlight)) << "the 2-point frame on screen";
        Other->SetFocus();
        Advance(150);
        EXPECT_FLOAT_EQ(frame->Stroke()->Thickness(), 1);
        // The thickness is back after 150 ms, but the colour is checked only after a further
        // second of animation.
        Advance(1000);
        EXPECT_TRUE(Near(frame->Stroke()->Color(), look.Border)) << std::hex << frame->Stroke()->Color();
    }
}

TEST_F(BookEditFixture, ThePromptShowsInTheBooksLookAndTheDisabledEditDimsTo60Percent) {
    Edit->SetTextPrompt("Folder");
    Edit->TextSettings()->Font()->SetSize(16);
    for (const TLook& look : Looks) {
        SCOPED_TRACE(look.Name);
        Use(look);
        auto* presentation = dynamic_cast<TvxStyledEdit*>(Edit->EnsurePresentation());
        ASSERT_TRUE(presentation);
        auto* prompt = dynamic_cast<TText*>(presentation->TextEditor().Prompt());
        ASSERT_TRUE(prompt) << "the book's \"textprompt\"";
        EXPECT_TRUE(prompt->Visible());
        EXPECT_EQ(prompt->Text(), "Folder");
        EXPECT_TRUE(Near(prompt->TextSettings()->FontColor(), look.WindowText));

        // The enabled fill is sampled for each look, so each pass compares against its own
        // palette; the light fill's 249 per channel should dim to about 149.
        const TAlphaColor enabled = At(*Edit, 150, 12);
        Edit->SetEnabled(false);
        Paint();
        const TAlphaColor disabled = At(*Edit, 150, 12);
        // Over the black form, each channel keeps 0.6 of its value.
        EXPECT_NEAR(Red(disabled), DisabledOpacity * Red(enabled), 2);
        EXPECT_NEAR(Blue(disabled), DisabledOpacity * Blue(enabled), 2);
        // Re-enabled so the next look starts from an enabled edit.
        Edit->SetEnabled(true);
    }
}

TEST_F(BookEditFixture, LabelsFitTheirTextInTheBooksFontsAndColours) {
    Label->SetText("Profiles");
    for (const TLook& look : Looks) {
        SCOPED_TRACE(look.Name);
        // The lookup is reset on each pass, undoing the semibold one set at the end of the
        // previous pass.
        Label->SetStyleLookup("vx.label.style");
        Use(look);
        const float normal = Label->Width();
        // The label's size must equal FitSizeFor in each of the two styles.
        EXPECT_EQ(Label->Size()->Size(), Label->FitSizeFor());
        EXPECT_GT(Matching(*Label, look.WindowText), 5);
        Label->SetStyleLookup("vx.label.semibold.style");
        Paint();
        EXPECT_GT(Label->Width(), normal) << "14 points, bold";
        EXPECT_EQ(Label->Size()->Size(), Label->FitSizeFor());
    }
}
