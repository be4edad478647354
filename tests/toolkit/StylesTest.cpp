/*
 * Tests for style books, the style resource pool, styled controls, triggered animations and the
 * layout reader. A style book parses text into objects, and its named styles enter a shared pool.
 * A styled control copies its style lazily, on its first paint or its first request for a part,
 * and marks the style's parts so they stay out of mouse hits. Animations in a style run on a test
 * clock that the fixture advances one timer interval at a time. The layout reader reports faults
 * with their line.
 */
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

using namespace tk;
using vx::test::AddChild;

namespace {

// The button style has a background rectangle whose stroke animates on hover and a text part. The
// resources section holds a brush object with a nested one, which the pool test uses to show how
// deep lookups go.
const char* const StyleText = R"(
object buttonstyle: TLayout
  StyleName = 'buttonstyle'
  Size.Width = 80
  Size.Height = 24
  object background: TRectangle
    StyleName = 'Background'
    Align = Client
    XRadius = 3
    YRadius = 3
    Fill.Color = xFF2C2C2C
    Stroke.Color = claBlack
    object framed: TFloatAnimation
      PropertyName = 'Stroke.Thickness'
      StartValue = 1
      StopValue = 2
      Duration = 0.2
      Trigger = 'IsMouseOver=true'
      TriggerInverse = 'IsMouseOver=false'
    end
  end
  object text: TText
    StyleName = 'text'
    Align = Client
    Text = 'It''s' + #32 + 'ok'
    TextSettings.FontColor = xFFB9B9B9
  end
end
object _resources: TLayout
  StyleName = '_vx.resources'
  object colors: TLayout
    StyleName = 'colors'
    object clr: TBrushObject
      StyleName = 'vx.window.text.clr'
      Brush.Color = xFF2A2A2A
      object dark: TBrushObject
        StyleName = 'dark'
      end
    end
  end
end
)";

// The smallest styled control: it fixes its size to the style's 80x24 and names "buttonstyle" as
// its default lookup.
class TTestButton : public TStyledControl {
  public:
    TK_CLASS(TTestButton)
    explicit TTestButton(TFmxObject* owner) : TStyledControl(owner) { SetBounds(0, 0, 80, 24); }
    std::string GetDefaultStyleLookupName() const override { return "buttonstyle"; }
};

// Gives the class its metaclass, with its name, its parent class and a factory that builds one
// with the given owner.
const TMetaClass& TTestButton::StaticClass() {
    static const TMetaClass meta("TTestButton", &TStyledControl::StaticClass(),
                                 [](TFmxObject* o) { return new TTestButton(o); });
    return meta;
}

struct StyleFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        // Time stands still until Advance moves Now, so animation progress depends only on the
        // test.
        SetClock([this] { return Now; });
        Book.LoadFromText(StyleText);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({200, 100});
    }
    void TearDown() override {
        // The form is freed before the clock is reset, because the form may still hold running
        // animations.
        Form.reset();
        SetClock(nullptr);
    }
    // Steps in whole timer intervals and processes timers after each step, so it may overshoot ms
    // by up to one interval.
    void Advance(double ms) {
        for (double done = 0; done < ms; done += TAnimation::TimerInterval) {
            Now += TAnimation::TimerInterval;
            TTimer::ProcessTimers();
        }
    }
    double Now = 5000;
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
};

} // namespace

TEST_F(StyleFixture, StyleBookParsesIntoObjectsAndThePoolKnowsTopLevelAndResources) {
    TFmxObject* style = Book.FindStyle("ButtonStyle");
    ASSERT_TRUE(style);
    EXPECT_TRUE(dynamic_cast<TLayout*>(style));
    // Top-level style names go into the shared pool, so the pool and the book return the same
    // object.
    EXPECT_EQ(TStyleResourcePool::Find("buttonstyle"), style);
    auto* brush = dynamic_cast<TBrushObject*>(TStyleResourcePool::Find("vx.window.text.clr"));
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->Brush()->Color(), 0xFF2A2A2Au);
    // The brush objects named in the resources section can be found, but the brush nested inside
    // one of them cannot: it is found only through its parent. Parts inside a style, such as the
    // background, are not in the pool.
    EXPECT_EQ(TStyleResourcePool::Find("dark"), nullptr); // too deep: found under its parent only
    EXPECT_EQ(TStyleResourcePool::Find("background"), nullptr);
}

