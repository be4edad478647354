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
    bool OpenLow(TStream& Stream) override;
    void CloseLow() override;
    void PrepareFolder(const std::string& Folder) override;
    // Entries whose names would leave the base folder are passed over.
    void ExtractLow(const TvxFileMaskList& Masks) override;
    void AddFilesLow(const std::string& FileMask, bool Recursive, bool StoreOnly) override;
    void CompressLow() override;
    bool IsValidLow(const std::string& FileName) override;

  private:
    // Every operation works on a zip file of its own, so that nothing of an earlier one (such as the
    // offset where entries are written) carries over.
    void RenewZipFile();
    void ResetProgress(uint64_t Total);
    // The zip file's progress event: Position is the byte position within the current file.
    void ZipProgress(const std::string& FileName, int64_t Position);
    // Counts a finished entry as done, so that the percentage reaches 100 even for entries that
    // raised no event.
    void EntryDone(const std::string& FileName, uint64_t Size);
    void ExtractEntry(int Index, const TZipHeader& Header);
    void CompressList(TvxFileList& List, bool StoreAll);
    void AddEntry(const TvxFileListObject& Item, bool StoreAll);
    std::string ArchiveNameOf(const TvxFileListObject& Item) const;
    bool InStoreDir(const std::string& Path) const;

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
