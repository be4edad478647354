/*
 * Checks the kit's style book once its palette, plain and selector sections are loaded: which
 * named parts each style holds and where they sit, their design sizes and margins, which palette
 * resource each part's selectors read, and which animations thicken strokes. The later fixtures
 * put styled layouts, labels, a check box and a state probe on a form. They switch the interface
 * colour, paint the form to a bitmap and compare pixels and font colours in both looks. The state
 * tests run on a fake clock, so triggered animations finish in a fixed number of steps. Each
 * fixture registers the needed classes and then loads the book in SetUp.
 */
#include "uikit/VX.StyleBook.FMX.h"

#include "StyleBookTestSupport.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.Messages.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// The sections that every fixture loads into its book, in this order.
constexpr TvxStyleBookSection LoadableSections[] = {TvxStyleBookSection::Palette, TvxStyleBookSection::Plain,
                                                    TvxStyleBookSection::Selectors};

// Registers the toolkit, layout, interface colour, resource object and selector classes, so that
// the book's objects can be created when it loads; every fixture calls this before loading.
void InitializeBookClasses() {
    InitializeToolkit();
    InitializeLayouts();
    InitializeInterfaceColor();
    InitializeStyleResourceObject();
    InitializeStyleResourceSelector();
}

struct SelectorStylesFixture : ::testing::Test {
    void SetUp() override {
        InitializeBookClasses();
        LoadStyleBook(Book, LoadableSections);
    }
    // Records a failure that names the style when it is absent, but still returns nullptr, so
    // callers must check the result themselves.
    TFmxObject* Style(const char* name) {
        TFmxObject* style = Book.FindStyle(name);
        EXPECT_TRUE(style) << name;
        return style;
    }
    // Has no owner; each test gets its own book, filled in SetUp.
    TStyleBook Book{nullptr};
};

// The resource that the part's selector for `property` reads, empty without one.
std::string ResourceOf(TFmxObject* part, const std::string& property) {
    // A missing part gives a distinct text, so comparing it with an expected resource name fails
    // instead of silently matching.
    if (!part) return "(no part)";
    // Only direct children are searched, and the first selector bound to the property wins.
    for (TFmxObject* child : part->Children())
        if (auto* selector = dynamic_cast<TvxStyleResourceSelector*>(child))
            if (selector->PropertyName() == property) return selector->StyleLookup();
    return "";
}

} // namespace

