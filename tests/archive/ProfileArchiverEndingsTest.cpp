// How a transfer ends: the text the window shows and the driver prints comes from how far the run got
// (done is a success, whatever the cancel flag says since; a run stopped part-way says what stays),
// and an export of profiles deleted since the list was read leaves them out and names them, so that its
// own import takes the archive whole.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileManifest.h"
#include "archive/VX.TransferEnding.h"
#include "foundation/VX.FileDirUtils.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::ProgressLog;

// Positions in the source store's list: 0 Sunday, 1 Audio, 2 Café Montag, 3 Offering$1, 4 Zürich.
class ProfileArchiverEndings : public test::TransferFixture {
  protected:
    // Deletes the profile as a user does while the window is open: its settings file and its data.
    static void DeleteOnDisk(const TvxProfile& profile, bool data = true) {
        ASSERT_TRUE(DeleteFile(profile.VSPPath())) << profile.VSPPath();
        if (data) DeleteDirectoryTree(profile.AppInstDataDir());
    }

    std::vector<std::string> ArchivedNames() const {
        std::vector<std::string> names;
        const auto manifest = TvxProfileArchiver::ReadArchiveManifest(ArchivePath());
        for (const auto& entry : manifest->Profiles())
            names.push_back(entry->ProfileName());
        return names;
    }

    std::vector<std::string> ArchivedProfileFolders() const {
        std::vector<std::string> folders;
        TZipFile zip;
        zip.Open(ArchivePath(), zmRead);
        for (int i = 0; i < zip.FileCount(); ++i) {
            const std::string name = zip.GetFileName(i);
            if (!name.starts_with("profiles/")) continue;
            const std::string folder = name.substr(9, name.find('/', 9) - 9);
            if (folders.empty() || folders.back() != folder) folders.push_back(folder);
        }
        zip.Close();
        return folders;
    }

    TvxTransferEnding ImportAll(ProgressLog* log = nullptr, const std::atomic<bool>* cancel = nullptr) {
        const TvxArchiveIdentity chosen = TvxProfileArchiver::ReadArchiveListing(ArchivePath()).Identity;
        UseTarget();
        return RunImport(ArchivePath(), chosen, {1, 2, 3}, 3, log ? log->Callback() : TvxArchiveProgress(),
                         cancel);
    }
};

TEST_F(ProfileArchiverEndings, AProfileGoneSinceTheListWasReadIsLeftOutAndTheArchiveImportsWhole) {
    const TvxProfileList profiles = SourceProfiles();
    ASSERT_EQ(profiles.size(), 5u);
    DeleteOnDisk(*profiles[1]);
    DeleteOnDisk(*profiles[3], false); // its data without settings is no profile either
    ForceDirectories(ExtractFilePath(ArchivePath()));
    ProgressLog log;
    TvxExportTally tally;
    TvxProfileArchiver::CreateArchive(ArchivePath(), profiles, true, log.Callback(), nullptr, tally);

    EXPECT_TRUE(tally.Finished);
    EXPECT_EQ(tally.LeftOut, (std::vector<std::string>{"Audio", "Offering$1"}));
    EXPECT_EQ(log.Events.back().Text, "Export complete");
    EXPECT_EQ(ArchivedNames(), (std::vector<std::string>{"Sunday", "Café Montag", "Zürich"}));
    EXPECT_EQ(ArchivedProfileFolders(), (std::vector<std::string>{"Sunday", "Café Montag", "Zürich"}));
    EXPECT_TRUE(TempIsEmpty());

    // Every profile it lists is one that its import takes.
    Import({0, 1, 2});
    EXPECT_EQ(SettingsFiles(), (std::vector<std::string>{"Café Montag.vsp", "Sunday.vsp", "Zürich.vsp"}));
}

