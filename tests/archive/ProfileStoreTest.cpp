/*
 * Checks how the profile store finds its version folders in the Shared folder beside HOME, lists
 * the settings files of each version and reads their data folders. It also checks how folder
 * sizes, free space and file system names are measured. ProfileStoreFixture points HOME at a fresh
 * temporary folder, so each listing sees only the version folders and settings files a test writes
 * under FRoot. A listing leaves the total size at -1 until CalculateProfileSize runs on a profile.
 * The free-space and file-system tests compare against statvfs and the stat tool rather than
 * against fixed numbers.
 */
#include "archive/VX.ProfileTransferUtils.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vx {
namespace {

// A temporary HOME whose parent folder holds the shared "Shared/" folder of the profile store.
class ProfileStoreFixture : public ::testing::Test {
  protected:
    // FRoot is declared before FHome and FHomeEnv, so it is built first, and MakeDir relies on
    // that; moving the field below them would use it before it exists. HOME becomes
    // <root>/users/me, which makes users/Shared its sibling.
    ProfileStoreFixture() : FHome(FRoot.MakeDir("users/me")), FHomeEnv("HOME", FHome) {}

    // With HOME at <root>/users/me, the store's shared folder is <root>/users/Shared/, as the
    // tests expect.
    std::string Shared() const { return FRoot / "users/Shared/"; }
    // An empty suffix names the folder of version index 0, and ".v6.1", ".v7" and ".v8" give
    // indices 1, 2 and 3, as the tests below expect.
    std::string VersionRoot(const std::string& suffix) const {
        return Shared() + "Quillmark/Vesperan" + suffix + "/";
    }
    // Writes Profiles/<name>.vsp under the version folder and returns its absolute path, for
    // comparison with VSPPath.
    std::string AddProfile(const std::string& suffix, const std::string& name,
                           const std::string& content) const {
        const std::string path = VersionRoot(suffix) + "Profiles/" + name + ".vsp";
        // WriteFile takes a path relative to FRoot, so the root prefix is cut off. This only works
        // because Shared() builds every path from FRoot.
        FRoot.WriteFile(path.substr(FRoot.Path().size()), content);
        return path;
    }
    std::string DataFolder(const std::string& name) const { return FRoot.MakeDir("data/" + name); }
    // The file is filled with size bytes of 'x', so the expected sizes below are exact byte
    // counts.
    void WriteSized(const std::string& path, size_t size) const {
        FRoot.WriteFile(path.substr(FRoot.Path().size()), std::string(size, 'x'));
    }

