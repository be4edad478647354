#include "foundation/VX.PartJournal.h"

#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vx {

namespace {

constexpr const char* kJournalName = "vesperan-transfer";
constexpr const char* kPartsName = "parts";

std::string StateBase() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state && *state == '/'
                                 ? std::string(state)
                                 : ExcludeTrailingPathDelimiter(GetHomeDirectory()) + "/.local/state";
    return IncludeTrailingPathDelimiter(ExcludeTrailingPathDelimiter(base));
}

// The standard journal first, then the user's own beside it, for when the standard one is another's.
std::vector<std::string> JournalNames() {
    return {kJournalName, std::string(kJournalName) + "." + std::to_string(::geteuid())};
}

std::string JournalPath(const std::string& name) {
    return StateBase() + name + "/" + kPartsName + "/";
}

// Why a folder on the way to the journal cannot be used: a system error, or a folder that is there but
// not a real folder of the user's.
struct TRefusal {
    std::string Path;
    int Error = 0;
    bool NotAFolder = false;
    std::optional<uid_t> Owner = std::nullopt; // another user's
    bool SomeoneElses() const { return NotAFolder || Owner; }
};

// Root makes a folder owned by whoever owns the folder it is made in, so that running as root with
// another user's HOME leaves nothing there that locks that user out.
void GiveParentsOwner(int parent, int folder) {
    struct stat above {};
    if (::geteuid() == 0 && ::fstat(parent, &above) == 0 && above.st_uid != 0) [[maybe_unused]]
        const int given = ::fchown(folder, above.st_uid, above.st_gid);
}

// Whether a folder owned by owner in parent is the user's: the user's own, or for root, one owned as
// the folder it is in.
bool IsUsersFolder(int parent, uid_t owner) {
    if (owner == ::geteuid()) return true;
    struct stat above {};
    return ::geteuid() == 0 && ::fstat(parent, &above) == 0 && above.st_uid == owner;
}

// Opens name in parent as a real folder of the user's, never through a link, made when create and
// missing; others lose what they may not have (write access, or every access where private).
int OpenOwnFolder(int parent, const std::string& parentPath, const std::string& name, bool create,
                  bool isPrivate, TRefusal& refusal) {
    refusal = {parentPath + name};
    if (create && ::mkdirat(parent, name.c_str(), isPrivate ? 0700 : 0777) == 0) {
        const int made = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (made >= 0) GiveParentsOwner(parent, made);
        ::close(made);
    } else if (create && errno != EEXIST) {
        refusal.Error = errno;
        return -1;
    }
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        refusal.Error = errno;
        refusal.NotAFolder = errno == ELOOP || errno == ENOTDIR;
        return -1;
    }
    struct stat info {};
    if (::fstat(folder, &info) != 0) {
        refusal.Error = errno;
    } else if (!IsUsersFolder(parent, info.st_uid)) {
        refusal.Owner = info.st_uid;
    } else {
        const mode_t open = isPrivate ? S_IRWXG | S_IRWXO : S_IWGRP | S_IWOTH;
        if ((info.st_mode & open) == 0 || ::fchmod(folder, info.st_mode & 07777 & ~open) == 0) return folder;
        refusal.Error = errno;
    }
    ::close(folder);
    return -1;
}

// The state folder, its missing folders made (by root as their parents' owner): the user's choice,
// links followed.
int OpenStateBase(bool create, TRefusal& refusal) {
    const std::string base = StateBase();
    std::vector<std::string> missing;
    std::string existing = ExcludeTrailingPathDelimiter(base);
    while (!existing.empty() && !DirectoryExists(existing)) {
        missing.push_back(ExtractFileName(existing));
        existing = ExcludeTrailingPathDelimiter(ExtractFilePath(existing));
    }
    if (!missing.empty() && !create) {
        refusal = {base, ENOENT};
        return -1;
    }
    std::string path = IncludeTrailingPathDelimiter(existing.empty() ? "/" : existing);
    int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) refusal = {path, errno};
    for (auto name = missing.rbegin(); folder >= 0 && name != missing.rend(); ++name) {
        const int next = OpenOwnFolder(folder, path, *name, true, false, refusal);
        ::close(folder);
        folder = next;
        path += *name + "/";
    }
    return folder;
}

