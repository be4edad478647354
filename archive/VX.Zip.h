#pragma once
// The archive object: opens an archive file or stream, extracts the entries that match wildcard masks
// into a base folder, or writes collected files into the archive, reporting an overall percentage that
// the receiver may answer with an abort.

#include "runtime/Streams.h"
#include "runtime/StringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

class TvxZip;
class TZipFile;

// progress is the whole-number percentage of the bytes of the current operation; a receiver that sets
// abort stops the operation after the current entry.
using TvxZipProgress = std::function<void(TvxZip* sender, int32_t progress, bool& abort)>;
using TvxZipFileProgress =
    std::function<void(TvxZip* sender, const std::string& fileName, int32_t progress, bool& abort)>;
// Given the archive's zip file once its entries are listed and before any is extracted, in the pass
// that extracts them; what it raises ends the extraction with nothing written.
using TvxZipBeforeExtract = std::function<void(const TZipFile& zip)>;

class IvxZip {
  public:
    virtual ~IvxZip() = default;

    virtual bool Active() const = 0;
    virtual const std::string& FileName() const = 0;
    virtual void SetFileName(const std::string& value) = 0;
    virtual const std::string& BaseDir() const = 0;
    virtual void SetBaseDir(const std::string& folder) = 0;
    virtual const TvxZipProgress& OnProgress() const = 0;
    virtual void SetOnProgress(TvxZipProgress value) = 0;

    // Each Open answers False, and leaves the object closed, when the archive cannot be opened.
    virtual bool Open(const std::string& fileName, uint32_t mode = fmOpenRead) = 0;
    // The stream stays the caller's and must outlive the open archive.
    virtual bool Open(TStream& stream) = 0;
    // Opens FileName() with a file-stream mode (fmOpenRead, fmCreate ...).
    virtual bool Open(uint32_t mode) = 0;
    virtual void Close() = 0;

    // Masks gathered for ExtractFiles(); dropped by it and by Close.
    virtual void AddExtractFileMask(const std::string& fileMask) = 0;
    virtual void ExtractFiles() = 0;
    // fileMask holds masks separated by ":"; letter case is ignored.
    virtual void ExtractFiles(const std::string& fileMask) = 0;
    // fileMask is relative to BaseDir(); storeOnly files are written without compression.
    virtual void AddFiles(const std::string& fileMask, bool storeOnly) = 0;
    virtual void AddFilesRecursive(const std::string& fileMask, bool storeOnly) = 0;
    // Writes the collected files into the archive, replacing what it held.
    virtual void CompressFiles() = 0;
};

// "*" runs over any characters ("/" included), "?" is one character; "*" or "*.*" alone matches any
// non-empty text and an empty text matches only an empty pattern. Characters are compared exactly.
bool ZipWildcardMatch(std::string_view text, std::string_view pattern);
// Matches an entry name against one mask, ignoring the case of the letters A to Z. A mask with a
// folder part needs the name's folder part to match it; the name parts must match in any case.
bool ZipEntryMatchesMask(std::string_view entryName, std::string_view mask);

// The masks of one mask text: split at every ":", each part trimmed and lower-cased (A to Z). An empty
// text gives no mask and a text ending in ":" no empty last mask.
class TvxFileMaskList : public TStringList {
  public:
    explicit TvxFileMaskList(std::string_view fileMask);
    // Whether the entry name matches at least one of the masks.
    bool Matches(std::string_view entryName) const;
};

class TvxZip : public IvxZip {
  public:
    // A new archive object of the zip implementation.
    static std::shared_ptr<TvxZip> Create();
    // Whether the file holds a zip archive.
    static bool IsValid(const std::string& fileName);

    ~TvxZip() override;
    TvxZip(const TvxZip&) = delete;
    TvxZip& operator=(const TvxZip&) = delete;

    bool Active() const override { return FStream != nullptr; }
    const std::string& FileName() const override { return FFileName; }
    void SetFileName(const std::string& value) override { FFileName = value; }
    const std::string& BaseDir() const override { return FBaseDir; }
    // While open, the folder is created with its missing parents.
    void SetBaseDir(const std::string& folder) override;
    const TvxZipProgress& OnProgress() const override { return FOnProgress; }
    void SetOnProgress(TvxZipProgress value) override { FOnProgress = std::move(value); }
    // Called before OnProgress, with the file being read or written.
    const TvxZipFileProgress& OnFileProgress() const { return FOnFileProgress; }
    void SetOnFileProgress(TvxZipFileProgress value) { FOnFileProgress = std::move(value); }
    const TvxZipBeforeExtract& OnBeforeExtract() const { return FOnBeforeExtract; }
    void SetOnBeforeExtract(TvxZipBeforeExtract value) { FOnBeforeExtract = std::move(value); }
    // Folder names (compared with case) whose files CompressFiles stores without compression.
    TStringList& StoreDirNames() { return FStoreDirNames; }
    const TStringList& StoreDirNames() const { return FStoreDirNames; }

    bool Open(const std::string& fileName, uint32_t mode = fmOpenRead) override;
    bool Open(TStream& stream) override;
    bool Open(uint32_t mode) override;
    void Close() override;

    void AddExtractFileMask(const std::string& fileMask) override;
    void ExtractFiles() override;
    void ExtractFiles(const std::string& fileMask) override;
    void AddFiles(const std::string& fileMask, bool storeOnly) override;
    void AddFilesRecursive(const std::string& fileMask, bool storeOnly) override;
    void CompressFiles() override;

  protected:
    TvxZip() = default;

    // Answers whether the stream is taken as the archive; keeps nothing when it is not.
    virtual bool OpenLow(TStream& stream) = 0;
    virtual void CloseLow() = 0;
    virtual void PrepareFolder(const std::string& folder) = 0;
    virtual void ExtractLow(const TvxFileMaskList& masks) = 0;
    virtual void AddFilesLow(const std::string& fileMask, bool recursive, bool storeOnly) = 0;
    virtual void CompressLow() = 0;
    virtual bool IsValidLow(const std::string& fileName) = 0;

    // Calls OnFileProgress, then OnProgress, each when assigned.
    void DoProgress(const std::string& fileName, int32_t percent, bool& abort);

  private:
    bool OpenStream(TStream& stream);

    TStream* FStream = nullptr;
    // Set when the stream was opened here from FFileName.
    std::unique_ptr<TStream> FOwnedStream;
    std::string FFileName;
    std::string FBaseDir;
    std::string FExtractFileMask;
    TvxZipProgress FOnProgress;
    TvxZipFileProgress FOnFileProgress;
    TvxZipBeforeExtract FOnBeforeExtract;
    TStringList FStoreDirNames;
};

} // namespace vx
