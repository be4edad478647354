/*
 * Exercises the kit's buttons on a form through ButtonFixture helpers that move, press, click,
 * send keys, advance the test clock and read a button's fill. Tests that run several cases rebuild
 * Form for each case, so hover, focus and selection start fresh. Together they cover the state
 * flags and their colours, style triggers, disabled input, tab-button groups and their names,
 * linked actions, press timing and auto-repeat, Return and Escape in a form, and mouse groups.
 * They also cover parent hover, drop-down menus and a button released from inside its own click
 * handler.
 */
#include "ButtonTestSupport.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.ActnList.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// One flag per state query, in the order StatesOf reads them.
struct TStates {
    bool Normal, Hot, Selected, HotSelected, Framed, Pressed;
};

TStates StatesOf(const TvxCustomButton& b) {
    return {b.IsNormal(), b.IsHot(), b.IsSelected(), b.IsHotSelected(), b.IsFramed(), b.IsPressed()};
}

// Joins the names of the set flags with spaces, so a failed comparison shows readable names. For
// example, a button held down reads "selected hotselected pressed", and no flags gives "(none)".
std::string Describe(const TStates& s) {
    std::string out;
    for (auto [name, on] : {std::pair{"normal", s.Normal}, std::pair{"hot", s.Hot},
                            std::pair{"selected", s.Selected}, std::pair{"hotselected", s.HotSelected},
                            std::pair{"framed", s.Framed}, std::pair{"pressed", s.Pressed}})
        if (on) out += std::string(out.empty() ? "" : " ") + name;
    return out.empty() ? "(none)" : out;
}

} // namespace

// ---------------------------------------------------------------- states and their triggers

TEST_F(ButtonFixture, MouseAndFocusDriveTheStatesAndTheSelectorsColour) {
    struct TCase {
        const char* Name;
        std::function<void(ButtonFixture&, TvxButton&)> Steps;
        TStates Expected;
        TAlphaColor Fill;
    };
    const std::vector<TCase> cases = {
        {"untouched",
         [](ButtonFixture&, TvxButton&) {},
         {true, false, false, false, false, false},
         LightNormal},
        {"pointer over",
         [](ButtonFixture& f, TvxButton&) { f.Move(50, 22); },
         {false, true, false, false, false, false},
         LightHot},
        {"held down over it",
         [](ButtonFixture& f, TvxButton&) { f.Move(50, 22), f.Down(50, 22); },
         {false, false, true, true, false, true},
         LightSelected},
        {"held down, then dragged off: focused only",
         [](ButtonFixture& f, TvxButton&) { f.Move(50, 22), f.Down(50, 22), f.Move(150, 80); },
         {false, false, false, false, true, false},
         LightFocused},
        {"clicked and left",
         [](ButtonFixture& f, TvxButton&) { f.ClickAt(50, 22), f.Move(150, 80); },
         {false, false, false, false, true, false},
         LightFocused},
        {"pressed lock without the mouse",
         [](ButtonFixture&, TvxButton& b) { b.PressedLockEnter(); },
         {false, false, true, false, false, true},
         LightSelected},
        {"pressed lock released",
         [](ButtonFixture&, TvxButton& b) { b.PressedLockEnter(), b.PressedLockLeave(); },
         {true, false, false, false, false, false},
         LightNormal},
    };
    // Advance(400) lets the fill animation settle before FillOf is read.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize({200, 100});
        Form->SetStyleBook(Book.get());
        TvxButton* button = AddButton(10, 10);
        c.Steps(*this, *button);
        Advance(400);
        // Dragging off a held button, or clicking and leaving, leaves only the focus frame. A
        // pressed lock selects and presses without making the button hot.
        EXPECT_EQ(Describe(StatesOf(*button)), Describe(c.Expected));
        EXPECT_EQ(FillOf(*button), c.Fill);
    }
}

