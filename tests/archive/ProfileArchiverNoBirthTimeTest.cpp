// Where the file system keeps no birth time (ext4 with 128-byte inodes, older and network file
// systems), an inode number of a temporary that a kill left is given to the next folder made: a folder
// the user makes in its place after removing the stray one must be neither removed nor given the dead
// run's settings by the next start, export or import.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileInstallCommit.h"
#include "archive/VX.TransferTemporaries.h"
#include "foundation/VX.PartFile.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedLoopExt4.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 120s;

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

bool HasBirthTime(const std::string& path) {
    struct statx info {};
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) == 0 && (info.stx_mask & STATX_BTIME);
}

class ProfileArchiverNoBirthTime : public test::TransferFixture {
  protected:
    void SetUp() override {
        FShared = std::make_unique<test::ScopedLoopExt4>(FRoot / "images/shared.img", TargetShared());
        if (!FShared->Mounted()) GTEST_SKIP() << FShared->Reason();
        FTempFs = std::make_unique<test::ScopedLoopExt4>(FRoot / "images/tmp.img", FRoot / "ext4tmp");
        if (!FTempFs->Mounted()) GTEST_SKIP() << FTempFs->Reason();
        FTemp = FRoot.MakeDir("ext4tmp/tmp");
        ::setenv("TMPDIR", FTemp.c_str(), 1);
        ::rmdir((FRoot / "ext4tmp/lost+found").c_str());
        ::rmdir((TargetShared() + "lost+found").c_str());
        FRoot.MakeDir("b/users/Shared/Quillmark/Vesperan.v7");
        FRoot.MakeDir("b/users/Shared/Quillmark/Vesperan.v8");
        ASSERT_FALSE(HasBirthTime(TargetShared())) << "the file system keeps birth times";
        const std::string entry =
            R"({"profileName": "Big", "vsVersionIndex": 3, "hasResources": false, "dataSizeBytes": 9})";
        test::WriteArchive(
            FArchive, {{"profiles/Big/Big.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                       {"profiles/Big/Big Data/a.txt", "alpha"},
                       {"profiles/Big/Big Data/sub/b.txt", "beta"},
                       {"manifest.json", R"({"version": "1.0", "createdDate": "2024-05-01T10:00:00.000Z", )"
                                         R"("sourcePlatform": "macOS", "profiles": [)" +
                                             entry + "]}"}});
    }

    // An import in a child process, stopped for good between the data folder's name and the settings'.
    void ImportKilledBetweenItsRenames() {
        UseTarget();
        test::TKillableChild child([&](const auto& reached) {
            SetInstallStepHook([&](TvxInstallStep now, const std::string&, const std::string&) {
                if (now == TvxInstallStep::DataInPlace) reached();
            });
            Import({0}, nullptr, nullptr, FArchive);
        });
        ASSERT_TRUE(child.WaitForMoment(kDeadline));
        child.Kill();
    }

    // The user removes the folder a kill left and makes one of the same name, which gets the same inode
    // number, with a file of the user's in it.
    void ReplaceByTheUsersFolder(const std::string& folder) {
        const ino_t inode = InodeOf(folder);
        ASSERT_NE(inode, 0u) << folder;
        ASSERT_TRUE(DeleteDirectoryTree(folder));
        std::vector<std::string> aside;
        for (int attempt = 0; attempt < 64; ++attempt) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
            if (InodeOf(folder) == inode) break;
            aside.push_back(folder + ".aside" + std::to_string(attempt));
            ASSERT_EQ(::rename(folder.c_str(), aside.back().c_str()), 0);
        }
        for (const std::string& path : aside)
            ::rmdir(path.c_str());
        ASSERT_EQ(InodeOf(folder), inode) << "no folder got the same inode number";
        test::WriteBinary(folder + "/mine.txt", "the user's");
    }

    enum class TNext { Start, Export, Import };

