#pragma once
// Lists of files (and, on request, folders) gathered from wildcard paths, with bulk copy, move, rename
// and delete operations that report progress.

#include "foundation/VX.FileSearch.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TvxFileListObject {
  public:
    // The folder searched with a trailing "/", then the entry's name.
    std::string FullName;
    TvxSearchRec SearchRec;
    // Length of the root folder part of FullName: what follows it is the path relative to that root.
    uint32_t RootPathLen = 0;
    uint32_t Hash = 0;

    std::string RelativeName() const {
        return RootPathLen < FullName.size() ? FullName.substr(RootPathLen) : "";
    }
};

using TvxFileListProgressEvent =
    std::function<void(const std::string& fileName, const std::string& altText, int32_t progress)>;

class TvxFileList {
  public:
    TvxFileList() = default;
    virtual ~TvxFileList() = default;
    TvxFileList(const TvxFileList&) = delete;
    TvxFileList& operator=(const TvxFileList&) = delete;

    // wildPath is a folder, "/" and a mask; answers how many entries were added. Recursion goes through
    // every real sub-folder (never through a link); sub-folders themselves are added when attr admits
    // folders. A wildPath ending in "/" stands for that folder itself.
    int32_t AddSource(const std::string& wildPath, uint32_t attr, bool recursive);
    // Exact comparison of FullName (file names are case-sensitive here); -1 when none.
    int IndexOfFile(const std::string& fileName) const;
    // First entry whose FullName matches the regular expression anywhere, letter case ignored; -1 when
    // none. An invalid pattern raises EArgumentException.
    int IndexOfFileRegex(const std::string& pattern) const;
    void Delete(int index);
    void Clear() { FFileList.clear(); }
    // Natural order of FullName.
    void Sort();
    // Indexes outside 0..Count-1 raise EListError.
    TvxFileListObject& Items(int index) const;
    void SetItems(int index, std::unique_ptr<TvxFileListObject> item);
    int Count() const { return static_cast<int>(FFileList.size()); }

    // Copy every file to destPath keeping its path relative to its root, replacing existing files.
    void CopyFilesTo(const std::string& destPath);
    // As CopyFilesTo but moving; the list is empty afterwards.
    void MoveFilesTo(const std::string& destPath);
    // Gives every file the extension newExt (with its "."); the list is empty afterwards.
    void RenameFilesTo(const std::string& newExt);
    // Deletes files and folders from the last in natural order to the first while not cancelled; what
    // was removed leaves the list.
    void DeleteAllFiles();

    // The most entries one AddSource call adds; -1 means no limit.
    int32_t Limit() const { return FLimit; }
    void SetLimit(int32_t value) { FLimit = value; }
    const std::string& ProgressFileName() const { return FProgressFileName; }
    void SetProgressFileName(const std::string& value);
    const std::string& ProgressAltText() const { return FProgressAltText; }
    void SetProgressAltText(const std::string& value);
    int32_t Progress() const { return FProgress; }
    void SetProgress(int32_t value);
    // May be set from another thread to stop DeleteAllFiles.
    bool Cancelled() const { return FCancelled; }
    void SetCancelled(bool value) { FCancelled = value; }
    const TvxFileListProgressEvent& OnProgressChanged() const { return FOnProgressChanged; }
    void SetOnProgressChanged(TvxFileListProgressEvent handler) { FOnProgressChanged = std::move(handler); }

  protected:
    virtual void DoProgressChanged();

  private:
    int32_t AddSourceLevel(const std::string& wildPath, uint32_t rootPathLen, uint32_t attr, bool recursive);
    bool BelowLimit(int32_t count) const { return FLimit == -1 || count < FLimit; }
    void Add(const std::string& fullName, const TvxFileSearch& search, uint32_t rootPathLen);
    void ResetProgress();
    void ReportEntryDone(int index, int count);
    // Acts on each file (folders are passed over) with progress; with finishOnFailure progress still
    // reaches 100 when an action raises.
    void ForEachFileWithProgress(const std::function<void(const TvxFileListObject&)>& action,
                                 bool finishOnFailure);
    // Target of an entry under destPath, with its folders made and an existing file there removed.
    std::string PrepareTarget(const TvxFileListObject& item, const std::string& destPath) const;

    std::vector<std::unique_ptr<TvxFileListObject>> FFileList;
    std::atomic<bool> FCancelled{false};
    int32_t FLimit = -1;
    std::string FProgressFileName;
    std::string FProgressAltText;
    int32_t FProgress = 0;
    TvxFileListProgressEvent FOnProgressChanged;
};

} // namespace vx
