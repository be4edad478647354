// A transfer killed part-way (kill -9, a crash, a power loss) leaves its temporary archive or folder
// behind: the next transfer removes what no live process still uses, and a destination never shows a
// partial archive under its own name.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.TransferTemporaries.h"
#include "foundation/VX.PartFile.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <sys/stat.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr auto kMomentDeadline = 120s;

int RefuseUnnamed(const char*, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
}

// The destination's file system with or without unnamed files.
class ScopedUnnamedFiles {
  public:
    explicit ScopedUnnamedFiles(bool allowed) {
        if (!allowed) SetOpenUnnamedFunction(RefuseUnnamed);
    }
    ~ScopedUnnamedFiles() { SetOpenUnnamedFunction(nullptr); }
};

class ProfileArchiverKilled : public test::TransferFixture {
  protected:
    // An export in a child process, stopped for good at the first progress text that starts with moment.
    std::unique_ptr<test::TKillableChild> ExportStoppedAt(const std::string& moment,
                                                          const std::string& dest = "") {
        const std::string path = dest.empty() ? ArchivePath() : dest;
        ForceDirectories(ExtractFilePath(path));
        const TvxProfileList profiles = SourceProfiles();
        return std::make_unique<test::TKillableChild>([path, profiles, moment](const auto& reached) {
            TvxProfileArchiver::CreateArchive(
                path, profiles, true,
                [&](void*, const std::string& text, int32_t) {
                    if (text.starts_with(moment)) reached();
                },
                nullptr);
        });
    }

    std::unique_ptr<test::TKillableChild> ImportStoppedAt(const std::string& moment) {
        UseTarget();
        return std::make_unique<test::TKillableChild>([this, moment](const auto& reached) {
            TvxProfileArchiver::ExtractArchive(
                ArchivePath(), {0, 1}, 3,
                [&](void*, const std::string& text, int32_t) {
                    if (text.starts_with(moment)) reached();
                },
                nullptr);
        });
    }

    std::vector<std::string> Destination() const { return test::ListingOf(ExtractFilePath(ArchivePath())); }

    // The temporary folder holds exactly one entry, named as the program names it.
    void ExpectOneTemporary(bool (*isOurs)(const std::string&)) const {
        const std::vector<std::string> left = test::ListingOf(FTemp);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(isOurs(left.front())) << left.front();
    }

    void ExpectCompleteArchive() const {
        EXPECT_EQ(Destination(), std::vector<std::string>{"Profiles.vsprofile"});
        EXPECT_EQ(TvxProfileArchiver::ReadArchiveManifest(ArchivePath())->Profiles().size(), 5u);
    }
};

// Without unnamed files (FAT, exFAT: what USB sticks carry) the archive is copied under a hidden part
// name beside its destination; the next transfer removes it, whatever it does and wherever it writes.
TEST_F(ProfileArchiverKilled, AnExportKilledWhileCopyingLeavesNothingOnceTheNextTransferRan) {
    Export(true);
    const std::string stick = FRoot / "stick/Profiles.vsprofile";
    for (const bool unnamedFiles : {true, false}) {
        for (const bool nextIsImport : {false, true}) {
            SCOPED_TRACE(std::string(unnamedFiles ? "unnamed files" : "no unnamed files at the destination") +
                         (nextIsImport ? ", then an import" : ", then an export elsewhere"));
            DeleteDirectoryTree(ExtractFilePath(stick));
            const ScopedUnnamedFiles fileSystem(unnamedFiles);
            {
                auto child = ExportStoppedAt("Copying ", stick);
                ASSERT_TRUE(child->WaitForMoment(kMomentDeadline));
                child->Kill();
            }
            ExpectOneTemporary(IsExportTempName);
            // A kill leaves no partial archive under the destination's name; without unnamed files only
            // a hidden part file.
            const std::vector<std::string> destination = test::ListingOf(ExtractFilePath(stick));
            if (unnamedFiles) {
                EXPECT_TRUE(destination.empty()) << destination.front();
            } else {
                ASSERT_EQ(destination.size(), 1u);
                EXPECT_TRUE(TvxPartFile::IsPartNameOf("Profiles.vsprofile", destination.front()))
                    << destination.front();
            }
            if (nextIsImport) {
                Import({0});
                DeleteDirectoryTree(TargetDataRoot());
                DeleteDirectoryTree(TargetProfilesFolder(3));
            } else {
                Export(true);
            }
            EXPECT_TRUE(TempIsEmpty());
            EXPECT_TRUE(test::ListingOf(ExtractFilePath(stick)).empty());
            ExpectCompleteArchive();
        }
    }
}

