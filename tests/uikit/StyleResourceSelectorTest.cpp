/*
 * Tests a style resource selector. It builds one internal animation per trigger row of its control
 * type. Inside a styled control it switches the background fill as the mouse, flags, focus and
 * interface colour change. SelectorFixture puts a bare selector in a layout on the form, so its
 * animations can be counted among the layout's children and their timing read. The
 * StyleResourceFixture cases load a state style through StateStyle, add controls, drive the form's
 * mouse and advance the clock. FillOf, AnimationsOfBackground and SelectorOf all read the
 * control's own copy of the "background" rectangle.
 */
#include "StyleResourceTestSupport.h"

#include "toolkit/FMX.Objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// A background rectangle whose fill a selector of the given control type takes from "test.fill.clr".
std::string StateStyle(const std::string& controlType, const std::string& extra = "") {
    // The extra text goes straight after the ControlType line, so it must carry its own
    // indentation and newline, as in "      AnimationHot.Duration = 0.2\n".
    return R"(
object teststatestyle: TLayout
  StyleName = 'teststatestyle'
  Size.Width = 80
  Size.Height = 24
  object background: TRectangle
    StyleName = 'background'
    Align = Client
    object selector: TvxStyleResourceSelector
      ControlType = )" +
           controlType + "\n" + extra + R"(
      PropertyName = 'Fill'
      StyleLookup = 'test.fill.clr'
    end
  end
end
)";
}

// Records a failed expectation but still returns 0 when the control has no background, so the test
// fails without dereferencing null.
TAlphaColor FillOf(const TStateControl& control) {
    TRectangle* background = nullptr;
    EXPECT_TRUE(control.FindStyleResource("background", background));
    return background ? background->Fill()->Color() : 0;
}

// The style-resource animations beside the selector in the control's copy of the style.
int AnimationsOfBackground(const TStateControl& control) {
    TRectangle* background = nullptr;
    // -1 tells a missing background apart from a background that has no animations.
    if (!control.FindStyleResource("background", background)) return -1;
    return int(std::count_if(background->Children().begin(), background->Children().end(), [](TFmxObject* c) {
        return dynamic_cast<TvxStyleResourceAnimation*>(c) != nullptr;
    }));
}

// Yields the first selector child of the background. It yields null when there is no background or
// no child is a selector, because the last failed cast leaves selector null.
TvxStyleResourceSelector* SelectorOf(const TStateControl& control) {
    TvxStyleResourceSelector* selector = nullptr;
    TRectangle* background = nullptr;
    if (control.FindStyleResource("background", background))
        for (TFmxObject* child : background->Children())
            if ((selector = dynamic_cast<TvxStyleResourceSelector*>(child))) break;
    return selector;
}

// Strict at both ends and indifferent to the order of a and b, so it holds only while a transition
// is under way. The colours are compared as whole packed integers.
bool Between(TAlphaColor value, TAlphaColor a, TAlphaColor b) {
    const TAlphaColor low = std::min(a, b), high = std::max(a, b);
    return value > low && value < high;
}

// A selector in a plain layout, for the counting and timing cases.
struct SelectorFixture : StyleResourceFixture {
    // The selector gets Holder as both owner and parent, because a selector without a parent
    // builds nothing (see WithoutParentNothingIsBuiltAndAParentLaterGetsTheSet).
    void SetUp() override {
        StyleResourceFixture::SetUp();
        LoadStyles("");
        Holder = new TLayout(Form.get());
        Holder->SetParent(Form.get());
        Selector = new TvxStyleResourceSelector(Holder);
        Selector->SetParent(Holder);
    }
    // The selector owns its animations but places them as children of its parent, so this count
    // also catches any left over from an earlier build.
    int CountInternal() const {
        return int(std::count_if(Holder->Children().begin(), Holder->Children().end(), [](TFmxObject* c) {
            return dynamic_cast<TvxStyleResourceAnimationInternal*>(c) != nullptr;
        }));
    }
    TLayout* Holder = nullptr;
    TvxStyleResourceSelector* Selector = nullptr;
};

} // namespace

// ---------------------------------------------------------------- building the animations

struct BuildCase {
    // Animations is the expected number of rows for Type, and Defaults is how many of them carry
    // DefaultStyle.
    TvxControlType Type;
    int Animations, Defaults;
};

