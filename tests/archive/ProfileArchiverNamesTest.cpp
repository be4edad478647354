// How exported and imported profiles are named: one archive folder per profile even where versions
// share a name, settings files found in any letter case, and new folder names found in linear time.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/archive/ZipTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vx {
namespace {

using ::testing::HasSubstr;

// Builds a manifest that lists each name as a version-3 profile with resources and one byte of
// data, in the given order. The names are joined by commas, so an empty list gives "profiles": [].
std::string ManifestNaming(const std::vector<std::string>& names) {
    std::string profiles;
    for (const std::string& name : names)
        profiles += (profiles.empty() ? "" : ",") + std::string(R"({"profileName": ")") + name +
                    R"(", "vsVersionIndex": 3, "hasResources": true, "dataSizeBytes": 1})";
    return R"({"version": "1.0", "createdDate": "2024-05-01T10:00:00.000Z", "sourcePlatform": "macOS", )"
           R"("profiles": [)" +
           profiles + "]}";
}

// ---- finding a free name

TEST(ProfileArchiverNaming, AskingForOneNameManyTimesCostsLinearChecks) {
    constexpr int kRequests = 3000;
    // Default and Default_1 are taken, and so is Default_7, further along the row. This checks
    // that a gap in the middle is skipped too, not only the taken names at the start.
    std::set<std::string> taken = {"Default", "Default_1", "Default_7"};
    int64_t checks = 0;
    // Each call of the callback counts as one check, so the count measures how much checking the
    // row does across all the requests.
    TUniqueNameRow row([&](const std::string& name) {
        ++checks;
        return taken.count(name) > 0;
    });
    for (int i = 0; i < kRequests; ++i)
        taken.insert(row.Next("Default"));
    // Every name of the row is handed out once; the ones taken before are skipped.
    EXPECT_EQ(taken.size(), static_cast<size_t>(kRequests) + 3);
    EXPECT_TRUE(taken.count("Default_" + std::to_string(kRequests + 2)));
    EXPECT_FALSE(taken.count("Default_" + std::to_string(kRequests + 3)));
    // The row keeps its place between calls. If each request began again at Default_1, the 3000
    // requests would need about 4.5 million checks rather than at most 6000.
    EXPECT_LE(checks, 2 * kRequests);
    // Another start has a row of its own.
    EXPECT_EQ(row.Next("Team_5"), "Team_5");
    EXPECT_EQ(row.Next("Team_5"), "Team_6");
}

class ProfileArchiverNames : public test::TransferFixture {
  protected:
    // The archive sits under the fixture root's in folder, so WriteArchive can replace it in each
    // case of a loop.
    std::string ArchiveIn() const { return FRoot / "in/names.vsprofile"; }
};

TEST_F(ProfileArchiverNames, AManifestNamingOneProfileManyTimesInstallsEachUnderItsOwnName) {
    // Three hundred entries all name the one folder profiles/Same. They have to come out as Same,
    // then Same_1 to Same_299.
    const std::vector<std::string> names(300, "Same");
    test::WriteArchive(ArchiveIn(), {{"profiles/Same/Same.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                                     {"profiles/Same/Same Data/a.txt", "a"},
                                     {"manifest.json", ManifestNaming(names)}});
    std::vector<int32_t> all;
    for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i)
        all.push_back(i);
    Import(all, nullptr, nullptr, ArchiveIn());
    const std::vector<std::string> folders = test::ListingOf(TargetDataRoot());
    EXPECT_EQ(folders.size(), names.size());
    EXPECT_TRUE(DirectoryExists(TargetDataRoot() + "Same_299"));
    // The installed settings file points its AppInstDataDir at the folder it got, with a trailing
    // slash, not at the path it carried in the archive.
    EXPECT_EQ(test::ReadWholeFile(TargetProfilesFolder(3) + "Same_299.vsp"),
              "[Profile]\nAppInstDataDir=" + TargetDataRoot() + "Same_299/\n");
    EXPECT_EQ(test::ReadWholeFile(TargetDataRoot() + "Same_150/a.txt"), "a");
}

