#pragma once
// Vesperan's profile store: where each installed version keeps its profiles, the profiles themselves
// and their sizes, and the disk questions asked before a transfer.

#include <atomic>
#include <cstdint>
#include <functional>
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

// Sizes are never negative: only the top can be passed.
int64_t SaturatingAdd(int64_t a, int64_t b);
// Whether a volume with freeSpace bytes free cannot take size bytes; a failed query (-1) passes.
bool HasTooLittleSpace(int64_t freeSpace, int64_t size);
// "Not enough space on the " + drive + " drive." with what is required, what is free and where.
std::string NotEnoughSpaceText(const std::string& drive, int64_t required, int64_t available,
                               const std::string& location);
// Parts of one message are separated by a blank line.
void AppendMessagePart(std::string& message, const std::string& part);

// What a transfer writes on one drive: the drive as the messages name it ("temporary", "destination"),
// the folder whose volume is asked, and the bytes.
struct TvxSpaceNeed {
    std::string Drive;
    std::string Location;
    int64_t Bytes = 0;
};
using TvxSpaceNeeds = std::vector<TvxSpaceNeed>;
// Free bytes on the volume holding path; -1 when the query failed.
using TvxFreeSpaceQuery = std::function<int64_t(const std::string& path)>;
// The "Not enough space" text of each need that freeSpace says its volume cannot take, in the order
// of the needs, as one message; empty when every need fits.
std::string SpaceProblems(const TvxSpaceNeeds& needs, const TvxFreeSpaceQuery& freeSpace);

} // namespace vx
