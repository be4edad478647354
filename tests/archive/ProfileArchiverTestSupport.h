#pragma once
// What the archiver tests share: two computers under one temporary folder (the source with a profile
// store of versions 2 and 3, the target with those versions installed and nothing in them), a
// temporary folder of their own, a progress recorder, tree snapshots and small file helpers.

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "runtime/Paths.h"
#include "runtime/Utf.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <dirent.h>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vx::test {

class ZipMethodsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { InitializeSystemZip2(); }
};

inline auto* const kZipMethodsEnvironment = ::testing::AddGlobalTestEnvironment(new ZipMethodsEnvironment);

inline std::string Utf16LEWithMark(const std::string& utf8) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

inline void WriteBinary(const std::string& path, const std::string& content) {
    ForceDirectories(ExtractFilePath(path));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size()) << path;
    std::fclose(file);
}

// An archive of (name, bytes) entries, deflated, written with our own zip writer.
inline void WriteArchive(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    ForceDirectories(ExtractFilePath(path));
    TZipFile zip;
    zip.Open(path, zmWrite);
    for (const auto& [name, bytes] : entries)
        zip.Add(TBytes(bytes.begin(), bytes.end()), name, zcDeflate);
    zip.Close();
}

inline std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

inline bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Files below folder as "a/b/c", depth first in listing order.
inline void CollectFiles(const std::string& folder, const std::string& prefix,
                         std::vector<std::string>& files) {
    for (const std::string& name : ListingOf(folder)) {
        const std::string path = IncludeTrailingPathDelimiter(folder) + name;
        if (IsFolder(path))
            CollectFiles(path, prefix + name + "/", files);
        else
            files.push_back(prefix + name);
    }
}

inline std::vector<std::string> FilesInListingOrder(const std::string& folder) {
    std::vector<std::string> files;
    CollectFiles(folder, "", files);
    return files;
}

// Every path below root: files with their content, folders as "<folder>".
inline std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> tree;
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& folder,
                                                                           const std::string& prefix) {
        for (const std::string& name : ListingOf(folder)) {
            const std::string path = IncludeTrailingPathDelimiter(folder) + name;
            if (IsFolder(path)) {
                tree[prefix + name + "/"] = "<folder>";
                walk(path, prefix + name + "/");
            } else {
                tree[prefix + name] = ReadWholeFile(path);
            }
        }
    };
    walk(root, "");
    return tree;
}

// Only the files of a snapshot.
inline std::map<std::string, std::string> FilesOf(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& [path, content] : Snapshot(root))
        if (path.back() != '/') files[path] = content;
    return files;
}

struct ProgressEvent {
    std::string Text;
    int32_t Percent;
};

// Records every progress call; an optional hook sees each one as it arrives (to cancel at a moment).
class ProgressLog {
  public:
    TvxArchiveProgress Callback() {
        return [this](void* sender, const std::string& text, int32_t percent) {
            EXPECT_EQ(sender, nullptr);
            Events.push_back({text, percent});
            if (Hook) Hook(text, percent);
        };
    }
    bool Saw(const std::string& text) const {
        for (const ProgressEvent& event : Events)
            if (event.Text == text) return true;
        return false;
    }

    std::vector<ProgressEvent> Events;
    std::function<void(const std::string& text, int32_t percent)> Hook;
};

// One file of the source store.
struct StoreFile {
    std::string Profile;
    std::string Path; // below the profile's data folder
    std::string Content;
    bool Resource; // below a folder named Resources, at any depth and in any letter case
    bool Media;    // stored without compression
};

inline const std::string kVideoBytes = NoiseBytes(3 * 1048576 + 12345, 7);
inline const std::string kHymn = "Amazing grace, how sweet the sound\n";

