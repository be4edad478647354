/*
 * Writes a new file or folder out of sight and only then gives it the target's name. TvxPartFile
 * first tries an unnamed O_TMPFILE file, reached through its /proc/self/fd link. Otherwise it
 * falls back to a hidden name from NewPartName, recorded in a TvxPartRecord before and after it is
 * made. Commit or TryCommitNew links or renames it into place, and the destructor unlinks any part
 * path still set. TvxPartFolder makes a recorded hidden folder, renames it into place on commit
 * and can move it back out with Uncommit. Failures raise exceptions naming the target.
 */
#include "foundation/VX.PartFile.h"

#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "runtime/Random.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// A file system without O_TMPFILE support fails this open, and the constructor then makes a hidden
// named file instead.
int OpenUnnamedBySystem(const char* folder, mode_t mode) {
    return ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

std::atomic<TOpenUnnamedFunction> gOpenUnnamed{OpenUnnamedBySystem};

std::string FolderOf(const std::string& target) {
    const std::string folder = ExtractFilePath(target);
    // A bare file name has an empty folder part, so the current folder is used: "data.bin" gives
    // "./".
    return folder.empty() ? "./" : folder;
}

std::string ProcPathOf(int handle) {
    return "/proc/self/fd/" + std::to_string(handle);
}

// Target "out/data.bin" gives a name such as "out/.data.bin.123456.part"; the random number lets
// writers in one folder pick different names.
std::string NewPartName(const std::string& target) {
    return FolderOf(target) + "." + ExtractFileName(target) + "." +
           std::to_string(RandomRange(100000, 1000000)) + ".part";
}

constexpr std::string_view kPartTail = ".part";
constexpr size_t kPartDigits = 6;

// "." + a target's name + "." + six digits + ".part".
bool IsPartName(const std::string& name) {
    // fixed counts the leading dot, the dot before the digits, six digits and ".part", so 13. A
    // name must be longer: ".a.123456.part" has 14.
    const size_t fixed = 1 + 1 + kPartDigits + kPartTail.size();
    if (name.size() <= fixed || name.front() != '.' || !name.ends_with(kPartTail)) return false;
    // This is the index of the first digit: for ".a.123456.part" it is 14-5-6 = 3, and name[2]
    // must be the dot.
    const size_t digits = name.size() - kPartTail.size() - kPartDigits;
    if (name[digits - 1] != '.') return false;
    for (size_t i = digits; i < digits + kPartDigits; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// The target's name in a part's name.
std::string PartTargetName(const std::string& name) {
    // Drops the leading dot and the 13-character tail, so ".a.123456.part" gives substr(1, 1) =
    // "a".
    return name.substr(1, name.size() - (1 + 1 + kPartDigits + kPartTail.size()));
}

// The mode of the file to be replaced, so that an export over an older one keeps who may read it.
void TakeModeOf(const std::string& target, int handle) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(handle, existing.st_mode & 0777);
}

} // namespace

void SetOpenUnnamedFunction(TOpenUnnamedFunction function) {
    gOpenUnnamed.store(function ? function : OpenUnnamedBySystem);
}

TvxPartFile::TvxPartFile(const std::string& target) : FTarget(target) {
    // An unnamed file can be put in place only through its /proc link.
    FHandle = gOpenUnnamed.load()(FolderOf(target).c_str(), 0666);
    // When the link cannot be reached, the handle is closed and reset to -1, which sends the
    // constructor on to CreateNamed.
    if (FHandle >= 0 && ::access(ProcPathOf(FHandle).c_str(), F_OK) != 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (FHandle < 0) CreateNamed();
    TakeModeOf(target, FHandle);
    FStream = std::make_unique<THandleStream>(FHandle);
}

TvxPartFile::TvxPartFile(const std::string& target, TvxPartRecord& record)
    : FTarget(target), FRecord(&record) {
    CreateNamed();
    TakeModeOf(target, FHandle);
    FStream = std::make_unique<THandleStream>(FHandle);
}

TvxPartFile::~TvxPartFile() {
    FStream.reset();
    // A part path that is still set means no commit took it, so the hidden file is removed. An
    // unnamed file goes when its handle is closed.
    if (!FPartPath.empty()) ::unlink(FPartPath.c_str());
    if (FHandle >= 0) ::close(FHandle);
}

TvxPartRecord& TvxPartFile::Record() {
    if (!FRecord) FRecord = &FOwnRecord.emplace();
    return *FRecord;
}

void TvxPartFile::CreateNamed() {
    TvxPartRecord& record = Record();
    for (int attempt = 0;; ++attempt) {
        // Names that already exist are skipped up to 100 times; after that the open is tried
        // anyway and its error is raised.
        const std::string path = NewPartName(FTarget);
        if (PathExists(path, false) && attempt < 100) continue;
        // Recorded before the file exists, so a kill between the open and Add below still leaves
        // the path in the journal.
        record.AddBeforeMaking(kRecordedFile, path);
        const int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle < 0) {
            if (errno == EEXIST && attempt < 100) continue;
            FailWithTarget(errno);
        }
        // If recording the identity fails, the new file is removed and closed before the exception
        // goes on.
        try {
            record.Add(kRecordedFile, path, IdentityOfHandle(handle));
        } catch (...) {
            ::unlink(path.c_str());
            ::close(handle);
            throw;
        }
        FHandle = handle;
        FPartPath = path;
        return;
    }
}

void TvxPartFile::Sync() {
    // EINVAL, which fdatasync gives for a handle that does not support syncing, is not treated as
    // a failure.
    if (::fdatasync(FHandle) != 0 && errno != EINVAL) FailWithTarget(errno);
}

void TvxPartFile::Commit() {
    Sync();
    if (Unnamed()) {
        LinkUnnamedInPlace();
    } else {
        if (::rename(FPartPath.c_str(), FTarget.c_str()) != 0) FailWithTarget(errno);
        FPartPath.clear();
    }
    FCommitted = true;
}

bool TvxPartFile::TryCommitNew() {
    Sync();
    if (Unnamed()) {
        // A link never replaces anything, so an existing target answers false and the unnamed file
        // stays nameless.
        if (::linkat(AT_FDCWD, ProcPathOf(FHandle).c_str(), AT_FDCWD, FTarget.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            if (errno == EEXIST) return false;
            FailWithTarget(errno);
        }
    } else if (::renameat2(AT_FDCWD, FPartPath.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return false;
        // A file system that cannot refuse to replace: a link cannot replace anything.
        if (errno != EINVAL && errno != ENOSYS) FailWithTarget(errno);
        // link refuses an existing target as well. Once it succeeds, the part name is unlinked, so
        // only the target name remains.
        if (::link(FPartPath.c_str(), FTarget.c_str()) != 0) {
            if (errno == EEXIST) return false;
            FailWithTarget(errno);
        }
        ::unlink(FPartPath.c_str());
        FPartPath.clear();
    } else {
        FPartPath.clear();
    }
    FCommitted = true;
    return true;
}

// A link cannot replace a file, so over an existing one it goes through a recorded hidden name and a
// rename.
void TvxPartFile::LinkUnnamedInPlace() {
    const std::string source = ProcPathOf(FHandle);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, FTarget.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) FailWithTarget(errno);
    for (int attempt = 0;; ++attempt) {
        const std::string hidden = NewPartName(FTarget);
        // Recorded before linking, since this hidden name holds the complete content until the
        // rename below.
        Record().Add(kRecordedFile, hidden, IdentityOfHandle(FHandle));
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST && attempt < 100) continue;
            FailWithTarget(errno);
        }
        // rename replaces the target in one step. If it fails, the hidden link is removed before
        // the error is raised.
        if (::rename(hidden.c_str(), FTarget.c_str()) == 0) return;
        const int error = errno;
        ::unlink(hidden.c_str());
        FailWithTarget(error);
    }
}

