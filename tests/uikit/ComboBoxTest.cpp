// The kit's combo box driven through the forms' dispatch: opening, keys, type-ahead, the mouse
// choice (posted, applied once the popup has gone) and the popup freed after the closing event.

#include "ComboBoxTestSupport.h"

#include "foundation/VX.Thread.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.PlatformHook.h"

#include <functional>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

// ---------------------------------------------------------------- opening

TEST_F(ComboBoxFixture, AClickOpensTheListAtTheCurrentItemAndASecondDropDownClosesIt) {
    // The index is set before Changes is reset, so only what the click causes is counted.
    Combo->SetItemIndex(2);
    Changes = 0;
    ClickCombo();
    ASSERT_TRUE(Combo->DroppedDown());
    ASSERT_NE(PopupForm(), nullptr);
    EXPECT_EQ(ActivePopups().size(), 1u);
    ASSERT_NE(Combo->ListBox(), nullptr);
    // The list holds the fixture's five items, Alpha, beta, Bravo, Charlie and delta, and opens
    // with row 2 current. Row 3 is therefore "Charlie".
    EXPECT_EQ(Combo->ListBox()->Count(), 5);
    EXPECT_EQ(Combo->ListBox()->ItemIndex(), 2);
    EXPECT_EQ(Combo->ListBox()->ItemByIndex(3)->Text(), "Charlie");
    EXPECT_FLOAT_EQ(Combo->Popup()->Width(), Combo->Width() + 20) << "item width 0: 20 wider than the combo";
    EXPECT_TRUE(Combo->IsPressed()) << "the combo looks pressed while its list shows";

    // A second DropDown while open closes the list at once. After Drain the index is still 2 and
    // Changes is 0, so closing without a choice changes nothing.
    Combo->DropDown();
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->ListBox(), nullptr);
    EXPECT_TRUE(ActivePopups().empty());
    EXPECT_FALSE(Combo->IsPressed());
    Drain();
    EXPECT_EQ(Combo->ItemIndex(), 2);
    EXPECT_EQ(Changes, 0);
}

// In both cases DropDown runs OnPopup and then OnClosePopup straight away, and no popup is
// created.
TEST_F(ComboBoxFixture, WithoutItemsOrWhenItMayNotDropDownThePopupStepsRunAtOnce) {
    struct TCase {
        const char* Name;
        std::function<void(TvxComboBox&)> Prepare;
    };
    const std::vector<TCase> cases = {
        {"no items", [](TvxComboBox& c) { c.Clear(); }},
        {"may not drop down", [](TvxComboBox& c) { c.SetCanDropDown(false); }},
    };
    for (const TCase& c : cases) {
        // Prepare changes the shared Combo, so the second case runs on a combo the first case
        // already emptied.
        c.Prepare(*Combo);
        std::vector<std::string> log;
        Combo->OnPopup = [&](TFmxObject*) { log.push_back("popup"); };
        Combo->OnClosePopup = [&](TFmxObject*) { log.push_back("close"); };
        Combo->DropDown();
        EXPECT_EQ(log, (std::vector<std::string>{"popup", "close"})) << c.Name;
        EXPECT_FALSE(Combo->DroppedDown()) << c.Name;
        EXPECT_EQ(Combo->Popup(), nullptr) << c.Name;
        // Only CanDropDown is restored for the next case; the items removed by Clear stay removed.
        Combo->SetCanDropDown(true);
    }
}

// ---------------------------------------------------------------- keys

