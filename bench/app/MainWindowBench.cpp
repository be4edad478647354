// The main window on generated profile stores (offscreen): the time from making the window to its first
// paint that shows rows, on stores of 50, 2,000 and 10,000 profiles (the median of several
// opens), and the frames of the program's loop while the size thread measures a store where one profile
// holds 100,000 files.

#include "bench/BenchSupport.h"
#include "bench/uikit/KitBenchSupport.h"

#include "app/Frame.ProfileItem.h"
#include "app/MainWindow.h"
#include "archive/System.Zip2.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "foundation/VX.VersionInfo.h"
#include "runtime/Paths.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace vx;
using vx::bench::ElapsedMs;
using vx::bench::Verdict;

namespace {

constexpr int Profiles = 50, FilesPerProfile = 4, LargeProfileFiles = 100000;
constexpr int LargeProfile = Profiles / 2; // sizes arrive before and after it
struct TStoreSize {
    int Profiles, Opens;
};
constexpr TStoreSize OpenStores[] = {{Profiles, 9}, {2000, 5}, {10000, 3}};
constexpr double OpenTargetMs = 300, FrameTargetMs = 16;
constexpr auto PaintLimit = std::chrono::seconds(10), SizesLimit = std::chrono::seconds(300);

std::string ProfileName(int index) {
    return "Profile " + std::to_string(index + 1);
}

// A store below `root` as the program finds it: HOME is "<root>/users/me", settings files in the
// versions' profile folders (7 and 8 in turn), the data folders under the shared Vesperan folder.
// The profile at `largeIndex` (if any) holds `largeFiles` files, the others a few small ones.
void WriteStore(const std::string& root, int count, int largeIndex, int largeFiles) {
    const std::string shared = root + "users/Shared/Quillmark/";
    ForceDirectories(root + "users/me/");
    ForceDirectories(root + "tmp/");
    const std::string text(700, 't');
    for (int i = 0; i < count; ++i) {
        const int32_t version = 2 + i % 2;
        const std::string profiles = shared + "Vesperan" + VSVersionFolderSuffixOf(version) + "/Profiles/";
        const std::string data = shared + "Vesperan/" + ProfileName(i) + "/";
        ForceDirectories(profiles);
        const std::string settings = "[Profile]\nAppInstDataDir=" + data + "\n";
        bench::WriteFile(profiles + ProfileName(i) + ".vsp", settings.data(), settings.size());
        if (i == largeIndex) {
            bench::WriteFileTree(data, largeFiles);
            continue;
        }
        ForceDirectories(data + "Slides/");
        for (int f = 0; f < FilesPerProfile; ++f)
            bench::WriteFile(data + "Slides/s" + std::to_string(f) + ".txt", text.data(),
                             text.size() / (f + 1));
    }
}

// The program's surroundings for the store: its home and its temporary folder.
void UseStore(const std::string& root) {
    setenv("HOME", (root + "users/me").c_str(), 1);
    setenv("TMPDIR", (root + "tmp").c_str(), 1);
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s: the figure is void\n", what);
    std::exit(1);
}

// A paint that shows the list's first rows. The window's buffer is sized by its first paint, which is
// whole; later rows may still be coming and asking for more paints.
bool PaintedWithRows(TForm_Main& form) {
    const tk::TBitmap* buffer = form.BackBuffer();
    return buffer && !buffer->IsEmpty() && form.ExportList()->Count() > 0;
}

// As the program starts: the window made and shown as the main form, then the loop until the native
// window has painted it with rows.
std::unique_ptr<TForm_Main> OpenWindow() {
    auto form = std::make_unique<TForm_Main>(nullptr);
    tk::Application().SetMainForm(form.get());
    form->Show();
    const auto deadline = std::chrono::steady_clock::now() + PaintLimit;
    while (!PaintedWithRows(*form)) {
        if (std::chrono::steady_clock::now() > deadline) Fail("the window was never painted");
        tk::Application().HandleMessage();
    }
    return form;
}

void CloseWindow(std::unique_ptr<TForm_Main>& form) {
    tk::Application().SetMainForm(nullptr);
    form.reset();
    tk::TFmxObject::FreeReleasedObjects();
}

struct TOpenResult {
    double FirstMs = 0, MedianMs = 0, AllRowsMs = 0;
};

// The loop until the list holds a row for every profile.
void WaitForAllRows(TForm_Main& form, int rows) {
    const auto deadline = std::chrono::steady_clock::now() + SizesLimit;
    while (form.ExportList()->Count() < rows) {
        if (std::chrono::steady_clock::now() > deadline) Fail("the window did not list every profile");
        tk::Application().HandleMessage();
    }
}

TOpenResult MeasureOpens(const TStoreSize& store) {
    TOpenResult result;
    std::vector<double> times, allRows;
    for (int run = 0; run < store.Opens; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<TForm_Main> form = OpenWindow();
        times.push_back(ElapsedMs(start));
        WaitForAllRows(*form, store.Profiles);
        allRows.push_back(ElapsedMs(start));
        CloseWindow(form);
    }
    result.FirstMs = times.front();
    result.MedianMs = bench::Median(std::vector<double>(times.begin() + 1, times.end()));
    result.AllRowsMs = bench::Median(std::vector<double>(allRows.begin() + 1, allRows.end()));
    return result;
}

bool Calculating(const std::string& text) {
    return text.find("Calculating") != std::string::npos;
}

// The rows that show their size.
int RowsShown(TForm_Main& form) {
    int shown = 0;
    for (int i = 0; i < form.ExportList()->Count(); ++i)
        shown += Calculating(form.ExportList()->GetItem(i)->Text()) ? 0 : 1;
    return shown;
}

// What the user waits for: every row and the total show a size.
bool SizesShown(TForm_Main& form) {
    return RowsShown(form) == form.ExportList()->Count() && !Calculating(form.Label_ExportTotalSize->Text());
}

// The main thread's own processor time: the frame's work without the time other programs took the core.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct TFrameResult {
    std::vector<double> FramesMs, FramesCpuMs, RefreshFramesMs; // sorted
    double SizesMs = 0;
};