TEST_F(ButtonFixture, TriggersFireOnlyOnChangeAndNotBeforeTheStyleIsPrepared) {
    auto* button = AddChild<TvxButton>(Form.get(), {10, 10, 80, 24});
    std::vector<std::string> fired;
    // An animation of the button's own that records each IsHot trigger it hears.
    auto* probe = new TFloatAnimation(button);
    probe->SetParent(button);
    probe->SetPropertyName("Opacity");
    probe->SetStartValue(1);
    probe->SetStopValue(1);
    probe->SetDuration(0);
    probe->SetTrigger("IsHot=true");
    probe->SetTriggerInverse("IsHot=false");
    probe->OnFinish = [&](TAnimation*) { fired.push_back(button->IsHot() ? "hot" : "not hot"); };
    Move(50, 22);
    EXPECT_TRUE(fired.empty()) << "no style yet: nothing fires";
    // The pointer was already over the button, so preparing the style fires the IsHot=true trigger
    // once.
    button->ApplyStyleLookup();
    EXPECT_EQ(fired, std::vector<std::string>({"hot"})) << "the first preparation fires the true states";
    Form->MouseMove(0, 51, 22);
    Form->MouseMove(0, 52, 23);
    EXPECT_EQ(fired.size(), 1u) << "moving inside changes nothing";
    Move(150, 80);
    Advance(400);
    // Leaving fires the inverse trigger once, which records "not hot".
    EXPECT_EQ(fired, std::vector<std::string>({"hot", "not hot"}));
}

TEST_F(ButtonFixture, DisabledButtonTakesNoMouseAndNoKeys) {
    TvxButton* button = AddButton(10, 10);
    int clicks = 0;
    button->OnClick = [&](TFmxObject*) { ++clicks; };
    button->SetDefault(true);
    // The button is both default and disabled, so neither the click nor Return may reach OnClick.
    button->SetEnabled(false);
    ClickAt(50, 22);
    Key(vk::Return);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsHot());
    // Enabling again restores clicks, showing the earlier zero came from the disabled state.
    button->SetEnabled(true);
    ClickAt(50, 22);
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- selection and groups

TEST_F(ButtonFixture, TabButtonsOfAGroupSelectOneAtATime) {
    struct TCase {
        bool AllowAllUnSelected;
        bool SecondStaysSelectedWhenClickedAgain;
    };
    // Without AllowAllUnSelected, a second click keeps the tab selected; with it, the second click
    // unselects the tab.
    for (const TCase& c : {TCase{false, true}, TCase{true, false}}) {
        SCOPED_TRACE(c.AllowAllUnSelected ? "all may be unselected" : "one stays selected");
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize({200, 100});
        Form->SetStyleBook(Book.get());
        TvxSpeedButton* exportTab = AddButton<TvxSpeedButton>(10, 10, "Export");
        TvxSpeedButton* importTab = AddButton<TvxSpeedButton>(100, 10, "Import");
        int selects = 0, changes = 0;
        for (TvxSpeedButton* tab : {exportTab, importTab}) {
            tab->SetStaysSelected(true);
            tab->SetGroupName("TabButtons");
            tab->SetAllowAllUnSelected(c.AllowAllUnSelected);
            tab->OnSelect = [&](TFmxObject*) { ++selects; };
            tab->OnChange = [&](TFmxObject*) { ++changes; };
        }
        exportTab->SetIsSelected(true);
        // Clears the count so the initial selection of the export tab is not counted.
        changes = 0;

        ClickAt(140, 22);
        EXPECT_TRUE(importTab->IsSelected());
        EXPECT_FALSE(exportTab->IsSelected());
        EXPECT_EQ(selects, 1);
        EXPECT_EQ(changes, 1) << "the deselected one fires no OnChange";

        ClickAt(140, 22);
        EXPECT_EQ(importTab->IsSelected(), c.SecondStaysSelectedWhenClickedAgain);
        EXPECT_EQ(selects, 2) << "a click on the selected tab still selects";
        EXPECT_FALSE(exportTab->IsSelected());
        // A staying-selected tab cannot take focus, so clicking tabs leaves nothing focused on the
        // form.
        EXPECT_FALSE(importTab->CanFocus());
        EXPECT_EQ(Form->Focused(), nullptr);
    }
}

