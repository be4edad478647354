/*
 * Helpers shared by the whole-process benchmarks: a scratch folder removed by its destructor, file
 * and tree writers, spawning a tool with its output discarded and reading its peak memory, and
 * median timing of repeated runs. A failure to create, write, spawn or run prints a message and
 * exits with status 2, so no figure is reported from a broken setup. The timing functions all go
 * through TimedMilliseconds, which runs the untimed prepare step and then times one call of the
 * work on the steady clock.
 */
#include "bench/BenchSupport.h"

#include "runtime/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so the child sees this process's environment, including the HOME and
// TMPDIR that callers set.
extern char** environ;

namespace vx::bench {

ScratchDir::ScratchDir(const std::string& prefix) {
    std::string pattern = GetTempDirectory() + prefix + ".XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place in pattern's buffer, so afterwards pattern
    // names the created folder.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    // The trailing slash lets callers append names directly.
    FPath = pattern + "/";
}

ScratchDir::~ScratchDir() {
    DeleteDirectoryTree(FPath);
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::perror(path.c_str());
        std::exit(2);
    }
    ::close(fd);
}

void WriteFileTree(const std::string& root, int fileCount) {
    const std::string content(8192, 'v');
    for (int i = 0; i < fileCount; ++i) {
        // Example: i = 1234 gives "d1/s2/", because 1234 / 1000 = 1 and 1234 / 100 % 10 = 2.
        const std::string folder =
            root + "d" + std::to_string(i / 1000) + "/s" + std::to_string(i / 100 % 10) + "/";
        // A new folder starts at each multiple of 100, so it is created once, before its first
        // file.
        if (i % 100 == 0) ForceDirectories(folder);
        // Sizes stay within 0 to 8192 bytes, the length of content; for example, i = 2 gives 15838
        // % 8193 = 7645.
        WriteFile(folder + "f" + std::to_string(i) + ".dat", content.data(), (i * 7919) % 8193);
    }
}

void RunCommand(const std::vector<std::string>& arguments) {
    RunMeasured(arguments);
}

long RunMeasured(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is discarded; stderr stays, so the tool's own error messages remain visible.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    // A spawn error, a wait failure, death by a signal or a non-zero exit all end the benchmark.
    if (error != 0 || ::wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", arguments[0].c_str());
        std::exit(2);
    }
    return usage.ru_maxrss;
}

double MedianMilliseconds(const std::function<void()>& work, int runs) {
    return MedianMilliseconds(work, runs, [] {});
}

namespace {

double TimedMilliseconds(const std::function<void()>& work, const std::function<void()>& prepare) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Example: {3, 1, 2, 4} sorts to 1 2 3 4, and index 2 gives 3.
    return values[values.size() / 2];
}

double ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

void PrintLoadAverage() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

TPairedTimes AlternatingMedians(const std::function<void()>& ours, const std::function<void()>& theirs,
                                int runs, const std::function<void()>& prepare) {
    // Warm-up runs whose times are dropped.
    TimedMilliseconds(ours, prepare);
    TimedMilliseconds(theirs, prepare);
    std::vector<double> oursMs;
    std::vector<double> theirsMs;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        oursMs.push_back(TimedMilliseconds(ours, prepare));
        theirsMs.push_back(TimedMilliseconds(theirs, prepare));
        // Each round's own ratio is kept, so the median ratio pairs runs made under the same load;
        // a zero time for theirs gives 0 instead of a division by zero.
        ratios.push_back(theirsMs.back() > 0 ? oursMs.back() / theirsMs.back() : 0);
    }
    return {Median(oursMs), Median(theirsMs), Median(ratios)};
}

double MedianMilliseconds(const std::function<void()>& work, int runs, const std::function<void()>& prepare) {
    // The warm-up run's time is dropped.
    TimedMilliseconds(work, prepare);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(TimedMilliseconds(work, prepare));
    return Median(times);
}

void ReportPaired(const std::string& name, const TPairedTimes& times, int runs, double target) {
    std::printf("%s: ours %.1f ms, theirs %.1f ms, ratio %.2f (median of %d rounds, target <= %.2f)%s\n",
                name.c_str(), times.OursMs, times.TheirsMs, times.Ratio, runs, target,
                times.Ratio <= target ? "" : "  ABOVE TARGET");
}

void ReportRatio(const std::string& name, double oursMs, double theirsMs, double target) {
    const double ratio = theirsMs > 0 ? oursMs / theirsMs : 0;
    std::printf("%s: ours %.1f ms, theirs %.1f ms, ratio %.2f (target <= %.2f)%s\n", name.c_str(), oursMs,
                theirsMs, ratio, target, ratio <= target ? "" : "  ABOVE TARGET");
}

} // namespace vx::bench
