/*
 * Checks that the style book recolours a small window's layouts, labels, scroll bars, check boxes,
 * popups and buttons when the look switches between dark and light, and that the state properties
 * a control publishes drive its style's triggers. RecolourFixture builds a header, a content area
 * and two labels on the book. StateStylesFixture adds a test clock and a TStateProbe whose
 * read-only boolean properties are registered in its metaclass so that styles can react to them.
 * KitButtonFixture adds a real kit button in the dark look. Tests either read colours from style
 * resources found by name or paint the form and sample pixels, and they call Advance before
 * reading animated values.
 */
#include "uikit/VX.StyleBook.FMX.h"

#include "StyleBookTestSupport.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.ScrollBox.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// A small window in the program's arrangement: header, content, text and title on the kit's styles.
struct RecolourFixture : ::testing::Test {
    void SetUp() override {
        InitializeBookClasses();
        LoadStyleBook(Book);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({200, 100});
        // The header covers y 0..40 and the content covers y 40..100, so the samples at (195, 5)
        // and (195, 95) each fall in one of them.
        Header = AddLayout("vx.window.bk1.style", TRectF(0, 0, 200, 40));
        Content = AddLayout("vx.window.bk2.style", TRectF(0, 40, 200, 100));
        Text = AddLabel("vx.label.style", TRectF(10, 50, 190, 70));
        Title = AddLabel("vx.label.semibold.style", TRectF(10, 10, 190, 30));
    }
    void TearDown() override {
        // Resets to the light look after the form is gone, so the next test starts in the light
        // look.
        Form.reset();
        SwitchTo(TvxInterfaceColorType::icLight);
    }
    TvxStyledLayout* AddLayout(const char* style, const TRectF& r) {
        // AddChild takes left, top, width and height, so the rectangle's corners are converted:
        // content (0, 40, 200, 100) becomes width 200 and height 60.
        auto* layout = AddChild<TvxStyledLayout>(Form.get(), {r.Left, r.Top, r.Width(), r.Height()});
        layout->SetStyleLookup(style);
        return layout;
    }
    TLabel* AddLabel(const char* style, const TRectF& r) {
        auto* label = AddChild<TLabel>(Form.get(), {r.Left, r.Top, r.Width(), r.Height()});
        label->SetStyleLookup(style);
        label->SetText("Profiles");
        return label;
    }
    // Returns 0 when the style has no "text" resource, and 0 never equals the opaque colours the
    // tests expect.
    static TAlphaColor FontColorOf(TLabel* label) {
        TText* text = nullptr;
        return label->FindStyleResource("text", text) ? text->TextSettings()->FontColor() : 0;
    }
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TvxStyledLayout *Header = nullptr, *Content = nullptr;
    TLabel *Text = nullptr, *Title = nullptr;
    TBitmap Shot;
};

} // namespace

// Runs dark, light and then dark again, so the recolouring is checked in both directions and not
// only on first application.
TEST_F(RecolourFixture, DarkAndLightRecolourTheWholeWindowInOnePass) {
    struct TLook {
        TvxInterfaceColorType Color;
        TAlphaColor Content, Header, Text, Title;
    };
    const TLook looks[] = {
        {TvxInterfaceColorType::icDark, 0xFF363636, 0xFF2C2C2C, 0xFFB9B9B9, 0xFFF0F0F0},
        {TvxInterfaceColorType::icLight, 0xFFF0F0F0, 0xFFF9F9F9, 0xFF2A2A2A, TAlphaColors::Black},
        {TvxInterfaceColorType::icDark, 0xFF363636, 0xFF2C2C2C, 0xFFB9B9B9, 0xFFF0F0F0},
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Color == TvxInterfaceColorType::icDark ? "dark" : "light");
        SwitchTo(look.Color);
        // Each look gets a single paint with no Advance, so each colour must be final straight
        // after SwitchTo.
        Form->PaintTo(Shot);
        EXPECT_TRUE(Near(Shot.Pixel(195, 95), look.Content)) << std::hex << Shot.Pixel(195, 95);
        EXPECT_TRUE(Near(Shot.Pixel(195, 5), look.Header)) << std::hex << Shot.Pixel(195, 5);
        // Label colours are read from the style's text object rather than from pixels.
        EXPECT_EQ(FontColorOf(Text), look.Text);
        EXPECT_EQ(FontColorOf(Title), look.Title);
    }
}

