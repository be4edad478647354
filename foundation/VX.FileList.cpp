/*
 * Collects files and folders that fit a wildcard path and an attribute filter, optionally through
 * sub-folders, into owned entries that keep the full name, the search record and the length of the
 * starting folder's path. Copying, moving and renaming walk the entries through
 * ForEachFileWithProgress, and deleting walks them backwards after a natural sort. Each reports
 * through the progress setters, which call FOnProgressChanged only when a value changes. Moving
 * and renaming empty the list afterwards; deleting keeps only the entries it could not remove.
 */
#include "foundation/VX.FileList.h"

#include <functional>

#include "foundation/VX.FileDirUtils.h"
#include "foundation/VX.StringUtils.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace vx {

namespace {

constexpr uint32_t kNotNormalBits = 0x37; // read-only, hidden, 4, directory, archive

// An any-file filter or one shared bit is enough; faNormal also takes an entry that has none of
// kNotNormalBits.
bool AttrFits(uint32_t entryAttr, uint32_t filter) {
    if ((filter & faAnyFile) == faAnyFile || (entryAttr & filter) != 0) return true;
    return (filter & faNormal) && (entryAttr & kNotNormalBits) == 0;
}

class TCaselessRegex {
  public:
    explicit TCaselessRegex(const std::string& pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        if (!FCode) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            throw EArgumentException(
                Format("%s at offset %zu", reinterpret_cast<const char*>(message), offset));
        }
        FMatch = pcre2_match_data_create_from_pattern(FCode, nullptr);
    }
    ~TCaselessRegex() {
        pcre2_match_data_free(FMatch);
        pcre2_code_free(FCode);
    }
    TCaselessRegex(const TCaselessRegex&) = delete;
    TCaselessRegex& operator=(const TCaselessRegex&) = delete;

    bool IsMatch(const std::string& subject) const {
        // Unanchored, so the pattern may match anywhere in the name; a negative answer, an error
        // as well as no match, counts as no match.
        return pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, FMatch,
                           nullptr) >= 0;
    }

  private:
    pcre2_code* FCode = nullptr;
    pcre2_match_data* FMatch = nullptr;
};

void CheckIndex(int index, int count) {
    if (index < 0 || index >= count) throw EListError(Format("List index out of bounds (%d)", index));
}

} // namespace

int32_t TvxFileList::AddSource(const std::string& wildPath, uint32_t attr, bool recursive) {
    return AddSourceLevel(wildPath, static_cast<uint32_t>(ExtractFilePath(wildPath).size()), attr, recursive);
}

int32_t TvxFileList::AddSourceLevel(const std::string& wildPath, uint32_t rootPathLen, uint32_t attr,
                                    bool recursive) {
    const std::string mask = ExtractFileName(wildPath);
    // A path ending in / has no mask: the folder itself is searched for, without its trailing /.
    const std::string searchPath = mask.empty() ? ExcludeTrailingPathDelimiter(wildPath) : wildPath;
    const std::string folder = ExtractFilePath(searchPath);
    const bool descend = recursive && !mask.empty();
    int32_t count = 0;

    if (recursive || mask.empty() || (attr & faDirectory)) {
        // Descending must reach every sub-folder, not only those whose names fit the mask.
        TvxFileSearch folders(descend ? folder + "*" : searchPath, attr | faDirectory);
        for (; folders.Found() && BelowLimit(count); folders.FindNext()) {
            if (!(folders.Attr() & faDirectory)) continue;
            if (AttrFits(folders.Attr(), attr)) {
                Add(folder + folders.Name(), folders, rootPathLen);
                ++count;
            }
            // Links to folders are not entered, so a link back to a parent cannot make the walk
            // endless.
            if (descend && !(folders.Attr() & faSymLink))
                count += AddSourceLevel(folder + folders.Name() + "/" + mask, rootPathLen, attr, recursive);
        }
    }

    // faArchive and faNormal widen the search so plain files are found; AttrFits then applies the
    // caller's filter.
    TvxFileSearch files(searchPath, attr | faArchive | faNormal);
    for (; files.Found() && BelowLimit(count); files.FindNext()) {
        // Folders are only ever added by the pass above.
        if ((files.Attr() & faDirectory) || !AttrFits(files.Attr(), attr)) continue;
        Add(folder + files.Name(), files, rootPathLen);
        ++count;
    }
    return count;
}

void TvxFileList::Add(const std::string& fullName, const TvxFileSearch& search, uint32_t rootPathLen) {
    auto item = std::make_unique<TvxFileListObject>();
    item->FullName = fullName;
    item->SearchRec = search.SearchRec();
    item->RootPathLen = rootPathLen;
    FFileList.push_back(std::move(item));
}

int TvxFileList::IndexOfFile(const std::string& fileName) const {
    for (int i = 0; i < Count(); ++i)
        if (FFileList[i]->FullName == fileName) return i;
    return -1;
}

int TvxFileList::IndexOfFileRegex(const std::string& pattern) const {
    // Compiled anew on each call; a bad pattern raises EArgumentException.
    const TCaselessRegex regex(pattern);
    for (int i = 0; i < Count(); ++i)
        if (regex.IsMatch(FFileList[i]->FullName)) return i;
    return -1;
}

void TvxFileList::Delete(int index) {
    CheckIndex(index, Count());
    FFileList.erase(FFileList.begin() + index);
}

