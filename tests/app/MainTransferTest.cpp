// Real transfers through the commands: the worker, its progress and result on the main thread, cancel,
// failures, closing the window during a run and the window going away during one.

#include "tests/app/MainTestSupport.h"

#include "runtime/Exceptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedTmpfs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kVideo = NoiseBytes(3 * 1048576 + 4321, 1);
const std::string kHymn = NoiseBytes(1048576, 2);

class MainTransferTest : public MainCommandsTest {
  protected:
    // Sunday (version 2), Monday and Tuesday (version 3), in the order the store lists them; the archive
    // of all three spans several copy blocks.
    void SetUp() override {
        WriteStore({{2,
                     "Sunday",
                     {{"Slides/song.txt", std::string(2000, 'l')}, {"Resources/Videos/intro.mp4", kVideo}}},
                    {3, "Monday", {{"notes.txt", "Monday notes"}}},
                    {3, "Tuesday", {{"Audio/hymn.mp3", kHymn}}}});
        LoadStore();
        ASSERT_EQ(FCommands->ExistingProfiles().size(), 3u);
        FWindow.ExportPathText = ArchivePath();
        FWindow.ExportTicks = {0, 1, 2};
    }

    // The status texts shown, in order.
    std::vector<std::string> Statuses() const { return FWindow.LinesAfter("Status:"); }

    bool StatusStartsWith(const std::string& prefix) const { return FWindow.Status.starts_with(prefix); }

    // Makes an archive of the whole store and moves HOME to a second computer with versions 2 and 3.
    std::string MoveToTargetWithArchive() {
        TvxProfileArchiver::CreateArchive(ArchivePath(), FCommands->ExistingProfiles(), true, {}, nullptr);
        return ChooseArchiveOnTarget();
    }
    std::string ChooseArchiveOnTarget() {
        FRoot.MakeDir("target/users/Shared/Quillmark/Vesperan.v7");
        FRoot.MakeDir("target/users/Shared/Quillmark/Vesperan.v8");
        FTargetHome = std::make_unique<ScopedEnv>("HOME", FRoot.MakeDir("target/users/me"));
        FWindow.OpenAnswer = ArchivePath();
        FCommands->Button_BrowseImportClick();
        FCommands->SetInstalledVersions({"2", "3"});
        FWindow.TargetIndex = 1;
        FWindow.Log.clear();
        return FRoot / "target/users/Shared/";
    }

    std::unique_ptr<ScopedEnv> FTargetHome;
};

// Counts the opens of one file by any thread, through inotify. An open is told from the next by what
// happens between them (a read, the close); two opens in a row with nothing between would count once.
class FileOpenCounter {
  public:
    explicit FileOpenCounter(const std::string& path) : FQueue(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (FQueue >= 0) FWatch = ::inotify_add_watch(FQueue, path.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE);
    }
    ~FileOpenCounter() {
        if (FQueue >= 0) ::close(FQueue);
    }
    FileOpenCounter(const FileOpenCounter&) = delete;
    FileOpenCounter& operator=(const FileOpenCounter&) = delete;

