/*
 * Tests for the standard controls: buttons, speed buttons, labels, check boxes and progress bars.
 * They check the built-in styles that give these controls a look without any style book, and a
 * program style book taking precedence over them. They also check how clicks, keys and timers
 * drive these controls, and how text settings the program set survive a new style copy. The
 * fixture forwards mouse and key input through the form and reads painted pixels, so most results
 * are seen through the form's own dispatch and painting.
 */
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.StdStyles.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

using namespace tk;
using vx::test::AddChild;

namespace {

struct StdCtrlsFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        Form->SetClientSize({300, 200});
    }
    // Adds a control of type T at the given bounds. The form owns it, and its parent is the given
    // one or else the form.
    template <class T> T* Add(float x, float y, float w, float h, TFmxObject* parent = nullptr) {
        return AddChild<T>(parent ? parent : Form.get(), {x, y, w, h}, Form.get());
    }
    // A full press and release at one point, as one mouse click.
    void Click(float x, float y) {
        Form->MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
        Form->MouseUp(TMouseButton::mbLeft, ssLeft, x, y);
    }
    TAlphaColor PixelAt(int x, int y) {
        TBitmap shot;
        Form->PaintTo(shot);
        return shot.Pixel(x, y);
    }
    // Forwards the key to the form and returns the key variable afterwards. A control that
    // consumes the key sets it to 0, so the return value shows whether anyone handled it.
    uint16_t Key(uint16_t key, char32_t ch = 0, TShiftState shift = 0) {
        Form->KeyDown(key, ch, shift);
        return key;
    }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
};

} // namespace

TEST_F(StdCtrlsFixture, StandardStylesGiveEachControlItsLookWithoutAStyleBook) {
    for (const char* name :
         {"buttonstyle", "speedbuttonstyle", "labelstyle", "checkboxstyle", "progressbarstyle", "editstyle",
          "hscrollbarstyle", "vscrollbarstyle", "listboxstyle", "listboxitemstyle", "tabcontrolstyle",
          "tabitemstyle", "popupstyle", "menuitemstyle"})
        EXPECT_TRUE(FindStandardStyle(name)) << name;
    // The name is looked up without regard to letter case.
    EXPECT_TRUE(FindStandardStyle("ButtonStyle")); // letter case ignored
    EXPECT_FALSE(FindStandardStyle("nosuchstyle"));

    auto* button = Add<TButton>(10, 10, 80, 22);
    button->SetText("OK");
    EXPECT_EQ(PixelAt(5, 20), 0xFFF0F0F0u);  // the form around it
    EXPECT_EQ(PixelAt(20, 14), 0xFFFDFDFDu); // the button's face
    ASSERT_TRUE(button->TextObject());
    EXPECT_EQ(button->TextObject()->Text(), "OK");

    // The hover colour shows in the very next paint, with no animation time in between.
    Form->MouseMove(0, 20, 14); // hover: the face turns blue at once
    EXPECT_EQ(PixelAt(20, 14), 0xFFE5F1FBu);
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 20, 14);
    EXPECT_EQ(PixelAt(20, 14), 0xFFCCE4F7u);
    Form->MouseUp(TMouseButton::mbLeft, ssLeft, 20, 14);
    Form->MouseLeave();
    EXPECT_EQ(PixelAt(20, 14), 0xFFFDFDFDu);
}

TEST_F(StdCtrlsFixture, AProgramStyleBookWinsOverTheStandardStyle) {
    auto book = std::make_unique<TStyleBook>(nullptr);
    book->LoadFromText(
        "object buttonstyle: TRectangle\n  StyleName = 'buttonstyle'\n  Fill.Color = xFF123456\n"
        "  Stroke.Kind = None\nend\n");
    Form->SetStyleBook(book.get());
    Add<TButton>(10, 10, 80, 22);
    EXPECT_EQ(PixelAt(20, 14), 0xFF123456u);
    // Freeing the book removes its styles from the pool, so the button falls back to the standard
    // face on the next paint.
    book.reset(); // its styles leave the pool too
    EXPECT_EQ(PixelAt(20, 14), 0xFFFDFDFDu);
}