    void RunNext(TNext next) {
        if (next == TNext::Start)
            RemoveAbandonedTransferTemps();
        else if (next == TNext::Export)
            Export(true);
        else
            Import({0}, nullptr, nullptr, FArchive);
    }

    std::string FArchive = FRoot / "in/big.vsprofile";
    std::unique_ptr<test::ScopedLoopExt4> FShared;
    std::unique_ptr<test::ScopedLoopExt4> FTempFs;
};

const char* ToText(bool flag, const char* yes, const char* no) {
    return flag ? yes : no;
}

TEST_F(ProfileArchiverNoBirthTime, AFolderTheUserMadeInPlaceOfAKilledImportsDataIsNeitherRemovedNorAdopted) {
    for (const bool usersSettings : {false, true})
        for (const TNext next : {TNext::Start, TNext::Export, TNext::Import}) {
            SCOPED_TRACE(
                std::string(ToText(usersSettings, "a settings file of the user's", "no settings file")) +
                ", then " +
                (next == TNext::Start    ? "a start"
                 : next == TNext::Export ? "an export"
                                         : "an import"));
            ImportKilledBetweenItsRenames();
            const std::string folder = TargetDataRoot() + "Big";
            ReplaceByTheUsersFolder(folder);
            const std::string settings = TargetProfilesFolder(3) + "Big.vsp";
            if (usersSettings) test::WriteBinary(settings, "[Profile]\nAppInstDataDir=/mine/\n");

            RunNext(next);
            EXPECT_EQ(test::FilesOf(folder),
                      (std::map<std::string, std::string>{{"mine.txt", "the user's"}}));
            if (usersSettings)
                EXPECT_EQ(test::ReadWholeFile(settings), "[Profile]\nAppInstDataDir=/mine/\n");
            else
                EXPECT_FALSE(PathExists(settings, false))
                    << "the dead run's settings lead to the user's folder";
            DeleteDirectoryTree(TargetDataRoot());
            DeleteDirectoryTree(TargetProfilesFolder(3));
        }
}

TEST_F(ProfileArchiverNoBirthTime, AFolderTheUserMadeInPlaceOfAKilledImportsTemporaryStays) {
    UseTarget();
    {
        test::TKillableChild extracting([&](const auto& reached) {
            TvxProfileArchiver::ExtractArchive(
                FArchive, {0}, 3,
                [&](void*, const std::string& text, int32_t) {
                    if (text.starts_with("Extracting: ")) reached();
                },
                nullptr);
        });
        ASSERT_TRUE(extracting.WaitForMoment(kDeadline));
        extracting.Kill();
    }
    const std::vector<std::string> left = test::ListingOf(FTemp);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(IsImportTempName(left.front())) << left.front();
    const std::string folder = FTemp + left.front();
    ReplaceByTheUsersFolder(folder);
    RemoveAbandonedTransferTemps();
    Export(true);
    EXPECT_EQ(test::FilesOf(folder), (std::map<std::string, std::string>{{"mine.txt", "the user's"}}));
}

// A record that names an object by device, inode and type alone (what an older record holds where the
// file system keeps no birth time) proves nothing: what is there now goes only while empty.
TEST_F(ProfileArchiverNoBirthTime, AnIdentityWithoutBirthTimeOrHandleRemovesOnlyWhatIsEmpty) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "with a file");
        const std::string folder = FRoot.MakeDir("b/users/Shared/theirs");
        if (!empty) test::WriteBinary(folder + "mine.txt", "the user's");
        TvxPartIdentity weak = IdentityOfPath(folder);
        weak.Handle.clear();
        EXPECT_TRUE(
            RemoveRecordedTemporaries({{kRecordedFolder, ExcludeTrailingPathDelimiter(folder), weak}}));
        EXPECT_EQ(PathExists(folder, false), !empty);
        if (!empty) {
            EXPECT_EQ(test::ReadWholeFile(folder + "mine.txt"), "the user's");
        }
        DeleteDirectoryTree(folder);
    }
}

} // namespace
} // namespace vx
