#include "runtime/Random.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace vx {

namespace {

// One generator per thread, so no lock is needed; each is seeded from the system's entropy source.
std::mt19937_64& ThreadGenerator() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

} // namespace

int32_t RandomRange(int32_t from, int32_t to) {
    const int64_t low = std::min(from, to);
    const int64_t high = std::max(from, to);
    if (low == high) return from;
    std::uniform_int_distribution<int64_t> pick(low, high - 1);
    return static_cast<int32_t>(pick(ThreadGenerator()));
}

void Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace vx
