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

// Called on the worker thread; the receiver forwards to the main thread itself. Sender is always null.
using TvxArchiveProgress =
    std::function<void(void* Sender, const std::string& StatusText, int32_t PercentComplete)>;

// Maps the zip engine's progress into a percent range of the archive progress.
class TProgressBridge {
  public:
    TProgressBridge(TvxArchiveProgress archiveProgress, const std::atomic<bool>* cancelPtr,
                    int32_t basePercent, int32_t rangePercent, std::string statusPrefix,
                    int64_t totalBytes = 0);

    // While a file is read into the archive.
    void OnZipProgress(void* Sender, const std::string& FileName, const TZipHeader& Header, int64_t Position);
    // The wrapper's overall percent with the current entry; answers the cancel flag through Abort.
    void OnZipFileProgress(void* Sender, const std::string& FileName, int32_t Progress, bool& Abort);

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

class TvxProfileArchiver {
  public:
    TvxProfileArchiver() = delete;

    static void CreateArchive(const std::string& DestPath, const TvxProfileList& Profiles,
                              bool IncludeResources, const TvxArchiveProgress& OnProgress,
                              const std::atomic<bool>* Cancel);
    static std::unique_ptr<TvxProfileManifest> ReadArchiveManifest(const std::string& ArchivePath);
    // What the central directory says the profiles hold, whatever the manifest claims.
    static TvxDeclaredProfileBytes ReadDeclaredProfileBytes(const std::string& ArchivePath);
    static void ExtractArchive(const std::string& ArchivePath, const std::vector<int32_t>& SelectedIndices,
                               int32_t TargetVersionIndex, const TvxArchiveProgress& OnProgress,
                               const std::atomic<bool>* Cancel);
};

// Adds every file below Folder as ArchivePrefix + its relative path; Added grows by the listed sizes.
void AddFolderToZip(TZipFile& Zip, const std::string& Folder, const std::string& ArchivePrefix,
                    bool IncludeResources, const std::atomic<bool>* Cancel, int64_t& Added);
// Copies in 1 MiB blocks into a file that takes Dest's place only when complete (TvxPartFile); a
// cancel, a failure or a kill leaves Dest as it was. Answers whether Dest was written.
bool CopyFileWithProgress(const std::string& Source, const std::string& Dest,
                          const TvxArchiveProgress& OnProgress, const std::atomic<bool>* Cancel,
                          int32_t BasePercent, int32_t RangePercent);
// Path, or Path with "_1" appended (or its number raised) until no folder of that name exists.
std::string UniqueFolderName(const std::string& Path);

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
// (key and section in any letter case, as the store reads them) pointed at DataDir.
void RewriteAppInstDataDir(const std::string& SourceFile, const std::string& DestFile,
                           const std::string& DataDir);
bool IsMediaPath(const std::string& ArchiveName);

} // namespace vx
