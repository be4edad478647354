#pragma once
// The transfer itself: writing a ".vsprofile" archive from profiles and installing profiles from one,
// with progress, cancellation and clean-up of everything temporary.

#include "archive/VX.ProfileManifest.h"
#include "archive/VX.ProfileTransferUtils.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx {

class TZipFile;
struct TZipHeader;

// Called on the worker thread; the receiver forwards to the main thread itself. sender is always null.
using TvxArchiveProgress =
    std::function<void(void* sender, const std::string& statusText, int32_t percentComplete)>;

// Maps the zip engine's progress into a percent range of the archive progress.
class TProgressBridge {
  public:
    TProgressBridge(TvxArchiveProgress archiveProgress, const std::atomic<bool>* cancelPtr,
                    int32_t basePercent, int32_t rangePercent, std::string statusPrefix,
                    int64_t totalBytes = 0);

    // While a file is read into the archive.
    void OnZipProgress(void* sender, const std::string& fileName, const TZipHeader& header, int64_t position);
    // The wrapper's overall percent with the current entry; answers the cancel flag through abort.
    void OnZipFileProgress(void* sender, const std::string& fileName, int32_t progress, bool& abort);

  private:
    TvxArchiveProgress FArchiveProgress;
    const std::atomic<bool>* FCancelPtr;
    int32_t FBasePercent;
    int32_t FRangePercent;
    std::string FStatusPrefix;
    int64_t FTotalBytes;
    int64_t FBytesDone = 0;
    int64_t FLastFilePosition = 0;
    std::string FLastFileName;
};

// The uncompressed bytes the central directory declares below each "profiles/<name>/" folder, by name.
using TvxDeclaredProfileBytes = std::unordered_map<std::string, int64_t>;

// What choosing an archive reads of it, in one pass.
struct TvxArchiveListing {
    std::unique_ptr<TvxProfileManifest> Manifest;
    // What the central directory says the profiles hold, whatever the manifest claims.
    TvxDeclaredProfileBytes DeclaredBytes;
};

class TvxProfileArchiver {
  public:
    TvxProfileArchiver() = delete;

    static void CreateArchive(const std::string& destPath, const TvxProfileList& profiles,
                              bool includeResources, const TvxArchiveProgress& onProgress,
                              const std::atomic<bool>* cancel);
    static std::unique_ptr<TvxProfileManifest> ReadArchiveManifest(const std::string& archivePath);
    static TvxArchiveListing ReadArchiveListing(const std::string& archivePath);
    static void ExtractArchive(const std::string& archivePath, const std::vector<int32_t>& selectedIndices,
                               int32_t targetVersionIndex, const TvxArchiveProgress& onProgress,
                               const std::atomic<bool>* cancel);
};

// What exporting the profile adds to an archive: 0 while its size is unknown, its media only when
// included.
int64_t ExportBytesOf(const TvxProfile& profile, bool includeResources);
// Adds every file below folder as archivePrefix + its relative path; added grows by the listed sizes.
void AddFolderToZip(TZipFile& zip, const std::string& folder, const std::string& archivePrefix,
                    bool includeResources, const std::atomic<bool>* cancel, int64_t& added);
// Copies in 1 MiB blocks into a file that takes dest's place only when complete (TvxPartFile); a
// cancel, a failure or a kill leaves dest as it was. Answers whether dest was written.
bool CopyFileWithProgress(const std::string& source, const std::string& dest,
                          const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel,
                          int32_t basePercent, int32_t rangePercent);
// path, or path with "_1" appended (or its number raised) until no folder of that name exists.
std::string UniqueFolderName(const std::string& path);

// Hands out the first free name of a row such as Sunday, Sunday_1, Sunday_2. It remembers the last name
// it gave for each start and goes on from there, so asking n times for one name costs about n checks.
class TUniqueNameRow {
  public:
    using TIsTaken = std::function<bool(const std::string& name)>;
    explicit TUniqueNameRow(TIsTaken isTaken);
    std::string Next(const std::string& start);

  private:
    TIsTaken FIsTaken;
    std::unordered_map<std::string, std::string> FLastGiven;
};
// Copies a settings file in the encoding it came in, every data-folder line of its section "Profile"
// (key and section in any letter case, as the store reads them) pointed at dataDir.
void RewriteAppInstDataDir(const std::string& sourceFile, const std::string& destFile,
                           const std::string& dataDir);
bool IsMediaPath(const std::string& archiveName);

} // namespace vx
