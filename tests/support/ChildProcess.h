#pragma once
// Runs part of a test in a child process with a deadline, so that a hang fails the test instead of
// holding up the whole run; or until the test kills it at a moment the child marks.

#include <chrono>
#include <functional>
#include <poll.h>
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

// A child process that runs Body until Body calls the Reached it is given, and then waits there to be
// killed: the test kills it at that moment, as a user, a crash or a power loss would.
class TKillableChild {
  public:
    explicit TKillableChild(const std::function<void(const std::function<void()>& Reached)>& body) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ends[0]);
            const auto reached = [writer = ends[1]] {
                const char mark = 1;
                if (::write(writer, &mark, 1) != 1) ::_exit(2);
                for (;;)
                    ::pause();
            };
            try {
                body(reached);
            } catch (...) {
            }
            ::_exit(1); // ended without reaching the moment
        }
        ::close(ends[1]);
        FReader = ends[0];
    }
    ~TKillableChild() {
        Kill();
        if (FReader >= 0) ::close(FReader);
    }
    TKillableChild(const TKillableChild&) = delete;
    TKillableChild& operator=(const TKillableChild&) = delete;

    // True once the child has reached its moment; false when it ended without, or did not within deadline.
    bool WaitForMoment(std::chrono::milliseconds deadline) {
        if (FPid <= 0 || FReader < 0) return false;
        pollfd reader{FReader, POLLIN, 0};
        char mark = 0;
        return ::poll(&reader, 1, static_cast<int>(deadline.count())) == 1 && ::read(FReader, &mark, 1) == 1;
    }

    void Kill() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
    }

  private:
    pid_t FPid = -1;
    int FReader = -1;
};

} // namespace vx::test