    bool Watching() const { return FWatch >= 0; }
    // The opens since the last call.
    int Opens() {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(FQueue, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return opens;
    }

  private:
    int FQueue;
    int FWatch = -1;
};

std::vector<std::string> SortedListingOf(const std::string& folder) {
    std::vector<std::string> names = test::ListingOf(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// Every progress call sets the bar and then the text; the percentages never fall back.
void ExpectProgressInOrder(const std::vector<std::string>& log) {
    int32_t last = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (!log[i].starts_with("Progress:")) continue;
        ASSERT_LT(i + 1, log.size());
        EXPECT_TRUE(log[i + 1].starts_with("Status:")) << log[i + 1];
        const int32_t percent = std::stoi(log[i].substr(9));
        EXPECT_GE(percent, last) << "at line " << i;
        last = percent;
    }
}

TEST_F(MainTransferTest, AnExportRunsOnTheWorkerAndEndsWithTheResultAfterAllItsProgress) {
    FWindow.ExportTicks = {2, 0};
    FWindow.Resources = false;
    FCommands->Button_DoExportClick();
    ASSERT_THAT(FWindow.Log, ElementsAre("SetBusy(1)", "UpdateButtons"));
    EXPECT_NE(FCommands->WorkerThread(), nullptr);

    EXPECT_THAT(FinishRun(), ElementsAre("Profiles exported successfully to:\n" + ArchivePath()));
    const std::vector<std::string>& log = FWindow.Log;
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[log.size() - 4], "Progress:100");
    EXPECT_EQ(log[log.size() - 3], "Status:Export complete");
    EXPECT_EQ(log[log.size() - 2], "SetBusy(0)");
    ExpectProgressInOrder(log);
    EXPECT_FALSE(FCommands->CancelRequested());

    // The ticked profiles in row order, without Sunday's media.
    const auto manifest = TvxProfileArchiver::ReadArchiveManifest(ArchivePath());
    ASSERT_EQ(manifest->Profiles().size(), 2u);
    EXPECT_EQ(manifest->Profiles()[0]->ProfileName(), "Tuesday");
    EXPECT_EQ(manifest->Profiles()[1]->ProfileName(), "Sunday");
    EXPECT_EQ(manifest->Profiles()[1]->DataSizeBytes(), 2000);
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
}

TEST_F(MainTransferTest, CancelEndsAnExportInEitherPhaseWithNoFileAtTheDestination) {
    for (const char* phase : {"Adding: ", "Copying "}) {
        SCOPED_TRACE(phase);
        FWindow.Log.clear();
        UseGate();
        FCommands->Button_DoExportClick();
        ASSERT_TRUE(RunMainLoopUntil([&] { return StatusStartsWith(phase); }));
        FCommands->Button_CancelClick();
        EXPECT_EQ(FWindow.Status, "Cancelling...");

        EXPECT_THAT(FinishRun(), ElementsAre("Export cancelled."));
        EXPECT_EQ(FWindow.Log.back(), "ShowResult:Export cancelled.");
        EXPECT_EQ(FWindow.Log[FWindow.Log.size() - 2], "SetBusy(0)");
        for (const std::string& status : Statuses())
            EXPECT_NE(status, "Export complete");
        EXPECT_THAT(test::ListingOf(OutDir()), IsEmpty()) << "neither the archive nor a part of it";
        EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
        FGate.reset();
    }

    // The next run starts uncancelled.
    FWindow.Log.clear();
    FCommands->Button_DoExportClick();
    EXPECT_THAT(FinishRun(), ElementsAre("Profiles exported successfully to:\n" + ArchivePath()));
    EXPECT_TRUE(FileExists(ArchivePath()));
}

// The archive is in place when Cancel comes, while its temporary goes: the export is done, and says so.
TEST_F(MainTransferTest, ACancelThatComesWhenTheExportIsDoneIsNoCancel) {
    UseGate();
    FCommands->Button_DoExportClick();
    ASSERT_TRUE(RunMainLoopUntil([&] { return FWindow.Status == "Export complete"; }));
    FCommands->Button_CancelClick();
    EXPECT_THAT(FinishRun(), ElementsAre("Profiles exported successfully to:\n" + ArchivePath()));
    EXPECT_EQ(TvxProfileArchiver::ReadArchiveManifest(ArchivePath())->Profiles().size(), 3u);
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
}

// The list was read at start; a profile deleted on disk since is left out and named, so that the
// program's own import takes the archive whole. With every ticked profile gone nothing is written.
TEST_F(MainTransferTest, AnExportOfProfilesDeletedSinceTheListWasReadLeavesThemOutAndSaysSo) {
    const auto deleteOnDisk = [&](const std::string& name) {
        ASSERT_TRUE(DeleteFile(ProfilesFolder(3) + name + ".vsp"));
        DeleteDirectoryTree(SharedDir() + "Quillmark/Vesperan/" + name);
    };
    deleteOnDisk("Monday");
    FCommands->Button_DoExportClick();
    EXPECT_THAT(FinishRun(),
                ElementsAre("Profiles exported successfully to:\n" + ArchivePath() +
                            "\n\nThe profile \"Monday\" was left out: its settings file is gone."));
    const std::string shared = ChooseArchiveOnTarget();
    ASSERT_EQ(FCommands->ImportManifest()->Profiles().size(), 2u);
    FWindow.ImportTicks = {0, 1};
    FCommands->Button_DoImportClick();
    EXPECT_THAT(FinishRun(), ElementsAre("Profiles imported successfully."));
    EXPECT_EQ(SortedListingOf(shared + "Quillmark/Vesperan.v8/Profiles/"),
              (std::vector<std::string>{"Sunday.vsp", "Tuesday.vsp"}));

    FTargetHome.reset();
    DeleteFile(ArchivePath());
    deleteOnDisk("Tuesday");
    FWindow.ExportTicks = {1, 2};
    FWindow.Log.clear();
    FCommands->Button_DoExportClick();
    EXPECT_THAT(FinishRun(), ElementsAre("Export failed: The profiles \"Monday\", \"Tuesday\" are no longer "
                                         "there: their settings files are gone. Nothing was exported."));
    EXPECT_THAT(test::ListingOf(OutDir()), IsEmpty());
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
}

TEST_F(MainTransferTest, AnExportThatFailsShowsTheReasonAndReturnsToIdle) {
    // A folder where the archive should go: the finished copy cannot take its place.
    FRoot.WriteFile("out/Profiles.vsprofile/keep", "x");
    FCommands->Button_DoExportClick();
    EXPECT_THAT(FinishRun(), ElementsAre("Export failed: Cannot create file \"" + ArchivePath() + "\". " +
                                         SysErrorMessage(EISDIR)));
    EXPECT_EQ(FWindow.Log[FWindow.Log.size() - 2], "SetBusy(0)");
    EXPECT_EQ(FCommands->WorkerThread(), nullptr);
    EXPECT_THAT(test::ListingOf(OutDir()), ElementsAre("Profiles.vsprofile"));
}

// Too little memory for a thread's stack: the worker cannot start, and the export ends as a failed
// one does (in a child process, whose address space may hardly grow).
TEST_F(MainTransferTest, AnExportWhoseWorkerCannotStartShowsTheReasonAndReturnsToIdle) {
    if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "the sanitizers need more address space";
    const std::optional<int> end = RunWithAddressSpaceGrowth(size_t{1} << 20, [&] {
        try {
            FCommands->Button_DoExportClick();
        } catch (...) {
            return 2;
        }
        const std::vector<std::string> expected = {"SetBusy(1)", "UpdateButtons", "SetBusy(0)",
                                                   "ShowResult:Export failed: Cannot start a thread: " +
                                                       SysErrorMessage(EAGAIN)};
        return FWindow.Log == expected && FCommands->WorkerThread() == nullptr ? 0 : 1;
    });
    EXPECT_EQ(end, 0) << "1: other calls of the window, 2: the failure escaped";
    EXPECT_TRUE(test::ListingOf(OutDir()).empty());
}

TEST_F(MainTransferTest, AnImportInstallsTheTickedProfilesIntoTheChosenVersion) {
    const std::string shared = MoveToTargetWithArchive();
    ASSERT_NE(FCommands->ImportManifest(), nullptr);
    FWindow.ImportTicks = {1};
    FCommands->Button_DoImportClick();
    ASSERT_THAT(FWindow.Log, ElementsAre("SetBusy(1)", "UpdateButtons"));

    EXPECT_THAT(FinishRun(), ElementsAre("Profiles imported successfully."));
    const std::vector<std::string>& log = FWindow.Log;
    EXPECT_EQ(log[log.size() - 3], "Status:Import complete");
    EXPECT_EQ(log[log.size() - 2], "SetBusy(0)");
    ExpectProgressInOrder(log);
    EXPECT_TRUE(FileExists(shared + "Quillmark/Vesperan.v8/Profiles/Monday.vsp"));
    EXPECT_EQ(ReadWholeFile(shared + "Quillmark/Vesperan/Monday/notes.txt"), "Monday notes");
    EXPECT_THAT(test::ListingOf(shared + "Quillmark/Vesperan.v8/Profiles/"), ElementsAre("Monday.vsp"));
}

// Choosing the archive reads its manifest and its entries' sizes in one pass; the import checks the
// entries in the pass that extracts them.
TEST_F(MainTransferTest, AnImportOpensTheArchiveOnceWhenItIsChosenAndOnceToInstall) {
    TvxProfileArchiver::CreateArchive(ArchivePath(), FCommands->ExistingProfiles(), true, {}, nullptr);
    FileOpenCounter counter(ArchivePath());
    ASSERT_TRUE(counter.Watching());
    ChooseArchiveOnTarget();
    ASSERT_NE(FCommands->ImportManifest(), nullptr);
    EXPECT_EQ(counter.Opens(), 1) << "choosing the archive";

    FWindow.ImportTicks = {0, 2};
    FCommands->Button_DoImportClick();
    EXPECT_THAT(FinishRun(), ElementsAre("Profiles imported successfully."));
    EXPECT_EQ(counter.Opens(), 1) << "the import";
}

TEST_F(MainTransferTest, AnImportThatFailsShowsTheReason) {
    MoveToTargetWithArchive();
    FWindow.ImportTicks = {0};
    FRoot.WriteFile("out/Profiles.vsprofile", "overwritten since it was chosen");
    FCommands->Button_DoImportClick();
    EXPECT_THAT(FinishRun(), ElementsAre("Import failed: Archive does not contain a valid manifest file."));
    EXPECT_EQ(FWindow.Log[FWindow.Log.size() - 2], "SetBusy(0)");
}

// The file is replaced between choosing and importing, by an export of other profiles to its path:
// the ticked position now names another profile, which must not be installed.
TEST_F(MainTransferTest, AnArchiveReplacedSinceItWasChosenIsRefused) {
    const std::string shared = MoveToTargetWithArchive();
    FWindow.ImportTicks = {1}; // Monday
    const TvxProfileList& store = FCommands->ExistingProfiles();
    TvxProfileArchiver::CreateArchive(ArchivePath(), {store[2], store[0]}, true, {}, nullptr);
    FCommands->Button_DoImportClick();
    EXPECT_THAT(FinishRun(),
                ElementsAre("Import failed: The archive has changed since it was chosen. Choose it again."));
    EXPECT_FALSE(DirectoryExists(shared + "Quillmark/Vesperan.v8/Profiles/"));
    EXPECT_FALSE(DirectoryExists(shared + "Quillmark/Vesperan/"));
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
}

// A cancel says what it left: nothing to say when everything was in already, and how many stay when
// it came between profiles.
TEST_F(MainTransferTest, ACancelDuringAnImportTellsWhatStaysInstalled) {
    const std::string shared = MoveToTargetWithArchive();
    const std::string profiles = shared + "Quillmark/Vesperan.v8/Profiles/";
    struct Case {
        const char* CancelAt;
        std::string Result;
        std::vector<std::string> Installed;
    };
    const Case cases[] = {
        {"Import complete", "Profiles imported successfully.", {"Monday.vsp", "Sunday.vsp", "Tuesday.vsp"}},
        {"Importing: Monday",
         "Import cancelled.\n\n1 of the 3 profiles was imported before the import stopped and stays "
         "installed.",
         {"Sunday.vsp"}},
        {"Importing: Tuesday",
         "Import cancelled.\n\n2 of the 3 profiles were imported before the import stopped and stay "
         "installed.",
         {"Monday.vsp", "Sunday.vsp"}},
        {"Extracting archive...", "Import cancelled.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.CancelAt);
        FWindow.Log.clear();
        FWindow.ImportTicks = {0, 1, 2};
        UseGate();
        FCommands->Button_DoImportClick();
        ASSERT_TRUE(RunMainLoopUntil([&] { return FWindow.Status == c.CancelAt; }));
        FCommands->Button_CancelClick();
        EXPECT_THAT(FinishRun(), ElementsAre(c.Result));
        EXPECT_EQ(SortedListingOf(profiles), c.Installed);
        EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
        FGate.reset();
        DeleteDirectoryTree(profiles);
        DeleteDirectoryTree(shared + "Quillmark/Vesperan/");
    }
}

// Another writer fills the data drive while the last profile is brought in: the failure says how many
// stay.
TEST_F(MainTransferTest, AnImportThatFailsAfterSomeProfilesTellsHowManyStay) {
    const std::string shared = MoveToTargetWithArchive();
    test::ScopedTmpfs disk(shared, "8m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    FWindow.ImportTicks = {1, 2, 0}; // Monday, Tuesday, then Sunday with its video
    UseGate();
    FCommands->Button_DoImportClick();
    ASSERT_TRUE(RunMainLoopUntil([&] { return FWindow.Status == "Importing: Sunday"; }));
    const int64_t free = GetFreeSpace(shared);
    ASSERT_GT(free, 1048576);
    FRoot.WriteFile("target/users/Shared/filler.bin", std::string(static_cast<size_t>(free - 524288), 'f'));
    FGate->Open();
    const std::vector<std::string> results = FinishRun();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].starts_with("Import failed: ")) << results[0];
    EXPECT_NE(results[0].find("No space left on device"), std::string::npos) << results[0];
    EXPECT_TRUE(results[0].ends_with(
        "\n\n2 of the 3 profiles were imported before the import stopped and stay installed."))
        << results[0];
    EXPECT_EQ(SortedListingOf(shared + "Quillmark/Vesperan.v8/Profiles/"),
              (std::vector<std::string>{"Monday.vsp", "Tuesday.vsp"}));
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
}

// Cancel pressed, and then the import fails before it sees the cancel: one ending, the failure with
// what stays, and no second text over it.
TEST_F(MainTransferTest, AFailureAfterCancelEndsTheRunWithTheFailureAlone) {
    const std::string shared = MoveToTargetWithArchive();
    test::ScopedTmpfs disk(shared, "8m,nr_inodes=256");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    FWindow.ImportTicks = {1, 2, 0}; // Monday, Tuesday, then Sunday
    UseGate();
    FCommands->Button_DoImportClick();
    ASSERT_TRUE(RunMainLoopUntil([&] { return FWindow.Status == "Importing: Sunday"; }));
    // The drive out of inodes: Sunday's first folder or file cannot be made, which fails before the
    // copy of any block would look at the cancel.
    for (int i = 0;; ++i) {
        const std::string filler = shared + "filler" + std::to_string(i);
        const int handle = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle < 0) {
            ASSERT_EQ(errno, ENOSPC);
            break;
        }
        ::close(handle);
    }
    FCommands->Button_CancelClick();
    const std::vector<std::string> results = FinishRun();
    ASSERT_EQ(results.size(), 1u) << ::testing::PrintToString(results);
    EXPECT_TRUE(results[0].starts_with("Import failed: ")) << results[0];
    EXPECT_NE(results[0].find("No space left on device"), std::string::npos) << results[0];
    EXPECT_TRUE(results[0].ends_with(
        "\n\n2 of the 3 profiles were imported before the import stopped and stay installed."))
        << results[0];
    EXPECT_EQ(FWindow.Log.back(), "ShowResult:" + results[0]);
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
}

