/*
 * Tests RandomRange, which returns a value in the half-open range [from, to), checking its bounds,
 * coverage, swapped bounds and extremes, and independent draws across threads. It also checks that
 * Sleep waits at least the time asked for.
 */
#include "runtime/Random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace vx {
namespace {

TEST(Random, RangeIsHalfOpenAndCovered) {
    std::set<int32_t> seen;
    for (int i = 0; i < 100000; ++i) {
        const int32_t value = RandomRange(50, 500);
        ASSERT_GE(value, 50);
        ASSERT_LT(value, 500);
        seen.insert(value);
    }
    // 100000 draws over 450 values make missing any single value practically impossible.
    EXPECT_EQ(seen.size(), 450u); // every value of [50, 500) came up
    for (int i = 0; i < 1000; ++i) {
        // Swapped bounds give the same half-open range, here [5, 10).
        const int32_t reversed = RandomRange(10, 5);
        ASSERT_TRUE(reversed >= 5 && reversed < 10) << reversed;
        // The upper bound is still excluded even when the range spans all of int32.
        const int32_t wide =
            RandomRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        ASSERT_LT(wide, std::numeric_limits<int32_t>::max());
    }
    // Equal bounds return that value, and a width of 1 always returns the lower bound.
    EXPECT_EQ(RandomRange(7, 7), 7);
    EXPECT_EQ(RandomRange(-3, -2), -3);
}

// Each set is written only by its own thread and read after join, so no locking is needed. Each
// thread has to see all 100 values from 0 to 99.
TEST(Random, ThreadsDrawIndependently) {
    std::vector<std::thread> threads;
    std::vector<std::set<int32_t>> seen(8);
    for (auto& values : seen)
        threads.emplace_back([&values] {
            for (int i = 0; i < 20000; ++i)
                values.insert(RandomRange(0, 100));
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& values : seen) {
        EXPECT_EQ(values.size(), 100u);
        EXPECT_EQ(*values.begin(), 0);
        EXPECT_EQ(*values.rbegin(), 99);
    }
}

TEST(Random, SleepWaitsAtLeastTheTime) {
    const auto start = std::chrono::steady_clock::now();
    Sleep(30);
    // steady_clock is not moved by wall-clock changes, so the measured wait is reliable.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

} // namespace
} // namespace vx