TEST_F(ProfileArchiverKilled, AnExportKilledWhileAddingLeavesNothingOnceTheNextExportRan) {
    {
        auto child = ExportStoppedAt("Adding: intro.mp4");
        ASSERT_TRUE(child->WaitForMoment(kMomentDeadline));
        child->Kill();
    }
    ExpectOneTemporary(IsExportTempName);
    EXPECT_TRUE(Destination().empty());
    Export(true);
    EXPECT_TRUE(TempIsEmpty());
    ExpectCompleteArchive();
}

TEST_F(ProfileArchiverKilled, WhatALiveExportUsesStaysUntilItDies) {
    const ScopedUnnamedFiles fileSystem(false);
    auto child = ExportStoppedAt("Copying ");
    ASSERT_TRUE(child->WaitForMoment(kMomentDeadline));
    EXPECT_EQ(RemoveAbandonedTransferTemps(), 0);
    ExpectOneTemporary(IsExportTempName);
    EXPECT_EQ(Destination().size(), 1u);

    child->Kill();
    // The temporary archive's record and the part's.
    EXPECT_EQ(RemoveAbandonedTransferTemps(), 2);
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_TRUE(Destination().empty());
}

TEST_F(ProfileArchiverKilled, AnImportKilledWhileExtractingLeavesNothingOnceTheNextTransferRan) {
    Export(true);
    {
        auto child = ImportStoppedAt("Extracting: ");
        ASSERT_TRUE(child->WaitForMoment(kMomentDeadline));
        // Alive, it keeps its folder.
        EXPECT_EQ(RemoveAbandonedTransferTemps(), 0);
        child->Kill();
    }
    ExpectOneTemporary(IsImportTempName);
    Import({0, 1});
    EXPECT_TRUE(TempIsEmpty());
    // An export sweeps the import's leftovers too.
    {
        auto child = ImportStoppedAt("Extracting: ");
        ASSERT_TRUE(child->WaitForMoment(kMomentDeadline));
        child->Kill();
    }
    ExpectOneTemporary(IsImportTempName);
    Export(true);
    EXPECT_TRUE(TempIsEmpty());
}

