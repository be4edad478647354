/*
 * Tests the tick functions and TvxHighResTimer. GetHighResTickCountUS is checked against
 * CLOCK_MONOTONIC read just before and just after it, and GetHighResTickCount is checked as the
 * same clock in milliseconds, cut to 32 bits. The timer counts HighResTickFrequency ticks a second
 * while playing and holds its value while paused. Its progress can be written or reset, and it
 * keeps only whole milliseconds.
 */
#include "foundation/VX.HighResTickCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <time.h>

using namespace vx;
using namespace std::chrono_literals;

namespace {

// Reads the clock the ticks are expected to follow, in microseconds: 5 s and 2500 ns give 5000002.
int64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

TEST(HighResTickCountTest, TicksComeFromTheMonotonicClock) {
    const int64_t before = MonotonicMicroseconds();
    const int64_t microseconds = GetHighResTickCountUS();
    const uint32_t milliseconds = GetHighResTickCount();
    const int64_t after = MonotonicMicroseconds();

    EXPECT_GE(microseconds, before);
    EXPECT_LE(microseconds, after);
    // The millisecond tick is the same clock cut to 32 bits; compare modulo 2^32.
    const uint32_t beforeMs = static_cast<uint32_t>(before / 1000);
    const uint32_t afterMs = static_cast<uint32_t>(after / 1000);
    // Unsigned subtraction keeps the check right across a wrap: with beforeMs at 0xFFFFFFFF and a
    // reading of 1, the difference is 2, not a huge value.
    EXPECT_LE(static_cast<uint32_t>(milliseconds - beforeMs), static_cast<uint32_t>(afterMs - beforeMs));
}

TEST(HighResTickCountTest, TicksAdvanceWithTime) {
    const uint32_t startMs = GetHighResTickCount();
    const int64_t startUs = GetHighResTickCountUS();
    std::this_thread::sleep_for(30ms);
    // Casting the difference keeps the check right if the 32-bit count wraps during the sleep.
    EXPECT_GE(static_cast<uint32_t>(GetHighResTickCount() - startMs), 30u);
    EXPECT_GE(GetHighResTickCountUS() - startUs, 30000);
}

TEST(HighResTickCountTest, PublishedFrequency) {
    // At 10,000,000 ticks a second one tick is 100 ns, which gives 10,000 ticks a millisecond and
    // 10 a microsecond.
    EXPECT_EQ(HighResTickFrequency, 10000000);
    EXPECT_EQ(HighResTicksPerMillisecond, 10000);
    EXPECT_DOUBLE_EQ(HighResTicksPerMicrosecond, 10.0);
    EXPECT_TRUE(IsHighResolution);
}

TEST(TvxHighResTimerTest, PausedProgressHoldsUntilPlay) {
    TvxHighResTimer timer;
    std::this_thread::sleep_for(100ms);
    timer.Pause();
    const int64_t paused = timer.Progress();
    // 100 ms of sleep is at least 1,000,000 ticks.
    EXPECT_GE(paused, 100 * HighResTicksPerMillisecond);
    EXPECT_EQ(paused % HighResTicksPerMillisecond, 0) << "millisecond resolution";

    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(timer.Progress(), paused);
    timer.Pause(); // a second pause must not move the pause point
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(timer.Progress(), paused);

    // Play resumes from the held value, and the 300 ms spent paused must not be added.
    timer.Play();
    EXPECT_LT(timer.Progress() - paused, 250 * HighResTicksPerMillisecond)
        << "the paused time is not counted";
    std::this_thread::sleep_for(50ms);
    EXPECT_GE(timer.Progress() - paused, 50 * HighResTicksPerMillisecond);
}

TEST(TvxHighResTimerTest, PausedAtOneSecondReadsTenMillionTicks) {
    TvxHighResTimer timer;
    timer.Pause();
    // A value written while paused is kept as it is: 10,000,000 ticks is one second.
    timer.SetProgress(10000000);
    EXPECT_EQ(timer.Progress(), 10000000);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(timer.Progress(), 10000000);
    timer.Play();
    std::this_thread::sleep_for(30ms);
    EXPECT_GE(timer.Progress(), 10000000 + 30 * HighResTicksPerMillisecond);
}

TEST(TvxHighResTimerTest, WritingProgressWhilePlayingMovesTheStart) {
    TvxHighResTimer timer;
    // 5000 ms plus 9999 ticks; the part below 10,000 ticks is dropped, and the read may be a
    // little later because time passes, so it lies between 5000 and 6000 ms.
    timer.SetProgress(5000 * HighResTicksPerMillisecond + 9999); // below a millisecond is dropped
    const int64_t read = timer.Progress();
    EXPECT_GE(read, 5000 * HighResTicksPerMillisecond);
    EXPECT_LT(read, 6000 * HighResTicksPerMillisecond);
    // Writing progress does not pause the timer.
    EXPECT_FALSE(timer.Paused());
}

TEST(TvxHighResTimerTest, ResetKeepsAPausedTimerPaused) {
    TvxHighResTimer timer;
    timer.SetProgress(2000 * HighResTicksPerMillisecond);
    timer.Pause();
    // Reset sets progress to 0 and leaves the paused state as it was.
    timer.Reset();
    EXPECT_EQ(timer.Progress(), 0);
    EXPECT_TRUE(timer.Paused());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(timer.Progress(), 0);

    timer.Play();
    // Reset on a playing timer starts counting from 0 again at once.
    timer.Reset();
    EXPECT_LT(timer.Progress(), 1000 * HighResTicksPerMillisecond);
}
