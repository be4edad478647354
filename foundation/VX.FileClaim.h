#pragma once
// Marks a file or folder as in use by this process for as long as a claim lives (a shared flock on it),
// so that a later run can tell what a live process still uses from what a run that died left behind.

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

    // Claims what handle has open, on a handle of its own (handle may be closed afterwards). False when
    // path no longer names it: it was taken for abandoned and removed before the claim held, so the
    // caller must make another. Where the file system has no locks, nothing can be removed as
    // abandoned either, and the answer is true.
    bool Claim(int handle, const std::string& path);
    void Release();

  private:
    int FHandle = -1;
};

} // namespace vx