TEST_F(StdCtrlsFixture, ButtonClickSetsTheFormsModalResultAfterOnClick) {
    auto* button = Add<TButton>(10, 10, 80, 22);
    button->SetModalResult(mrOk);
    TModalResult seenInHandler = -1;
    // Records the modal result as the handler sees it, to prove it is assigned only after OnClick
    // returns.
    button->OnClick = [&](TFmxObject*) { seenInHandler = Form->ModalResult(); };
    Click(20, 20);
    EXPECT_EQ(seenInHandler, mrNone);
    EXPECT_EQ(Form->ModalResult(), mrOk);
    // A plain button is not left pressed after the release.
    EXPECT_FALSE(button->IsPressed()); // a plain button is pressed only while held

    Form->SetModalResult(mrNone);
    // A click at a point outside the button reaches no button and leaves the modal result
    // unchanged.
    Click(200, 150); // outside: nothing
    EXPECT_EQ(Form->ModalResult(), mrNone);
}

TEST_F(StdCtrlsFixture, ReturnAndEscapeClickTheDefaultAndCancelButtonsOfTheVisiblePage) {
    auto* page1 = Add<TLayout>(0, 0, 300, 100);
    auto* page2 = Add<TLayout>(0, 100, 300, 100);
    auto* ok1 = Add<TButton>(10, 10, 80, 22, page1);
    auto* ok2 = Add<TButton>(10, 10, 80, 22, page2);
    auto* cancel = Add<TButton>(100, 10, 80, 22, page2);
    ok1->SetDefault(true);
    ok2->SetDefault(true);
    cancel->SetCancel(true);
    std::vector<std::string> clicks;
    ok1->OnClick = [&](TFmxObject*) { clicks.push_back("ok1"); };
    ok2->OnClick = [&](TFmxObject*) { clicks.push_back("ok2"); };
    cancel->OnClick = [&](TFmxObject*) { clicks.push_back("cancel"); };
    // With page1 hidden, only page2's default button may answer Return, even though ok1 is also
    // marked default.
    page1->SetVisible(false); // a page that is not current is hidden

    // Return clicks ok2 and Escape clicks cancel, and both keys come back as 0.
    EXPECT_EQ(Key(vk::Return), 0); // consumed
    EXPECT_EQ(Key(vk::Escape), 0);
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok2", "cancel"}));

    page2->SetEnabled(false);
    // With its page disabled, no button answers, so the key comes back unchanged and no click is
    // added.
    EXPECT_EQ(Key(vk::Return), vk::Return); // nobody answers a disabled page
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(StdCtrlsFixture, AFocusedButtonClicksOnReturnOrSpaceButNotWithModifiers) {
    auto* button = Add<TButton>(10, 10, 80, 22);
    int clicks = 0;
    button->OnClick = [&](TFmxObject*) { ++clicks; };
    ASSERT_TRUE(button->SetFocus());
    // Return and a plain space each click the focused button. Space with Ctrl does nothing, so the
    // count is 2.
    Key(vk::Return);
    Key(vk::Space, U' ');
    Key(vk::Space, U' ', ssCtrl);
    EXPECT_EQ(clicks, 2);

    auto* speed = Add<TSpeedButton>(100, 10, 30, 22);
    EXPECT_FALSE(speed->SetFocus()); // speed buttons never take the focus
    // Clicking a speed button does not take the focus from the button that has it.
    Click(110, 20);
    EXPECT_TRUE(button->IsFocused());
}

TEST_F(StdCtrlsFixture, StaysPressedButtonsOfAGroupKeepExactlyOnePressed) {
    TSpeedButton* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = Add<TSpeedButton>(10 + 40 * float(i), 10, 30, 22);
        b[i]->SetStaysPressed(true);
        b[i]->SetGroupName("tabs");
    }
    auto* loner = Add<TSpeedButton>(200, 10, 30, 22);
    loner->SetStaysPressed(true);
    auto* otherGroup = Add<TSpeedButton>(240, 10, 30, 22);
    otherGroup->SetStaysPressed(true);
    otherGroup->SetGroupName("other");
    // A button in another group stays pressed while the "tabs" group changes.
    otherGroup->SetIsPressed(true);

    b[0]->SetIsPressed(true);
    // Pressing b[1] releases b[0], because within a group at most one button stays pressed.
    Click(60, 20); // b[1]
    EXPECT_FALSE(b[0]->IsPressed());
    EXPECT_TRUE(b[1]->IsPressed());
    Click(60, 20); // clicking the pressed one keeps it
    EXPECT_TRUE(b[1]->IsPressed());
    EXPECT_TRUE(otherGroup->IsPressed());

    // A button with no group name toggles on each click.
    Click(210, 20); // no group: it toggles
    EXPECT_TRUE(loner->IsPressed());
    Click(210, 20);
    EXPECT_FALSE(loner->IsPressed());

    // The pressed look shows while pressed, also without the mouse.
    EXPECT_EQ(PixelAt(55, 14), 0xFFCCE4F7u);
    // The alpha byte of 0xFF shows the reading is opaque, so the next comparison reads the form
    // through b[0]'s transparent face.
    EXPECT_EQ(PixelAt(15, 14) >> 24, 0xFFu);
    EXPECT_EQ(PixelAt(15, 14), 0xFFF0F0F0u); // b[0]: transparent face over the form
}