TEST_F(SelectorFixture, BuildsOneAnimationPerTriggerRowOfItsControlType) {
    const BuildCase cases[] = {{TvxControlType::ctAuto, 10, 2},
                               {TvxControlType::ctButton, 4, 1},
                               {TvxControlType::ctEdit, 2, 1},
                               {TvxControlType::ctMouseOver, 3, 1}};
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(int(c.Type));
        // Setting the control type alone does not rebuild the set, so the lookup is emptied and
        // set again to build the rows for the new type.
        Selector->SetStyleLookup("");
        Selector->SetControlType(c.Type);
        Selector->SetStyleLookup("test.fill.clr");
        const std::vector<TvxStyleResourceAnimationInternal*> animations = Selector->Animations();
        ASSERT_EQ(int(animations.size()), c.Animations);
        EXPECT_EQ(CountInternal(), c.Animations); // nothing left over from the previous type
        // Rows and animations are compared index by index, so the set must follow the order of
        // StateTriggersOf.
        const std::vector<TvxStateTrigger> rows = StateTriggersOf(c.Type);
        int defaults = 0;
        for (size_t i = 0; i < animations.size(); ++i) {
            TvxStyleResourceAnimationInternal& a = *animations[i];
            EXPECT_EQ(a.Trigger(), rows[i].Trigger);
            EXPECT_EQ(a.StopValue()->StyleState(), StyleStateName(rows[i].State));
            EXPECT_EQ(a.StopValue()->StyleLookup(), "test.fill.clr");
            EXPECT_EQ(a.StartValue()->StyleLookup(), "");
            EXPECT_EQ(a.Owner(), Selector);
            EXPECT_TRUE(a.StartFromCurrent());
            EXPECT_FALSE(a.Blend());
            EXPECT_FALSE(a.Stored());
            EXPECT_TRUE(a.TriggerInverse().empty());
            // DefaultStyle adds as 0 or 1, counting the default rows.
            defaults += a.DefaultStyle();
        }
        EXPECT_EQ(defaults, c.Defaults);
    }
}

TEST_F(SelectorFixture, TheAutoSetDefaultsAreTheNormalButtonAndTheUnfocusedEdit) {
    // No control type is set, so this runs with the selector's default control type.
    Selector->SetStyleLookup("test.fill.clr");
    std::vector<std::string> defaults;
    for (TvxStyleResourceAnimationInternal* a : Selector->Animations())
        if (a->DefaultStyle()) defaults.push_back(a->Trigger());
    EXPECT_EQ(defaults,
              (std::vector<std::string>{"IsButton=true;IsNormal=true", "IsEdit=true;IsFocused=false"}));
}

TEST_F(SelectorFixture, ANewLookupReplacesTheAnimationsAndFreeingTheSelectorTakesThemAlong) {
    Selector->SetControlType(TvxControlType::ctButton);
    Selector->SetStyleLookup("test.fill.clr");
    ASSERT_EQ(Selector->Animations().size(), 4u);
    ASSERT_EQ(CountInternal(), 4);
    Selector->SetStyleLookup("test.red.clr");
    EXPECT_EQ(CountInternal(), 1); // the old set went; of the new one only the default row so far
    // Asking for Animations makes the rows not yet built, which is why the count checked after
    // this loop is 4 again.
    for (TvxStyleResourceAnimationInternal* a : Selector->Animations())
        EXPECT_EQ(a->StopValue()->StyleLookup(), "test.red.clr");
    EXPECT_EQ(CountInternal(), 4);

    // A control type set later reaches the set at the next rebuild.
    Selector->SetControlType(TvxControlType::ctEdit);
    // Still four: only the SetStyleLookup below rebuilds with ctEdit's two rows.
    EXPECT_EQ(Selector->Animations().size(), 4u);
    Selector->SetStyleLookup("test.fill.clr");
    EXPECT_EQ(Selector->Animations().size(), 2u);
    EXPECT_EQ(CountInternal(), 2);

    // Deleting the selector frees the animations it owns, which leave Holder's children too.
    delete Selector;
    EXPECT_EQ(CountInternal(), 0);
    EXPECT_EQ(Holder->ChildrenCount(), 0);
}

