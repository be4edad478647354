// The checks the transfer commands make before anything starts: the running check, the selection and
// path guards, the dialogs, and the space and FAT32 rules with their exact texts.

#include "tests/app/MainTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The warning a click shows while Vesperan runs; the fake window records a warning box as
// "Warning:" followed by its text, and the tests match that whole line.
const std::string kRunningExport =
    "Vesperan is currently running.\n\nPlease close Vesperan before exporting profiles.";
const std::string kRunningImport =
    "Vesperan is currently running.\n\nPlease close Vesperan before importing profiles.";

// The exact text of one failed space check. The drive is "temporary" or "destination", and import
// also uses "destination" for the shared folder. The expected sizes are formatted as the cases
// show: 3 GiB as "3.00 GB", half a GiB as "512.0 MB", 4096 bytes as "4.0 KB" and 70 bytes as "70
// B".
std::string SpaceText(const std::string& drive, const std::string& required, const std::string& available,
                      const std::string& location) {
    return "Not enough space on the " + drive + " drive.\nRequired: " + required +
           "\nAvailable: " + available + "\nLocation: " + location;
}

// The text for an archive of 4 GB or more when the temporary folder is on FAT32. When several
// checks fail, their texts are joined by a blank line into one error box.
std::string TempFat32Text(const std::string& size, const std::string& location) {
    return "The temporary drive is formatted FAT32, which cannot hold files larger than 4 GB.\nArchive "
           "size: " +
           size + "\nLocation: " + location +
           "\n\nVesperan builds the export archive in the system temporary folder before copying it to the "
           "destination. Please change your TEMP environment variable to a folder on a non-FAT32 drive.";
}

// The same rule for the destination drive, with its own advice in place of the TEMP hint.
std::string DestFat32Text(const std::string& size, const std::string& location) {
    return "The destination drive is formatted FAT32, which cannot hold files larger than 4 GB.\nArchive "
           "size: " +
           size + "\nLocation: " + location +
           "\n\nPlease reformat the drive as exFAT (this will erase the drive; exFAT is recommended for use "
           "on "
           "both Windows and Mac), or choose a different destination.";
}

// Export checks that need profiles whose files exist, so that a click passing every guard starts a
// real worker whose result can be awaited.
class MainChecksTest : public MainCommandsTest {
  protected:
    // Two small real profiles, so that an export that passes the checks really runs.
    void UseSmallStore() {
        // Two profiles of one small file each, written into the temporary HOME store.
        WriteStore({{2, "Alpha", {{"a.txt", "alpha"}}}, {3, "Beta", {{"b.txt", "beta"}}}});
        // Reads the store back with computed sizes; tests may overwrite these sizes afterwards
        // through ExistingProfiles().
        LoadStore();
        // Sets a destination and ticks both rows, so that a click gets past the path and selection
        // guards and reaches the disk checks.
        FWindow.ExportPathText = ArchivePath();
        FWindow.ExportTicks = {0, 1};
    }
};

// The size a profile adds to an export. A negative total counts as 0. Media is subtracted only
// when left out: 3 GiB with 2 GiB of media gives 1 GiB, and 700 with 700 of media gives 0.
TEST_F(MainChecksTest, ProfileSizeForExportCountsUnknownSizesAsNothingAndMediaOnlyWhenIncluded) {
    struct Case {
        int64_t Total;
        int64_t Resources;
        bool Include;
        int64_t Expected;
    };
    const Case cases[] = {
        {-1, 0, true, 0},
        {-1, 500, false, 0},
        {0, 0, false, 0},
        {3 * GiB, 2 * GiB, true, 3 * GiB},
        {3 * GiB, 2 * GiB, false, GiB},
        {700, 700, false, 0},
    };
    for (const Case& c : cases) {
        // Replaces the whole list with one profile, so index 0 is always the case at hand.
        SetProfilesOfSizes({{c.Total, c.Resources}});
        FWindow.Resources = c.Include;
        EXPECT_EQ(FCommands->ProfileSizeForExport(0), c.Expected)
            << c.Total << " with " << c.Resources << " of media, included " << c.Include;
    }
}

