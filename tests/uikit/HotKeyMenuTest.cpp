/*
 * Tests the shortcut helpers and the menu utilities directly, with no form or mouse input. The
 * first three tests cover the shortcut helpers: turning shift states into shortcut values,
 * swapping Ctrl for Command, and mapping Mac editing keys onto the editor's combinations. Those
 * tests also check how CallWithTranslatedKey hands the translated key to a handler and what comes
 * back from it. The menu tests build a TPopupMenu of TMenuItems through MenuFixture and check
 * visible texts after each TvxMenuUtils call. The last test needs an initialized Application with
 * a main form owning the menu.
 */
#include "uikit/VX.HotKeyUtils.h"
#include "uikit/VX.MenuUtils.FMX.h"

#include "runtime/Exceptions.h"
#include "toolkit/FMX.Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;

// MakeShortCut keeps the key and maps each modifier to its sc bit, while ssLeft adds nothing.
// CtrlToCommandShortCut only swaps scCtrl for scCommand. IsOnlyModifier ignores ssLeft but fails
// once another modifier such as ssCtrl is present.
TEST(HotKeys, ShortCutValuesAndModifierTests) {
    EXPECT_EQ(MakeShortCut('S', ssCtrl | ssShift), 'S' | scCtrl | scShift);
    EXPECT_EQ(MakeShortCut(188, ssCommand | ssAlt | ssLeft), 188 | scCommand | scAlt);
    EXPECT_EQ(CtrlToCommandShortCut('S' | scCtrl | scShift), 'S' | scCommand | scShift);
    EXPECT_EQ(CtrlToCommandShortCut('S' | scAlt), 'S' | scAlt);
    EXPECT_TRUE(IsOnlyModifier(ssAlt | ssShift | ssLeft, ssAlt));
    EXPECT_FALSE(IsOnlyModifier(ssAlt | ssCtrl, ssAlt));
    TShiftState s = ssAlt | ssShift | ssDouble;
    EXPECT_TRUE(ReplaceModifier(s, ssAlt, ssCtrl, true));
    EXPECT_EQ(s, ssCtrl | ssShift | ssDouble); // other members carried through
    s = ssAlt | ssShift;
    // With false as the last argument the call reports false and s is left as it was, even though
    // ssAlt is in it.
    EXPECT_FALSE(ReplaceModifier(s, ssAlt, ssCtrl, false));
    EXPECT_EQ(s, ssAlt | ssShift);
}

