/*
 * Exercises the event object: set, reset and Default, the wait result codes, the static forms that
 * accept a possibly null pointer, QuickCheck over an array, and WaitForMultipleObjects across
 * threads. The multi-event tests use WaitersOn for two things: to hold a setter back until the
 * waiter is registered on an event, and to check afterwards that each waiter has unregistered.
 * Timing checks pair strict lower bounds, which show a wait really lasted its timeout, with wide
 * upper bounds so that a loaded machine does not fail them.
 */
#include "foundation/VX.EventObj.h"
#include "tests/support/Elapsed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace vx;
using namespace std::chrono_literals;

namespace {

using test::Clock;
using test::MillisecondsSince;
using EventPtr = std::shared_ptr<IvxEventObj>;

// Precondition: the event must be a TvxEventObj, as every event here comes from
// TvxEventObj::Create; otherwise dynamic_pointer_cast yields null. The count read is the number of
// group waiters registered on this event.
size_t WaitersOn(const EventPtr& event) {
    return std::dynamic_pointer_cast<TvxEventObj>(event)->GroupEventCount();
}

} // namespace

// Sets do not stack: three SetEvent calls are undone by a single ResetEvent, and a later set still
// takes effect.
TEST(TvxEventObjTest, OneResetUndoesAnyNumberOfSets) {
    EventPtr event = TvxEventObj::Create();
    EXPECT_FALSE(event->IsSet());
    event->SetEvent();
    event->SetEvent();
    event->SetEvent();
    EXPECT_TRUE(event->IsSet());
    event->ResetEvent();
    EXPECT_FALSE(event->IsSet());
    event->SetEvent();
    EXPECT_TRUE(event->IsSet());
}

// Default returns the event to the state given at Create, from either direction. The last check
// also requires that a SetEvent after Default sets the event again, so Default must not leave the
// internal signal count at zero.
TEST(TvxEventObjTest, DefaultRestoresTheInitialState) {
    EventPtr initiallySet = TvxEventObj::Create(true, "named");
    EXPECT_TRUE(initiallySet->IsSet());
    initiallySet->Default();
    EXPECT_TRUE(initiallySet->IsSet());
    initiallySet->ResetEvent();
    initiallySet->Default();
    EXPECT_TRUE(initiallySet->IsSet());

    EventPtr initiallyReset = TvxEventObj::Create(false);
    initiallyReset->SetEvent();
    initiallyReset->Default();
    EXPECT_FALSE(initiallyReset->IsSet());
    initiallyReset->SetEvent();
    EXPECT_TRUE(initiallyReset->IsSet()) << "Default left the signal count at zero";
}

// A wait of 0 polls without blocking: WAIT_TIMEOUT while unset, WAIT_OBJECT_0 once set, and
// WaitForSet gives the same answer as a bool. The constants are pinned to fixed values so that
// code storing or comparing the raw numbers stays consistent.
TEST(TvxEventObjTest, WaitCodes) {
    EventPtr event = TvxEventObj::Create();
    EXPECT_EQ(event->WaitFor(0), WAIT_TIMEOUT);
    EXPECT_FALSE(event->WaitForSet(0));
    EXPECT_FALSE(event->IsAbandoned());
    event->SetEvent();
    EXPECT_EQ(event->WaitFor(0), WAIT_OBJECT_0);
    EXPECT_TRUE(event->WaitForSet(INFINITE));

    EXPECT_EQ(WAIT_OBJECT_0, 0u);
    EXPECT_EQ(WAIT_TIMEOUT, 258u);
    EXPECT_EQ(WAIT_ABANDONED, 128u);
    EXPECT_EQ(WAIT_IO_COMPLETION, 192u);
    EXPECT_EQ(WAIT_FAILED, 0xFFFFFFFFu);
}

// The 120 ms timed wait must not return early. The second half can only finish through SetEvent,
// because its wait is INFINITE.
TEST(TvxEventObjTest, TimedWaitEndsNotBeforeItsTimeAndWakesOnSet) {
    EventPtr event = TvxEventObj::Create();
    auto start = Clock::now();
    EXPECT_EQ(event->WaitFor(120), WAIT_TIMEOUT);
    EXPECT_GE(MillisecondsSince(start), 120);

    // The lambda captures the shared pointer by value, so the setter thread holds its own
    // reference to the event.
    std::thread setter([event] {
        std::this_thread::sleep_for(50ms);
        event->SetEvent();
    });
    EXPECT_TRUE(event->WaitForSet(INFINITE));
    setter.join();
}

// The static forms treat a null pointer as an abandoned event. Set, reset and Default do nothing,
// IsSet is false, IsAbandoned is true, and even an INFINITE WaitFor returns WAIT_ABANDONED at once
// instead of blocking.
TEST(TvxEventObjTest, ClassOperationsAcceptAMissingEvent) {
    const EventPtr missing;
    EXPECT_NO_THROW(TvxEventObj::Default(missing));
    EXPECT_NO_THROW(TvxEventObj::SetEvent(missing));
    EXPECT_NO_THROW(TvxEventObj::ResetEvent(missing));
    EXPECT_FALSE(TvxEventObj::IsSet(missing));
    EXPECT_TRUE(TvxEventObj::IsAbandoned(missing));
    EXPECT_EQ(TvxEventObj::WaitFor(missing, 0), WAIT_ABANDONED);
    EXPECT_EQ(TvxEventObj::WaitFor(missing, INFINITE), WAIT_ABANDONED) << "must not wait";
    EXPECT_FALSE(TvxEventObj::WaitForSet(missing, INFINITE));
}