TEST_F(ButtonFixture, GroupNamesThatNameNoGroup) {
    struct TCase {
        const char* Name;
        bool Names;
    };
    // From these cases, blank names, " 0 " and "-1" name no group. Any other text, including " 2 "
    // and "0x", names one.
    const TCase cases[] = {{"TabButtons", true}, {" 0 ", false}, {"-1", false}, {"", false},
                           {"   ", false},       {" 2 ", true},  {"0x", true}};
    TvxSpeedButton* tab = AddButton<TvxSpeedButton>(10, 10);
    tab->SetStaysSelected(true);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.Name + "'");
        EXPECT_EQ(NamesGroup(c.Name), c.Names);
        tab->SetGroupName(c.Name);
        tab->SetIsSelected(true);
        // Inside a group the unselect is refused, so the tab stays selected; outside a group it
        // clears.
        tab->SetIsSelected(false);
        EXPECT_EQ(tab->IsSelected(), c.Names) << "unselecting is refused only in a group";
        // Clears the selection without the group check, so the next case starts unselected.
        tab->SetIsSelectedNoCheck(false);
    }
}

TEST_F(ButtonFixture, GroupsAreSeparateAndNamesIgnoreLetterCase) {
    TvxSpeedButton* a = AddButton<TvxSpeedButton>(10, 10);
    TvxSpeedButton* b = AddButton<TvxSpeedButton>(100, 10);
    TvxSpeedButton* other = AddButton<TvxSpeedButton>(10, 50);
    for (TvxSpeedButton* tab : {a, b, other})
        tab->SetStaysSelected(true);
    a->SetGroupName("Tabs");
    // The name differs from a's only in letter case, so a and b share a group and selecting b
    // unselects a. The button in "Tools" keeps its own selection.
    b->SetGroupName("TABS");
    other->SetGroupName("Tools");
    a->SetIsSelected(true);
    other->SetIsSelected(true);
    b->SetIsSelected(true);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(other->IsSelected());
    // A button in another form is outside the group's reach.
    TForm second(nullptr);
    auto* far = new TvxSpeedButton(&second);
    far->SetParent(&second);
    far->SetStaysSelected(true);
    far->SetGroupName("Tabs");
    far->SetIsSelected(true);
    EXPECT_TRUE(b->IsSelected());
}

TEST_F(ButtonFixture, StoredSelectionSurvivesEitherPropertyOrder) {
    for (const char* order :
         {"IsSelected = True\n    StaysSelected = True", "StaysSelected = True\n    IsSelected = True"}) {
        SCOPED_TRACE(order);
        TForm form(nullptr);
        // The layout is built with the two properties in either order; both orders must load the
        // tab as selected.
        form.LoadLayout(std::string("object F: TForm\n  object Tab: TvxSpeedButton\n    ") + order +
                        "\n    GroupName = 'TabButtons'\n  end\nend\n");
        auto* tab = dynamic_cast<TvxSpeedButton*>(form.FindComponent("Tab"));
        ASSERT_TRUE(tab);
        EXPECT_TRUE(tab->IsSelected());
        // StaysPressed reads true once StaysSelected is loaded.
        EXPECT_TRUE(tab->StaysPressed());
    }
}