// Passes is what TranslateMacEditKey returns. In every false case the key and shift come back
// exactly as given, e.g. Ctrl+Left stays Ctrl+Left. In the true cases they are rewritten, e.g.
// Cmd+Up becomes Ctrl+Home and Shift+Home gains Ctrl.
TEST(HotKeys, MacEditingKeysTranslateToTheEditorsCombinations) {
    struct TCase {
        const char* Name;
        uint16_t Key;
        TShiftState Shift;
        bool Passes;
        uint16_t ExpectedKey;
        TShiftState ExpectedShift;
    };
    const TCase cases[] = {
        {"Cmd+Left", vk::Left, ssCommand, true, vk::Home, 0},
        {"Shift+Cmd+Left", vk::Left, ssCommand | ssShift, true, vk::Home, ssShift},
        {"Ctrl+Shift+Right", vk::Right, ssCtrl | ssShift, true, vk::End, ssShift},
        {"Option+Left", vk::Left, ssAlt, true, vk::Left, ssCtrl},
        {"Ctrl+Left", vk::Left, ssCtrl, false, vk::Left, ssCtrl},
        {"Option+Backspace", vk::Back, ssAlt, true, vk::Back, ssCtrl},
        {"Control+Backspace", vk::Back, ssCtrl, false, vk::Back, ssCtrl},
        {"plain Delete", vk::Delete, 0, true, vk::Delete, 0},
        {"Cmd+Up", vk::Up, ssCommand, true, vk::Home, ssCtrl},
        {"Shift+Cmd+Down", vk::Down, ssCommand | ssShift, true, vk::End, ssCtrl | ssShift},
        {"Option+Up", vk::Up, ssAlt, false, vk::Up, ssAlt},
        {"Ctrl+Down", vk::Down, ssCtrl, false, vk::Down, ssCtrl},
        {"plain Down", vk::Down, 0, true, vk::Down, 0},
        {"Shift+PageUp", vk::Prior, ssShift, true, vk::Up, ssShift},
        {"PageDown", vk::Next, 0, false, vk::Next, 0},
        {"Shift+Home", vk::Home, ssShift, true, vk::Home, ssShift | ssCtrl},
        {"Home", vk::Home, 0, false, vk::Home, 0},
        {"Cmd+Insert", vk::Insert, ssCommand, false, vk::Insert, ssCommand},
        {"Cmd+C", 'C', ssCommand, true, 'C', ssCtrl},
        {"Shift+Cmd+C", 'C', ssCommand | ssShift, false, 'C', ssCommand | ssShift},
        {"plain V", 'V', 0, true, 'V', 0},
        {"Cmd+Z", 'Z', ssCommand, true, 'Z', ssCtrl},
        {"Shift+Cmd+Z", 'Z', ssCommand | ssShift, true, 'Z', ssCtrl | ssShift},
        {"Ctrl+Q (other key)", 'Q', ssCtrl, true, 'Q', ssCtrl},
    };
    for (const TCase& c : cases) {
        uint16_t key = c.Key;
        // No case sets a character, so ch stays 0 throughout.
        char32_t ch = 0;
        TShiftState shift = c.Shift;
        EXPECT_EQ(TranslateMacEditKey(key, ch, shift), c.Passes) << c.Name;
        EXPECT_EQ(key, c.ExpectedKey) << c.Name;
        EXPECT_EQ(shift, c.ExpectedShift) << c.Name;
    }
}

// The handler sees the translated key (Left becomes Home). A change it makes, key to 0, reaches
// the caller. A value it leaves alone comes back untranslated, so shift is ssCommand again rather
// than the translated empty state.
TEST(HotKeys, HandlerChangesSurviveTheTranslationUnchangedValuesComeBack) {
    uint16_t key = vk::Left;
    char32_t ch = 0;
    TShiftState shift = ssCommand;
    std::vector<uint16_t> seen;
    CallWithTranslatedKey(key, ch, shift, TranslateMacEditKey, [&](uint16_t& k, char32_t&, TShiftState&) {
        seen.push_back(k);
        k = 0;
    });
    EXPECT_EQ(seen, std::vector<uint16_t>{vk::Home});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shift, ssCommand); // left alone by the handler: the untranslated value

    key = vk::Left;
    // The handler changes nothing, so key returns to Left, not the translated Home.
    CallWithTranslatedKey(key, ch, shift, TranslateMacEditKey, [](uint16_t&, char32_t&, TShiftState&) {});
    EXPECT_EQ(key, vk::Left);

    key = 'C';
    shift = ssCommand | ssShift;
    bool called = false;
    // Shift+Cmd+C does not translate (false in the table above), so the handler is never called.
    CallWithTranslatedKey(key, ch, shift, TranslateMacEditKey,
                          [&](uint16_t&, char32_t&, TShiftState&) { called = true; });
    EXPECT_FALSE(called);
}

namespace {

// Add names the item only when a non-empty name is given. Shown lists the texts of visible items
// only, while Texts lists every item, so hidden ones can be told apart.
struct MenuFixture : ::testing::Test {
    TMenuItem* Add(TFmxObject* parent, const std::string& text, const std::string& name = "") {
        auto* item = new TMenuItem(parent);
        item->SetText(text);
        if (!name.empty()) item->SetName(name);
        parent->AddObject(item);
        return item;
    }
    std::vector<std::string> Shown(TFmxObject* parent) {
        std::vector<std::string> out;
        for (TFmxObject* c : parent->Children())
            if (auto* item = dynamic_cast<TMenuItem*>(c); item && item->Visible())
                out.push_back(item->Text());
        return out;
    }
    std::vector<std::string> Texts(TFmxObject* parent) {
        std::vector<std::string> out;
        for (TFmxObject* c : parent->Children())
            if (auto* item = dynamic_cast<TMenuItem*>(c)) out.push_back(item->Text());
        return out;
    }
    std::unique_ptr<TPopupMenu> Menu{new TPopupMenu(nullptr)};
};

} // namespace

