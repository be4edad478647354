#include "archive/VX.ProfileFolderTransfer.h"

#include "foundation/VX.FileDirUtils.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/Utf.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

enum class TEntryKind { File, LinkedFile, Folder, Other };

struct TFolderEntry {
    std::string Name;
    TEntryKind Kind;
};

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The directory's own type where it gives one; only links and unknown types cost a stat.
TEntryKind KindOf(int dirFd, const dirent& entry) {
    if (entry.d_type == DT_REG) return TEntryKind::File;
    if (entry.d_type == DT_DIR) return TEntryKind::Folder;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return TEntryKind::Other;
    struct stat info;
    if (::fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return TEntryKind::Other;
    if (S_ISREG(info.st_mode)) return TEntryKind::File;
    if (S_ISDIR(info.st_mode)) return TEntryKind::Folder;
    // Folders reached through links are never entered, so a link cannot lead the walk in circles.
    if (S_ISLNK(info.st_mode) && ::fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
        return TEntryKind::LinkedFile;
    return TEntryKind::Other;
}

// Listed whole before anything is done, so that moving entries out cannot disturb the listing. A folder
// that cannot be listed holds nothing to bring.
std::vector<TFolderEntry> ListFolder(const std::string& folder) {
    std::vector<TFolderEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir))
        if (!IsDotEntry(entry->d_name)) entries.push_back({entry->d_name, KindOf(::dirfd(dir), *entry)});
    ::closedir(dir);
    return entries;
}

// Says why, from errno.
[[noreturn]] void ThrowCannotBring(const std::string& source, const std::string& dest) {
    const std::string reason = SysErrorMessage(errno);
    throw EFCreateError(
        Format("Cannot copy \"%s\" to \"%s\". %s", source.c_str(), dest.c_str(), reason.c_str()));
}

// Something already at dest is replaced, as a copy over it would; it is removed only when it is there.
bool RemoveInTheWay(const std::string& dest) {
    struct stat info;
    return ::lstat(dest.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && DeleteFile(dest);
}

// A cancel stops a large file part-way; nothing of it stays.
void CopyOneFile(const std::string& source, const std::string& dest, const std::atomic<bool>* cancel) {
    if (FileCopy(source, dest, nullptr, nullptr, cancel) || errno == ECANCELED) return;
    if (errno != EEXIST || !RemoveInTheWay(dest)) ThrowCannotBring(source, dest);
    if (!FileCopy(source, dest, nullptr, nullptr, cancel) && errno != ECANCELED)
        ThrowCannotBring(source, dest);
}

// A rename keeps content, times and owner; a copy keeps only the permission bits, so the other mode
// bits are dropped. A rename the file system refuses (another mount) falls back to a copy.
void MoveOneFile(const std::string& source, const std::string& dest, const std::atomic<bool>* cancel) {
    struct stat info;
    if (::lstat(source.c_str(), &info) != 0) ThrowCannotBring(source, dest);
    int moved = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EEXIST && RemoveInTheWay(dest))
        moved = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE);
    if (moved != 0) {
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) ThrowCannotBring(source, dest);
        CopyOneFile(source, dest, cancel);
        return;
    }
    if ((info.st_mode & 07000) != 0 && ::chmod(dest.c_str(), info.st_mode & 0777) != 0)
        ThrowCannotBring(source, dest);
}

bool IsResourcesFolder(const std::string& name) {
    return SameTextAscii(name, "Resources");
}

bool IsCancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

// source and dest end in "/"; dest exists.
void TransferFolderContent(const std::string& source, const std::string& dest, const TFolderTransfer& how) {
    for (const TFolderEntry& entry : ListFolder(source)) {
        const std::string from = source + entry.Name;
        const std::string to = dest + entry.Name;
        if (entry.Kind == TEntryKind::File && how.Kind == TFolderTransferKind::Move) {
            MoveOneFile(from, to, how.Cancel);
        } else if (entry.Kind == TEntryKind::File || entry.Kind == TEntryKind::LinkedFile) {
            CopyOneFile(from, to, how.Cancel);
        } else if (entry.Kind == TEntryKind::Folder &&
                   (how.IncludeResources || !IsResourcesFolder(entry.Name))) {
            // Made anew, never moved: it must get what the destination hands down, as a copy's would.
            if (::mkdir(to.c_str(), 0777) != 0 && errno != EEXIST)
                throw EFCreateError(
                    Format("Cannot create folder \"%s\". %s", to.c_str(), SysErrorMessage(errno).c_str()));
            TransferFolderContent(from + "/", to + "/", how);
        }
        if (IsCancelled(how.Cancel)) return;
    }
}

} // namespace

void TransferFolder(const std::string& source, const std::string& dest, const TFolderTransfer& how) {
    const std::string folder = IncludeTrailingPathDelimiter(dest);
    if (!ForceDirectories(folder))
        throw EFCreateError(Format("Cannot create folder \"%s\".", folder.c_str()));
    TransferFolderContent(IncludeTrailingPathDelimiter(source), folder, how);
}

void CopyFolder(const std::string& source, const std::string& dest, bool includeResources,
                const std::atomic<bool>* cancel) {
    TransferFolder(source, dest, {TFolderTransferKind::Copy, includeResources, cancel});
}

bool OnSameFileSystem(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

} // namespace vx
