// What stored shapes cost: each generated input read from its shape XML and fitted into a 64 by 64 bitmap
// on both canvases, in a child process whose processor time and peak memory the kernel reports. A shape
// past a cap is refused with an error that names the cap; one within the caps is drawn, well within
// generous bounds (the exact figures are the benchmark's, bench/shapes/ShapeCostBench.cpp).

#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.XML.h"
#include "tests/support/CostlyShapes.h"

#include "ShapeCanvasSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vx {
namespace {

using namespace test;

// Five times the target of 2 s and twice its 256 MiB (the child starts as a copy of the test process).
constexpr double ProcessorSecondsBound = 10;
constexpr long PeakMiBBound = 512;
// A child past this much processor time is stopped by the kernel.
constexpr rlim_t ProcessorSecondsLimit = 30;

struct TOutcome {
    bool Ended = false;
    double ProcessorSeconds = 0;
    long PeakMiB = 0;
    std::string Verdict; // "drawn", "nothing drawn", "no shape" or the error
};

std::string ReadAndDraw(const std::string& xml, TCanvasKind canvas) {
    try {
        const IvxShapePtr shape = ShapeFromXML(xml);
        if (!shape) return "no shape";
        const auto bitmap = NewBitmap(canvas, 64, 64);
        TvxShapeBitmapFactory::RenderShapeFit(shape, *bitmap, true);
        return IsAllEmpty(*bitmap) ? "nothing drawn" : "drawn";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The input is made in the child too, so that only the child holds it.
TOutcome RunInChild(const TCostlyShape& c, TCanvasKind canvas) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const rlimit limit{ProcessorSecondsLimit, ProcessorSecondsLimit};
        setrlimit(RLIMIT_CPU, &limit);
        const std::string verdict = ReadAndDraw(c.ShapeXML(), canvas);
        [[maybe_unused]] const auto written = write(ends[1], verdict.data(), verdict.size());
        _exit(0);
    }
    close(ends[1]);
    TOutcome outcome;
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        outcome.Verdict.append(buffer, size_t(n));
    close(ends[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return outcome;
    outcome.Ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.ProcessorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    outcome.PeakMiB = usage.ru_maxrss / 1024;
    return outcome;
}

TEST(ShapeCost, EveryShapeIsRefusedPastItsCapsOrDrawnWellWithinBounds) {
    for (const TCostlyShape& c : CostlyShapes()) {
        for (TCanvasKind canvas : BothCanvases) {
            SCOPED_TRACE(std::string(c.Name) + " on the " + NameOf(canvas));
            const TOutcome outcome = RunInChild(c, canvas);
            ASSERT_TRUE(outcome.Ended) << "stopped after " << outcome.ProcessorSeconds << " s";
            if (c.Refusal)
                EXPECT_NE(outcome.Verdict.find(c.Refusal), std::string::npos) << outcome.Verdict;
            else
                EXPECT_EQ(outcome.Verdict, "drawn");
            EXPECT_LE(outcome.ProcessorSeconds, ProcessorSecondsBound);
            EXPECT_LE(outcome.PeakMiB, PeakMiBBound);
        }
    }
}

} // namespace
} // namespace vx