// The toolkit's scroll bars, wherever a control of the book's window has one: track and thumb in the
// palette's colours, switched with the look.
TEST_F(RecolourFixture, ScrollBarsTakeThePaletteColoursInBothLooks) {
    // The vertical bar sits at x 188..198 and the horizontal one at y 88..98, clear of each other.
    auto* vertical = AddChild<TScrollBar>(Form.get(), {188, 0, 10, 100});
    auto* horizontal = AddChild<TScrollBar>(Form.get(), {0, 88, 180, 10});
    vertical->SetOrientation(TOrientation::Vertical);
    horizontal->SetOrientation(TOrientation::Horizontal);
    for (TScrollBar* bar : {vertical, horizontal}) {
        // With Max 100 and a viewport of 25, the thumb spans a quarter of each track, so (193, 12)
        // and (22, 93) lie on the thumb.
        bar->SetMax(100);
        bar->SetViewportSize(25);
    }
    struct TLook {
        TvxInterfaceColorType Color;
        TAlphaColor Track, Thumb;
    };
    const TLook looks[] = {{TvxInterfaceColorType::icDark, 0xFF363636, 0xFF5A5A5A},
                           {TvxInterfaceColorType::icLight, 0xFFF0F0F0, 0xFFC2C2C2},
                           {TvxInterfaceColorType::icDark, 0xFF363636, 0xFF5A5A5A}};
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Color == TvxInterfaceColorType::icDark ? "dark" : "light");
        SwitchTo(look.Color);
        Form->PaintTo(Shot);
        // The thumb covers the first quarter of each track.
        for (const TPointF& thumb : {TPointF(193, 12), TPointF(22, 93)})
            EXPECT_EQ(Shot.Pixel(int(thumb.X), int(thumb.Y)), look.Thumb)
                << std::hex << Shot.Pixel(int(thumb.X), int(thumb.Y));
        // (193, 80) and (160, 93) lie past the first quarter of each bar, on the bare track.
        for (const TPointF& track : {TPointF(193, 80), TPointF(160, 93)})
            EXPECT_EQ(Shot.Pixel(int(track.X), int(track.Y)), look.Track)
                << std::hex << Shot.Pixel(int(track.X), int(track.Y));
    }
}

namespace {

// A control with the state properties that kit buttons and edits publish for their styles.
class TStateProbe : public TStyledControl {
  public:
    TK_CLASS(TStateProbe)
    explicit TStateProbe(TFmxObject* owner) : TStyledControl(owner) { SetCanFocus(true); }
    bool IsButton() const { return FIsButton; }
    bool IsEdit() const { return !FIsButton; }
    // IsNormal depends on both FHot and FFramed, so SetHot and SetFramed must also announce
    // IsNormal.
    bool IsNormal() const { return !FHot && !FFramed; }
    bool IsHot() const { return FHot; }
    bool IsFramed() const { return FFramed; }
    bool IsChecked() const { return FChecked; }
    bool IsGrayed() const { return FGrayed; }
    void MakeEdit() { FIsButton = false; }
    // IsChecked depends on nothing else, so only its own name is announced.
    void SetChecked(bool v) {
        FChecked = v;
        StateChanged("IsChecked");
    }
    void SetGrayed(bool v) {
        FGrayed = v;
        StateChanged("IsGrayed");
    }
    void SetHot(bool v) {
        FHot = v;
        FireStates();
    }
    void SetFramed(bool v) {
        FFramed = v;
        FireStates();
    }

