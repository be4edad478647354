/*
 * Builds counting events on a TEvent: each counts SetEvent calls since the last reset, and only
 * the step from zero to one sets the event and wakes every waiter in FGroupEvents, a list
 * FGroupLock guards. WaitForMultipleObjects registers one waiter event with each TvxEventObj
 * member and sleeps on it. After each wake it resets the waiter and polls all members with
 * QuickCheck.
 */
#include "foundation/VX.EventObj.h"

#include "foundation/VX.HighResTickCount.h"

#include <algorithm>

namespace vx {

namespace {

// Maps TEvent's result onto the wait codes; wrError, and any value outside the listed cases, falls
// through to WAIT_FAILED.
uint32_t WaitCodeOf(TWaitResult result) {
    switch (result) {
    case TWaitResult::wrSignaled:
        return WAIT_OBJECT_0;
    case TWaitResult::wrTimeout:
        return WAIT_TIMEOUT;
    case TWaitResult::wrAbandoned:
        return WAIT_ABANDONED;
    case TWaitResult::wrError:
        break;
    }
    return WAIT_FAILED;
}

} // namespace

TvxEventObj::TvxEventObj(bool initialSet, const std::string& name)
    : FEvent(true, false, name), FInitialSet(initialSet) {
    // The initial state goes through SetEvent, so FSignalCount starts at 1 and agrees with the set
    // event.
    if (initialSet) SetEvent();
}

std::shared_ptr<IvxEventObj> TvxEventObj::Create(bool initialSet, const std::string& name) {
    // The constructor is private, so std::make_shared cannot reach it; the object is wrapped here
    // instead.
    return std::shared_ptr<IvxEventObj>(new TvxEventObj(initialSet, name));
}

void TvxEventObj::Default() {
    if (FInitialSet)
        SetEvent();
    else
        ResetEvent();
}

// The set and the reset of the event both happen under FGroupLock, and a first SetEvent re-reads the
// count there: a ResetEvent that slips in between the increment and the set must not leave the count
// above zero with the event reset, or no later SetEvent would ever set it again.
void TvxEventObj::SetEvent() {
    // fetch_add answers the count before the increment: after a reset, three calls see 0, 1 and 2,
    // and only the first goes on.
    if (FSignalCount.fetch_add(1) != 0) return;
    TCriticalSectionGuard guard(FGroupLock);
    if (FSignalCount.load() == 0) return;
    FEvent.SetEvent();
    for (const auto& waiter : FGroupEvents)
        waiter->SetEvent();
}

void TvxEventObj::ResetEvent() {
    TCriticalSectionGuard guard(FGroupLock);
    FSignalCount.exchange(0);
    FEvent.ResetEvent();
}

uint32_t TvxEventObj::WaitFor(uint32_t timeoutMs) {
    return WaitCodeOf(FEvent.WaitFor(timeoutMs));
}

void TvxEventObj::Default(const std::shared_ptr<IvxEventObj>& event) {
    if (event) event->Default();
}

void TvxEventObj::SetEvent(const std::shared_ptr<IvxEventObj>& event) {
    if (event) event->SetEvent();
}

void TvxEventObj::ResetEvent(const std::shared_ptr<IvxEventObj>& event) {
    if (event) event->ResetEvent();
}

bool TvxEventObj::IsSet(const std::shared_ptr<IvxEventObj>& event) {
    return event && event->IsSet();
}

bool TvxEventObj::IsAbandoned(const std::shared_ptr<IvxEventObj>& event) {
    return !event || event->IsAbandoned();
}

uint32_t TvxEventObj::WaitFor(const std::shared_ptr<IvxEventObj>& event, uint32_t timeoutMs) {
    return event ? event->WaitFor(timeoutMs) : WAIT_ABANDONED;
}

bool TvxEventObj::WaitForSet(const std::shared_ptr<IvxEventObj>& event, uint32_t timeoutMs) {
    return event && event->WaitForSet(timeoutMs);
}

uint32_t TvxEventObj::QuickCheck(int count, const std::shared_ptr<IvxEventObj>* events, bool waitAll) {
    uint32_t result = WAIT_TIMEOUT;
    // With waitAll, A set and B unset: A gives 0 and the loop goes on, B gives WAIT_TIMEOUT and
    // ends it. Without waitAll, A unset and B set: A's time-out is passed over and 1 is returned.
    for (int i = 0; i < count; ++i) {
        if (!events[i]) continue;
        result = events[i]->WaitFor(0);
        if (result == WAIT_OBJECT_0) {
            if (waitAll) continue;
            return static_cast<uint32_t>(i);
        }
        if (waitAll || result != WAIT_TIMEOUT) break;
    }
    return result;
}

uint32_t TvxEventObj::WaitForMultipleObjects(int count, const std::shared_ptr<IvxEventObj>* events,
                                             bool waitAll, uint32_t timeoutMs) {
    if (count == 1) return WaitFor(events[0], timeoutMs);

    // The waiter starts set, so the first pass checks the members at once.
    const std::shared_ptr<IvxEventObj> waiter = Create(true);
    for (int i = 0; i < count; ++i)
        if (auto* member = dynamic_cast<TvxEventObj*>(events[i].get())) member->AddGroupEvent(waiter);
    const uint32_t started = GetHighResTickCount();

    uint32_t result;
    for (;;) {
        result = waiter->WaitFor(timeoutMs);
        if (result == WAIT_OBJECT_0) {
            // The waiter is reset before the members are checked, so a member set after the check
            // sets it again and the next pass wakes.
            waiter->ResetEvent();
            result = QuickCheck(count, events, waitAll);
        }
        if (result <= static_cast<uint32_t>(count - 1)) break;
        // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
        if (timeoutMs != INFINITE && GetHighResTickCount() - started > timeoutMs) break;
    }

    for (int i = 0; i < count; ++i)
        if (auto* member = dynamic_cast<TvxEventObj*>(events[i].get())) member->RemoveGroupEvent(waiter);
    return result;
}

size_t TvxEventObj::GroupEventCount() {
    TCriticalSectionGuard guard(FGroupLock);
    return FGroupEvents.size();
}

void TvxEventObj::AddGroupEvent(const std::shared_ptr<IvxEventObj>& waiter) {
    TCriticalSectionGuard guard(FGroupLock);
    FGroupEvents.push_back(waiter);
}

void TvxEventObj::RemoveGroupEvent(const std::shared_ptr<IvxEventObj>& waiter) {
    TCriticalSectionGuard guard(FGroupLock);
    const auto found = std::find(FGroupEvents.begin(), FGroupEvents.end(), waiter);
    // Only the first match goes, so an event passed twice is registered twice and removed twice.
    if (found != FGroupEvents.end()) FGroupEvents.erase(found);
}

} // namespace vx
