/*
 * TStream builds size, exact-count reads and writes, and copying on top of the virtual primitives
 * each stream kind implements. THandleStream maps those primitives onto a POSIX descriptor,
 * retrying after signal interruptions and remembering errno so the exact-count helpers can name
 * the cause when they throw. TFileStream opens its descriptor without waiting and rejects anything
 * but a regular file or folder. It then takes an flock share lock before the constructor returns.
 * TMemoryStream keeps bytes in a growing vector, or points at memory given to SetPointer, which it
 * can overwrite but not resize.
 */
#include "runtime/Streams.h"

#include "runtime/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

// Finds the size by seeking to the end, then restores the original position, so callers see no
// movement.
int64_t TStream::Size() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A short count is an error whether it came from end of data or a failing call; the reason is
    // appended only when the stream reports one.
    if (count > 0 && Read(buffer, count) != count) {
        const std::string reason = LastErrorText();
        throw EReadError(reason.empty() ? "Stream read error" : "Stream read error: " + reason);
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count) {
        const std::string reason = LastErrorText();
        throw EWriteError(reason.empty() ? "Stream write error" : "Stream write error: " + reason);
    }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count, int64_t bufferSize) {
    if (count == 0) {
        // Count 0 means the whole source: it is rewound and its full size copied, so an empty
        // source copies nothing and returns 0.
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<uint8_t> buffer(
        static_cast<size_t>(std::clamp<int64_t>(std::min(bufferSize, count), 1, 1 << 24)));
    int64_t done = 0;
    while (done < count) {
        // Only the last chunk is short: 2,500,000 bytes through a 1,048,576-byte buffer go as
        // 1,048,576, 1,048,576 and 402,848. Any short read or write throws, so done equals count
        // when the loop ends.
        const int64_t chunk = std::min<int64_t>(static_cast<int64_t>(buffer.size()), count - done);
        source.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        done += chunk;
    }
    return done;
}

// ---- THandleStream

int64_t THandleStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(FHandle, bytes + done, static_cast<size_t>(count - done));
        // EINTR means a signal interrupted the call, so it is retried without counting as a
        // failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FLastError = errno;
        // Zero means end of data, and a failure stops the loop too; the caller gets the partial
        // count.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(FHandle, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Same retry and stop rules as Read; a zero-byte write also ends the loop so it cannot
        // spin.
        if (n < 0) FLastError = errno;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    // lseek answers the new offset, or -1 on failure, which is passed straight back.
    return ::lseek(FHandle, offset, whence);
}

void THandleStream::SetSize(int64_t newSize) {
    const int64_t position = Position();
    if (::ftruncate(FHandle, newSize) != 0)
        throw EStreamError("Stream size error: " + SysErrorMessage(errno));
    // Keeps the position inside a shrunk file; growing leaves it where it was.
    if (position > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

std::string THandleStream::LastErrorText() const {
    // FLastError stays 0 until a read or write fails, so an empty text means no system error is on
    // record.
    return FLastError ? SysErrorMessage(FLastError) : "";
}

// ---- TFileStream

namespace {

int OpenFlags(uint32_t mode) {
    // fmCreate fills the whole 0xFF00 mask, so all its bits must be present; creating always opens
    // for reading and writing and empties an existing file.
    if ((mode & fmCreate) == fmCreate)
        return O_RDWR | O_CREAT | O_TRUNC | ((mode & fmExclusive) ? O_EXCL : 0);
    // Only the low two bits pick the access; the value 3 falls to the default and opens read-only.
    switch (mode & 0x3) {
    case fmOpenWrite:
        return O_WRONLY;
    case fmOpenReadWrite:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

// Exclusive sharing takes a whole-file exclusive lock, deny-write a shared one.
bool TakeShareLock(int fd, uint32_t mode) {
    // The sharing mode sits in bits 4 to 7; fmShareCompat, fmShareDenyNone and other values take
    // no lock. Locks are non-blocking, so a conflicting lock fails the open at once.
    const uint32_t share = mode & 0xF0;
    if (share == fmShareExclusive || share == fmShareDenyRead) return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (share == fmShareDenyWrite) return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    return true;
}

// Opening a pipe or a device could wait forever for the other side, so the open does not wait, and
// only regular files (and folders, which fail on reading) are kept.
int OpenWithoutWaiting(const std::string& fileName, uint32_t mode, uint32_t rights, int& error) {
    const bool create = (mode & fmCreate) == fmCreate;
    // An exclusive create succeeds only by making a new regular file: nothing to wait for or check.
    if (create && (mode & fmExclusive)) {
        const int fd = ::open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC, rights);
        // errno is saved immediately so the constructor can report it after other calls.
        error = errno;
        return fd;
    }
    // Rights matter only when the open may create; for plain opens 0 is passed.
    const int fd = ::open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, create ? rights : 0);
    error = errno;
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        // ENXIO marks the wrong-type case so the constructor can word its message; the descriptor
        // is closed before returning.
        error = ENXIO;
        ::close(fd);
        return -1;
    }
    // Reading and writing a regular file never wait, whatever the flag says.
    if (!S_ISREG(info.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint32_t mode, uint32_t rights)
    : THandleStream(-1), FFileName(fileName) {
    const bool create = (mode & fmCreate) == fmCreate;
    int error = 0;
    FHandle = OpenWithoutWaiting(fileName, mode, rights, error);
    if (FHandle >= 0 && !TakeShareLock(FHandle, mode)) {
        // EWOULDBLOCK from a non-blocking flock means another open holds a conflicting lock,
        // reported as access denied.
        error = errno == EWOULDBLOCK ? EACCES : errno;
        ::close(FHandle);
        FHandle = -1;
    }
    if (FHandle < 0) {
        // fmCreate raises EFCreateError and other modes EFOpenError; the reason is the system
        // message except for the ENXIO case.
        const std::string reason = error == ENXIO ? "Not a regular file" : SysErrorMessage(error);
        if (create)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName.c_str(), reason.c_str()));
        throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(), reason.c_str()));
    }
}