// A row named so that it cannot be one folder's name, ticked: the import is refused by name.
TEST_F(MainTransferTest, ATickedRowWhoseNameCannotBeAFolderRefusesTheImportByName) {
    for (const std::string name : {"..", "a/b"}) {
        SCOPED_TRACE(name);
        TvxProfileManifest manifest;
        manifest.AddEntry(name, 3, false, 10);
        manifest.AddEntry("Good", 3, false, 10);
        const std::string json = manifest.ToJSON();
        const std::string settings = "[Profile]\nAppInstDataDir=/old/\n";
        DeleteFile(ArchivePath());
        TZipFile zip;
        zip.Open(ArchivePath(), zmWrite);
        zip.Add(TBytes(settings.begin(), settings.end()), "profiles/Good/Good.vsp", zcDeflate);
        zip.Add(TBytes(json.begin(), json.end()), "manifest.json", zcDeflate);
        zip.Close();
        const std::string shared = ChooseArchiveOnTarget();
        FWindow.ImportTicks = {0, 1};
        FCommands->Button_DoImportClick();
        EXPECT_THAT(FinishRun(),
                    ElementsAre("Import failed: The archive lists a profile under the name \"" + name +
                                "\", which cannot be a folder name. Nothing was imported."));
        EXPECT_FALSE(DirectoryExists(shared + "Quillmark/Vesperan/"));
        FTargetHome.reset();
    }
}

