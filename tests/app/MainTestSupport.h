#pragma once
// What the transfer command tests share: a fake window that records every call made of it, staged disk
// answers, a gate that holds a worker at a chosen point of a real transfer, and a fixture with a
// temporary profile store as HOME, a temporary folder as TMPDIR and the main loop played by the test.

#include "app/MainCommands.h"
#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileManifest.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "foundation/VX.Thread.h"
#include "runtime/Paths.h"
#include "tests/app/TestDiskQuery.h"
#include "tests/app/TestStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vx::test {

// Every call of the commands, in order, as one line each: "SetBusy(1)", "UpdateButtons",
// "ShowResult:<text>", "Progress:<n>", "Status:<text>", "PopulateImportList:<entries or none>",
// "Warning:<text>", "Error:<text>".
class FakeWindow : public IMainWindow {
  public:
    std::string ExportPath() override {
        ++ExportPathReads;
        return Read(ExportPathText);
    }
    void SetExportPath(const std::string& path) override {
        Touch();
        ExportPathText = path;
    }
    std::string ImportPath() override { return Read(ImportPathText); }
    void SetImportPath(const std::string& path) override {
        Touch();
        ImportPathText = path;
    }
    std::vector<int32_t> TickedExportRows() override { return Read(ExportTicks); }
    std::vector<int32_t> TickedImportRows() override { return Read(ImportTicks); }
    bool IncludeResources() override { return Read(Resources); }
    int32_t TargetVersionIndex() override { return Read(TargetIndex); }

    std::optional<std::string> ExecuteSaveDialog(const TFileDialogOptions& options) override {
        Touch();
        SaveDialogs.push_back(options);
        return SaveAnswer;
    }
    std::optional<std::string> ExecuteOpenDialog(const TFileDialogOptions& options) override {
        Touch();
        OpenDialogs.push_back(options);
        return OpenAnswer;
    }

    void SetBusy(bool busy) override { Record(busy ? "SetBusy(1)" : "SetBusy(0)"); }
    void UpdateButtons() override { Record("UpdateButtons"); }
    void ShowResult(const std::string& text) override { Record("ShowResult:" + text); }
    void PopulateImportList() override {
        const TvxProfileManifest* manifest = Commands ? Commands->ImportManifest() : nullptr;
        Record("PopulateImportList:" + (manifest ? std::to_string(manifest->Profiles().size()) : "none"));
    }
    void SetProgress(int32_t percent) override { Record("Progress:" + std::to_string(percent)); }
    void SetStatusText(const std::string& text) override {
        Record("Status:" + text);
        Status = text;
    }
    void MessageBox(const std::string& text, TMessageBoxType type) override {
        Record((type == TMessageBoxType::Warning ? "Warning:" : "Error:") + text);
    }

    // The texts of the ShowResult calls, in order.
    std::vector<std::string> Results() const { return LinesAfter("ShowResult:"); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const std::string& line : Log)
            if (line.starts_with("Warning:") || line.starts_with("Error:")) messages.push_back(line);
        return messages;
    }
    std::vector<std::string> LinesAfter(const std::string& prefix) const {
        std::vector<std::string> texts;
        for (const std::string& line : Log)
            if (line.starts_with(prefix)) texts.push_back(line.substr(prefix.size()));
        return texts;
    }
    bool WentBusy() const { return std::find(Log.begin(), Log.end(), "SetBusy(1)") != Log.end(); }

    // Inputs.
    std::string ExportPathText;
    std::string ImportPathText;
    std::vector<int32_t> ExportTicks;
    std::vector<int32_t> ImportTicks;
    bool Resources = true;
    int32_t TargetIndex = -1;
    std::optional<std::string> SaveAnswer;
    std::optional<std::string> OpenAnswer;
    // For PopulateImportList, which lists the commands' manifest.
    const TMainCommands* Commands = nullptr;

    // Outputs.
    std::vector<std::string> Log;
    std::vector<TFileDialogOptions> SaveDialogs;
    std::vector<TFileDialogOptions> OpenDialogs;
    std::string Status;
    int ExportPathReads = 0;
    // Set when the window is gone: any further call is a fault.
    bool Gone = false;

  private:
    template <class T> T Read(const T& input) const {
        Touch();
        return input;
    }
    void Touch() const {
        if (Gone) ADD_FAILURE() << "the window was called after it was gone";
    }
    void Record(const std::string& line) {
        Touch();
        Log.push_back(line);
    }
};