TEST_F(StdCtrlsFixture, ReleasedGroupMemberStopsListening) {
    auto* a = Add<TSpeedButton>(10, 10, 30, 22);
    auto* b = Add<TSpeedButton>(50, 10, 30, 22);
    for (TSpeedButton* s : {a, b}) {
        s->SetStaysPressed(true);
        s->SetGroupName("g");
    }
    a->SetIsPressed(true);
    // Deleting a must also remove it from group "g". Otherwise pressing b would reach the freed
    // button to release it.
    delete a;
    b->SetIsPressed(true); // must not reach the freed button
    EXPECT_TRUE(b->IsPressed());
}

TEST_F(StdCtrlsFixture, RepeatClickFiresWhileHeld) {
    double now = 1000;
    // The test clock returns `now`, so timers fire only when the test moves time and calls
    // ProcessTimers.
    SetClock([&] { return now; });
    auto* button = Add<TButton>(10, 10, 80, 22);
    button->SetRepeatClick(true);
    int clicks = 0;
    button->OnClick = [&](TFmxObject*) { ++clicks; };
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 20, 20);
    // Just short of RepeatDelay, no repeat has fired yet.
    now += TCustomButton::RepeatDelay - 10;
    TTimer::ProcessTimers();
    EXPECT_EQ(clicks, 0);
    // 10 ms past the delay the first repeat fires, and one RepeatInterval later the second, giving
    // 2 clicks.
    now += 20;
    TTimer::ProcessTimers();
    now += TCustomButton::RepeatInterval + 1;
    TTimer::ProcessTimers();
    EXPECT_EQ(clicks, 2);
    Form->MouseUp(TMouseButton::mbLeft, ssLeft, 20, 20);
    // The release adds one click, and afterwards the repeat timer stops, so later time adds none.
    EXPECT_EQ(clicks, 3); // the release is a click as well
    now += 1000;
    TTimer::ProcessTimers();
    EXPECT_EQ(clicks, 3);
    SetClock(nullptr);
}

TEST_F(StdCtrlsFixture, AutoSizedLabelFitsItsTextAndAZeroSizedOneFitsBeforePainting) {
    auto* label = Add<TLabel>(10, 10, 0, 0);
    label->SetText("Profiles");
    // A label without AutoSize keeps its 0x0 bounds whatever its text.
    EXPECT_EQ(label->Width(), 0); // no AutoSize yet
    label->SetAutoSize(true);
    const float shortWidth = label->Width();
    EXPECT_GT(shortWidth, 20);
    EXPECT_GT(label->Height(), 8);
    label->SetText("Profiles on this computer");
    EXPECT_GT(label->Width(), shortWidth * 2);
    label->TextSettings()->Font()->SetSize(24);
    EXPECT_GT(label->Height(), 24);
    // Even though the point lies inside the label, nothing is hit there.
    EXPECT_EQ(Form->ObjectAtPoint({12, 12}), nullptr); // labels never take the mouse

    // Loading defers the fit to the first paint preparation.
    auto* loaded = new TLabel(Form.get());
    // Between BeginLoading and EndLoading, the fit is deferred and the explicit 0x0 bounds stand
    // until the paint below.
    loaded->BeginLoading();
    loaded->SetAutoSize(true);
    loaded->SetText("Later");
    loaded->SetBounds(0, 0, 0, 0);
    loaded->SetParent(Form.get());
    loaded->EndLoading();
    TBitmap shot;
    Form->PaintTo(shot);
    EXPECT_GT(loaded->Width(), 10);
}