  private:
    // For example, SetHot(true) on a probe that is not framed flips IsNormal from true to false
    // and IsHot from false to true, and all three names are announced.
    void FireStates() {
        for (const char* state : {"IsNormal", "IsHot", "IsFramed"})
            StateChanged(state);
    }
    // A probe starts as a button in no state; MakeEdit is the only way IsEdit becomes true.
    bool FIsButton = true, FHot = false, FFramed = false, FChecked = false, FGrayed = false;
};

const TMetaClass& TStateProbe::StaticClass() {
    // The metaclass is built once, on first use, in a function-local static; its factory lets the
    // probe be created by class.
    static const TMetaClass meta = [] {
        TMetaClass m("TStateProbe", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TStateProbe(o); });
        // Each property has a getter and no setter, and is marked not stored.
        m.AddBool<TStateProbe>("IsButton", &TStateProbe::IsButton, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsEdit", &TStateProbe::IsEdit, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsNormal", &TStateProbe::IsNormal, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsHot", &TStateProbe::IsHot, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsFramed", &TStateProbe::IsFramed, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsChecked", &TStateProbe::IsChecked, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsGrayed", &TStateProbe::IsGrayed, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

struct StateStylesFixture : RecolourFixture {
    void SetUp() override {
        RecolourFixture::SetUp();
        // The clock is hooked after the base set-up; Now starts at 1000.
        SetClock([this] { return Now; });
        // The probe sits at 20..95 by 45..69, on the content area and below the header.
        Probe = AddChild<TStateProbe>(Form.get(), {20, 45, 75, 24});
    }
    void TearDown() override {
        RecolourFixture::TearDown();
        SetClock(nullptr);
    }
    // Returns the style's "background" rectangle, or null if it is missing; it uses EXPECT because
    // gtest's ASSERT needs a void function.
    TRectangle* Styled(const char* style) {
        Probe->SetStyleLookup(style);
        Probe->ApplyStyleLookup();
        Form->PaintTo(Shot); // attaches the style, which applies the normal state
        TRectangle* background = nullptr;
        EXPECT_TRUE(Probe->FindStyleResource("background", background));
        return background;
    }
    void Advance(double ms) {
        for (double done = 0; done < ms; done += TAnimation::TimerInterval) {
            Now += TAnimation::TimerInterval;
            TTimer::ProcessTimers();
        }
    }
    double Now = 1000;
    TStateProbe* Probe = nullptr;
};

} // namespace

// The sample at (57, 57) lies inside the probe; after the switch to dark, the hot colours change
// without any Advance.
TEST_F(StateStylesFixture, HotButtonTakesTheHotFillAndStrokeAndFramedThickensTheStroke) {
    TRectangle* background = Styled("vx.buttonbk.style");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->Fill()->Color(), 0xFFE1E1E1u); // normal: the button colour
    EXPECT_EQ(background->Stroke()->Color(), 0xFF646464u);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);

    Probe->SetHot(true);
    // Lets the transition to the hot state finish before the colours are read.
    Advance(300);
    EXPECT_EQ(background->Fill()->Color(), 0xFFE5F1FBu);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF62AAFFu);
    Form->PaintTo(Shot);
    EXPECT_TRUE(Near(Shot.Pixel(57, 57), 0xFFE5F1FB)) << std::hex << Shot.Pixel(57, 57);

    SwitchTo(TvxInterfaceColorType::icDark); // the hot state stays, in its dark values
    EXPECT_EQ(background->Fill()->Color(), 0xFF436AA2u);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF4B8CE9u);

    // Hot is cleared before framing, so only the framed state is set when the stroke is read.
    Probe->SetHot(false);
    Probe->SetFramed(true);
    Advance(300);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 2);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF3A6DCEu); // focused stroke
    Probe->SetFramed(false);
    Advance(300);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);
    // After unframing in the dark look, the fill returns to the dark normal button colour.
    EXPECT_EQ(background->Fill()->Color(), 0xFF2C2C2Cu);
}

