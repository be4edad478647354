/*
 * Tests the archiver in three groups: its routines (media paths, unique folder names, rewriting
 * AppInstDataDir), then export, then import. Export tests read the archive back into named entries
 * and compare them with a layout built from the test store's files. The manifest is compared as
 * exact text, taking its createdDate from the archive once that date is checked to lie between the
 * clock readings around the export. ProfileArchiverImport exports with media in SetUp, so every
 * import test starts from an archive at ArchivePath. Each test also checks that no temporary is
 * left behind.
 */
#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/archive/ZipTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <set>

namespace vx {
namespace {

using test::ProgressEvent;
using test::ProgressLog;
using ::testing::HasSubstr;

// ---- the routines

TEST(ProfileArchiverRoutines, MediaPathsAreThoseBelowVideosImagesOrAudioInAnyCase) {
    // By these cases, a name counts as media when a Videos, Images or Audio folder (any letter
    // case) has something below it, even when Audio is the profile's own folder. These do not
    // count: the bare folder name, a top-level Videos, a name that merely contains Videos, and the
    // singular Image.
    const std::pair<const char*, bool> cases[] = {
        {"profiles/P/P Data/Videos/a.mp4", true},
        {"profiles/P/P Data/Resources/images/b.png", true},
        {"profiles/Audio/Audio Data/x.txt", true},
        {"profiles/P/P Data/AUDIO/c", true},
        {"profiles/P/P Data/Videos", false},
        {"Videos/a.mp4", false},
        {"profiles/P/P Data/MyVideos/a.mp4", false},
        {"profiles/P/P Data/Image/a.png", false},
        {"profiles/P/P.vsp", false},
    };
    for (const auto& [name, media] : cases)
        EXPECT_EQ(IsMediaPath(name), media) << name;
}

// A free name comes back unchanged; a taken one gets "_1", then "_2" once "_1" is taken too.
TEST(ProfileArchiverRoutines, UniqueFolderNameCountsUpFromTheLastNumber) {
    test::TempDir dir;
    EXPECT_EQ(UniqueFolderName(dir / "Sunday"), dir / "Sunday");
    dir.MakeDir("Sunday");
    EXPECT_EQ(UniqueFolderName(dir / "Sunday"), dir / "Sunday_1");
    dir.MakeDir("Sunday_1");
    EXPECT_EQ(UniqueFolderName(dir / "Sunday"), dir / "Sunday_2");

    // Only an all-digit tail after the last underscore is counted up, and without its leading
    // zeros, so Team_007 gives Team_8. An empty tail (Take_) or a tail that is not all digits
    // (Take_x1) gets "_1" appended. With Week_9 and Week_10 both taken the answer is Week_11, past
    // every taken number.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"Team_5"}, "Team_6"}, {{"Team_007"}, "Team_8"},   {{"a_1_2"}, "a_1_3"},
        {{"Take_"}, "Take__1"}, {{"Take_x1"}, "Take_x1_1"}, {{"Week_9", "Week_10"}, "Week_11"},
    };
    for (const auto& [existing, expected] : cases) {
        // Folders from earlier cases stay in dir; their names differ from every later case, so
        // they do not interfere.
        for (const char* name : existing)
            dir.MakeDir(name);
        EXPECT_EQ(UniqueFolderName(dir / existing.front()), dir / expected) << existing.front();
    }
    // A plain file of that name is no folder.
    dir.WriteFile("Notes", "x");
    // A regular file does not block the name, so the path comes back unchanged.
    EXPECT_EQ(UniqueFolderName(dir / "Notes"), dir / "Notes");
}

TEST(ProfileArchiverRoutines, UniqueFolderNameCountsIn64BitsAndTakesALargerNumberForNone) {
    test::TempDir dir;
    // Counting is unsigned 64-bit: 18446744073709551614 rises to 18446744073709551615, the largest
    // value. A tail at that value, or any longer tail, has no larger number that fits, so "_1" is
    // appended.
    const std::pair<const char*, const char*> cases[] = {
        {"Big_99999999999", "Big_100000000000"},
        {"Top_9223372036854775807", "Top_9223372036854775808"},
        {"Edge_18446744073709551614", "Edge_18446744073709551615"},
        {"Max_18446744073709551615", "Max_18446744073709551615_1"},
        {"Huge_99999999999999999999", "Huge_99999999999999999999_1"},
    };
    for (const auto& [existing, expected] : cases) {
        dir.MakeDir(existing);
        EXPECT_EQ(UniqueFolderName(dir / existing), dir / expected) << existing;
    }
}

TEST(ProfileArchiverRoutines, RewriteAppInstDataDirReplacesEveryKeyLineTheStoreReads) {
    struct Case {
        const char* Name;
        std::string Source;
        std::string DataDir;
        std::string Expected;
    };
    // Across these cases: CRLF and lone CR become LF, and a final line feed is added. The key
    // matches in any case, with blanks or tabs around it. The blanks before "=" stay, the ones
    // after it go, and the value becomes the data dir with exactly one trailing slash. Only the
    // [Profile] section is touched, matched in any case and with blanks inside the brackets.
    // AppInstDataDirX, comments, lines without "=" and other sections stay as they are. "$" and
    // "\" are written literally, and a UTF-8 or UTF-16LE byte-order mark keeps its encoding.
    const Case cases[] = {
        {"two blanks, key, blank, equals, blank, old path",
         "[Profile]\r\n  AppInstDataDir = /old/path/\r\nX=1\r\n", "/new/Sunday",
         "[Profile]\n  AppInstDataDir =/new/Sunday/\nX=1\n"},
        {"dollar and digit written literally", "[Profile]\nAppInstDataDir=/old\n",
         "/data/Cost$1 and $0 \\1 $&", "[Profile]\nAppInstDataDir=/data/Cost$1 and $0 \\1 $&/\n"},
        {"tab before the key, trailing slash kept single", "[Profile]\n\tAppInstDataDir\t=x\n", "/d/",
         "[Profile]\n\tAppInstDataDir\t=/d/\n"},
        {"every match in the section", "[Profile]\nAppInstDataDir=a\nappinstdatadir=b\r\n", "/n",
         "[Profile]\nAppInstDataDir=/n/\nappinstdatadir=/n/\n"},
        {"key and section in any letter case", " [ pROFILE ] \rAPPINSTDATADIR=/old\rAppInstDataDirX=/old\n",
         "/n", " [ pROFILE ] \nAPPINSTDATADIR=/n/\nAppInstDataDirX=/old\n"},
        {"other sections and lines before any section stay",
         "AppInstDataDir=/top\n[Other]\nAppInstDataDir=/other\n[Profile]\nAppInstDataDir=/p\n[Profile2]\n"
         "AppInstDataDir=/p2\n",
         "/n",
         "AppInstDataDir=/top\n[Other]\nAppInstDataDir=/other\n[Profile]\nAppInstDataDir=/n/\n[Profile2]\n"
         "AppInstDataDir=/p2\n"},
        {"comments and lines without equals sign stay",
         "[Profile]\n;AppInstDataDir=/c\nAppInstDataDir /old\n", "/n",
         "[Profile]\n;AppInstDataDir=/c\nAppInstDataDir /old\n"},
        {"no key: copied with line feeds", "[Profile]\r\nName=x", "/n", "[Profile]\nName=x\n"},
        {"byte-order mark of UTF-8 kept",
         "\xEF\xBB\xBF"
         "[Profile]\nAppInstDataDir=/o\n",
         "/Zürich",
         "\xEF\xBB\xBF"
         "[Profile]\nAppInstDataDir=/Zürich/\n"},
        {"UTF-16 little endian kept", test::Utf16LEWithMark("[Profile]\r\nAppInstDataDir=/o\r\n"), "/Grüße",
         test::Utf16LEWithMark("[Profile]\nAppInstDataDir=/Grüße/\n")},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        const std::string source = dir.WriteFile("source.vsp", c.Source);
        // dest starts longer than any expected output, so a rewrite that did not truncate would
        // leave a tail that the comparison catches.
        const std::string dest = dir.WriteFile("dest.vsp", "a longer file that was there before the rewrite");
        RewriteAppInstDataDir(source, dest, c.DataDir);
        EXPECT_EQ(test::ReadWholeFile(dest), c.Expected) << c.Name;
        // The source must come out unchanged, since only dest is written.
        EXPECT_EQ(test::ReadWholeFile(source), c.Source) << c.Name;
    }
}

// ---- reading an archive back

struct ArchiveEntry {
    std::string Name;
    uint16_t Method;
    std::string Content;
};

// Reads every entry in archive order, with its method and uncompressed content. For stored entries
// it also checks that the compressed and uncompressed sizes agree.
std::vector<ArchiveEntry> ReadEntries(const std::string& archive) {
    TZipFile zip;
    zip.Open(archive, zmRead);
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < zip.FileCount(); ++i) {
        TBytes bytes;
        zip.Read(i, bytes);
        const TZipHeader header = zip.GetFileInfo(i);
        if (header.CompressionMethod == zcStored) {
            EXPECT_EQ(header.CompressedSize64(), header.UncompressedSize64()) << zip.GetFileName(i);
        }
        entries.push_back({zip.GetFileName(i), header.CompressionMethod, test::ToText(bytes)});
    }
    zip.Close();
    return entries;
}

