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
#include <string_view>
#include <unordered_map>
#include <utility>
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

// What tells an archive as a listing read it from the same file rewritten since: its manifest's bytes
// and the sizes its central directory declares. Positions chosen in a listing name the same profiles
// in every archive of the same identity.
struct TvxArchiveIdentity {
    uint64_t ManifestHash = 0;
    int64_t ManifestSize = 0;
    // What the central directory says the profiles hold, whatever the manifest claims.
    TvxDeclaredProfileBytes DeclaredBytes;

    bool operator==(const TvxArchiveIdentity&) const = default;
};

// What choosing an archive reads of it, in one pass.
struct TvxArchiveListing {
    std::unique_ptr<TvxProfileManifest> Manifest;
    TvxArchiveIdentity Identity;
};

// How far an import got, kept up to date while it runs, so that it tells the truth after a cancel or a
// failure too.
struct TvxImportTally {
    // The chosen profiles the import installs (the positions within the manifest); 0 until the archive
    // has been read and extracted.
    size_t Asked = 0;
    // Installed whole, settings file and data folder; these stay after a cancel or a failure.
    size_t Installed = 0;
    // Every profile asked for is installed: the import is done, whatever the cancel flag says since.
    bool Finished = false;
};

// How far an export got, kept up to date while it runs, so that a cancel that comes when the archive is
// already in place is not taken for one that stopped it.
struct TvxExportTally {
    // The profiles given whose settings file was gone when the export began (deleted since the list
    // was read): left out of the archive, whose import would refuse them.
    std::vector<std::string> LeftOut;
    // The archive is in place at its destination: the export is done, whatever the cancel flag says since.
    bool Finished = false;
};

// The refusal of an import whose archive is no longer the one its profiles were chosen in.
inline constexpr const char* ArchiveChangedText =
    "The archive has changed since it was chosen. Choose it again.";

class TvxProfileArchiver {
  public:
    TvxProfileArchiver() = delete;

    static void CreateArchive(const std::string& destPath, const TvxProfileList& profiles,
                              bool includeResources, const TvxArchiveProgress& onProgress,
                              const std::atomic<bool>* cancel);
    // The same, tally following the export. A profile whose settings file is gone is left out; when
    // every profile given is gone, nothing is written and the export is refused, naming them.
    static void CreateArchive(const std::string& destPath, const TvxProfileList& profiles,
                              bool includeResources, const TvxArchiveProgress& onProgress,
                              const std::atomic<bool>* cancel, TvxExportTally& tally);
    static std::unique_ptr<TvxProfileManifest> ReadArchiveManifest(const std::string& archivePath);
    static TvxArchiveListing ReadArchiveListing(const std::string& archivePath);
    // Installs the profiles at selectedIndices of the manifest as the archive holds it when the import
    // reads it; only their entries are extracted. A chosen profile whose name cannot be one folder's
    // name, or whose settings file the archive lacks, refuses the import, by name, before anything is
    // written.
    static void ExtractArchive(const std::string& archivePath, const std::vector<int32_t>& selectedIndices,
                               int32_t targetVersionIndex, const TvxArchiveProgress& onProgress,
                               const std::atomic<bool>* cancel);
    // The same for positions chosen in a listing of identity chosen: an archive of another identity by
    // now is refused with ArchiveChangedText before anything is written. tally follows the import.
    static void ExtractArchive(const std::string& archivePath, const TvxArchiveIdentity& chosen,
                               const std::vector<int32_t>& selectedIndices, int32_t targetVersionIndex,
                               const TvxArchiveProgress& onProgress, const std::atomic<bool>* cancel,
                               TvxImportTally& tally);
};

// The size of a listed profile wherever it is shown, summed or checked: the larger of the manifest's
// size and what the central directory declares below its folder, so that neither can understate what
// the import writes.
int64_t ImportBytesOf(const TvxProfileManifestEntry& entry, const TvxArchiveIdentity& archive);
// The sum of ImportBytesOf over the entries at these positions, each as often as it is given; others
// are passed over.
int64_t ImportBytesOf(const TvxProfileManifest& manifest, const TvxArchiveIdentity& archive,
                      const std::vector<int32_t>& indexes);
// What importing the entries at these positions (others are passed over) needs on the temporary drive,
// which takes their extracted entries, and on the data root's drive, which takes the installed
// profiles: on each the sum of their ImportBytesOf.
TvxSpaceNeeds ImportSpaceNeeds(const TvxProfileManifest& manifest, const TvxArchiveIdentity& archive,
                               const std::vector<int32_t>& indexes);

// What exporting size bytes to destination needs: the archive is built on the temporary drive, then
// copied to the destination's.
TvxSpaceNeeds ExportSpaceNeeds(const std::string& destination, int64_t size);
// The two parts of a message that go before and after the names it gives.
using TvxTextAroundNames = std::pair<std::string_view, std::string_view>;
// A message about names, in one's parts for one name and in several's for more, the names as messages
// list them: "A", "B", "C", "D", "E" and 2 more (a control character shown as U+FFFD).
std::string TextNaming(const std::vector<std::string>& names, const TvxTextAroundNames& one,
                       const TvxTextAroundNames& several);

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