TEST_F(ComboBoxFixture, KeysOpenMoveChooseAndCloseTheList) {
    struct TCase {
        const char* Name;
        int Start;
        std::vector<uint16_t> Keys;
        int Index;
        bool DroppedDown;
        int Changes;
    };
    // Example, "Down moves in the open list": from 1, the first Down only opens the list. The next
    // two move to 2 and then 3, and each move counts as a change, giving 2. In "Escape restores",
    // two moves plus the restore give 3 changes.
    const std::vector<TCase> cases = {
        {"Down opens and leaves the item", 1, {vk::Down}, 1, true, 0},
        {"Space opens", 1, {vk::Space}, 1, true, 0},
        {"Return opens", 1, {vk::Return}, 1, true, 0},
        {"Down moves in the open list", 1, {vk::Down, vk::Down, vk::Down}, 3, true, 2},
        {"Up stops at the first", 1, {vk::Down, vk::Up, vk::Up, vk::Up}, 0, true, 1},
        {"Down stops at the last", 3, {vk::Down, vk::Down, vk::Down, vk::Down}, 4, true, 1},
        {"End and Home", 1, {vk::End, vk::Home}, 0, false, 2},
        {"Page Down and Page Up", 2, {vk::Next, vk::Prior}, 0, false, 2},
        {"Up while closed moves without opening", 2, {vk::Up}, 1, false, 1},
        {"Return keeps the choice and closes", 1, {vk::Down, vk::Down, vk::Return}, 2, false, 1},
        {"Escape restores the item the list opened with",
         1,
         {vk::Down, vk::Down, vk::Down, vk::Escape},
         1,
         false,
         3},
    };
    for (const TCase& c : cases) {
        Combo->SetItemIndex(c.Start);
        Changes = 0;
        for (uint16_t key : c.Keys)
            Key(key, key == vk::Space ? U' ' : 0);
        Drain();
        EXPECT_EQ(Combo->ItemIndex(), c.Index) << c.Name;
        EXPECT_EQ(Combo->Text(), Combo->Items()[c.Index]) << c.Name;
        EXPECT_EQ(Combo->DroppedDown(), c.DroppedDown) << c.Name;
        EXPECT_EQ(PopupForm() != nullptr, c.DroppedDown) << c.Name;
        EXPECT_EQ(Changes, c.Changes) << c.Name;
        // Each case ends closed with its posted messages handled, so the next case starts from a
        // closed combo.
        Combo->CancelPopup();
        Drain();
    }
}

TEST_F(ComboBoxFixture, EscapeWithAnEarlierIndexOutsideTheItemsGivesNoItem) {
    // Index 7 is past the five items. Escape returns to it, and that reads as no item (-1) with
    // empty text.
    Combo->SetItemIndexNoChange(7);
    Key(vk::Down);
    ASSERT_TRUE(Combo->DroppedDown());
    Key(vk::Down);
    Key(vk::Escape);
    Drain();
    EXPECT_EQ(Combo->ItemIndex(), -1);
    EXPECT_EQ(Combo->Text(), "");
}

TEST_F(ComboBoxFixture, EscapeWhileClosedIsLeftToTheForm) {
    uint16_t key = vk::Escape;
    char32_t keyChar = 0;
    // The combo's KeyDown is called directly. A key it takes is set to 0, as checked further down,
    // so Escape left unchanged means it was passed on.
    Combo->KeyDown(key, keyChar, 0);
    EXPECT_EQ(key, vk::Escape);
}

// ---------------------------------------------------------------- type-ahead

TEST_F(ComboBoxFixture, TypedLettersSearchByPrefixWithinThePause) {
    struct TStep {
        // AfterMs is added to Now before the key is sent. A zero Char sends vk::Back with no
        // character.
        char32_t Char; // 0: Backspace
        double AfterMs;
        TShiftState Shift = 0;
    };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        int Index;
    };
    // Worked cases: "b" then "R" within 100 ms make the prefix "br", which gives Bravo (2) and not
    // beta. With 750 ms between "b" and "c", the "c" starts afresh and gives Charlie (3). "br"
    // shortened by Backspace back to "b" gives beta (1).
    const std::vector<TCase> cases = {
        {"one letter, any case", {{U'B', 100}}, 1},
        {"two letters within the pause", {{U'b', 100}, {U'R', 100}}, 2},
        {"a pause of 750 ms starts a new prefix", {{U'b', 100}, {U'c', 750}}, 3},
        {"a letter no item starts with keeps the item", {{U'b', 100}, {U'x', 100}}, 1},
        {"Backspace shortens the prefix", {{U'b', 100}, {U'r', 100}, {0, 100}}, 1},
        {"a prefix emptied by Backspace selects the first", {{U'd', 100}, {0, 100}}, 0},
        {"with Shift held nothing is searched", {{U'C', 100, ssShift}}, 4},
    };
    for (const TCase& c : cases) {
        Combo->SetItemIndex(4);
        // The extra second puts the previous case's prefix past the pause before the first step is
        // typed.
        Now += 1000;
        for (const TStep& s : c.Steps) {
            Now += s.AfterMs;
            Key(s.Char ? uint16_t(0) : vk::Back, s.Char, s.Shift);
        }
        EXPECT_EQ(Combo->ItemIndex(), c.Index) << c.Name;
        EXPECT_FALSE(Combo->DroppedDown()) << c.Name;
    }
}