TEST_F(StateStylesFixture, FocusedEditStrokesWithTheHighlightAtTwoPoints) {
    // The probe is made an edit before the style is applied, so IsEdit is already true when the
    // style attaches.
    Probe->MakeEdit();
    TRectangle* background = Styled("vx.edit.bk.style");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF646464u);
    EXPECT_EQ(background->Fill()->Color(), 0xFFF9F9F9u);

    Probe->SetFocus();
    ASSERT_TRUE(Probe->IsFocused());
    Advance(300);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF529AEFu);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 2);

    Probe->ResetFocus();
    Advance(300);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF646464u);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);
}

TEST_F(RecolourFixture, CheckBoxDrawsBoxTickAndTextFromThePaletteInBothLooks) {
    auto* box = AddChild<TCheckBox>(Form.get(), {60, 72, 120, 20});
    box->SetStyleLookup("vx.checkbox.style");
    box->SetText("Select All");
    struct TLook {
        TvxInterfaceColorType Color;
        TAlphaColor Fill, Tick, Text;
    };
    const TLook looks[] = {{TvxInterfaceColorType::icDark, 0xFF2C2C2C, 0xFFB9B9B9, 0xFFB9B9B9},
                           {TvxInterfaceColorType::icLight, 0xFFF9F9F9, 0xFF2A2A2A, 0xFF2A2A2A}};
    // The 14-point box sits centred in the 18 x 20 column; the tick fills it less 2 points a side.
    const TRect tickArea(60 + 4, 72 + 5, 60 + 14, 72 + 15);
    // Returns true as soon as any pixel in the tick area lies within 24 of the tick colour.
    auto tickShown = [&](TAlphaColor tick) {
        for (int y = tickArea.Top; y < tickArea.Bottom; ++y)
            for (int x = tickArea.Left; x < tickArea.Right; ++x)
                if (Near(Shot.Pixel(x, y), tick, 24)) return true;
        return false;
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Color == TvxInterfaceColorType::icDark ? "dark" : "light");
        SwitchTo(look.Color);
        // Unchecks first in each look, so the no-tick check holds even though the previous look
        // left the box checked.
        box->SetIsChecked(false);
        Form->PaintTo(Shot);
        // (63, 87) lies inside the box but outside the tick area, so it samples the box fill.
        EXPECT_TRUE(Near(Shot.Pixel(60 + 3, 72 + 15), look.Fill)) << std::hex << Shot.Pixel(63, 87);
        EXPECT_FALSE(tickShown(look.Tick));
        TText* text = nullptr;
        ASSERT_TRUE(box->FindStyleResource("text", text));
        EXPECT_EQ(text->TextSettings()->FontColor(), look.Text);

        box->SetIsChecked(true);
        Form->PaintTo(Shot);
        EXPECT_TRUE(tickShown(look.Tick));
    }
}

TEST_F(StateStylesFixture, CheckMarkAndGrayedSquareFollowTheirTriggers) {
    Probe->MakeEdit();
    Probe->SetStyleLookup("vx.checkbox.style");
    Probe->ApplyStyleLookup();
    TControl *mark = nullptr, *grayed = nullptr;
    ASSERT_TRUE(Probe->FindStyleResource("checkmark", mark));
    ASSERT_TRUE(Probe->FindStyleResource("grayed", grayed));
    // Opacity is read without Advance, both here and in the loop, so these triggers must take
    // effect at once.
    EXPECT_EQ(grayed->Opacity(), 0); // a new box is not grayed

    struct TStep {
        bool Checked, Grayed;
        float MarkOpacity, GrayedOpacity;
    };
    // The third step sets grayed with the box unchecked, and the last step clears grayed while
    // checking again.
    const TStep steps[] = {
        {true, false, 1, 0}, {false, false, 0, 0}, {false, true, 0, 1}, {true, false, 1, 0}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << "checked " << step.Checked << " grayed " << step.Grayed);
        Probe->SetChecked(step.Checked);
        Probe->SetGrayed(step.Grayed);
        EXPECT_EQ(mark->Opacity(), step.MarkOpacity);
        EXPECT_EQ(grayed->Opacity(), step.GrayedOpacity);
    }
}

