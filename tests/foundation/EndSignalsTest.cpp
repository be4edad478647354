// The signals that ask a process to end reach the handler on its own thread, and the process lives on:
// also when a thread started after the set-up is the one the kernel picks. Each case runs in a child
// process, whose signal mask the test's own process must not take.

#include "foundation/VX.EndSignals.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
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

} // namespace
} // namespace vx