TEST_F(MainChecksTest, WhileVesperanRunsBothTransfersStopAtAWarningBeforeAnythingElse) {
    // Read by the running-check callback the fixture hands to TMainCommands, so no real process is
    // needed.
    FRunning = true;
    SetProfilesOfSizes({{100, 0}});
    FWindow.ExportTicks = {0};
    FWindow.ImportTicks = {0};
    // The path field is empty, so a click that checked the path first would open a save dialog and
    // record it in SaveDialogs.
    FWindow.SaveAnswer = ArchivePath();

    FCommands->Button_DoExportClick();
    FCommands->Button_DoImportClick();

    EXPECT_THAT(FWindow.Log, ElementsAre("Warning:" + kRunningExport, "Warning:" + kRunningImport));
    EXPECT_THAT(FWindow.SaveDialogs, IsEmpty()) << "the empty path is only looked at after the running check";
    // No free-space query either: the running check comes before the disk checks.
    EXPECT_THAT(FDisk->FreeSpaceAsked, IsEmpty());
}

TEST_F(MainChecksTest, BrowseExportProposesTheArchiveAndPutsTheChoiceIntoThePathField) {
    FWindow.ExportPathText = "/earlier/choice.vsprofile";
    // SaveAnswer is unset, so the dialog acts as cancelled.
    FCommands->Button_BrowseExportClick();
    ASSERT_EQ(FWindow.SaveDialogs.size(), 1u);
    const TFileDialogOptions& options = FWindow.SaveDialogs[0];
    EXPECT_EQ(options.Title, "Save Profile Archive");
    EXPECT_EQ(options.Filter, "Vesperan Profile Archive (*.vsprofile)|*.vsprofile");
    EXPECT_EQ(options.DefaultExt, "vsprofile");
    EXPECT_EQ(options.FileName, "Vesperan Profiles");
    EXPECT_TRUE(options.ConfirmOverwrite);
    EXPECT_EQ(FWindow.ExportPathText, "/earlier/choice.vsprofile") << "a cancelled dialog changes nothing";

    FWindow.SaveAnswer = "/media/stick/Vesperan Profiles.vsprofile";
    FCommands->Button_BrowseExportClick();
    EXPECT_EQ(FWindow.ExportPathText, "/media/stick/Vesperan Profiles.vsprofile");
    EXPECT_THAT(FWindow.Log, IsEmpty());
}

TEST_F(MainChecksTest, ExportWithoutAPathAsksForOneAndStopsSilentlyWhenNoneIsChosen) {
    SetProfilesOfSizes({{100, 0}});
    FWindow.ExportTicks = {0};
    // The field is empty and the dialog is cancelled, so the click ends with no message and no
    // worker.
    FCommands->Button_DoExportClick();
    EXPECT_EQ(FWindow.SaveDialogs.size(), 1u);
    EXPECT_THAT(FWindow.Log, IsEmpty());
    EXPECT_EQ(FCommands->WorkerThread(), nullptr);

    // A path chosen there is used at once: here the next guard speaks.
    FWindow.ExportTicks = {};
    FWindow.SaveAnswer = ArchivePath();
    FCommands->Button_DoExportClick();
    EXPECT_EQ(FWindow.SaveDialogs.size(), 2u);
    EXPECT_EQ(FWindow.ExportPathText, ArchivePath());
    EXPECT_THAT(FWindow.Log, ElementsAre("ShowResult:No profiles selected for export."));
}

// The destination a click works with is read once, whether it was typed or chosen in the dialog the
// click opens.
TEST_F(MainChecksTest, OneExportClickReadsTheDestinationOnce) {
    SetProfilesOfSizes({{100, 0}});
    FWindow.ExportTicks = {0};
    // Only the temporary folder has a staged free value, and a single byte is too little for the
    // 100-byte profile.
    FDisk->Free = {{TempDir(), 1}}; // a check fails, so nothing starts
    // A typed path; an empty field with a path chosen in the dialog; an empty field with the
    // dialog cancelled.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {ArchivePath(), std::nullopt}, {"", ArchivePath()}, {"", std::nullopt}};
    for (const auto& [typed, chosen] : cases) {
        SCOPED_TRACE(typed + " / " + chosen.value_or("cancelled"));
        FWindow.ExportPathText = typed;
        FWindow.SaveAnswer = chosen;
        FWindow.ExportPathReads = 0;
        FCommands->Button_DoExportClick();
        // Reading the field again after the dialog had filled it would count 2.
        EXPECT_EQ(FWindow.ExportPathReads, 1);
        EXPECT_EQ(FCommands->WorkerThread(), nullptr);
    }
}