void TvxPartFile::FailWithTarget(int error) const {
    throw EFCreateError(
        Format("Cannot create file \"%s\". %s", FTarget.c_str(), SysErrorMessage(error).c_str()));
}

bool TvxPartFile::IsPartNameOf(const std::string& targetName, const std::string& name) {
    return IsPartName(name) && PartTargetName(name) == targetName;
}

// ---- TvxPartFolder

TvxPartFolder::TvxPartFolder(const std::string& target) : FTarget(ExcludeTrailingPathDelimiter(target)) {
    for (int attempt = 0;; ++attempt) {
        FPartPath = NewPartName(FTarget);
        if (PathExists(FPartPath, false) && attempt < 100) continue;
        FRecord.AddBeforeMaking(kRecordedFolder, FPartPath);
        if (::mkdir(FPartPath.c_str(), 0777) == 0) break;
        if (errno != EEXIST || attempt >= 100) {
            const int error = errno;
            FPartPath.clear();
            FailWithTarget(error);
        }
    }
    // The identity is taken from the folder just made, so the record and any later removal refer
    // to this folder and not to whatever else gets its name.
    FIdentity = IdentityOfPath(FPartPath);
    try {
        FRecord.Add(kRecordedFolder, FPartPath, FIdentity);
    } catch (...) {
        ::rmdir(FPartPath.c_str());
        throw;
    }
}

TvxPartFolder::~TvxPartFolder() {
    // A folder that stays keeps its record, so that a later run removes it.
    if (!FCommitted && !FPartPath.empty() && !RemoveOwnFolderTree(FPartPath, FIdentity))
        FRecord.LeaveForLaterRun();
}

void TvxPartFolder::Commit() {
    if (!TryCommit(FTarget)) FailWithTarget(EEXIST);
}

bool TvxPartFolder::TryCommit(const std::string& target) {
    FTarget = ExcludeTrailingPathDelimiter(target);
    if (::renameat2(AT_FDCWD, FPartPath.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return false;
        // A file system that cannot refuse to replace: an empty folder there would be replaced.
        if (errno != EINVAL && errno != ENOSYS) FailWithTarget(errno);
        if (PathExists(FTarget, false)) return false;
        if (::rename(FPartPath.c_str(), FTarget.c_str()) != 0) FailWithTarget(errno);
    }
    FCommitted = true;
    return true;
}

void TvxPartFolder::Uncommit() {
    for (int attempt = 0;; ++attempt) {
        const std::string path = NewPartName(FTarget);
        FRecord.Add(kRecordedFolder, path, FIdentity);
        int moved = ::renameat2(AT_FDCWD, FTarget.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        // A plain rename is used only when the new name is still free, since it could replace an
        // empty folder there.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS) && !PathExists(path, false))
            moved = ::rename(FTarget.c_str(), path.c_str());
        if (moved == 0) {
            FPartPath = path;
            FCommitted = false;
            return;
        }
        // A name clash retries with another name up to 100 times; any other error is raised at
        // once.
        if (errno != EEXIST || attempt >= 100) FailWithTarget(errno);
    }
}

void TvxPartFolder::FailWithTarget(int error) const {
    throw EInOutError(
        Format("Cannot create folder \"%s\". %s", FTarget.c_str(), SysErrorMessage(error).c_str()));
}

} // namespace vx
