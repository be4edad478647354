#pragma once
// A copy that is to become the target file, written so that a kill leaves nothing visible: an unnamed
// file in the target's folder (linked into place when complete) where the file system allows it, else a
// hidden ".part" file beside the target, claimed while in use, which the next copy to it removes. A
// folder that is to become the target is filled the same way under a hidden ".part" name.

#include "foundation/VX.FileClaim.h"
#include "runtime/Streams.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace vx {

class TvxPartFile {
  public:
    // Raises EFCreateError naming target. The file gets the user's umask, or the mode of the file it is
    // to replace.
    explicit TvxPartFile(const std::string& target);
    // Without Commit nothing of it stays, and target is as it was.
    ~TvxPartFile();
    TvxPartFile(const TvxPartFile&) = delete;
    TvxPartFile& operator=(const TvxPartFile&) = delete;

    THandleStream& Stream() { return *FStream; }
    int Handle() const { return FHandle; }
    // Whether it is the unnamed kind (nothing of it has a name until Commit).
    bool Unnamed() const { return FPartPath.empty(); }
    // Writes it out to the disk and puts it in target's place, replacing what was there; raises
    // EFCreateError naming target.
    void Commit();

    // Hidden ".part" files of earlier copies to target that no live process claims.
    static int RemoveStaleParts(const std::string& target);
    // Those of earlier copies to any file of folder.
    static int RemoveStalePartsIn(const std::string& folder);
    static bool IsPartNameOf(const std::string& targetName, const std::string& name);

  private:
    void CreateNamed();
    void LinkUnnamedInPlace();
    [[noreturn]] void FailWithTarget(int error) const;

    std::string FTarget;
    std::string FPartPath; // empty for the unnamed kind, and once committed
    int FHandle = -1;
    std::unique_ptr<THandleStream> FStream;
    TvxFileClaim FClaim;
};

// A folder that is to become target: made under a hidden ".part" name beside it and claimed while it
// is filled, so that a kill leaves only that, which RemoveStaleParts removes once nothing claims it.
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
    // Gives it target's name, where nothing may be; raises EInOutError naming target.
    void Commit();

    // Part folders in folder, for any target, that no live process claims.
    static int RemoveStaleParts(const std::string& folder);

  private:
    [[noreturn]] void FailWithTarget(int error) const;

    std::string FTarget;
    std::string FPartPath;
    bool FCommitted = false;
    TvxFileClaim FClaim;
};

// How an unnamed file is opened in a folder (open with O_TMPFILE); a test replaces it to play a file
// system without them. Null restores the system's.
using TOpenUnnamedFunction = int (*)(const char* folder, mode_t mode);
void SetOpenUnnamedFunction(TOpenUnnamedFunction function);

} // namespace vx