TEST_F(SelectorFixture, WithoutParentNothingIsBuiltAndAParentLaterGetsTheSet) {
    // Owned by Holder but not yet parented, so setting the lookup builds nothing. SetParent then
    // builds the three ctMouseOver rows, which the selector also holds as components.
    auto* loose = new TvxStyleResourceSelector(Holder);
    loose->SetControlType(TvxControlType::ctMouseOver);
    loose->SetStyleLookup("test.fill.clr");
    EXPECT_TRUE(loose->Components().empty());
    loose->SetParent(Holder);
    EXPECT_EQ(loose->Animations().size(), 3u);
    EXPECT_EQ(loose->Components().size(), 3u);
}

TEST_F(SelectorFixture, TimingComesFromTheHotSetUnlessTheSelectorIsStyledSelected) {
    // With no hot timing set, the rows run with zero duration and delay and take the selector's
    // property name.
    Selector->SetPropertyName("Opacity");
    Selector->SetStyleLookup("test.fill.clr");
    for (TvxStyleResourceAnimationInternal* a : Selector->Animations()) {
        EXPECT_FLOAT_EQ(a->Duration(), 0);
        EXPECT_FLOAT_EQ(a->Delay(), 0);
        EXPECT_EQ(a->PropertyName(), "Opacity");
    }
    Selector->AnimationHot()->SetDuration(0.5f);
    Selector->AnimationHot()->SetDelay(0.1f);
    SetPropertyText(Selector, "AnimationHot.Interpolation", "Cubic"); // as a style writes it
    // Changing the property name re-times every row from the hot set changed above.
    Selector->SetPropertyName("Fill");
    for (TvxStyleResourceAnimationInternal* a : Selector->Animations()) {
        EXPECT_FLOAT_EQ(a->Duration(), 0.5f);
        EXPECT_FLOAT_EQ(a->Delay(), 0.1f);
        EXPECT_EQ(a->Interpolation(), TInterpolationType::Cubic);
        EXPECT_EQ(a->PropertyName(), "Fill");
    }

    // A selector styled "selected" takes its timing from its selected set, whose default duration
    // is 0.2. It also passes its style name to each animation.
    auto* selected = new TvxStyleResourceSelector(Holder);
    selected->SetStyleName("selected");
    selected->SetParent(Holder);
    selected->SetStyleLookup("test.fill.clr");
    for (TvxStyleResourceAnimationInternal* a : selected->Animations()) {
        EXPECT_EQ(a->StyleName(), "selected");
        EXPECT_FLOAT_EQ(a->Duration(), 0.2f); // the selected set's default
    }
    // Assigning a whole set re-times the receiving selector.
    selected->SetAnimationSelected(Selector->AnimationHot());
    for (TvxStyleResourceAnimationInternal* a : selected->Animations())
        EXPECT_FLOAT_EQ(a->Duration(), 0.5f);
}

TEST_F(SelectorFixture, AssigningToAnotherSelectorCopiesTheResourceAndRebuildsIt) {
    // Selector is ctButton and other is ctMouseOver. Assign carries the lookup over, but other
    // keeps its own type and rebuilds three rows, not four.
    Selector->SetControlType(TvxControlType::ctButton);
    auto* other = new TvxStyleResourceSelector(Holder);
    other->SetParent(Holder);
    other->SetControlType(TvxControlType::ctMouseOver);
    Selector->SetStyleLookup("test.red.clr");
    other->Assign(Selector);
    EXPECT_EQ(other->StyleLookup(), "test.red.clr");
    ASSERT_EQ(other->Animations().size(), 3u); // its own control type
    EXPECT_EQ(other->Animations()[0]->StopValue()->StyleLookup(), "test.red.clr");
    // A layout is not a selector, so assigning the selector to it throws.
    TLayout foreign(nullptr);
    EXPECT_THROW(foreign.Assign(Selector), Exception);
}

// ---------------------------------------------------------------- states switched by triggers