// ExportTicks is left empty, so the selection guard stops the click before any disk query.
TEST_F(MainChecksTest, ExportWithNothingTickedShowsTheTextAndStartsNothing) {
    SetProfilesOfSizes({{100, 0}, {200, 0}});
    FWindow.ExportPathText = ArchivePath();
    FCommands->Button_DoExportClick();
    EXPECT_THAT(FWindow.Log, ElementsAre("ShowResult:No profiles selected for export."));
    EXPECT_THAT(FDisk->FreeSpaceAsked, IsEmpty());
    EXPECT_EQ(FCommands->WorkerThread(), nullptr);
}

// Both drives are always asked for free space, temporary first. The file-system rule fails at 4
// GiB and above, compares the name in any case, and counts media only when included. Every failing
// check is reported, in the order temporary space, temporary FAT32, destination space, destination
// FAT32, joined into one error box.
TEST_F(MainChecksTest, ExportChecksBothDrivesForSpaceAndForTheFat32FileLimit) {
    UseSmallStore();
    const std::string t = TempDir();
    const std::string d = OutDir();
    struct Case {
        const char* Name;
        std::vector<std::pair<int64_t, int64_t>> Sizes; // total and media of the two ticked profiles
        bool Include;
        int64_t TempFree;
        int64_t DestFree;
        std::string TempFs;
        std::string DestFs;
        std::string Expected; // empty: the export starts
    };
    // One TiB of free space, so that space never decides the case.
    const int64_t room = 1024 * GiB;
    const Case cases[] = {
        {"3 GB onto FAT32 with room passes",
         {{2 * GiB, 0}, {GiB, 0}},
         true,
         room,
         room,
         "FAT32",
         "FAT32",
         ""},
        {"4.5 GB onto a FAT32 destination",
         {{3 * GiB, 0}, {GiB + GiB / 2, 0}},
         true,
         room,
         room,
         "ext4",
         "FAT32",
         DestFat32Text("4.50 GB", d)},
        {"4.5 GB with both drives FAT32: the temporary text first",
         {{3 * GiB, 0}, {GiB + GiB / 2, 0}},
         true,
         room,
         room,
         "FAT32",
         "FAT32",
         TempFat32Text("4.50 GB", t) + "\n\n" + DestFat32Text("4.50 GB", d)},
        {"exactly 4 GB, the name in any case",
         {{3 * GiB, 0}, {GiB, 0}},
         true,
         room,
         room,
         "Fat32",
         "fat32",
         TempFat32Text("4.00 GB", t) + "\n\n" + DestFat32Text("4.00 GB", d)},
        {"a byte under 4 GB passes", {{3 * GiB, 0}, {GiB - 1, 0}}, true, room, room, "FAT32", "FAT32", ""},
        {"exFAT and an unknown name pass", {{3 * GiB, 0}, {2 * GiB, 0}}, true, room, room, "exFAT", "", ""},
        {"media left out brings it under the limit",
         {{4 * GiB, GiB}, {GiB, GiB / 2}},
         false,
         room,
         room,
         "FAT32",
         "FAT32",
         ""},
        {"the same with media",
         {{4 * GiB, GiB}, {GiB, GiB / 2}},
         true,
         room,
         room,
         "ext4",
         "FAT32",
         DestFat32Text("5.00 GB", d)},
        {"free space equal to the size passes", {{2 * GiB, 0}, {GiB, 0}}, true, 3 * GiB, 3 * GiB, "", "", ""},
        {"an unknown size counts nothing", {{-1, 0}, {GiB, 0}}, true, GiB, GiB, "", "", ""},
        {"too little on the temporary drive",
         {{2 * GiB, 0}, {GiB, 0}},
         true,
         GiB,
         room,
         "",
         "",
         SpaceText("temporary", "3.00 GB", "1.00 GB", t)},
        {"too little on the destination drive",
         {{2 * GiB, 0}, {GiB, 0}},
         true,
         room,
         GiB / 2,
         "",
         "",
         SpaceText("destination", "3.00 GB", "512.0 MB", d)},
        {"too little on both: one dialog, a blank line between",
         {{2 * GiB, 0}, {GiB, 0}},
         true,
         GiB,
         2 * GiB,
         "",
         "",
         SpaceText("temporary", "3.00 GB", "1.00 GB", t) + "\n\n" +
             SpaceText("destination", "3.00 GB", "2.00 GB", d)},
        {"failed space queries skip the space checks", {{2 * GiB, 0}, {GiB, 0}}, true, -1, -1, "", "", ""},
        {"all four, in order",
         {{3 * GiB, 0}, {GiB + GiB / 2, 0}},
         true,
         GiB,
         2 * GiB,
         "FAT32",
         "FAT32",
         SpaceText("temporary", "4.50 GB", "1.00 GB", t) + "\n\n" + TempFat32Text("4.50 GB", t) + "\n\n" +
             SpaceText("destination", "4.50 GB", "2.00 GB", d) + "\n\n" + DestFat32Text("4.50 GB", d)},
    };
    // Each case reuses the same two stored profiles and the same commands, so the log and the
    // query record are reset here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FWindow.Log.clear();
        FWindow.Resources = c.Include;
        // Overwrites the computed sizes of the real profiles, so the checks see the case's sizes
        // while the export copies the small files.
        for (size_t i = 0; i < c.Sizes.size(); ++i) {
            FCommands->ExistingProfiles()[i]->SetTotalSizeBytes(c.Sizes[i].first);
            FCommands->ExistingProfiles()[i]->SetResourcesSizeBytes(c.Sizes[i].second);
        }
        FDisk->Free = {{t, c.TempFree}, {d, c.DestFree}};
        FDisk->FileSystems = {{t, c.TempFs}, {d, c.DestFs}};
        FDisk->FreeSpaceAsked.clear();

        FCommands->Button_DoExportClick();

        // Every case queries both drives, including the passing ones and those whose queries fail.
        EXPECT_THAT(FDisk->FreeSpaceAsked, ElementsAre(t, d));
        if (c.Expected.empty()) {
            // The export started; FinishRun plays the main loop until the worker is gone and
            // returns the ShowResult texts.
            ASSERT_TRUE(FWindow.WentBusy());
            EXPECT_THAT(FinishRun(), ElementsAre("Profiles exported successfully to:\n" + ArchivePath()));
        } else {
            EXPECT_THAT(FWindow.Log, ElementsAre("Error:" + c.Expected));
            EXPECT_EQ(FCommands->WorkerThread(), nullptr);
        }
    }
}

