#pragma once
// A named lock shared between processes. The lock is owned by one thread of one process; the owner
// may lock again and must unlock as often (or unlock all at once).

#include "foundation/VX.CriticalSection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

class IvxMutex {
  public:
    virtual ~IvxMutex() = default;
    // True when another live process had the name open when this object opened it.
    virtual bool GetAlreadyExisted() = 0;
    virtual void SetAlreadyExisted(bool value) = 0;
    // Wait times in milliseconds: INFINITE waits without limit, 0 does not wait.
    virtual bool Lock(uint32_t waitTime) = 0;
    virtual void UnLock(bool all) = 0;
};

class TvxMutex : public IvxMutex {
  public:
    ~TvxMutex() override = default;
    TvxMutex(const TvxMutex&) = delete;
    TvxMutex& operator=(const TvxMutex&) = delete;

    // Opens or creates the named block; an empty name makes a mutex private to this process.
    // nullptr when the block cannot be opened or every process slot of the name is taken.
    static std::shared_ptr<IvxMutex> Create(const std::string& mutexName);
    // As Create, but only while another live process has the name open: otherwise nullptr, and
    // whatever opening left behind is undone.
    static std::shared_ptr<IvxMutex> Open(const std::string& mutexName);
    // True while a live process has the name open. Only looks: it never registers, never creates,
    // changes or removes the block and never waits for the lock, so that it cannot be taken for a
    // holder nor disturb one that is opening. A block whose contents cannot be right is not held.
    static bool IsHeld(const std::string& mutexName);
    // Create, then Lock; nullptr when either fails.
    static std::shared_ptr<IvxMutex> Lock(const std::string& mutexName, uint32_t waitTime);
    // False, or nothing, for a missing mutex.
    static bool Lock(const std::shared_ptr<IvxMutex>& mutex, uint32_t waitTime);
    static void UnLock(const std::shared_ptr<IvxMutex>& mutex);

    bool GetAlreadyExisted() override { return FAlreadyExisted; }
    void SetAlreadyExisted(bool value) override { FAlreadyExisted = value; }
    bool Lock(uint32_t waitTime) override;
    void UnLock(bool all) override;

  protected:
    TvxMutex() = default;

    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    // Takes and drops the lock between processes; the nesting of the owning thread is counted above.
    virtual bool LockLow(uint32_t waitTime) = 0;
    virtual void UnLockLow() = 0;

  private:
    // Guards FOwnerID and FLockCount; not held while LockLow waits, so that the owner can unlock.
    TvxCriticalSection FLock;
    uint64_t FOwnerID = 0; // the owning thread, 0 for none
    int32_t FLockCount = 0;
    bool FAlreadyExisted = false;
};

} // namespace vx
