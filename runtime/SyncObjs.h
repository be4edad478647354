#pragma once
// The runtime's synchronisation objects: a waitable event and a re-entrant critical section.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace vx {

// A time-out of this many milliseconds never ends.
inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

// wrAbandoned and wrError exist for callers that map every outcome; this platform's events never
// produce them.
enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// An event that threads wait on. A manual-reset event stays set until ResetEvent; an auto-reset event
// releases one waiter and resets itself. The name is a label only: events are not shared between
// processes here.
class TEvent {
  public:
    explicit TEvent(bool manualReset = true, bool initialState = false, std::string name = "");
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Time-outs are measured on the steady clock, so changes of the wall clock do not shorten them.
    TWaitResult WaitFor(uint32_t timeoutMs = INFINITE);

    bool ManualReset() const { return FManualReset; }
    const std::string& Name() const { return FName; }

  private:
    const bool FManualReset;
    const std::string FName;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSignaled;
};

// A re-entrant lock: the owning thread may Enter again and must Leave as often as it entered.
class TCriticalSection {
  public:
    TCriticalSection() = default;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }
    bool TryEnter() { return FLock.try_lock(); }

  private:
    std::recursive_mutex FLock;
};

// Holds a critical section for the lifetime of the guard.
class TCriticalSectionGuard {
  public:
    explicit TCriticalSectionGuard(TCriticalSection& section) : FSection(section) { FSection.Enter(); }
    ~TCriticalSectionGuard() { FSection.Leave(); }
    TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
    TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

  private:
    TCriticalSection& FSection;
};

} // namespace vx