// Version 2 holds Sunday; version 3 holds Audio, Café Montag, Offering$1 and Zürich (settings in UTF-8
// with a byte-order mark, pointing at a data folder that does not exist).
inline const std::vector<StoreFile>& SourceStoreFiles() {
    static const std::vector<StoreFile> files = {
        {"Sunday", "Slides/song.txt", std::string(4000, 'l') + "a", false, false},
        {"Sunday", "Slides/.hidden", "hidden slide state", false, false},
        {"Sunday", ".DS_Store", "finder noise", false, false},
        {"Sunday", "Slides/resources/notes.txt", "deeper resources, lower case", true, false},
        {"Sunday", "Resources/Videos/intro.mp4", kVideoBytes, true, true},
        {"Sunday", "Resources/Images/bg.jpg", NoiseBytes(20000, 2), true, true},
        {"Sunday", "Resources/readme.txt", "resource text", true, false},
        {"Sunday", "Audio/hymn.mp3", kHymn, false, true},
        {"Sunday", "Library/images/logo.png", NoiseBytes(3000, 3), false, true},
        {"Audio", "a.txt", std::string(500, 'a'), false, true},
        {"Audio", "sub/b.txt", "b", false, true},
        {"Café Montag", "Lieder/Grüße.txt", "Grüße aus Köln\n", false, false},
        {"Café Montag", "Lieder/日曜.txt", std::string(900, 'x'), false, false},
        {"Café Montag", "RESOURCES/Images/x.png", NoiseBytes(100, 4), true, true},
        {"Café Montag", ".hidden", "", false, false},
        {"Offering$1", "list.txt", "offering list", false, false},
    };
    return files;
}

// The settings files of the source store, keyed by profile, with "%DATA%" for the data folder.
struct StoreProfile {
    std::string Name;
    std::string VersionSuffix;
    std::string Settings;
    bool ByteOrderMark; // UTF-8
};

inline const std::vector<StoreProfile>& SourceStoreProfiles() {
    static const std::vector<StoreProfile> profiles = {
        {"Sunday", ".v7",
         "[Profile]\r\nName=Sunday\r\n  AppInstDataDir = "
         "%DATA%\r\n[Other]\r\nAppInstDataDir=/stays/as/it/is\r\n",
         false},
        {"Audio", ".v8", "[Profile]\nAppInstDataDir=%DATA%\n", false},
        {"Café Montag", ".v8", "[Profile]\nAppInstDataDir=%DATA%\n", false},
        {"Offering$1", ".v8", "[Profile]\nAppInstDataDir=%DATA%\n", false},
        {"Zürich", ".v8", "[Profile]\r\nAppInstDataDir=/nowhere/Zürich/\r\nTitle=Grüezi\r\n", true},
    };
    return profiles;
}

// The source computer's HOME is <root>/a/users/me, the target's <root>/b/users/me; both use
// <root>/tmp/ as the temporary folder.
class TransferFixture : public ::testing::Test {
  protected:
    TransferFixture()
        : FTemp(FRoot.MakeDir("tmp")), FSourceHome(FRoot.MakeDir("a/users/me")),
          FTargetHome(FRoot.MakeDir("b/users/me")), FHomeEnv("HOME", FSourceHome), FTmpEnv("TMPDIR", FTemp),
          FStateEnv("XDG_STATE_HOME", FState.Path()) {
        FRoot.MakeDir("b/users/Shared/Quillmark/Vesperan.v7");
        FRoot.MakeDir("b/users/Shared/Quillmark/Vesperan.v8");
        BuildSourceStore();
    }

    std::string SourceShared() const { return FRoot / "a/users/Shared/"; }
    std::string TargetShared() const { return FRoot / "b/users/Shared/"; }
    std::string SourceDataFolder(const std::string& profile) const {
        return SourceShared() + "Quillmark/Vesperan/" + profile + "/";
    }
    std::string TargetDataRoot() const { return TargetShared() + "Quillmark/Vesperan/"; }
    std::string TargetProfilesFolder(int32_t versionIndex) const {
        return TargetShared() + "Quillmark/Vesperan" + VSVersionFolderSuffixOf(versionIndex) + "/Profiles/";
    }
    std::string ArchivePath() const { return FRoot / "out/Profiles.vsprofile"; }

