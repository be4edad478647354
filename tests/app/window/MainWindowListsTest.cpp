// The main window's lists on a generated store: rows in the store's order with their sizes as they
// arrive, "Select All" and the totals following real clicks, the export button waiting for sizes, and
// "Include media resources" changing what the rows and the total count.

#include "tests/app/window/WindowFixture.h"

#include "archive/VX.ProfileTransferUtils.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Timers.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

const std::string Dash = " \u2014 ";

struct ListsTest : WindowFixture {
    void SetUp() override {
        WriteStore(
            FRoot,
            {{3, "Sunday 10", {{"a.txt", std::string(1000, 'a')}}},
             {3, "Sunday 2", {{"b.txt", std::string(2000, 'b')}, {"Resources/c.mp4", std::string(500, 'c')}}},
             {2, "Choir", {{"d.txt", std::string(100, 'd')}}}});
        Open();
        ASSERT_TRUE(WaitForSizes());
    }
    TvxCheckBox& RowBox(int index) { return *Form->ExportList()->GetItem(index)->CheckBox_Profile; }
};

} // namespace

TEST_F(ListsTest, RowsShowTheStoresProfilesInNaturalOrderWithTheirSizes) {
    EXPECT_EQ(RowTexts(*Form->ExportList()),
              (std::vector<std::string>{"(Vesperan 7) Choir" + Dash + "100 B",
                                        "(Vesperan 8) Sunday 2" + Dash + FormatSize(2500),
                                        "(Vesperan 8) Sunday 10" + Dash + "1000 B"}));
    EXPECT_EQ(Form->Label_ExportTotalSize->Text(), "Total selected: " + FormatSize(3600));
    EXPECT_TRUE(Form->CheckBox_SelectAllExport->IsChecked());
    EXPECT_TRUE(Form->Button_DoExport->Enabled());
}

