/*
 * Both counters come from CLOCK_MONOTONIC. The timer keeps the millisecond tick of a virtual start
 * and, while it is paused, the tick of the pause, so progress is the end tick minus the start
 * tick, scaled to 100 ns ticks.
 */
#include "foundation/VX.HighResTickCount.h"

#include <time.h>

namespace vx {

namespace {

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

uint32_t GetHighResTickCount() {
    // The narrowing to 32 bits is what makes the count wrap.
    return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000);
}

int64_t GetHighResTickCountUS() {
    return MonotonicNanoseconds() / 1000;
}

void TvxHighResTimer::Reset() {
    if (FPaused)
        FPausedTime = FStartTime;
    else
        FStartTime = GetHighResTickCount();
}

void TvxHighResTimer::Pause() {
    if (FPaused) return;
    FPausedTime = GetHighResTickCount();
    FPaused = true;
}

void TvxHighResTimer::Play() {
    // The start moves forward by the paused span: started at 1000, paused at 1500, resumed at 2500
    // gives a start of 2000, so progress resumes at 500 ms.
    if (FPaused) FStartTime += GetHighResTickCount() - FPausedTime;
    FPaused = false;
}

int64_t TvxHighResTimer::Progress() const {
    const int64_t end = FPaused ? FPausedTime : int64_t{GetHighResTickCount()};
    return (end - FStartTime) * HighResTicksPerMillisecond;
}

void TvxHighResTimer::SetProgress(int64_t value) {
    // Ticks are truncated to whole milliseconds: 25000 ticks become 2 ms.
    const int64_t milliseconds = value / HighResTicksPerMillisecond;
    if (FPaused)
        FPausedTime = FStartTime + milliseconds;
    else
        FStartTime = GetHighResTickCount() - milliseconds;
}

} // namespace vx