// AutoLineReduction hides separators at either end, repeated ones, and ones left dangling by
// hidden items. A separator between two shown items stays.
TEST_F(MenuFixture, SuperfluousSeparatorsAreHidden) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Items; // "~X" is a hidden item
        std::vector<std::string> Shown;
    };
    const TCase cases[] = {
        {"leading, doubled, trailing", {"-", "A", "-", "-", "B", "-"}, {"A", "-", "B"}},
        {"between hidden items", {"A", "-", "~B", "-", "C"}, {"A", "-", "C"}},
        {"only separators", {"-", "-"}, {}},
        {"hidden tail", {"A", "-", "~B"}, {"A"}},
    };
    for (const TCase& c : cases) {
        // Each case builds a fresh menu, so items from the previous case cannot affect the result.
        Menu.reset(new TPopupMenu(nullptr));
        for (const std::string& text : c.Items) {
            TMenuItem* item = Add(Menu.get(), text[0] == '~' ? text.substr(1) : text);
            if (text[0] == '~') item->SetVisible(false);
        }
        TvxMenuUtils::AutoLineReduction(Menu.get());
        EXPECT_EQ(Shown(Menu.get()), c.Shown) << c.Name;
    }
}

// FindMenuItem searches nested items, counts the start item itself, and matches names
// case-sensitively. FindActionItem matches action names the same exact way.
TEST_F(MenuFixture, FindsItemsDepthFirstAndActionsByExactName) {
    TMenuItem* file = Add(Menu.get(), "File", "MItem_File");
    TMenuItem* open = Add(file, "Open", "MItem_Open");
    Add(Menu.get(), "Edit", "MItem_Edit");
    EXPECT_EQ(TvxMenuUtils::FindMenuItem(Menu.get(), "MItem_Open"), open);
    EXPECT_EQ(TvxMenuUtils::FindMenuItem(file, "MItem_File"), file);
    EXPECT_EQ(TvxMenuUtils::FindMenuItem(Menu.get(), "mitem_open"), nullptr);

    TActionList actions(nullptr);
    auto* act = new TAction(&actions);
    act->SetName("ActSave");
    actions.AddObject(act);
    EXPECT_EQ(TvxMenuUtils::FindActionItem(&actions, "ActSave"), act);
    EXPECT_EQ(TvxMenuUtils::FindActionItem(&actions, "actsave"), nullptr);
}

TEST_F(MenuFixture, MainMenuAdaptedForTheMac) {
    TMenuItem* top = Add(Menu.get(), "&File", "MItem_Exit"); // top-level items stay
    Add(top, "&Open", "MItem_Open")->SetShortCutValue('O' | scCtrl);
    Add(top, "Settings", "MItem_Settings");
    Add(top, "-");
    Add(top, "About", "mitem_about");
    Add(top, "Quit", "MItem_Exit");
    TControl bar(nullptr);
    TvxMenuUtils::FixMenuForOS(Menu.get(), &bar);
    EXPECT_FALSE(bar.Visible());
    EXPECT_EQ(Texts(Menu.get()), std::vector<std::string>{"&File"});
    EXPECT_EQ(Texts(top), (std::vector<std::string>{"Open", "Settings", "-"}));
    EXPECT_EQ(top->Items(0)->ShortCutValue(), 'O' | scCommand);
    EXPECT_EQ(top->Items(1)->ShortCutValue(), 188 | scCommand);
    EXPECT_FALSE(top->Items(2)->Visible()); // trailing separator
}