TEST_F(StyleResourceFixture, JoiningTheFormAppliesTheNormalStateThenTheMouseSwitchesStatesOnTheClock) {
    // A hot duration of 0.2 makes each switch take time, so an in-between fill can be seen before
    // the target.
    LoadStyles(StateStyle("ctMouseOver", "      AnimationHot.Duration = 0.2\n"));
    TStateControl* control = AddStateControl();
    EXPECT_EQ(FillOf(*control), LightNormal);
    // The copy's selector makes its own animations, the default row's on joining and the others as
    // their states first come; the book's animations were not copied along.
    EXPECT_EQ(AnimationsOfBackground(*control), 1);

    struct Step {
        const char* Action;
        TAlphaColor Expected;
    };
    const Step steps[] = {
        {"move in", LightHot}, {"press", LightSelected}, {"release", LightHot}, {"leave", LightNormal}};
    TAlphaColor before = LightNormal;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Action);
        const std::string action = step.Action;
        if (action == "move in") Form->MouseMove(0, 10, 10);
        if (action == "press") Form->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
        if (action == "release") Form->MouseUp(TMouseButton::mbLeft, ssLeft, 10, 10);
        if (action == "leave") Form->MouseLeave();
        // After this first advance the fill must lie strictly between the previous and the next
        // colour. After the second it must equal the next one, which is where the following step
        // starts.
        Advance(96);
        EXPECT_TRUE(Between(FillOf(*control), before, step.Expected)) << std::hex << FillOf(*control);
        Advance(160);
        EXPECT_EQ(FillOf(*control), step.Expected);
        before = step.Expected;
    }
    // All three ctMouseOver rows now exist, each made when its state first came.
    EXPECT_EQ(AnimationsOfBackground(*control), 3);
}

// A row's animation made only when its state first comes runs as one made with the style: after a
// colour switch, on the same copy or on one made by the re-style, from the new normal to the new hot.
TEST_F(StyleResourceFixture, AStateFirstReachedAfterAColourSwitchRunsToTheNewLook) {
    LoadStyles(StateStyle("ctMouseOver", "      AnimationHot.Duration = 0.2\n"));
    for (const bool restyle : {false, true}) {
        SCOPED_TRACE(restyle ? "restyled" : "same copy");
        // Each pass starts light, because the previous pass ended dark.
        SwitchInterfaceColor(TvxInterfaceColorType::icLight);
        TStateControl* control = AddStateControl();
        ASSERT_EQ(FillOf(*control), LightNormal);
        SwitchInterfaceColor(TvxInterfaceColorType::icDark);
        if (restyle) {
            // The restyled pass gives the control a new copy of the style, whose selector builds
            // its rows afresh under the dark colour.
            ReapplyStyles(Form.get());
            control->ApplyStyleLookup();
        }
        EXPECT_EQ(FillOf(*control), DarkNormal);
        ASSERT_EQ(AnimationsOfBackground(*control), 1); // the normal row's only: hot is made below

        Form->MouseMove(0, 10, 10);
        Advance(96);
        EXPECT_TRUE(Between(FillOf(*control), DarkNormal, DarkHot)) << std::hex << FillOf(*control);
        Advance(160);
        EXPECT_EQ(FillOf(*control), DarkHot);
        EXPECT_EQ(AnimationsOfBackground(*control), 2);
        Form->MouseLeave();
        Advance(256);
        EXPECT_EQ(FillOf(*control), DarkNormal);
        // Freed so the next pass starts from a fresh control.
        delete control;
    }
}

struct TriggerCase {
    const char* Name;
    std::vector<const char*> Flags; // set true in this order
    TAlphaColor Expected;
};

TEST_F(StyleResourceFixture, TheAutoSetFollowsTheButtonAndSelectionFlags) {
    LoadStyles(StateStyle("ctAuto"));
    const TriggerCase cases[] = {
        {"hot button", {"IsButton", "IsHot"}, LightHot},
        {"hot-down button", {"IsButton", "IsHotDown"}, LightHotDown},
        {"hot-selected falls back to selected", {"IsButton", "IsHotSelected"}, LightSelected},
        {"selected button", {"IsButton", "IsSelectedEx"}, LightSelected},
        {"framed button", {"IsButton", "IsFramed"}, LightFocused},
        {"back to normal", {"IsButton", "IsHot", "IsNormal"}, LightNormal},
        {"hot without IsButton does nothing", {"IsHot"}, LightNormal},
        {"selected item", {"IsSelected"}, LightSelected},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStateControl* control = AddStateControl();
        ASSERT_EQ(FillOf(*control), LightNormal); // the default row, applied on joining the form
        // IsNormal is raised first and cleared before each other flag. For "back to normal" the
        // order is: IsButton clears IsNormal, IsHot keeps it cleared, then IsNormal is set true
        // again, ending on the normal colour.
        control->SetFlag("IsNormal", true);
        for (const char* flag : c.Flags) {
            if (std::string(flag) != "IsNormal") control->SetFlag("IsNormal", false);
            control->SetFlag(flag, true);
        }
        // No clock is advanced: the auto set keeps the default zero timing, so each flag acts at
        // once.
        EXPECT_EQ(FillOf(*control), c.Expected);
        delete control;
    }
}

