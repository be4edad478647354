// Export and import driven through the window as the user drives them (clicks, the file dialogs
// answered, the message box closed with Return) on a generated store: the progress page, the
// percentages, the result texts, cancel, the running and space checks, and the import list read from an
// archive's manifest.

#include "tests/app/window/WindowFixture.h"

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileManifest.h"
#include "foundation/VX.Thread.h"
#include "runtime/Paths.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.TabControl.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.ComboBox.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.ProgressBar.FMX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vx;
using namespace vx::test;

namespace {

// Each test starts from a store with two profiles, Sunday and Choir, written before the window
// opens.
struct TransferTest : WindowFixture {
    void SetUp() override {
        // The profiles folder is created first, then the store is written into it.
        FRoot.MakeDir(ProfilesFolderBelowRoot(2));
        WriteStore(
            FRoot,
            {{3, "Sunday", {{"notes.txt", "Amazing grace"}, {"Resources/song.mp3", NoiseBytes(70000, 1)}}},
             {3, "Choir", {{"order.txt", std::string(5000, 'o')}}}});
        // Open comes after the store is written so the window lists these profiles. The ASSERT on
        // WaitForSizes ends the test if the sizes never arrive.
        Open();
        ASSERT_TRUE(WaitForSizes());
    }
    ~TransferTest() override {
        // The flag is set only by HoldWorkerUntilCancel, so only tests that replaced the wake hook
        // re-initialize the application.
        if (FHookReplaced) {
            // The application's own wake-up goes back in.
            tk::Application().Finalize();
            tk::Application().Initialize();
        }
    }
    // Builds the out directory below the root through MakeDir. Archive paths are formed by
    // appending a file name to it.
    std::string OutDir() const { return FRoot.MakeDir("out"); }
    // Until the run's result is on screen, with the percentages the bar showed on the way.
    bool WaitForResult() {
        // The predicate runs on every pass of RunUntil. A bar value is recorded only when it
        // differs from the last one kept, so the readings 0, 0, 40, 40, 100 leave {0, 40, 100}.
        return RunUntil([this] {
            const int percent = int(Form->ProgressBar_Main->Value());
            if (Percentages.empty() || Percentages.back() != percent) Percentages.push_back(percent);
            // The wait ends only when the form is no longer busy and the command object holds no
            // worker thread.
            return !Form->Busy() && Form->Commands().WorkerThread() == nullptr;
        });
    }
    // Sets the path directly, so no file dialog opens, and returns the result text for the caller
    // to compare.
    std::string ExportTo(const std::string& path) {
        Form->SetExportPath(path);
        // The wait is an EXPECT rather than an ASSERT, so a timeout still returns whatever text
        // the result label holds.
        Click(*Form->Button_DoExport);
        EXPECT_TRUE(WaitForResult());
        return Form->Label_Result->Text();
    }
    // Holds the worker at its first post to the main thread until a cancel is asked for.
    void HoldWorkerUntilCancel() {
        // The flag is set before the hook is replaced so that the destructor restores the
        // application's own wake-up.
        FHookReplaced = true;
        TForm_Main* form = Form.get();
        // On the main thread the hook returns at once. On the worker it polls CancelRequested
        // every millisecond, so the run cannot get past its first post until Cancel is clicked.
        TThread::SetWakeMainThreadHook([form] {
            if (IsMainThread()) return;
            while (!form->Commands().CancelRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // Checks both that the label is on screen and that its text matches exactly, so a label that
    // was set but is hidden does not count.
    bool ResultShown(const std::string& text) const {
        return ShownOnScreen(Form->Label_Result) && Form->Label_Result->Text() == text;
    }
    // Values are never cleared within a test, so back() is the last reading of the latest run.
    std::vector<int> Percentages;
    bool FHookReplaced = false;
};

} // namespace

// With the path left empty, the export click first opens a save dialog. The path it answers with
// fills the edit and starts the run.
TEST_F(TransferTest, ExportWithNoPathAsksWhereThenWritesTheArchiveWithItsProgress) {
    const std::string archive = OutDir() + "Moved.vsprofile";
    AnswerFileDialogs(archive);
    Click(*Form->Button_DoExport);
    ASSERT_EQ(FileDialogs.size(), 1u);
    EXPECT_TRUE(FileDialogs[0].Save);
    EXPECT_EQ(FileDialogs[0].Title, "Save Profile Archive");
    EXPECT_EQ(FileDialogs[0].QtFilter, tk::FilterToQt("Vesperan Profile Archive (*.vsprofile)|*.vsprofile"));
    EXPECT_EQ(FileDialogs[0].DefaultSuffix, "vsprofile");
    EXPECT_EQ(FileDialogs[0].FileName, "Vesperan Profiles");
    EXPECT_TRUE(FileDialogs[0].ConfirmOverwrite);
    // A trailing delimiter is added on both sides, so the comparison does not depend on how the
    // home path ends.
    EXPECT_EQ(IncludeTrailingPathDelimiter(FileDialogs[0].InitialDir), IncludeTrailingPathDelimiter(FHome));
    EXPECT_EQ(Form->Edit_ExportPath->Text(), archive);
    // These checks run right after the click, before waiting, so the run must already be busy and
    // the tabs already disabled.
    EXPECT_TRUE(Form->Busy());
    EXPECT_TRUE(ShownOnScreen(Form->ProgressBar_Main));
    EXPECT_FALSE(Form->Button_Export->Enabled());
    ASSERT_TRUE(WaitForResult());

    EXPECT_TRUE(ResultShown("Profiles exported successfully to:\n" + archive));
    EXPECT_TRUE(FileExists(archive));
    ASSERT_FALSE(Percentages.empty());
    // The bar's values must never go back down, and the last one must be 100.
    EXPECT_TRUE(std::is_sorted(Percentages.begin(), Percentages.end()));
    EXPECT_EQ(Percentages.back(), 100);
    EXPECT_TRUE(Form->Button_Export->Enabled()) << "idle again";
    EXPECT_EQ(ListingOf(FTemp), std::vector<std::string>{}) << "the temporary archive is gone";
    const auto manifest = TvxProfileArchiver::ReadArchiveManifest(archive);
    ASSERT_EQ(manifest->Profiles().size(), 2u);
}

TEST_F(TransferTest, ACancelledSaveDialogStartsNothing) {
    // std::nullopt answers as a cancelled dialog: one dialog was shown, the form stays idle on
    // page 0 and no worker is created.
    AnswerFileDialogs(std::nullopt);
    Click(*Form->Button_DoExport);
    EXPECT_EQ(FileDialogs.size(), 1u);
    EXPECT_FALSE(Form->Busy());
    EXPECT_EQ(Form->TabControl_Main->TabIndex(), 0);
    EXPECT_EQ(Form->Commands().WorkerThread(), nullptr);
}

TEST_F(TransferTest, BrowseFillsThePathWithoutExporting) {
    AnswerFileDialogs(OutDir() + "Later.vsprofile");
    Click(*Form->Button_BrowseExport);
    EXPECT_EQ(Form->Edit_ExportPath->Text(), OutDir() + "Later.vsprofile");
    Click(*Form->Button_BrowseExport);
    ASSERT_EQ(FileDialogs.size(), 2u);
    // The second browse opens in the directory of the file chosen the first time.
    EXPECT_EQ(FileDialogs[1].InitialDir, OutDir()) << "where the chosen file lies";
    EXPECT_FALSE(Form->Busy());
}

TEST_F(TransferTest, NothingTickedIsToldWhereTheUserLooks) {
    // Unticking select-all leaves no row ticked. Enabling the button by hand then shows that the
    // click handler itself rejects an empty selection.
    Click(*Form->CheckBox_SelectAllExport);
    Form->Button_DoExport->SetEnabled(true); // the guard holds even when the button is reached
    Form->SetExportPath(OutDir() + "x.vsprofile");
    Click(*Form->Button_DoExport);
    EXPECT_TRUE(ResultShown("No profiles selected for export."));
    EXPECT_FALSE(Form->Busy());
}

TEST_F(TransferTest, CancelEndsTheExportWithNothingLeftBehind) {
    const std::string archive = OutDir() + "Cancelled.vsprofile";
    // The hook is installed before the click, so the worker blocks on its first post and Busy is
    // still true when Cancel is clicked.
    HoldWorkerUntilCancel();
    Form->SetExportPath(archive);
    Click(*Form->Button_DoExport);
    ASSERT_TRUE(Form->Busy());
    Click(*Form->Button_Cancel);
    // The status text changes as soon as Cancel is clicked, before the worker has stopped.
    EXPECT_EQ(Form->Label_Status->Text(), "Cancelling...");
    ASSERT_TRUE(WaitForResult());
    EXPECT_TRUE(ResultShown("Export cancelled."));
    EXPECT_FALSE(FileExists(archive));
    EXPECT_EQ(ListingOf(FTemp), std::vector<std::string>{});
}

TEST_F(TransferTest, TheRunningCheckAndTheSpaceChecksSpeakInTheMessageBox) {
    Form->SetExportPath(OutDir() + "x.vsprofile");
    // AnswerNextMessageBox closes the coming box with Return. Without it, the click would stay in
    // the message box.
    Running = true;
    AnswerNextMessageBox();
    Click(*Form->Button_DoExport);
    EXPECT_EQ(
        MessageBoxes,
        (std::vector<std::string>{
            "Warning: Vesperan is currently running.\n\nPlease close Vesperan before exporting profiles."}));
    Running = false;

    MessageBoxes.clear();
    // Free space is keyed by directory. At 10 and 20 bytes both drives are too small, so both
    // messages appear in one box: the temporary drive first, then the destination after a blank
    // line.
    Disk->Free[IncludeTrailingPathDelimiter(FTemp)] = 10;
    Disk->Free[OutDir()] = 20;
    AnswerNextMessageBox();
    Click(*Form->Button_DoExport);
    ASSERT_EQ(MessageBoxes.size(), 1u);
    EXPECT_TRUE(MessageBoxes[0].starts_with("Error: Not enough space on the temporary drive."))
        << MessageBoxes[0];
    EXPECT_NE(MessageBoxes[0].find("\n\nNot enough space on the destination drive."), std::string::npos);
    EXPECT_FALSE(Form->Busy()) << "nothing started";
    EXPECT_FALSE(FileExists(OutDir() + "x.vsprofile"));
}

TEST_F(TransferTest, ImportListsTheArchiveAndInstallsTheTickedProfilesIntoTheChosenVersion) {
    const std::string archive = OutDir() + "Moved.vsprofile";
    // Exports both profiles first so that there is an archive to import.
    ASSERT_EQ(ExportTo(archive), "Profiles exported successfully to:\n" + archive);

    Click(*Form->Button_Import);
    AnswerFileDialogs(archive);
    Click(*Form->Button_BrowseImport);
    ASSERT_EQ(FileDialogs.size(), 1u);
    EXPECT_EQ(FileDialogs[0].Title, "Select Profile Archive");
    EXPECT_FALSE(FileDialogs[0].Save);
    EXPECT_EQ(Form->Edit_ImportPath->Text(), archive);
    const std::vector<std::string> rows = RowTexts(*Form->ImportList());
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 is Choir even though Sunday was written first, so the import list's order differs from
    // the order the store was written in.
    EXPECT_TRUE(rows[0].starts_with("(Vesperan 8) Choir \u2014 ")) << rows[0];
    EXPECT_TRUE(ShownOnScreen(Form->ImportList()));
    EXPECT_TRUE(Form->Button_DoImport->Enabled());

    // Only Sunday, into Vesperan 7.
    Click(*Form->ImportList()->GetItem(0)->CheckBox_Profile);
    // Unticking Choir leaves Sunday ticked, a mix of ticked and unticked rows, so select-all shows
    // as grayed.
    EXPECT_EQ(Form->CheckBox_SelectAllImport->State(), TvxCheckBoxState::cbGrayed);
    ASSERT_EQ(Form->ComboBox_TargetVersion->Count(), 2);
    // There are two target versions, and the last one is selected by default.
    EXPECT_EQ(Form->ComboBox_TargetVersion->ItemIndex(), 1) << "the newest";
    Form->ComboBox_TargetVersion->SetItemIndex(0);
    Click(*Form->Button_DoImport);
    ASSERT_TRUE(WaitForResult());
    EXPECT_TRUE(ResultShown("Profiles imported successfully."));
    EXPECT_EQ(Percentages.back(), 100);
    // The store already has a folder "Sunday": the new one is numbered, and the settings file follows it.
    EXPECT_TRUE(FileExists(FRoot / (ProfilesFolderBelowRoot(2) + "Sunday_1.vsp")));
    EXPECT_FALSE(FileExists(FRoot / (ProfilesFolderBelowRoot(2) + "Choir.vsp")));
    EXPECT_EQ(ReadWholeFile(FRoot / "users/Shared/Quillmark/Vesperan/Sunday_1/notes.txt"), "Amazing grace");
}

TEST_F(TransferTest, ABrokenArchiveIsToldAndLeavesTheImportListEmpty) {
    // The file is plain text, so reading the archive fails. The list stays empty, the import
    // button stays disabled and the total is 0 B.
    const std::string broken = FRoot.WriteFile("out/broken.vsprofile", "not a zip at all");
    Click(*Form->Button_Import);
    AnswerFileDialogs(broken);
    Click(*Form->Button_BrowseImport);
    EXPECT_EQ(Form->ImportList()->Count(), 0);
    ASSERT_TRUE(ShownOnScreen(Form->Label_Result));
    EXPECT_TRUE(Form->Label_Result->Text().starts_with("Could not read archive: "))
        << Form->Label_Result->Text();
    EXPECT_FALSE(Form->Button_DoImport->Enabled());
    EXPECT_EQ(Form->Label_ImportTotalSize->Text(), "Total selected: 0 B");
}

// One manifest entry understates its profile, another overstates it: each row shows the size the
// total sums, and the total is the size the space check asks for.
TEST_F(TransferTest, TheImportRowsShowTheSizesTheTotalSumsAndTheSpaceCheckAsksFor) {
    // The manifest gives Small 1 byte and Large 300000 bytes, while the archive holds 5000 and
    // 1800 bytes for them. Each row shows the larger figure: max(1, 5000) = 5000 and max(300000,
    // 1800) = 300000, for a total of 305000.
    TvxProfileManifest manifest;
    manifest.AddEntry("Small", 3, false, 1);
    manifest.AddEntry("Large", 3, false, 300000);
    const std::string json = manifest.ToJSON();
    const std::string archive = OutDir() + "understated.vsprofile";
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(TBytes(5000, 'z'), "profiles/Small/Small Data/a.bin", zcDeflate);
    zip.Add(TBytes(1800, 'z'), "profiles/Large/Large Data/b.bin", zcDeflate);
    zip.Add(TBytes(json.begin(), json.end()), "manifest.json", zcDeflate);
    zip.Close();
    Click(*Form->Button_Import);
    AnswerFileDialogs(archive);
    Click(*Form->Button_BrowseImport);
    ASSERT_EQ(Form->ImportList()->Count(), 2);
    EXPECT_EQ(RowTexts(*Form->ImportList()),
              (std::vector<std::string>{"(Vesperan 8) Small \u2014 " + FormatSize(5000),
                                        "(Vesperan 8) Large \u2014 " + FormatSize(300000)}));

    const std::string shown = Form->Label_ImportTotalSize->Text();
    EXPECT_EQ(shown, "Total selected: " + FormatSize(305000));
    // Unticking Large leaves only Small's 5000 in the total.
    Click(*Form->ImportList()->GetItem(1)->CheckBox_Profile);
    EXPECT_EQ(Form->Label_ImportTotalSize->Text(), "Total selected: " + FormatSize(5000));
    // 100 free bytes on the temporary drive is less than the 5000 selected, so the space check
    // fails and reports that sum as the required size.
    Disk->Free[IncludeTrailingPathDelimiter(FTemp)] = 100;
    AnswerNextMessageBox();
    Click(*Form->Button_DoImport);
    ASSERT_EQ(MessageBoxes.size(), 1u);
    const std::string required = "Required: " + FormatSize(5000) + "\n";
    EXPECT_NE(MessageBoxes[0].find(required), std::string::npos) << MessageBoxes[0];
    EXPECT_FALSE(Form->Busy()) << "nothing started";
}

// The user chooses the archive, unticks a row, then exports other profiles to the same path from the
// export page and imports: the import refuses the archive it was not shown.
TEST_F(TransferTest, AnArchiveReplacedFromTheExportPageIsNotImported) {
    // Flow: choose the archive for import, then overwrite it with a different export, then import
    // without choosing the file again.
    const std::string archive = OutDir() + "Moved.vsprofile";
    ASSERT_EQ(ExportTo(archive), "Profiles exported successfully to:\n" + archive);
    Click(*Form->Button_Import);
    AnswerFileDialogs(archive);
    Click(*Form->Button_BrowseImport);
    ASSERT_EQ(RowTexts(*Form->ImportList()).size(), 2u);
    Click(*Form->ImportList()->GetItem(1)->CheckBox_Profile); // Sunday stays out; Choir is ticked

    Click(*Form->Button_Export);
    Click(*Form->ExportList()->GetItem(0)->CheckBox_Profile); // only Sunday this time
    ASSERT_EQ(ExportTo(archive), "Profiles exported successfully to:\n" + archive);
    Click(*Form->Button_Import);
    // No browse before this click, so the import works from the list read from the first archive
    // while the file on disk is the second.
    Click(*Form->Button_DoImport);
    ASSERT_TRUE(WaitForResult());
    EXPECT_TRUE(ResultShown("Import failed: The archive has changed since it was chosen. Choose it again."))
        << Form->Label_Result->Text();
    // Nothing is installed under either version's profiles folder, and no data folder is created.
    EXPECT_FALSE(FileExists(FRoot / (ProfilesFolderBelowRoot(2) + "Sunday_1.vsp")));
    EXPECT_FALSE(FileExists(FRoot / (ProfilesFolderBelowRoot(3) + "Sunday_1.vsp")));
    EXPECT_FALSE(DirectoryExists(FRoot / "users/Shared/Quillmark/Vesperan/Sunday_1"));
}
