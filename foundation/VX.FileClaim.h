#pragma once
// Marks a file or folder as in use by this process for as long as a claim lives (a shared flock on it),
// so that a later run can tell what a live process still uses from what a run that died left behind.

#include <functional>
#include <string>

namespace vx {

class TvxFileClaim {
  public:
    TvxFileClaim() = default;
    ~TvxFileClaim();
    TvxFileClaim(TvxFileClaim&& other) noexcept;
    TvxFileClaim& operator=(TvxFileClaim&& other) noexcept;
    TvxFileClaim(const TvxFileClaim&) = delete;
    TvxFileClaim& operator=(const TvxFileClaim&) = delete;

    // Claims what Handle has open, on a handle of its own (Handle may be closed afterwards). False when
    // Path no longer names it: it was taken for abandoned and removed before the claim held, so the
    // caller must make another. Where the file system has no locks, nothing can be removed as
    // abandoned either, and the answer is true.
    bool Claim(int Handle, const std::string& Path);
    void Release();

  private:
    int FHandle = -1;
};

// Makes Path a new folder (exclusively) and claims it; false, with errno, when it cannot, and with
// EEXIST also when the new folder was removed as abandoned before the claim held.
bool CreateClaimedFolder(const std::string& Path, unsigned Mode, TvxFileClaim& Claim);

// Which entries of a folder a sweep may remove: their names, and whether they are folders.
using TvxClaimableName = std::function<bool(const std::string& Name, bool IsFolder)>;

// Removes the regular files and real folders (never links) of Folder that IsOurs accepts, that belong
// to this user and that no live process claims. Answers how many were removed.
int RemoveUnclaimed(const std::string& Folder, const TvxClaimableName& IsOurs);

} // namespace vx