TEST_F(ProfileArchiverNames, AManifestAbove16MiBIsRefusedUnparsed) {
    const std::string small = ManifestNaming({"A"});
    for (const bool tooLarge : {false, true}) {
        // The manifest is padded with spaces after the JSON, so it still parses. Exactly
        // TvxProfileManifest::MaxBytes is accepted, and one byte more is refused.
        SCOPED_TRACE(tooLarge ? "one byte above" : "exactly 16 MiB");
        const size_t size = TvxProfileManifest::MaxBytes + (tooLarge ? 1 : 0);
        test::WriteArchive(ArchiveIn(), {{"manifest.json", small + std::string(size - small.size(), ' ')}});
        if (!tooLarge) {
            EXPECT_EQ(TvxProfileArchiver::ReadArchiveManifest(ArchiveIn())->Profiles().size(), 1u);
            continue;
        }
        // The message gives the size in bytes: 16 MiB is 16777216, so one byte above is 16777217.
        const std::string expected = "The archive's manifest is too large (16777217 bytes, at most 16 MiB).";
        try {
            TvxProfileArchiver::ReadArchiveManifest(ArchiveIn());
            ADD_FAILURE() << "no exception reading";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        try {
            Import({0}, nullptr, nullptr, ArchiveIn());
            ADD_FAILURE() << "no exception importing";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        // The refused import creates no data root and leaves nothing in the temporary folder: the
        // size check comes before anything is extracted.
        EXPECT_FALSE(DirectoryExists(TargetDataRoot()));
        EXPECT_TRUE(TempIsEmpty());
    }
}

// ---- settings files whose extension is in capitals

TEST_F(ProfileArchiverNames, ASettingsFileNamedWithCapitalsTravelsAsDotVsp) {
    // P.VSP sits among version 8's settings files, and its data folder is named after P.
    const std::string settings = SourceShared() + "Quillmark/Vesperan.v8/Profiles/P.VSP";
    test::WriteBinary(settings, "[Profile]\nAppInstDataDir=" + SourceDataFolder("P") + "\n");
    test::WriteBinary(SourceDataFolder("P") + "p.txt", "the data of P");
    Export(true);
    TZipFile zip;
    zip.Open(ArchivePath(), zmRead);
    TBytes bytes;
    zip.Read("profiles/P/P.vsp", bytes);
    // The archive entry takes the lower-case .vsp name, but its bytes are the settings file
    // unchanged.
    EXPECT_EQ(test::ToText(bytes), test::ReadWholeFile(settings));
    zip.Read("profiles/P/P Data/p.txt", bytes);
    EXPECT_EQ(test::ToText(bytes), "the data of P");
    zip.Close();
}

TEST_F(ProfileArchiverNames, ImportFindsASettingsEntryWithTheExtensionInAnyCase) {
    // R has a settings entry but no data entries. It must still install, with its data directory
    // rewritten like Q's.
    test::WriteArchive(ArchiveIn(), {{"profiles/Q/Q.VSP", "[Profile]\nAppInstDataDir=/old/\n"},
                                     {"profiles/Q/Q Data/q.txt", "q"},
                                     {"profiles/R/R.Vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                                     {"manifest.json", ManifestNaming({"Q", "R"})}});
    Import({0, 1}, nullptr, nullptr, ArchiveIn());
    for (const char* name : {"Q", "R"})
        EXPECT_EQ(test::ReadWholeFile(TargetProfilesFolder(3) + name + ".vsp"),
                  "[Profile]\nAppInstDataDir=" + TargetDataRoot() + name + "/\n")
            << name;
    EXPECT_EQ(test::ReadWholeFile(TargetDataRoot() + "Q/q.txt"), "q");
}

// ---- versions that share profile names

// Beside the fixture's store: Sunday of version 8 (its data in "Sunday v8") and sunday_1 of version 8.
class ProfileArchiverSharedNames : public ProfileArchiverNames {
  protected:
    // Version 8's Sunday keeps its data in its own folder, "Sunday v8", so its files can be told
    // apart from version 7's Sunday after a round trip.
    ProfileArchiverSharedNames() {
        AddSourceProfile("Sunday", "Sunday v8", {{"Slides/song.txt", "the version-8 song"}, {"v8.txt", "8"}});
        AddSourceProfile("sunday_1", "sunday_1", {{"x.txt", "lower case, numbered"}});
    }

    // Writes a version-8 settings file whose AppInstDataDir is the given data folder, and then the
    // files of that folder.
    void AddSourceProfile(const std::string& name, const std::string& dataFolder,
                          const std::vector<std::pair<std::string, std::string>>& files) const {
        test::WriteBinary(SourceShared() + "Quillmark/Vesperan.v8/Profiles/" + name + ".vsp",
                          "[Profile]\nAppInstDataDir=" + SourceDataFolder(dataFolder) + "\n");
        for (const auto& [path, content] : files)
            test::WriteBinary(SourceDataFolder(dataFolder) + path, content);
    }

    // Gives the profile names in manifest order, which is also the order of the indices that
    // Import takes.
    static std::vector<std::string> ManifestNames(const TvxProfileManifest& manifest) {
        std::vector<std::string> names;
        for (const auto& entry : manifest.Profiles())
            names.push_back(entry->ProfileName());
        return names;
    }
};

TEST_F(ProfileArchiverSharedNames, EachProfileGetsAnArchiveFolderOfItsOwn) {
    Export(true);
    const auto manifest = TvxProfileArchiver::ReadArchiveManifest(ArchivePath());
    // Version 7's Sunday keeps its name; version 8's moves on past sunday_1, which another profile brings.
    EXPECT_EQ(ManifestNames(*manifest),
              (std::vector<std::string>{"Sunday", "Audio", "Café Montag", "Offering$1", "Sunday_2", "Zürich",
                                        "sunday_1"}));
    TZipFile zip;
    zip.Open(ArchivePath(), zmRead);
    std::set<std::string> names;
    // Two profiles that shared a name would show up here as a zip entry added twice.
    for (int i = 0; i < zip.FileCount(); ++i)
        EXPECT_TRUE(names.insert(zip.GetFileName(i)).second) << "twice: " << zip.GetFileName(i);
    zip.Close();
    for (const char* entry : {"profiles/Sunday_2/Sunday_2.vsp", "profiles/Sunday_2/Sunday_2 Data/v8.txt",
                              "profiles/Sunday/Sunday.vsp", "profiles/Sunday/Sunday Data/Slides/song.txt",
                              "profiles/sunday_1/sunday_1.vsp", "profiles/sunday_1/sunday_1 Data/x.txt"})
        EXPECT_TRUE(names.count(entry)) << entry;
    // v8.txt appears only under Sunday_2, so the two Sundays' data folders were not merged into
    // one.
    EXPECT_FALSE(names.count("profiles/Sunday/Sunday Data/v8.txt"));
}

TEST_F(ProfileArchiverSharedNames, RoundTripBringsEveryFileBackInSeparateFolders) {
    Export(true);
    // Imports all seven manifest entries. Zürich is not in the list below, but the count at the
    // end covers it.
    Import({0, 1, 2, 3, 4, 5, 6});
    const std::pair<const char*, const char*> folders[] = {
        {"Sunday", "Sunday"}, {"Sunday_2", "Sunday v8"},      {"sunday_1", "sunday_1"},
        {"Audio", "Audio"},   {"Café Montag", "Café Montag"}, {"Offering$1", "Offering$1"},
    };
    for (const auto& [target, source] : folders) {
        const auto files = test::FilesOf(SourceDataFolder(source));
        ASSERT_FALSE(files.empty()) << source;
        EXPECT_TRUE(test::FilesOf(TargetDataRoot() + target) == files) << target;
        // Reads the installed settings file back through TvxProfile for version 3. Its data
        // directory must name the folder the profile went to.
        EXPECT_EQ(TvxProfile(3, target, TargetProfilesFolder(3) + target + ".vsp").AppInstDataDir(),
                  TargetDataRoot() + target + "/")
            << target;
    }
    EXPECT_EQ(test::ListingOf(TargetDataRoot()).size(), 7u);
}

// Names ending in a number beyond 32 bits count on; one beyond 64 bits is taken as having no number.
TEST_F(ProfileArchiverSharedNames, ProfilesNamedWithHugeNumbersExportAndImportTwice) {
    // Name is given to both a version-7 and a version-8 profile, so the two collide on export.
    struct Case {
        std::string Name;
        // Version 8's archive folder, then the folders of the second import's two profiles.
        std::string Next, SecondV7, SecondV8;
    };
    // 99999999999 does not fit in 32 bits, so the row counts on to 100000000000 and beyond. Twenty
    // nines exceed the 64-bit range, so the whole name is taken as having no number and gets _1,
    // _2 and _3.
    const Case cases[] = {
        {"Big_99999999999", "Big_100000000000", "Big_100000000001", "Big_100000000002"},
        {"Huge_99999999999999999999", "Huge_99999999999999999999_1", "Huge_99999999999999999999_2",
         "Huge_99999999999999999999_3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteBinary(SourceShared() + "Quillmark/Vesperan.v7/Profiles/" + c.Name + ".vsp",
                          "[Profile]\nAppInstDataDir=" + SourceDataFolder(c.Name) + "\n");
        test::WriteBinary(SourceDataFolder(c.Name) + "v7.txt", "7");
        AddSourceProfile(c.Name, c.Name + " v8", {{"v8.txt", "8"}});
        Export(true);
        const std::vector<std::string> names =
            ManifestNames(*TvxProfileArchiver::ReadArchiveManifest(ArchivePath()));
        // Looks both profiles up by name, because the fixture's other profiles also stand in the
        // manifest.
        const auto v7 = std::find(names.begin(), names.end(), c.Name);
        const auto v8 = std::find(names.begin(), names.end(), c.Next);
        ASSERT_TRUE(v7 != names.end() && v8 != names.end());
        const std::vector<int32_t> both = {static_cast<int32_t>(v7 - names.begin()),
                                           static_cast<int32_t>(v8 - names.begin())};
        Import(both);
        // The second import finds the first import's folders taken. Each profile then moves one
        // step further along the same row.
        Import(both);
        const std::pair<std::string, const char*> installed[] = {{c.Name + "/v7.txt", "7"},
                                                                 {c.Next + "/v8.txt", "8"},
                                                                 {c.SecondV7 + "/v7.txt", "7"},
                                                                 {c.SecondV8 + "/v8.txt", "8"}};
        for (const auto& [path, content] : installed)
            EXPECT_EQ(test::ReadWholeFile(TargetDataRoot() + path), content) << path;
    }
}

} // namespace
} // namespace vx