TEST_F(StyleFixture, StyledControlCopiesItsStyleAndFindsItsParts) {
    auto* button = new TTestButton(Form.get());
    button->SetParent(Form.get());
    button->ApplyStyleLookup();
    TRectangle* background = nullptr;
    ASSERT_TRUE(button->FindStyleResource("background", background)); // letter case ignored
    EXPECT_FLOAT_EQ(background->XRadius(), 3);
    // The control holds its own copy of the part, not the book's object.
    EXPECT_NE(background, Book.FindStyle("buttonstyle")->FindStyleResource("background")); // a copy
    TText* text = nullptr;
    ASSERT_TRUE(button->FindStyleResource("text", text));
    // The doubled quote and the joined pieces of the layout text give this string.
    EXPECT_EQ(text->Text(), "It's ok");
    EXPECT_EQ(text->BoundsRect(), TRectF(0, 0, 80, 24)); // aligned inside the control
    // A click inside the control finds the control, not one of its style parts.
    EXPECT_EQ(Form->ObjectAtPoint({10, 10}), button);    // style parts never take the mouse

    // An unknown lookup name falls back to GetDefaultStyleLookupName, so the parts are still
    // found.
    button->SetStyleLookup("nosuchstyle"); // falls back to the default name
    button->ApplyStyleLookup();
    EXPECT_TRUE(button->FindStyleResource("background"));
}

TEST_F(StyleFixture, TriggerStartsTheAnimationAndTheClockDrivesItToItsEnd) {
    auto* button = new TTestButton(Form.get());
    button->SetParent(Form.get());
    button->ApplyStyleLookup();
    TRectangle* background = nullptr;
    ASSERT_TRUE(button->FindStyleResource("background", background));
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);

    Form->MouseMove(0, 10, 10); // IsMouseOver becomes true
    // 100 ms into a 200 ms run from 1 to 2, the thickness lies between 1.2 and 1.8. A further 150
    // ms completes the run.
    Advance(100);
    EXPECT_GT(background->Stroke()->Thickness(), 1.2f);
    EXPECT_LT(background->Stroke()->Thickness(), 1.8f);
    Advance(150);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 2);

    Form->MouseLeave(); // the inverse trigger runs it back
    // The inverse trigger plays the animation back to its start value 1.
    Advance(300);
    EXPECT_FLOAT_EQ(background->Stroke()->Thickness(), 1);
}

TEST(Triggers, ConditionsMatchWholeNamesAndMissingPropertiesFail) {
    TLayout control(nullptr);
    // Every condition in the list must hold. A property the control lacks makes the trigger fail.
    EXPECT_TRUE(TriggerHolds(&control, "IsMouseOver=false;IsPressed=false"));
    EXPECT_FALSE(TriggerHolds(&control, "IsMouseOver=true"));
    EXPECT_FALSE(TriggerHolds(&control, "IsHotDown=false")); // TLayout has no such property
    // A name counts only as a whole name, so IsHotDown does not name IsHot.
    EXPECT_TRUE(TriggerNamesProperty("IsHot=true;IsPressed=false", "IsPressed"));
    EXPECT_FALSE(TriggerNamesProperty("IsHotDown=true", "IsHot"));
}

TEST(Animation, AutoReverseLoopDelayAndInterpolation) {
    double now = 0;
    SetClock([&] { return now; });
    {
        TLayout target(nullptr);
        auto* ani = new TFloatAnimation(&target);
        ani->SetParent(&target);
        // Animates the parent's Opacity from 0 to 1 over 100 ms after a 50 ms delay, then plays it
        // back.
        ani->SetPropertyName("Opacity");
        ani->SetStartValue(0);
        ani->SetStopValue(1);
        ani->SetDuration(0.1f);
        ani->SetDelay(0.05f);
        ani->SetAutoReverse(true);
        int finished = 0;
        ani->OnFinish = [&](TAnimation*) { ++finished; };
        ani->Start();
        auto step = [&](double ms) {
            now += ms;
            TTimer::ProcessTimers();
        };
        step(16);
        step(16);
        // At 32 ms the delay is still running, so Opacity keeps its value of 1.
        EXPECT_FLOAT_EQ(target.Opacity(), 1); // still in the delay: untouched
        step(68);                             // 50 ms past the delay
        // At 100 ms the run is 50 of 100 ms in, so 0.5.
        EXPECT_NEAR(target.Opacity(), 0.5f, 0.05f);
        step(50);
        // At 150 ms the forward half is done, at 1, and the reverse begins.
        EXPECT_NEAR(target.Opacity(), 1.0f, 1e-4); // reversing now
        step(60);
        // At 210 ms the reverse is 60 ms in, giving 1 - 0.6 = 0.4.
        EXPECT_NEAR(target.Opacity(), 0.4f, 0.05f);
        step(60);
        EXPECT_FLOAT_EQ(target.Opacity(), 0);
        // At 270 ms the reverse has ended at 0. OnFinish fires once for the whole run, and the
        // animation stops.
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(ani->Running());
    }
    SetClock(nullptr);
    // Quadratic In gives t squared, so 0.25 at 0.5. Out mirrors it to 0.75.
    EXPECT_NEAR(InterpolateValue(0.5f, TInterpolationType::Quadratic, TAnimationType::In), 0.25f, 1e-6);
    EXPECT_NEAR(InterpolateValue(0.5f, TInterpolationType::Quadratic, TAnimationType::Out), 0.75f, 1e-6);
    EXPECT_NEAR(InterpolateValue(1, TInterpolationType::Bounce, TAnimationType::InOut), 1, 1e-6);
}

