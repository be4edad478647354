// Built SVG documents whose cost lies in references, layers, image draws and text elements
// (tests/support/LayeredSVG.h): for each, the gate's verdict and its time, then, in a child process of its
// own at 64 and at 512 pixels, librsvg parsing and drawing the same bytes whatever the verdict (what the
// document would cost if let through), with the processor time, the peak memory (ru_maxrss) and how the
// child ended. With --gated the child draws through the SVG document instead, so that what the gate
// refuses costs nothing. Names given on the command line pick the documents whose name holds one of them.

#include "graphics/VX.SVGDocument.h"
#include "graphics/VX.SVGGate.h"
#include "tests/support/ChildUsage.h"
#include "tests/support/LayeredSVG.h"
#include "toolkit/FMX.Graphics.h"

#include <librsvg/rsvg.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using vx::test::TSVGChain;

// Outcome marks a finished child OVER when it exceeds either of these.
constexpr double TargetSeconds = 1;
constexpr long TargetMiB = 256;
// When the child reaches this processor time, the kernel sends it SIGXCPU, which Outcome reports
// as STOPPED.
constexpr rlim_t ProcessorSecondsLimit = 30;
// The address-space cap is 6 GiB (6 shifted left by 30 bytes), so a runaway allocation fails
// inside the child rather than across the machine.
constexpr rlim_t AddressSpaceLimit = rlim_t(6) << 30;

// Make builds the bytes only when main picks the entry, so unselected large documents are never
// generated.
struct TAttack {
    std::string Name;
    std::function<std::string()> Make;
};

std::vector<TAttack> Attacks() {
    using namespace vx::test;
    std::vector<TAttack> attacks;
    const std::pair<TSVGChain, const char*> chains[] = {{TSVGChain::Mask, "masks"},
                                                        {TSVGChain::Filter, "filters with feImage"},
                                                        {TSVGChain::Clip, "clip paths"},
                                                        {TSVGChain::Pattern, "patterns"},
                                                        {TSVGChain::Use, "uses"}};
    // There are five chain kinds at five depths each, 25 documents. The init-capture copies kind
    // because a structured binding cannot itself be captured before C++20.
    for (const auto& [kind, name] : chains)
        for (int levels : {16, 32, 250, 1000, 10000})
            attacks.push_back({"chain of " + std::to_string(levels) + " " + name,
                               [kind = kind, levels] { return SVGChainOf(kind, levels); }});
    // Most costs come in a heavy and a light size, so the verdict and timings can be compared
    // across the two.
    attacks.push_back({"2000 px PNG drawn 900 times", [] { return SVGImageDrawnTimes(2000, 900); }});
    attacks.push_back({"2000 px PNG drawn 8 times", [] { return SVGImageDrawnTimes(2000, 8); }});
    attacks.push_back({"45,000 rects with opacity", [] { return SVGRectsWithOpacity(45000); }});
    attacks.push_back({"1,000 rects with opacity", [] { return SVGRectsWithOpacity(1000); }});
    attacks.push_back({"22,000 groups with opacity", [] { return SVGGroupsWithOpacity(22000); }});
    attacks.push_back({"10,000 rects sharing a mask", [] { return SVGRectsSharingAMask(10000); }});
    attacks.push_back({"500 rects sharing a mask", [] { return SVGRectsSharingAMask(500); }});
    attacks.push_back({"40,000 paths of stroke width 1000", [] { return SVGWideStrokes(40000, 1000); }});
    attacks.push_back({"40,000 paths of stroke width 1", [] { return SVGWideStrokes(40000, 1); }});
    attacks.push_back({"30,000 tspans of 2 letters", [] { return SVGTspansOf(30000, 2); }});
    attacks.push_back({"30,000 texts of 2 letters", [] { return SVGTextsOf(30000, 2); }});
    attacks.push_back({"3,000 tspans of 2 letters", [] { return SVGTspansOf(3000, 2); }});
    attacks.push_back({"3,000 texts of 2 letters", [] { return SVGTextsOf(3000, 2); }});
    return attacks;
}

// Parse errors are freed and otherwise ignored; only a null handle skips drawing.
void DrawByLibrsvg(const std::string& bytes, int side) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (error) g_error_free(error);
    if (!handle) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(side), double(side)};
    // The render result is discarded: only its processor time and memory are measured.
    rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
}

