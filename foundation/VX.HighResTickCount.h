#pragma once
// Monotonic tick counters and a pausable timer.

#include <cstdint>

namespace vx {

// Milliseconds of the monotonic clock; wraps after about 49.7 days.
uint32_t GetHighResTickCount();
// Microseconds of the monotonic clock.
int64_t GetHighResTickCountUS();

// The published tick frequency: ticks of 100 ns.
inline constexpr int64_t HighResTickFrequency = 10000000;    // per second
inline constexpr int64_t HighResTicksPerMillisecond = 10000; // per millisecond
inline constexpr double HighResTicksPerMicrosecond = 10.0;   // per microsecond
inline constexpr bool IsHighResolution = true;

// Measures running time in ticks of 100 ns, with millisecond resolution; can be paused and resumed.
// A timer belongs to one thread.
class TvxHighResTimer {
  public:
    TvxHighResTimer() { Reset(); }

    // Progress back to 0; a paused timer stays paused.
    void Reset();
    void Play();
    void Pause();

    int64_t Progress() const;
    void SetProgress(int64_t value);

    bool Paused() const { return FPaused; }

  private:
    int64_t FStartTime = 0;  // millisecond tick at the virtual start
    int64_t FPausedTime = 0; // millisecond tick when paused
    bool FPaused = false;
};

} // namespace vx