void TvxFileList::Sort() {
    // A stable merge sort stays within bounds whatever the comparison answers.
    std::stable_sort(FFileList.begin(), FFileList.end(), [](const auto& left, const auto& right) {
        return CompareStringsNatural(left->FullName, right->FullName) < 0;
    });
}

TvxFileListObject& TvxFileList::Items(int index) const {
    CheckIndex(index, Count());
    return *FFileList[index];
}

void TvxFileList::SetItems(int index, std::unique_ptr<TvxFileListObject> item) {
    CheckIndex(index, Count());
    // Every index below Count holds an entry, which Items dereferences.
    if (!item) throw EArgumentException("A file list entry cannot be empty");
    FFileList[index] = std::move(item);
}

void TvxFileList::SetProgressFileName(const std::string& value) {
    if (FProgressFileName == value) return;
    FProgressFileName = value;
    DoProgressChanged();
}

void TvxFileList::SetProgressAltText(const std::string& value) {
    if (FProgressAltText == value) return;
    FProgressAltText = value;
    DoProgressChanged();
}

void TvxFileList::SetProgress(int32_t value) {
    if (FProgress == value) return;
    FProgress = value;
    DoProgressChanged();
}

void TvxFileList::DoProgressChanged() {
    if (FOnProgressChanged) FOnProgressChanged(FProgressFileName, FProgressAltText, FProgress);
}

// Can fire the callback up to three times, once per value that changed.
void TvxFileList::ResetProgress() {
    SetProgressFileName("");
    SetProgressAltText("");
    SetProgress(0);
}

void TvxFileList::ReportEntryDone(int index, int count) {
    // Index 0 of 4 gives 25, index 3 of 4 gives 100; index 0 of 3 truncates to 33.
    SetProgress(static_cast<int32_t>(static_cast<double>(index + 1) / count * 100));
}

std::string TvxFileList::PrepareTarget(const TvxFileListObject& item, const std::string& destPath) const {
    const std::string target = IncludeTrailingPathDelimiter(destPath) + item.RelativeName();
    ForceDirectories(ExtractFilePath(target));
    // A file or link in the way is removed, as FileCopy refuses an existing dest.
    if (PathExists(target, false) && !DirectoryExists(target, false)) {
        // A link is removed itself; its target's permissions are not ours to change.
        if (!IsSymbolicLink(target)) FileSetAttributes(target, faNormal);
        DeleteFile(target);
    }
    return target;
}

void TvxFileList::ForEachFileWithProgress(const std::function<void(const TvxFileListObject&)>& action,
                                          bool finishOnFailure) {
    ResetProgress();
    try {
        for (int i = 0; i < Count(); ++i) {
            // A copy of the entry, so it stays valid whatever action does to the list.
            const TvxFileListObject item = *FFileList[i];
            if (item.SearchRec.Attr & faDirectory) continue;
            SetProgressFileName(item.FullName);
            action(item);
            ReportEntryDone(i, Count());
        }
    } catch (...) {
        // Moves and renames report 100 on failure; a copy leaves progress where it stopped.
        if (finishOnFailure) SetProgress(100);
        throw;
    }
    SetProgress(100);
}

void TvxFileList::CopyFilesTo(const std::string& destPath) {
    ForEachFileWithProgress(
        [&](const TvxFileListObject& item) { FileCopy(item.FullName, PrepareTarget(item, destPath)); },
        false);
}

void TvxFileList::MoveFilesTo(const std::string& destPath) {
    ForEachFileWithProgress(
        [&](const TvxFileListObject& item) { FileMove(item.FullName, PrepareTarget(item, destPath)); }, true);
    // Reached only when no entry raised an exception; the list is emptied because its names have
    // moved.
    Clear();
}

void TvxFileList::RenameFilesTo(const std::string& newExt) {
    ForEachFileWithProgress(
        [&](const TvxFileListObject& item) {
            // newExt brings its own dot: b.txt with .bak becomes b.bak.
            FileMove(item.FullName, RemoveFileExt(item.FullName) + newExt);
        },
        true);
    Clear();
}

void TvxFileList::DeleteAllFiles() {
    Sort();
    ResetProgress();
    const int count = Count();
    try {
        // Last to first in natural order: what lies inside a folder goes before the folder.
        for (int i = count - 1; i >= 0 && !FCancelled; --i) {
            // The progress callback runs inside the loop, so the list may be shorter than when
            // counting began; such indices are passed over.
            if (i >= Count()) continue;
            const std::string fullName = FFileList[i]->FullName;
            const uint32_t attr = FFileList[i]->SearchRec.Attr;
            SetProgressFileName(fullName);
            bool removed = false;
            if (attr & faDirectory) {
                removed = RemoveDir(fullName);
            } else {
                if (attr & faReadOnly) FileSetAttributes(fullName, faNormal);
                removed = DeleteFile(fullName);
            }
            // Only removed entries leave the list, so what stays is what could not be removed.
            if (removed && i < Count()) FFileList.erase(FFileList.begin() + i);
            // With count 4, i = 3 gives 0 and i = 0 gives 75; the final call brings 100.
            SetProgress(static_cast<int32_t>((1 - static_cast<double>(i + 1) / count) * 100));
        }
    } catch (...) {
        SetProgress(100);
        throw;
    }
    SetProgress(100);
}

} // namespace vx