// Unknown methods show as their number, so Describe still shows them in a mismatch.
std::string MethodName(uint16_t method) {
    return method == zcStored ? "Stored" : method == zcDeflate ? "Deflate" : std::to_string(method);
}

// One "name method" line per entry, so a single ASSERT_EQ on two such texts shows the whole layout
// difference.
std::string Describe(const std::vector<ArchiveEntry>& entries) {
    std::string text;
    for (const ArchiveEntry& entry : entries)
        text += entry.Name + " " + MethodName(entry.Method) + "\n";
    return text;
}

// yyyy-mm-ddThh:nn:ss.zzzZ of a moment.
std::string UtcStamp(std::chrono::system_clock::time_point moment) {
    // Whole milliseconds since the epoch; seconds and the fraction are split from that count. For
    // example, 1500 ms gives a seconds field of 01 and a fraction of 500.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

struct ManifestLine {
    std::string Name;
    int Version;
    bool HasResources;
    int64_t Bytes;
};

// The manifest exactly as the archiver must write it: two-space indentation, no comma after the
// last profile, and vsVersionPretty derived from the index. An empty list is written inline as
// "[]".
std::string ExpectedManifest(const std::string& created, const std::vector<ManifestLine>& profiles) {
    std::string text = "{\n  \"version\": \"1.0\",\n  \"createdDate\": \"" + created +
                       "\",\n  \"sourcePlatform\": \"macOS\",\n  \"profiles\": ";
    if (profiles.empty()) return text + "[]\n}";
    text += "[\n";
    for (size_t i = 0; i < profiles.size(); ++i) {
        const ManifestLine& p = profiles[i];
        text += "    {\n      \"profileName\": \"" + p.Name +
                "\",\n      \"vsVersionIndex\": " + std::to_string(p.Version) +
                ",\n      \"vsVersionPretty\": \"" + VSVersionPrettyOf(p.Version) +
                "\",\n      \"hasResources\": " + (p.HasResources ? "true" : "false") +
                ",\n      \"dataSizeBytes\": " + std::to_string(p.Bytes) + "\n    }" +
                (i + 1 < profiles.size() ? ",\n" : "\n");
    }
    return text + "  ]\n}";
}

// Whether text has the form yyyy-mm-ddThh:nn:ss.zzzZ.
bool IsIsoMoment(const std::string& text) {
    // Each 'd' stands for one digit; every other character must match exactly, and the length must
    // be 24.
    const std::string form = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != form[i])
            return false;
    return true;
}

