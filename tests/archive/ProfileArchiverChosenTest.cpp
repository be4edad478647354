// An import of the profiles chosen in a listing: an archive replaced since is refused, only the chosen
// profiles are extracted and counted, and the tally tells what stays after a cancel or a full disk.

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileManifest.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "foundation/VX.FileDirUtils.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/archive/ProfileArchiverTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::ProgressLog;
using ::testing::HasSubstr;

// Indexes of the exported store: 0 Sunday, 1 Audio, 2 Café Montag, 3 Offering$1, 4 Zürich.
class ProfileArchiverChosen : public test::TransferFixture {
  protected:
    // Reads the archive's listing the way a user choosing it would; the identity it returns is
    // what each import below checks the file against.
    TvxArchiveIdentity ChooseArchive() const {
        return TvxProfileArchiver::ReadArchiveListing(ArchivePath()).Identity;
    }

    // The archive's entries, one changed by `change`, written over it.
    void
    RewriteEntries(const std::function<void(const std::string& name, std::string& bytes)>& change) const {
        // Entries are gathered in memory first so the zip can be closed before its file is deleted
        // and written anew.
        std::vector<std::pair<std::string, std::string>> entries;
        {
            TZipFile zip;
            zip.Open(ArchivePath(), zmRead);
            for (int i = 0; i < zip.FileCount(); ++i) {
                TBytes bytes;
                zip.Read(i, bytes);
                std::string text(bytes.begin(), bytes.end());
                // `change` gets each entry's name and may alter its text in place; entries it
                // leaves alone are written back unchanged.
                change(zip.GetFileName(i), text);
                entries.push_back({zip.GetFileName(i), text});
            }
            // The zip must be closed before DeleteFile runs on its path.
            zip.Close();
        }
        DeleteFile(ArchivePath());
        test::WriteArchive(ArchivePath(), entries);
    }

    // Clears what a case installed, both the data root and the settings folder for 3, so the next
    // case starts from an empty target.
    void RemoveInstalled() const {
        DeleteDirectoryTree(TargetDataRoot());
        DeleteDirectoryTree(TargetProfilesFolder(3));
    }
};