namespace {

// The program's buttons on the whole book, in the dark look the program starts in.
struct KitButtonFixture : StateStylesFixture {
    void SetUp() override {
        StateStylesFixture::SetUp();
        // Kit buttons are set up after the probe fixture, and the look is switched to dark before
        // the button is added.
        InitializeButtons();
        SwitchTo(TvxInterfaceColorType::icDark);
        Button = AddChild<TvxButton>(Form.get(), {100, 45, 75, 24});
        Button->SetText("Export");
        Button->ApplyStyleLookup();
        // The first paint attaches the button's style, which Background then searches.
        Form->PaintTo(Shot);
    }
    void TearDown() override {
        StateStylesFixture::TearDown();
        // Frees deferred objects after the base tear-down has released the form.
        TFmxObject::FreeReleasedObjects();
    }
    // The button's "background" resource is a layout, which holds its own "background" rectangle;
    // a failure at either level returns null.
    TRectangle* Background() {
        TvxStyledLayout* layout = nullptr;
        TRectangle* background = nullptr;
        if (Button->FindStyleResource("background", layout))
            layout->FindStyleResource("background", background);
        return background;
    }
    TvxButton* Button = nullptr;
};

} // namespace

TEST_F(KitButtonFixture, HoveringFillsWithTheHotColoursAndLeavingRestoresThem) {
    TRectangle* background = Background();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->Fill()->Color(), 0xFF2C2C2Cu);
    EXPECT_EQ(background->Stroke()->Color(), TAlphaColors::Black);

    // (130, 50) lies inside the button's bounds of 100..175 by 45..69.
    Form->MouseMove(0, 130, 50);
    Advance(300);
    EXPECT_EQ(background->Fill()->Color(), 0xFF436AA2u);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF4B8CE9u);
    Form->PaintTo(Shot);
    EXPECT_TRUE(Near(Shot.Pixel(104, 64), 0xFF436AA2)) << std::hex << Shot.Pixel(104, 64);

    // (5, 95) lies outside both the button and the probe.
    Form->MouseMove(0, 5, 95);
    Advance(300);
    EXPECT_EQ(background->Fill()->Color(), 0xFF2C2C2Cu);
    EXPECT_EQ(background->Stroke()->Color(), TAlphaColors::Black);
}

TEST_F(KitButtonFixture, FocusedButtonIsFramedWithATwoPointHighlightStroke) {
    TRectangle* background = Background();
    ASSERT_TRUE(background);
    ASSERT_TRUE(Button->SetFocus());
    Advance(300);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 2);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF3A6DCEu);
}

TEST_F(KitButtonFixture, TabButtonFillsFollowNormalSelectedAndHotSelected) {
    // The tab spans 10..90 by 10..40; (50, 20) is inside it and (5, 95) is outside it.
    auto* tab = AddChild<TvxSpeedButton>(Form.get(), {10, 10, 80, 30});
    tab->SetStyleLookup("vx.tabbarbutton.3.style");
    tab->SetStaysSelected(true);
    tab->SetText("Export Profiles");
    tab->ApplyStyleLookup();
    Form->PaintTo(Shot);
    TRectangle* fill = nullptr;
    ASSERT_TRUE(tab->FindStyleResource("tab", fill));

    struct TStep {
        const char* What;
        bool Selected;
        TPointF Mouse;
        TAlphaColor Fill; // dark values
    };
    // With the tab unselected, hovering keeps the normal fill; the hot colour appears only
    // together with selection.
    const TStep steps[] = {
        {"normal", false, {5, 95}, 0xFF2C2C2C}, // vx.window.bk1.clr
        {"hot falls back to normal", false, {50, 20}, 0xFF2C2C2C},
        {"hot and selected", true, {50, 20}, 0xFF707070}, // vx.highlight.inactive.hot.clr
        {"selected", true, {5, 95}, 0xFF626262},          // vx.highlight.inactive.clr
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        tab->SetIsSelected(step.Selected);
        Form->MouseMove(0, step.Mouse.X, step.Mouse.Y);
        Advance(400);
        EXPECT_EQ(fill->Fill()->Color(), step.Fill) << std::hex << fill->Fill()->Color();
    }
}