TEST_F(ButtonFixture, LinkedActionGivesSelectionAndGroupAndFollowsTheButton) {
    TvxSpeedButton* tab = AddButton<TvxSpeedButton>(10, 10);
    tab->SetStaysSelected(true);
    auto* action = new TAction(Form.get());
    action->SetGroupIndex(3);
    // The action's group index 3 becomes the group name "3", and its checked state selects the
    // tab.
    action->SetChecked(true);
    tab->SetAction(action);
    EXPECT_TRUE(tab->IsSelected());
    EXPECT_EQ(tab->GroupName(), "3");

    // Unselecting the button unchecks the action, and checking the action selects the button
    // again.
    tab->SetIsSelectedNoCheck(false);
    EXPECT_FALSE(action->Checked());
    action->SetChecked(true);
    EXPECT_TRUE(tab->IsSelected());

    EXPECT_THROW(tab->SetGroupName("Tabs"), EComponentError) << "a linked action takes group numbers only";
    EXPECT_EQ(tab->GroupName(), "3");
    // A numeric name with spaces is trimmed to "5" and sets the action's GroupIndex to 5.
    tab->SetGroupName(" 5 ");
    EXPECT_EQ(tab->GroupName(), "5");
    EXPECT_EQ(action->GroupIndex(), 5);
}

TEST_F(ButtonFixture, SelectOnMouseDownSelectsAtThePress) {
    TvxSpeedButton* tab = AddButton<TvxSpeedButton>(10, 10);
    tab->SetStaysSelected(true);
    // Selection happens at the press, so the release must neither toggle it nor fire OnSelect
    // again.
    tab->SetSelectOnMouseDown(true);
    int selects = 0;
    tab->OnSelect = [&](TFmxObject*) { ++selects; };
    Move(50, 22);
    Down(50, 22);
    EXPECT_TRUE(tab->IsSelected());
    EXPECT_EQ(selects, 1);
    Up(50, 22);
    EXPECT_TRUE(tab->IsSelected()) << "the release does not toggle again";
    EXPECT_EQ(selects, 1);
}

// ---------------------------------------------------------------- presses in time

TEST_F(ButtonFixture, APressTooSoonAfterThePreviousIsIgnored) {
    struct TCase {
        double PauseMs;
        int Clicks;
    };
    // A second press 100 or 240 ms after the first is ignored. At 300 ms it counts as a second
    // click.
    for (const TCase& c : {TCase{100, 1}, TCase{240, 1}, TCase{300, 2}}) {
        SCOPED_TRACE(c.PauseMs);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize({200, 100});
        Form->SetStyleBook(Book.get());
        TvxButton* button = AddButton(10, 10);
        int clicks = 0;
        button->OnClick = [&](TFmxObject*) { ++clicks; };
        Move(50, 22);
        Down(50, 22);
        Up(50, 22);
        Advance(c.PauseMs);
        Down(50, 22);
        Up(50, 22);
        EXPECT_EQ(clicks, c.Clicks);
        Advance(400);
    }
}

TEST_F(ButtonFixture, HeldRepeatButtonClicksAfter500MsThenEvery25Ms) {
    TvxButton* button = AddButton(10, 10);
    button->SetRepeatClick(true);
    int clicks = 0;
    button->OnClick = [&](TFmxObject*) { ++clicks; };
    Move(50, 22);
    Down(50, 22);
    // The clock is moved directly and timers are run by hand. 490 ms gives no click; 505 ms passes
    // the 500 ms delay and gives the first.
    Now += 490;
    TTimer::ProcessTimers();
    EXPECT_EQ(clicks, 0);
    Now += 15;
    TTimer::ProcessTimers();
    EXPECT_EQ(clicks, 1);
    // Four steps of 26 ms each pass the 25 ms period once, adding four clicks for a total of 5.
    for (int i = 0; i < 4; ++i) {
        Now += 26;
        TTimer::ProcessTimers();
    }
    EXPECT_EQ(clicks, 5);
    Move(150, 80); // off the button: the next tick stops the repeat
    Now += 26;
    TTimer::ProcessTimers();
    // The repeat has stopped, so later ticks add nothing.
    Now += 100;
    TTimer::ProcessTimers();
    EXPECT_EQ(clicks, 5);
    Up(150, 80);
    EXPECT_EQ(clicks, 5) << "a release off the button is no click";
}