// ---------------------------------------------------------------- the mouse

TEST_F(ComboBoxFixture, HoverMakesTheRowCurrentAndAReleaseChoosesItAfterThePopupHasGone) {
    Combo->SetItemIndex(0);
    Changes = 0;
    ClickCombo();
    TCustomPopupForm* popup = PopupForm();
    ASSERT_NE(popup, nullptr);
    // Hovering moves only the list's highlight, and the combo keeps item 0.
    Mouse(popup, TPlatformEvent::MouseMove, RowPoint(3));
    EXPECT_EQ(Combo->ListBox()->ItemIndex(), 3);
    EXPECT_EQ(Combo->ItemIndex(), 0) << "hovering alone chooses nothing";
    Mouse(popup, TPlatformEvent::MouseDown, RowPoint(3));
    Mouse(popup, TPlatformEvent::MouseUp, RowPoint(3));
    // The release closes the list at once, but the new index arrives only when Drain delivers the
    // posted message.
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_TRUE(ActivePopups().empty());
    EXPECT_EQ(Combo->ItemIndex(), 0) << "the choice waits for the posted message";
    Drain();
    EXPECT_EQ(Combo->ItemIndex(), 3);
    EXPECT_EQ(Combo->Text(), "Charlie");
    EXPECT_EQ(Changes, 1);
}

// Keys move from the row the user sees highlighted, also when that step lands on the current item.
TEST_F(ComboBoxFixture, KeysAfterHoveringMoveFromTheHoveredRow) {
    struct TCase {
        const char* Name;
        int Current, Hovered;
        uint16_t Key;
        int Highlighted;
    };
    // In "Down from a row far above", the current item is 4 and row 0 is hovered. Down goes to row
    // 1, stepping from the hovered row rather than from the current one.
    const TCase cases[] = {
        {"Down from the row above the current one", 3, 2, vk::Down, 3},
        {"Up from the row below the current one", 1, 2, vk::Up, 1},
        {"Down from a row far above", 4, 0, vk::Down, 1},
        {"Up from a row far below", 0, 4, vk::Up, 3},
    };
    for (const TCase& c : cases) {
        Combo->SetItemIndex(c.Current);
        // Drain delivers the previous case's posted choice before the list is opened again.
        Drain();
        Combo->DropDown();
        ASSERT_NE(PopupForm(), nullptr) << c.Name;
        Mouse(PopupForm(), TPlatformEvent::MouseMove, RowPoint(c.Hovered));
        ASSERT_EQ(Combo->ListBox()->ItemIndex(), c.Hovered) << c.Name;
        Key(c.Key);
        ASSERT_NE(Combo->ListBox(), nullptr) << c.Name;
        EXPECT_EQ(Combo->ListBox()->ItemIndex(), c.Highlighted) << c.Name;
        Key(vk::Return);
        Drain();
        EXPECT_EQ(Combo->ItemIndex(), c.Highlighted) << c.Name << ": Return chose another row";
        EXPECT_FALSE(Combo->DroppedDown()) << c.Name;
    }
}

