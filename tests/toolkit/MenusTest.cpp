/*
 * These tests cover menu texts, where ampersands mark accelerators, and shortcut encoding with its
 * display text. They also cover popup menus: where they open and how big they are, a click that
 * runs only after the menu has closed, a replaceable click dispatch, check and radio items,
 * deleting a menu while it is open, and sub-menus opening on their own level forms. Other tests
 * check that actions drive their linked buttons and menu items, covering text, shortcut, enabled
 * state and execution, and that checked actions in one group exclude each other. While a level is
 * shown, items move onto its popup form, and the tests expect them back under their old parent
 * once the menu closes.
 */
#include "toolkit/FMX.ActnList.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Menus.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tk;

TEST(MenuText, AmpersandsMarkAcceleratorsAndDoubledOnesStay) {
    // A single ampersand is dropped and a doubled one shows as one. "&&&Edit" therefore becomes a
    // literal "&" followed by an accelerated "Edit", and a trailing lone "&" disappears.
    const std::pair<const char*, const char*> cases[] = {{"&File", "File"},
                                                         {"Save &As...", "Save As..."},
                                                         {"Fish && Chips", "Fish & Chips"},
                                                         {"&&&Edit", "&Edit"},
                                                         {"End&", "End"},
                                                         {"", ""},
                                                         {"-", "-"}};
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(FilterMenuItemText(text), shown) << text;
}

TEST(MenuText, ShortcutsCarryKeyAndModifiers) {
    // Ctrl adds 0x4000, Shift 0x2000 (0x6000 minus 0x4000) and Command 0x1000, with the key code
    // in the low bits.
    EXPECT_EQ(ShortCut('S', ssCtrl), 0x4000 | 'S');
    EXPECT_EQ(ShortCut('S', ssCtrl | ssShift | ssLeft), 0x6000 | 'S'); // mouse buttons are no modifiers
    EXPECT_EQ(ShortCut(188, ssCommand), 0x1000 | 188);
    const std::pair<TShortCut, const char*> cases[] = {
        {TShortCut(ShortCut('S', ssCtrl)), "Ctrl+S"},
        {TShortCut(ShortCut('Z', ssCtrl | ssShift)), "Ctrl+Shift+Z"},
        {TShortCut(ShortCut(vk::F1 + 4, 0)), "F5"},
        {TShortCut(ShortCut(vk::Delete, ssAlt)), "Alt+Del"},
        {0, ""}};
    for (const auto& [shortCut, text] : cases)
        EXPECT_EQ(ShortCutToText(shortCut), text);
}

namespace {

struct MenuFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        // The fixture builds three items: Open, a separator and Exit. Each click is logged with
        // its raw text and with " (open)" if the menu was still open when the click ran. Exit also
        // gets Ctrl+Q.
        for (const char* text : {"&Open", "-", "E&xit"}) {
            auto* item = new TMenuItem(&Menu);
            item->SetText(text);
            item->SetParent(&Menu);
            // `text` points at a string literal, so capturing the pointer stays valid for the
            // whole test.
            item->OnClick = [this, text](TFmxObject*) {
                Events.push_back(std::string("click ") + text + (Menu.IsOpen() ? " (open)" : ""));
            };
        }
        Menu.Items(2)->SetShortCutValue(ShortCut('Q', ssCtrl));
    }
    void TearDown() override {
        SetMenuClickDispatch(nullptr);
        // Messages are pumped here so deferred frees and closings from the test finish before the
        // next test starts.
        Application().ProcessMessages();
    }
    void ClickItem(int index) {
        TMenuItem* item = Menu.Items(index);
        TCustomPopupForm* form = Menu.PopupForm();
        // The click point is 10 pixels in from the item's left edge at half its height, converted
        // to absolute coordinates for the popup form.
        const TPointF p = item->LocalToAbsolute({10, item->Height() / 2});
        form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
        form->MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
    }
    TPopupMenu Menu{nullptr};
    std::vector<std::string> Events;
};

} // namespace