TEST_F(StdCtrlsFixture, WrappedLabelKeepsItsWidthAndGrowsInHeight) {
    auto* label = Add<TLabel>(0, 0, 60, 10);
    label->TextSettings()->SetWordWrap(true);
    label->SetAutoSize(true);
    label->SetText("one two three four five six");
    // With word wrap on, AutoSize keeps the given width of 60 and fits the height to the wrapped
    // lines.
    EXPECT_EQ(label->Width(), 60);
    EXPECT_GT(label->Height(), 30);
}

TEST_F(StdCtrlsFixture, TextSettingsComeFromTheStyleUntilTheProgramSetsThem) {
    auto* label = Add<TLabel>(0, 0, 100, 20);
    label->SetText("x");
    // Applies the style now, so the settings copied from its text part can be checked right away.
    label->ApplyStyleLookup();
    ASSERT_TRUE(label->TextObject());
    EXPECT_EQ(label->TextSettings()->HorzAlign(), TTextAlign::Leading); // copied from the style
    EXPECT_EQ(label->TextSettings()->FontColor(), 0xFF000000u);
    label->TextSettings()->SetFontColor(0xFFFF0000);
    EXPECT_EQ(label->TextObject()->TextSettings()->FontColor(), 0xFFFF0000u);
    // Marks the style for a new lookup. The fresh copy must keep the font colour the program set.
    label->NeedStyleLookup(); // a new style copy keeps the program's settings
    label->ApplyStyleLookup();
    EXPECT_EQ(label->TextObject()->TextSettings()->FontColor(), 0xFFFF0000u);
    // The text part itself offers its settings through the ITextSettings interface.
    EXPECT_TRUE(dynamic_cast<ITextSettings*>(label->TextObject())); // TText offers its settings
}

TEST_F(StdCtrlsFixture, SettingsTheProgramChangedOverrideTheStylesOneByOne) {
    TStyleBook book(nullptr);
    // Builds a one-style book whose text part has the given font colour and size 14. That lets the
    // test swap the style's colour while keeping the name.
    const auto styleOfColour = [](const char* colour) {
        return std::string(
                   "object s: TLayout\n  StyleName = 'tinted'\n  object text: TText\n    StyleName = 'text'\n"
                   "    Align = Client\n    TextSettings.FontColor = ") +
               colour + "\n    TextSettings.Font.Size = 14\n  end\nend\n";
    };
    book.LoadFromText(styleOfColour("xFFB9B9B9"));
    Form->SetStyleBook(&book);
    // Set before any style, as a layout sets them.
    auto* label = Add<TLabel>(0, 0, 100, 20);
    // The program sets word wrap and font size 18 before any style is applied. The font colour is
    // left to the style.
    label->TextSettings()->SetWordWrap(true);
    label->TextSettings()->Font()->SetSize(18);
    label->SetStyleLookup("tinted");
    label->ApplyStyleLookup();
    const TTextSettings& shown = *label->TextObject()->TextSettings();
    // The colour comes from the style, while word wrap and size 18 come from the program and
    // override the style's size 14.
    EXPECT_EQ(shown.FontColor(), 0xFFB9B9B9u) << "the style's colour";
    EXPECT_TRUE(shown.WordWrap());
    EXPECT_EQ(shown.Font()->Size(), 18);

    // A new look of the style: its colour comes through, the program's settings stay.
    book.LoadFromText(styleOfColour("xFF2A2A2A"));
    label->NeedStyleLookup();
    label->ApplyStyleLookup();
    EXPECT_EQ(label->TextObject()->TextSettings()->FontColor(), 0xFF2A2A2Au);
    EXPECT_TRUE(label->TextObject()->TextSettings()->WordWrap());
    EXPECT_EQ(label->TextObject()->TextSettings()->Font()->Size(), 18);
    Form->SetStyleBook(nullptr);
}

namespace {

class TQuietCheckBox : public TCheckBox {
  public:
    using TCheckBox::TCheckBox;
    // Sets the checked state through the field setter, which the test shows leaves OnChange
    // silent.
    void SetQuietly(bool v) { SetIsCheckedField(v); }
};

} // namespace