// The "createdDate" of a manifest text, after checking its form and that it lies between two moments.
std::string CreatedDateOf(const std::string& manifest, std::chrono::system_clock::time_point before,
                          std::chrono::system_clock::time_point after) {
    const std::string key = "\"createdDate\": \"";
    const size_t at = manifest.find(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no createdDate in\n" << manifest;
        return "";
    }
    // Takes the 24 characters after the key. Because the stamps are fixed-width, comparing them as
    // strings orders them in time, and a millisecond of slack is allowed on each side. On failure
    // the empty string returned makes the later whole-text comparison fail as well.
    const std::string created =
        manifest.substr(at + key.size(), std::string("dddd-dd-ddTdd:dd:dd.dddZ").size());
    EXPECT_TRUE(IsIsoMoment(created)) << created;
    EXPECT_LE(UtcStamp(before - std::chrono::milliseconds(1)), created);
    EXPECT_GE(UtcStamp(after + std::chrono::milliseconds(1)), created);
    return created;
}

// ---- export

class ProfileArchiverExport : public test::TransferFixture {
  protected:
    // The layout the archive must have: per profile its settings file, then its data files in listing
    // order; media stored; the manifest last.
    std::vector<ArchiveEntry> ExpectedEntries(bool includeResources) const {
        // Profiles come in a fixed order. Each one's settings file (deflated) comes first, then
        // its data files in listing order. Media files are stored and the rest deflated, and
        // resources are left out without includeResources. A file on disk that the store does not
        // know about is reported and skipped.
        std::vector<ArchiveEntry> entries;
        for (const char* profile : {"Sunday", "Audio", "Café Montag", "Offering$1", "Zürich"}) {
            const std::string prefix = std::string("profiles/") + profile + "/";
            const std::string settingsPath = SettingsPathOf(profile);
            entries.push_back({prefix + profile + ".vsp", zcDeflate, test::ReadWholeFile(settingsPath)});
            for (const std::string& path : test::FilesInListingOrder(SourceDataFolder(profile))) {
                const test::StoreFile* file = Find(profile, path);
                if (!file) {
                    ADD_FAILURE() << "unexpected file " << path;
                    continue;
                }
                if (file->Resource && !includeResources) continue;
                entries.push_back(
                    {prefix + profile + " Data/" + path, file->Media ? zcStored : zcDeflate, file->Content});
            }
        }
        return entries;
    }