TFileStream::~TFileStream() {
    // Only TFileStream closes its descriptor; THandleStream leaves the handle to whoever owns it.
    if (FHandle >= 0) ::close(FHandle);
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // A position past the end, possible after Seek, reads nothing instead of a negative count.
    const int64_t available = std::max<int64_t>(0, FSize - FPosition);
    const int64_t n = std::clamp<int64_t>(count, 0, available);
    if (n > 0) std::memcpy(buffer, Memory() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const int64_t end = FPosition + count;
    if (end > FSize) {
        // A write past described memory is refused entirely and answers 0, which makes WriteBuffer
        // throw; writes within it overwrite in place.
        if (FExternal) return 0; // described memory cannot grow
        if (end > static_cast<int64_t>(FData.size()))
            FData.resize(std::max<size_t>(static_cast<size_t>(end), FData.size() + FData.size() / 2));
        FSize = end;
    }
    std::memcpy(Memory() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? FPosition
                                                            : FSize;
    // Seeks clamp at 0 but not at the size, so a later Write can extend the stream from past its
    // end.
    FPosition = std::max<int64_t>(0, base + offset);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (FExternal) throw EStreamError("Cannot resize memory that the stream does not own");
    // Negative sizes become 0; FData is cut or zero-extended to exactly the new size.
    FData.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
    FSize = static_cast<int64_t>(FData.size());
    // A position past the new end is pulled back to it.
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Clear() {
    FData.clear();
    // Clear also drops described memory, so later writes go to owned bytes again.
    FExternal = nullptr;
    FSize = FPosition = 0;
}

void TMemoryStream::SetPointer(void* memory, int64_t size) {
    FData.clear();
    FExternal = static_cast<uint8_t*>(memory);
    // Owned bytes are released; described memory is written in place and not freed by the stream.
    FSize = size;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    const int64_t size = source.Size();
    SetSize(size);
    // SetSize throws when the stream only describes memory, and ReadBuffer throws if the source
    // yields fewer bytes than its size.
    source.ReadBuffer(Memory(), size);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& target) {
    // Writes all FSize bytes whatever the current position.
    target.WriteBuffer(Memory(), FSize);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // The shared deny-write lock keeps the program's own exclusive or deny-write openers out while
    // the file is read.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
    // fmCreate creates or truncates the file with default rights 0666, reduced by the process
    // umask.
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

TBytesStream::TBytesStream(const TBytes& bytes) {
    // The stream starts empty, so the copy fills owned memory; the position is then rewound for
    // reading.
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    SetPosition(0);
}

} // namespace vx
