#include "foundation/VX.CriticalSection.h"

#include "foundation/VX.Thread.h"
#include "tests/support/Elapsed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace vx;
using namespace std::chrono_literals;

namespace {

using test::Clock;
using test::MillisecondsSince;
using SectionPtr = std::shared_ptr<IvxCriticalSection>;

bool TryEnterOnOtherThread(const SectionPtr& section) {
    bool entered = false;
    std::thread([&] {
        entered = section->TryEnter();
        if (entered) section->Leave();
    }).join();
    return entered;
}

struct SectionKind {
    const char* Name;
    std::function<SectionPtr()> Make;
};

void PrintTo(const SectionKind& kind, std::ostream* out) {
    *out << kind.Name;
}

class CriticalSectionKindTest : public ::testing::TestWithParam<SectionKind> {
  protected:
    void SetUp() override { InitializeThreadQueue(); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, CriticalSectionKindTest,
                         ::testing::Values(SectionKind{"Plain", [] { return TvxCriticalSection::Create(); }},
                                           SectionKind{"Yield",
                                                       [] { return TvxCriticalSectionYield::Create(); }}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

TEST_P(CriticalSectionKindTest, TheHolderReentersAndMustLeaveAsOften) {
    SectionPtr section = GetParam().Make();
    section->Enter();
    ASSERT_TRUE(section->TryEnter()) << "the holder could not enter again";
    section->Enter();
    EXPECT_FALSE(TryEnterOnOtherThread(section));
    section->Leave();
    section->Leave();
    EXPECT_FALSE(TryEnterOnOtherThread(section)) << "released after two of three leaves";
    section->Leave();
    EXPECT_TRUE(TryEnterOnOtherThread(section));
}

TEST_P(CriticalSectionKindTest, TryEnterOnAnotherThreadDoesNotWait) {
    SectionPtr section = GetParam().Make();
    section->Enter();
    const auto start = Clock::now();
    EXPECT_FALSE(TryEnterOnOtherThread(section));
    EXPECT_LT(MillisecondsSince(start), 500);
    section->Leave();
    EXPECT_TRUE(TryEnterOnOtherThread(section));
    EXPECT_TRUE(section->TryEnter()) << "the other thread's TryEnter left the section held";
    section->Leave();
}

TEST_P(CriticalSectionKindTest, ThreadsTakeTurns) {
    SectionPtr section = GetParam().Make();
    constexpr int threads = 4;
    constexpr int rounds = 5000;
    long long total = 0; // deliberately not atomic: only the section protects it
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                section->Enter();
                const long long seen = total;
                std::this_thread::yield();
                total = seen + 1;
                section->Leave();
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(total, threads * rounds);
}

namespace {

class CriticalSectionYieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitializeThreadQueue();
        ASSERT_TRUE(IsMainThread());
    }
};

// A worker holds the section while the main thread starts to wait for it, then lets go and at once
// tries to take it back. Answers whether the main thread had got in first.
bool MainThreadGotInFirst(const SectionPtr& section) {
    std::atomic<bool> held{false};
    std::atomic<bool> mainWaiting{false};
    std::atomic<bool> workerDone{false};
    bool workerGotBack = false;
    std::thread worker([&] {
        section->Enter();
        held = true;
        while (!mainWaiting)
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms); // the main thread is blocked in Enter by now
        section->Leave();
        workerGotBack = section->TryEnter();
        if (workerGotBack) section->Leave();
        workerDone = true;
    });
    while (!held)
        std::this_thread::yield();
    mainWaiting = true;
    section->Enter();
    while (!workerDone)
        std::this_thread::yield();
    section->Leave();
    worker.join();
    return !workerGotBack;
}

} // namespace

TEST_F(CriticalSectionYieldTest, AWaitingMainThreadGetsInBeforeAWorkerThatRetakesAtOnce) {
    // Without the pause the worker nearly always wins; the pause also ends after 5 ms when the main
    // thread is slow to wake, so on a loaded machine several rounds may be lost: a majority shows it.
    constexpr int rounds = 20;
    int mainFirst = 0;
    for (int round = 0; round < rounds; ++round)
        if (MainThreadGotInFirst(TvxCriticalSectionYield::Create())) ++mainFirst;
    EXPECT_GT(mainFirst, rounds / 2);
}

namespace {

// ThreadSanitizer delivers a signal only once the thread leaves the blocking call it interrupted,
// so a main thread blocked in Enter never runs the handler before the worker lets go.
#if defined(__SANITIZE_THREAD__)
constexpr bool DefersSignalHandlers = true;
#elif defined(__has_feature)
constexpr bool DefersSignalHandlers = __has_feature(thread_sanitizer);
#else
constexpr bool DefersSignalHandlers = false;
#endif

std::atomic<bool> GMainThreadInHandler{false};

// Keeps the interrupted main thread away from its Enter for 100 ms.
void StallMainThread(int) {
    GMainThreadInHandler = true;
    timespec stall{0, 100 * 1000 * 1000};
    nanosleep(&stall, nullptr);
}

class ScopedSignalHandler {
  public:
    ScopedSignalHandler(int signal, void (*handler)(int)) : FSignal(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &FPrevious);
    }
    ~ScopedSignalHandler() { sigaction(FSignal, &FPrevious, nullptr); }