// Each case replaces the archive after it was chosen and expects a refusal before anything is
// touched: the same message, an unchanged tree, no progress events, a zero tally and an empty
// temporary folder.
TEST_F(ProfileArchiverChosen, AnArchiveChangedSinceItWasChosenIsRefusedAndChangesNothing) {
    Export(true);
    const TvxArchiveIdentity chosen = ChooseArchive();
    const std::string chosenBytes = test::ReadWholeFile(ArchivePath());
    struct Case {
        const char* Name;
        std::function<void()> Replace;
    };
    const Case cases[] = {
        {"an export of the same profiles in another order",
         [&] {
             TvxProfileList profiles = SourceProfiles();
             std::reverse(profiles.begin(), profiles.end());
             // Same profiles and same data, only reversed, so the identity must also cover their
             // order.
             TvxProfileArchiver::CreateArchive(ArchivePath(), profiles, true, {}, nullptr);
         }},
        {"an export of fewer profiles",
         [&] {
             TvxProfileList profiles = SourceProfiles();
             profiles.resize(1);
             TvxProfileArchiver::CreateArchive(ArchivePath(), profiles, true, {}, nullptr);
         }},
        {"the same manifest over other data",
         [&] {
             // The manifest stays as it was and one data entry grows by four bytes, so the
             // identity must cover the data as well as the manifest.
             RewriteEntries([](const std::string& name, std::string& bytes) {
                 if (name == "profiles/Audio/Audio Data/a.txt") bytes += "more";
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Replace();
        // The snapshot is taken after the replacement, so the comparison sees only what the import
        // itself does.
        const auto before = test::Snapshot(FRoot.Path());
        TvxImportTally tally;
        ProgressLog log;
        try {
            // Index 1 is Audio in the exported store.
            ImportChosen(chosen, {1}, tally, &log);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "The archive has changed since it was chosen. Choose it again.");
        }
        EXPECT_TRUE(test::Snapshot(FRoot.Path()) == before) << "the import changed the tree";
        EXPECT_TRUE(log.Events.empty());
        EXPECT_EQ(tally.Installed, 0u);
        EXPECT_TRUE(TempIsEmpty());
    }

    // The same bytes again, even as another file, are the archive chosen.
    DeleteFile(ArchivePath());
    // Writing back the exact bytes chosen earlier makes the identity match again, so the same
    // import now goes through.
    test::WriteBinary(ArchivePath(), chosenBytes);
    TvxImportTally tally;
    // With the one index {1}, exactly one profile is asked for and installed, and the run
    // finishes.
    ImportChosen(chosen, {1}, tally);
    EXPECT_EQ(DataFolders(), std::vector<std::string>{"Audio"});
    EXPECT_EQ(SettingsFiles(), std::vector<std::string>{"Audio.vsp"});
    EXPECT_EQ(tally.Asked, 1u);
    EXPECT_EQ(tally.Installed, 1u);
    EXPECT_TRUE(tally.Finished);
}

// Each case cancels when a given progress text is reported and checks what the tally and the
// target hold afterwards.
TEST_F(ProfileArchiverChosen, TheTallyTellsWhatACancelLeavesInstalled) {
    Export(true);
    const TvxArchiveIdentity chosen = ChooseArchive();
    struct Case {
        const char* CancelAt;
        size_t Asked;
        size_t Installed;
        bool Finished;
        std::vector<std::string> Folders;
    };
    const Case cases[] = {
        // After the last profile, while the temporaries go: everything is in.
        {"Import complete", 3, 3, true, {"Audio", "Café Montag", "Offering$1"}},
        {"Importing: Café Montag", 3, 1, false, {"Audio"}},
        {"Importing: Offering$1", 3, 2, false, {"Audio", "Café Montag"}},
        {"Extracting archive...", 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.CancelAt);
        std::atomic<bool> cancel{false};
        ProgressLog log;
        // The hook only raises the flag; the import is expected to see it at its next check.
        log.Hook = [&](const std::string& text, int32_t) {
            if (text == c.CancelAt) cancel = true;
        };
        TvxImportTally tally;
        // Indexes 1, 2 and 3 are Audio, Café Montag and Offering$1, in that order.
        ImportChosen(chosen, {1, 2, 3}, tally, &log, &cancel);
        EXPECT_TRUE(cancel.load());
        EXPECT_EQ(tally.Asked, c.Asked);
        EXPECT_EQ(tally.Installed, c.Installed);
        EXPECT_EQ(tally.Finished, c.Finished);
        EXPECT_EQ(DataFolders(), c.Folders);
        // One settings file per installed profile, so a partial run leaves no stray settings.
        EXPECT_EQ(SettingsFiles().size(), c.Installed);
        EXPECT_TRUE(TempIsEmpty());
        RemoveInstalled();
    }
}

// Another writer fills the data drive while Sunday is brought in: Sunday goes again whole, the two
// installed before it stay complete, and the tally counts them.
TEST_F(ProfileArchiverChosen, ADriveThatFillsAfterSomeProfilesKeepsThemAndTheTallyCountsThem) {
    Export(true);
    const TvxArchiveIdentity chosen = ChooseArchive();
    // An 8 MB tmpfs is mounted over the shared target so the disk can really fill; where mounting
    // is not possible the test is skipped.
    test::ScopedTmpfs disk(TargetShared(), "8m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    ProgressLog log;
    log.Hook = [&](const std::string& text, int32_t) {
        // The drive is filled only once, just as Sunday begins, so the profiles before it had
        // room.
        if (text != "Importing: Sunday") return;
        const int64_t free = GetFreeSpace(TargetShared());
        // More than 1 MiB must be free so that the filler size below is positive; this ASSERT
        // leaves only the hook, not the test.
        ASSERT_GT(free, 1048576);
        // Leaves 524288 bytes free: with 3 MiB free the filler is 3145728 - 524288 = 2621440
        // bytes, too little room for Sunday.
        test::WriteBinary(TargetShared() + "filler.bin",
                          std::string(static_cast<size_t>(free - 524288), 'f'));
    };
    TvxImportTally tally;
    try {
        // Order 1, 2, 0 puts Sunday last, after Audio and Café Montag are complete.
        ImportChosen(chosen, {1, 2, 0}, tally, &log);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message(), HasSubstr("No space left on device"));
    }
    EXPECT_EQ(tally.Asked, 3u);
    EXPECT_EQ(tally.Installed, 2u);
    EXPECT_FALSE(tally.Finished);
    EXPECT_EQ(DataFolders(), (std::vector<std::string>{"Audio", "Café Montag"}));
    EXPECT_EQ(SettingsFiles(), (std::vector<std::string>{"Audio.vsp", "Café Montag.vsp"}));
    // Each kept profile matches its source file for file, so none was left half written.
    for (const char* name : {"Audio", "Café Montag"})
        EXPECT_TRUE(test::FilesOf(TargetDataRoot() + name) == test::FilesOf(SourceDataFolder(name))) << name;
    EXPECT_TRUE(TempIsEmpty());
}

// Sunday alone is larger than the temporary drive: ticking the small profiles of the archive
// extracts and counts only theirs.
TEST_F(ProfileArchiverChosen, OnlyTheTickedProfilesAreExtractedAndCountedOnTheTemporaryDrive) {
    Export(true);
    // A 2 MB tmpfs over the temporary folder is smaller than Sunday alone, so the import succeeds
    // only if Sunday is never extracted.
    test::ScopedTmpfs disk(FTemp, "2m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    ProgressLog log;
    Import({1, 2}, &log);
    EXPECT_EQ(DataFolders(), (std::vector<std::string>{"Audio", "Café Montag"}));
    std::vector<std::string> extracted;
    for (const test::ProgressEvent& event : log.Events)
        if (event.Text.starts_with("Extracting: ")) extracted.push_back(event.Text.substr(12));
    ASSERT_FALSE(extracted.empty());
    // Every extracted name must be one of the files or settings listed here.
    for (const std::string& name : extracted)
        EXPECT_TRUE(name == "a.txt" || name == "b.txt" || name == "Grüße.txt" || name == "日曜.txt" ||
                    name == "x.png" || name == ".hidden" || name == "Audio.vsp" || name == "Café Montag.vsp")
            << name;
    EXPECT_EQ(log.Events.back().Text, "Import complete");
    EXPECT_TRUE(TempIsEmpty());
}

// One size per listed profile, for its row, the total and both drives.
TEST(ImportSpaceNeeds, EachProfileCountsWithTheLargerOfItsTwoSizesOnBothDrives) {
    TvxProfileManifest manifest;
    // The last argument is the size the manifest gives for each profile.
    manifest.AddEntry("Understated", 3, true, 10);
    manifest.AddEntry("Overstated", 3, true, 5000);
    manifest.AddEntry("Undeclared", 3, true, 700);
    manifest.AddEntry("Negative", 3, true, -50);
    manifest.AddEntry("Huge", 3, true, INT64_MAX - 1);
    TvxArchiveIdentity archive;
    // The archive's declared sizes; Undeclared has none, so only its manifest size counts.
    archive.DeclaredBytes = {{"Understated", 4000}, {"Overstated", 30}, {"Negative", 0}, {"Huge", 5}};
    // The larger of the two per profile: max(10, 4000) = 4000, max(5000, 30) = 5000, 700 alone,
    // max(-50, 0) = 0, and INT64_MAX - 1 stays.
    const std::vector<int64_t> each = {4000, 5000, 700, 0, INT64_MAX - 1};
    for (size_t i = 0; i < each.size(); ++i)
        EXPECT_EQ(ImportBytesOf(*manifest.Profiles()[i], archive), each[i]) << i;

    struct Case {
        std::vector<int32_t> Indexes;
        int64_t Bytes;
    };
    const Case cases[] = {
        {{}, 0},
        {{0, 1, 2, 3}, 9700},
        {{1, 1}, 10000},       // a profile chosen twice is installed twice
        {{-1, 2, 5, 99}, 700}, // positions out of range are passed over
        {{4, 0}, INT64_MAX},   // the sum stops at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Indexes));
        const TvxSpaceNeeds needs = ImportSpaceNeeds(manifest, archive, c.Indexes);
        // Two needs, temporary then destination, each asking for the same total, because the
        // chosen profiles are both extracted and installed.
        ASSERT_EQ(needs.size(), 2u);
        EXPECT_EQ(needs[0].Drive, "temporary");
        EXPECT_EQ(needs[0].Location, GetTempDirectory());
        EXPECT_EQ(needs[1].Drive, "destination");
        EXPECT_EQ(needs[1].Location, GetSharedFolderPath());
        EXPECT_EQ(needs[0].Bytes, c.Bytes);
        EXPECT_EQ(needs[1].Bytes, c.Bytes);
        EXPECT_EQ(ImportBytesOf(manifest, archive, c.Indexes), c.Bytes);
    }
}

// A drive fails when its free space is below its need; each failure gets its own message, joined
// by a blank line in the order of the needs.
TEST(SpaceProblems, NamesEachDriveThatCannotTakeItsNeedInOrder) {
    const TvxSpaceNeeds needs = {{"temporary", "/t/", 2048}, {"destination", "/d/", 2048}};
    struct Case {
        int64_t TemporaryFree;
        int64_t DestinationFree;
        std::string Expected;
    };
    const std::string temporary = "Not enough space on the temporary drive.\nRequired: 2.0 KB\nAvailable: "
                                  "1.0 KB\nLocation: /t/";
    const std::string destination = "Not enough space on the destination drive.\nRequired: 2.0 KB\n"
                                    "Available: 2.0 KB\nLocation: /d/";
    const Case cases[] = {
        {4096, 4096, ""},
        {2048, 2048, ""}, // exactly enough
        {-1, -1, ""},     // unknown passes
        {1024, 4096, temporary},
        {1024, 2047, temporary + "\n\n" + destination},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        // The free-space function is given each need's location; here "/t/" maps to the temporary
        // figure and any other path to the destination figure.
        const std::string problems = SpaceProblems(needs, [&](const std::string& path) {
            return path == "/t/" ? c.TemporaryFree : c.DestinationFree;
        });
        EXPECT_EQ(problems, c.Expected);
    }
}

} // namespace
} // namespace vx
