/*
 * Checks which version data roots the main window offers as import targets. Each case makes a
 * fresh temporary store, sets it as HOME, creates the listed version folders and builds a new
 * window on it. The window's target combo box must then list exactly the expected pretty names
 * with the expected selection. The window's installed-version list must have as many entries as
 * the combo box.
 */
#include "app/MainWindow.h"

#include "archive/VX.ProfileTransferUtils.h"
#include "tests/app/window/WindowFixture.h"
#include "tests/support/TempDir.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VXctrl.ComboBox.FMX.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vx;
using vx::test::ScopedEnv;
using vx::test::TempDir;

namespace {

// Makes the data roots of the given version indexes in a store below the root.
void Install(const TempDir& root, std::initializer_list<int32_t> indexes) {
    // Each index gets the data root named by its folder suffix, with a Profiles folder inside; in
    // these cases, that folder alone counts as installed.
    for (int32_t index : indexes)
        root.MakeDir("users/Shared/Quillmark/Vesperan" + VSVersionFolderSuffixOf(index) + "/Profiles");
}

struct TargetVersionFixture : ::testing::Test {
    void TearDown() override {
        // Size threads started by the windows built in the test must end before the interface
        // colour is reset, so that none outlives the fixture.
        EXPECT_TRUE(vx::test::LetSizeThreadsEnd());
        SetInterfaceColor(TvxInterfaceColorType::icLight);
    }
};

} // namespace

TEST_F(TargetVersionFixture, OnlyTheCurrentVersionsAreOfferedTheNewestPreselected) {
    const struct {
        std::initializer_list<int32_t> Installed;
        std::vector<std::string> Items;
        // Selected is the expected combo box index, or -1 when nothing is offered. In the cases
        // below, the last listed item, the highest version, is the one preselected.
        int Selected;
    } cases[] = {
        {{0, 1}, {}, -1},
        {{0, 1, 2, 3}, {VSVersionPrettyOf(2), VSVersionPrettyOf(3)}, 1},
        {{2}, {VSVersionPrettyOf(2)}, 0},
    };
    for (const auto& c : cases) {
        TempDir root;
        // HOME is set before the window is made because the window has already filled its combo
        // box when the loop reads it right after construction.
        ScopedEnv home("HOME", root.MakeDir("users/me"));
        Install(root, c.Installed);
        auto form = std::make_unique<TForm_Main>(nullptr);
        std::vector<std::string> items;
        for (int i = 0; i < form->ComboBox_TargetVersion->Count(); ++i)
            items.push_back(form->ComboBox_TargetVersion->Items()[i]);
        EXPECT_EQ(items, c.Items);
        EXPECT_EQ(form->ComboBox_TargetVersion->ItemIndex(), c.Selected);
        EXPECT_EQ(form->InstalledVersions().size(), c.Items.size());
    }
    // Ties index 3 to the pretty name the user sees for it.
    EXPECT_EQ(VSVersionPrettyOf(3), "Vesperan 8");
}