TEST_F(StdCtrlsFixture, CheckBoxTogglesByClickAndSpaceAndReportsRealChangesOnly) {
    auto* box = Add<TQuietCheckBox>(10, 10, 120, 19);
    box->SetText("Include settings");
    int changes = 0;
    box->OnChange = [&](TFmxObject*) { ++changes; };
    // The click both checks the box and gives it the focus, which lets the space key below reach
    // it.
    Click(15, 18);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(box->IsFocused());
    Key(vk::Space, U' ');
    EXPECT_FALSE(box->IsChecked());
    box->SetIsChecked(false); // no change, no event
    // Click and space fired one event each. Setting the unchanged value fired none.
    EXPECT_EQ(changes, 2);
    box->SetQuietly(true);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(dynamic_cast<IIsChecked*>(box)->GetIsChecked());

    // The tick shows exactly while checked (dark stroke inside the white box).
    auto darkPixelsInBox = [&] {
        TBitmap shot;
        Form->PaintTo(shot);
        int dark = 0;
        for (int y = 15; y < 25; ++y)
            for (int x = 14; x < 22; ++x)
                if ((shot.Pixel(x, y) & 0xFF) < 0x80) ++dark;
        return dark;
    };
    EXPECT_GT(darkPixelsInBox(), 3);
    box->SetIsChecked(false);
    EXPECT_EQ(darkPixelsInBox(), 0);
}

TEST_F(StdCtrlsFixture, ProgressIndicatorCoversTheValuesShareOfTheTrack) {
    // The track is 102 wide less 1 of padding on each side, leaving 100 for the indicator.
    auto* bar = Add<TProgressBar>(10, 10, 102, 20); // track 102 less padding 1: 100 wide
    bar->ApplyStyleLookup();
    TControl* indicator = dynamic_cast<TControl*>(bar->FindStyleResource("hindicator"));
    ASSERT_TRUE(indicator);
    struct TCase {
        float Min, Max, Value, Width;
    };
    const TCase cases[] = {{0, 100, 0, 0},  {0, 100, 25, 25},   {0, 100, 100, 100}, {0, 100, 150, 100},
                           {0, 100, -5, 0}, {50, 150, 100, 50}, {10, 10, 10, 0},    {10, 5, 7, 0}};
    for (const TCase& c : cases) {
        bar->SetMin(c.Min);
        bar->SetMax(c.Max);
        bar->SetValue(c.Value);
        EXPECT_NEAR(indicator->Width(), c.Width, 1e-3) << c.Min << ".." << c.Max << " at " << c.Value;
        EXPECT_FALSE(std::isnan(bar->Fraction()));
    }
    // After setting the value 50 first, reapplying the range 0..100 gives a half-filled track: the
    // indicator at x 30 and the track beyond it at 100.
    bar->SetValue(50);
    bar->SetMin(0);
    bar->SetMax(100);
    EXPECT_EQ(PixelAt(30, 20), 0xFF06B025u);
    EXPECT_EQ(PixelAt(100, 20), 0xFFE6E6E6u);

    bar->SetOrientation(TOrientation::Vertical);
    bar->SetBounds(10, 10, 20, 102);
    bar->ApplyStyleLookup();
    auto* vertical = dynamic_cast<TControl*>(bar->FindStyleResource("vindicator"));
    ASSERT_TRUE(vertical);
    EXPECT_NEAR(vertical->Height(), 50, 1e-3);
    // A vertical indicator grows up from the bottom. Its top is padding 1 + 100 - 50 = 51.
    EXPECT_NEAR(vertical->Position()->Y(), 51, 1e-3); // grows from the bottom
}

TEST_F(StdCtrlsFixture, EveryStandardStyledClassFindsItsStandardStyle) {
    // Each class the toolkit registers that takes a style gets one with no style book at all.
    for (const char* name :
         {"TButton", "TSpeedButton", "TCustomButton", "TLabel", "TCheckBox", "TProgressBar", "TScrollBar",
          "TScrollBox", "TListBox", "TListBoxItem", "TTabControl", "TPopup", "TMenuItem", "TPanel"}) {
        const TMetaClass* meta = FindFmxClass(name);
        ASSERT_TRUE(meta) << name;
        // Each name is created through its registered metaclass, so the test reaches the classes
        // the way a layout reader would.
        auto* control = dynamic_cast<TStyledControl*>(meta->Create(Form.get()));
        ASSERT_TRUE(control) << name;
        control->SetParent(Form.get());
        control->ApplyStyleLookup();
        // ResourceLink is set only when a style was found. The message names the default lookup
        // that failed.
        EXPECT_TRUE(control->ResourceLink())
            << name << " has no style \"" << control->GetDefaultStyleLookupName() << "\"";
        delete control;
    }
}
