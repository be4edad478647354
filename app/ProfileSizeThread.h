#pragma once
// The background computation of the export candidates' sizes. It is never waited for: it holds shared
// ownership of the profiles it measures, and after Release its queued refreshes are dropped, so a
// window may let it go at any time, also in the middle of a profile of many files.

#include "archive/VX.ProfileTransferUtils.h"

#include <functional>
#include <memory>

namespace vx {

class TvxProfileSizeJob {
  public:
    // Starts measuring the profiles in order; after each one, onProfileDone runs on the main thread
    // (queued, not waited for) until Release. Profiles finished while a refresh still waits in the queue
    // are told by that refresh, so a store of many small profiles costs the main thread one refresh per
    // turn of its loop, not one per profile.
    TvxProfileSizeJob(TvxProfileList profiles, std::function<void()> onProfileDone);
    // Releases the job.
    ~TvxProfileSizeJob();
    TvxProfileSizeJob(const TvxProfileSizeJob&) = delete;
    TvxProfileSizeJob& operator=(const TvxProfileSizeJob&) = delete;

    // Main thread only: no refresh runs from here on, and no further profile is measured. Returns at once.
    void Release();

    // The jobs' threads not yet freed (a released job's thread frees itself from the main loop after its
    // current profile), so that a test can let them end before the process does.
    static int LiveThreads();

  private:
    class TSizeThread;
    struct TShared;
    std::shared_ptr<TShared> FShared;
};

} // namespace vx
