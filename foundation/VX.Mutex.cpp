/*
 * Holds the process-independent half of the shared mutex. The static factories build a
 * TvxMutexPosix, and Lock and UnLock count each thread's nesting, so only the first lock reaches
 * LockLow and only the last unlock reaches UnLockLow.
 */
#include "foundation/VX.Mutex.h"

#include "foundation/VX.Mutex.Posix.h"

#include <pthread.h>
#include <type_traits>

namespace vx {

namespace {

// pthread_self stays meaningful in a forked child, where cached kernel thread ids do not.
static_assert(std::is_integral_v<pthread_t> && sizeof(pthread_t) <= sizeof(uint64_t));

uint64_t CurrentOwnerID() {
    return static_cast<uint64_t>(pthread_self());
}

} // namespace

std::shared_ptr<IvxMutex> TvxMutex::Create(const std::string& mutexName) {
    auto mutex = std::make_shared<TvxMutexPosix>();
    if (!mutex->OpenBlock(mutexName)) return nullptr;
    return mutex;
}

std::shared_ptr<IvxMutex> TvxMutex::Open(const std::string& mutexName) {
    std::shared_ptr<IvxMutex> mutex = Create(mutexName);
    // Opening succeeded but no other live process had the name, so the object is dropped and its
    // destructor undoes the opening.
    if (mutex && !mutex->GetAlreadyExisted()) return nullptr;
    return mutex;
}

bool TvxMutex::IsHeld(const std::string& mutexName) {
    return SharedMutexIsHeld(mutexName);
}

std::shared_ptr<IvxMutex> TvxMutex::Lock(const std::string& mutexName, uint32_t waitTime) {
    std::shared_ptr<IvxMutex> mutex = Create(mutexName);
    if (mutex && !mutex->Lock(waitTime)) return nullptr;
    return mutex;
}

bool TvxMutex::Lock(const std::shared_ptr<IvxMutex>& mutex, uint32_t waitTime) {
    return mutex && mutex->Lock(waitTime);
}

void TvxMutex::UnLock(const std::shared_ptr<IvxMutex>& mutex) {
    if (mutex) mutex->UnLock(false);
}

bool TvxMutex::Lock(uint32_t waitTime) {
    const uint64_t self = CurrentOwnerID();
    FLock.Acquire();
    if (!IsOpen()) {
        FLock.Release();
        return false;
    }
    // A thread that already owns it only deepens the nesting, without touching the block.
    if (FOwnerID == self) {
        ++FLockCount;
        FLock.Release();
        return true;
    }
    // FLock is let go before LockLow waits, so that the owning thread can still take it to unlock.
    FLock.Release();
    if (!LockLow(waitTime)) return false;
    FLock.Acquire();
    FOwnerID = self;
    FLockCount = 1;
    FLock.Release();
    return true;
}

void TvxMutex::UnLock(bool all) {
    FLock.Acquire();
    if (IsOpen() && FOwnerID == CurrentOwnerID() && FLockCount != 0) {
        // With all the count is set to 1, so the decrement below reaches 0 and releases at once: a
        // depth of 3 ends in one call.
        if (all) FLockCount = 1;
        --FLockCount;
        if (FLockCount < 1) {
            FOwnerID = 0;
            UnLockLow();
        }
    }
    FLock.Release();
}

} // namespace vx
