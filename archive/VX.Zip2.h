#pragma once
// The archive object on the zip file: extraction by masks and compression of collected files, with the
// zip file's byte progress turned into an overall percentage.

#include "archive/System.Zip2.h"
#include "archive/VX.Zip.h"
#include "foundation/VX.FileList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

class TvxZip2 : public TvxZip {
  public:
    TvxZip2() = default;
    ~TvxZip2() override;

  protected:
    // An empty stream (a new archive) or one that holds a zip archive.
    bool OpenLow(TStream& stream) override;
    void CloseLow() override;
    void PrepareFolder(const std::string& folder) override;
    // Entries whose names would leave the base folder are passed over.
    void ExtractLow(const TvxFileMaskList& masks) override;
    void AddFilesLow(const std::string& fileMask, bool recursive, bool storeOnly) override;
    void CompressLow() override;
    bool IsValidLow(const std::string& fileName) override;

  private:
    // Every operation works on a zip file of its own, so that nothing of an earlier one (such as the
    // offset where entries are written) carries over.
    void RenewZipFile();
    void ResetProgress(uint64_t total);
    // The zip file's progress event: position is the byte position within the current file.
    void ZipProgress(const std::string& fileName, int64_t position);
    // Counts a finished entry as done, so that the percentage reaches 100 even for entries that
    // raised no event.
    void EntryDone(const std::string& fileName, uint64_t size);
    void ExtractEntry(int index, const TZipHeader& header);
    void CompressList(TvxFileList& list, bool storeAll);
    void AddEntry(const TvxFileListObject& item, bool storeAll);
    std::string ArchiveNameOf(const TvxFileListObject& item) const;
    bool InStoreDir(const std::string& path) const;

    std::unique_ptr<TZipFile> FZipFile;
    TStream* FStream = nullptr;
    TvxFileList FFilesToAdd;
    TvxFileList FFilesToStore;
    bool FAbort = false;
    uint64_t FProgress = 0;
    uint64_t FMaxProgress = 0;
    uint64_t FLastProgress = 0;
    int32_t FLastPercent = 0;
};

} // namespace vx