// Holds a worker after each call it posts to the main thread until the test lets it go on, so that the
// test acts at a chosen point of a real transfer. A cancel request lets every held worker go.
class WorkerGate {
  public:
    explicit WorkerGate(const TMainCommands& commands) : FCommands(commands) {
        TThread::SetWakeMainThreadHook([this] { Hold(); });
    }
    ~WorkerGate() { TThread::SetWakeMainThreadHook(nullptr); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    // Lets the worker go on from the post it is held at.
    void Step() {
        std::lock_guard<std::mutex> guard(FLock);
        FReleased = FPosted;
        FChanged.notify_all();
    }
    // Holds nothing from now on, so that a run not cancelled can end: its termination notice must not
    // wait for a step while the main thread waits for the worker.
    void Open() {
        std::lock_guard<std::mutex> guard(FLock);
        FOpen = true;
        FChanged.notify_all();
    }

  private:
    void Hold() {
        if (IsMainThread()) return;
        std::unique_lock<std::mutex> lock(FLock);
        const uint64_t post = ++FPosted;
        while (FReleased < post && !FOpen && !FCommands.CancelRequested())
            FChanged.wait_for(lock, std::chrono::milliseconds(1));
    }

    const TMainCommands& FCommands;
    std::mutex FLock;
    std::condition_variable FChanged;
    uint64_t FPosted = 0;
    uint64_t FReleased = 0;
    bool FOpen = false;
};

class MainCommandsTest : public ::testing::Test {
  protected:
    MainCommandsTest()
        : FHome(FRoot.MakeDir("users/me")), FTemp(FRoot.MakeDir("tmp")), FHomeEnv("HOME", FHome),
          FTmpEnv("TMPDIR", FTemp) {
        FWindow.Commands = FCommands.get();
    }

    ~MainCommandsTest() override {
        FCommands.reset();
        FGate.reset();
    }

    std::string TempDir() const { return IncludeTrailingPathDelimiter(FTemp); }
    std::string SharedDir() const { return FRoot / "users/Shared/"; }
    std::string OutDir() const { return FRoot.MakeDir("out"); }
    std::string ArchivePath() const { return OutDir() + "Profiles.vsprofile"; }
    std::string ProfilesFolder(int32_t versionIndex) const {
        return FRoot / ProfilesFolderBelowRoot(versionIndex);
    }

    void WriteStore(const std::vector<StoreProfile>& profiles) const { test::WriteStore(FRoot, profiles); }

    // The store's profiles with their sizes, as the window hands them over.
    void LoadStore() {
        TvxProfileList profiles = TvxProfilesMgr::GetProfilesList();
        for (const auto& profile : profiles)
            TvxProfilesMgr::CalculateProfileSize(*profile);
        FCommands->SetExistingProfiles(std::move(profiles));
    }

    // Profiles whose files do not matter, only their sizes.
    void SetProfilesOfSizes(const std::vector<std::pair<int64_t, int64_t>>& totalAndResources) {
        TvxProfileList profiles;
        for (const auto& [total, resources] : totalAndResources) {
            auto profile = std::make_shared<TvxProfile>(3, "P" + std::to_string(profiles.size()),
                                                        FRoot / "none.vsp", FRoot / "none/");
            profile->SetTotalSizeBytes(total);
            profile->SetResourcesSizeBytes(resources);
            profiles.push_back(std::move(profile));
        }
        FCommands->SetExistingProfiles(std::move(profiles));
    }

    // An archive whose manifest entries claim the given sizes; each profile brings only its settings.
    std::string WriteClaimingArchive(const std::vector<int64_t>& dataSizes) const {
        TvxProfileManifest manifest;
        const std::string settings = "[Profile]\nAppInstDataDir=/old/\n";
        const std::string path = OutDir() + "claimed.vsprofile";
        TZipFile zip;
        zip.Open(path, zmWrite);
        for (size_t i = 0; i < dataSizes.size(); ++i) {
            const std::string name = "Claimed" + std::to_string(i);
            manifest.AddEntry(name, 3, false, dataSizes[i]);
            zip.Add(TBytes(settings.begin(), settings.end()), "profiles/" + name + "/" + name + ".vsp",
                    zcDeflate);
        }
        const std::string json = manifest.ToJSON();
        zip.Add(TBytes(json.begin(), json.end()), "manifest.json", zcDeflate);
        zip.Close();
        return path;
    }

    void UseGate() { FGate = std::make_unique<WorkerGate>(*FCommands); }

    // Plays the main loop until done() holds; false when that took too long. A held worker is let go
    // only after done() has been asked, so that the test acts while the worker waits.
    bool RunMainLoopUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            FIdlePasses = TThread::CheckSynchronize(10) ? 0 : FIdlePasses + 1;
            if (done()) return true;
            if (FGate) FGate->Step();
        }
    }

    // Until a run's result has reached the window and everything it left queued has run.
    std::vector<std::string> FinishRun() {
        EXPECT_TRUE(RunMainLoopUntil([this] { return FCommands->WorkerThread() == nullptr; }))
            << "the run did not end";
        FIdlePasses = 0;
        EXPECT_TRUE(RunMainLoopUntil([this] { return FIdlePasses >= 20; }));
        return FWindow.Results();
    }

    vx::test::TempDir FRoot;
    std::string FHome;
    std::string FTemp;
    ScopedEnv FHomeEnv;
    ScopedEnv FTmpEnv;
    FakeWindow FWindow;
    std::shared_ptr<FakeDiskQuery> FDisk = std::make_shared<FakeDiskQuery>();
    bool FRunning = false;
    std::unique_ptr<TMainCommands> FCommands =
        std::make_unique<TMainCommands>(FWindow, FDisk, [this] { return FRunning; });
    std::unique_ptr<WorkerGate> FGate;
    // Passes of the main loop in a row that ran nothing.
    int FIdlePasses = 0;
};

} // namespace vx::test