TEST_F(MenuFixture, PopupShowsTheItemsAtThePointAndAChosenItemRunsAfterTheMenuClosed) {
    Menu.Popup(200, 150);
    ASSERT_TRUE(Menu.IsOpen());
    TCustomPopupForm* form = Menu.PopupForm();
    EXPECT_EQ(form->BoundsF().TopLeft(), TPointF(200, 150));
    // The expected height is two 22-pixel items plus the 7-pixel separator, plus 4 more.
    EXPECT_EQ(form->ClientHeight(), 22 + 7 + 22 + 4);
    EXPECT_GE(form->ClientWidth(), 124);
    EXPECT_EQ(Menu.ItemsCount(), 3);
    Menu.Items(0)->ApplyStyleLookup();
    TText* caption = Menu.Items(0)->TextObject();
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->Text(), "Open"); // drawn without the ampersand
    TText* shortcut = nullptr;
    Menu.Items(2)->ApplyStyleLookup();
    ASSERT_TRUE(Menu.Items(2)->FindStyleResource("shortcut", shortcut));
    EXPECT_EQ(shortcut->Text(), "Ctrl+Q");

    ClickItem(1); // a separator does nothing
    EXPECT_TRUE(Menu.IsOpen());
    ClickItem(2);
    EXPECT_FALSE(Menu.IsOpen());
    // The logged text has no " (open)", so Exit's OnClick ran only after the menu had closed.
    EXPECT_EQ(Events, (std::vector<std::string>{"click E&xit"}));
    EXPECT_EQ(Menu.Items(2)->Parent(), &Menu); // the items came back
}

TEST_F(MenuFixture, TheMenuClickDispatchCanBeReplaced) {
    std::vector<TMenuItem*> dispatched;
    // A replacement dispatch receives the chosen item and must call Click itself; the log shows it
    // runs first.
    SetMenuClickDispatch([&](TMenuItem* item) {
        dispatched.push_back(item);
        Events.push_back("dispatch");
        item->Click();
    });
    Menu.Popup(10, 10);
    ClickItem(0);
    EXPECT_EQ(dispatched, (std::vector<TMenuItem*>{Menu.Items(0)}));
    EXPECT_EQ(Events, (std::vector<std::string>{"dispatch", "click &Open"}));
}

TEST_F(MenuFixture, CheckAndRadioItems) {
    TMenuItem* open = Menu.Items(0);
    open->SetAutoCheck(true);
    open->Click();
    EXPECT_TRUE(open->IsChecked());
    // AutoCheck makes each click toggle the check.
    open->Click();
    EXPECT_FALSE(open->IsChecked());
    TMenuItem* a = Menu.Items(0);
    TMenuItem* b = Menu.Items(2);
    for (TMenuItem* r : {a, b}) {
        r->SetAutoCheck(true);
        r->SetRadioItem(true);
        r->SetGroupIndex(3);
    }
    a->SetIsChecked(true);
    // Radio items that share group 3 exclude each other: checking `b` unchecks `a`, which is the
    // same item as `open`.
    b->Click();
    EXPECT_TRUE(b->IsChecked());
    EXPECT_FALSE(a->IsChecked());
    b->Click(); // a radio item stays checked
    EXPECT_TRUE(b->IsChecked());
}

TEST_F(MenuFixture, MenuFreedWhileOpen) {
    auto* menu = new TPopupMenu(nullptr);
    auto* item = new TMenuItem(menu);
    item->SetText("One");
    item->SetParent(menu);
    menu->Popup(0, 0);
    // After the pending messages are processed, no popup form may remain among the screen's forms.
    delete menu; // the item and then the form go, no matter the order
    Application().ProcessMessages();
    EXPECT_TRUE(std::none_of(TScreen::Forms().begin(), TScreen::Forms().end(),
                             [](TCommonCustomForm* f) { return f->IsPopupForm(); }));
}

TEST(Actions, LinkedControlsFollowTheActionAndRunIt) {
    InitializeToolkit();
    TForm form(nullptr);
    auto* list = new TActionList(&form);
    auto* save = new TAction(&form);
    save->SetParent(list);
    save->SetText("Save");
    save->SetShortCutValue(ShortCut('S', ssCtrl));
    int saved = 0, clicked = 0;
    save->OnExecute = [&](TFmxObject*) { ++saved; };
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->OnClick = [&](TFmxObject*) { ++clicked; };
    // Once linked, the button takes the action's text and the menu item takes its shortcut, and
    // clicks run OnExecute in place of OnClick.
    button->SetAction(save);
    auto* item = new TMenuItem(&form);
    item->SetAction(save);
    EXPECT_EQ(button->Text(), "Save");
    EXPECT_EQ(item->ShortCutValue(), ShortCut('S', ssCtrl));
    button->Click();
    item->Click();
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(clicked, 0); // the action runs instead of OnClick

    save->SetEnabled(false);
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(item->Enabled());
    // A disabled action disables its linked controls, and its shortcut is not matched.
    EXPECT_FALSE(list->IsShortCut('S', ssCtrl)); // disabled: not run
    save->SetEnabled(true);
    // A matching key and shift runs the action, which is why `saved` reaches 3; the same key
    // without Ctrl does not match.
    EXPECT_TRUE(list->IsShortCut('S', ssCtrl));
    EXPECT_FALSE(list->IsShortCut('S', 0));
    EXPECT_EQ(saved, 3);
    save->SetText("Save all");
    EXPECT_EQ(button->Text(), "Save all");

    // Deleting the action unlinks both controls, so the button's own OnClick runs again.
    delete save; // the links let go
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(item->Action(), nullptr);
    button->Click();
    EXPECT_EQ(clicked, 1);
    delete item;
}

