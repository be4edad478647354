#pragma once
// Reference-counted manual-reset events whose set operation counts, which wake waiters registered on
// them, with waits on several events at once.

#include "runtime/SyncObjs.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// Wait codes of WaitFor and of the multi-event waits.
inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_TIMEOUT = 258;
inline constexpr uint32_t WAIT_ABANDONED = 128;
inline constexpr uint32_t WAIT_IO_COMPLETION = 192;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;

class IvxEventObj {
  public:
    virtual ~IvxEventObj() = default;
    // Back to the state the event was created with.
    virtual void Default() = 0;
    virtual void SetEvent() = 0;
    virtual void ResetEvent() = 0;
    virtual bool IsSet() = 0;
    virtual bool IsAbandoned() = 0;
    // A wait code; a time-out of INFINITE never ends.
    virtual uint32_t WaitFor(uint32_t timeoutMs) = 0;
    virtual bool WaitForSet(uint32_t timeoutMs) = 0;
};

using TvxEventObjDynoArray = std::vector<std::shared_ptr<IvxEventObj>>;

class TvxEventObj final : public IvxEventObj {
  public:
    // A new event; with initialSet it starts set and Default sets it again.
    static std::shared_ptr<IvxEventObj> Create(bool initialSet = false, const std::string& name = "");

    void Default() override;
    // Only the first SetEvent after a reset touches the event and its waiters; later ones only count.
    void SetEvent() override;
    void ResetEvent() override;
    bool IsSet() override { return WaitForSet(0); }
    bool IsAbandoned() override { return WaitFor(0) == WAIT_ABANDONED; }
    uint32_t WaitFor(uint32_t timeoutMs) override;
    bool WaitForSet(uint32_t timeoutMs) override { return WaitFor(timeoutMs) == WAIT_OBJECT_0; }

    // Operations on an event that may be missing: the setters then do nothing, the queries answer
    // IsSet False, IsAbandoned True, WaitFor WAIT_ABANDONED and WaitForSet False.
    static void Default(const std::shared_ptr<IvxEventObj>& event);
    static void SetEvent(const std::shared_ptr<IvxEventObj>& event);
    static void ResetEvent(const std::shared_ptr<IvxEventObj>& event);
    static bool IsSet(const std::shared_ptr<IvxEventObj>& event);
    static bool IsAbandoned(const std::shared_ptr<IvxEventObj>& event);
    static uint32_t WaitFor(const std::shared_ptr<IvxEventObj>& event, uint32_t timeoutMs);
    static bool WaitForSet(const std::shared_ptr<IvxEventObj>& event, uint32_t timeoutMs);

    // Checks count events (at least 1) without waiting. With waitAll: 0 when every present event is
    // set, else the first other code. Without: the index of the first set event, else the first code
    // other than WAIT_TIMEOUT, else WAIT_TIMEOUT. Missing events are skipped.
    static uint32_t QuickCheck(int count, const std::shared_ptr<IvxEventObj>* events, bool waitAll);
    // Waits until QuickCheck answers an index (or 0 for all set) or the time-out has passed. Each
    // pass waits the whole time-out, so a finite wait can last up to about twice as long. Only
    // TvxEventObj members wake the wait early; other members are seen when a pass ends.
    static uint32_t WaitForMultipleObjects(int count, const std::shared_ptr<IvxEventObj>* events,
                                           bool waitAll, uint32_t timeoutMs = INFINITE);

    // How many multi-event waiters are registered on this event at the moment.
    size_t GroupEventCount();

  private:
    TvxEventObj(bool initialSet, const std::string& name);

    void AddGroupEvent(const std::shared_ptr<IvxEventObj>& waiter);
    void RemoveGroupEvent(const std::shared_ptr<IvxEventObj>& waiter);

    TEvent FEvent;
    const bool FInitialSet;
    std::atomic<uint32_t> FSignalCount{0};
    TCriticalSection FGroupLock;
    TvxEventObjDynoArray FGroupEvents;
};

} // namespace vx