// The file system is asked only for an archive of at least 4 GiB. Even with no free space on
// either drive, a 5 GiB profile is still checked on both drives, while a total near 1 GiB causes
// no file-system query at all.
TEST_F(MainChecksTest, TheFileSystemIsOnlyAskedForAnArchiveThatCouldReachTheLimit) {
    UseSmallStore();
    FCommands->ExistingProfiles()[0]->SetTotalSizeBytes(5 * GiB);
    // No free space on either drive, so no export starts in either half of the test.
    FDisk->Free = {{TempDir(), 0}, {OutDir(), 0}};
    FCommands->Button_DoExportClick();
    EXPECT_THAT(FDisk->FileSystemAsked, ElementsAre(TempDir(), OutDir()));

    FDisk->FileSystemAsked.clear();
    FCommands->ExistingProfiles()[0]->SetTotalSizeBytes(GiB);
    FCommands->Button_DoExportClick();
    EXPECT_THAT(FDisk->FileSystemAsked, IsEmpty());
}

// ---- import

class MainImportChecksTest : public MainCommandsTest {
  protected:
    // An archive whose manifest claims these sizes, chosen in the window, with versions 2 and 3
    // installed and version 3 picked.
    void ChooseArchiveClaiming(const std::vector<int64_t>& sizes) {
        // Choosing the archive through the browse click loads its manifest into the commands.
        FWindow.OpenAnswer = WriteClaimingArchive(sizes);
        FCommands->Button_BrowseImportClick();
        FCommands->SetInstalledVersions({"2", "3"});
        // Index 1 of the installed versions {"2", "3"}, which is version 3.
        FWindow.TargetIndex = 1;
        // Drops the PopulateImportList line that the browse click recorded.
        FWindow.Log.clear();
    }
};