TEST(Actions, CheckedActionsOfAGroupExcludeEachOther) {
    TActionList list(nullptr);
    TAction* actions[3];
    for (TAction*& a : actions) {
        a = new TAction(&list);
        a->SetParent(&list);
        a->SetGroupIndex(1);
        a->SetAutoCheck(true);
    }
    // Moving the third action to group 0 puts it outside the exclusion among the first two.
    actions[2]->SetGroupIndex(0);
    actions[0]->Execute();
    actions[1]->Execute();
    actions[2]->SetChecked(true);
    EXPECT_FALSE(actions[0]->Checked());
    EXPECT_TRUE(actions[1]->Checked());
    EXPECT_TRUE(actions[2]->Checked()); // another group
    EXPECT_EQ(list.ActionCount(), 3);
    EXPECT_EQ(list.Actions(1), actions[1]);
    EXPECT_EQ(list.Actions(3), nullptr);
    bool asked = false;
    // When the list's OnExecute sets `handled`, Execute reports true.
    list.OnExecute = [&](TCustomAction*, bool& handled) {
        asked = true;
        handled = true;
    };
    EXPECT_TRUE(actions[2]->Execute());
    EXPECT_TRUE(asked);
}

TEST(PopupMenu, SubItemsOpenBesideTheirItemAndCloseWithTheMenu) {
    Application().Initialize();
    TPopupMenu menu(nullptr);
    auto add = [](TFmxObject* parent, const char* text) {
        auto* item = new TMenuItem(parent);
        item->SetText(text);
        item->SetParent(parent);
        return item;
    };
    TMenuItem* file = add(&menu, "File");
    TMenuItem* exit = add(&menu, "Exit");
    add(file, "New");
    TMenuItem* open = add(file, "Open");
    int opened = 0;
    open->OnClick = [&](TFmxObject*) { ++opened; };
    // pointAt moves the pointer over `item` on the given level's form, and clicks it if asked.
    auto pointAt = [&](int level, TMenuItem* item, bool click) {
        TCustomPopupForm* form = menu.LevelForm(level);
        const TPointF p = item->LocalToAbsolute({10, item->Height() / 2});
        form->MouseMove(0, p.X, p.Y);
        if (!click) return;
        form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
        form->MouseUp(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
    };
    menu.Popup(100, 100);
    pointAt(0, file, false); // pointing at "File" opens its items
    ASSERT_EQ(menu.OpenLevels(), 2);
    // The sub-menu level opens 2 pixels inside the right edge of the level that holds its item.
    EXPECT_EQ(menu.LevelForm(1)->Left(), menu.LevelForm(0)->BoundsF().Right - 2); // beside the item
    // While the sub-level is shown, File's items live on that form, so File reports none.
    EXPECT_EQ(file->ItemsCount(), 0);                                             // its items are out on show
    pointAt(0, exit, false);                                                      // another item closes them
    EXPECT_EQ(menu.OpenLevels(), 1);
    EXPECT_EQ(file->ItemsCount(), 2);
    pointAt(0, file, true); // clicking an item with sub-items opens them and keeps the menu
    ASSERT_EQ(menu.OpenLevels(), 2);
    // Clicking Open runs its handler, closes every level and puts all items back under their old
    // parents.
    pointAt(1, open, true);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(open->Parent(), file); // every item back where it was
    EXPECT_EQ(menu.Items(0), file);

    menu.Popup(100, 100);
    pointAt(0, file, false);
    // Closing popups from outside also closes the levels and returns File's two items.
    TScreen::ClosePopupForms(); // as the program closes popups
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(file->ItemsCount(), 2);
    Application().ProcessMessages();
}