  private:
    int FSignal;
    struct sigaction FPrevious {};
};

// The worker takes the section (by Enter or TryEnter), the main thread starts to wait for it and is
// then held up in a signal handler; answers how long the worker's Leave lasted.
std::chrono::microseconds LeaveWhileTheMainThreadIsHeldUp(const SectionPtr& section, bool byTryEnter) {
    ScopedSignalHandler handler(SIGUSR2, StallMainThread);
    GMainThreadInHandler = false;
    const pthread_t mainThread = pthread_self();
    std::atomic<bool> held{false};
    std::atomic<bool> mainWaiting{false};
    std::chrono::microseconds leaveTook{0};
    std::thread worker([&] {
        const bool tried = byTryEnter && section->TryEnter();
        EXPECT_EQ(tried, byTryEnter) << "TryEnter failed on a free section";
        if (!tried) section->Enter();
        held = true;
        while (!mainWaiting)
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms); // the main thread is blocked in Enter by now
        pthread_kill(mainThread, SIGUSR2);
        const auto signalled = Clock::now();
        while (!GMainThreadInHandler && Clock::now() - signalled < 2s)
            std::this_thread::yield();
        EXPECT_TRUE(GMainThreadInHandler) << "the main thread never ran the signal handler";
        const auto start = Clock::now();
        section->Leave();
        leaveTook = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    });
    while (!held)
        std::this_thread::yield();
    mainWaiting = true;
    section->Enter();
    section->Leave();
    worker.join();
    return leaveTook;
}

} // namespace

TEST_F(CriticalSectionYieldTest, TheLastLeavePausesUpToFiveMillisecondsForAWaitingMainThread) {
    if (DefersSignalHandlers) GTEST_SKIP() << "the sanitizer defers the handler that stalls the main thread";
    for (bool byTryEnter : {false, true}) {
        const auto took = LeaveWhileTheMainThreadIsHeldUp(TvxCriticalSectionYield::Create(), byTryEnter);
        const char* how = byTryEnter ? "taken by TryEnter" : "taken by Enter";
        EXPECT_GE(took, 4900us) << how;
        EXPECT_LT(took, 80ms) << how << ": the pause waited for the main thread beyond 5 ms";
    }
    const auto plain = LeaveWhileTheMainThreadIsHeldUp(TvxCriticalSection::Create(), false);
    EXPECT_LT(plain, 4900us) << "the plain section paused";
}

TEST_F(CriticalSectionYieldTest, AWorkerDoesNotPauseWhileTheMainThreadIsNotWaiting) {
    SectionPtr section = TvxCriticalSectionYield::Create();
    section->Enter(); // the main thread's own holds leave the event set
    section->Leave();
    constexpr int rounds = 1000; // 5 s if every release paused
    const auto start = Clock::now();
    std::thread([&] {
        for (int round = 0; round < rounds; ++round) {
            section->Enter();
            section->Leave();
        }
    }).join();
    EXPECT_LT(MillisecondsSince(start), 1500);
}