// ---------------------------------------------------------------- keyboard

TEST_F(ButtonFixture, ReturnAndEscapeInAFormReachDefaultAndCancel) {
    struct TCase {
        const char* Name;
        const char* FocusOn; // "ok", "cancel", "other" or nullptr
        uint16_t Key;
        char32_t Char;
        const char* Clicked; // expected clicks, in order
        TModalResult Result;
    };
    const TCase cases[] = {
        {"Return with nothing focused", nullptr, vk::Return, 0, "ok", mrOk},
        {"Escape with nothing focused", nullptr, vk::Escape, 0, "cancel", mrCancel},
        {"Return on the focused default button clicks it once", "ok", vk::Return, 0, "ok", mrOk},
        {"Return on another button presses that one", "other", vk::Return, 0, "other", mrNone},
        {"Space on another button presses that one", "other", vk::Space, U' ', "other", mrNone},
        {"Space on the default button presses it", "ok", vk::Space, U' ', "ok", mrOk},
        {"Escape on another button still cancels", "other", vk::Escape, 0, "cancel", mrCancel},
    };
    // Each case builds OK as default with mrOk, Cancel as cancel with mrCancel, and Other with no
    // modal result.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize({300, 100});
        Form->SetStyleBook(Book.get());
        TvxButton* ok = AddButton(10, 10, "OK");
        TvxButton* cancel = AddButton(100, 10, "Cancel");
        TvxButton* other = AddButton(190, 10, "Other");
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        std::string clicked;
        for (auto [button, name] :
             {std::pair{ok, "ok"}, std::pair{cancel, "cancel"}, std::pair{other, "other"}}) {
            // Clicks are joined with commas in order, so a button pressed twice would read "ok,ok"
            // and fail the single-click cases.
            button->OnClick = [&clicked, name = std::string(name)](TFmxObject*) {
                clicked += (clicked.empty() ? "" : ",") + name;
            };
            // Only the button named by FocusOn gets focus. With nullptr, nothing is focused.
            if (c.FocusOn && name == std::string(c.FocusOn)) button->SetFocus();
        }
        Key(c.Key, c.Char);
        EXPECT_EQ(clicked, c.Clicked);
        // The form's ModalResult follows the button that was clicked. Return or Space on Other
        // leaves mrNone.
        EXPECT_EQ(Form->ModalResult(), c.Result);
    }
}