// The journal of that name, made where missing when create.
int OpenJournalNamed(const std::string& name, bool create, TRefusal& refusal) {
    const int base = OpenStateBase(create, refusal);
    if (base < 0) return -1;
    const int journal = OpenOwnFolder(base, StateBase(), name, create, false, refusal);
    ::close(base);
    if (journal < 0) return -1;
    const int parts = OpenOwnFolder(journal, StateBase() + name + "/", kPartsName, create, true, refusal);
    ::close(journal);
    return parts;
}

std::string Advice(const TRefusal& refusal) {
    if (refusal.Owner)
        return Format("it belongs to another user (user id %u), as after running the program as that user "
                      "with your home folder. Remove it as that user (for instance: sudo rm -r \"%s\") and "
                      "try again.",
                      static_cast<unsigned>(*refusal.Owner), refusal.Path.c_str());
    if (refusal.NotAFolder)
        return "it is not a folder of its own but a link or a file. Move it away and try again.";
    const std::string cause = SysErrorMessage(refusal.Error);
    if (refusal.Error == EACCES || refusal.Error == EPERM || refusal.Error == EROFS)
        return cause + ". Make that folder writable for you, or set XDG_STATE_HOME to a folder of yours, and "
                       "try again.";
    if (refusal.Error == ENOSPC || refusal.Error == EDQUOT)
        return cause + ". Free some space on that drive and try again.";
    return cause + ".";
}

[[noreturn]] void FailWith(const TRefusal& refusal) {
    throw EFCreateError(Format("Cannot use the program's transfer journal, where it records its temporaries, "
                               "at \"%s\": %s",
                               refusal.Path.c_str(), Advice(refusal).c_str()));
}

} // namespace

TvxJournalFolder::~TvxJournalFolder() {
    if (FHandle >= 0) ::close(FHandle);
}

TvxJournalFolder::TvxJournalFolder(TvxJournalFolder&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)), FPath(std::move(other.FPath)) {}

TvxJournalFolder& TvxJournalFolder::operator=(TvxJournalFolder&& other) noexcept {
    if (this != &other) {
        if (FHandle >= 0) ::close(FHandle);
        FHandle = std::exchange(other.FHandle, -1);
        FPath = std::move(other.FPath);
    }
    return *this;
}

TvxJournalFolder OpenPartJournal() {
    std::optional<TRefusal> first;
    for (const std::string& name : JournalNames()) {
        TRefusal refusal;
        const int handle = OpenJournalNamed(name, true, refusal);
        if (handle >= 0) return TvxJournalFolder(handle, JournalPath(name));
        if (!first) first = refusal;
        if (!refusal.SomeoneElses()) break;
    }
    FailWith(*first);
}

std::vector<TvxJournalFolder> ExistingPartJournals() {
    std::vector<TvxJournalFolder> journals;
    for (const std::string& name : JournalNames()) {
        TRefusal refusal;
        const int handle = OpenJournalNamed(name, false, refusal);
        if (handle >= 0) journals.emplace_back(handle, JournalPath(name));
    }
    return journals;
}

std::string PartJournalFolder() {
    for (const std::string& name : JournalNames()) {
        TRefusal refusal;
        const int handle = OpenJournalNamed(name, false, refusal);
        if (handle >= 0) ::close(handle);
        if (handle >= 0 || !refusal.SomeoneElses()) return JournalPath(name);
    }
    return JournalPath(JournalNames().back());
}

void FailWithPartJournal(const std::string& path, int error) {
    FailWith({path, error});
}

} // namespace vx
