#include "foundation/VX.PartRecord.h"

#include "foundation/VX.FolderTreeRemoval.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/Random.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace vx {

const char* const kRecordedFile = "file";
const char* const kRecordedFolder = "folder";

namespace {

constexpr std::string_view kRecordTail = ".record";
// A record holds a few lines; anything larger is no record of ours.
constexpr off_t kRecordCap = 1 << 20;

// The kernel's handle of the object (its type, then its bytes), in hexadecimal; empty where the file
// system gives none.
std::string HandleOf(int folder, const char* path, int flags) {
    alignas(file_handle) unsigned char buffer[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
    file_handle* const head = reinterpret_cast<file_handle*>(buffer);
    head->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(folder, path, head, &mount, flags & AT_EMPTY_PATH) != 0) return {};
    std::string text = std::to_string(head->handle_type) + "-";
    const unsigned char* const bytes = buffer + offsetof(file_handle, f_handle);
    for (unsigned i = 0; i < head->handle_bytes && i < MAX_HANDLE_SZ; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

TvxPartIdentity IdentityOfStatx(int folder, const char* path, int flags) {
    struct statx info {};
    if (::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_BTIME, &info) !=
        0)
        return {};
    TvxPartIdentity identity{static_cast<uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
                             info.stx_ino,
                             0,
                             0,
                             static_cast<uint32_t>(info.stx_mode & S_IFMT),
                             {}};
    // The birth time says it where there is one; a handle may change with a rename (FAT's does).
    if (info.stx_mask & STATX_BTIME) {
        identity.BirthSeconds = info.stx_btime.tv_sec;
        identity.BirthNanoseconds = info.stx_btime.tv_nsec;
    } else {
        identity.Handle = HandleOf(folder, path, flags);
    }
    return identity;
}

void AppendField(std::string& line, const std::string& field) {
    line += field;
    line += '\0';
}

constexpr int kFieldCount = 7;
constexpr char kHandleMark = ':';

// The type field: the type, then where there is one the mark and the handle, which older records lack
// and older readers pass over.
std::string TypeField(const TvxPartIdentity& identity) {
    return std::to_string(identity.Type) + (identity.Handle.empty() ? "" : kHandleMark + identity.Handle);
}

std::string HandleInTypeField(const std::string& field) {
    const size_t mark = field.find(kHandleMark);
    return mark == std::string::npos ? std::string() : field.substr(mark + 1);
}

// Lines of seven fields, each ended by a NUL: role, path, then the identity's device, inode, birth
// seconds, birth nanoseconds and type (with its handle). A line cut short ends the list.
TvxRecordedParts ParseRecord(const std::string& text) {
    TvxRecordedParts parts;
    size_t at = 0;
    const auto nextField = [&](std::string& field) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos) return false;
        field = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    for (;;) {
        std::string fields[kFieldCount];
        for (std::string& field : fields)
            if (!nextField(field)) return parts;
        const auto number = [&](int index) { return std::strtoull(fields[index].c_str(), nullptr, 10); };
        parts.push_back({std::move(fields[0]), std::move(fields[1]),
                         TvxPartIdentity{number(2), number(3), static_cast<int64_t>(number(4)),
                                         static_cast<uint32_t>(number(5)), static_cast<uint32_t>(number(6)),
                                         HandleInTypeField(fields[6])}});
    }
}

TvxRecordStepHook& StepHook() {
    static TvxRecordStepHook hook;
    return hook;
}

void Step(TvxRecordStep step, const std::string& path) {
    if (StepHook()) StepHook()(step, path);
}

bool ReadAll(int handle, off_t size, std::string& text) {
    text.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t count =
            ::pread(handle, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

bool SameObject(int handle, int folder, const std::string& name) {
    struct stat opened {
    }, named{};
    return ::fstat(handle, &opened) == 0 &&
           ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Settles one record in journal under an exclusive lock, so that its maker, were it alive, would hold
// it off; what is too large for a record of ours goes unread.
bool SettleRecord(int journal, const std::string& name, const TvxRecordSettler& settle) {
    const int handle = ::openat(journal, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return false;
    bool settled = false;
    struct stat info {};
    std::string text;
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(handle, LOCK_EX | LOCK_NB) == 0 && SameObject(handle, journal, name) &&
        (info.st_size > kRecordCap || (ReadAll(handle, info.st_size, text) && settle(ParseRecord(text)))))
        settled = ::unlinkat(journal, name.c_str(), 0) == 0;
    ::close(handle);
    return settled;
}

bool IsOwnEmptyFile(const std::string& path) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return false;
    struct stat opened {
    }, named{};
    const bool empty = ::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0 &&
                       opened.st_nlink == 1 && opened.st_uid == ::geteuid() &&
                       ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
                       named.st_dev == opened.st_dev;
    ::close(handle);
    return empty;
}

// What cannot be proved ours goes only while empty: then it holds nothing of anyone's.
void RemoveIfEmpty(const TvxRecordedPart& part) {
    struct stat info {};
    if (::lstat(part.Path.c_str(), &info) != 0 || info.st_uid != ::geteuid()) return;
    if (part.Role == kRecordedFolder && S_ISDIR(info.st_mode))
        ::rmdir(part.Path.c_str());
    else if (part.Role == kRecordedFile && IsOwnEmptyFile(part.Path))
        ::unlink(part.Path.c_str());
}

bool IdentityRecordedFor(const TvxRecordedParts& parts, const std::string& path) {
    for (const TvxRecordedPart& part : parts)
        if (part.Path == path && part.Identity.Known()) return true;
    return false;
}

// True when nothing of the recorded object is left at its path (or nothing of ours can be told there).
bool RemoveRecordedPart(const TvxRecordedPart& part, const TvxRecordedParts& parts) {
    const TvxPartIdentity now = IdentityOfPath(part.Path);
    if (part.Identity.Provable()) {
        // A path recorded before its object moved there (a kill may have come first) names nothing of
        // ours until it does.
        if (!part.Identity.Names(now)) return true;
        if (part.Role == kRecordedFolder) return RemoveOwnFolderTree(part.Path, part.Identity);
        return ::unlink(part.Path.c_str()) == 0 || errno == ENOENT;
    }
    // Named before it was made, and killed before its identity was written; or an identity that
    // another object may have as well.
    if (part.Identity.Known() ? part.Identity.Names(now) : !IdentityRecordedFor(parts, part.Path))
        RemoveIfEmpty(part);
    return true;
}

bool IsRecordName(const std::string& name) {
    return name.size() > kRecordTail.size() && name.ends_with(kRecordTail);
}

// One entry of journal named as a record: a record is settled; a link, a folder or anything else that
// is no record of ours goes, a link without what it leads to.
bool SettleEntry(int journal, const std::string& name, const TvxRecordSettler& settle) {
    struct stat info {};
    if (::fstatat(journal, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::geteuid())
        return false;
    if (S_ISREG(info.st_mode)) return SettleRecord(journal, name, settle);
    if (S_ISDIR(info.st_mode)) return RemoveFolderTreeAt(journal, name, [](int) { return true; });
    return ::unlinkat(journal, name.c_str(), 0) == 0;
}

} // namespace

bool TvxPartIdentity::Names(const TvxPartIdentity& now) const {
    return Device == now.Device && Inode == now.Inode && BirthSeconds == now.BirthSeconds &&
           BirthNanoseconds == now.BirthNanoseconds && Type == now.Type &&
           (Handle.empty() || Handle == now.Handle);
}

void SetRecordStepHook(TvxRecordStepHook hook) {
    StepHook() = std::move(hook);
}

TvxPartIdentity IdentityOfHandle(int handle) {
    return IdentityOfStatx(handle, "", AT_EMPTY_PATH);
}

TvxPartIdentity IdentityOfPath(const std::string& path) {
    return IdentityOfStatx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}

// Its name goes out to the disk with the journal folder, so that a line forced out later is found.
TvxPartRecord::TvxPartRecord() {
    TvxJournalFolder journal = OpenPartJournal();
    for (int attempt = 0;; ++attempt) {
        const std::string name = std::to_string(::getpid()) + "." +
                                 std::to_string(RandomRange(100000, 1000000)) + std::string(kRecordTail);
        const std::string path = journal.Path() + name;
        const int handle = ::openat(journal.Handle(), name.c_str(),
                                    O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle < 0) {
            if (errno == EEXIST && attempt < 100) continue;
            FailWithPartJournal(journal.Path(), errno);
        }
        if (FClaim.Claim(handle, path)) {
            ::fsync(journal.Handle());
            FHandle = handle;
            FJournal = ::fcntl(journal.Handle(), F_DUPFD_CLOEXEC, 0);
            FPath = path;
            FName = name;
            return;
        }
        ::close(handle); // settled as abandoned before the claim held: no longer ours
    }
}

TvxPartRecord::~TvxPartRecord() {
    Drop();
}

TvxPartRecord::TvxPartRecord(TvxPartRecord&& other) noexcept
    : FPath(std::exchange(other.FPath, {})), FName(std::exchange(other.FName, {})),
      FHandle(std::exchange(other.FHandle, -1)), FJournal(std::exchange(other.FJournal, -1)),
      FClaim(std::move(other.FClaim)) {}

TvxPartRecord& TvxPartRecord::operator=(TvxPartRecord&& other) noexcept {
    if (this != &other) {
        Drop();
        FPath = std::exchange(other.FPath, {});
        FName = std::exchange(other.FName, {});
        FHandle = std::exchange(other.FHandle, -1);
        FJournal = std::exchange(other.FJournal, -1);
        FClaim = std::move(other.FClaim);
    }
    return *this;
}

void TvxPartRecord::LeaveForLaterRun() {
    FName.clear();
    Drop();
}

void TvxPartRecord::Drop() {
    if (!FName.empty()) ::unlinkat(FJournal, FName.c_str(), 0);
    FPath.clear();
    FName.clear();
    if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
    if (FJournal >= 0) ::close(std::exchange(FJournal, -1));
    FClaim.Release();
}

void TvxPartRecord::Add(const std::string& role, const std::string& path, const TvxPartIdentity& identity) {
    if (identity.Known()) Step(TvxRecordStep::IdentityDue, path);
    std::string line;
    AppendField(line, role);
    AppendField(line, path);
    AppendField(line, std::to_string(identity.Device));
    AppendField(line, std::to_string(identity.Inode));
    AppendField(line, std::to_string(identity.BirthSeconds));
    AppendField(line, std::to_string(identity.BirthNanoseconds));
    AppendField(line, TypeField(identity));
    Write(line);
}

void TvxPartRecord::AddBeforeMaking(const std::string& role, const std::string& path) {
    Add(role, path, {});
    if (::fdatasync(FHandle) != 0 && errno != EINVAL) FailWithPartJournal(FPath, errno);
    Step(TvxRecordStep::NameRecorded, path);
}

void TvxPartRecord::Write(const std::string& line) {
    struct stat before {};
    if (::fstat(FHandle, &before) != 0) FailWithPartJournal(FPath, errno);
    ssize_t written;
    do {
        written = ::write(FHandle, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line.size())) return;
    const int error = written < 0 ? errno : ENOSPC;
    // A line cut short would be read as the end of the record: what follows must not be lost behind it.
    [[maybe_unused]] const int truncated = ::ftruncate(FHandle, before.st_size);
    FailWithPartJournal(FPath, error);
}

bool RemoveRecordedTemporaries(const TvxRecordedParts& parts) {
    bool allGone = true;
    for (const TvxRecordedPart& part : parts)
        if ((part.Role == kRecordedFile || part.Role == kRecordedFolder) && !RemoveRecordedPart(part, parts))
            allGone = false;
    return allGone;
}

int SettleAbandonedRecords(const TvxRecordSettler& settle) {
    int settled = 0;
    for (const TvxJournalFolder& journal : ExistingPartJournals())
        for (const TvxFolderEntry& entry : FolderEntriesAt(journal.Handle()))
            if (IsRecordName(entry.Name) && SettleEntry(journal.Handle(), entry.Name, settle)) ++settled;
    return settled;
}

bool RemoveOwnFolderTree(const std::string& path, const TvxPartIdentity& identity) {
    const std::string folder = ExcludeTrailingPathDelimiter(path);
    const std::string parentPath = ExtractFilePath(folder);
    const int parent =
        ::open(parentPath.empty() ? "." : parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return errno == ENOENT;
    const bool removed = RemoveFolderTreeAt(parent, ExtractFileName(folder), [&](int handle) {
        return !identity.Known() || identity.Names(IdentityOfHandle(handle));
    });
    ::close(parent);
    return removed || !PathExists(folder, false);
}

} // namespace vx