// A document that Load returns null for draws nothing, so its child costs almost nothing.
void DrawByTheDocument(const std::string& bytes, int side) {
    const std::unique_ptr<vx::TvxSVGDocument> document = vx::TvxSVGDocument::Load(bytes);
    if (!document) return;
    tk::TBitmap bitmap;
    bitmap.SetSize(side, side);
    tk::TBitmapData pixels;
    if (!bitmap.Map(tk::TMapAccess::ReadWrite, pixels)) return;
    document->Draw(pixels, tk::TMatrix::Identity(), side, side);
    bitmap.Unmap(pixels);
}

struct TDrawn {
    vx::test::TChildUsage Usage;
    int Signal = 0;
};

// In the child, limits are set before drawing so they bind the draw. _exit skips stdio flushing,
// so output buffered in the parent is not written a second time.
TDrawn MeasureDraw(const std::string& bytes, int side, bool gated) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit cpu{ProcessorSecondsLimit, ProcessorSecondsLimit},
            space{AddressSpaceLimit, AddressSpaceLimit};
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_AS, &space);
        if (gated)
            DrawByTheDocument(bytes, side);
        else
            DrawByLibrsvg(bytes, side);
        _exit(0);
    }
    TDrawn drawn;
    int status = 0;
    rusage used{};
    // If fork or wait4 fails, the result keeps Signal 0 and a default-constructed Usage.
    if (child < 0 || wait4(child, &status, 0, &used) != child) return drawn;
    // Ended holds only for a normal exit with status 0.
    drawn.Usage.Ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    drawn.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // User plus system time of that child: 1 s and 600,000 µs user with 0 s and 500,000 µs system
    // gives 2.1 s.
    drawn.Usage.ProcessorSeconds = double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                                   double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    // ru_maxrss is in kilobytes on Linux, so integer division by 1024 gives whole MiB.
    drawn.Usage.PeakMiB = used.ru_maxrss / 1024;
    return drawn;
}

std::string Outcome(const TDrawn& drawn) {
    char text[96];
    if (drawn.Usage.Ended)
        std::snprintf(
            text, sizeof text, "%.3f s %ld MiB%s", drawn.Usage.ProcessorSeconds, drawn.Usage.PeakMiB,
            drawn.Usage.ProcessorSeconds > TargetSeconds || drawn.Usage.PeakMiB > TargetMiB ? " OVER" : "");
    else
        std::snprintf(text, sizeof text, "%s after %.3f s %ld MiB",
                      drawn.Signal == SIGSEGV   ? "CRASHED"
                      : drawn.Signal == SIGXCPU ? "STOPPED"
                                                : "FAILED",
                      drawn.Usage.ProcessorSeconds, drawn.Usage.PeakMiB);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names(argv + 1, argv + argc);
    // --gated is recognised only as the first argument; anything after it is a name filter.
    const bool gated = !names.empty() && names.front() == "--gated";
    if (gated) names.erase(names.begin());
    std::printf("%s at 64 and 512 px; target %.0f s and %ld MiB\n",
                gated ? "through the gate" : "librsvg alone", TargetSeconds, TargetMiB);
    for (const TAttack& attack : Attacks()) {
        // With no names every document is picked; otherwise a name that appears anywhere in the
        // document's name is enough.
        bool picked = names.empty();
        for (const std::string& name : names)
            picked = picked || attack.Name.find(name) != std::string::npos;
        if (!picked) continue;
        const std::string bytes = attack.Make();
        const auto start = std::chrono::steady_clock::now();
        // The gate is timed once, on the same bytes the children draw.
        const vx::TvxSVGVerdict verdict = vx::CheckSVGDocument(bytes);
        const std::chrono::duration<double, std::milli> gate = std::chrono::steady_clock::now() - start;
        // Each size runs in its own child, so the 512 px peak memory does not include what the 64
        // px draw used.
        const std::string at64 = Outcome(MeasureDraw(bytes, 64, gated));
        const std::string at512 = Outcome(MeasureDraw(bytes, 512, gated));
        std::printf("%-36s %7zu KB  gate %7.2f ms  %-10s  64 px: %-26s 512 px: %-26s %s\n",
                    attack.Name.c_str(), bytes.size() / 1024, gate.count(),
                    verdict == vx::TvxSVGVerdict::Accepted ? "ACCEPTED" : "REFUSED", at64.c_str(),
                    at512.c_str(),
                    verdict == vx::TvxSVGVerdict::Accepted ? "" : vx::SVGVerdictText(verdict).c_str());
        // Flushing after each row shows results as they finish, even when a later child runs for
        // long.
        std::fflush(stdout);
    }
    return 0;
}