TEST_F(StyleResourceFixture, SelectedFalseRunsTheNormalRowAndFocusDrivesTheEditSet) {
    // This second style gives a ctEdit selector to controls that look up "testeditstyle".
    LoadStyles(StateStyle("ctAuto") + R"(
object testeditstyle: TLayout
  StyleName = 'testeditstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Client
    object selector: TvxStyleResourceSelector
      ControlType = ctEdit
      PropertyName = 'Fill'
      StyleLookup = 'test.fill.clr'
    end
  end
end
)");
    TStateControl* item = AddStateControl();
    item->SetFlag("IsSelected", true);
    EXPECT_EQ(FillOf(*item), LightSelected);
    // Clearing IsSelected runs the normal row of the auto set again.
    item->SetFlag("IsSelected", false);
    EXPECT_EQ(FillOf(*item), LightNormal);

    TStateControl* edit = AddStateControl("testeditstyle");
    edit->SetCanFocus(true);
    EXPECT_EQ(FillOf(*edit), LightNormal);
    // Focus drives the edit rows: SetFocus gives the focused colour and ResetFocus the normal one.
    edit->SetFocus();
    EXPECT_EQ(FillOf(*edit), LightFocused);
    edit->ResetFocus();
    EXPECT_EQ(FillOf(*edit), LightNormal);
}

TEST_F(StyleResourceFixture, OnlyTheAnimationThatRanLastReappliesOnAnInterfaceColourChange) {
    LoadStyles(StateStyle("ctMouseOver"));
    TStateControl* control = AddStateControl();
    // No duration is given here, so each switch lands at once without advancing the clock.
    Form->MouseMove(0, 10, 10);
    ASSERT_EQ(FillOf(*control), LightHot);
    Form->MouseLeave();
    ASSERT_EQ(FillOf(*control), LightNormal);

    // Read after leaving, so the normal row is the one that ran last.
    const std::vector<TvxStyleResourceAnimationInternal*> animations = SelectorOf(*control)->Animations();
    ASSERT_EQ(animations.size(), 3u);
    EXPECT_EQ(animations[0]->LastAction(), adDst);  // normal
    EXPECT_EQ(animations[1]->LastAction(), adNone); // hot
    EXPECT_EQ(animations[2]->LastAction(), adNone); // selected

    SwitchInterfaceColor(TvxInterfaceColorType::icDark);
    // Only the row whose last action is adDst reapplies under the new colour, so the hot row that
    // ran earlier does not set the fill.
    EXPECT_EQ(FillOf(*control), DarkNormal); // not the dark hot colour
    Form->MouseMove(0, 10, 10);
    EXPECT_EQ(FillOf(*control), DarkHot);
    SwitchInterfaceColor(TvxInterfaceColorType::icLight);
    // Hot ran last now, so switching back to light reapplies hot, and the normal row's last action
    // is cleared.
    EXPECT_EQ(FillOf(*control), LightHot);
    EXPECT_EQ(animations[0]->LastAction(), adNone);
}

TEST_F(StyleResourceFixture, SelectorsReapplyTheirStatesOnDemand) {
    LoadStyles(StateStyle("ctMouseOver"));
    TStateControl* control = AddStateControl();
    TvxStyleResourceSelector* selector = SelectorOf(*control);
    TRectangle* background = nullptr;
    ASSERT_TRUE(control->FindStyleResource("background", background));
    // The fill is overwritten with white so that only the reapplication can bring the normal
    // colour back.
    background->Fill()->SetColor(TAlphaColors::White);
    selector->DoUpdateAction(); // the normal animation applied last
    EXPECT_EQ(FillOf(*control), LightNormal);
    background->Fill()->SetColor(TAlphaColors::White);
    // DoDefaultAction applies the default row, which for the ctMouseOver set is also the normal
    // one.
    selector->DoDefaultAction();
    EXPECT_EQ(FillOf(*control), LightNormal);
}
