#pragma once
// A copy that is to become the target file, written so that a kill leaves nothing visible: an unnamed
// file in the target's folder (linked into place when complete) where the file system allows it, else a
// hidden ".part" file beside the target, recorded in the part journal (TvxPartRecord), so that the next
// run removes it whatever it does. A folder that is to become the target is filled the same way under a
// recorded hidden ".part" name.

#include "foundation/VX.PartRecord.h"
#include "runtime/Streams.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vx {

class TvxPartFile {
  public:
    // Raises EFCreateError naming target. The file gets the user's umask, or the mode of the file it is
    // to replace.
    explicit TvxPartFile(const std::string& target);
    // Always the hidden kind, recorded in record (which must outlive it), so that whoever settles the
    // record knows where the content waits.
    TvxPartFile(const std::string& target, TvxPartRecord& record);
    // Without Commit nothing of it stays, and target is as it was.
    ~TvxPartFile();
    TvxPartFile(const TvxPartFile&) = delete;
    TvxPartFile& operator=(const TvxPartFile&) = delete;

    THandleStream& Stream() { return *FStream; }
    int Handle() const { return FHandle; }
    // Whether it is the unnamed kind (nothing of it has a name until Commit).
    bool Unnamed() const { return FPartPath.empty() && !FCommitted; }
    // The hidden kind's path, until it is committed.
    const std::string& PartPath() const { return FPartPath; }
    TvxPartIdentity Identity() const { return IdentityOfHandle(FHandle); }
    // Writes it out to the disk; raises EFCreateError naming target.
    void Sync();
    // Writes it out and puts it in target's place, replacing what was there; raises EFCreateError
    // naming target.
    void Commit();
    // The same where nothing is at target; false, with nothing changed, when something is.
    bool TryCommitNew();

    // Whether name has the form of a hidden part's name for a target named targetName.
    static bool IsPartNameOf(const std::string& targetName, const std::string& name);

  private:
    void CreateNamed();
    void LinkUnnamedInPlace();
    [[noreturn]] void FailWithTarget(int error) const;
    TvxPartRecord& Record();

    std::string FTarget;
    std::string FPartPath; // empty for the unnamed kind, and once committed
    bool FCommitted = false;
    int FHandle = -1;
    std::unique_ptr<THandleStream> FStream;
    std::optional<TvxPartRecord> FOwnRecord;
    TvxPartRecord* FRecord = nullptr;
};

// A folder that is to become target: made under a hidden ".part" name beside it and recorded while it
// is filled, so that a kill leaves only that, which the next run's settling of the journal removes.
class TvxPartFolder {
  public:
    // Raises EInOutError naming target.
    explicit TvxPartFolder(const std::string& target);
    // Without Commit it goes with everything in it.
    ~TvxPartFolder();
    TvxPartFolder(const TvxPartFolder&) = delete;
    TvxPartFolder& operator=(const TvxPartFolder&) = delete;

    // Where to fill it, until it is committed.
    const std::string& Path() const { return FPartPath; }
    TvxPartIdentity Identity() const { return FIdentity; }
    TvxPartRecord& Record() { return FRecord; }
    // Gives it target's name, where nothing may be; raises EInOutError naming target.
    void Commit();
    // Gives it the name target where nothing is there; false, with nothing changed, when something is.
    // Raises EInOutError naming target.
    bool TryCommit(const std::string& target);
    // Takes it back from its committed name under a new hidden name; raises EInOutError naming target.
    void Uncommit();

  private:
    [[noreturn]] void FailWithTarget(int error) const;

    std::string FTarget;
    std::string FPartPath;
    bool FCommitted = false;
    TvxPartRecord FRecord;
    TvxPartIdentity FIdentity;
};

// How an unnamed file is opened in a folder (open with O_TMPFILE); a test replaces it to play a file
// system without them. Null restores the system's.
using TOpenUnnamedFunction = int (*)(const char* folder, mode_t mode);
void SetOpenUnnamedFunction(TOpenUnnamedFunction function);

} // namespace vx