TEST_F(SelectorStylesFixture, NamedPartsSitInPlace) {
    const TStylePart parts[] = {
        {"vx.buttonbk.style", "background", nullptr, "TRectangle"},
        {"vx.checkbox.style", "checklayout", nullptr, "TLayout"},
        {"vx.checkbox.style", "background", "checklayout", "TvxStyledLayout"},
        {"vx.checkbox.style", "checkmark", "background", "TvxStyledLayout"},
        {"vx.checkbox.style", "grayed", "background", "TRectangle"},
        {"vx.checkbox.style", "textlayout", nullptr, "TLayout"},
        {"vx.checkbox.style", "text", "textlayout", "TText"},
        {"vx.checkbox.bk.style", "background", nullptr, "TRectangle"},
        {"vx.edit.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.edit.style", "foreground", nullptr, "TBrushObject"},
        {"vx.edit.style", "selection", nullptr, "TBrushObject"},
        {"vx.edit.style", "content", nullptr, "TLayout"},
        {"vx.edit.style", "buttons", nullptr, "TLayout"},
        {"vx.edit.style", "textprompt", "content", "TText"},
        {"vx.edit.bk.style", "background", nullptr, "TRectangle"},
        {"vx.label.style", "text", nullptr, "TText"},
        {"vx.label.semibold.style", "text", nullptr, "TText"},
        {"vx.headercolumn.style", "background", nullptr, "TRectangle"},
        {"vx.headercolumn.style", "text", "background", "TText"},
        {"vx.headercolumn.style", "Sorting", nullptr, "TLayout"},
        {"vx.headercolumn.style", "arrow", "Sorting", "TPath"},
        {"vx.headercolumn.style", "Rotation", "arrow", "TFloatAnimation"},
        {"vx.listbox.popup.style", "brushes", nullptr, "TLayout"},
        {"vx.listbox.popup.style", "foreground.selection", "brushes", "TBrushObject"},
        {"vx.listbox.popup.style", "foreground.selection.inactive", "brushes", "TBrushObject"},
        {"vx.listbox.popup.style", "foreground", "brushes", "TBrushObject"},
        {"vx.listbox.popup.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.listbox.popup.style", "vscrollbar", "background", "TScrollBar"},
        {"vx.listbox.popup.style", "hscrollbar", "background", "TScrollBar"},
        {"vx.window.bk1.style", "background", nullptr, "TRectangle"},
        {"vx.window.bk2.style", "background", nullptr, "TRectangle"},
        {"vx.border.style", "fill", nullptr, "TRectangle"},
        {"vx.buttonbar.style", "background", nullptr, "TRectangle"},
        {"vx.buttonbar.style", "topline", "background", "TvxStyledLayout"},
        {"vx.tabbar.3.style", "background", nullptr, "TRectangle"},
        {"vx.tabbar.3.style", "divider", nullptr, "TRectangle"},
        {"vx.tabbarbutton.3.style", "background", nullptr, "TLayout"},
        {"vx.tabbarbutton.3.style", "separator", "background", "TRectangle"},
        {"vx.tabbarbutton.3.style", "dividerblack", "background", "TRectangle"},
    };
    // Each entry names the style, the part, the part it must sit in (nullptr for the style root)
    // and its class; CheckPart does the check.
    for (const TStylePart& part : parts) {
        SCOPED_TRACE(std::string(part.Style) + " " + part.Part);
        CheckPart(Book, part);
    }
    // Each path is a style and a part joined by a slash, paired with the style that the part's own
    // lookup must name.
    const std::pair<const char*, const char*> lookups[] = {
        {"vx.checkbox.style/background", "vx.checkbox.bk.style"},
        {"vx.checkbox.style/checkmark", "vx.checkmark.style"},
        {"vx.edit.style/background", "vx.edit.bk.style"},
        {"vx.listbox.popup.style/background", "vx.window.bk1.style"},
        {"vx.buttonbar.style/topline", "vx.border.style"},
    };
    for (const auto& [path, lookup] : lookups) {
        const std::string p = path;
        // Splits at the first slash, so "vx.edit.style/background" gives the style "vx.edit.style"
        // and the part "background".
        const size_t slash = p.find('/');
        TFmxObject* style = Style(p.substr(0, slash).c_str());
        ASSERT_TRUE(style);
        EXPECT_EQ(StyleLookupOf(style->FindStyleResource(p.substr(slash + 1))), lookup) << path;
    }
}

