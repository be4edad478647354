#pragma once
// The named mutex on POSIX: a 232-byte block in the memory-mapped file "/tmp/vx.<name>.mutex" (or a
// private block for an unnamed mutex) with a process-shared guard, the lock state and the ids of the
// processes that have the name open.

#include "foundation/VX.Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace vx {

// The block's offsets are those of the 64-byte mutex and 48-byte condition of macOS x86-64. The
// platform's own types sit at the start of slots of those sizes; where they are smaller (glibc's
// 40-byte mutex) the rest of the slot stays zero.
inline constexpr size_t SharedMutexSlotSize = 64;
inline constexpr size_t SharedConditionSlotSize = 48;
inline constexpr int SharedMutexProcessSlots = 10;
inline constexpr size_t SharedMutexBlockSize = 232;

static_assert(sizeof(pthread_mutex_t) <= SharedMutexSlotSize, "the platform's mutex does not fit the block");
static_assert(sizeof(pthread_cond_t) <= SharedConditionSlotSize,
              "the platform's condition does not fit the block");

struct TvxSharedSemaphore {
    union {
        pthread_mutex_t Mutex; // guards Locked and LockedPID
        uint8_t MutexSlot[SharedMutexSlotSize];
    };
    union {
        pthread_cond_t Condition; // signalled on unlock
        uint8_t ConditionSlot[SharedConditionSlotSize];
    };
    uint8_t Locked;
    uint8_t Padding[3];
    uint32_t LockedPID; // 0 when free
};

struct TvxSharedMutex {
    union {
        pthread_mutex_t Lock; // the guard of RefCount, PID_List and the set-up
        uint8_t LockSlot[SharedMutexSlotSize];
    };
    uint8_t Named;
    uint8_t Ready; // set once the semaphore part is initialised
    uint8_t Padding[2];
    int32_t RefCount;
    TvxSharedSemaphore Semaphore;
    int32_t PID_List[SharedMutexProcessSlots]; // 0 = free
};

static_assert(sizeof(TvxSharedSemaphore) == 120);
static_assert(offsetof(TvxSharedSemaphore, Condition) == 64);
static_assert(offsetof(TvxSharedSemaphore, Locked) == 112);
static_assert(offsetof(TvxSharedSemaphore, LockedPID) == 116);
static_assert(sizeof(TvxSharedMutex) == SharedMutexBlockSize);
static_assert(offsetof(TvxSharedMutex, Lock) == 0);
static_assert(offsetof(TvxSharedMutex, Named) == 64);
static_assert(offsetof(TvxSharedMutex, Ready) == 65);
static_assert(offsetof(TvxSharedMutex, RefCount) == 68);
static_assert(offsetof(TvxSharedMutex, Semaphore) == 72);
static_assert(offsetof(TvxSharedMutex, Semaphore) + offsetof(TvxSharedSemaphore, Condition) == 136);
static_assert(offsetof(TvxSharedMutex, Semaphore) + offsetof(TvxSharedSemaphore, Locked) == 184);
static_assert(offsetof(TvxSharedMutex, Semaphore) + offsetof(TvxSharedSemaphore, LockedPID) == 188);
static_assert(offsetof(TvxSharedMutex, PID_List) == 192);

// "/tmp/vx." + the name without its slashes + ".mutex".
std::string SharedMutexFileName(const std::string& mutexName);

// See TvxMutex::IsHeld.
bool SharedMutexIsHeld(const std::string& mutexName);

class TvxMutexPosix final : public TvxMutex {
  public:
    TvxMutexPosix() = default;
    // Unlocks every nesting level the calling thread holds, unregisters this process, unmaps.
    ~TvxMutexPosix() override;

    // Maps or allocates the block, sets it up and registers this process; False when any of it fails,
    // leaving nothing open.
    bool OpenBlock(const std::string& mutexName);

  protected:
    void Close() override;
    bool IsOpen() override { return FSharedMutex != nullptr; }
    bool LockLow(uint32_t waitTime) override;
    void UnLockLow() override;

  private:
    TvxSharedMutex* MapFile(const std::string& mutexName);
    void DropBlock();
    void InitialiseNewBlock(bool named);
    bool BlockIsUsable();
    bool DiscardAbandonedBlock();
    bool RemoveOwnFile();
    bool NameHoldsMappedFile();
    bool IsMappedFile(const struct stat& status) const;

    // False when the guard cannot be had within a few seconds.
    bool EnterGuard();
    void LeaveGuard();
    void CountProcesses();
    void SetUpSemaphore(bool blockExisted);
    bool RegisterProcess();
    void UnregisterProcess();

    // Answers whether the semaphore's mutex is still held.
    bool WaitForUnlock(uint32_t waitTime);

    TvxSharedMutex* FSharedMutex = nullptr;
    std::atomic<int32_t> FLockCount{0}; // nesting of this object's hold on the block's guard
    bool FAquired = false;              // this process is registered in the block
    std::string FMutexName;             // the file's path; empty for a private block
    dev_t FFileDevice = 0;              // identify the mapped file, so that only it is removed
    ino_t FFileInode = 0;
};

} // namespace vx
