#pragma once
// What the whole-process comparisons share: a scratch folder, timing, spawning a tool, the report line.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vx::bench {

// A folder under $TMPDIR (or /tmp) removed at the end.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix);
    ~ScratchDir();
    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
};

void WriteFile(const std::string& path, const void* data, size_t size);
// A profile's data folder of `fileCount` small files below `root` (which ends in "/"): folders of 100
// files, ten to a parent, sizes spread over 0 to 8 KiB.
void WriteFileTree(const std::string& root, int fileCount);

// Runs a program with an argument vector (no shell), output discarded; exits the benchmark on failure.
void RunCommand(const std::vector<std::string>& arguments);

// The middle value (the upper one of an even count); `values` must not be empty.
double Median(std::vector<double> values);
// Milliseconds from `since` until now.
double ElapsedMs(std::chrono::steady_clock::time_point since);
// "met" or "MISSED", for a target's report line.
const char* Verdict(bool met);
// Prints "load average A B C" (the machine is shared: each figure is read beside it).
void PrintLoadAverage();

// One warm-up run, then the median wall time of `runs` runs.
double MedianMilliseconds(const std::function<void()>& work, int runs);
// The same with `prepare` run, untimed, before every run (to remove what the last run made).
double MedianMilliseconds(const std::function<void()>& work, int runs, const std::function<void()>& prepare);

// Runs a program like RunCommand, in `folder` when one is given, and answers its peak resident size in
// KiB (ru_maxrss as wait4 reports it). The child shares this process's memory until it starts its
// program, so the figure is at least this process's resident size: keep this process small.
long RunMeasured(const std::vector<std::string>& arguments, const std::string& folder = "");

// Prints "name: ours X ms, theirs Y ms, ratio R (target <= T)".
void ReportRatio(const std::string& name, double oursMs, double theirsMs, double target);

struct TPairedTimes {
    double OursMs = 0;
    double TheirsMs = 0;
    double Ratio = 0; // the median of the rounds' own ratios
};

// One warm-up of each, then `runs` rounds of ours and theirs back to back, so that a change in the
// machine's load meets both; `prepare` runs untimed before every run.
TPairedTimes AlternatingMedians(const std::function<void()>& ours, const std::function<void()>& theirs,
                                int runs, const std::function<void()>& prepare);
// Prints "name: ours X ms, theirs Y ms, ratio R (median of N rounds, target <= T)".
void ReportPaired(const std::string& name, const TPairedTimes& times, int runs, double target);

} // namespace vx::bench
