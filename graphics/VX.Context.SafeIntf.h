#pragma once
// A holder of one interface reference for several threads (part of VX.Context; only the standard
// library here, so that its ThreadSanitizer test needs nothing else). Every read and write of the
// reference runs under the holder's own lock, which is created on first use and installed by
// compare-and-swap. Only construction reads its source without the holder's lock: nobody else can
// see an object under construction, so no long-lived holder ever skips its lock.

#include <atomic>
#include <concepts>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace vx {

template <typename T> class TvxSafeIntf {
  public:
    TvxSafeIntf() = default;
    TvxSafeIntf(std::shared_ptr<T> intf) : FIntf(std::move(intf)) {}
    template <typename U>
    requires std::convertible_to<U*, T*> TvxSafeIntf(std::shared_ptr<U> intf) : FIntf(std::move(intf)) {}
    TvxSafeIntf(const TvxSafeIntf& source) : FIntf(source.Get()) {}
    // Reads the source under its lock, then stores under this holder's lock (never both at once).
    TvxSafeIntf& operator=(const TvxSafeIntf& source) {
        if (this != &source) Set(source.Get());
        return *this;
    }
    template <typename U>
    requires std::convertible_to<U*, T*> TvxSafeIntf& operator=(std::shared_ptr<U> intf) {
        Set(std::move(intf));
        return *this;
    }
    TvxSafeIntf& operator=(std::nullptr_t) {
        Set(nullptr);
        return *this;
    }
    ~TvxSafeIntf() { delete FLockObj.load(std::memory_order_acquire); }

    std::shared_ptr<T> Get() const {
        std::lock_guard lock(Lock());
        return FIntf;
    }
    operator std::shared_ptr<T>() const { return Get(); }

    // Compared as addresses (in use: a test against nullptr).
    bool operator==(const T* intf) const { return Get().get() == intf; }
    bool operator==(std::nullptr_t) const { return !Get(); }
    bool operator==(const TvxSafeIntf& other) const { return Get() == other.Get(); }

  private:
    // The reference given up is released after the lock is left: its destructor may do anything.
    void Set(std::shared_ptr<T> intf) {
        {
            std::lock_guard lock(Lock());
            FIntf.swap(intf);
        }
    }

    std::mutex& Lock() const {
        std::mutex* lock = FLockObj.load(std::memory_order_acquire);
        if (lock) return *lock;
        auto created = std::make_unique<std::mutex>();
        if (FLockObj.compare_exchange_strong(lock, created.get(), std::memory_order_acq_rel))
            return *created.release();
        return *lock; // another thread installed its lock first; ours is freed
    }

    mutable std::atomic<std::mutex*> FLockObj{nullptr};
    std::shared_ptr<T> FIntf;
};

} // namespace vx