// An import killed while it copies a profile's data leaves that profile only as a hidden part, and the
// next import or export removes it; the profile installed before stays, complete. The archive names
// one folder for two profiles, so the second copies (the first moved): a file-size limit ends the
// import in the middle of that copy, as a kill would.
TEST_F(ProfileArchiverKilled, AnImportKilledWhileInstallingLeavesNothingHalfInstalledOnceTheNextTransferRan) {
    const std::string archive = FRoot / "in/twice.vsprofile";
    const std::string entry = R"({"profileName": "Same", "vsVersionIndex": 3, "hasResources": true, )"
                              R"("dataSizeBytes": 3145733})";
    const std::map<std::string, std::string> data = {{"small.txt", "small"},
                                                     {"big.bin", test::NoiseBytes(3 * 1048576, 5)}};
    test::WriteArchive(archive,
                       {{"profiles/Same/Same.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                        {"profiles/Same/Same Data/small.txt", data.at("small.txt")},
                        {"profiles/Same/Same Data/big.bin", data.at("big.bin")},
                        {"manifest.json", R"({"version": "1.0", "createdDate": "2024-05-01T10:00:00.000Z", )"
                                          R"("sourcePlatform": "macOS", "profiles": [)" +
                                              entry + "," + entry + "]}"}});
    for (const bool nextIsImport : {true, false}) {
        SCOPED_TRACE(nextIsImport ? "then an import" : "then an export");
        UseTarget();
        {
            test::TChildProcess child([&](const test::TChildChannel&) {
                int installing = 0;
                TvxProfileArchiver::ExtractArchive(
                    archive, {0, 1}, 3,
                    [&](void*, const std::string& text, int32_t) {
                        if (text.starts_with("Importing: ") && ++installing == 2)
                            test::EndWhenAFileGrowsPast(1048576);
                    },
                    nullptr);
                return 0;
            });
            ASSERT_EQ(child.WaitWithin(kMomentDeadline), -1) << "the import was not ended";
        }
        const std::vector<std::string> left = DataFolders();
        ASSERT_EQ(left.size(), 2u);
        EXPECT_TRUE(TvxPartFile::IsPartNameOf("Same_1", left[0])) << left[0];
        EXPECT_EQ(left[1], "Same");
        EXPECT_EQ(SettingsFiles(), std::vector<std::string>{"Same.vsp"});

        if (nextIsImport) {
            Import({0}, nullptr, nullptr, archive);
        } else {
            ForceDirectories(ExtractFilePath(ArchivePath()));
            TvxProfileArchiver::CreateArchive(ArchivePath(), {}, true, {}, nullptr);
        }
        const std::vector<std::string> complete =
            nextIsImport ? std::vector<std::string>{"Same", "Same_1"} : std::vector<std::string>{"Same"};
        EXPECT_EQ(DataFolders(), complete);
        std::vector<std::string> settings;
        for (const std::string& folder : complete) {
            EXPECT_TRUE(test::FilesOf(TargetDataRoot() + folder) == data) << folder;
            settings.push_back(folder + ".vsp");
        }
        EXPECT_EQ(SettingsFiles(), settings);
        EXPECT_TRUE(TempIsEmpty());
        DeleteDirectoryTree(TargetDataRoot());
        DeleteDirectoryTree(TargetProfilesFolder(3));
    }
}

bool IsHiddenPartName(const std::string& name) {
    return name.starts_with(".") && name.ends_with(".part");
}

// A transfer killed at any step of its records, also after a temporary got its name but before its
// identity was written, leaves nothing of its own once the next run settled: no temporary, no hidden
// part, no record.
TEST_F(ProfileArchiverKilled, ATransferKilledAtAnyStepOfItsRecordsLeavesNothingOnceSettled) {
    Export(true);
    const TvxProfileList profiles = SourceProfiles();
    const std::string dest = FRoot / "stick/Profiles.vsprofile";
    ForceDirectories(ExtractFilePath(dest));
    for (const bool import : {true, false})
        for (int stop = 1;; ++stop) {
            SCOPED_TRACE(std::string(import ? "an import" : "an export") + " killed at step " +
                         std::to_string(stop));
            UseTarget();
            bool reached = false;
            {
                test::TKillableChild child([&](const auto& reached) {
                    SetOpenUnnamedFunction(RefuseUnnamed);
                    int steps = 0;
                    SetRecordStepHook([&](TvxRecordStep, const std::string&) {
                        if (++steps == stop) reached();
                    });
                    if (import)
                        TvxProfileArchiver::ExtractArchive(ArchivePath(), {0, 1}, 3, {}, nullptr);
                    else
                        TvxProfileArchiver::CreateArchive(dest, profiles, true, {}, nullptr);
                });
                reached = child.WaitForMoment(kMomentDeadline);
                child.Kill();
            }
            RemoveAbandonedTransferTemps();
            EXPECT_TRUE(TempIsEmpty());
            for (const std::string& folder :
                 {TargetDataRoot(), TargetProfilesFolder(3), ExtractFilePath(dest)})
                for (const std::string& name : test::ListingOf(folder))
                    EXPECT_FALSE(IsHiddenPartName(name)) << folder << name;
            EXPECT_TRUE(test::ListingOf(PartJournalFolder()).empty());
            DeleteDirectoryTree(TargetDataRoot());
            DeleteDirectoryTree(TargetProfilesFolder(3));
            DeleteFile(dest);
            if (!reached) break; // the transfer ran to its end before that step
            ASSERT_LT(stop, 100);
        }
}

// Only what the program made goes: a file or folder a user named exactly as the program names its
// temporaries and parts stays, in the temporary folder, beside an archive, in the data root and in a
// Profiles folder, and so does a link of such a name and what it leads to.
TEST_F(ProfileArchiverKilled, TheSweepTakesNothingForItsOwnByItsName) {
    UseTarget();
    const std::string elsewhere = FRoot.WriteFile("elsewhere/file", "kept");
    struct Entry {
        const char* Name;
        enum { File, Folder, Link } Kind;
    };
    const Entry entries[] = {
        {"VSProfileExport_20260102030405.vsprofile", Entry::File},
        {"VSProfileExport_20260102030405_1.vsprofile", Entry::Link},
        {"VSProfileImport_20260102030405", Entry::Folder},
        {"VSProfileImport_20260102030405_1", Entry::Link},
        {".Profiles.vsprofile.123456.part", Entry::File},
        {".Talk.123456.part", Entry::Folder},
        {".Talk_1.123456.part", Entry::Link},
        {".Talk.vsp.654321.part", Entry::File},
    };
    const std::string folders[] = {FTemp, ExtractFilePath(ArchivePath()), TargetDataRoot(),
                                   TargetProfilesFolder(3)};
    for (const std::string& folder : folders) {
        ForceDirectories(folder);
        for (const Entry& entry : entries) {
            const std::string path = folder + entry.Name;
            if (entry.Kind == Entry::Link)
                ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
            else
                FRoot.WriteFile(
                    (entry.Kind == Entry::Folder ? path + "/inside.txt" : path).substr(FRoot.Path().size()),
                    "the user's");
        }
    }
    EXPECT_EQ(RemoveAbandonedTransferTemps(), 0);
    Export(true);
    Import({0});
    for (const std::string& folder : folders)
        for (const Entry& entry : entries) {
            const std::string path = folder + entry.Name;
            EXPECT_EQ(test::ReadWholeFile(entry.Kind == Entry::Folder ? path + "/inside.txt" : path),
                      entry.Kind == Entry::Link ? "kept" : "the user's")
                << path;
        }
}

} // namespace
} // namespace vx
