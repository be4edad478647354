#pragma once
// The toolkit's clock, which tests may replace, and the timers that fire on it.

#include "toolkit/FMX.Types.h"

#include <functional>

namespace tk {

// Milliseconds from the toolkit's clock: the monotonic clock unless a test installed its own.
double ClockNowMs();
// nullptr restores the monotonic clock.
void SetClock(std::function<double()> clock);

// A timer that fires OnTimer on the main thread from the event loop (or ProcessTimers).
class TTimer : public TFmxObject {
  public:
    TK_CLASS(TTimer)
    explicit TTimer(TFmxObject* owner);
    ~TTimer() override;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return FInterval; }
    void SetInterval(int ms);
    std::function<void(TTimer*)> OnTimer;

    // Fires every enabled timer whose interval elapsed; answers the milliseconds until the next is
    // due (-1 when no timer runs). The event loop calls it; tests call it after moving their clock.
    static double ProcessTimers();

  private:
    void Restart();
    bool FEnabled = true;
    int FInterval = 1000;
    double FDueAt = 0;
    friend struct TTimerList;
};

} // namespace tk
