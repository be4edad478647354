// Real SVG files through the gate and through librsvg: each file read in a child process of its own,
// judged by the gate (the fastest of five checks), then parsed by librsvg and drawn at 64 and at 512
// pixels whatever the verdict, with the child's processor time and peak memory (ru_maxrss). One line per
// file the gate refuses or that costs more than the target, then the totals: files, refused ones by cap,
// refused ones that librsvg draws within the target, the worst time and memory of those let through, and
// the gate's time against the drawing time at 64 pixels. With --all, one line for every
// file; with --verdicts, only the verdicts of the files refused.

#include "graphics/VX.SVGGate.h"
#include "tests/support/ChildUsage.h"

#include <librsvg/rsvg.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double TargetSeconds = 2;
constexpr long TargetMiB = 256;
constexpr rlim_t ProcessorSecondsLimit = 30;
constexpr rlim_t AddressSpaceLimit = rlim_t(4) << 30;

struct TReport {
    int Verdict = -1;
    double GateSeconds = 0;
    double DrawSeconds[2] = {}; // parse and draw at 64 and at 512
    bool Parsed = false;
};

double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Draw(const std::string& bytes, int size, bool& parsed) {
    const double start = ProcessorSeconds();
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (error) g_error_free(error);
    parsed = handle != nullptr;
    if (!handle) return ProcessorSeconds() - start;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(size), double(size)};
    rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return ProcessorSeconds() - start;
}

[[noreturn]] void RunChild(const std::string& path, int out) {
    const rlimit cpu{ProcessorSecondsLimit, ProcessorSecondsLimit},
        space{AddressSpaceLimit, AddressSpaceLimit};
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_AS, &space);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TReport report;
    report.GateSeconds = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        report.Verdict = int(vx::CheckSVGDocument(bytes));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        report.GateSeconds = std::min(report.GateSeconds, elapsed.count());
    }
    // Written before the drawing, so that a child stopped while it draws still tells its verdict.
    [[maybe_unused]] auto written = write(out, &report, sizeof report);
    report.DrawSeconds[0] = Draw(bytes, 64, report.Parsed);
    report.DrawSeconds[1] = Draw(bytes, 512, report.Parsed);
    written = write(out, &report, sizeof report);
    _exit(0);
}

struct TOutcome : vx::test::TChildUsage {
    TReport Report;
};

TOutcome Measure(const std::string& path) {
    TOutcome outcome;
    int ends[2];
    if (pipe(ends) != 0) return outcome;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        RunChild(path, ends[1]);
    }
    close(ends[1]);
    TReport report;
    while (read(ends[0], &report, sizeof report) == ssize_t(sizeof report))
        outcome.Report = report;
    close(ends[0]);
    static_cast<vx::test::TChildUsage&>(outcome) = vx::test::WaitForChild(child);
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths(argv + 1, argv + argc);
    const bool everyFile = !paths.empty() && paths.front() == "--all";
    if (everyFile) paths.erase(paths.begin());
    // The verdicts alone, in this process: for a quick look at what a change of the caps refuses.
    const bool verdictsOnly = !paths.empty() && paths.front() == "--verdicts";
    if (verdictsOnly) paths.erase(paths.begin());
    if (paths.empty())
        for (std::string line; std::getline(std::cin, line);)
            if (!line.empty()) paths.push_back(line);
    if (paths.empty()) {
        std::fprintf(stderr,
                     "usage: svg_corpus_bench [--all | --verdicts] FILE... (or the files' paths on standard "
                     "input)\n");
        return 2;
    }
    if (verdictsOnly) {
        for (const std::string& path : paths) {
            std::ifstream file(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const vx::TvxSVGVerdict verdict = vx::CheckSVGDocument(bytes);
            if (verdict != vx::TvxSVGVerdict::Accepted)
                std::printf("REFUSED\t%s\t%s\n", vx::SVGVerdictText(verdict).c_str(), path.c_str());
        }
        return 0;
    }
    std::map<std::string, int> refusedBy;
    int refused = 0, refusedWithinTarget = 0, unparsed = 0;
    double worstSeconds = 0, gateSeconds = 0, drawSeconds = 0;
    long worstMiB = 0;
    std::string worstTimeFile, worstMemoryFile;
    for (const std::string& path : paths) {
        const TOutcome o = Measure(path);
        const double seconds = std::max(o.Report.DrawSeconds[0], o.Report.DrawSeconds[1]);
        const bool withinTarget = o.Ended && seconds <= TargetSeconds && o.PeakMiB <= TargetMiB;
        const auto verdict = vx::TvxSVGVerdict(o.Report.Verdict);
        const bool accepted = verdict == vx::TvxSVGVerdict::Accepted;
        if (o.Report.Verdict < 0) {
            std::printf("NO VERDICT\t%s\n", path.c_str());
            continue;
        }
        if (!o.Report.Parsed && o.Ended) ++unparsed;
        if (!accepted) {
            ++refused;
            ++refusedBy[vx::SVGVerdictText(verdict)];
            refusedWithinTarget += withinTarget && o.Report.Parsed;
        } else {
            gateSeconds += o.Report.GateSeconds;
            drawSeconds += o.Report.DrawSeconds[0];
            if (seconds > worstSeconds || !o.Ended)
                worstSeconds = o.Ended ? seconds : 1e9, worstTimeFile = path;
            if (o.PeakMiB > worstMiB) worstMiB = o.PeakMiB, worstMemoryFile = path;
        }
        if (everyFile || !accepted || !withinTarget)
            std::printf("%s\t%s\tgate %.0f us\t64 px %.3f s\t512 px %.3f s\t%ld MiB\t%s\t%s\n",
                        accepted ? "ACCEPTED" : "REFUSED", vx::SVGVerdictText(verdict).c_str(),
                        o.Report.GateSeconds * 1e6, o.Report.DrawSeconds[0], o.Report.DrawSeconds[1],
                        o.PeakMiB, o.Ended ? (o.Report.Parsed ? "drawn" : "not parsed") : "STOPPED",
                        path.c_str());
        std::fflush(stdout);
    }
    std::printf("files %zu, not parsed by librsvg %d, refused %d, of them drawn by librsvg within %.0f s and "
                "%ld MiB: %d\n",
                paths.size(), unparsed, refused, TargetSeconds, TargetMiB, refusedWithinTarget);
    for (const auto& [cap, count] : refusedBy)
        std::printf("  refused for %s: %d\n", cap.c_str(), count);
    std::printf("let through: worst time %.3f s (%s), worst memory %ld MiB (%s)\n", worstSeconds,
                worstTimeFile.c_str(), worstMiB, worstMemoryFile.c_str());
    std::printf("gate %.3f s against drawing at 64 px %.3f s: %.2f %%\n", gateSeconds, drawSeconds,
                drawSeconds > 0 ? 100 * gateSeconds / drawSeconds : 0);
    return 0;
}
