// Stored shapes that cost far more to draw than their size: each read from its shape XML and fitted into
// a 64 by 64 bitmap on the Qt canvas and on the AGG canvas, in a child process of its own, which reports
// the verdict (drawn, or the error that refused it), the wall time of reading and drawing, and its peak
// memory (ru_maxrss as wait4 reports it, and the growth over the input made before). A child is stopped
// after a time limit and held to an address space limit, so that an unbounded case shows as that.

#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.XML.h"
#include "tests/support/CostlyShapes.h"

#include "graphics/FMX.Canvas.AggPas.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vx::test;

constexpr int TimeLimitSeconds = 150;
constexpr rlim_t AddressSpaceLimit = rlim_t(4) << 30;
constexpr double TargetSeconds = 2;
constexpr long TargetMiB = 256;

struct TResult {
    double Seconds = 0;
    long InputKiB = 0;
    char Verdict[200] = {};
};

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the child: made, read and drawn; the verdict goes back through the pipe.
[[noreturn]] void RunCase(const TCostlyShape& c, bool agg, int out) {
    const rlimit limit{AddressSpaceLimit, AddressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
    alarm(TimeLimitSeconds);
    TResult result;
    const std::string xml = c.ShapeXML();
    result.InputKiB = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    try {
        tk::TBitmap bitmap(64, 64);
        if (agg) bitmap.SetCanvasFactory(vx::CreateAggPasCanvas);
        bitmap.Clear(0);
        const vx::IvxShapePtr shape = vx::ShapeFromXML(xml);
        if (shape) vx::TvxShapeBitmapFactory::RenderShapeFit(shape, bitmap, true);
        std::snprintf(result.Verdict, sizeof result.Verdict, "%s", shape ? "drawn" : "no shape");
    } catch (const std::exception& e) {
        std::snprintf(result.Verdict, sizeof result.Verdict, "refused: %s", e.what());
    }
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (write(out, &result, sizeof result) != sizeof result) _exit(2);
    _exit(0);
}

void Measure(const TCostlyShape& c, bool agg) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) std::exit(1);
    if (child == 0) {
        close(pipeEnds[0]);
        RunCase(c, agg, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    const auto start = std::chrono::steady_clock::now();
    TResult result;
    const bool reported = read(pipeEnds[0], &result, sizeof result) == sizeof result;
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peakMiB = usage.ru_maxrss / 1024;
    const char* canvas = agg ? "AGG" : "Qt ";
    if (!reported) {
        std::printf("%-48s %s: stopped after %.1f s (%s), peak %ld MiB: MISSED\n", c.Name, canvas, wall,
                    WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "no report", peakMiB);
        return;
    }
    const long grownMiB = (usage.ru_maxrss - result.InputKiB) / 1024;
    const bool met = result.Seconds <= TargetSeconds && peakMiB <= TargetMiB;
    std::printf("%-48s %s: %.3f s, peak %ld MiB (+%ld over the input): %s: %s\n", c.Name, canvas,
                result.Seconds, peakMiB, grownMiB, result.Verdict, met ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::printf("target: read and drawn, or refused, within %.0f s and %ld MiB\n", TargetSeconds, TargetMiB);
    for (const TCostlyShape& c : CostlyShapes()) {
        if (argc > 1 && !std::strstr(c.Name, argv[1])) continue;
        for (bool agg : {false, true})
            Measure(c, agg);
    }
    return 0;
}