TEST_F(SelectorStylesFixture, DesignSizesAndMargins) {
    struct TSizeCase {
        const char* Style;
        const char* Part; // nullptr: the style's root
        float Width, Height;
    };
    const TSizeCase sizes[] = {
        {"vx.checkbox.style", nullptr, 120, 20},
        {"vx.checkbox.style", "checklayout", 18, 20},
        {"vx.checkbox.style", "background", 14, 14},
        {"vx.checkbox.style", "checkmark", 10, 10},
        {"vx.checkbox.style", "grayed", 8, 8},
        {"vx.checkbox.bk.style", nullptr, 16, 16},
        {"vx.checkmark.style", nullptr, 11, 11},
        {"vx.edit.style", nullptr, 100, 22},
        {"vx.headercolumn.style", nullptr, 73, 26},
        {"vx.headercolumn.style", "arrow", 8, 4.57f},
        {"vx.border.style", nullptr, 50, 1},
        {"vx.tabbar.3.style", nullptr, 107, 30},
        {"vx.tabbarbutton.3.style", nullptr, 80, 30},
    };
    // A case without a part measures the style root itself; the case stops if the object found is
    // not a control.
    for (const TSizeCase& c : sizes) {
        SCOPED_TRACE(std::string(c.Style) + " " + (c.Part ? c.Part : "root"));
        TFmxObject* style = Style(c.Style);
        ASSERT_TRUE(style);
        auto* control = dynamic_cast<TControl*>(c.Part ? style->FindStyleResource(c.Part) : style);
        ASSERT_TRUE(control);
        EXPECT_FLOAT_EQ(control->Width(), c.Width);
        EXPECT_FLOAT_EQ(control->Height(), c.Height);
    }
    struct TMarginCase {
        const char* Style;
        const char* Part;
        TRectF Margins; // left, top, right, bottom
    };
    // Here TRectF holds four margins rather than a rectangle; for the checkbox text only the left
    // margin of 3 is set.
    const TMarginCase margins[] = {
        {"vx.checkbox.style", "checkmark", TRectF(2, 2, 2, 2)},
        {"vx.checkbox.style", "grayed", TRectF(3, 3, 3, 3)},
        {"vx.checkbox.style", "text", TRectF(3, 0, 0, 0)},
        {"vx.edit.style", "content", TRectF(4, 3, 3, 3)},
        {"vx.headercolumn.style", "text", TRectF(4, 2, 4, 2)},
        {"vx.listbox.popup.style", "background", TRectF(2, 2, 2, 2)},
        {"vx.tabbarbutton.3.style", "tab", TRectF(0, 0, 0, 2)},
    };
    for (const TMarginCase& c : margins) {
        auto* control = dynamic_cast<TControl*>(Style(c.Style)->FindStyleResource(c.Part));
        ASSERT_TRUE(control) << c.Style << " " << c.Part;
        EXPECT_EQ(control->Margins()->Rect(), c.Margins) << c.Style << " " << c.Part;
    }
    // Single values outside the tables above: the width of the edit's button area, the width of
    // the sort column and the semibold font size.
    auto* buttons = dynamic_cast<TControl*>(Style("vx.edit.style")->FindStyleResource("buttons"));
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->Width(), 50);
    auto* sorting = dynamic_cast<TControl*>(Style("vx.headercolumn.style")->FindStyleResource("Sorting"));
    ASSERT_TRUE(sorting);
    EXPECT_EQ(sorting->Width(), 8);
    auto* semibold = dynamic_cast<TText*>(Style("vx.label.semibold.style")->FindStyleResource("text"));
    ASSERT_TRUE(semibold);
    EXPECT_EQ(semibold->TextSettings()->Font()->Size(), 14);
}

TEST_F(SelectorStylesFixture, ShapesReadTheirColoursFromThePalette) {
    struct TColourCase {
        const char* Style;
        const char* Part;
        const char* Property;
        const char* Resource;
    };
    const TColourCase cases[] = {
        {"vx.buttonbk.style", "background", "Fill", "vx.button.fill.clr"},
        {"vx.buttonbk.style", "background", "Stroke", "vx.button.stroke.clr"},
        {"vx.checkbox.bk.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.checkbox.bk.style", "background", "Stroke", "vx.edit.stroke.clr"},
        {"vx.checkbox.style", "text", "TextSettings.FontColor", "vx.window.text.clr"},
        {"vx.edit.bk.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.edit.bk.style", "background", "Stroke", "vx.edit.stroke.clr"},
        {"vx.edit.style", "foreground", "Brush", "vx.window.text.clr"},
        {"vx.edit.style", "selection", "Brush", "vx.highlight.clr"},
        {"vx.label.style", "text", "TextSettings.FontColor", "vx.window.text.clr"},
        {"vx.label.semibold.style", "text", "TextSettings.FontColor", "vx.window.text.semibold.clr"},
        {"vx.headercolumn.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.headercolumn.style", "background", "Stroke", "vx.headercolumn.stroke.clr"},
        {"vx.headercolumn.style", "text", "TextSettings.FontColor", "vx.window.text.clr"},
        {"vx.listbox.popup.style", "foreground.selection", "Brush", "vx.highlight.text.clr"},
        {"vx.listbox.popup.style", "foreground.selection.inactive", "Brush", "vx.highlight.text.clr"},
        {"vx.listbox.popup.style", "foreground", "Brush", "vx.window.text.clr"},
        {"vx.window.bk1.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.window.bk2.style", "background", "Fill", "vx.window.bk2.clr"},
        {"vx.border.style", "fill", "Fill", "vx.border.clr"},
        {"vx.buttonbar.style", "background", "Fill", "vx.window.bk2.clr"},
        {"vx.tabbar.3.style", "background", "Fill", "vx.window.bk2.clr"},
        {"vx.tabbar.3.style", "divider", "Fill", "vx.highlight.inactive.clr"},
        {"vx.tabbar.3.style", "divider", "Stroke", "vx.border.bl.clr"},
        {"vx.tabbarbutton.3.style", "tab", "Fill", "vx.tabbarbutton.3.fill.clr"},
        {"vx.tabbarbutton.3.style", "separator", "Fill", "vx.window.bk0.clr"},
    };
    // Reads the selector under each part, not the part's current colour, so the binding to the
    // palette is checked whatever look is active.
    for (const TColourCase& c : cases) {
        TFmxObject* style = Style(c.Style);
        ASSERT_TRUE(style);
        EXPECT_EQ(ResourceOf(style->FindStyleResource(c.Part), c.Property), c.Resource)
            << c.Style << " " << c.Part << " " << c.Property;
    }
    // The checkmark style carries its Fill selector on its root, so the root is passed in place of
    // a named part.
    EXPECT_EQ(ResourceOf(Style("vx.checkmark.style"), "Fill"), "vx.toolbutton.text.clr");
}