TEST_F(ComboBoxFixture, InAModalDialogTheListOpensAndTakesClicksWhileTheWindowBehindIsBlocked) {
    // ShowModal runs its own loop, so the clicks are queued with ForceQueue to run inside that
    // loop.
    auto dialog = std::make_unique<tk::TForm>(nullptr);
    dialog->SetStyleBook(&Book);
    dialog->SetBoundsF(140, 140, 300, 240);
    // The combo keeps its bounds (10, 10, 120, 22), so clicking the dialog at (70, 21) hits it
    // just as ClickCombo does on the main form.
    Combo->SetParent(dialog.get());
    Combo->SetItemIndex(0);
    Changes = 0;
    bool opened = false, listLive = false, mainBlocked = false;
    TThread::ForceQueue(nullptr, [&] {
        Click(dialog.get(), {70, 21});
        opened = PopupForm() != nullptr;
        // Without a list, the modal run is ended with mrCancel so that ShowModal returns.
        if (!opened) return dialog->SetModalResult(mrCancel);
        listLive = !PopupForm()->IgnoresMouse();
        mainBlocked = Form->IgnoresMouse();
        Click(PopupForm(), RowPoint(3));
        // After the posted choice.
        TThread::ForceQueue(nullptr, [&] { dialog->SetModalResult(mrOk); });
    });
    // Returns once a queued step has set the dialog's modal result. The Drain after it handles
    // whatever is still posted.
    dialog->ShowModal();
    Drain();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(listLive) << "the list of a combo in the modal dialog ignores the mouse";
    EXPECT_TRUE(mainBlocked);
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->ItemIndex(), 3);
    EXPECT_EQ(Changes, 1);
}

// A list opened in a window that a modal run then blocks stays blocked with it.
TEST_F(ComboBoxFixture, AListOfTheWindowBehindAModalDialogIgnoresTheMouse) {
    ClickCombo();
    ASSERT_NE(PopupForm(), nullptr);
    tk::TForm dialog(nullptr);
    bool listBlocked = false, dialogLive = false;
    TThread::ForceQueue(nullptr, [&] {
        // Runs inside the modal loop, while the dialog blocks the main form and the list opened
        // from it.
        listBlocked = PopupForm() && PopupForm()->IgnoresMouse();
        dialogLive = !dialog.IgnoresMouse();
        dialog.SetModalResult(mrOk);
    });
    dialog.ShowModal();
    EXPECT_TRUE(listBlocked);
    EXPECT_TRUE(dialogLive);
    ASSERT_NE(PopupForm(), nullptr);
    EXPECT_FALSE(PopupForm()->IgnoresMouse()) << "live again after the run";
}

TEST_F(ComboBoxFixture, AClickOutsideClosesTheListAndTakesTheHoveredRow) {
    ClickCombo();
    TCustomPopupForm* popup = PopupForm();
    ASSERT_NE(popup, nullptr);
    Mouse(popup, TPlatformEvent::MouseMove, RowPoint(1));
    Mouse(popup, TPlatformEvent::MouseMove, RowPoint(4));
    // The press lands on the main form outside the popup and goes through the kit's hook first.
    // The list closes and takes the last hovered row, 4 ("delta"), with one change.
    Mouse(Form.get(), TPlatformEvent::MouseDown, {250, 200});
    Drain();
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_TRUE(ActivePopups().empty());
    EXPECT_EQ(Combo->ItemIndex(), 4);
    EXPECT_EQ(Combo->Text(), "delta");
    EXPECT_EQ(Changes, 1);
}

TEST_F(ComboBoxFixture, EscapeAfterHoveringRestoresTheOpeningItemAndThePostedChoiceDoesNotFollow) {
    Combo->SetItemIndex(1);
    Changes = 0;
    ClickCombo();
    ASSERT_NE(PopupForm(), nullptr);
    Mouse(PopupForm(), TPlatformEvent::MouseMove, RowPoint(4));
    Key(vk::Escape);
    // Drain gives any posted choice from the hover its chance to arrive, and Changes stays 0.
    Drain();
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Changes, 0);
}

// ---------------------------------------------------------------- freed after the event

