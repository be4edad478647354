/*
 * Implements the locks: the plain section forwards to TCriticalSection, while the yield variant
 * counts holds in FLockCount and shares FEvent, which the main thread resets while it waits to
 * enter and sets once inside.
 */
#include "foundation/VX.CriticalSection.h"

#include "foundation/VX.Thread.h"

namespace vx {

namespace {

// How long a releasing thread waits for the main thread to get in.
constexpr uint32_t MainThreadEntryWaitMs = 5;

} // namespace

std::shared_ptr<IvxCriticalSection> TvxCriticalSection::Create() {
    return std::make_shared<TvxCriticalSection>();
}

void TvxCriticalSection::Acquire() {
    FSection.Enter();
}

void TvxCriticalSection::Release() {
    FSection.Leave();
}

bool TvxCriticalSection::TryEnter() {
    return FSection.TryEnter();
}

TvxCriticalSectionYield::TvxCriticalSectionYield() : FEvent(TvxEventObj::Create(true)) {}

std::shared_ptr<IvxCriticalSection> TvxCriticalSectionYield::Create() {
    return std::make_shared<TvxCriticalSectionYield>();
}

void TvxCriticalSectionYield::Acquire() {
    const bool onMainThread = IsMainThread();
    if (onMainThread) FEvent->ResetEvent();
    TvxCriticalSection::Acquire();
    FLockCount.fetch_add(1);
    if (onMainThread) FEvent->SetEvent();
}

void TvxCriticalSectionYield::Release() {
    // fetch_sub returns the count before the decrement, so 1 means this release drops the last
    // hold. With two nested holds, the first release sees 2 and does not pause.
    const int32_t before = FLockCount.fetch_sub(1);
    TvxCriticalSection::Release();
    // Waits only after leaving, so the waiting main thread can take the lock during the pause of
    // at most 5 ms.
    if (before == 1) FEvent->WaitForSet(MainThreadEntryWaitMs);
}

bool TvxCriticalSectionYield::TryEnter() {
    if (!TvxCriticalSection::TryEnter()) return false;
    FLockCount.fetch_add(1);
    return true;
}

} // namespace vx