TEST_F(ProfileArchiverEndings, AnExportOfProfilesThatAreAllGoneIsRefusedByNameAndWritesNothing) {
    const TvxProfileList profiles = SourceProfiles();
    const struct {
        TvxProfileList Given;
        std::string Message;
    } cases[] = {
        {{profiles[1]},
         "The profile \"Audio\" is no longer there: its settings file is gone. Nothing was exported."},
        {{profiles[1], profiles[3]},
         "The profiles \"Audio\", \"Offering$1\" are no longer there: their settings files are gone. Nothing "
         "was exported."},
    };
    DeleteOnDisk(*profiles[1]);
    DeleteOnDisk(*profiles[3]);
    ForceDirectories(ExtractFilePath(ArchivePath()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const TvxTransferEnding ending = RunExport(ArchivePath(), c.Given, true, {}, nullptr);
        EXPECT_EQ(ending.Outcome, TvxTransferOutcome::Failed);
        EXPECT_EQ(ending.Text, "Export failed: " + c.Message);
        EXPECT_EQ(test::ListingOf(ExtractFilePath(ArchivePath())), std::vector<std::string>{});
        EXPECT_TRUE(TempIsEmpty());
    }
}

TEST_F(ProfileArchiverEndings, AnExportEndsAsFarAsItGot) {
    const TvxProfileList profiles = SourceProfiles();
    const std::string done = "Profiles exported successfully to:\n" + ArchivePath();
    const struct {
        const char* CancelAt;
        TvxTransferOutcome Outcome;
        std::string Text;
        bool ArchiveThere;
    } cases[] = {
        // The archive is in place and its temporary gone: nothing is left to cancel.
        {"Export complete", TvxTransferOutcome::Succeeded, done, true},
        {"Adding: song.txt", TvxTransferOutcome::Cancelled, "Export cancelled.", false},
        {"", TvxTransferOutcome::Succeeded, done, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CancelAt);
        DeleteDirectoryTree(ExtractFilePath(ArchivePath()));
        ForceDirectories(ExtractFilePath(ArchivePath()));
        std::atomic<bool> cancel{false};
        ProgressLog log;
        log.Hook = [&](const std::string& text, int32_t) {
            if (text == c.CancelAt) cancel = true;
        };
        const TvxTransferEnding ending = RunExport(ArchivePath(), profiles, true, log.Callback(), &cancel);
        EXPECT_EQ(ending.Outcome, c.Outcome);
        EXPECT_EQ(ending.Text, c.Text);
        EXPECT_EQ(FileExists(ArchivePath()), c.ArchiveThere);
        EXPECT_TRUE(TempIsEmpty());
    }

    DeleteOnDisk(*profiles[2]);
    EXPECT_EQ(RunExport(ArchivePath(), profiles, true, {}, nullptr).Text,
              done + "\n\nThe profile \"Café Montag\" was left out: its settings file is gone.");
    DeleteOnDisk(*profiles[4]);
    EXPECT_EQ(
        RunExport(ArchivePath(), profiles, true, {}, nullptr).Text,
        done + "\n\nThe profiles \"Café Montag\", \"Zürich\" were left out: their settings files are gone.");

    // A folder where the archive should go: the finished copy cannot take its place.
    DeleteFile(ArchivePath());
    ForceDirectories(ArchivePath() + "/keep");
    const TvxTransferEnding failed = RunExport(ArchivePath(), profiles, true, {}, nullptr);
    EXPECT_EQ(failed.Outcome, TvxTransferOutcome::Failed);
    EXPECT_TRUE(failed.Text.starts_with("Export failed: Cannot create file \"" + ArchivePath() + "\"."))
        << failed.Text;
}

TEST_F(ProfileArchiverEndings, AnImportEndsAsFarAsItGotAndSaysWhatStays) {
    Export(true);
    const struct {
        const char* CancelAt;
        TvxTransferOutcome Outcome;
        std::string Text;
        size_t Installed;
    } cases[] = {
        // After the last profile, while the temporaries go: everything is in.
        {"Import complete", TvxTransferOutcome::Succeeded, "Profiles imported successfully.", 3},
        {"Importing: Café Montag", TvxTransferOutcome::Cancelled,
         "Import cancelled.\n\n1 of the 3 profiles was imported before the import stopped and stays "
         "installed.",
         1},
        {"Importing: Offering$1", TvxTransferOutcome::Cancelled,
         "Import cancelled.\n\n2 of the 3 profiles were imported before the import stopped and stay "
         "installed.",
         2},
        {"Extracting archive...", TvxTransferOutcome::Cancelled, "Import cancelled.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CancelAt);
        std::atomic<bool> cancel{false};
        ProgressLog log;
        log.Hook = [&](const std::string& text, int32_t) {
            if (text == c.CancelAt) cancel = true;
        };
        const TvxTransferEnding ending = ImportAll(&log, &cancel);
        EXPECT_EQ(ending.Outcome, c.Outcome);
        EXPECT_EQ(ending.Text, c.Text);
        EXPECT_EQ(SettingsFiles().size(), c.Installed);
        EXPECT_TRUE(TempIsEmpty());
        DeleteDirectoryTree(TargetDataRoot());
        DeleteDirectoryTree(TargetProfilesFolder(3));
    }

    // The archive replaced since it was chosen.
    const TvxArchiveIdentity chosen = TvxProfileArchiver::ReadArchiveListing(ArchivePath()).Identity;
    UseSource();
    Export(false);
    UseTarget();
    const TvxTransferEnding changed = RunImport(ArchivePath(), chosen, {1}, 3, {}, nullptr);
    EXPECT_EQ(changed.Outcome, TvxTransferOutcome::Failed);
    EXPECT_EQ(changed.Text, std::string("Import failed: ") + ArchiveChangedText);
}

} // namespace
} // namespace vx
