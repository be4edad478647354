// How a transfer ends, in the main window on a real screen under xvfb-run (ctest:
// MainWindowRealWindowUnderXvfb), driven by real clicks through xdotool: Cancel pressed when the archive
// is already in place shows the success, and an export of a profile deleted on disk since the window
// read its list leaves it out, says so, and the window's own import takes the archive. Each end is
// grabbed from the screen into a PNG beside the test (RealWindowEndings-*.png).

#include "tests/app/window/WindowFixture.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileManifest.h"
#include "foundation/VX.FileDirUtils.h"
#include "foundation/VX.Thread.h"
#include "runtime/Paths.h"
#include "tests/toolkit/RealWindowSupport.h"
#include "toolkit/FMX.Application.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace vx;
using namespace vx::test;

namespace {

struct RealWindowEndings : WindowFixture {
    void SetUp() override {
        if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
        WriteStore(FRoot, {{3, "Sunday", {{"notes.txt", "Amazing grace"}}},
                           {3, "Choir", {{"order.txt", std::string(5000, 'o')}}}});
        Open();
        ASSERT_TRUE(WaitForSizes());
        // On the screen: the content's dark fill left of the list.
        ASSERT_TRUE(tk::testing::PumpUntil([&] {
            return tk::testing::ScreenColourAt(*Form, 6, 250) == 0x363636;
        })) << "the window is not on the screen";
    }
    ~RealWindowEndings() override {
        if (FHookReplaced) {
            // The application's own wake-up goes back in.
            tk::Application().Finalize();
            tk::Application().Initialize();
        }
    }

    std::string OutDir() const { return FRoot.MakeDir("out"); }

    // A real click at the control's centre.
    static void ClickOnScreen(const tk::TControl& control) {
        ASSERT_TRUE(tk::testing::Xdotool(
            "mousemove " + tk::testing::ScreenPoint(control, {control.Width() / 2, control.Height() / 2}) +
            " click 1"));
    }

    // Until a run's result is on screen (the result area is hidden from the start of a run, and on a
    // page switch) and drawn; the grab goes to RealWindowEndings-<name>.png.
    void WaitForResultOnScreen(const std::string& name) {
        ASSERT_TRUE(RunUntil([&] {
            return !Form->Busy() && Form->Commands().WorkerThread() == nullptr &&
                   ShownOnScreen(Form->Label_Result);
        }));
        tk::testing::PumpFor(0.5);
        tk::TBitmap shot;
        ASSERT_TRUE(Form->GrabWindow(shot));
        shot.SaveToFile("RealWindowEndings-" + name + ".png");
    }

    // The worker waits before it reports anything more once the archive is at its destination, until
    // Cancel has been pressed: the click comes when the export is done.
    void HoldWorkerOnceThere(const std::string& archive) {
        FHookReplaced = true;
        TForm_Main* form = Form.get();
        TThread::SetWakeMainThreadHook([form, archive] {
            if (IsMainThread()) return;
            while (FileExists(archive) && !form->Commands().CancelRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    bool FHookReplaced = false;
};

} // namespace

TEST_F(RealWindowEndings, CancelPressedWhenTheArchiveIsInPlaceShowsTheExportsSuccess) {
    const std::string archive = OutDir() + "Done.vsprofile";
    Form->SetExportPath(archive);
    HoldWorkerOnceThere(archive);
    ClickOnScreen(*Form->Button_DoExport);
    ASSERT_TRUE(RunUntil([&] { return FileExists(archive); }))
        << "the export did not get its archive in place";
    ASSERT_TRUE(Form->Busy());
    ClickOnScreen(*Form->Button_Cancel);
    ASSERT_TRUE(RunUntil([&] { return Form->Commands().CancelRequested(); })) << "the click did not cancel";
    WaitForResultOnScreen("cancel-when-done");
    EXPECT_EQ(Form->Label_Result->Text(), "Profiles exported successfully to:\n" + archive);
    EXPECT_EQ(TvxProfileArchiver::ReadArchiveManifest(archive)->Profiles().size(), 2u);
    EXPECT_EQ(ListingOf(FTemp), std::vector<std::string>{});
}

TEST_F(RealWindowEndings, AnExportOfAProfileDeletedMeanwhileNamesItAndTheWindowImportsTheArchive) {
    ASSERT_TRUE(DeleteFile(FRoot / ProfilesFolderBelowRoot(3) + "Choir.vsp"));
    DeleteDirectoryTree(FRoot / "users/Shared/Quillmark/Vesperan/Choir");
    const std::string archive = OutDir() + "Left out.vsprofile";
    Form->SetExportPath(archive);
    ClickOnScreen(*Form->Button_DoExport);
    WaitForResultOnScreen("left-out");
    EXPECT_EQ(Form->Label_Result->Text(),
              "Profiles exported successfully to:\n" + archive +
                  "\n\nThe profile \"Choir\" was left out: its settings file is gone.");
    const auto manifest = TvxProfileArchiver::ReadArchiveManifest(archive);
    ASSERT_EQ(manifest->Profiles().size(), 1u);
    EXPECT_EQ(manifest->Profiles()[0]->ProfileName(), "Sunday");

    // The window's own import takes every profile the archive lists.
    ClickOnScreen(*Form->Button_Import);
    ASSERT_TRUE(RunUntil([&] { return ShownOnScreen(Form->Button_BrowseImport); }));
    AnswerFileDialogs(archive);
    ClickOnScreen(*Form->Button_BrowseImport);
    ASSERT_TRUE(
        RunUntil([&] { return Form->ImportList()->Count() == 1 && Form->Button_DoImport->Enabled(); }));
    ClickOnScreen(*Form->Button_DoImport);
    WaitForResultOnScreen("left-out-imported");
    EXPECT_EQ(Form->Label_Result->Text(), "Profiles imported successfully.");
    EXPECT_TRUE(FileExists(FRoot / ProfilesFolderBelowRoot(3) + "Sunday_1.vsp"));
}
