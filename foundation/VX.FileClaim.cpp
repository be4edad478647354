/*
 * Holds a shared flock on a private duplicate of a caller's handle for the claim's lifetime, and
 * checks after locking that the path still names the locked file.
 */
#include "foundation/VX.FileClaim.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

} // namespace

TvxFileClaim::~TvxFileClaim() {
    Release();
}

// Exchanging -1 into the source leaves it nothing to close.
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
    // The duplicate shares the open file, and the lock lasts while it stays open, whatever becomes
    // of the caller's handle.
    const int own = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    // Without a handle or a lock nothing is held, and the answer is only whether path still names
    // the file.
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

} // namespace vx