// Items show when their tag shares a bit with the mask: mask 2 shows A (tag 2) and 255 adds B (tag
// 4). C, tagged 1, stays hidden under both masks.
TEST_F(MenuFixture, ItemsShownByTagFlags) {
    TMenuItem* a = Add(Menu.get(), "A");
    a->SetTag(2);
    TMenuItem* b = Add(Menu.get(), "B");
    b->SetTag(4);
    TMenuItem* always = Add(Menu.get(), "C");
    always->SetTag(1);
    always->SetVisible(false);
    TvxMenuUtils::SetInitialMenuItems(Menu.get(), 2);
    EXPECT_EQ(Shown(Menu.get()), std::vector<std::string>{"A"});
    TvxMenuUtils::SetInitialMenuItems(Menu.get(), 255);
    EXPECT_EQ(Shown(Menu.get()), (std::vector<std::string>{"A", "B"})); // tag 1 left alone
}

// Copies of the source items follow a separator, and the source keeps its two items. A plain
// TMenuItem as the target receives nothing.
TEST_F(MenuFixture, AppendsCopiesAfterASeparator) {
    TPopupMenu src(nullptr);
    Add(&src, "X");
    Add(&src, "Y");
    Add(Menu.get(), "A");
    TvxMenuUtils::AppendMenus(Menu.get(), &src);
    EXPECT_EQ(Texts(Menu.get()), (std::vector<std::string>{"A", "-", "X", "Y"}));
    EXPECT_EQ(src.ItemsCount(), 2);
    TMenuItem notAPopup(nullptr);
    TvxMenuUtils::AppendMenus(&notAPopup, &src);
    EXPECT_EQ(notAPopup.ItemsCount(), 0);
}

// New entries go in at index 1, after Clear, and the list keeps ten entries. With 11 inserts, f1
// is dropped and texts has 11 items including Clear. Re-inserting f5 moves it to the front without
// growing the list, and an ampersand in the text is doubled.
TEST_F(MenuFixture, RecentEntriesMoveToTheFrontAndKeepTen) {
    TMenuItem recent(nullptr);
    Add(&recent, "Clear");
    for (int i = 1; i <= 11; ++i)
        TvxMenuUtils::InsertSubMenuItem(&recent, "f" + std::to_string(i), 1, nullptr);
    std::vector<std::string> texts = Texts(&recent);
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[1], "f11");
    EXPECT_EQ(texts.back(), "f2"); // f1, the oldest, went
    TvxMenuUtils::InsertSubMenuItem(&recent, "f5", 1, nullptr);
    EXPECT_EQ(Texts(&recent)[1], "f5");
    EXPECT_EQ(Texts(&recent).size(), 11u);
    TvxMenuUtils::InsertSubMenuItem(&recent, "a&b", 1, nullptr);
    EXPECT_EQ(Texts(&recent)[1], "a&&b");
}

// Nested calls keep items disabled until the outermost call ends; then only items that were
// enabled before come back. Tag returns to 0 and the nesting count to 0, even when the wrapped
// code throws, and the exception still reaches the caller.
TEST_F(MenuFixture, NestedModalDisablingEnablesOnlyAtTheOuterEnd) {
    Application().Initialize();
    TForm main(nullptr);
    Application().SetMainForm(&main);
    auto* menu = new TPopupMenu(&main);
    main.AddObject(menu);
    TMenuItem* open = Add(menu, "Open");
    TMenuItem* off = Add(menu, "Off");
    off->SetEnabled(false);
    TvxMenuUtils::DisableAppMenuForMacDuring([&] {
        EXPECT_FALSE(open->Enabled());
        TvxMenuUtils::DisableAppMenuForMacDuring([&] { EXPECT_FALSE(open->Enabled()); });
        EXPECT_FALSE(open->Enabled());
    });
    EXPECT_TRUE(open->Enabled());
    EXPECT_EQ(open->Tag(), 0);
    EXPECT_FALSE(off->Enabled()); // disabled for its own reasons

    EXPECT_THROW(TvxMenuUtils::DisableAppMenuForMacDuring([] { throw Exception("boom"); }), Exception);
    EXPECT_TRUE(open->Enabled());
    EXPECT_EQ(TvxMenuUtils::DisableNesting(), 0);
    Application().SetMainForm(nullptr);
}
