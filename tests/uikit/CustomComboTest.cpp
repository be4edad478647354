// The plain combo button: its popup step (OnPopup, else the drop-down menu), the close steps that
// follow it, and OnChange for the shown text.

#include "ComboBoxTestSupport.h"

#include "toolkit/FMX.Menus.h"

#include <functional>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

struct CustomComboFixture : ComboBoxFixture {
    void SetUp() override {
        ComboBoxFixture::SetUp();
        Plain = new TvxCustomCombo(Form.get());
        Plain->SetParent(Form.get());
        Plain->SetBounds(10, 60, 120, 22);
        Plain->ApplyStyleLookup();
        Plain->OnPopup = [this](TFmxObject*) { Log.push_back("popup"); };
        Plain->OnClosePopup = [this](TFmxObject*) { Log.push_back("close"); };
        Plain->OnChange = [this](TFmxObject*) { Log.push_back("change"); };
        Menu = new TPopupMenu(Form.get());
        (new TMenuItem(Menu))->SetParent(Menu);
    }
    TvxCustomCombo* Plain = nullptr;
    TPopupMenu* Menu = nullptr;
    std::vector<std::string> Log;
};

} // namespace

TEST_F(CustomComboFixture, EachWayOfDroppingDownRunsThePopupStepsInOrder) {
    struct TCase {
        const char* Name;
        bool WithMenuOnly;
        std::function<void(CustomComboFixture&)> Act;
        std::vector<std::string> Log;
    };
    const std::vector<TCase> cases = {
        {"a click", false, [](CustomComboFixture& f) { f.Click(f.Form.get(), {70, 71}); }, {"popup", "close"}},
        {"Space", false, [](CustomComboFixture& f) { f.Key(vk::Space, U' '); }, {"popup", "close"}},
        {"Down", false, [](CustomComboFixture& f) { f.Key(vk::Down); }, {"popup", "close"}},
        {"the menu returns, then the drop-down closes again", true,
         [](CustomComboFixture& f) { f.Plain->DropDown(); }, {"close", "close"}},
    };
    for (const TCase& c : cases) {
        Log.clear();
        if (c.WithMenuOnly) {
            Plain->OnPopup = nullptr;
            Plain->SetDropdownMenu(Menu);
        }
        Plain->SetFocus();
        c.Act(*this);
        EXPECT_EQ(Log, c.Log) << c.Name;
        EXPECT_FALSE(Plain->DroppedDown()) << c.Name;
        EXPECT_FALSE(Plain->IsPressed()) << c.Name;
    }
    EXPECT_TRUE(Menu->IsOpen()) << "the menu shows under the combo";
}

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
    Plain->SetDropdownMenu(Menu);
    delete Menu;
    Menu = nullptr;
    EXPECT_EQ(Plain->DropdownMenu(), nullptr);
}
