/*
 * Implements the event as a flag guarded by a mutex plus a condition variable. SetEvent raises the
 * flag and wakes waiters. WaitFor sleeps until the flag is up or the steady-clock deadline passes,
 * and for an auto-reset event it clears the flag itself.
 */
#include "runtime/SyncObjs.h"

#include <chrono>

namespace vx {

TEvent::TEvent(bool manualReset, bool initialState, std::string name)
    : FManualReset(manualReset), FName(std::move(name)), FSignaled(initialState) {}

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FSignaled = true;
    }
    // A manual-reset event wakes every waiter; an auto-reset one wakes one, because the first
    // waiter to take the lock clears the flag.
    if (FManualReset)
        FChanged.notify_all();
    else
        FChanged.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> guard(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(FLock);
    auto signaled = [this] { return FSignaled; };
    if (timeoutMs == INFINITE) {
        FChanged.wait(lock, signaled);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!FChanged.wait_until(lock, deadline, signaled)) return TWaitResult::wrTimeout;
    }
    // Cleared while the lock is still held, so each SetEvent on an auto-reset event releases at
    // most one waiter.
    if (!FManualReset) FSignaled = false;
    return TWaitResult::wrSignaled;
}

} // namespace vx
