#pragma once
// Vesperan's profile store: where each installed version keeps its profiles, the profiles themselves
// and their sizes, and the disk questions asked before a transfer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TStringList;

// Version indexes run from 0 to 3; callers pass nothing else.
inline constexpr int32_t VSVersionCount = 4;
std::string VSVersionFolderSuffixOf(int32_t versionIndex);
std::string VSVersionPrettyOf(int32_t versionIndex);

class TvxProfile {
  public:
    // Reads the data folder from the settings file (empty when the file or the key is missing).
    TvxProfile(int32_t versionIndex, std::string profileName, std::string vspPath);
    TvxProfile(int32_t versionIndex, std::string profileName, std::string vspPath,
               std::string appInstDataDir);

    int32_t VSVersionIndex() const { return FVSVersionIndex; }
    const std::string& ProfileName() const { return FProfileName; }
    const std::string& VSPPath() const { return FVSPPath; }
    const std::string& AppInstDataDir() const { return FAppInstDataDir; }
    std::string VSVersionFolderSuffix() const { return VSVersionFolderSuffixOf(FVSVersionIndex); }
    std::string VSVersionPretty() const { return VSVersionPrettyOf(FVSVersionIndex); }

    // -1 until computed. The size thread writes these while the main thread reads them.
    int64_t TotalSizeBytes() const { return FTotalSizeBytes.load(std::memory_order_relaxed); }
    void SetTotalSizeBytes(int64_t value) { FTotalSizeBytes.store(value, std::memory_order_relaxed); }
    int64_t ResourcesSizeBytes() const { return FResourcesSizeBytes.load(std::memory_order_relaxed); }
    void SetResourcesSizeBytes(int64_t value) { FResourcesSizeBytes.store(value, std::memory_order_relaxed); }

  private:
    int32_t FVSVersionIndex;
    std::string FProfileName;
    std::string FVSPPath;
    std::string FAppInstDataDir;
    std::atomic<int64_t> FTotalSizeBytes{-1};
    std::atomic<int64_t> FResourcesSizeBytes{0};
};

// Shared so that a background size computation can outlive the list it was given.
using TvxProfileList = std::vector<std::shared_ptr<TvxProfile>>;

class TvxProfilesMgr {
  public:
    TvxProfilesMgr() = delete;

    // Decimal texts of the indexes whose data root is a folder, ascending.
    static std::vector<std::string> GetInstalledVersions();
    // The profiles of versions 0 to 3, in that order.
    static TvxProfileList GetProfilesList();
    // Every settings file found below a folder, its data folder taken as its name + " Data" beside it.
    static TvxProfileList GetProfilesList(const std::string& directory, int32_t depthLimit = -1);
    static TvxProfileList GetProfilesList(const std::string& directory, int32_t depthLimit,
                                          const std::atomic<bool>* cancel);

    static std::string DirectoryForVersionIndex(int32_t versionIndex);
    static std::string RootDirectoryForVersionIndex(int32_t versionIndex);
    // Where imported profiles get their data folders, for every version.
    static std::string ImportedDataRoot();
    static std::string TrailingSlash(const std::string& text);
    // Errors of the listing itself propagate; entries that cannot be read are passed over.
    static void CalculateProfileSize(TvxProfile& profile);
};

void ProfilesForVersion(int32_t versionIndex, TvxProfileList& list);
void FindProfileFiles(const std::string& mask, TStringList& names);

std::string FormatSize(int64_t bytes);
// Free bytes on the volume holding path (or its nearest existing ancestor); -1 on failure.
int64_t GetFreeSpace(const std::string& path);
// "FAT32", "exFAT", another type name, or "" on failure.
std::string GetFileSystemName(const std::string& path);
// The names statfs types are reported under, and how a type name is shown.
std::string FileSystemTypeName(uint64_t statfsType);
std::string DisplayFileSystemName(const std::string& typeName);

} // namespace vx