TEST_F(ListsTest, SelectAllFollowsTheRowsAndTicksThemAll) {
    Click(RowBox(0));
    EXPECT_EQ(Form->CheckBox_SelectAllExport->State(), TvxCheckBoxState::cbGrayed);
    EXPECT_EQ(Form->Label_ExportTotalSize->Text(), "Total selected: " + FormatSize(3500));
    Click(RowBox(1));
    Click(RowBox(2));
    EXPECT_EQ(Form->CheckBox_SelectAllExport->State(), TvxCheckBoxState::cbUnchecked);
    EXPECT_EQ(Form->Label_ExportTotalSize->Text(), "Total selected: 0 B");
    EXPECT_FALSE(Form->Button_DoExport->Enabled()) << "nothing ticked";

    Click(*Form->CheckBox_SelectAllExport);
    EXPECT_EQ(TickedRows(*Form->ExportList()), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Form->Label_ExportTotalSize->Text(), "Total selected: " + FormatSize(3600));
    EXPECT_TRUE(Form->Button_DoExport->Enabled());

    // From grayed, a click checks the box and ticks every row.
    Click(RowBox(2));
    ASSERT_EQ(Form->CheckBox_SelectAllExport->State(), TvxCheckBoxState::cbGrayed);
    Click(*Form->CheckBox_SelectAllExport);
    EXPECT_EQ(Form->CheckBox_SelectAllExport->State(), TvxCheckBoxState::cbChecked);
    EXPECT_EQ(TickedRows(*Form->ExportList()), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ListsTest, ExportWaitsWhileATickedProfilesSizeIsUnknown) {
    TvxProfile& choir = *Form->Commands().ExistingProfiles()[0];
    choir.SetTotalSizeBytes(-1);
    Form->UpdateButtons();
    EXPECT_FALSE(Form->Button_DoExport->Enabled());
    Click(RowBox(0));
    EXPECT_TRUE(Form->Button_DoExport->Enabled()) << "only ticked rows count";
    Click(RowBox(0));
    choir.SetTotalSizeBytes(100);
    Form->UpdateButtons();
    EXPECT_TRUE(Form->Button_DoExport->Enabled());
}

TEST_F(ListsTest, LeavingMediaOutShowsWhatTheExportTakes) {
    TvxProfile& sunday = *Form->Commands().ExistingProfiles()[1];
    sunday.SetTotalSizeBytes(3 * GiB);
    sunday.SetResourcesSizeBytes(2 * GiB);
    TvxProfile& choir = *Form->Commands().ExistingProfiles()[0];
    choir.SetResourcesSizeBytes(100); // all of it media: 0 B is what it takes
    Click(*Form->CheckBox_IncludeResources);
    EXPECT_FALSE(Form->IncludeResources());
    EXPECT_EQ(RowTexts(*Form->ExportList())[0], "(Vesperan 7) Choir" + Dash + "0 B");
    EXPECT_EQ(RowTexts(*Form->ExportList())[1], "(Vesperan 8) Sunday 2" + Dash + "1.00 GB");
    EXPECT_EQ(Form->Label_ExportTotalSize->Text(), "Total selected: " + FormatSize(GiB + 1000));
    Click(*Form->CheckBox_IncludeResources);
    EXPECT_EQ(RowTexts(*Form->ExportList())[1], "(Vesperan 8) Sunday 2" + Dash + "3.00 GB");
}

// The keys move through the rows rather than Tab through every one; Space still ticks the row reached.
TEST_F(ListsTest, ArrowKeysMoveTheFocusThroughTheRows) {
    const auto press = [this](uint16_t key, char32_t ch = 0) { Form->KeyDown(key, ch, 0); };
    ASSERT_TRUE(RowBox(0).SetFocus());
    press(tk::vk::Down);
    EXPECT_TRUE(RowBox(1).IsFocused());
    press(tk::vk::End);
    EXPECT_TRUE(RowBox(2).IsFocused());
    press(tk::vk::Space, U' ');
    EXPECT_FALSE(RowBox(2).IsChecked());
    EXPECT_EQ(Form->CheckBox_SelectAllExport->State(), TvxCheckBoxState::cbGrayed);
    press(tk::vk::Home);
    EXPECT_TRUE(RowBox(0).IsFocused());
}

struct MissingDataTest : WindowFixture {};

TEST_F(MissingDataTest, AProfileWithoutItsDataFolderShowsNoSize) {
    FRoot.WriteFile(ProfilesFolderBelowRoot(3) + "Gone.vsp",
                    "[Profile]\nAppInstDataDir=" + (FRoot / "nowhere/") + "\n");
    Open();
    EXPECT_EQ(RowTexts(*Form->ExportList()),
              (std::vector<std::string>{"(Vesperan 8) Gone" + Dash + "Calculating..."}));
    ASSERT_TRUE(WaitForSizes());
    EXPECT_EQ(RowTexts(*Form->ExportList()), (std::vector<std::string>{"(Vesperan 8) Gone"}));
}

TEST_F(MissingDataTest, WithoutProfilesTheTotalIsZeroAtOnce) {
    Open();
    EXPECT_EQ(Form->ExportList()->Count(), 0);
    EXPECT_TRUE(RunUntil([this] { return Form->Label_ExportTotalSize->Text() == "Total selected: 0 B"; },
                         std::chrono::seconds(5)))
        << Form->Label_ExportTotalSize->Text();
    EXPECT_FALSE(Form->Button_DoExport->Enabled());
}

struct ClosingTest : WindowFixture {};

// The sizes of a large store are still being counted when the window goes: it does not wait, and the
// count's later refreshes touch nothing of it (ASan sees any that would).
TEST_F(ClosingTest, TheWindowGoesAtOnceWhileSizesAreBeingCounted) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 20000; ++i)
        files["d" + std::to_string(i / 500) + "/f" + std::to_string(i) + ".txt"] = "x";
    WriteStore(FRoot, {{3, "Large", files}, {3, "Small", {{"a.txt", "a"}}}});
    Open();
    const TvxProfileList profiles = Form->Commands().ExistingProfiles();
    Form.reset();
    EXPECT_LT(profiles[0]->TotalSizeBytes(), 0) << "the window waited for the count";
    // The profile being counted is finished, its refresh dropped, and no further one is started.
    EXPECT_TRUE(RunUntil([&] { return profiles[0]->TotalSizeBytes() >= 0; }));
    for (int i = 0; i < 20; ++i)
        tk::Application().HandleMessage();
    EXPECT_LT(profiles[1]->TotalSizeBytes(), 0);
}

