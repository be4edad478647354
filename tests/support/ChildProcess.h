#pragma once
// Runs part of a test in a child process with a deadline, so that a hang fails the test instead of
// holding up the whole run.

#include <chrono>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vx::test {

enum class TChildEnd { Passed, Failed, TimedOut };

inline const char* ToText(TChildEnd end) {
    return end == TChildEnd::Passed ? "passed" : end == TChildEnd::Failed ? "failed" : "timed out";
}

// Body answers whether it passed; an exception is a failure. The child ends with _exit, so nothing of
// the parent's state is torn down twice.
inline TChildEnd RunInChildWithin(std::chrono::milliseconds deadline, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return TChildEnd::Failed;
    if (child == 0) {
        bool passed = false;
        try {
            passed = body();
        } catch (...) {
        }
        ::_exit(passed ? 0 : 1);
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return TChildEnd::TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TChildEnd::Passed : TChildEnd::Failed;
}

} // namespace vx::test