TEST_F(SelectorStylesFixture, FramedAndFocusedStrokesThickenToTwo) {
    for (const auto& [style, trigger] : {std::pair{"vx.buttonbk.style", "IsFramed=true"},
                                         std::pair{"vx.edit.bk.style", "IsFocused=true"}}) {
        SCOPED_TRACE(style);
        TFmxObject* background = Style(style)->FindStyleResource("background");
        ASSERT_TRUE(background);
        TFloatAnimation* framed = nullptr;
        // Looks only at direct children for a float animation named framed; if several match, the
        // last one wins.
        for (TFmxObject* child : background->Children())
            if (auto* a = dynamic_cast<TFloatAnimation*>(child); a && child->Name() == "framed") framed = a;
        ASSERT_TRUE(framed);
        // Both styles share one animation, stroke thickness going from 1 to 2, and differ only in
        // the trigger that starts it.
        EXPECT_EQ(framed->PropertyName(), "Stroke.Thickness");
        EXPECT_EQ(framed->StartValue(), 1);
        EXPECT_EQ(framed->StopValue(), 2);
        EXPECT_EQ(framed->Trigger(), trigger);
    }
}

namespace {

// Compares each 8-bit channel, alpha included, on its own: 0xFF363636 against 0xFF3A3A3A differs
// by 4 in each colour channel and passes at the default tolerance of 6.
bool Near(TAlphaColor a, TAlphaColor b, int tolerance = 6) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// A small window in the program's arrangement: header, content, text and title on the kit's styles.
struct RecolourFixture : ::testing::Test {
    void SetUp() override {
        InitializeBookClasses();
        LoadStyleBook(Book, LoadableSections);
        // The book is attached before any control is added, so the controls' style lookups resolve
        // against it.
        Form->SetStyleBook(&Book);
        Form->SetClientSize({200, 100});
        // The header fills the top 40 points and the content fills the rest of the 200 x 100
        // client area; both labels span x 10 to 190, so the sample pixels (195, 5) and (195, 95)
        // show only the two backgrounds.
        Header = AddLayout("vx.window.bk1.style", TRectF(0, 0, 200, 40));
        Content = AddLayout("vx.window.bk2.style", TRectF(0, 40, 200, 100));
        Text = AddLabel("vx.label.style", TRectF(10, 50, 190, 70));
        Title = AddLabel("vx.label.semibold.style", TRectF(10, 10, 190, 30));
    }
    void TearDown() override {
        // The form is destroyed before the colour goes back to light, so the closing recolour
        // message reaches no control of this test, and later tests start in the light look.
        Form.reset();
        SwitchTo(TvxInterfaceColorType::icLight);
    }
    TvxStyledLayout* AddLayout(const char* style, const TRectF& r) {
        auto* layout = new TvxStyledLayout(Form.get());
        layout->SetParent(Form.get());
        layout->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        layout->SetStyleLookup(style);
        return layout;
    }
    TLabel* AddLabel(const char* style, const TRectF& r) {
        auto* label = new TLabel(Form.get());
        label->SetParent(Form.get());
        label->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        label->SetStyleLookup(style);
        label->SetText("Profiles");
        return label;
    }
    // As the main window does: the colour, then the message that every style resource follows.
    static void SwitchTo(TvxInterfaceColorType color) {
        // The tests read colours as soon as this returns, so they rely on the message being
        // handled while it is sent.
        SetInterfaceColor(color);
        TMessageManager::DefaultManager().SendMessage(nullptr, new TvxInterfaceColorChangedMessage());
    }
    static TAlphaColor FontColorOf(TLabel* label) {
        TText* text = nullptr;
        // Gives 0 when the label has no text resource; every expected colour is opaque and
        // nonzero, so a missing resource fails the comparison.
        return label->FindStyleResource("text", text) ? text->TextSettings()->FontColor() : 0;
    }
    TStyleBook Book{nullptr};
    // Made anew for each test; the controls are created with the form as owner and are not deleted
    // anywhere else.
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TvxStyledLayout *Header = nullptr, *Content = nullptr;
    TLabel *Text = nullptr, *Title = nullptr;
    // One bitmap reused by every PaintTo; each paint replaces its contents.
    TBitmap Shot;
};

} // namespace

