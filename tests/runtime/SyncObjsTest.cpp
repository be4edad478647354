/*
 * Checks the event and the critical section with one thread and with several. The event tests
 * cover the manual-reset and auto-reset modes, the initial state, a zero timeout used as a poll, a
 * timed wait that must not end early, and an endless wait ended from another thread. The
 * critical-section tests cover re-entry by the owning thread and exclusion of other threads,
 * checked through TryEnter on a second thread. They also cover the scoped guard and a counter
 * raised by four threads that must reach the exact total.
 */
#include "runtime/SyncObjs.h"
#include "tests/support/Elapsed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace vx;
using namespace std::chrono_literals;

namespace {

using test::Clock;
using test::MillisecondsSince;

} // namespace

TEST(TEventTest, InitialStateAndManualResetStaysSet) {
    // The first argument selects manual reset and the second the initial state. WaitFor(0) only
    // polls.
    TEvent unset(true, false);
    EXPECT_EQ(unset.WaitFor(0), TWaitResult::wrTimeout);

    TEvent set(true, true);
    EXPECT_EQ(set.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(set.WaitFor(0), TWaitResult::wrSignaled) << "a manual-reset event stays set after a wait";
    set.ResetEvent();
    EXPECT_EQ(set.WaitFor(0), TWaitResult::wrTimeout);
    set.SetEvent();
    EXPECT_EQ(set.WaitFor(0), TWaitResult::wrSignaled);
}

TEST(TEventTest, AutoResetReleasesOneWaitPerSet) {
    // Auto reset, initially set: the first poll consumes the signal and the second finds none.
    TEvent event(false, true);
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
    event.SetEvent();
    event.SetEvent();
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout) << "sets do not accumulate";
}

TEST(TEventTest, AutoResetWakesOneOfTwoWaiters) {
    TEvent event(false, false);
    std::atomic<int> released{0};
    auto waiter = [&] {
        if (event.WaitFor(10000) == TWaitResult::wrSignaled) ++released;
    };
    std::thread first(waiter), second(waiter);
    // The sleep gives both threads time to reach WaitFor before the set.
    std::this_thread::sleep_for(50ms);
    event.SetEvent();
    // Polls for the first release with a ten-second ceiling, so a lost wake-up fails the test
    // instead of hanging it.
    const auto deadline = Clock::now() + 10s;
    while (released == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms); // room for a wrongly released second waiter
    EXPECT_EQ(released, 1);
    // The second set frees the remaining waiter, so both joins return and released reaches 2.
    event.SetEvent();
    first.join();
    second.join();
    EXPECT_EQ(released, 2);
}

TEST(TEventTest, TimeoutEndsNotBeforeItsTime) {
    TEvent event;
    // The start time is taken before the wait, so the measured time covers the whole timeout.
    const auto start = Clock::now();
    EXPECT_EQ(event.WaitFor(150), TWaitResult::wrTimeout);
    EXPECT_GE(MillisecondsSince(start), 150);
}

TEST(TEventTest, SetFromAnotherThreadEndsAnEndlessWait) {
    TEvent event;
    std::thread setter([&] {
        std::this_thread::sleep_for(50ms);
        event.SetEvent();
    });
    // INFINITE means the wait has no timeout, so the result can only come from the setter thread.
    EXPECT_EQ(event.WaitFor(INFINITE), TWaitResult::wrSignaled);
    setter.join();
}

TEST(TCriticalSectionTest, OwnerEntersAgainOthersAreKeptOut) {
    TCriticalSection section;
    // TryEnter runs on a fresh thread, because the owning thread can always re-enter. The join
    // waits for its answer.
    auto otherThreadGetsIn = [&] {
        bool entered = false;
        std::thread other([&] {
            entered = section.TryEnter();
            if (entered) section.Leave();
        });
        other.join();
        return entered;
    };

    section.Enter();
    EXPECT_TRUE(section.TryEnter()) << "re-entrant for its owner";
    // Two enters need two leaves. After one leave the section is still held.
    section.Leave();
    EXPECT_FALSE(otherThreadGetsIn()) << "still held once";
    section.Leave();
    EXPECT_TRUE(otherThreadGetsIn());

    {
        TCriticalSectionGuard guard(section);
        EXPECT_FALSE(otherThreadGetsIn());
    }
    EXPECT_TRUE(otherThreadGetsIn()) << "the guard leaves at the end of its scope";
}

TEST(TCriticalSectionTest, GuardsAnUnsynchronisedCounter) {
    TCriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    // Four threads of 20000 increments each reach 80000 only if every increment runs inside the
    // section.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                TCriticalSectionGuard guard(section);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}