    std::vector<ManifestLine> ExpectedProfiles(bool includeResources) const {
        // Sunday is version 2 and the others version 3. dataSizeBytes is the sum of the content
        // sizes of the files that go into the archive, and hasResources simply follows the flag.
        std::vector<ManifestLine> lines;
        for (const auto& [profile, version] : std::vector<std::pair<std::string, int>>{
                 {"Sunday", 2}, {"Audio", 3}, {"Café Montag", 3}, {"Offering$1", 3}, {"Zürich", 3}}) {
            int64_t bytes = 0;
            for (const test::StoreFile& file : FilesOfProfile(profile, includeResources))
                bytes += static_cast<int64_t>(file.Content.size());
            lines.push_back({profile, version, includeResources, bytes});
        }
        return lines;
    }

    // Returns an empty path for a name the store does not know.
    std::string SettingsPathOf(const std::string& profile) const {
        for (const test::StoreProfile& p : test::SourceStoreProfiles())
            if (p.Name == profile)
                return SourceShared() + "Quillmark/Vesperan" + p.VersionSuffix + "/Profiles/" + profile +
                       ".vsp";
        return "";
    }

    static const test::StoreFile* Find(const std::string& profile, const std::string& path) {
        for (const test::StoreFile& file : test::SourceStoreFiles())
            if (file.Profile == profile && file.Path == path) return &file;
        return nullptr;
    }

    void CheckLayoutAndManifest(bool includeResources) {
        // The clock is read on both sides of the export so the manifest's createdDate can be
        // bounded.
        const auto before = std::chrono::system_clock::now();
        Export(includeResources);
        const auto after = std::chrono::system_clock::now();

        std::vector<ArchiveEntry> entries = ReadEntries(ArchivePath());
        ASSERT_FALSE(entries.empty());
        // The manifest must be the last entry; it is taken off so the rest can be compared with
        // ExpectedEntries.
        const ArchiveEntry manifest = entries.back();
        entries.pop_back();
        EXPECT_EQ(manifest.Name, "manifest.json");
        EXPECT_EQ(manifest.Method, zcDeflate);
        EXPECT_EQ(manifest.Content, ExpectedManifest(CreatedDateOf(manifest.Content, before, after),
                                                     ExpectedProfiles(includeResources)));

        const std::vector<ArchiveEntry> expected = ExpectedEntries(includeResources);
        // ASSERT, so that the content loop below only runs when both lists have the same length
        // and order.
        ASSERT_EQ(Describe(entries), Describe(expected));
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_TRUE(entries[i].Content == expected[i].Content) << entries[i].Name;
        EXPECT_TRUE(TempIsEmpty());
    }
};

TEST_F(ProfileArchiverExport, WithMediaEveryFileInListingOrderMediaStoredManifestLast) {
    CheckLayoutAndManifest(true);
    // The archive must also pass an outside zip check, but only where that tool is installed.
    if (test::ToolExists("/usr/bin/unzip")) {
        const test::ToolResult check = test::RunTool({"/usr/bin/unzip", "-t", ArchivePath()});
        EXPECT_EQ(check.ExitCode, 0) << check.Output;
    }
}

TEST_F(ProfileArchiverExport, WithoutMediaNoFileBelowAnyResourcesFolder) {
    CheckLayoutAndManifest(false);
}

TEST_F(ProfileArchiverExport, AnEmptyListGivesOnlyTheManifest) {
    const auto before = std::chrono::system_clock::now();
    ForceDirectories(ExtractFilePath(ArchivePath()));
    // An empty profile list still writes an archive holding only the manifest, with "[]".
    TvxProfileArchiver::CreateArchive(ArchivePath(), {}, true, nullptr, nullptr);
    const auto after = std::chrono::system_clock::now();
    const std::vector<ArchiveEntry> entries = ReadEntries(ArchivePath());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "manifest.json");
    EXPECT_EQ(entries[0].Content, ExpectedManifest(CreatedDateOf(entries[0].Content, before, after), {}));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(ProfileArchiverExport, ReadArchiveManifestListsTheProfiles) {
    Export(false);
    const auto manifest = TvxProfileArchiver::ReadArchiveManifest(ArchivePath());
    const std::vector<ManifestLine> expected = ExpectedProfiles(false);
    // Export(false) was used, so every entry must report no resources, with byte counts that leave
    // out the resources.
    ASSERT_EQ(manifest->Profiles().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TvxProfileManifestEntry& entry = *manifest->Profiles()[i];
        EXPECT_EQ(entry.ProfileName(), expected[i].Name);
        EXPECT_EQ(entry.VSVersionIndex(), expected[i].Version);
        EXPECT_FALSE(entry.HasResources());
        EXPECT_EQ(entry.DataSizeBytes(), expected[i].Bytes);
    }
    EXPECT_EQ(manifest->SourcePlatform(), "macOS");
}

