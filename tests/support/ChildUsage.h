#pragma once
// What a forked child cost once it has ended: whether it ended by itself with exit code 0, its processor
// time and its peak memory (ru_maxrss as wait4 reports it), for the tests and the benchmarks that run a
// costly input in a child of its own.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace vx::test {

struct TChildUsage {
    bool Ended = false;
    double ProcessorSeconds = 0;
    long PeakMiB = 0;
};

// Reaps the child; nothing ended for a child that was never started (a negative pid).
inline TChildUsage WaitForChild(pid_t child) {
    TChildUsage usage;
    int status = 0;
    rusage used{};
    if (child < 0 || wait4(child, &status, 0, &used) != child) return usage;
    usage.Ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usage.ProcessorSeconds = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                             double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    usage.PeakMiB = used.ru_maxrss / 1024;
    return usage;
}

} // namespace vx::test
