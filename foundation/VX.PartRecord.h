#pragma once
// The program's own mark on its temporaries: before a temporary file or folder gets a name, a line
// naming it goes into a record in a journal folder of the user's own (foundation/VX.PartJournal.h), out
// on the disk, and once it is made a line with its identity; the record is claimed while its maker lives.
// A later run removes only what a record of a dead run names and what still provably is the recorded
// object, so a user's file of the same name, a profile named as parts are named, or a file the program
// did not make is never taken; what was killed before its identity was written is removed only while
// it is empty. A file system without locks or extended attributes (FAT, exFAT) needs nothing of them,
// for the journal lives in the user's home.

#include "foundation/VX.FileClaim.h"
#include "foundation/VX.PartJournal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

// Which object a path named when it was recorded; unknown (0) until it was made. An inode number is
// handed out again as soon as its file is gone, so what tells a newcomer from the recorded object is
// its birth time, where the file system keeps one, or the kernel's handle of it (which carries the
// inode's generation, new for each file an inode number is given to), where it gives one. Without
// either, device, inode and type prove nothing.
struct TvxPartIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t BirthSeconds = 0;
    uint32_t BirthNanoseconds = 0;
    uint32_t Type = 0;
    std::string Handle; // hexadecimal, where there is no birth time; else empty
    bool Known() const { return Inode != 0; }
    bool Provable() const {
        return Known() && (BirthSeconds != 0 || BirthNanoseconds != 0 || !Handle.empty());
    }
    bool operator==(const TvxPartIdentity&) const = default;
    // Whether now, as an object's identity reads now, is this recorded one, by what was recorded: an
    // older record has no handle, and its birth time then says it.
    bool Names(const TvxPartIdentity& now) const;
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

// The moments a test may stop a maker at: the line naming what is to be made is out on the disk; an
// identity is about to be written. Called on the maker's thread; empty for none. Set before any maker
// starts.
enum class TvxRecordStep { NameRecorded, IdentityDue };
using TvxRecordStepHook = std::function<void(TvxRecordStep step, const std::string& path)>;
void SetRecordStepHook(TvxRecordStepHook hook);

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
    // Before what path is to name is made: the line naming it, out on the disk, so that a kill as soon
    // as it has its name leaves a record of it. Add its identity once it is made.
    void AddBeforeMaking(const std::string& role, const std::string& path);
    // Leaves the record in the journal, no longer claimed, for a later run to settle: its maker could
    // not remove all that it names.
    void LeaveForLaterRun();

  private:
    void Drop();
    void Write(const std::string& line);

    std::string FPath;
    std::string FName;
    int FHandle = -1;
    int FJournal = -1;
    TvxFileClaim FClaim;
};

// Settles what a dead run recorded: true when the record may go.
using TvxRecordSettler = std::function<bool(const TvxRecordedParts& parts)>;
// Removes the temporaries ("file" and "folder") of the parts that still provably are the recorded
// objects, and those named before they were made (or without a provable identity) only while empty;
// true when none of them is left.
bool RemoveRecordedTemporaries(const TvxRecordedParts& parts);
// Hands each record of the user's journals that no live process claims to settle (by default
// RemoveRecordedTemporaries) and removes the records it settled; answers how many it settled. What is
// named as a record but is none (a link, a folder, a file too large) goes, never what a link leads to.
int SettleAbandonedRecords(const TvxRecordSettler& settle = RemoveRecordedTemporaries);

// Removes the folder at path with all it holds, never through a link: its own folders get the owner's
// permission bits their emptying needs first, so a read-only folder inside goes too. When identity is
// known, only if path still is that folder. True when it is gone.
bool RemoveOwnFolderTree(const std::string& path, const TvxPartIdentity& identity = {});

} // namespace vx
