#pragma once
// The program's own mark on its temporaries: before a temporary file or folder gets a name, a record of
// it (its path and, once made, its device and inode) goes into a journal folder of the user's own,
// claimed while its maker lives. A later run removes only what a record of a dead run names and what
// still is the recorded object, so a user's file of the same name, a profile named as parts are named,
// or a file the program did not make is never taken; a file system without locks or extended attributes
// (FAT, exFAT) needs nothing of them, for the journal lives in the user's home.

#include "foundation/VX.FileClaim.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

// Which object a path named when it was recorded; unknown (0) until it was made. An inode number is
// handed out again as soon as its file is gone, so its birth time (where the file system keeps one) and
// its type tell a newcomer from the recorded object.
struct TvxPartIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t BirthSeconds = 0;
    uint32_t BirthNanoseconds = 0;
    uint32_t Type = 0;
    bool Known() const { return Inode != 0; }
    bool operator==(const TvxPartIdentity&) const = default;
};
TvxPartIdentity IdentityOfHandle(int handle);
// Of path itself, never of what a link leads to; unknown when there is nothing.
TvxPartIdentity IdentityOfPath(const std::string& path);

// What one line of a record says: a role ("file" and "folder" are temporaries to remove; the other roles
// are what their maker wrote for its own settling), a path and the object it named.
struct TvxRecordedPart {
    std::string Role;
    std::string Path;
    TvxPartIdentity Identity;
};
using TvxRecordedParts = std::vector<TvxRecordedPart>;

extern const char* const kRecordedFile;
extern const char* const kRecordedFolder;

// One record, claimed for as long as it lives; it goes with it, so the maker destroys it only after what
// it names is gone or in its place.
class TvxPartRecord {
  public:
    // Makes a new record in the journal; raises EFCreateError naming the journal.
    TvxPartRecord();
    ~TvxPartRecord();
    TvxPartRecord(TvxPartRecord&& other) noexcept;
    TvxPartRecord& operator=(TvxPartRecord&& other) noexcept;
    TvxPartRecord(const TvxPartRecord&) = delete;
    TvxPartRecord& operator=(const TvxPartRecord&) = delete;

    // Appended whole, so that a kill while it is written leaves the lines before it as they were; raises
    // EFCreateError naming the journal.
    void Add(const std::string& role, const std::string& path, const TvxPartIdentity& identity);
    // Leaves the record in the journal, no longer claimed, for a later run to settle: its maker could
    // not remove all that it names.
    void LeaveForLaterRun();

  private:
    void Drop();

    std::string FPath;
    int FHandle = -1;
    TvxFileClaim FClaim;
};

// The journal: under XDG_STATE_HOME, else ~/.local/state.
std::string PartJournalFolder();

// Settles what a dead run recorded: true when the record may go.
using TvxRecordSettler = std::function<bool(const TvxRecordedParts& parts)>;
// Removes the temporaries ("file" and "folder") of the parts that still are the recorded objects; true
// when none of them is left.
bool RemoveRecordedTemporaries(const TvxRecordedParts& parts);
// Hands each record of the user's journal that no live process claims to settle (by default
// RemoveRecordedTemporaries) and removes the records it settled; answers how many it settled.
int SettleAbandonedRecords(const TvxRecordSettler& settle = RemoveRecordedTemporaries);

// Removes the folder at path with all it holds, never through a link: its own folders get the owner's
// permission bits their emptying needs first, so a read-only folder inside goes too. When identity is
// known, only if path still is that folder. True when it is gone.
bool RemoveOwnFolderTree(const std::string& path, const TvxPartIdentity& identity = {});

} // namespace vx