// With a present event the static forms act like the member calls; Default here brings back the
// initial set state after a reset.
TEST(TvxEventObjTest, ClassOperationsForwardToAPresentEvent) {
    const EventPtr event = TvxEventObj::Create(true);
    TvxEventObj::ResetEvent(event);
    EXPECT_FALSE(TvxEventObj::IsSet(event));
    EXPECT_EQ(TvxEventObj::WaitFor(event, 0), WAIT_TIMEOUT);
    TvxEventObj::Default(event);
    EXPECT_TRUE(TvxEventObj::IsSet(event));
    TvxEventObj::ResetEvent(event);
    TvxEventObj::SetEvent(event);
    EXPECT_TRUE(TvxEventObj::WaitForSet(event, 0));
    EXPECT_FALSE(TvxEventObj::IsAbandoned(event));
}

// A set racing a reset must never leave the event stuck with a count but not set: the next SetEvent
// would then only count and never set it. Each round starts one set and one reset at the same moment;
// the rounds stop after a time budget so that a loaded machine does not drag the test out.
TEST(TvxEventObjTest, RacingSetAndResetNeverLoseTheNextSet) {
    EventPtr event = TvxEventObj::Create();
    std::atomic<int> go{0}, done{0};
    std::atomic<bool> stop{false};
    // Each racer waits until go reaches its round number, does one set or one reset, then bumps
    // done. Stop is checked only while waiting, so a racer leaves only between rounds.
    auto racer = [&](bool setter) {
        for (int round = 1;; ++round) {
            while (go.load() < round) {
                if (stop) return;
                std::this_thread::yield();
            }
            if (setter)
                event->SetEvent();
            else
                event->ResetEvent();
            ++done;
        }
    };
    std::thread setter(racer, true), resetter(racer, false);
    const auto budgetEnd = Clock::now() + 3s;
    int stuck = 0;
    for (int round = 1; round <= 20000 && Clock::now() < budgetEnd; ++round) {
        event->SetEvent(); // give the reset a count to clear
        go = round;
        // Both racers bump done once per round, so round n is over when done reaches 2n; for
        // example, 6 after round 3.
        while (done.load() < 2 * round)
            std::this_thread::yield();
        // Whichever of set or reset ran last, this set must take; a false IsSet here counts one
        // stuck round.
        event->SetEvent();
        if (!event->IsSet()) ++stuck;
    }
    stop = true;
    setter.join();
    resetter.join();
    EXPECT_EQ(stuck, 0);
}

// One QuickCheck scenario. The states build the array, with a null entry for -1; waitAll picks any
// versus all; expected is an index or WAIT_TIMEOUT.
struct QuickCheckCase {
    const char* name;
    std::vector<int> states; // 1 set, 0 not set, -1 missing
    bool waitAll;
    uint32_t expected;
};

class QuickCheckTest : public ::testing::TestWithParam<QuickCheckCase> {};

TEST_P(QuickCheckTest, AnswersIndexOrCode) {
    const QuickCheckCase& c = GetParam();
    std::vector<EventPtr> events;
    for (int state : c.states)
        events.push_back(state < 0 ? nullptr : TvxEventObj::Create(state == 1));
    EXPECT_EQ(TvxEventObj::QuickCheck(static_cast<int>(events.size()), events.data(), c.waitAll), c.expected);
}

// In any mode the lowest set index wins (AnyLaterSet answers 2, not 3) and null entries are
// skipped. In all mode the answer is 0 when every present event is set, and WAIT_TIMEOUT when some
// event is unset or none is present.
INSTANTIATE_TEST_SUITE_P(Cases, QuickCheckTest,
                         ::testing::Values(QuickCheckCase{"AnyNoneSet", {0, 0}, false, WAIT_TIMEOUT},
                                           QuickCheckCase{"AnyFirstSet", {1, 0}, false, 0},
                                           QuickCheckCase{"AnyLaterSet", {0, 0, 1, 1}, false, 2},
                                           QuickCheckCase{"AnySkipsMissing", {-1, 0, 1}, false, 2},
                                           QuickCheckCase{"AnyAllMissing", {-1, -1}, false, WAIT_TIMEOUT},
                                           QuickCheckCase{"AllSet", {1, 1, 1}, true, 0},
                                           QuickCheckCase{"AllOneNotSet", {1, 0, 1}, true, WAIT_TIMEOUT},
                                           QuickCheckCase{"AllSkipsMissing", {1, -1, 1}, true, 0},
                                           QuickCheckCase{"AllAllMissing", {-1, -1}, true, WAIT_TIMEOUT}),
                         [](const auto& info) { return std::string(info.param.name); });

