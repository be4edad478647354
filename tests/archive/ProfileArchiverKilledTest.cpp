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
    std::unique_ptr<test::TKillableChild> ExportStoppedAt(const std::string& moment) {
        ForceDirectories(ExtractFilePath(ArchivePath()));
        const TvxProfileList profiles = SourceProfiles();
        return std::make_unique<test::TKillableChild>([this, profiles, moment](const auto& reached) {
            TvxProfileArchiver::CreateArchive(
                ArchivePath(), profiles, true,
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

TEST_F(ProfileArchiverKilled, AnExportKilledWhileCopyingLeavesNothingOnceTheNextExportRan) {
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed files" : "no unnamed files at the destination");
        DeleteDirectoryTree(ExtractFilePath(ArchivePath()));
        const ScopedUnnamedFiles fileSystem(unnamedFiles);
        {
            auto child = ExportStoppedAt("Copying ");
            ASSERT_TRUE(child->WaitForMoment(kMomentDeadline));
            child->Kill();
        }
        ExpectOneTemporary(IsExportTempName);
        // A kill leaves no partial archive under the destination's name; without unnamed files only a
        // hidden part file, which the next export to that destination removes.
        const std::vector<std::string> destination = Destination();
        if (unnamedFiles) {
            EXPECT_TRUE(destination.empty()) << destination.front();
        } else {
            ASSERT_EQ(destination.size(), 1u);
            EXPECT_TRUE(TvxPartFile::IsPartNameOf("Profiles.vsprofile", destination.front()))
                << destination.front();
        }
        Export(true);
        EXPECT_TRUE(TempIsEmpty());
        ExpectCompleteArchive();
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
    EXPECT_EQ(TvxPartFile::RemoveStaleParts(ArchivePath()), 0);
    ExpectOneTemporary(IsExportTempName);
    EXPECT_EQ(Destination().size(), 1u);

    child->Kill();
    EXPECT_EQ(RemoveAbandonedTransferTemps(), 1);
    EXPECT_EQ(TvxPartFile::RemoveStaleParts(ArchivePath()), 1);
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

// Only what is named as the program names its temporaries goes, and never through a link.
TEST_F(ProfileArchiverKilled, TheSweepTakesOnlyTheProgramsOwnNames) {
    struct Entry {
        const char* Name;
        bool Folder;
        bool Removed;
    };
    const Entry entries[] = {
        {"VSProfileExport_20260102030405.vsprofile", false, true},
        {"VSProfileExport_20260102030405_17.vsprofile", false, true},
        {"VSProfileImport_20260102030405", true, true},
        {"VSProfileImport_20260102030405_3", true, true},
        {"VSProfileExport_2026010203040.vsprofile", false, false},   // a digit short
        {"VSProfileExport_20260102030405_.vsprofile", false, false}, // no number after "_"
        {"VSProfileExport_20260102030405.vsprofile.keep", false, false},
        {"vsprofileexport_20260102030405.vsprofile", false, false},
        {"VSProfileExport_20260102030405", false, false},          // no extension
        {"VSProfileExport_20260102030405.vsprofile", true, false}, // a folder, not an archive
        {"VSProfileImport_20260102030405", false, false},          // a file, not a folder
        {"VSProfileImport_2026010203040x", true, false},
        {"VSProfileImport_20260102030405-old", true, false},
    };
    // Under a folder of its own, so that each name can be both a file and a folder.
    for (const Entry& entry : entries) {
        SCOPED_TRACE(std::string(entry.Name) + (entry.Folder ? " (folder)" : " (file)"));
        if (entry.Folder)
            FRoot.WriteFile(std::string("tmp/") + entry.Name + "/inside.txt", "x");
        else
            FRoot.WriteFile(std::string("tmp/") + entry.Name, "x");
        EXPECT_EQ(RemoveAbandonedTransferTemps(), entry.Removed ? 1 : 0);
        EXPECT_EQ(PathExists(FTemp + entry.Name, false), !entry.Removed);
        DeleteDirectoryTree(FTemp + entry.Name);
        DeleteFile(FTemp + entry.Name);
    }
    // A link named as an archive or a folder of ours stays, and so does what it leads to.
    const std::string elsewhere = FRoot.WriteFile("elsewhere/file", "kept");
    ASSERT_EQ(::symlink(elsewhere.c_str(), (FTemp + "VSProfileExport_20260102030405.vsprofile").c_str()), 0);
    ASSERT_EQ(
        ::symlink(ExtractFilePath(elsewhere).c_str(), (FTemp + "VSProfileImport_20260102030405").c_str()), 0);
    EXPECT_EQ(RemoveAbandonedTransferTemps(), 0);
    EXPECT_EQ(test::ListingOf(FTemp).size(), 2u);
    EXPECT_EQ(test::ReadWholeFile(elsewhere), "kept");
}

} // namespace
} // namespace vx