double Percentile(const std::vector<double>& sorted, double fraction) {
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * fraction))];
}

// The program's loop, one frame per turn: pending events and queued size refreshes, then a paint of
// the form, until every size is on screen.
TFrameResult MeasureFrames(TForm_Main& form, std::chrono::steady_clock::time_point opened) {
    TFrameResult result;
    const auto deadline = opened + SizesLimit;
    while (!SizesShown(form)) {
        if (std::chrono::steady_clock::now() > deadline) Fail("the sizes never arrived");
        const int shown = RowsShown(form);
        const auto frame = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuMs();
        tk::Application().HandleMessage();
        form.PaintWindow();
        const double ms = ElapsedMs(frame);
        result.FramesMs.push_back(ms);
        result.FramesCpuMs.push_back(ThreadCpuMs() - cpu);
        if (RowsShown(form) != shown) result.RefreshFramesMs.push_back(ms);
    }
    result.SizesMs = ElapsedMs(opened);
    std::sort(result.FramesMs.begin(), result.FramesMs.end());
    std::sort(result.FramesCpuMs.begin(), result.FramesCpuMs.end());
    std::sort(result.RefreshFramesMs.begin(), result.RefreshFramesMs.end());
    return result;
}

void ReportOpens(const TStoreSize& store, const TOpenResult& r) {
    std::printf("main window on a store of %d profiles (%d files each)\n", store.Profiles, FilesPerProfile);
    std::printf("  making to the first paint with rows: median of %d opens after the first %.1f ms "
                "(target < %g ms): %s\n",
                store.Opens - 1, r.MedianMs, OpenTargetMs, Verdict(r.MedianMs < OpenTargetMs));
    std::printf("  the first open (fonts and caches cold, as at the program's start) %.1f ms: %s\n",
                r.FirstMs, Verdict(r.FirstMs < OpenTargetMs));
    std::printf("  every row in the list (median): %.0f ms after the window was made\n", r.AllRowsMs);
}

void ReportFrames(const TFrameResult& r) {
    const std::vector<double>& f = r.FramesMs;
    std::printf("while the sizes of %d profiles (one of %d files) are computed: all shown %.0f ms after the "
                "window was made\n",
                Profiles, LargeProfileFiles, r.SizesMs);
    // An idle frame includes the loop's wait of up to 1 ms for the next event.
    std::printf("  %zu frames: max %.2f ms, p99 %.2f ms, median %.3f ms; %zu with a size refresh, their max "
                "%.2f ms\n",
                f.size(), f.back(), Percentile(f, 0.99), Percentile(f, 0.5), r.RefreshFramesMs.size(),
                r.RefreshFramesMs.empty() ? 0 : r.RefreshFramesMs.back());
    std::printf(
        "  the main thread's own time per frame: max %.2f ms, p99 %.2f ms (the rest of a frame's time is the "
        "wait for events and the machine's other work)\n",
        r.FramesCpuMs.back(), Percentile(r.FramesCpuMs, 0.99));
    std::printf("  every frame < %g ms: %s\n", FrameTargetMs, Verdict(f.back() < FrameTargetMs));
}

} // namespace

int main() {
    bench::StartKit();
    InitializeVersionInfo();
    InitializeSystemZip2();

    // Every store below the caller's TMPDIR, not below another store's own.
    std::vector<std::unique_ptr<bench::ScratchDir>> stores;
    for (size_t i = 0; i <= std::size(OpenStores); ++i)
        stores.push_back(std::make_unique<bench::ScratchDir>("vx-window-bench"));
    for (size_t i = 0; i < std::size(OpenStores); ++i) {
        WriteStore(stores[i]->Path(), OpenStores[i].Profiles, -1, 0);
        UseStore(stores[i]->Path());
        ReportOpens(OpenStores[i], MeasureOpens(OpenStores[i]));
    }

    const bench::ScratchDir& large = *stores.back();
    std::printf("generating %d files in one profile's data folder\n", LargeProfileFiles);
    WriteStore(large.Path(), Profiles, LargeProfile, LargeProfileFiles);
    UseStore(large.Path());
    const auto opened = std::chrono::steady_clock::now();
    std::unique_ptr<TForm_Main> form = OpenWindow();
    if (SizesShown(*form)) Fail("every size was shown in the first frame");
    const TFrameResult frames = MeasureFrames(*form, opened);
    if (frames.RefreshFramesMs.empty()) Fail("no frame saw a size arrive");
    ReportFrames(frames);
    CloseWindow(form);
    FinalizeSystemZip2();
    return 0;
}
