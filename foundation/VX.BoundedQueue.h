#pragma once
// A fixed-capacity FIFO queue for any number of producers and consumers. Enqueueing into a full
// queue fails instead of waiting, and dequeueing never waits, so a thread that must not block (the
// main thread) can use it from both ends.

#include "runtime/Exceptions.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace vx {

template <class T> class TvxBoundedQueue {
  public:
    explicit TvxBoundedQueue(size_t capacity) : FSlots(capacity) {
        if (capacity == 0) throw EArgumentException("A bounded queue needs room for at least one item");
    }
    TvxBoundedQueue(const TvxBoundedQueue&) = delete;
    TvxBoundedQueue& operator=(const TvxBoundedQueue&) = delete;

    // False when the queue is full; the queue then holds what it held before.
    bool TryEnqueue(const T& item) {
        std::lock_guard<std::mutex> guard(FLock);
        if (FCount == FSlots.size()) return false;
        FSlots[(FHead + FCount) % FSlots.size()].emplace(item);
        ++FCount;
        return true;
    }

    // The oldest item, or nothing when the queue is empty.
    std::optional<T> TryDequeue() {
        std::lock_guard<std::mutex> guard(FLock);
        if (FCount == 0) return std::nullopt;
        std::optional<T>& slot = FSlots[FHead];
        std::optional<T> item = std::move(slot);
        slot.reset();
        FHead = (FHead + 1) % FSlots.size();
        --FCount;
        return item;
    }

    size_t Capacity() const { return FSlots.size(); }

    // A snapshot: other threads may change it at once.
    size_t Count() const {
        std::lock_guard<std::mutex> guard(FLock);
        return FCount;
    }

  private:
    mutable std::mutex FLock;
    std::vector<std::optional<T>> FSlots;
    size_t FHead = 0;
    size_t FCount = 0;
};

} // namespace vx