TEST_F(RecolourFixture, DarkAndLightRecolourTheWholeWindowInOnePass) {
    struct TLook {
        TvxInterfaceColorType Color;
        TAlphaColor Content, Header, Text, Title;
    };
    // Dark, then light, then dark again, so both directions of the switch are covered and the
    // second dark pass must match the first.
    const TLook looks[] = {
        {TvxInterfaceColorType::icDark, 0xFF363636, 0xFF2C2C2C, 0xFFB9B9B9, 0xFFF0F0F0},
        {TvxInterfaceColorType::icLight, 0xFFF0F0F0, 0xFFF9F9F9, 0xFF2A2A2A, TAlphaColors::Black},
        {TvxInterfaceColorType::icDark, 0xFF363636, 0xFF2C2C2C, 0xFFB9B9B9, 0xFFF0F0F0},
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Color == TvxInterfaceColorType::icDark ? "dark" : "light");
        SwitchTo(look.Color);
        Form->PaintTo(Shot);
        // Background fills are sampled as pixels within a tolerance, while font colours are read
        // exactly from the label's text resource.
        EXPECT_TRUE(Near(Shot.Pixel(195, 95), look.Content)) << std::hex << Shot.Pixel(195, 95);
        EXPECT_TRUE(Near(Shot.Pixel(195, 5), look.Header)) << std::hex << Shot.Pixel(195, 5);
        EXPECT_EQ(FontColorOf(Text), look.Text);
        EXPECT_EQ(FontColorOf(Title), look.Title);
    }
}

namespace {

// A control with the state properties that kit buttons and edits publish for their styles.
class TStateProbe : public TStyledControl {
    TK_CLASS(TStateProbe)
  public:
    // Focusable so that the edit test can give it focus and start the IsFocused trigger.
    explicit TStateProbe(TFmxObject* owner) : TStyledControl(owner) { SetCanFocus(true); }
    bool IsButton() const { return FIsButton; }
    bool IsEdit() const { return !FIsButton; }
    // Derived from the other two flags, so it changes whenever either of them changes.
    bool IsNormal() const { return !FHot && !FFramed; }
    bool IsHot() const { return FHot; }
    bool IsFramed() const { return FFramed; }
    void MakeEdit() { FIsButton = false; }
    void SetHot(bool v) {
        FHot = v;
        FireStates();
    }
    void SetFramed(bool v) {
        FFramed = v;
        FireStates();
    }