// Events of one phase: consecutive, inside [low, high], never falling.
void ExpectPhase(const std::vector<ProgressEvent>& events, size_t& at, const std::string& textPrefix,
                 int32_t low, int32_t high, const std::string& phase) {
    // at is shared with the caller, so consecutive calls check the phases in order. Each event
    // must not fall below the previous percentage (starting from low) or rise above high, and the
    // phase must have at least one event.
    const size_t start = at;
    int32_t last = low;
    while (at < events.size() && events[at].Text.starts_with(textPrefix)) {
        EXPECT_GE(events[at].Percent, last) << phase << ": " << events[at].Text;
        EXPECT_LE(events[at].Percent, high) << phase << ": " << events[at].Text;
        last = events[at].Percent;
        ++at;
    }
    EXPECT_GT(at, start) << "no event of " << phase;
}

std::string DescribeEvents(const std::vector<ProgressEvent>& events) {
    std::string text;
    for (const ProgressEvent& event : events)
        text += std::to_string(event.Percent) + " " + event.Text + "\n";
    return text;
}

TEST_F(ProfileArchiverExport, ProgressAddsUpToFiftyCopiesUpToNinetyFiveEndsAtHundred) {
    ProgressLog log;
    Export(true, &log);
    const auto& events = log.Events;
    SCOPED_TRACE(DescribeEvents(events));
    // The expected sequence is: adding from 0 to 50, copying from 50 to 95, then one "Export
    // complete" at 100.
    size_t at = 0;
    ExpectPhase(events, at, "Adding: ", 0, 50, "adding");
    ASSERT_GT(at, 0u);
    EXPECT_EQ(events[at - 1].Percent, 50);
    // The copy text carries the formatted size of the finished archive, so it can only be built
    // after the export.
    const std::string copying = "Copying " + FormatSize(FileSizeOf(ArchivePath())) +
                                " archive to destination (this may take a while)...";
    const size_t copyStart = at;
    ExpectPhase(events, at, copying, 50, 95, "copying");
    // The archive takes four blocks; the read that finds the end repeats the last percentage.
    EXPECT_EQ(at - copyStart, 5u);
    EXPECT_EQ(events[at - 1].Percent, 95);
    EXPECT_EQ(events[at - 2].Percent, 95);
    ASSERT_EQ(at + 1, events.size());
    EXPECT_EQ(events[at].Text, "Export complete");
    EXPECT_EQ(events[at].Percent, 100);

    for (size_t i = 0; i < copyStart; ++i) {
        const std::string name = events[i].Text.substr(std::string("Adding: ").size());
        // Adding events carry bare file names, never archive paths.
        EXPECT_EQ(name.find('/'), std::string::npos) << "a file name, not a path: " << name;
    }
    EXPECT_TRUE(log.Saw("Adding: intro.mp4"));
    EXPECT_TRUE(log.Saw("Adding: Sunday.vsp"));
}

// Where a cancel is asked for, and what must then be seen.
struct ExportCancel {
    const char* Moment;
    std::function<bool(const ProgressEvent& event)> Now;
};

// Sunday.vsp is the first entry in the layout, so the first other "Adding: " event belongs to a
// data file. The last case fires once copying has reached 95.
const ExportCancel kExportCancels[] = {
    {"while adding the first data file",
     [](const ProgressEvent& e) { return e.Text.starts_with("Adding: ") && e.Text != "Adding: Sunday.vsp"; }},
    {"in the first copy block", [](const ProgressEvent& e) { return e.Text.starts_with("Copying "); }},
    {"after the last copy block",
     [](const ProgressEvent& e) { return e.Text.starts_with("Copying ") && e.Percent == 95; }},
};

TEST_F(ProfileArchiverExport, CancelLeavesNoTemporaryAndNoDestinationFile) {
    // Each cancel moment is tried both with no destination and over an existing file. The output
    // folder is deleted first so each run starts clean.
    for (const bool destinationExisted : {false, true}) {
        for (const ExportCancel& cancelCase : kExportCancels) {
            SCOPED_TRACE(std::string(cancelCase.Moment) + (destinationExisted ? ", over an older file" : ""));
            DeleteDirectoryTree(ExtractFilePath(ArchivePath()));
            if (destinationExisted) test::WriteBinary(ArchivePath(), "an archive from before");
            std::atomic<bool> cancel{false};
            ProgressLog log;
            log.Hook = [&](const std::string& text, int32_t percent) {
                // The cancel flag is set at the first matching event only; later events do not
                // reset it.
                if (!cancel && cancelCase.Now({text, percent})) cancel = true;
            };
            Export(true, &log, &cancel);
            EXPECT_TRUE(cancel.load()) << "the moment never came";
            EXPECT_FALSE(log.Saw("Export complete"));
            EXPECT_TRUE(TempIsEmpty());
            const std::vector<std::string> left = test::ListingOf(ExtractFilePath(ArchivePath()));
            // An older destination must survive byte for byte as the only entry; without one the
            // output folder must end up empty.
            if (destinationExisted) {
                EXPECT_EQ(left, std::vector<std::string>{"Profiles.vsprofile"});
                EXPECT_EQ(test::ReadWholeFile(ArchivePath()), "an archive from before");
            } else {
                EXPECT_TRUE(left.empty()) << left.front();
            }
        }
    }
}

