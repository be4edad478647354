#pragma once
// Lock counts that overlay windows take: process locks and the deactivate lock. Kept, not
// consulted: nothing on this platform asks them.

#include <cstdint>

namespace vx {

class TvxForegroundWindowLock {
  public:
    TvxForegroundWindowLock() = delete;
    static void Init();
    static void DeInit();
    static void AddProcessLock(uint32_t processId);
    static void RemProcessLock(uint32_t processId);
    static bool IsProcessLocked(uint32_t processId);
    // No window of another process can be locked here.
    static bool IsHandleLocked(const void*) { return false; }
    static void EnterDeactivateLock();
    static void LeaveDeactivateLock();
    static bool IsDeactivateLock();
};

} // namespace vx