// The list's own key handler closes the popup that holds the list: the popup must outlive the call.
TEST_F(ComboBoxFixture, ThePopupClosedFromTheListsOwnKeyHandlerIsFreedAfterIt) {
    for (uint16_t closingKey : {vk::Escape, vk::Return}) {
        Combo->SetItemIndex(0);
        Key(vk::Down);
        TvxComboBoxListBox* list = Combo->ListBox();
        ASSERT_NE(list, nullptr);
        // The guards report whether the popup and the list have been freed, without touching freed
        // memory.
        TObjectGuard popup(Combo->Popup());
        TObjectGuard listAlive(list);
        uint16_t key = vk::Down;
        char32_t keyChar = 0;
        // Inside the open list, Down moves the combo from 0 to 1 at once.
        list->KeyDown(key, keyChar, 0);
        EXPECT_EQ(Combo->ItemIndex(), 1);
        key = closingKey;
        // Return goes through DialogKey and Escape through KeyDown, and each is expected to clear
        // the key to 0.
        if (closingKey == vk::Return)
            list->DialogKey(key, 0);
        else
            list->KeyDown(key, keyChar, 0);
        EXPECT_EQ(key, 0);
        EXPECT_FALSE(Combo->DroppedDown());
        EXPECT_TRUE(popup.Alive() && listAlive.Alive()) << "freed inside its own event";
        Drain();
        EXPECT_FALSE(popup.Alive());
        EXPECT_FALSE(listAlive.Alive());
        // Return keeps row 1, while Escape restores the opening item 0.
        EXPECT_EQ(Combo->ItemIndex(), closingKey == vk::Return ? 1 : 0);
    }
}

TEST_F(ComboBoxFixture, TheComboFreedWithAChoicePendingDropsTheMessage) {
    ClickCombo();
    ASSERT_NE(PopupForm(), nullptr);
    TObjectGuard popup(Combo->Popup());
    Mouse(PopupForm(), TPlatformEvent::MouseMove, RowPoint(2));
    // The release over row 2 leaves a choice posted for the combo.
    Mouse(PopupForm(), TPlatformEvent::MouseUp, RowPoint(2));
    Changes = 0;
    // Deleting the combo also frees its popup, and Drain then delivers the pending message.
    delete Combo;
    Combo = nullptr;
    EXPECT_FALSE(popup.Alive()) << "the popup goes with its combo";
    Drain();
    EXPECT_EQ(Changes, 0) << "the posted choice reached a freed combo";
}

// ---------------------------------------------------------------- items and text

TEST_F(ComboBoxFixture, NewItemsKeepTheIndexAndRefreshTheTextWithoutOnChange) {
    Combo->SetItemIndex(1);
    Changes = 0;
    TStringList items;
    for (const char* item : {"one", "two", "three"})
        items.Add(item);
    // The list is replaced while index 1 is kept, so the text becomes the new item 1, "two",
    // without OnChange.
    Combo->SetItems(items);
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Combo->Text(), "two");
    EXPECT_EQ(Changes, 0);
}

TEST_F(ComboBoxFixture, ItemWidthIsNeverNegativeAndAWidthSetsThePopup) {
    // A negative width is stored as 0. A positive width sets the popup's width exactly, instead of
    // the combo's width plus 20.
    Combo->SetItemWidth(-5);
    EXPECT_EQ(Combo->ItemWidth(), 0);
    Combo->SetItemWidth(200);
    ClickCombo();
    ASSERT_NE(Combo->Popup(), nullptr);
    EXPECT_FLOAT_EQ(Combo->Popup()->Width(), 200);
}

TEST_F(ComboBoxFixture, TheIndexWrittenBeforeAnyStyleShowsItsItem) {
    // Owned by Form, so it is freed with the form in TearDown. The index is written before any
    // style exists.
    auto* fresh = new TvxComboBox(Form.get());
    fresh->SetParent(Form.get());
    for (const char* item : {"x", "y"})
        fresh->AddItem(item);
    fresh->SetItemIndex(1);
    fresh->ApplyStyleLookup();
    EXPECT_EQ(fresh->Text(), "y");
}

TEST_F(ComboBoxFixture, RowsTakeTheStylesTextColoursWhenPainted) {
    Combo->SetItemIndex(2);
    ClickCombo();
    TCustomPopupForm* popup = PopupForm();
    ASSERT_NE(popup, nullptr);
    TBitmap shot;
    // Painting the popup gives each row the text colour its style assigns. Row 0 is then compared
    // with row 2, the current one.
    popup->PaintTo(shot);
    TvxComboBoxListBox* list = Combo->ListBox();
    const TAlphaColor normal = list->ItemByIndex(0)->TextSettings()->FontColor();
    const TAlphaColor selected = list->ItemByIndex(2)->TextSettings()->FontColor();
    EXPECT_NE(normal, selected);
    EXPECT_NE(normal, TAlphaColors::Black) << "the style's foreground brush, not the default";
}
