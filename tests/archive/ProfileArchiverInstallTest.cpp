// How imported data comes into place: moved from the temporary folder where it shares the data root's
// file system, copied elsewhere, with the same result either way.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileFolderTransfer.h"
#include "runtime/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vx {
namespace {

std::string XattrOf(const std::string& path, const char* name) {
    char value[512];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return size > 0 ? std::string(value, static_cast<size_t>(size)) : "";
}

// Everything a user can tell apart below root: content, mode, modification time (of files: folders are
// made at the time of the import, moved or copied), ACLs.
std::map<std::string, std::string> Describe(const std::string& root) {
    std::map<std::string, std::string> description;
    for (const auto& [relative, content] : test::Snapshot(root)) {
        const std::string path = IncludeTrailingPathDelimiter(root) + relative;
        struct stat info {};
        ::lstat(path.c_str(), &info);
        const long long modified = S_ISDIR(info.st_mode) ? 0 : static_cast<long long>(info.st_mtime);
        description[relative] = Format("%o %lld ", info.st_mode, modified) +
                                XattrOf(path, "system.posix_acl_access") + "|" +
                                XattrOf(path, "system.posix_acl_default") + "|" + content;
    }
    return description;
}

bool HasAcls(const std::string& path) {
    return ::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0 || errno == ENODATA;
}

class ProfileArchiverInstall : public test::TransferFixture {
  protected:
    // Sunday's files get modes of every kind, a sticky bit (which a copy drops) and a closed folder.
    ProfileArchiverInstall() {
        const std::string data = SourceDataFolder("Sunday");
        const std::pair<const char*, mode_t> modes[] = {
            {"Slides/song.txt", 0640}, {"Slides/.hidden", 0604},       {"Audio/hymn.mp3", 0755},
            {".DS_Store", 01644},      {"Resources/readme.txt", 0600}, {"Slides", 0700},
        };
        for (const auto& [path, mode] : modes)
            ::chmod((data + path).c_str(), mode);
        Export(true);
    }
    static constexpr int32_t kSunday = 0;
};

TEST_F(ProfileArchiverInstall, MovedDataEndsUpAsACopyWould) {
    ASSERT_TRUE(OnSameFileSystem(FTemp, FRoot.Path()));
    Import({kSunday});
    {
        test::ScopedTmpfs otherDisk(FTemp, "64m");
        if (!otherDisk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        Import({kSunday});
        EXPECT_TRUE(TempIsEmpty());
    }
    const auto moved = Describe(TargetDataRoot() + "Sunday");
    const auto copied = Describe(TargetDataRoot() + "Sunday_1");
    EXPECT_TRUE(test::FilesOf(TargetDataRoot() + "Sunday") == test::FilesOf(SourceDataFolder("Sunday")));
    EXPECT_EQ(moved, copied);
    EXPECT_EQ(test::FileMode(TargetDataRoot() + "Sunday/.DS_Store"), 0644u);
    EXPECT_EQ(test::FileMode(TargetDataRoot() + "Sunday/Slides/song.txt"), 0640u);
    // Every folder is open to everyone and hands that on, as the new folder itself does.
    if (HasAcls(TargetDataRoot())) {
        const std::string handedOn = XattrOf(TargetDataRoot() + "Sunday", "system.posix_acl_default");
        EXPECT_FALSE(handedOn.empty());
        for (const char* folder : {"Sunday/Slides", "Sunday/Resources/Videos", "Sunday/Slides/resources"})
            EXPECT_EQ(XattrOf(TargetDataRoot() + folder, "system.posix_acl_default"), handedOn) << folder;
    }
}

TEST_F(ProfileArchiverInstall, AFolderNamedByTwoEntriesIsMovedOnceAndCopiedForTheOther) {
    const std::string archive = FRoot / "in/twice.vsprofile";
    const std::string entry = R"({"profileName": "Same", "vsVersionIndex": 3, "hasResources": true, )"
                              R"("dataSizeBytes": 3})";
    test::WriteArchive(archive,
                       {{"profiles/Same/Same.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                        {"profiles/Same/Same Data/a.txt", "a"},
                        {"profiles/Same/Same Data/deep/er/b.txt", "bb"},
                        {"manifest.json", R"({"version": "1.0", "createdDate": "2024-05-01T10:00:00.000Z", )"
                                          R"("sourcePlatform": "macOS", "profiles": [)" +
                                              entry + "," + entry + "," + entry + "]}"}});
    Import({0, 2, 1}, nullptr, nullptr, archive);
    const auto first = Describe(TargetDataRoot() + "Same");
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first, Describe(TargetDataRoot() + "Same_1"));
    EXPECT_EQ(first, Describe(TargetDataRoot() + "Same_2"));
    EXPECT_EQ(test::ReadWholeFile(TargetDataRoot() + "Same_2/deep/er/b.txt"), "bb");
    EXPECT_TRUE(TempIsEmpty());
}

// A cancel in the middle of a profile leaves nothing of it, whether the data was being moved or copied:
// a profile appears only complete; the temporary folder goes.
TEST_F(ProfileArchiverInstall, ACancelLeavesNothingOfTheProfileWhenMovingOrCopying) {
    for (const bool otherDisk : {false, true}) {
        SCOPED_TRACE(otherDisk ? "copying" : "moving");
        std::optional<test::ScopedTmpfs> tmpfs;
        if (otherDisk) {
            tmpfs.emplace(FTemp, "64m");
            if (!tmpfs->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        std::atomic<bool> cancel{false};
        test::ProgressLog log;
        log.Hook = [&](const std::string& text, int32_t) {
            if (text == "Importing: Sunday") cancel = true;
        };
        Import({kSunday, 1}, &log, &cancel);
        EXPECT_FALSE(log.Saw("Import complete"));
        EXPECT_TRUE(test::ListingOf(TargetDataRoot()).empty());
        EXPECT_TRUE(test::ListingOf(TargetProfilesFolder(3)).empty());
        EXPECT_TRUE(TempIsEmpty());
        DeleteDirectoryTree(TargetDataRoot());
    }
}

} // namespace
} // namespace vx
