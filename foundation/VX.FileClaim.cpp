#include "foundation/VX.FileClaim.h"

#include "runtime/Paths.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vx {

namespace {

bool SameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether path still names what handle has open.
bool StillNamed(int handle, const std::string& path) {
    struct stat opened {
    }, named{};
    return ::fstat(handle, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameObject(opened, named);
}

int LockRetrying(int handle, int operation) {
    int result;
    do {
        result = ::flock(handle, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// A sweep holds its exclusive lock while it removes, so a claim taken meanwhile waits for it and
// then finds the name gone.
bool RemoveIfUnclaimed(const std::string& path, bool isFolder) {
    const int handle =
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    if (handle < 0) return false;
    struct stat info {};
    bool removed = false;
    if (::fstat(handle, &info) == 0 && info.st_uid == ::geteuid() &&
        (isFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) &&
        LockRetrying(handle, LOCK_EX | LOCK_NB) == 0 && StillNamed(handle, path))
        removed = isFolder ? DeleteDirectoryTree(path) : ::unlink(path.c_str()) == 0;
    ::close(handle);
    return removed;
}

std::vector<std::pair<std::string, bool>> CandidatesIn(const std::string& folder,
                                                       const TvxClaimableName& isOurs) {
    std::vector<std::pair<std::string, bool>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::lstat(CombinePath(folder, name).c_str(), &info) != 0) continue;
        const bool isFolder = S_ISDIR(info.st_mode);
        if ((isFolder || S_ISREG(info.st_mode)) && isOurs(name, isFolder)) found.emplace_back(name, isFolder);
    }
    ::closedir(dir);
    return found;
}

} // namespace

TvxFileClaim::~TvxFileClaim() {
    Release();
}

TvxFileClaim::TvxFileClaim(TvxFileClaim&& other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}

TvxFileClaim& TvxFileClaim::operator=(TvxFileClaim&& other) noexcept {
    if (this != &other) {
        Release();
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

bool TvxFileClaim::Claim(int handle, const std::string& path) {
    Release();
    const int own = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return StillNamed(handle, path);
    if (LockRetrying(own, LOCK_SH) != 0) {
        ::close(own);
        return StillNamed(handle, path);
    }
    if (!StillNamed(own, path)) {
        ::close(own);
        return false;
    }
    FHandle = own;
    return true;
}

void TvxFileClaim::Release() {
    if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
}

bool CreateClaimedFolder(const std::string& path, unsigned mode, TvxFileClaim& claim) {
    if (::mkdir(path.c_str(), mode) != 0) return false;
    const int handle = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool claimed = handle >= 0 && claim.Claim(handle, path);
    if (handle >= 0) ::close(handle);
    if (!claimed) errno = EEXIST;
    return claimed;
}

int RemoveUnclaimed(const std::string& folder, const TvxClaimableName& isOurs) {
    int removed = 0;
    for (const auto& [name, isFolder] : CandidatesIn(folder, isOurs))
        if (RemoveIfUnclaimed(CombinePath(folder, name), isFolder)) ++removed;
    return removed;
}

} // namespace vx
