#include "foundation/VX.FileDirUtils.h"

#include "foundation/VX.FileSearch.h"
#include "runtime/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// The folder that holds the home folders: the parent of the caller's home.
std::string UsersDirectory() {
    const std::string home = ExcludeTrailingPathDelimiter(GetHomeDirectory());
    if (home.empty() || home.front() != '/') return {};
    return ExcludeTrailingPathDelimiter(ExtractFilePath(home));
}

constexpr size_t kCopyBlockSize = 1 << 20;

class TDescriptor {
  public:
    explicit TDescriptor(int handle) : FHandle(handle) {}
    ~TDescriptor() {
        if (FHandle >= 0) ::close(FHandle);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Get() const { return FHandle; }
    bool Valid() const { return FHandle >= 0; }
    // Closes now, so that a failing close (a late write error) can be seen.
    bool Close() {
        const int handle = FHandle;
        FHandle = -1;
        return ::close(handle) == 0;
    }

  private:
    int FHandle;
};

bool WriteAll(int handle, const uint8_t* data, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(handle, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// One block per thread for all its copies, left uninitialised: every byte written was read first.
uint8_t* CopyBlock() {
    thread_local const std::unique_ptr<uint8_t[]> block(new uint8_t[kCopyBlockSize]);
    return block.get();
}

bool CopyContent(int source, int dest, int64_t fileSize, TvxCopyProgressEvent onProgress, void* data,
                 const std::atomic<bool>* cancel) {
    uint8_t* const block = CopyBlock();
    int64_t total = 0;
    for (;;) {
        if (cancel && cancel->load()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t got = ::read(source, block, kCopyBlockSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(dest, block, static_cast<size_t>(got))) return false;
        total += got;
        if (onProgress) onProgress(data, fileSize, total);
    }
}

} // namespace

std::string GetSystemDirectoryPath(uint32_t directory, uint32_t domain) {
    if (directory == vxUsersDirectory && domain == vxLocalDomain) return UsersDirectory();
    return {};
}

bool FileCopy(const std::string& source, const std::string& dest, TvxCopyProgressEvent onProgress, void* data,
              const std::atomic<bool>* cancel) {
    // O_NONBLOCK: a pipe must not hold the copy up; it is refused below (no effect on regular files).
    TDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!in.Valid() || ::fstat(in.Get(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // O_EXCL: never write into a file that is not ours, so removing it after a failure is safe.
    TDescriptor out(::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!out.Valid()) return false;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    bool copied = CopyContent(in.Get(), out.Get(), info.st_size, onProgress, data, cancel) &&
                  ::fchmod(out.Get(), info.st_mode & 0777) == 0 && ::futimens(out.Get(), times) == 0;
    copied = out.Close() && copied;
    if (!copied) {
        const int error = errno;
        ::unlink(dest.c_str());
        errno = error;
    }
    return copied;
}

bool FileSetAttributes(const std::string& path, uint32_t attributes) {
    const std::string target = ExcludeTrailingPathDelimiter(path);
    struct stat info;
    if (target.empty() || ::stat(target.c_str(), &info) != 0) return false;
    const mode_t permissions = info.st_mode & 07777;
    const mode_t wanted =
        (attributes & faReadOnly) ? permissions & ~(S_IWUSR | S_IWGRP | S_IWOTH) : permissions | S_IWUSR;
    return ::chmod(target.c_str(), wanted) == 0;
}

} // namespace vx
