#include "foundation/VX.PartRecord.h"

#include "foundation/VX.FolderTreeRemoval.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/Random.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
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

TvxPartIdentity IdentityOfStatx(int folder, const char* path, int flags) {
    struct statx info {};
    if (::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_BTIME, &info) !=
        0)
        return {};
    TvxPartIdentity identity{static_cast<uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
                             info.stx_ino, 0, 0, static_cast<uint32_t>(info.stx_mode & S_IFMT)};
    if (info.stx_mask & STATX_BTIME) {
        identity.BirthSeconds = info.stx_btime.tv_sec;
        identity.BirthNanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

[[noreturn]] void FailWithJournal(const std::string& path, int error) {
    throw EFCreateError(
        Format("Cannot create file \"%s\". %s", path.c_str(), SysErrorMessage(error).c_str()));
}

// The journal folder, made private to the user when it is new; it must be a real folder of the user's.
std::string OpenedJournal() {
    const std::string folder = PartJournalFolder();
    ForceDirectories(ExtractFilePath(ExcludeTrailingPathDelimiter(folder)));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) FailWithJournal(folder, errno);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) FailWithJournal(folder, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) FailWithJournal(folder, EPERM);
    return folder;
}

void AppendField(std::string& line, const std::string& field) {
    line += field;
    line += '\0';
}

constexpr int kFieldCount = 7;

// Lines of seven fields, each ended by a NUL: role, path, then the identity's device, inode, birth
// seconds, birth nanoseconds and type. A line cut short ends the list.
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
        parts.push_back(
            {std::move(fields[0]), std::move(fields[1]),
             TvxPartIdentity{number(2), number(3), static_cast<int64_t>(number(4)),
                             static_cast<uint32_t>(number(5)), static_cast<uint32_t>(number(6))}});
    }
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

bool SameObject(int handle, const std::string& path) {
    struct stat opened {
    }, named{};
    return ::fstat(handle, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Settles one record under an exclusive lock, so that its maker, were it alive, would hold it off.
bool SettleRecord(const std::string& path, const TvxRecordSettler& settle) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return false;
    bool settled = false;
    struct stat info {};
    std::string text;
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_size <= kRecordCap && ::flock(handle, LOCK_EX | LOCK_NB) == 0 && SameObject(handle, path) &&
        ReadAll(handle, info.st_size, text) && settle(ParseRecord(text)))
        settled = ::unlink(path.c_str()) == 0;
    ::close(handle);
    return settled;
}

// True when nothing of the recorded object is left at its path.
bool RemoveRecordedPart(const TvxRecordedPart& part) {
    const TvxPartIdentity now = IdentityOfPath(part.Path);
    // Without a known identity, what is there cannot be told for ours; a path recorded before its
    // object moved there (a kill may have come first) names nothing of ours until it does.
    if (!part.Identity.Known() || now != part.Identity) return true;
    if (part.Role == kRecordedFolder) return RemoveOwnFolderTree(part.Path, part.Identity);
    return ::unlink(part.Path.c_str()) == 0 || errno == ENOENT;
}

} // namespace

TvxPartIdentity IdentityOfHandle(int handle) {
    return IdentityOfStatx(handle, "", AT_EMPTY_PATH);
}

TvxPartIdentity IdentityOfPath(const std::string& path) {
    return IdentityOfStatx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}

std::string PartJournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base =
        state && *state == '/' ? std::string(state) : GetHomeDirectory() + "/.local/state";
    return IncludeTrailingPathDelimiter(base) + "vesperan-transfer/parts/";
}

TvxPartRecord::TvxPartRecord() {
    const std::string journal = OpenedJournal();
    for (int attempt = 0;; ++attempt) {
        const std::string path = journal + std::to_string(::getpid()) + "." +
                                 std::to_string(RandomRange(100000, 1000000)) + std::string(kRecordTail);
        const int handle =
            ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (handle < 0) {
            if (errno == EEXIST && attempt < 100) continue;
            FailWithJournal(path, errno);
        }
        if (FClaim.Claim(handle, path)) {
            FHandle = handle;
            FPath = path;
            return;
        }
        ::close(handle); // settled as abandoned before the claim held: no longer ours
    }
}

TvxPartRecord::~TvxPartRecord() {
    Drop();
}

TvxPartRecord::TvxPartRecord(TvxPartRecord&& other) noexcept
    : FPath(std::move(other.FPath)), FHandle(std::exchange(other.FHandle, -1)),
      FClaim(std::move(other.FClaim)) {
    other.FPath.clear();
}

TvxPartRecord& TvxPartRecord::operator=(TvxPartRecord&& other) noexcept {
    if (this != &other) {
        Drop();
        FPath = std::exchange(other.FPath, {});
        FHandle = std::exchange(other.FHandle, -1);
        FClaim = std::move(other.FClaim);
    }
    return *this;
}

void TvxPartRecord::LeaveForLaterRun() {
    FPath.clear();
    Drop();
}

void TvxPartRecord::Drop() {
    if (!FPath.empty()) ::unlink(FPath.c_str());
    FPath.clear();
    if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
    FClaim.Release();
}

void TvxPartRecord::Add(const std::string& role, const std::string& path, const TvxPartIdentity& identity) {
    std::string line;
    AppendField(line, role);
    AppendField(line, path);
    AppendField(line, std::to_string(identity.Device));
    AppendField(line, std::to_string(identity.Inode));
    AppendField(line, std::to_string(identity.BirthSeconds));
    AppendField(line, std::to_string(identity.BirthNanoseconds));
    AppendField(line, std::to_string(identity.Type));
    struct stat before {};
    if (::fstat(FHandle, &before) != 0) FailWithJournal(FPath, errno);
    ssize_t written;
    do {
        written = ::write(FHandle, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line.size())) return;
    const int error = written < 0 ? errno : ENOSPC;
    // A line cut short would be read as the end of the record: what follows must not be lost behind it.
    [[maybe_unused]] const int truncated = ::ftruncate(FHandle, before.st_size);
    FailWithJournal(FPath, error);
}

bool RemoveRecordedTemporaries(const TvxRecordedParts& parts) {
    bool allGone = true;
    for (const TvxRecordedPart& part : parts)
        if ((part.Role == kRecordedFile || part.Role == kRecordedFolder) && !RemoveRecordedPart(part))
            allGone = false;
    return allGone;
}

int SettleAbandonedRecords(const TvxRecordSettler& settle) {
    const std::string journal = PartJournalFolder();
    std::vector<std::string> records;
    if (DIR* dir = ::opendir(journal.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > kRecordTail.size() && name.ends_with(kRecordTail)) records.push_back(name);
        }
        ::closedir(dir);
    }
    int settled = 0;
    for (const std::string& name : records)
        if (SettleRecord(journal + name, settle)) ++settled;
    return settled;
}

bool RemoveOwnFolderTree(const std::string& path, const TvxPartIdentity& identity) {
    const std::string folder = ExcludeTrailingPathDelimiter(path);
    const std::string parentPath = ExtractFilePath(folder);
    const int parent =
        ::open(parentPath.empty() ? "." : parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return errno == ENOENT;
    const bool removed = RemoveFolderTreeAt(parent, ExtractFileName(folder), [&](int handle) {
        return !identity.Known() || IdentityOfHandle(handle) == identity;
    });
    ::close(parent);
    return removed || !PathExists(folder, false);
}

} // namespace vx
