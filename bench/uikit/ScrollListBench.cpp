// The kit's scroll list at the scale of the program's profile lists: rows created, the first frame
// painted offscreen, a scroll from top to bottom in steps of one row, and rows removed, at 1,000 and
// 10,000 rows, so the growth shows beside the targets.

#include "bench/BenchSupport.h"

#include "bench/uikit/KitBenchSupport.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.ScrollList.FMX.h"

#include "toolkit/FMX.Forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;

using vx::bench::ElapsedMs;
using vx::bench::StartKit;
using vx::bench::TKitForm;
using vx::bench::Verdict;

namespace {

constexpr float RowHeight = 24, ViewWidth = 400, ViewHeight = 300;
constexpr double CreationTargetMs = 1000, PaintTargetMs = 100, StepTargetMs = 4;
constexpr int Runs = 3;

// The program's row: a kit check box whose text is the profile's caption, 8 points in from the left.
class TBenchRow : public TvxStyledLayout {
  public:
    TBenchRow(TFmxObject* owner, const std::string& caption) : TvxStyledLayout(owner) {
        SetBounds(0, 0, ViewWidth, RowHeight - 2);
        Margins()->SetTop(1);
        Margins()->SetBottom(1);
        auto* check = new TvxCheckBox(this);
        check->SetAlign(TAlignLayout::Client);
        check->Margins()->SetLeft(8);
        check->SetParent(this);
        check->SetText(caption);
        check->SetIsChecked(true);
    }
};

class TBenchList : public TvxScrollList<TBenchRow> {
  public:
    TBenchList(TFmxObject* owner, int rows) : TvxScrollList(owner), FRows(rows) {
        SetParent(owner);
        SetAlign(TAlignLayout::Client);
        AddItems();
    }

  protected:
    void DoAddItems() override {
        for (int i = 0; i < FRows; ++i)
            AddItem(new TBenchRow(this, "Profile " + std::to_string(i)));
    }

  private:
    int FRows;
};

struct TListResult {
    double CreationMs = 0, FirstPaintMs = 0;
    double StepMedianMs = 0, StepWorstMs = 0;
    int Steps = 0;
    double RemovalMedianMs = 0, RemovalWorstMs = 0, RemovalFrameMs = 0;
};

constexpr int RemovalsPerPlace = 10;

// Rows removed at the start, in the middle and at the end, each freed as the event loop frees it
// and followed by a frame: the removal's own time, and the frame's.
void MeasureRemovals(TForm& form, TBenchList& list, TListResult& result) {
    std::vector<double> removals, frames;
    for (int place = 0; place < 3; ++place)
        for (int i = 0; i < RemovalsPerPlace; ++i) {
            const int index = place == 0 ? 0 : place == 1 ? list.Count() / 2 : list.Count() - 1;
            const auto removal = std::chrono::steady_clock::now();
            list.RemoveItem(index);
            TFmxObject::FreeReleasedObjects();
            removals.push_back(ElapsedMs(removal));
            const auto frame = std::chrono::steady_clock::now();
            form.PaintWindow();
            frames.push_back(ElapsedMs(frame));
        }
    result.RemovalWorstMs = *std::max_element(removals.begin(), removals.end());
    result.RemovalMedianMs = vx::bench::Median(removals);
    result.RemovalFrameMs = vx::bench::Median(frames);
}

// Scrolls the painted list from the top to the bottom one row at a time, a frame each.
void MeasureScroll(TForm& form, TBenchList& list, TListResult& result) {
    std::vector<double> steps;
    steps.reserve(list.Count());
    while (list.ScrollPos() < 1) {
        const auto step = std::chrono::steady_clock::now();
        list.ScrollBox()->ScrollBy(0, -RowHeight);
        form.PaintWindow();
        steps.push_back(ElapsedMs(step));
    }
    result.Steps = int(steps.size());
    if (steps.empty()) return;
    std::sort(steps.begin(), steps.end());
    result.StepMedianMs = steps[steps.size() / 2];
    result.StepWorstMs = steps.back();
}

TListResult MeasureList(int rows, bool scroll) {
    TKitForm kitForm(ViewWidth, ViewHeight);
    TForm& form = kitForm.Form();
    form.PaintWindow();
    TListResult result;

    const auto start = std::chrono::steady_clock::now();
    auto* list = new TBenchList(&form, rows);
    result.CreationMs = ElapsedMs(start);
    if (list->Count() != rows) {
        std::fprintf(stderr, "the list holds %d rows, not %d\n", list->Count(), rows);
        std::exit(1);
    }
    const auto painting = std::chrono::steady_clock::now();
    form.PaintWindow();
    result.FirstPaintMs = ElapsedMs(painting);
    if (scroll) {
        MeasureScroll(form, *list, result);
        MeasureRemovals(form, *list, result);
    }
    return result;
}

// Creation and first paint are the medians of a few lists (the first touch of fresh memory is slow
// on a loaded machine); the last list is also scrolled through.
TListResult MeasureLists(int rows) {
    std::vector<double> creation, paint;
    TListResult last;
    for (int run = 0; run < Runs; ++run) {
        last = MeasureList(rows, run == Runs - 1);
        creation.push_back(last.CreationMs);
        paint.push_back(last.FirstPaintMs);
    }
    last.CreationMs = vx::bench::Median(creation);
    last.FirstPaintMs = vx::bench::Median(paint);
    return last;
}

} // namespace

int main() {
    StartKit();
    MeasureList(200, true); // warm-up: fonts, styles and caches

    std::printf("kit scroll list: rows of a kit check box (whole style book) in a %g x %g form\n", ViewWidth,
                ViewHeight);
    const TListResult small = MeasureLists(1000);
    const TListResult large = MeasureLists(10000);
    for (const auto& [rows, r] : {std::pair{1000, small}, std::pair{10000, large}})
        std::printf(
            "  %5d rows: creation %.2f ms, first paint %.2f ms, scroll step %.3f ms median, %.3f ms worst "
            "(%d steps)\n",
            rows, r.CreationMs, r.FirstPaintMs, r.StepMedianMs, r.StepWorstMs, r.Steps);
    for (const auto& [rows, r] : {std::pair{1000, small}, std::pair{10000, large}})
        std::printf("  %5d rows: removal %.3f ms median, %.3f ms worst, the frame after it %.3f ms\n", rows,
                    r.RemovalMedianMs, r.RemovalWorstMs, r.RemovalFrameMs);
    std::printf("  10x the rows: creation %.1fx, first paint %.1fx, scroll step %.1fx, removal %.1fx, the "
                "frame after "
                "it %.1fx\n",
                large.CreationMs / small.CreationMs, large.FirstPaintMs / small.FirstPaintMs,
                large.StepMedianMs / small.StepMedianMs, large.RemovalMedianMs / small.RemovalMedianMs,
                large.RemovalFrameMs / small.RemovalFrameMs);
    std::printf("  10,000 rows: creation < %g ms: %s; first paint < %g ms: %s; scroll step < %g ms: %s\n",
                CreationTargetMs, Verdict(large.CreationMs < CreationTargetMs), PaintTargetMs,
                Verdict(large.FirstPaintMs < PaintTargetMs), StepTargetMs,
                Verdict(large.StepMedianMs < StepTargetMs));
    return 0;
}
