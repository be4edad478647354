/*
 * Lists a folder tree through POSIX directory descriptors. WalkFiles adds a trailing delimiter and
 * hands off to WalkFolder, which reports each non-folder entry of one folder through ReportEntry
 * and then recurses into the sub-folders it collected. An entry's type comes from readdir's d_type
 * when that says DT_DIR, and otherwise from fstatat relative to the open directory without
 * following links, so a link to a folder is reported by neither path. ForEachFolderEntry and
 * TFolderEntry serve one level at a time. A TFolderEntry holds the directory descriptor and the
 * dirent's name pointer, so it is usable only during its onEntry call.
 */
#include "runtime/DirectoryWalk.h"

#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

bool IsDotEntry(const char* name) {
    // Matches exactly "." and ".."; names such as ".hidden" or "..x" fail this test, so hidden
    // entries are still reported.
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Reports one entry that is not a folder; a link to a folder is left out.
void ReportEntry(int dirFd, const std::string& path, const char* name, const struct stat& info,
                 const TWalkFileEvent& onFile) {
    if (!S_ISLNK(info.st_mode)) {
        onFile(path, static_cast<int64_t>(info.st_size));
        return;
    }
    struct stat target;
    // Flags 0 follows the link; a dangling link or one that cannot be resolved is reported with
    // size -1.
    if (::fstatat(dirFd, name, &target, 0) != 0) {
        onFile(path, -1);
        return;
    }
    if (!S_ISDIR(target.st_mode)) onFile(path, static_cast<int64_t>(target.st_size));
}

// The folder's descriptor is closed before its sub-folders are walked, so deep trees need one at a time.
void WalkFolder(const std::string& folder, const TWalkFileEvent& onFile, bool top) {
    // O_DIRECTORY makes opening something that is not a folder fail; below the top such a failure
    // is simply skipped.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        if (top)
            throw EInOutError(
                Format("Cannot list \"%s\". %s", folder.c_str(), SysErrorMessage(errno).c_str()));
        return;
    }
    // On success fdopendir takes over dirFd and closedir closes it later; on failure it is still
    // ours and must be closed by hand.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        if (top) throw EInOutError(Format("Cannot list \"%s\".", folder.c_str()));
        return;
    }
    std::vector<std::string> subFolders;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsDotEntry(entry->d_name)) continue;
        // A DT_DIR answer is taken without a stat; every other type, including DT_UNKNOWN and
        // DT_LNK, is checked with fstatat.
        if (entry->d_type == DT_DIR) {
            subFolders.emplace_back(entry->d_name);
            continue;
        }
        struct stat info;
        // AT_SYMLINK_NOFOLLOW examines the link itself, so a link to a folder is not S_ISDIR here
        // and goes to ReportEntry, which drops it.
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode))
            subFolders.emplace_back(entry->d_name);
        else
            ReportEntry(dirFd, folder + entry->d_name, entry->d_name, info, onFile);
    }
    ::closedir(dir);
    // folder already ends in "/", so "/a/" with "b" becomes "/a/b/", and each deeper path keeps
    // that form.
    for (const std::string& name : subFolders)
        WalkFolder(folder + name + "/", onFile, false);
}

} // namespace

void WalkFiles(const std::string& folder, const TWalkFileEvent& onFile) {
    WalkFolder(IncludeTrailingPathDelimiter(folder), onFile, true);
}

bool TFolderEntry::IsRealFolder() const {
    // DT_UNKNOWN means the file system gave no type, so a stat without following links decides;
    // DT_LNK answers false at once.
    if (FType != DT_UNKNOWN) return FType == DT_DIR;
    struct stat info;
    return ::fstatat(FDirFd, FName, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool TFolderEntry::Examine(struct stat& info) const {
    return ::fstatat(FDirFd, FName, &info, 0) == 0;
}

bool ForEachFolderEntry(const std::string& folder, const std::function<bool(const TFolderEntry&)>& onEntry) {
    // Closed also when onEntry raises.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return false;
    // The descriptor belongs to dir and is closed with it; entries are examined relative to it.
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsDotEntry(entry->d_name)) continue;
        // TFolderEntry keeps the pointer to d_name, which the next readdir may overwrite, so the
        // entry must not outlive this call.
        if (!onEntry(TFolderEntry(dirFd, entry->d_name, entry->d_type))) break;
    }
    // True even when onEntry stopped early; false only when opendir failed.
    return true;
}

} // namespace vx
