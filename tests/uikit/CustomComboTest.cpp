// The plain combo button: its popup step (OnPopup, else the drop-down menu), the close steps that
// follow it, and OnChange for the shown text.

#include "ComboBoxTestSupport.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Menus.h"

#include <functional>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// Each of the combo's three events appends its tag to Log, so a test checks both which events ran
// and their order by comparing one list.
struct CustomComboFixture : ComboBoxFixture {
    void SetUp() override {
        ComboBoxFixture::SetUp();
        Plain = AddChild<TvxCustomCombo>(Form.get(), {10, 60, 120, 22});
        Plain->ApplyStyleLookup();
        Plain->OnPopup = [this](TFmxObject*) { Log.push_back("popup"); };
        Plain->OnClosePopup = [this](TFmxObject*) { Log.push_back("close"); };
        Plain->OnChange = [this](TFmxObject*) { Log.push_back("change"); };
        // The menu belongs to the form and holds a single item, parented to the menu, which the
        // item-click case reaches through Items(0).
        Menu = new TPopupMenu(Form.get());
        (new TMenuItem(Menu))->SetParent(Menu);
    }
    TvxCustomCombo* Plain = nullptr;
    TPopupMenu* Menu = nullptr;
    std::vector<std::string> Log;
};

} // namespace

// Each case clears the log and focuses the combo first; with OnPopup set and no drop-down menu,
// the popup step ends at once, so the close follows the popup and the combo is left neither
// dropped down nor pressed.
TEST_F(CustomComboFixture, EachWayOfDroppingDownRunsThePopupStepsInOrder) {
    struct TCase {
        const char* Name;
        std::function<void(CustomComboFixture&)> Act;
        std::vector<std::string> Log;
    };
    const std::vector<TCase> cases = {
        {"a click",
         [](CustomComboFixture& f) {
             // Form point (70, 71) is the middle of the combo, which spans x 10 to 130 and y 60 to
             // 82.
             f.Click(f.Form.get(), {70, 71});
         },
         {"popup", "close"}},
        {"Space", [](CustomComboFixture& f) { f.Key(vk::Space, U' '); }, {"popup", "close"}},
        {"Down", [](CustomComboFixture& f) { f.Key(vk::Down); }, {"popup", "close"}},
    };
    for (const TCase& c : cases) {
        Log.clear();
        Plain->SetFocus();
        c.Act(*this);
        EXPECT_EQ(Log, c.Log) << c.Name;
        EXPECT_FALSE(Plain->DroppedDown()) << c.Name;
        EXPECT_FALSE(Plain->IsPressed()) << c.Name;
    }
}

// The menu stays open after the popup step: the popup ends once, when the menu closes.
TEST_F(CustomComboFixture, WithTheDropDownMenuThePopupEndsOnceWhenTheMenuCloses) {
    // With OnPopup cleared the drop-down menu becomes the popup step, so the log can only gain the
    // close.
    Plain->OnPopup = nullptr;
    Plain->SetDropDownMenu(Menu);
    struct TCase {
        const char* Name;
        std::function<void(CustomComboFixture&)> Close;
    };
    const TCase cases[] = {
        {"the menu closed", [](CustomComboFixture& f) { f.Menu->CloseMenu(); }},
        {"its item clicked",
         [](CustomComboFixture& f) {
             const TMenuItem* item = f.Menu->Items(0);
             // The item's centre, turned into absolute coordinates, is clicked on the menu's popup
             // form.
             f.Click(f.Menu->PopupForm(), item->LocalToAbsolute({item->Width() / 2, item->Height() / 2}));
         }},
    };
    for (const TCase& c : cases) {
        Log.clear();
        Plain->DropDown();
        ASSERT_TRUE(Menu->IsOpen()) << c.Name << ": the menu shows under the combo";
        Drain();
        EXPECT_TRUE(Log.empty()) << c.Name << ": the popup ended while the menu shows";
        EXPECT_TRUE(Plain->DroppedDown()) << c.Name;
        c.Close(*this);
        Drain();
        EXPECT_FALSE(Menu->IsOpen()) << c.Name;
        EXPECT_EQ(Log, (std::vector<std::string>{"close"})) << c.Name;
        EXPECT_FALSE(Plain->DroppedDown()) << c.Name;
    }
}

// The combo is deleted while its menu is open; the log staying empty after the menu closes shows
// that no close reaches the freed combo's OnClosePopup.
TEST_F(CustomComboFixture, AComboFreedWhileItsMenuShowsIsNotToldOfTheClose) {
    Plain->OnPopup = nullptr;
    Plain->SetDropDownMenu(Menu);
    Plain->DropDown();
    ASSERT_TRUE(Menu->IsOpen());
    delete Plain;
    Plain = nullptr;
    Menu->CloseMenu();
    Drain();
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(Menu->IsOpen());
}

// Trace: "one" is new (change), "one" again is not, SetTextNoChange sets "two" silently so
// SetText("two") finds the same text and stays quiet, and "three" is new (change), two events in
// all.
TEST_F(CustomComboFixture, OnChangeFiresForANewTextOnly) {
    Plain->SetText("one");
    Plain->SetText("one");
    Plain->SetTextNoChange("two");
    Plain->SetText("two");
    Plain->SetText("three");
    EXPECT_EQ(Log, (std::vector<std::string>{"change", "change"}));
    EXPECT_EQ(Plain->Text(), "three");
}

TEST_F(CustomComboFixture, AFreedMenuIsForgotten) {
    Plain->SetDropDownMenu(Menu);
    // Once the menu is freed the combo must no longer point at it; Menu is nulled as well so the
    // fixture keeps no dangling pointer.
    delete Menu;
    Menu = nullptr;
    EXPECT_EQ(Plain->DropDownMenu(), nullptr);
}