TEST_F(ButtonFixture, ShiftedSpaceAndReturnDoNotPress) {
    TvxButton* button = AddButton(10, 10);
    int clicks = 0;
    button->OnClick = [&](TFmxObject*) { ++clicks; };
    button->SetFocus();
    // Space with Shift, Ctrl or Alt held gives no click. A plain Space after them clicks once.
    for (TShiftState shift : {TShiftState(ssShift), TShiftState(ssCtrl), TShiftState(ssAlt)})
        Key(vk::Space, U' ', shift);
    EXPECT_EQ(clicks, 0);
    Key(vk::Space, U' ');
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- mouse groups, parents, menus

TEST_F(ButtonFixture, MouseGroupHoversAsOneArea) {
    TvxSpeedButton* left = AddButton<TvxSpeedButton>(10, 10);
    TvxSpeedButton* right = AddButton<TvxSpeedButton>(90, 10);
    TvxSpeedButton* alone = AddButton<TvxSpeedButton>(10, 60);
    left->SetMouseGroup("pair");
    // Mouse group names ignore letter case, so these two buttons share one hover area.
    right->SetMouseGroup("PAIR");
    // The group's area is the union of its members' absolute rectangles. A button outside any
    // group keeps its own rectangle.
    const TRectF expected = TRectF::Union(left->AbsoluteRect(), right->AbsoluteRect());
    EXPECT_EQ(left->MouseGroupRect(), expected);
    EXPECT_EQ(right->MouseGroupRect(), expected);
    EXPECT_EQ(alone->MouseGroupRect(), alone->AbsoluteRect());

    // The pointer over one member makes both members hot. It does not reach the button outside the
    // group.
    Move(30, 22);
    EXPECT_TRUE(left->IsHot());
    EXPECT_TRUE(right->IsHot()) << "the other member shows hot too";
    EXPECT_FALSE(alone->IsHot());
    Move(120, 22);
    EXPECT_TRUE(left->IsHot());
    EXPECT_TRUE(right->IsHot());
    Move(150, 80);
    EXPECT_FALSE(left->IsHot());
    EXPECT_FALSE(right->IsHot());
}

TEST_F(ButtonFixture, ButtonInsideAHotButtonIsParentHot) {
    TvxButton* outer = AddButton(10, 10);
    outer->SetBounds(10, 10, 120, 60);
    // The inner button sits inside the enlarged outer one. The pointer at (20, 20) is over the
    // outer button but not the inner one.
    auto* inner = AddChild<TvxSpeedButton>(outer, {80, 30, 30, 20}, Form.get());
    inner->ApplyStyleLookup();
    EXPECT_FALSE(inner->IsParentHot());
    Move(20, 20);
    EXPECT_TRUE(outer->IsHot());
    EXPECT_TRUE(inner->IsParentHot());
    Move(180, 90);
    EXPECT_FALSE(inner->IsParentHot());
}

TEST_F(ButtonFixture, DropDownMenuOpensBelowTheButtonAndIsDroppedWhenFreed) {
    TvxButton* button = AddButton(10, 10);
    auto* menu = new TPopupMenu(Form.get());
    auto* item = new TMenuItem(menu);
    item->SetText("First");
    item->SetParent(menu);
    button->SetDropDownMenu(menu);
    int selects = 0;
    button->OnSelect = [&](TFmxObject*) { ++selects; };
    // A click fires OnSelect and opens the menu, and the button is already released by the time
    // the menu shows.
    ClickAt(50, 22);
    EXPECT_EQ(selects, 1);
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_FALSE(button->IsPressed()) << "the button was released before the menu showed";
    menu->CloseMenu();
    // Deleting the menu clears the button's reference to it. A later click still selects without
    // opening anything.
    delete menu;
    EXPECT_EQ(button->DropDownMenu(), nullptr);
    ClickAt(50, 22);
    EXPECT_EQ(selects, 2);
}

// ---------------------------------------------------------------- freed by its own click

TEST_F(ButtonFixture, ButtonFreedByItsOwnClickGoesAfterTheEvent) {
    struct TCase {
        const char* Name;
        std::function<void(ButtonFixture&, TvxButton&)> Press;
    };
    // Three press paths reach OnClick: the mouse, Space with focus, and Return on a default
    // button.
    const std::vector<TCase> cases = {
        {"mouse", [](ButtonFixture& f, TvxButton&) { f.ClickAt(50, 22); }},
        {"space", [](ButtonFixture& f, TvxButton& b) { b.SetFocus(), f.Key(vk::Space, U' '); }},
        {"return as default", [](ButtonFixture& f, TvxButton& b) { b.SetDefault(true), f.Key(vk::Return); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TvxButton* button = AddButton(10, 10);
        // The guard lets the test ask whether the button still exists after it may have been
        // freed.
        TObjectGuard alive(button);
        bool stillThereInHandler = false;
        button->OnClick = [&](TFmxObject* sender) {
            // Release only marks the button for freeing, so it is still alive inside the handler.
            // It is freed at the next FreeReleasedObjects call.
            sender->Release();
            stillThereInHandler = alive.Alive();
        };
        c.Press(*this, *button);
        EXPECT_TRUE(stillThereInHandler);
        TFmxObject::FreeReleasedObjects();
        EXPECT_FALSE(alive.Alive());
        Move(50, 22);
        Advance(400);
    }
}