// The import guards run in order: a readable file at the path, then a chosen target among
// installed versions, then ticked rows. The first failing guard shows its text and stops the click
// before any disk query.
TEST_F(MainImportChecksTest, TheGuardsSpeakInTurnAndStartNothing) {
    const std::string archive = WriteClaimingArchive({10});
    // A folder whose name carries the archive extension, so the extension alone cannot pass the
    // file guard.
    const std::string folder = FRoot.MakeDir("folder.vsprofile");
    struct Case {
        const char* Name;
        std::string Path;
        std::vector<std::string> Installed;
        int32_t Target;
        std::vector<int32_t> Ticks;
        std::string Expected;
    };
    const Case cases[] = {
        {"no path", "", {"3"}, 0, {0}, "Please select a valid .vsprofile file."},
        {"no file at the path",
         FRoot / "gone.vsprofile",
         {"3"},
         0,
         {0},
         "Please select a valid .vsprofile file."},
        {"a folder at the path", folder, {"3"}, 0, {0}, "Please select a valid .vsprofile file."},
        {"no target chosen", archive, {"3"}, -1, {0}, "No Vesperan installation found."},
        {"no version installed", archive, {}, 0, {0}, "No Vesperan installation found."},
        {"nothing ticked", archive, {"2", "3"}, 1, {}, "No profiles selected for import."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FWindow.Log.clear();
        FWindow.ImportPathText = c.Path;
        FCommands->SetInstalledVersions(c.Installed);
        FWindow.TargetIndex = c.Target;
        FWindow.ImportTicks = c.Ticks;
        FCommands->Button_DoImportClick();
        EXPECT_THAT(FWindow.Log, ElementsAre("ShowResult:" + c.Expected));
    }
    EXPECT_THAT(FDisk->FreeSpaceAsked, IsEmpty());
}

// Import sums the claimed sizes of the ticked entries and checks the temporary and shared folders
// against that sum. The shared folder is reported as "destination", and FAT32 on both is staged to
// show that no file-system check is made.
TEST_F(MainImportChecksTest, ImportChecksTheTemporaryAndTheSharedDriveForSpaceButNoFileSystem) {
    // The settings file each claimed profile brings is smaller than any of these claims, so the
    // claims decide. Ticking rows 0 and 1 requires 4.5 GiB.
    ChooseArchiveClaiming({3 * GiB, GiB + GiB / 2, 70});
    const std::string t = TempDir();
    const std::string s = SharedDir();
    struct Case {
        const char* Name;
        std::vector<int32_t> Ticks;
        int64_t TempFree;
        int64_t SharedFree;
        std::string Expected; // empty: the import starts
    };
    const int64_t room = 1024 * GiB;
    const Case cases[] = {
        {"too little on the temporary drive",
         {0, 1},
         GiB,
         room,
         SpaceText("temporary", "4.50 GB", "1.00 GB", t)},
        {"too little in the shared folder",
         {0, 1},
         room,
         2 * GiB,
         SpaceText("destination", "4.50 GB", "2.00 GB", s)},
        {"both, a blank line between",
         {1, 0},
         GiB,
         2 * GiB,
         SpaceText("temporary", "4.50 GB", "1.00 GB", t) + "\n\n" +
             SpaceText("destination", "4.50 GB", "2.00 GB", s)},
        {"only the ticked entries count", {2}, 69, room, SpaceText("temporary", "70 B", "69 B", t)},
        {"free space equal to the size passes", {2}, 70, 70, ""},
        {"failed queries skip the checks", {0, 1}, -1, -1, ""},
        {"4.5 GB onto FAT32 passes: no file-system test", {0, 1}, room, room, ""},
    };
    FDisk->FileSystems = {{t, "FAT32"}, {s, "FAT32"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FWindow.Log.clear();
        FWindow.ImportTicks = c.Ticks;
        FDisk->Free = {{t, c.TempFree}, {s, c.SharedFree}};
        FDisk->FreeSpaceAsked.clear();

        FCommands->Button_DoImportClick();

        // Both folders are queried on every click, temporary first, even when the first check
        // already fails.
        EXPECT_THAT(FDisk->FreeSpaceAsked, ElementsAre(t, s));
        if (c.Expected.empty()) {
            ASSERT_TRUE(FWindow.WentBusy());
            EXPECT_THAT(FinishRun(), ElementsAre("Profiles imported successfully."));
        } else {
            EXPECT_THAT(FWindow.Log, ElementsAre("Error:" + c.Expected));
        }
    }
    EXPECT_THAT(FDisk->FileSystemAsked, IsEmpty());
}

// A manifest that understates its profiles: each ticked profile counts with what the central
// directory declares below its folder where that is more; untouched folders do not count.
TEST_F(MainImportChecksTest, ImportSpaceCountsTheCentralDirectorysSizesWhereTheyAreLarger) {
    // Claims of 1, 1 and 3072 bytes, which the central directory entries below contradict.
    TvxProfileManifest manifest;
    manifest.AddEntry("Small", 3, false, 1);
    manifest.AddEntry("Tiny", 3, false, 1);
    manifest.AddEntry("Honest", 3, false, 3072);
    const std::string json = manifest.ToJSON();
    // Small declares 3000 + 1096 = 4096 bytes, "4.0 KB". Tiny declares 2048 bytes, "2.0 KB".
    // Honest keeps its larger claim of 3072 bytes, "3.0 KB". All three give 9216 bytes, "9.0 KB".
    // The 1 MiB entry lies in a folder the manifest does not list, so it never adds.
    const std::pair<const char*, size_t> entries[] = {
        {"profiles/Small/Small Data/a.bin", 3000},
        {"profiles/Small/Small Data/b/c.bin", 1096},
        {"profiles/Tiny/Tiny.vsp", 2048},
        {"profiles/Honest/Honest Data/x.bin", 1024},
        {"profiles/Untouched/Untouched.vsp", 1 << 20},
    };
    const std::string path = OutDir() + "understated.vsprofile";
    TZipFile zip;
    zip.Open(path, zmWrite);
    for (const auto& [name, size] : entries)
        zip.Add(TBytes(size, 'z'), name, zcDeflate);
    zip.Add(TBytes(json.begin(), json.end()), "manifest.json", zcDeflate);
    zip.Close();
    FWindow.OpenAnswer = path;
    FCommands->Button_BrowseImportClick();
    FCommands->SetInstalledVersions({"2", "3"});
    FWindow.TargetIndex = 1;

    const std::pair<std::vector<int32_t>, const char*> cases[] = {
        {{0}, "4.0 KB"}, {{1}, "2.0 KB"}, {{2}, "3.0 KB"}, {{0, 1, 2}, "9.0 KB"}};
    for (const auto& [ticks, required] : cases) {
        SCOPED_TRACE(required);
        FWindow.Log.clear();
        FWindow.ImportTicks = ticks;
        // 100 bytes in the temporary folder is below every case, so each click fails there and
        // shows the size it required.
        FDisk->Free = {{TempDir(), 100}, {SharedDir(), 1024 * GiB}};
        FCommands->Button_DoImportClick();
        EXPECT_THAT(FWindow.Log,
                    ElementsAre("Error:" + SpaceText("temporary", required, "100 B", TempDir())));
    }
}

TEST_F(MainImportChecksTest, BrowseImportReadsTheManifestOrSaysWhyItCouldNot) {
    // OpenAnswer is unset: the cancelled dialog leaves the path field empty and logs nothing.
    FCommands->Button_BrowseImportClick();
    ASSERT_EQ(FWindow.OpenDialogs.size(), 1u);
    EXPECT_EQ(FWindow.OpenDialogs[0].Title, "Select Profile Archive");
    EXPECT_EQ(FWindow.OpenDialogs[0].Filter,
              "Vesperan Profile Archive (*.vsprofile)|*.vsprofile|All Files (*.*)|*.*");
    EXPECT_THAT(FWindow.Log, IsEmpty()) << "nothing chosen";
    EXPECT_EQ(FWindow.ImportPathText, "");

    const std::string good = WriteClaimingArchive({10, 20});
    FWindow.OpenAnswer = good;
    FCommands->Button_BrowseImportClick();
    EXPECT_EQ(FWindow.ImportPathText, good);
    // The fake window reads the commands' manifest when the list is refilled, so 2 means both
    // entries were loaded.
    EXPECT_THAT(FWindow.Log, ElementsAre("PopulateImportList:2"));
    ASSERT_NE(FCommands->ImportManifest(), nullptr);
    EXPECT_EQ(FCommands->ImportManifest()->Profiles()[1]->DataSizeBytes(), 20);

    // The earlier manifest goes, and the list with it.
    FWindow.Log.clear();
    // A file that is not a zip: the path is still taken, the earlier manifest is dropped, the list
    // is refilled with none, and then the error and a button update follow.
    const std::string garbage = FRoot.WriteFile("garbage.vsprofile", "this is no zip file");
    FWindow.OpenAnswer = garbage;
    FCommands->Button_BrowseImportClick();
    EXPECT_EQ(FWindow.ImportPathText, garbage);
    EXPECT_EQ(FCommands->ImportManifest(), nullptr);
    EXPECT_THAT(FWindow.Log,
                ElementsAre("PopulateImportList:none",
                            "ShowResult:Could not read archive: Error reading zip file", "UpdateButtons"));

    FWindow.Log.clear();
    // A readable archive whose manifest lists nothing: the list shows 0 and the corrupt-file text
    // follows, with no button update after it.
    FWindow.OpenAnswer = WriteClaimingArchive({});
    FCommands->Button_BrowseImportClick();
    EXPECT_THAT(FWindow.Log, ElementsAre("PopulateImportList:0",
                                         "ShowResult:No profiles found in the selected archive. The file may "
                                         "be corrupt or unreadable."));
}

} // namespace
} // namespace vx::test
