#include "foundation/VX.FolderTreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

// One folder on the way down: its name in the folder above, what it is, and the folders in it that are
// still to go.
struct TLevel {
    std::string Name;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::vector<std::string> Folders;
};

int OpenFolder(int parent, const std::string& name) {
    return ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Gives the folder open as handle the owner's bits its emptying needs, where it lacks them; a handle
// opened only as a path takes no fchmod.
void GrantOwnerAccess(int handle, const struct stat& info) {
    if ((info.st_mode & S_IRWXU) == S_IRWXU) return;
    const std::string path = "/proc/self/fd/" + std::to_string(handle);
    ::chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
}

bool IsFolderEntry(int folder, const TvxFolderEntry& entry) {
    if (entry.Type != DT_UNKNOWN) return entry.Type == DT_DIR;
    struct stat info {};
    return ::fstatat(folder, entry.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Removes what is not a folder in the folder open as handle and answers the level with its folders.
TLevel Enter(int handle, const std::string& name) {
    TLevel level{name, 0, 0, {}};
    struct stat info {};
    if (::fstat(handle, &info) != 0) return level;
    level.Device = info.st_dev;
    level.Inode = info.st_ino;
    GrantOwnerAccess(handle, info);
    for (const TvxFolderEntry& entry : FolderEntriesAt(handle)) {
        if (IsFolderEntry(handle, entry))
            level.Folders.push_back(entry.Name);
        else
            ::unlinkat(handle, entry.Name.c_str(), 0);
    }
    return level;
}

bool IsLevel(int handle, const TLevel& level) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 && info.st_dev == level.Device && info.st_ino == level.Inode;
}

// Empties the folder open as handle (which it closes) down to any depth; false when the walk could not
// climb back to where it came from.
bool EmptyTree(int handle, const std::string& name) {
    std::vector<TLevel> way;
    way.push_back(Enter(handle, name));
    while (way.size() > 1 || !way.back().Folders.empty()) {
        TLevel& level = way.back();
        if (!level.Folders.empty()) {
            const std::string folder = std::move(level.Folders.back());
            level.Folders.pop_back();
            const int inner = OpenFolder(handle, folder);
            // A folder that cannot be opened may still be empty.
            if (inner < 0) {
                ::unlinkat(handle, folder.c_str(), AT_REMOVEDIR);
                continue;
            }
            ::close(handle);
            handle = inner;
            way.push_back(Enter(handle, folder));
            continue;
        }
        const std::string emptied = std::move(level.Name);
        way.pop_back();
        const int outer = ::openat(handle, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(handle);
        handle = outer;
        if (handle < 0 || !IsLevel(handle, way.back())) {
            if (handle >= 0) ::close(handle);
            return false;
        }
        ::unlinkat(handle, emptied.c_str(), AT_REMOVEDIR);
    }
    ::close(handle);
    return true;
}

} // namespace

std::vector<TvxFolderEntry> FolderEntriesAt(int folder) {
    std::vector<TvxFolderEntry> entries;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return entries;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({name, entry->d_type});
    }
    ::closedir(dir);
    return entries;
}

bool RemoveFolderTreeAt(int parent, const std::string& name, const std::function<bool(int folder)>& accept) {
    const int folder = OpenFolder(parent, name);
    if (folder < 0) return false;
    if (accept && !accept(folder)) {
        ::close(folder);
        return false;
    }
    return EmptyTree(folder, name) && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace vx
