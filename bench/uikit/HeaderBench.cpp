// One drag step of the kit's column header: a mouse move of a dragged column through the form, the
// header's realignment with the drop index, the slides of the columns it passes (on a clock moved
// on one animation frame per step) and the repaint of the dirty region offscreen, whole style book.
// Headers of 20, 100 and 300 columns of 60 points in a window 1,200 wide; the first column is
// dragged across the window and back, 4 points a step. Prints the median (and p99, worst) step against
// 2 ms at 300 columns, and the growth from 20 to 300 (15 times the columns) against 15 (linear).

#include "bench/BenchSupport.h"
#include "bench/uikit/KitBenchSupport.h"

#include "uikit/VXctrl.Header.FMX.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Timers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;

namespace {

constexpr float ColumnWidth = 60, WindowWidth = 1200, Step = 4;
constexpr double TargetMsAt300 = 2, TargetGrowth = 15;

struct TStepTimes {
    double MedianMs = 0, P99Ms = 0, WorstMs = 0;
};

double Now = 10000;

TStepTimes MeasureDrag(int columns) {
    bench::TKitForm kit(WindowWidth, 40);
    TForm& form = kit.Form();
    auto* header = new TvxHeader(&form);
    header->SetParent(&form);
    header->SetBounds(0, 8, float(columns) * ColumnWidth, 24);
    for (int i = 0; i < columns; ++i)
        header->AddColumn("Column " + std::to_string(i + 1), ColumnWidth);
    form.PaintWindow();
    const float y = 20;
    const auto frame = [&](float x) {
        Now += TAnimation::TimerInterval;
        TTimer::ProcessTimers();
        form.MouseMove(ssLeft, x, y);
        form.PaintWindow();
    };
    form.MouseMove(0, 30, y);
    form.MouseDown(TMouseButton::mbLeft, ssLeft, 30, y);
    frame(40); // the drag begins
    if (!header->Dragging()) {
        std::fprintf(stderr, "%d columns: the drag did not begin\n", columns);
        std::exit(1);
    }
    std::vector<double> steps;
    for (int pass = 0; pass < 2; ++pass)
        for (float x = 40; x < WindowWidth - 40; x += Step) {
            const float at = pass == 0 ? x : WindowWidth - x;
            const auto start = std::chrono::steady_clock::now();
            frame(at);
            steps.push_back(bench::ElapsedMs(start));
        }
    form.MouseUp(TMouseButton::mbLeft, 0, 40, y);
    if (header->Dragging() || header->Count() != columns) {
        std::fprintf(stderr, "%d columns: the drag did not end cleanly\n", columns);
        std::exit(1);
    }
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    return {bench::Median(steps), sorted[sorted.size() * 99 / 100], sorted.back()};
}

} // namespace

int main() {
    bench::StartKit();
    SetClock([] { return Now; });
    std::vector<TStepTimes> results;
    for (int columns : {20, 100, 300}) {
        results.push_back(MeasureDrag(columns));
        const TStepTimes& t = results.back();
        std::printf(
            "%d columns: drag step median %.3f ms, p99 %.3f ms, worst %.3f ms (the machine is shared)\n",
            columns, t.MedianMs, t.P99Ms, t.WorstMs);
    }
    const double at300 = results.back().MedianMs, growth = at300 / results.front().MedianMs;
    std::printf("300 columns: %.3f ms per step (target < %g ms): %s\n", at300, TargetMsAt300,
                bench::Verdict(at300 < TargetMsAt300));
    std::printf("growth from 20 to 300 columns: %.2f (target <= %g, linear): %s\n", growth, TargetGrowth,
                bench::Verdict(growth <= TargetGrowth));
    SetClock(nullptr);
    return 0;
}
