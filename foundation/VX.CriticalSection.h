#pragma once
// Re-entrant in-process locks used through IvxCriticalSection, and a variant that lets a waiting main
// thread in before a worker that takes the lock again at once.

#include "foundation/VX.EventObj.h"
#include "runtime/SyncObjs.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vx {

class IvxCriticalSection {
  public:
    virtual ~IvxCriticalSection() = default;
    virtual bool TryEnter() = 0;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
};

// The holding thread may enter again and must leave as often as it entered.
class TvxCriticalSection : public IvxCriticalSection {
  public:
    TvxCriticalSection() = default;
    TvxCriticalSection(const TvxCriticalSection&) = delete;
    TvxCriticalSection& operator=(const TvxCriticalSection&) = delete;

    static std::shared_ptr<IvxCriticalSection> Create();

    // Waits without a time limit.
    virtual void Acquire();
    virtual void Release();

    bool TryEnter() override;
    void Enter() override { Acquire(); }
    void Leave() override { Release(); }

  private:
    TCriticalSection FSection;
};

// While the main thread waits to enter, a thread that lets go of the last hold pauses (up to 5 ms)
// until the main thread got in, so that a worker looping on the lock cannot starve it.
class TvxCriticalSectionYield : public TvxCriticalSection {
  public:
    TvxCriticalSectionYield();

    static std::shared_ptr<IvxCriticalSection> Create();

    void Acquire() override;
    void Release() override;
    // Counts like Acquire, or the next Release would take the hold count below zero and no release
    // would ever pause again.
    bool TryEnter() override;

  private:
    std::atomic<int32_t> FLockCount{0};
    // Reset while the main thread waits to enter.
    std::shared_ptr<IvxEventObj> FEvent;
};

} // namespace vx