  private:
    // All three names are announced on any change, because IsNormal depends on both flags; a
    // trigger on IsNormal would otherwise never hear that it changed.
    void FireStates() {
        for (const char* state : {"IsNormal", "IsHot", "IsFramed"})
            StateChanged(state);
    }
    // Starts as a button; MakeEdit turns it into an edit and must be called before a style is
    // applied.
    bool FIsButton = true, FHot = false, FFramed = false;
};

// Registers how to create the probe and its five boolean properties, each read-only with no setter
// and marked not stored, so that style triggers can query them by name.
const TMetaClass& TStateProbe::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TStateProbe", &TStyledControl::StaticClass(), [](TFmxObject* o) { return new TStateProbe(o); });
        m.AddBool<TStateProbe>("IsButton", &TStateProbe::IsButton, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsEdit", &TStateProbe::IsEdit, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsNormal", &TStateProbe::IsNormal, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsHot", &TStateProbe::IsHot, nullptr).Stored = false;
        m.AddBool<TStateProbe>("IsFramed", &TStateProbe::IsFramed, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

struct StateStylesFixture : RecolourFixture {
    void SetUp() override {
        RecolourFixture::SetUp();
        // The clock returns Now, which moves only in Advance, so animations progress only when a
        // test advances them.
        SetClock([this] { return Now; });
        Probe = new TStateProbe(Form.get());
        Probe->SetParent(Form.get());
        Probe->SetBounds(20, 45, 75, 24);
    }
    void TearDown() override {
        RecolourFixture::TearDown();
        // The clock is reset only after the form is gone, so anything the form does while it is
        // destroyed still sees the test clock.
        SetClock(nullptr);
    }
    TRectangle* Styled(const char* style) {
        Probe->SetStyleLookup(style);
        Probe->ApplyStyleLookup();
        Form->PaintTo(Shot); // attaches the style, which applies the normal state
        TRectangle* background = nullptr;
        EXPECT_TRUE(Probe->FindStyleResource("background", background));
        return background;
    }
    // Moves the clock in whole timer intervals and fires due timers after each step, until at
    // least ms has passed; with a 10 ms interval, a 300 ms advance would take 30 steps.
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

TEST_F(StateStylesFixture, HotButtonTakesTheHotFillAndStrokeAndFramedThickensTheStroke) {
    TRectangle* background = Styled("vx.buttonbk.style");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->Fill()->Color(), 0xFFE1E1E1u); // normal: the button colour
    EXPECT_EQ(background->Stroke()->Color(), 0xFF646464u);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);

    // Each setter fires all three state names, and Advance lets the triggered animations reach
    // their final values before the colours are read.
    Probe->SetHot(true);
    Advance(300);
    EXPECT_EQ(background->Fill()->Color(), 0xFFE5F1FBu);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF62AAFFu);
    Form->PaintTo(Shot);
    EXPECT_TRUE(Near(Shot.Pixel(57, 57), 0xFFE5F1FB)) << std::hex << Shot.Pixel(57, 57);

    SwitchTo(TvxInterfaceColorType::icDark); // the hot state stays, in its dark values
    EXPECT_EQ(background->Fill()->Color(), 0xFF436AA2u);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF4B8CE9u);

    // Hot is cleared before framed is set, so the framed stroke is seen on its own.
    Probe->SetHot(false);
    Probe->SetFramed(true);
    Advance(300);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 2);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF3A6DCEu); // focused stroke
    Probe->SetFramed(false);
    Advance(300);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);
    // Once no state is active, the fill returns to the dark normal value, the same colour as the
    // dark header in the recolour test.
    EXPECT_EQ(background->Fill()->Color(), 0xFF2C2C2Cu);
}

TEST_F(StateStylesFixture, FocusedEditStrokesWithTheHighlightAtTwoPoints) {
    // Called before Styled, so IsEdit is already true when the style first applies its states.
    Probe->MakeEdit();
    TRectangle* background = Styled("vx.edit.bk.style");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->Stroke()->Color(), 0xFF646464u);
    EXPECT_EQ(background->Fill()->Color(), 0xFFF9F9F9u);

    // The focus comes from the control's own focus handling, not from a probe flag, which matches
    // the edit style's IsFocused trigger.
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
    auto* box = new TCheckBox(Form.get());
    box->SetParent(Form.get());
    box->SetBounds(60, 72, 120, 20);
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
    // Searches the 10 x 10 tick area for any pixel near the tick colour. Its corner (64, 77) is 60
    // plus 2 for centring the 14-point box in the 18-point column, plus the 2-point tick margin,
    // across, and 72 plus 3 plus 2 down. The wider tolerance of 24 accepts pixels that are only
    // close to the tick colour.
    auto tickShown = [&](TAlphaColor tick) {
        for (int y = tickArea.Top; y < tickArea.Bottom; ++y)
            for (int x = tickArea.Left; x < tickArea.Right; ++x)
                if (Near(Shot.Pixel(x, y), tick, 24)) return true;
        return false;
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Color == TvxInterfaceColorType::icDark ? "dark" : "light");
        SwitchTo(look.Color);
        // Unchecked first, so the tick colour must be absent before checking the box shows it.
        box->SetIsChecked(false);
        Form->PaintTo(Shot);
        // (63, 87) lies inside the box, which spans x 62 to 76 and y 75 to 89, but outside the
        // tick area, so it shows only the box fill.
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
