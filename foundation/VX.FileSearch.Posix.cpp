/*
 * Lists one folder with opendir and readdir and turns each entry into a find record. FindFirst
 * closes any earlier listing, splits the path at its last "/" into FFolder and FMask, opens the
 * folder and hands over to FindNext. FindNext skips "." and "..", hidden names unless they were
 * asked for, and names the mask rejects. It then examines each remaining entry with fstatat,
 * filters it by FAttr and returns the first that passes. FindClose releases the directory stream,
 * and the destructor and the next FindFirst both call it.
 */
#include "foundation/VX.FileSearch.Posix.h"

#include "runtime/FileMask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// An entry whose target has none of these bits is read-only without any access check.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsDotEntry(const char* name) {
    // name[2] is read only when name[1] is '.', so a one-character name is never read past its
    // terminator.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

int32_t TPosixFileSearch::FindFirst(const std::string& path, uint32_t attr, TvxFindData& record) {
    // Cleared first so that a search that finds nothing leaves no fields from an earlier entry.
    record = TvxFindData{};
    FindClose();
    const size_t slash = path.rfind('/');
    // For "/tmp/a*.txt" the folder is "/tmp/" and the mask is "a*.txt"; for "a*.txt" the folder is
    // empty and "." is listed.
    FFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    FMask = slash == std::string::npos ? path : path.substr(slash + 1);
    FAttr = attr;
    FDirectory = ::opendir(FFolder.empty() ? "." : FFolder.c_str());
    if (!FDirectory) return -1;
    return FindNext(record);
}

int32_t TPosixFileSearch::FindNext(TvxFindData& record) {
    if (!FDirectory) return -1;
    const bool listHidden = (FAttr & faHidden) != 0; // faAnyFile has the bit too
    // A read error ends the listing like its end does.
    while (const dirent* entry = ::readdir(FDirectory)) {
        const std::string name = entry->d_name;
        if (IsDotEntry(entry->d_name) || (!listHidden && name.front() == '.') || !NameMatches(name)) continue;
        const bool isLink = Examine(*entry, record);
        // Filtering sees only the bits from Examine, before faArchive, faNormal and faSymLink are
        // added, so faNormal matches an entry with no folder, hidden or read-only bit.
        if (!Accepts(record.Attr)) continue;
        // A plain file ends as faArchive | faNormal, and a read-only file as faReadOnly |
        // faArchive; folders get neither bit.
        if (record.Attr == 0)
            record.Attr = faArchive | faNormal;
        else if (!(record.Attr & faDirectory))
            record.Attr |= faArchive;
        // Added after filtering so that links are chosen like their targets.
        if (isLink) record.Attr |= faSymLink;
        return 0;
    }
    return -1;
}

void TPosixFileSearch::FindClose() {
    if (FDirectory) ::closedir(FDirectory);
    FDirectory = nullptr;
}

bool TPosixFileSearch::NameMatches(const std::string& name) const {
    return FMask == "*" || FMask == "*.*" || MatchesMask(name, FMask);
}

bool TPosixFileSearch::Examine(const dirent& entry, TvxFindData& record) const {
    // The names are resolved relative to the open stream's descriptor, so FFolder is never joined
    // to them.
    const int folder = ::dirfd(FDirectory);
    struct stat target;
    struct stat self;
    const bool hasTarget = ::fstatat(folder, entry.d_name, &target, 0) == 0;
    const bool hasSelf = ::fstatat(folder, entry.d_name, &self, AT_SYMLINK_NOFOLLOW) == 0;
    // When lstat fails, the type that readdir reported decides whether the entry is a link.
    const bool isLink = hasSelf ? S_ISLNK(self.st_mode) : entry.d_type == DT_LNK;
    // An entry that cannot be examined (no search permission on the folder) is still listed, by its
    // directory type alone; a dangling link is a file of size 0.
    const bool isDirectory = hasTarget ? S_ISDIR(target.st_mode) : (!hasSelf && entry.d_type == DT_DIR);
    // The write check is made only when the target could be examined; it tests the effective IDs,
    // so a file with write bits the caller may not use still counts as read-only.
    const bool readOnly = hasTarget && ((target.st_mode & kWriteBits) == 0 ||
                                        ::faccessat(folder, entry.d_name, W_OK, AT_EACCESS) != 0);

    record.Name = entry.d_name;
    record.Attr = (isDirectory ? faDirectory : 0) | (entry.d_name[0] == '.' ? faHidden : 0) |
                  (readOnly ? faReadOnly : 0);
    record.Size = hasTarget && !isDirectory ? static_cast<int64_t>(target.st_size) : 0;
    // The target's modification time is used, falling back to the link's own time, or 0.
    record.Time = hasTarget ? target.st_mtim.tv_sec : (hasSelf ? self.st_mtim.tv_sec : 0);
    return isLink;
}

bool TPosixFileSearch::Accepts(uint32_t attr) const {
    if (FAttr == faAnyFile) return true;
    const bool isDirectory = attr & faDirectory;
    // Any requested category admits an entry: faArchive | faDirectory admits every entry, while
    // faDirectory alone admits only folders, plus hidden or read-only ones when those bits are
    // also set.
    return ((FAttr & faDirectory) && isDirectory) || ((FAttr & faHidden) && (attr & faHidden)) ||
           ((FAttr & faReadOnly) && (attr & faReadOnly)) || ((FAttr & faArchive) && !isDirectory) ||
           ((FAttr & faNormal) && attr == 0);
}

} // namespace vx
