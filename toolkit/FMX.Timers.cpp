/*
 * Keeps one process-wide list of running timers and fires them when polled. Restart is the only
 * place a timer joins the list; the constructor and both setters call it. It first removes the
 * timer, so a timer is listed at most once, and adds it back only when it is enabled with a
 * positive interval, due one interval from the current clock. ProcessTimers reads the clock once,
 * fires every listed timer due by then, and returns the shortest remaining wait. The clock is
 * steady_clock unless SetClock installed another.
 */
#include "toolkit/FMX.Timers.h"

#include <algorithm>
#include <chrono>

namespace tk {

namespace {

std::function<double()>& ClockOverride() {
    static std::function<double()> clock;
    return clock;
}

} // namespace

double ClockNowMs() {
    // An installed function is checked on every call, so SetClock takes effect at once.
    if (ClockOverride()) return ClockOverride()();
    using namespace std::chrono;
    // Only differences between readings matter, since the epoch of steady_clock is unspecified.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SetClock(std::function<double()> clock) {
    ClockOverride() = std::move(clock);
}

struct TTimerList {
    static std::vector<TTimer*>& Active() {
        static std::vector<TTimer*> timers;
        return timers;
    }
};

const TMetaClass& TTimer::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TTimer", &TFmxObject::StaticClass(),
                     [](TFmxObject* owner) { return new TTimer(owner); });
        m.AddBool<TTimer>("Enabled", &TTimer::Enabled, &TTimer::SetEnabled);
        m.AddInt<TTimer>("Interval", &TTimer::Interval, &TTimer::SetInterval);
        m.AddEvent("OnTimer", &TTimer::OnTimer);
        return m;
    }();
    return meta;
}

TTimer::TTimer(TFmxObject* owner) : TFmxObject(owner) {
    // With the defaults (enabled, 1000 ms) a new timer is running at once and first fires 1000 ms
    // from now.
    Restart();
}

TTimer::~TTimer() {
    // Leaving the list here keeps ProcessTimers from firing a freed timer; the membership check
    // there relies on it.
    std::erase(TTimerList::Active(), this);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    Restart();
}

void TTimer::SetInterval(int ms) {
    if (ms == FInterval) return;
    FInterval = ms;
    Restart();
}

void TTimer::Restart() {
    auto& active = TTimerList::Active();
    std::erase(active, this);
    // A disabled timer, or one with an interval of 0 or less, stays off the list, so it neither
    // fires nor counts toward the returned wait.
    if (!FEnabled || FInterval <= 0) return;
    FDueAt = ClockNowMs() + FInterval;
    active.push_back(this);
}

double TTimer::ProcessTimers() {
    const double now = ClockNowMs();
    // A handler may free or restart timers, so fire from a snapshot and re-check membership.
    const std::vector<TTimer*> snapshot = TTimerList::Active();
    for (TTimer* timer : snapshot) {
        auto& active = TTimerList::Active();
        if (std::find(active.begin(), active.end(), timer) == active.end()) continue;
        if (timer->FDueAt > now) continue;
        // The next due time counts from `now`, not from the old due time, so a late poll fires
        // once without catching up. With interval 100, due at 1000 and polled at 1250, the timer
        // fires once and is next due at 1350. It is set before the handler runs, so a SetInterval
        // or SetEnabled inside the handler replaces it.
        timer->FDueAt = now + timer->FInterval;
        if (timer->OnTimer) timer->OnTimer(timer);
    }
    double next = -1;
    for (TTimer* timer : TTimerList::Active()) {
        // The clock is read again for each timer, so time spent in handlers shortens the wait.
        // Overdue timers give 0.
        const double wait = std::max(0.0, timer->FDueAt - ClockNowMs());
        // -1 marks that no wait has been found yet, and it is returned when the list is empty.
        next = next < 0 ? wait : std::min(next, wait);
    }
    return next;
}

} // namespace tk