TEST(LayoutReader, ReportsTheLineOfAFault) {
    InitializeToolkit();
    TLayout root(nullptr);
    const char* bad = "object Root: TLayout\n  Width = 10\n  Opacity = lots\nend\n";
    try {
        ReadLayout(bad, root);
        FAIL();
    } catch (const EParserError& e) {
        EXPECT_EQ(e.Line(), 3);
        EXPECT_NE(e.Message().find("Line 3"), std::string::npos);
    }
    try {
        ReadObjects("object A: TLayout\n  object B: TNoSuchClass\n  end\nend\n", nullptr);
        FAIL();
    } catch (const EParserError& e) {
        EXPECT_EQ(e.Line(), 2);
    }
    // Text that ends without the closing end is rejected.
    EXPECT_THROW(ReadObjects("object A: TLayout\n  Visible = False\n", nullptr), EParserError); // no end
}

TEST(LayoutReader, FormLayoutCreatesNamedChildrenOwnedByTheForm) {
    InitializeToolkit();
    TForm form(nullptr);
    form.LoadLayout(R"(object Form_Main: TForm
  Caption = 'Main'
  ClientWidth = 300
  ClientHeight = 200
  object Panel1: TLayout
    Align = Top
    Height = 40
    object Label1: TText
      Align = Client
      Text = 'Hi'
    end
  end
end
)");
    EXPECT_EQ(form.Caption(), "Main");
    auto* panel = dynamic_cast<TLayout*>(form.FindComponent("Panel1"));
    ASSERT_TRUE(panel);
    // A top-aligned panel takes the client width of 300 at its height of 40. The client-aligned
    // label fills the panel.
    EXPECT_EQ(panel->BoundsRect(), TRectF(0, 0, 300, 40));
    auto* label = dynamic_cast<TText*>(form.FindComponent("Label1"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(label->BoundsRect(), TRectF(0, 0, 300, 40));
}

TEST_F(StyleFixture, StylePartsMarkedHitTestTakeTheMouseAndTheRestLeaveItToTheControl) {
    TStyleBook book(nullptr);
    book.LoadFromText(R"(
object list: TLayout
  StyleName = 'partsstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
  end
  object bar: TRectangle
    StyleName = 'bar'
    Align = Right
    Width = 10
    HitTest = True
    object thumb: TRectangle
      StyleName = 'thumb'
      Align = Top
      Height = 5
    end
  end
end
)");
    Form->SetStyleBook(&book);
    auto* control = new TStyledControl(Form.get());
    control->SetParent(Form.get());
    control->SetStyleLookup("partsstyle");
    control->SetBounds(0, 0, 100, 50);
    control->ApplyStyleLookup();
    TFmxObject* bar = control->FindStyleResource("bar");
    ASSERT_TRUE(bar);
    // The background part is not marked, so the hit goes to the control.
    EXPECT_EQ(Form->ObjectAtPoint({10, 10}), control); // the background: the control's
    EXPECT_EQ(Form->ObjectAtPoint({95, 30}), bar);     // the marked part takes the mouse
    // The thumb lies inside the bar and is not marked itself, so a hit on it reports the bar.
    EXPECT_EQ(Form->ObjectAtPoint({95, 2}), bar);      // its unmarked children hit as the part
}

TEST(StylePool, TwoBooksWithTheSameNamesTheLastLoadedWinsAndFreeingItRestoresTheOther) {
    InitializeToolkit();
    const char* const Text = "object s: TLayout\n  StyleName = 'sharedstyle'\nend\n";
    TStyleBook first(nullptr);
    first.LoadFromText(Text);
    TFmxObject* firstStyle = first.FindStyle("sharedstyle");
    {
        TStyleBook second(nullptr);
        second.LoadFromText(Text);
        // The book loaded last wins the shared name for as long as it lives. Freeing it gives the
        // name back to the first book.
        EXPECT_EQ(TStyleResourcePool::Find("sharedstyle"), second.FindStyle("sharedstyle"));
    }
    EXPECT_EQ(TStyleResourcePool::Find("sharedstyle"), firstStyle);
    // Clearing the first book empties the name from the pool.
    first.Clear();
    EXPECT_EQ(TStyleResourcePool::Find("sharedstyle"), nullptr);
}

TEST_F(StyleFixture, AStyleAppliesOnFirstPaintOrPartRequestAndNeverForClippedControls) {
    auto* viewport = AddChild<TLayout>(Form.get(), {0, 0, 200, 100});
    // Clipping limits the viewport to 100 pixels. With rows 24 high, rows 0..3 fit, row 4 spans
    // 96..120, and row 10 starts at 240.
    viewport->SetClipChildren(true);
    std::vector<TTestButton*> rows;
    for (int i = 0; i < 20; ++i) {
        auto* row = AddChild<TTestButton>(viewport, {0, float(i) * 24, 80, 24}, Form.get());
        rows.push_back(row);
    }
    TBitmap frame;
    Form->PaintTo(frame);
    EXPECT_FALSE(rows[0]->IsStyleLookupPending());          // painted: styled
    EXPECT_FALSE(rows[4]->IsStyleLookupPending());          // partly visible
    // A row wholly clipped out is neither prepared nor painted, so its lookup is still pending.
    EXPECT_TRUE(rows[10]->IsStyleLookupPending());          // clipped away: neither prepared nor painted
    // Asking for a part applies the pending style at once.
    EXPECT_TRUE(rows[19]->FindStyleResource("background")); // asked for a part: styled now
    EXPECT_FALSE(rows[19]->IsStyleLookupPending());
}

// A style holding a styled control: when the owner looks its style up again the copy goes whole,
// so only the owner is marked; an owner left alone (the root) keeps its copy, whose parts are marked.
TEST_F(StyleFixture, ReapplyingMarksTheOwnerOfAStyleCopyNotTheStyledPartsInside) {
    TStyleBook book(nullptr);
    book.LoadFromText(R"(
object outer: TLayout
  StyleName = 'outerstyle'
  object inner: TLabel
    StyleName = 'inner'
    Align = Contents
    StyleLookup = 'leafstyle'
  end
end
object leaf: TLayout
  StyleName = 'leafstyle'
  object part: TRectangle
    StyleName = 'leafpart'
    Align = Client
  end
end
)");
    Form->SetStyleBook(&book);
    auto* control = new TStyledControl(Form.get());
    control->SetParent(Form.get());
    control->SetStyleLookup("outerstyle");
    control->ApplyStyleLookup();
    TLabel* inner = nullptr;
    ASSERT_TRUE(control->FindStyleResource("inner", inner));
    ASSERT_TRUE(inner->FindStyleResource("leafpart"));

    // Reapplying below the control marks only the styled part inside its copy. The control keeps
    // its copy, and the part can still be found.
    ReapplyStylesBelow(control);
    EXPECT_FALSE(control->IsStyleLookupPending());
    EXPECT_TRUE(inner->IsStyleLookupPending());
    ASSERT_TRUE(inner->FindStyleResource("leafpart"));

    // From the form, the control itself is marked. The part inside the copy that will be replaced
    // is left unmarked.
    ReapplyStylesBelow(Form.get());
    EXPECT_TRUE(control->IsStyleLookupPending());
    EXPECT_FALSE(inner->IsStyleLookupPending());
    control->ApplyStyleLookup();
    TLabel* fresh = nullptr;
    ASSERT_TRUE(control->FindStyleResource("inner", fresh));
    // The new copy brings a fresh inner label, which styles itself on request.
    EXPECT_TRUE(fresh->FindStyleResource("leafpart"));
}