    void UseSource() const { ::setenv("HOME", FSourceHome.c_str(), 1); }
    void UseTarget() const { ::setenv("HOME", FTargetHome.c_str(), 1); }

    // The store of the source, as the program lists it, with sizes.
    TvxProfileList SourceProfiles() const {
        UseSource();
        TvxProfileList profiles = TvxProfilesMgr::GetProfilesList();
        for (const auto& profile : profiles)
            TvxProfilesMgr::CalculateProfileSize(*profile);
        return profiles;
    }

    void Export(bool includeResources, ProgressLog* log = nullptr,
                const std::atomic<bool>* cancel = nullptr) {
        ForceDirectories(ExtractFilePath(ArchivePath()));
        const TvxProfileList profiles = SourceProfiles();
        TvxProfileArchiver::CreateArchive(ArchivePath(), profiles, includeResources,
                                          log ? log->Callback() : TvxArchiveProgress(), cancel);
    }

    // Into version 3 of the target.
    void Import(const std::vector<int32_t>& indexes, ProgressLog* log = nullptr,
                const std::atomic<bool>* cancel = nullptr, const std::string& archive = "") {
        UseTarget();
        TvxProfileArchiver::ExtractArchive(archive.empty() ? ArchivePath() : archive, indexes, 3,
                                           log ? log->Callback() : TvxArchiveProgress(), cancel);
    }

    // Into version 3 of the target, the positions chosen in a listing with identity chosen, as the
    // window imports; tally follows the import also when it raises.
    void ImportChosen(const TvxArchiveIdentity& chosen, const std::vector<int32_t>& indexes,
                      TvxImportTally& tally, ProgressLog* log = nullptr,
                      const std::atomic<bool>* cancel = nullptr, const std::string& archive = "") {
        UseTarget();
        TvxProfileArchiver::ExtractArchive(archive.empty() ? ArchivePath() : archive, chosen, indexes, 3,
                                           log ? log->Callback() : TvxArchiveProgress(), cancel, tally);
    }

    bool TempIsEmpty() const { return ListingOf(FTemp).empty(); }
    // What the imports installed in the target's version 3, sorted.
    std::vector<std::string> SettingsFiles() const { return Sorted(ListingOf(TargetProfilesFolder(3))); }
    std::vector<std::string> DataFolders() const { return Sorted(ListingOf(TargetDataRoot())); }

    static std::vector<StoreFile> FilesOfProfile(const std::string& profile, bool includeResources) {
        std::vector<StoreFile> files;
        for (const StoreFile& file : SourceStoreFiles())
            if (file.Profile == profile && (includeResources || !file.Resource)) files.push_back(file);
        return files;
    }

    TempDir FRoot;
    // One user's part journal, whichever computer the test plays, apart from the trees tests compare.
    TempDir FState;
    std::string FTemp;
    std::string FSourceHome;
    std::string FTargetHome;
    ScopedEnv FHomeEnv;
    ScopedEnv FTmpEnv;
    ScopedEnv FStateEnv;

  private:
    void BuildSourceStore() const {
        for (const StoreProfile& profile : SourceStoreProfiles()) {
            std::string settings = profile.Settings;
            if (const size_t at = settings.find("%DATA%"); at != std::string::npos)
                settings.replace(at, 6, SourceDataFolder(profile.Name));
            WriteBinary(SourceShared() + "Quillmark/Vesperan" + profile.VersionSuffix + "/Profiles/" +
                            profile.Name + ".vsp",
                        profile.ByteOrderMark ? "\xEF\xBB\xBF" + settings : settings);
        }
        for (const StoreFile& file : SourceStoreFiles())
            WriteBinary(SourceDataFolder(file.Profile) + file.Path, file.Content);
        ForceDirectories(SourceDataFolder("Sunday") + "Empty");
    }
};

} // namespace vx::test