// With one member already set, the any-wait must return that member's index long before its 5 s
// timeout, and leave no waiter on either event.
TEST(WaitForMultipleObjectsTest, AnySetAnswersItsIndexAtOnce) {
    for (int setIndex : {0, 1}) {
        EventPtr events[2] = {TvxEventObj::Create(), TvxEventObj::Create()};
        events[setIndex]->SetEvent();
        const auto start = Clock::now();
        EXPECT_EQ(TvxEventObj::WaitForMultipleObjects(2, events, false, 5000),
                  static_cast<uint32_t>(setIndex));
        EXPECT_LT(MillisecondsSince(start), 2500);
        EXPECT_EQ(WaitersOn(events[0]), 0u);
        EXPECT_EQ(WaitersOn(events[1]), 0u);
    }
}

// An all-wait with one member never set must time out no sooner than the 100 ms asked. The 2000 ms
// ceiling loosely allows for a second timeout on a slow machine, and both events must be
// unregistered afterwards.
TEST(WaitForMultipleObjectsTest, AllWithOneUnsetTimesOutAfterOneToTwoTimeouts) {
    EventPtr events[2] = {TvxEventObj::Create(true), TvxEventObj::Create()};
    const auto start = Clock::now();
    EXPECT_EQ(TvxEventObj::WaitForMultipleObjects(2, events, true, 100), WAIT_TIMEOUT);
    const auto elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 100);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(WaitersOn(events[0]), 0u) << "the waiter is unregistered";
    EXPECT_EQ(WaitersOn(events[1]), 0u);
}

// A one-element array is a plain wait on that event. It times out while unset, answers 0 once set,
// and returns WAIT_ABANDONED at once for a null entry, even with INFINITE.
TEST(WaitForMultipleObjectsTest, SingleEventIsAPlainWait) {
    EventPtr single[1] = {TvxEventObj::Create()};
    EXPECT_EQ(TvxEventObj::WaitForMultipleObjects(1, single, true, 0), WAIT_TIMEOUT);
    single[0]->SetEvent();
    EXPECT_EQ(TvxEventObj::WaitForMultipleObjects(1, single, false, 0), 0u);
    EventPtr missing[1] = {nullptr};
    EXPECT_EQ(TvxEventObj::WaitForMultipleObjects(1, missing, false, INFINITE), WAIT_ABANDONED);
}

TEST(WaitForMultipleObjectsTest, EndlessWaitWakesWhenAMemberIsSet) {
    EventPtr events[3] = {TvxEventObj::Create(), TvxEventObj::Create(), TvxEventObj::Create()};
    std::thread setter([&events] {
        // Wait until the waiter is registered, so the set has to go through the waiter list.
        while (WaitersOn(events[2]) == 0)
            std::this_thread::sleep_for(1ms);
        // The extra pause gives the waiter time to block before the set arrives.
        std::this_thread::sleep_for(30ms);
        events[2]->SetEvent();
    });
    // Only member 2 is ever set, so the endless any-wait must answer 2 and then have taken itself
    // off that event's waiter list.
    EXPECT_EQ(TvxEventObj::WaitForMultipleObjects(3, events, false, INFINITE), 2u);
    setter.join();
    EXPECT_EQ(WaitersOn(events[2]), 0u);
}

// The first set alone must not end an all-wait. It returns 0 only after the second set, so at
// least the 50 ms gap has passed.
TEST(WaitForMultipleObjectsTest, WaitAllEndsWhenTheLastMemberIsSet) {
    EventPtr events[2] = {TvxEventObj::Create(), TvxEventObj::Create()};
    std::thread setter([&events] {
        while (WaitersOn(events[1]) == 0)
            std::this_thread::sleep_for(1ms);
        events[0]->SetEvent();
        std::this_thread::sleep_for(50ms);
        events[1]->SetEvent();
    });
    const auto start = Clock::now();
    EXPECT_EQ(TvxEventObj::WaitForMultipleObjects(2, events, true, INFINITE), 0u);
    EXPECT_GE(MillisecondsSince(start), 50);
    setter.join();
}

TEST(WaitForMultipleObjectsTest, ConcurrentWaitersOnOneEventAreAllWoken) {
    EventPtr shared = TvxEventObj::Create();
    std::vector<std::thread> waiters;
    // WAIT_FAILED as the starting value exposes a waiter that never wrote its result.
    std::vector<uint32_t> results(4, WAIT_FAILED);
    for (int w = 0; w < 4; ++w)
        waiters.emplace_back([&, w] {
            EventPtr events[2] = {TvxEventObj::Create(), shared};
            results[w] = TvxEventObj::WaitForMultipleObjects(2, events, false, INFINITE);
        });
    // Waiting until four waiters are registered on shared ensures the one SetEvent must wake every
    // thread through the waiter list. Each thread should then answer index 1, the slot of the
    // shared event.
    while (WaitersOn(shared) < 4)
        std::this_thread::sleep_for(1ms);
    shared->SetEvent();
    for (auto& waiter : waiters)
        waiter.join();
    for (uint32_t result : results)
        EXPECT_EQ(result, 1u);
    EXPECT_EQ(WaitersOn(shared), 0u);
}