namespace {

constexpr int LargeStore = 2000;

struct LargeStoreTest : WindowFixture {
    void SetUp() override {
        // Every reading of the clock moves it on a millisecond: a batch of rows ends after a few.
        tk::SetClock([this] { return StepClockMs += 1; });
        std::vector<StoreProfile> profiles;
        for (int i = 0; i < LargeStore; ++i)
            profiles.push_back({3, "P" + std::to_string(i), {{"a.txt", "a"}}});
        WriteStore(FRoot, profiles);
    }
    bool AllRows() {
        return RunUntil([this] { return Form->ExportList()->Count() == LargeStore; });
    }
    double StepClockMs = 0;
    // Each profile once, in the store's order.
    bool RowsInOrder() const {
        for (int i = 0; i < Form->ExportList()->Count(); ++i)
            if (Form->ExportList()->GetItem(i)->DataIndex() != i) return false;
        return Form->ExportList()->Count() == LargeStore;
    }
};

} // namespace

// The first rows are painted before the rest are made (making them all kept a large store's window
// black for seconds); the rest follow from the main loop, in order.
TEST_F(LargeStoreTest, TheFirstRowsPaintBeforeTheRestAreMade) {
    Open();
    const int first = Form->ExportList()->Count();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, LargeStore / 10);
    EXPECT_TRUE(ShownOnScreen(Form->ExportList()->GetItem(0)));
    EXPECT_FALSE(Form->Button_DoExport->Enabled()) << "rows are missing";
    EXPECT_EQ(Form->Label_ExportTotalSize->Text(), "Total selected: Calculating...");
    ASSERT_TRUE(AllRows());
    EXPECT_TRUE(RowsInOrder());
    ASSERT_TRUE(WaitForSizes());
    EXPECT_EQ(Form->Label_ExportTotalSize->Text(), "Total selected: " + FormatSize(LargeStore));
    EXPECT_TRUE(Form->Button_DoExport->Enabled());
}

// "Select All" unticked while rows are still being made: the later rows come unticked too.
TEST_F(LargeStoreTest, RowsMadeLaterFollowAnUncheckedSelectAll) {
    Open();
    Click(*Form->CheckBox_SelectAllExport);
    ASSERT_FALSE(Form->CheckBox_SelectAllExport->IsChecked());
    ASSERT_LT(Form->ExportList()->Count(), LargeStore);
    ASSERT_TRUE(AllRows());
    EXPECT_TRUE(TickedRows(*Form->ExportList()).empty());
    EXPECT_EQ(Form->CheckBox_SelectAllExport->State(), TvxCheckBoxState::cbUnchecked);
}

// A refill while rows are being made, and the window going while they are: the earlier fill's queued
// batches add nothing to the new one and touch nothing of the window that went (ASan sees any that
// would).
TEST_F(LargeStoreTest, AFillStopsWhenTheListIsFilledAgainOrTheWindowGoes) {
    Open();
    const int first = Form->ExportList()->Count();
    ASSERT_TRUE(RunUntil([&] { return Form->ExportList()->Count() > first; }));
    ASSERT_LT(Form->ExportList()->Count(), LargeStore);
    Form->LoadProfiles();
    ASSERT_TRUE(AllRows());
    for (int i = 0; i < 50; ++i)
        tk::Application().HandleMessage();
    EXPECT_TRUE(RowsInOrder());

    Open();
    ASSERT_LT(Form->ExportList()->Count(), LargeStore);
    tk::Application().SetMainForm(nullptr);
    Form.reset();
    for (int i = 0; i < 100; ++i)
        tk::Application().HandleMessage();
    tk::TFmxObject::FreeReleasedObjects();
}