TEST_F(RecolourFixture, PopupWindowStyleDrawsItsBackgroundInsideItsBorder) {
    // The popup layout spans 120..190 by 45..95; (155, 70) is its centre and (155, 47) lies 2
    // points below its top.
    AddLayout("vx.window.popup.style", TRectF(120, 45, 190, 95));
    struct TLook {
        TvxInterfaceColorType Color;
        TAlphaColor Background, Border;
    };
    const TLook looks[] = {{TvxInterfaceColorType::icDark, 0xFF363636, TAlphaColors::Black},
                           {TvxInterfaceColorType::icLight, 0xFFF0F0F0, 0xFF646464}};
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Color == TvxInterfaceColorType::icDark ? "dark" : "light");
        SwitchTo(look.Color);
        Form->PaintTo(Shot);
        EXPECT_TRUE(Near(Shot.Pixel(155, 70), look.Background)) << std::hex << Shot.Pixel(155, 70);
        // The border lies on the background's edge, 2 points inside the popup's bounds.
        EXPECT_TRUE(Near(Shot.Pixel(155, 47), look.Border, 24)) << std::hex << Shot.Pixel(155, 47);
    }
}

// A check box's focus frame: in the colour that marks a focused button and edit, in both looks, and
// two points clear of the box round its stroke, on a box as high as its text and on a list row's.
TEST_F(StateStylesFixture, CheckBoxFocusFrameStandsClearOfTheBoxInTheFocusColourOfButtonsAndEdits) {
    for (float height : {14.f, 22.f}) {
        SCOPED_TRACE(height);
        // The probe is 160 wide and, in turn, 14 and 22 points high.
        Probe->SetBounds(20, 40, 160, height);
        Probe->SetStyleLookup("vx.checkbox.style");
        Probe->ApplyStyleLookup();
        Form->PaintTo(Shot);
        TControl* box = nullptr;
        TRectangle* frame = nullptr;
        ASSERT_TRUE(Probe->FindStyleResource("background", box) &&
                    Probe->FindStyleResource("focusframe", frame));
        const TRectF b = box->AbsoluteRect(), f = frame->AbsoluteRect();
        // With a stroke of thickness 1, for example, the frame must stand at least 3 points
        // outside the box.
        const float clear = frame->Stroke()->Thickness() + 2;
        EXPECT_LE(f.Top, b.Top - clear);
        EXPECT_GE(f.Bottom, b.Bottom + clear);
        EXPECT_LE(f.Left, b.Left - clear);
        // The right edge is measured against the whole probe, not the box.
        EXPECT_GE(f.Right, Probe->AbsoluteRect().Right) << "round the text too";
        for (TvxInterfaceColorType look : {TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark}) {
            SwitchTo(look);
            const TAlphaColor focus = TvxStyleResource::GetColor("vx.button.stroke.clr", "focused");
            EXPECT_EQ(TvxStyleResource::GetColor("vx.edit.stroke.clr", "focused"), focus);
            // The frame's colour is read after SwitchTo with no repaint or Advance.
            EXPECT_EQ(frame->Stroke()->Color(), focus);
        }
    }
}
