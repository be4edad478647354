// The toolkit at the scale of the kit's lists: styled rows added to the content of a clipped
// viewport, a scroll step of that content repainted through the dirty region, and the release of
// many message subscriptions; at 1,000 and 10,000 rows, so the growth shows beside the targets.

#include "bench/BenchSupport.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Styles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace tk;

using vx::bench::ElapsedMs;
using vx::bench::Verdict;

namespace {

// Rows are laid end to end, so 1,000 rows make the content 20,000 points tall and 10,000 rows
// 200,000, while the 300-point view shows 15 of them.
constexpr float RowHeight = 20, ViewWidth = 400, ViewHeight = 300;
constexpr int ScrollSteps = 100, Subscriptions = 100000;
constexpr double CreationTargetMs = 200, ScrollTargetMs = 2, ReleaseTargetMs = 50;

const char* const RowStyle = R"(
object row: TLayout
  StyleName = 'benchrowstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Contents
    Fill.Color = xFFF4F4F4
    Stroke.Color = xFFDDDDDD
  end
  object text: TText
    StyleName = 'text'
    Align = Client
    Margins.Left = 4
    TextSettings.Font.Size = 11
    TextSettings.FontColor = xFF202020
  end
end
)";

// A styled row whose caption goes into the "text" part of the row style; a style without that part
// shows no caption.
class TBenchRow : public TStyledControl {
  public:
    TBenchRow(TFmxObject* owner, std::string caption) : TStyledControl(owner), FCaption(std::move(caption)) {
        SetStyleLookup("benchrowstyle");
    }

  protected:
    void ApplyStyle() override {
        if (TText * text; FindStyleResource("text", text)) text->SetText(FCaption);
    }

  private:
    std::string FCaption;
};

struct TListResult {
    double CreationMs; // adding the rows and painting the first frame
    double ScrollMs;   // median of one step
    double FreeMs;     // freeing the rows
};

// Builds a fresh form for each size, so a run inherits no rows from the last; the viewport clips
// the content layout, which is sized up front to hold every row.
TListResult MeasureList(int rows) {
    TForm form(nullptr);
    form.SetClientSize({ViewWidth, ViewHeight});
    auto* viewport = new TLayout(&form);
    viewport->SetParent(&form);
    viewport->SetAlign(TAlignLayout::Client);
    viewport->SetClipChildren(true);
    auto* content = new TLayout(&form);
    content->SetParent(viewport);
    content->SetBounds(0, 0, ViewWidth, rows * RowHeight);
    // Painting the empty form before the clock starts keeps the window's first paint out of the
    // creation figure.
    form.PaintWindow();

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) {
        auto* row = new TBenchRow(content, "Profile " + std::to_string(i));
        row->SetParent(content);
        // Each row sits at i times 20, so row 3 covers 60 to 80.
        row->SetBounds(0, i * RowHeight, ViewWidth, RowHeight);
    }
    form.PaintWindow();
    TListResult result{};
    result.CreationMs = ElapsedMs(start);

    // Each step moves the content up half a row, 10 points; after 100 steps the offset is -1,000,
    // inside even the 1,000-row content.
    float offset = 0;
    result.ScrollMs = vx::bench::MedianMilliseconds(
        [&] {
            offset -= RowHeight / 2;
            content->Position()->SetY(offset);
            form.PaintWindow();
        },
        ScrollSteps);

    // Only the deletion of the rows is timed; the form and its layouts are destroyed afterwards,
    // outside the figure.
    const auto freeing = std::chrono::steady_clock::now();
    content->DeleteChildren();
    result.FreeMs = ElapsedMs(freeing);
    return result;
}

// Subscribes 100,000 empty handlers to one message type, then times only their release, in the
// order they were made.
double MeasureSubscriptionRelease() {
    TMessageManager manager;
    // A type local to this function, so the handlers subscribed here are the only ones for it.
    class TBenchMessage : public TMessageBase {};
    std::vector<int> ids;
    ids.reserve(Subscriptions);
    for (int i = 0; i < Subscriptions; ++i)
        ids.push_back(manager.SubscribeToMessage<TBenchMessage>([](const void*, TBenchMessage&) {}));
    const auto start = std::chrono::steady_clock::now();
    for (int id : ids)
        manager.Unsubscribe<TBenchMessage>(id);
    return ElapsedMs(start);
}

} // namespace

int main() {
    // The last argument 0 leaves a platform already set in the environment in place.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application().Initialize();
    TStyleBook book(nullptr);
    book.LoadFromText(RowStyle);
    // The rows find their style through the active style book, since no form here is given one.
    TStyleManager::SetActiveStyleBook(&book);
    MeasureList(200); // warm-up: fonts and caches

    std::printf("toolkit scale: styled rows in a clipped %g x %g viewport\n", ViewWidth, ViewHeight);
    const TListResult small = MeasureList(1000);
    const TListResult large = MeasureList(10000);
    for (const auto& [rows, r] : {std::pair{1000, small}, std::pair{10000, large}})
        std::printf("  %5d rows: creation %.2f ms, scroll step %.3f ms (median of %d), freeing %.2f ms\n",
                    rows, r.CreationMs, r.ScrollMs, ScrollSteps, r.FreeMs);
    // A ratio near 1 means cost did not grow with the rows; near 10 means it grew in step with
    // them.
    std::printf("  10x the rows: creation %.1fx, scroll step %.1fx\n", large.CreationMs / small.CreationMs,
                large.ScrollMs / small.ScrollMs);
    std::printf("  creation of 10,000 < %g ms: %s; scroll step < %g ms: %s\n", CreationTargetMs,
                Verdict(large.CreationMs < CreationTargetMs), ScrollTargetMs,
                Verdict(large.ScrollMs < ScrollTargetMs));
    const double releaseMs = MeasureSubscriptionRelease();
    std::printf("  releasing %d subscriptions: %.2f ms, target < %g ms: %s\n", Subscriptions, releaseMs,
                ReleaseTargetMs, Verdict(releaseMs < ReleaseTargetMs));
    // Cleared before the local book is destroyed, so the manager is left holding no pointer to it.
    TStyleManager::SetActiveStyleBook(nullptr);
    return 0;
}
