// The signals that ask a process to end reach the handler on its own thread, and the process lives on:
// also when a thread started after the set-up is the one the kernel picks. Each case runs in a child
// process, whose signal mask the test's own process must not take.

#include "foundation/VX.EndSignals.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ThreadLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace vx {
namespace {

using namespace std::chrono_literals;

TEST(EndSignals, EachEndSignalReachesTheHandlerAndTheProcessLivesOn) {
    for (const int sent : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sent));
        test::TChildProcess child([](const test::TChildChannel& channel) {
            std::atomic<int> received{0};
            TvxEndSignals signals([&](int signal) { received = signal; });
            // A thread started later inherits the blocked signals: it may be the one that gets them.
            std::atomic<bool> done{false};
            std::thread busy([&] {
                while (!done)
                    std::this_thread::sleep_for(1ms);
            });
            channel.Report('r');
            const auto end = std::chrono::steady_clock::now() + 60s;
            while (received == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            done = true;
            busy.join();
            return received.load();
        });
        ASSERT_EQ(child.Receive(60s), 'r');
        ASSERT_EQ(::kill(child.Pid(), sent), 0);
        EXPECT_EQ(child.WaitWithin(60s), sent)
            << "the handler did not get the signal, or the process died of it";
    }
}

// poll fails for good once the open-file limit is below its two handles: the signals are still waited
// for, rather than left blocked and pending for ever. A first signal shows the thread runs before the
// limit is set (the sanitizers cannot check a thread's start or end without a free handle); the second wakes
// the poll that waits; the next poll fails, and the third must still arrive.
TEST(EndSignals, WhenPollCannotWaitTheSignalsStillReachTheHandler) {
    constexpr int kNoLimit = 3, kMissed = 4;
    test::TChildProcess child([&](const test::TChildChannel& channel) {
        std::atomic<int> received{0};
        TvxEndSignals signals([&](int) { ++received; });
        const auto receivedWithin = [&](int count) {
            const auto end = std::chrono::steady_clock::now() + 30s;
            while (received < count && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            return received >= count;
        };
        channel.Report('r');
        if (!receivedWithin(1)) return kMissed;
        rlimit before{};
        if (::getrlimit(RLIMIT_NOFILE, &before) != 0) return kNoLimit;
        const rlimit one{1, before.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &one) != 0) return kNoLimit;
        channel.Report('l');
        const bool second = receivedWithin(2);
        if (second) channel.Report('a');
        const bool third = second && receivedWithin(3);
        // The limit back before the thread ends: the sanitizers need a handle to check its end.
        ::setrlimit(RLIMIT_NOFILE, &before);
        return third ? 0 : second ? kMissed + 2 : kMissed + 1;
    });
    ASSERT_EQ(child.Receive(60s), 'r');
    ASSERT_EQ(::kill(child.Pid(), SIGHUP), 0);
    if (child.Receive(60s) == 'l') {
        ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
        if (child.Receive(60s) == 'a') {
            ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
        }
    }
    const std::optional<int> code = child.WaitWithin(60s);
    if (code == kNoLimit) GTEST_SKIP() << "the open-file limit cannot be set here";
    EXPECT_EQ(code, 0) << "a signal stayed pending";
}

// Once it is gone the signals stay blocked: one that comes while the process ends changes nothing.
TEST(EndSignals, AfterItIsGoneASignalChangesNothing) {
    test::TChildProcess child([](const test::TChildChannel& channel) {
        {
            TvxEndSignals signals([](int) {});
        }
        channel.Report('r');
        return channel.Await() == 'e' ? 7 : 1;
    });
    ASSERT_EQ(child.Receive(60s), 'r');
    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    child.Send('e');
    EXPECT_EQ(child.WaitWithin(60s), 7);
}

// Without a thread to wait for them the signals are left as they were, so that they still end the
// process instead of staying pending for ever; the caller hears why.
TEST(EndSignals, WithoutAThreadToWaitTheSignalsStillEndTheProcess) {
    constexpr int kNoLimit = 77, kStillBlocked = 3, kNoWarning = 4, kWatching = 5;
    test::TChildProcess child([](const test::TChildChannel& channel) {
        if (!test::AllowNoMoreThreads()) return kNoLimit;
        std::string warning;
        const auto signals =
            TvxEndSignals::TryWatch([](int) {}, [&](const std::string& why) { warning = why; });
        if (signals) return kWatching;
        if (warning.empty()) return kNoWarning;
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        if (sigismember(&mask, SIGTERM) || sigismember(&mask, SIGHUP) || sigismember(&mask, SIGINT))
            return kStillBlocked;
        channel.Report('r');
        channel.Await();
        return 0;
    });
    const char ready = child.Receive(60s);
    if (ready != 'r') {
        const std::optional<int> code = child.WaitWithin(60s);
        if (code == kNoLimit) GTEST_SKIP() << "the thread limit cannot be set here";
        FAIL() << "the child ended with " << (code ? *code : -2);
    }
    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    EXPECT_EQ(child.WaitWithin(60s), -1) << "the child did not die of the signal";
}

} // namespace
} // namespace vx