    test::TempDir FRoot;
    std::string FHome;
    test::ScopedEnv FHomeEnv;
};

// Keeps the list's own order, so tests can check how it is sorted.
std::vector<std::string> Names(const TvxProfileList& list) {
    std::vector<std::string> names;
    for (const auto& profile : list)
        names.push_back(profile->ProfileName());
    return names;
}

TEST_F(ProfileStoreFixture, FoldersFollowTheSharedFolderBesideHome) {
    EXPECT_EQ(TvxProfilesMgr::RootDirectoryForVersionIndex(0), Shared() + "Quillmark/Vesperan/");
    EXPECT_EQ(TvxProfilesMgr::RootDirectoryForVersionIndex(1), Shared() + "Quillmark/Vesperan.v6.1/");
    // Unlike RootDirectoryForVersionIndex, DirectoryForVersionIndex goes on into the Profiles/
    // folder that holds the settings files.
    EXPECT_EQ(TvxProfilesMgr::DirectoryForVersionIndex(3), Shared() + "Quillmark/Vesperan.v8/Profiles/");
    EXPECT_EQ(VSVersionPrettyOf(0), "Vesperan 2007-2009");
    EXPECT_EQ(VSVersionPrettyOf(2), "Vesperan 7");
}

TEST_F(ProfileStoreFixture, ListsInstalledVersionsAndTheirProfilesInNaturalOrder) {
    AddProfile(".v8", "Profile 10", "[Profile]\nAppInstDataDir=/d/10/\n");
    AddProfile(".v8", "Profile 2", "[Profile]\nAppInstDataDir=/d/2/\n");
    AddProfile(".v8", "a", "");
    AddProfile(".v7", "Sunday.Service", "[Profile]\r\nAppInstDataDir = /d/s\r\n");
    FRoot.MakeDir("users/Shared/Quillmark/Vesperan.v6.1"); // installed, no profiles folder

    // Version "0" is absent because only the .v6.1, .v7 and .v8 folders exist. The .v6.1 folder
    // counts as installed although it has no Profiles folder.
    EXPECT_EQ(TvxProfilesMgr::GetInstalledVersions(), (std::vector<std::string>{"1", "2", "3"}));

    // Profiles are grouped by version index before their names are compared. Sunday.Service (index
    // 2) comes ahead of the index-3 profiles although "S" sorts after "P". Within a version, digit
    // runs compare as numbers, so "Profile 2" precedes "Profile 10".
    const TvxProfileList list = TvxProfilesMgr::GetProfilesList();
    // Natural order compares code units case-sensitively: "P" comes before "a".
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Sunday.Service", "Profile 2", "Profile 10", "a"}));
    EXPECT_EQ(list[0]->VSVersionIndex(), 2);
    EXPECT_EQ(list[0]->VSPPath(), VersionRoot(".v7") + "Profiles/Sunday.Service.vsp");
    // The CRLF line ends and the spaces around "=" are stripped, which leaves the value "/d/s".
    EXPECT_EQ(list[0]->AppInstDataDir(), "/d/s");
    EXPECT_EQ(list[0]->VSVersionPretty(), "Vesperan 7");
    EXPECT_EQ(list[1]->AppInstDataDir(), "/d/2/");
    // An empty settings file still gives a profile, only without a data folder.
    EXPECT_EQ(list[3]->AppInstDataDir(), "");
    EXPECT_EQ(list[3]->VSVersionFolderSuffix(), ".v8");
    // Listing does not measure anything: the total size stays at -1 until CalculateProfileSize
    // runs, while the resources size starts at 0.
    EXPECT_EQ(list[1]->TotalSizeBytes(), -1);
    EXPECT_EQ(list[1]->ResourcesSizeBytes(), 0);
}

// A capital ".VSP" is accepted by the store listing, and the profile name drops it. VSPPath keeps
// the file's real name rather than rebuilding it with a lower-case extension.
TEST_F(ProfileStoreFixture, ASettingsFileWithTheExtensionInCapitalsIsReadFromItsOwnName) {
    const std::string path = VersionRoot(".v8") + "Profiles/Upper.VSP";
    FRoot.WriteFile(path.substr(FRoot.Path().size()), "[Profile]\nAppInstDataDir=/d/upper/\n");
    AddProfile(".v8", "Lower", "[Profile]\nAppInstDataDir=/d/lower/\n");
    const TvxProfileList list = TvxProfilesMgr::GetProfilesList();
    // "Lower" precedes "Upper" because both are in version index 3 and "L" sorts before "U".
    ASSERT_EQ(Names(list), (std::vector<std::string>{"Lower", "Upper"}));
    EXPECT_EQ(list[1]->VSPPath(), path);
    EXPECT_EQ(list[1]->AppInstDataDir(), "/d/upper/");
}

TEST_F(ProfileStoreFixture, NoInstalledVersionMeansNoProfiles) {
    // With no version folder under Shared, neither call finds anything.
    EXPECT_TRUE(TvxProfilesMgr::GetInstalledVersions().empty());
    EXPECT_TRUE(TvxProfilesMgr::GetProfilesList().empty());
}

TEST_F(ProfileStoreFixture, SettingsFilesThatSayLittleStillGiveAProfile) {
    struct Case {
        const char* Name;
        std::string Content;
        std::string DataDir;
    };
    // Each case names its own profile, so the loop below finds the expected data folder by
    // ProfileName. The section and key match in any case and a leading byte-order mark is skipped.
    // The key counts only inside [Profile], and bytes that are not UTF-8 are kept as they are.
    const Case cases[] = {
        {"lower-case key", "[profile]\nappinstdatadir=/x/y/\n", "/x/y/"},
        {"byte-order mark", "\xEF\xBB\xBF[Profile]\nAppInstDataDir=/bom/\n", "/bom/"},
        {"no section", "AppInstDataDir=/nowhere/\n", ""},
        {"other section", "[Other]\nAppInstDataDir=/nowhere/\n", ""},
        {"no key", "[Profile]\nName=x\n", ""},
        {"empty file", "", ""},
        {"not UTF-8", "[Profile]\nAppInstDataDir=/caf\xE9/\xFF\xFE\n", "/caf\xE9/\xFF\xFE"},
        {"binary noise", std::string("\0\x01\x02[\n=\n]\x80", 9), ""},
    };
    for (const Case& c : cases)
        AddProfile(".v7", c.Name, c.Content);
    // The order of the listing does not matter here, but every listed profile must match one of
    // the cases.
    for (const auto& profile : TvxProfilesMgr::GetProfilesList()) {
        const Case* match = nullptr;
        for (const Case& c : cases)
            if (profile->ProfileName() == c.Name) match = &c;
        ASSERT_NE(match, nullptr) << profile->ProfileName();
        EXPECT_EQ(profile->AppInstDataDir(), match->DataDir) << match->Name;
        // Profiles without a data folder must measure 0, not the -1 that listing leaves.
        TvxProfilesMgr::CalculateProfileSize(*profile);
        if (match->DataDir.empty()) {
            EXPECT_EQ(profile->TotalSizeBytes(), 0) << match->Name;
        }
    }
}

TEST_F(ProfileStoreFixture, AnUnreadableSettingsEntryIsListedWithoutDataFolder) {
    // A folder named like a settings file cannot be read as one. It is still listed under its
    // name, with an empty data folder.
    FRoot.MakeDir("users/Shared/Quillmark/Vesperan.v8/Profiles/Folder.vsp");
    const TvxProfileList list = TvxProfilesMgr::GetProfilesList();
    ASSERT_EQ(Names(list), std::vector<std::string>{"Folder"});
    EXPECT_EQ(list[0]->AppInstDataDir(), "");
}

TEST_F(ProfileStoreFixture, PipesAndDanglingLinksAreNoProfilesAndDoNotHoldTheListingUp) {
    const std::string profiles = VersionRoot(".v8") + "Profiles/";
    AddProfile(".v8", "Real", "[Profile]\nAppInstDataDir=/d/real/\n");
    ASSERT_EQ(::mkfifo((profiles + "F.vsp").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((FRoot / "gone.vsp").c_str(), (profiles + "Dangling.vsp").c_str()), 0);
    ASSERT_EQ(::symlink((profiles + "Real.vsp").c_str(), (profiles + "Linked.vsp").c_str()), 0);
    FRoot.MakeDir("scan");
    ASSERT_EQ(::mkfifo((FRoot / "scan/Pipe.vsp").c_str(), 0600), 0);
    FRoot.WriteFile("scan/File.vsp", "");
    // The listing runs in a child process with a ten-second limit. A listing that blocks while
    // opening a named pipe then ends the child instead of hanging the test run. The link to a real
    // settings file is listed under the link's name and reads its target's data folder, while the
    // pipe and the dangling link are dropped. The folder scan likewise lists File but not Pipe.
    const test::TChildEnd end = test::RunInChildWithin(std::chrono::seconds(10), [&] {
        const TvxProfileList list = TvxProfilesMgr::GetProfilesList();
        const TvxProfileList scanned = TvxProfilesMgr::GetProfilesList(FRoot / "scan");
        return Names(list) == std::vector<std::string>{"Linked", "Real"} &&
               list[0]->AppInstDataDir() == "/d/real/" && Names(scanned) == std::vector<std::string>{"File"};
    });
    EXPECT_EQ(end, test::TChildEnd::Passed) << test::ToText(end);
}

TEST_F(ProfileStoreFixture, SizesCountOnlyTheTopLevelResourcesFolder) {
    const std::string data = DataFolder("Sunday Data");
    WriteSized(data + "RESOURCES/Images/pic.jpg", 100);
    WriteSized(data + "top.txt", 20);
    WriteSized(data + "x/Resources/deep.bin", 5);
    WriteSized(data + ".hidden", 3);
    // Here the data folder is given without its trailing "/"; the next test gives it with the "/".
    TvxProfile profile(2, "Sunday", "/none.vsp", ExcludeTrailingPathDelimiter(data));
    TvxProfilesMgr::CalculateProfileSize(profile);
    // 128 is 100 + 20 + 5 + 3, so every file counts, hidden ones too. Only the top-level folder
    // named RESOURCES, in any case, counts as resources. The 5 bytes under x/Resources therefore
    // add to the total only.
    EXPECT_EQ(profile.TotalSizeBytes(), 128);
    EXPECT_EQ(profile.ResourcesSizeBytes(), 100);
}

TEST_F(ProfileStoreFixture, LinksAndUnreadableFoldersDoNotStopTheListing) {
    const std::string data = DataFolder("Linked");
    WriteSized(data + "a.txt", 10);
    WriteSized(FRoot / "outside/big.bin", 1000);
    ASSERT_EQ(::symlink((FRoot / "outside").c_str(), (data + "to-outside").c_str()), 0);
    ASSERT_EQ(::symlink(data.c_str(), (data + "loop").c_str()), 0);
    ASSERT_EQ(::symlink((FRoot / "outside/big.bin").c_str(), (data + "file-link").c_str()), 0);
    ASSERT_EQ(::symlink((FRoot / "gone").c_str(), (data + "dangling").c_str()), 0);
    const std::string locked = FRoot.MakeDir("data/Linked/locked");
    WriteSized(locked + "secret.bin", 7);
    ::chmod(locked.c_str(), 0);

    TvxProfile profile(3, "Linked", "/none.vsp", data);
    // The size is measured while the locked folder grants no rights. Its rights are restored right
    // after, so the temporary folder can be removed.
    TvxProfilesMgr::CalculateProfileSize(profile);
    ::chmod(locked.c_str(), 0755);
    // A link to a file counts its target; one whose target is gone counts -1, as the size query answers.
    // The locked folder counts only when the test runs with rights to read it anyway.
    const int64_t lockedPart = ::geteuid() == 0 ? 7 : 0;
    // The link to the outside folder adds nothing and the loop link is not followed. The total
    // holds only the 10 bytes of a.txt, the 1000 of file-link and the -1 of the dangling link.
    EXPECT_EQ(profile.TotalSizeBytes(), 10 + 1000 - 1 + lockedPart);
    EXPECT_EQ(profile.ResourcesSizeBytes(), 0);
}

TEST_F(ProfileStoreFixture, AMissingDataFolderHasNoSize) {
    // A data folder that does not exist measures 0 for both sizes, not -1.
    TvxProfile missing(2, "Gone", "/none.vsp", FRoot / "no/such/folder/");
    TvxProfilesMgr::CalculateProfileSize(missing);
    EXPECT_EQ(missing.TotalSizeBytes(), 0);
    EXPECT_EQ(missing.ResourcesSizeBytes(), 0);
}

TEST(ProfileStore, TrailingSlash) {
    // Empty text stays empty, and a trailing backslash counts as a delimiter just like "/".
    EXPECT_EQ(TvxProfilesMgr::TrailingSlash(""), "");
    EXPECT_EQ(TvxProfilesMgr::TrailingSlash("a"), "a/");
    EXPECT_EQ(TvxProfilesMgr::TrailingSlash("a/"), "a/");
    EXPECT_EQ(TvxProfilesMgr::TrailingSlash("a\\"), "a\\");
}

TEST(ProfileStore, FormatSize) {
    // Below 1024 bytes the count is shown whole. KB and MB show one decimal and GB two, and GB is
    // the largest unit. For example, 1280 / 1024 = 1.25 shows as "1.3 KB". 1048575 bytes is
    // 1023.999 KB, which rounds to "1024.0 KB" because it is still below the MB step. 2^40 bytes
    // shows as "1024.00 GB". The case that adds 5368709 bytes to 5 GB adds just under 0.005 GB, so
    // it still shows "5.00 GB".
    const std::pair<int64_t, const char*> cases[] = {
        {-1, "-1 B"},
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1280, "1.3 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {5368709120 + 5368709, "5.00 GB"},
        {int64_t(1) << 40, "1024.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatSize(bytes), text) << bytes;
}

TEST(ProfileStore, FreeSpaceWalksUpToAnExistingFolder) {
    test::TempDir dir;
    struct statvfs info;
    ASSERT_EQ(::statvfs(dir.Path().c_str(), &info), 0);
    // Blocks available to unprivileged users, times the fragment size, give the free bytes.
    const int64_t expected = static_cast<int64_t>(info.f_bavail * info.f_frsize);
    // new/folder/ does not exist, so GetFreeSpace must walk up to dir before it can measure. The
    // 256 MB tolerance absorbs other writes to the disk between the two readings.
    const int64_t measured = GetFreeSpace(dir / "new/folder/");
    EXPECT_NEAR(static_cast<double>(measured), static_cast<double>(expected), 256.0 * 1024 * 1024);
    // A relative path has no existing folder to walk up to, so the answer is -1.
    EXPECT_EQ(GetFreeSpace("no-such-relative-path"), -1);
}

TEST(ProfileStore, FileSystemNames) {
    // Display names ignore case, and a name without a display form passes through unchanged.
    EXPECT_EQ(DisplayFileSystemName("msdos"), "FAT32");
    EXPECT_EQ(DisplayFileSystemName("MSDOS"), "FAT32");
    EXPECT_EQ(DisplayFileSystemName("exfat"), "exFAT");
    EXPECT_EQ(DisplayFileSystemName("apfs"), "apfs");
    EXPECT_EQ(FileSystemTypeName(0x4d44), "msdos");
    EXPECT_EQ(FileSystemTypeName(0x2011BAB0), "exfat");
    // A type number without a known name comes back as hex text.
    EXPECT_EQ(FileSystemTypeName(0x12345678), "0x12345678");
    // A relative path yields an empty name, not the hex form.
    EXPECT_EQ(GetFileSystemName("no-such-relative-path"), "");

    test::TempDir dir;
    // stat -f -c %t prints the file system type in hex. The output is parsed in base 16 and run
    // through the same two functions. The path not/yet/made makes GetFileSystemName walk up to
    // dir.
    const test::ToolResult stat = test::RunTool({"/usr/bin/stat", "-f", "-c", "%t", dir.Path()});
    ASSERT_EQ(stat.ExitCode, 0) << stat.Output;
    const unsigned long long type = std::stoull(stat.Output, nullptr, 16);
    EXPECT_EQ(GetFileSystemName(dir / "not/yet/made"), DisplayFileSystemName(FileSystemTypeName(type)));
}

TEST(ProfileStore, FolderScanFindsSettingsFilesBelowAFolder) {
    test::TempDir dir;
    // Given a folder, GetProfilesList searches below it at any depth, not only in version folders.
    dir.WriteFile("Vesperan.v7/Profiles/One.vsp", "");
    dir.WriteFile("Vesperan/Two.backup.vsp", "");
    dir.WriteFile("deep/er/Three.vsp", "");
    dir.WriteFile("Upper.VSP", "");
    // deep/back links to the scanned folder itself; the scan must still end and report each file
    // once.
    ASSERT_EQ(::symlink(dir.Path().c_str(), (dir / "deep/back").c_str()), 0);

    TvxProfileList all = TvxProfilesMgr::GetProfilesList(dir.Path());
    std::vector<std::string> names = Names(all);
    std::sort(names.begin(), names.end());
    // Unlike the store listing, this scan leaves out Upper.VSP with its capital extension.
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Three", "Two.backup"}));
    for (const auto& profile : all) {
        if (profile->ProfileName() == "One") {
            // The version index comes from the enclosing Vesperan folder name, where ".v7" gives 2
            // as in the store layout. The data folder is "<name> Data" beside the settings file,
            // because the file sets none.
            EXPECT_EQ(profile->VSVersionIndex(), 2);
            EXPECT_EQ(profile->AppInstDataDir(), dir / "Vesperan.v7/Profiles/One Data");
        }
        if (profile->ProfileName() == "Two.backup") {
            EXPECT_EQ(profile->VSVersionIndex(), 0);
        }
    }
    EXPECT_EQ(TvxProfilesMgr::GetProfilesList(dir.Path(), 1).size(), 1u); // Two.backup only
    // A cancel flag that is already set makes the scan return an empty list.
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(TvxProfilesMgr::GetProfilesList(dir.Path(), -1, &cancelled).empty());
}

} // namespace
} // namespace vx
