#pragma once
// How long a test has waited since a point it took on the steady clock.

#include <chrono>

namespace vx::test {

using Clock = std::chrono::steady_clock;

inline long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace vx::test
