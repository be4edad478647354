#pragma once
// Runs part of a test in a forked child process that talks with the test over pipes: to hold something
// another process must see, to fail the test instead of holding up the whole run when it hangs, or to
// be killed at a moment the child marks, as a user, a crash or a power loss would, or to run short of
// memory and threads without the test running short.

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vx::test {

// The child's end of the pipes to the test.
class TChildChannel {
  public:
    TChildChannel(int toParent, int fromParent) : FToParent(toParent), FFromParent(fromParent) {}
    void Report(char signal) const { [[maybe_unused]] auto written = ::write(FToParent, &signal, 1); }
    // The parent's next character; 0 when the parent went away.
    char Await() const {
        char command = 0;
        return ::read(FFromParent, &command, 1) == 1 ? command : 0;
    }

  private:
    int FToParent;
    int FFromParent;
};

// Answers the child's exit code.
using TChildBody = std::function<int(const TChildChannel& channel)>;

// A forked process that runs a body and exits with the body's result (99 for an exception). The test
// may be multi-threaded, so the child uses only system calls and the code under test, and ends with
// _exit, so that nothing of the parent's state is torn down twice. Killed and reaped when released.
class TChildProcess {
  public:
    explicit TChildProcess(const TChildBody& body) {
        int toParent[2];
        int fromParent[2];
        if (::pipe(toParent) != 0) return;
        if (::pipe(fromParent) != 0) {
            ::close(toParent[0]);
            ::close(toParent[1]);
            return;
        }
        FPid = ::fork();
        if (FPid == 0) {
            ::close(toParent[0]);
            ::close(fromParent[1]);
            int result = 99;
            try {
                result = body(TChildChannel(toParent[1], fromParent[0]));
            } catch (...) {
            }
            ::_exit(result);
        }
        ::close(toParent[1]);
        ::close(fromParent[0]);
        FFromChild = toParent[0];
        FToChild = fromParent[1];
    }
    ~TChildProcess() {
        Kill();
        if (FFromChild >= 0) ::close(FFromChild);
        if (FToChild >= 0) ::close(FToChild);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Above 0 while the child runs; not above when the fork failed.
    pid_t Pid() const { return FPid; }

    // The child's next report; 0 when none came within the deadline.
    char Receive(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
        if (FFromChild < 0) return 0;
        pollfd ready{FFromChild, POLLIN, 0};
        char signal = 0;
        if (::poll(&ready, 1, static_cast<int>(deadline.count())) != 1 || ::read(FFromChild, &signal, 1) != 1)
            return 0;
        return signal;
    }
    void Send(char command) const { [[maybe_unused]] auto written = ::write(FToChild, &command, 1); }

    // The exit code, or -1 when the child did not exit normally.
    int Wait() {
        if (FPid <= 0) return -1;
        int status = 0;
        const pid_t reaped = ::waitpid(FPid, &status, 0);
        FPid = 0;
        return ExitCodeOf(reaped, status);
    }
    // As Wait; nothing when the child has not ended within the deadline, and it is then killed.
    std::optional<int> WaitWithin(std::chrono::milliseconds deadline) {
        if (FPid <= 0) return -1;
        const auto end = std::chrono::steady_clock::now() + deadline;
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(FPid, &status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                Kill();
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FPid = 0;
        return ExitCodeOf(reaped, status);
    }
    // Kills and reaps the child, so that it no longer exists for any liveness check.
    void Kill() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        Wait();
    }

  private:
    static int ExitCodeOf(pid_t reaped, int status) {
        return reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t FPid = -1;
    int FFromChild = -1;
    int FToChild = -1;
};

// The sanitizers map far more address space than any limit a test sets would leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
inline constexpr bool kAddressSpaceCanBeLimited =
    !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// The address space the calling process has mapped, in bytes; 0 when it cannot be read.
inline size_t MappedBytes() {
    char text[64] = {};
    const int handle = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (handle < 0) return 0;
    const ssize_t length = ::read(handle, text, sizeof text - 1);
    ::close(handle);
    size_t pages = 0;
    for (ssize_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<size_t>(text[i] - '0');
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Stacks that ended threads left for reuse would let new threads start whatever the limit: a size of
// their own makes every thread started from now on map a fresh stack.
inline bool UseFreshThreadStacks() {
    pthread_attr_t attributes;
    size_t size = 0;
    if (::pthread_getattr_default_np(&attributes) != 0) return false;
    const bool set = ::pthread_attr_getstacksize(&attributes, &size) == 0 &&
                     ::pthread_attr_setstacksize(&attributes, size + (64 << 10)) == 0 &&
                     ::pthread_setattr_default_np(&attributes) == 0;
    ::pthread_attr_destroy(&attributes);
    return set;
}

// For a child process: from now on its address space may grow by at most extra bytes, so that memory
// and threads (each wants its stack) run short. False when that cannot be set.
inline bool LimitAddressSpaceGrowth(size_t extra) {
    const size_t mapped = MappedBytes();
    const rlimit limit{mapped + extra, mapped + extra};
    return mapped > 0 && UseFreshThreadStacks() && ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// For a child process under a limit: takes all the memory the allocator can still hand out but leave
// bytes, also what earlier work left free in its heap, and never gives it back, so that memory runs
// short whatever ran before.
inline void UseUpMemory(size_t leave) {
    void* const left = ::malloc(leave);
    for (size_t size = size_t{1} << 20; size >= 16; size /= 2)
        for (;;) {
            void* volatile block = ::malloc(size);
            if (block == nullptr) break;
        }
    ::free(left);
}

// For a child process: writing a file past size bytes from now on ends it (SIGXFSZ, without a core
// dump), as a kill at that moment would. False when that cannot be set.
inline bool EndWhenAFileGrowsPast(size_t size) {
    const rlimit noCore{0, 0};
    const rlimit fileSize{size, size};
    return ::setrlimit(RLIMIT_CORE, &noCore) == 0 && ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
}

// The exit code of body run in a child process whose address space may grow by at most extra bytes
// (-1 when killed, as by an abort; 98 when the limit could not be set); nothing when it hung.
inline std::optional<int> RunWithAddressSpaceGrowth(size_t extra, const std::function<int()>& body) {
    TChildProcess child([&](const TChildChannel&) { return LimitAddressSpaceGrowth(extra) ? body() : 98; });
    return child.WaitWithin(std::chrono::seconds(120));
}

enum class TChildEnd { Passed, Failed, TimedOut };

inline const char* ToText(TChildEnd end) {
    return end == TChildEnd::Passed ? "passed" : end == TChildEnd::Failed ? "failed" : "timed out";
}

// The body answers whether it passed; an exception is a failure.
inline TChildEnd RunInChildWithin(std::chrono::milliseconds deadline, const std::function<bool()>& body) {
    TChildProcess child([&body](const TChildChannel&) { return body() ? 0 : 1; });
    const std::optional<int> code = child.WaitWithin(deadline);
    return !code ? TChildEnd::TimedOut : *code == 0 ? TChildEnd::Passed : TChildEnd::Failed;
}

// A child process that runs body until body calls the reached it is given, and then waits there to be
// killed.
class TKillableChild {
  public:
    explicit TKillableChild(const std::function<void(const std::function<void()>& reached)>& body)
        : FChild([&body](const TChildChannel& channel) {
              body([&channel] {
                  channel.Report('r');
                  for (;;)
                      ::pause();
              });
              return 1; // ended without reaching the moment
          }) {}

    // True once the child has reached its moment; false when it ended without, or did not within deadline.
    bool WaitForMoment(std::chrono::milliseconds deadline) { return FChild.Receive(deadline) != 0; }
    void Kill() { FChild.Kill(); }

  private:
    TChildProcess FChild;
};

} // namespace vx::test