TEST_F(MainTransferTest, ClosingDuringAnImportCancelsItWaitsForItAndThenCloses) {
    const std::string shared = MoveToTargetWithArchive();
    FWindow.ImportTicks = {0, 1, 2};
    UseGate();
    FCommands->Button_DoImportClick();
    ASSERT_TRUE(RunMainLoopUntil([&] { return FWindow.Status == "Extracting archive..."; }));
    FWindow.Log.clear();

    bool canClose = false;
    FCommands->FormCloseQuery(canClose);

    EXPECT_TRUE(canClose);
    EXPECT_TRUE(FCommands->CancelRequested());
    EXPECT_EQ(FCommands->WorkerThread(), nullptr);
    // Everything the worker queued has reached the window before the close query returned.
    ASSERT_GE(FWindow.Log.size(), 2u);
    EXPECT_EQ(FWindow.Log[FWindow.Log.size() - 2], "SetBusy(0)");
    EXPECT_EQ(FWindow.Log.back(), "ShowResult:Import cancelled.");
    EXPECT_FALSE(TThread::CheckSynchronize(0)) << "nothing left queued";
    EXPECT_THAT(test::ListingOf(shared + "Quillmark/Vesperan.v8/Profiles/"), IsEmpty());
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty());
}

TEST_F(MainTransferTest, ClosingWhileIdleJustCloses) {
    bool canClose = false;
    FCommands->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_THAT(FWindow.Log, IsEmpty());
    EXPECT_FALSE(FCommands->CancelRequested());
}

TEST_F(MainTransferTest, TheWindowGoingAwayDuringARunIsNeverCalledAgain) {
    UseGate();
    FCommands->Button_DoExportClick();
    ASSERT_TRUE(RunMainLoopUntil([&] { return StatusStartsWith("Adding: "); }));

    FWindow.Gone = true;
    FCommands.reset();
    FGate.reset();
    for (int pass = 0; pass < 10; ++pass)
        TThread::CheckSynchronize(10);
    EXPECT_FALSE(FileExists(ArchivePath()));
    EXPECT_THAT(test::ListingOf(TempDir()), IsEmpty())
        << "the run ended and cleaned up before the commands went";
}

} // namespace
} // namespace vx::test