TEST_F(ProfileArchiverExport, CancelBetweenProfilesStopsBeforeTheNext) {
    std::atomic<bool> cancel{false};
    ProgressLog log;
    log.Hook = [&](const std::string& text, int32_t) {
        // The cancel arrives while Audio's settings file is being added. "Grüße.txt" must then
        // never be added, and no archive may appear.
        if (text == "Adding: Audio.vsp") cancel = true;
    };
    Export(true, &log, &cancel);
    EXPECT_FALSE(log.Saw("Adding: Grüße.txt"));
    EXPECT_FALSE(FileExists(ArchivePath()));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(ProfileArchiverExport, ACancelInsideALargeDeflatedFileStopsAtItsNextChunkAndLeavesNothing) {
    std::string text;
    // About 8 MiB (8u << 20 = 8388608 bytes) of varying lines, so the file is deflated over
    // several chunks.
    while (text.size() < (8u << 20))
        text += "slide " + std::to_string(text.size() % 9973) + "\n";
    test::WriteBinary(SourceDataFolder("Sunday") + "Slides/big.txt", text);
    std::atomic<bool> cancel{false};
    ProgressLog log;
    log.Hook = [&](const std::string& entry, int32_t) {
        if (entry == "Adding: big.txt") cancel = true;
    };
    Export(true, &log, &cancel);
    ASSERT_TRUE(cancel.load());
    // Workers compress ahead, but the writer stops at the chunk that saw the cancel.
    EXPECT_EQ(std::count_if(log.Events.begin(), log.Events.end(),
                            [](const ProgressEvent& e) { return e.Text == "Adding: big.txt"; }),
              1);
    EXPECT_FALSE(log.Saw("Export complete"));
    EXPECT_FALSE(FileExists(ArchivePath()));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(ProfileArchiverExport, AFailedCopyLeavesTheDestinationAsItWas) {
    // A destination that is a folder cannot be replaced by the finished archive.
    FRoot.WriteFile("out/Profiles.vsprofile/inside.txt", "kept");
    EXPECT_THROW(Export(true), EFCreateError);
    EXPECT_EQ(test::ListingOf(FRoot / "out"), std::vector<std::string>{"Profiles.vsprofile"});
    EXPECT_EQ(test::ReadWholeFile(FRoot / "out/Profiles.vsprofile/inside.txt"), "kept");
    EXPECT_TRUE(TempIsEmpty());

    // A destination folder that does not exist.
    const TvxProfileList profiles = SourceProfiles();
    // A destination whose folder does not exist must fail naming that folder, and the folder must
    // not be created.
    try {
        TvxProfileArchiver::CreateArchive(FRoot / "missing/x.vsprofile", profiles, true, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message(), HasSubstr(FRoot / "missing/"));
    }
    EXPECT_FALSE(DirectoryExists(FRoot / "missing"));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(ProfileArchiverExport, TheDestinationGetsTheUmaskOrKeepsTheModeItHad) {
    struct Case {
        const char* Name;
        mode_t Umask;
        mode_t Before; // 0: no destination before
        unsigned Expected;
    };
    // A new file gets 0666 masked by the umask: 022 gives 0644 and 077 gives 0600. A replaced file
    // keeps its earlier mode whatever the umask.
    const Case cases[] = {
        {"new, umask 022", 022, 0, 0644},
        {"new, umask 077", 077, 0, 0600},
        {"new, umask 0", 0, 0, 0666},
        {"replaced 0600, umask 0", 0, 0600, 0600},
        {"replaced 0755, umask 077", 077, 0755, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteDirectoryTree(ExtractFilePath(ArchivePath()));
        if (c.Before != 0) {
            test::WriteBinary(ArchivePath(), "an archive from before");
            ::chmod(ArchivePath().c_str(), c.Before);
        }
        // The previous umask is put back right after the export, so later cases and tests are
        // unaffected.
        const mode_t previous = ::umask(c.Umask);
        Export(false);
        ::umask(previous);
        EXPECT_EQ(test::FileMode(ArchivePath()), c.Expected);
    }
}

TEST_F(ProfileArchiverExport, ADestinationThatCannotBeCreatedIsReportedByItsOwnName) {
    const TvxProfileList profiles = SourceProfiles();
    const std::string destination = FRoot / "missing/x.vsprofile";
    try {
        TvxProfileArchiver::CreateArchive(destination, profiles, true, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // The message names the destination path itself, followed by the system's text for the
        // error.
        EXPECT_EQ(e.Message(), "Cannot create file \"" + destination + "\". No such file or directory");
    }
    EXPECT_TRUE(TempIsEmpty());
}

// ---- import

class ProfileArchiverImport : public test::TransferFixture {
  protected:
    // Each import test starts from a full export with media at ArchivePath.
    void SetUp() override { Export(true); }

    // Indices of the five manifest profiles, in manifest order.
    static std::vector<int32_t> All() { return {0, 1, 2, 3, 4}; }
};

TEST_F(ProfileArchiverImport, TwiceGivesNumberedFoldersAndSettingsFilesNamedAfterThem) {
    Import(All());
    EXPECT_TRUE(TempIsEmpty());
    Import(All());
    EXPECT_TRUE(TempIsEmpty());

    // The second import takes "_1" names, and each settings file is named after its data folder.
    EXPECT_EQ(DataFolders(),
              (std::vector<std::string>{"Audio", "Audio_1", "Café Montag", "Café Montag_1", "Offering$1",
                                        "Offering$1_1", "Sunday", "Sunday_1", "Zürich", "Zürich_1"}));
    EXPECT_EQ(SettingsFiles(),
              (std::vector<std::string>{"Audio.vsp", "Audio_1.vsp", "Café Montag.vsp", "Café Montag_1.vsp",
                                        "Offering$1.vsp", "Offering$1_1.vsp", "Sunday.vsp", "Sunday_1.vsp",
                                        "Zürich.vsp", "Zürich_1.vsp"}));
    // Every profile is installed under version 3, including Sunday, which is version 2 in the
    // source, so the version-2 folder stays empty.
    EXPECT_TRUE(test::ListingOf(TargetProfilesFolder(2)).empty());

    const std::string root = TargetDataRoot();
    // Only the [Profile] key gets the new folder; the same key under [Other] keeps its old value.
    for (const char* name : {"Sunday", "Sunday_1"})
        EXPECT_EQ(test::ReadWholeFile(TargetProfilesFolder(3) + name + ".vsp"),
                  "[Profile]\nName=Sunday\n  AppInstDataDir =" + root + name +
                      "/\n[Other]\nAppInstDataDir=/stays/as/it/is\n")
            << name;
    EXPECT_EQ(test::ReadWholeFile(TargetProfilesFolder(3) + "Offering$1_1.vsp"),
              "[Profile]\nAppInstDataDir=" + root + "Offering$1_1/\n");
    // The byte-order mark stays; the profile had no data folder and gets an empty one.
    EXPECT_EQ(test::ReadWholeFile(TargetProfilesFolder(3) + "Zürich_1.vsp"),
              "\xEF\xBB\xBF[Profile]\nAppInstDataDir=" + root + "Zürich_1/\nTitle=Grüezi\n");
    EXPECT_TRUE(test::ListingOf(root + "Zürich_1").empty());

    // The installed profiles are what the program lists for version 3.
    TvxProfileList installed;
    ProfilesForVersion(3, installed);
    // Two imports of five profiles give ten profiles.
    ASSERT_EQ(installed.size(), 10u);
    for (const auto& profile : installed) {
        EXPECT_EQ(profile->AppInstDataDir(), root + profile->ProfileName() + "/") << profile->ProfileName();
    }
    EXPECT_EQ(test::FileMode(root + "Sunday_1"), 0777u);
}

TEST_F(ProfileArchiverImport, AnExistingSettingsFileOfTheNewNameIsNeverOverwritten) {
    // A profile Sunday of version 3 whose data lives in another folder.
    const std::string mine = "[Profile]\nAppInstDataDir=/elsewhere/Sunday/\n";
    // TargetProfilesFolder(3) is made relative to FRoot, because WriteFile takes a path inside it.
    FRoot.WriteFile(TargetProfilesFolder(3).substr(FRoot.Path().size()) + "Sunday.vsp", mine);
    Import({0, 1, 2, 3, 4});
    EXPECT_EQ(test::ReadWholeFile(TargetProfilesFolder(3) + "Sunday.vsp"), mine);
    // Because Sunday.vsp is taken, the data folder skips "Sunday" too, so folder and settings name
    // stay paired.
    EXPECT_TRUE(FileExists(TargetProfilesFolder(3) + "Sunday_1.vsp"));
    EXPECT_TRUE(DirectoryExists(TargetDataRoot() + "Sunday_1"));
    EXPECT_FALSE(DirectoryExists(TargetDataRoot() + "Sunday"));
}

TEST_F(ProfileArchiverImport, EveryFileComesBackByteForByte) {
    Import(All());
    // Zürich is left out because it has no data folder and would fail the non-empty check.
    for (const char* profile : {"Sunday", "Audio", "Café Montag", "Offering$1"}) {
        const auto source = test::FilesOf(SourceDataFolder(profile));
        ASSERT_FALSE(source.empty()) << profile;
        EXPECT_TRUE(test::FilesOf(TargetDataRoot() + profile) == source) << profile;
    }
}

TEST_F(ProfileArchiverImport, AnArchiveWithoutMediaBringsNoResources) {
    // This overwrites SetUp's archive with one that has no media; the expected files are the
    // store's files without resources.
    Export(false);
    Import(All());
    for (const char* profile : {"Sunday", "Café Montag"}) {
        std::map<std::string, std::string> expected;
        for (const test::StoreFile& file : FilesOfProfile(profile, false))
            expected[file.Path] = file.Content;
        EXPECT_TRUE(test::FilesOf(TargetDataRoot() + profile) == expected) << profile;
    }
}

TEST_F(ProfileArchiverImport, ProgressExtractsUpToEightyInstallsInSelectedOrderEndsAtHundred) {
    ProgressLog log;
    // Zürich, then Sunday, then an index beyond the manifest, which still counts.
    Import({4, 0, 9, 2}, &log);
    const auto& events = log.Events;
    SCOPED_TRACE(DescribeEvents(events));
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0].Text, "Extracting archive...");
    EXPECT_EQ(events[0].Percent, 0);
    size_t at = 1;
    ExpectPhase(events, at, "Extracting: ", 0, 80, "extracting");
    EXPECT_EQ(events[at - 1].Percent, 80);
    for (size_t i = 1; i < at; ++i)
        EXPECT_EQ(events[i].Text.find('/'), std::string::npos) << events[i].Text;
    EXPECT_TRUE(log.Saw("Extracting: intro.mp4"));

    std::vector<std::string> installing;
    for (; at < events.size() && events[at].Text.starts_with("Importing: "); ++at)
        installing.push_back(std::to_string(events[at].Percent) + " " + events[at].Text);
    EXPECT_EQ(installing, (std::vector<std::string>{"80 Importing: Zürich", "85 Importing: Sunday",
                                                    "95 Importing: Café Montag"}));
    ASSERT_EQ(at + 1, events.size());
    EXPECT_EQ(events[at].Text, "Import complete");
    EXPECT_EQ(events[at].Percent, 100);
    // Only the three valid selections are installed.
    EXPECT_EQ(DataFolders(), (std::vector<std::string>{"Café Montag", "Sunday", "Zürich"}));
}

TEST_F(ProfileArchiverImport, CancelDuringExtractionInstallsNothing) {
    std::atomic<bool> cancel{false};
    ProgressLog log;
    log.Hook = [&](const std::string& text, int32_t) {
        if (text.starts_with("Extracting: ")) cancel = true;
    };
    // A cancel at the first extracted entry must leave no data root, no settings and no
    // temporaries.
    Import(All(), &log, &cancel);
    EXPECT_TRUE(cancel.load());
    EXPECT_FALSE(log.Saw("Import complete"));
    EXPECT_FALSE(DirectoryExists(TargetDataRoot()));
    EXPECT_TRUE(SettingsFiles().empty());
    EXPECT_TRUE(TempIsEmpty());
    // The wrapper stops after the entry it reported on.
    std::set<std::string> extracted;
    for (const ProgressEvent& event : log.Events)
        if (event.Text.starts_with("Extracting: ")) extracted.insert(event.Text);
    EXPECT_EQ(extracted.size(), 1u) << DescribeEvents(log.Events);
}

TEST_F(ProfileArchiverImport, CancelWhileInstallingKeepsWhatWasDoneAndLeavesNothingOfTheRest) {
    std::atomic<bool> cancel{false};
    ProgressLog log;
    log.Hook = [&](const std::string& text, int32_t) {
        if (text == "Importing: Sunday") cancel = true;
    };
    // The install order follows the selection: Café Montag, Sunday, then Audio. The cancel comes
    // when Sunday starts, so Audio is never begun.
    Import({2, 0, 1}, &log, &cancel);
    EXPECT_FALSE(log.Saw("Import complete"));
    EXPECT_FALSE(log.Saw("Importing: Audio"));
    // Café Montag came first and is complete; Sunday stopped after its first directory entry and is
    // gone again.
    EXPECT_EQ(SettingsFiles(), std::vector<std::string>{"Café Montag.vsp"});
    EXPECT_EQ(DataFolders(), std::vector<std::string>{"Café Montag"});
    EXPECT_TRUE(TempIsEmpty());
}

} // namespace
} // namespace vx
