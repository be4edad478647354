#include "app/ProfileSizeThread.h"

#include "foundation/VX.Thread.h"

#include <atomic>

namespace vx {

// What the job and its thread share. Released is written and read on the main thread when it decides
// whether a refresh runs; the thread reads it only to stop early. RefreshQueued holds while a refresh
// waits in the main thread's queue: the profiles measured meanwhile are told by that one.
struct TvxProfileSizeJob::TShared {
    TvxProfileList Profiles;
    std::function<void()> OnProfileDone;
    std::atomic<bool> Released{false};
    std::atomic<bool> RefreshQueued{false};
};

namespace {
std::atomic<int> liveSizeThreads{0};
} // namespace

// Releases itself through the main-thread queue once its last refresh is queued.
class TvxProfileSizeJob::TSizeThread final : public TThread {
  public:
    explicit TSizeThread(std::shared_ptr<TShared> shared) : FShared(std::move(shared)) { ++liveSizeThreads; }
    ~TSizeThread() override { --liveSizeThreads; }

  protected:
    void Execute() override {
        const size_t count = FShared->Profiles.size();
        for (size_t i = 0; i < count && !FShared->Released.load(); ++i) {
            MeasureProfile(*FShared->Profiles[i]);
            if (FShared->RefreshQueued.exchange(true)) continue;
            Queue(this, TThreadMethod([shared = FShared] {
                      // Cleared before the refresh reads the sizes, so that none measured later is missed.
                      shared->RefreshQueued = false;
                      if (!shared->Released.load()) shared->OnProfileDone();
                  }));
        }
        ForceQueue(nullptr, TThreadMethod([this] { delete this; }));
    }

  private:
    static void MeasureProfile(TvxProfile& profile) {
        try {
            TvxProfilesMgr::CalculateProfileSize(profile);
        } catch (...) {
            profile.SetTotalSizeBytes(0);
        }
    }

    std::shared_ptr<TShared> FShared;
};

TvxProfileSizeJob::TvxProfileSizeJob(TvxProfileList profiles, std::function<void()> onProfileDone)
    : FShared(std::make_shared<TShared>()) {
    FShared->Profiles = std::move(profiles);
    FShared->OnProfileDone = std::move(onProfileDone);
    (new TSizeThread(FShared))->Start();
}

TvxProfileSizeJob::~TvxProfileSizeJob() {
    Release();
}

void TvxProfileSizeJob::Release() {
    FShared->Released = true;
}

int TvxProfileSizeJob::LiveThreads() {
    return liveSizeThreads.load();
}

} // namespace vx
