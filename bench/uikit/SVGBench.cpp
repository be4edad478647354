// The message dialog's four icons drawn at 32 and 64 pixels by the SVG image, against librsvg drawing
// the same bytes straight into a cairo surface (both with the document parsed once), microseconds per
// render, with the cost of the SVG gate (run once per parse) against one render; then the hostile
// documents the gate refuses, each set, parsed and drawn, with its time and the peak memory after it;
// then the time of a lookup by name in a collection of 1,000 images.

#include "bench/BenchSupport.h"
#include "bench/uikit/DirectSVGRender.h"

#include "graphics/VX.SVGGate.h"
#include "tests/support/HostileSVG.h"

#include "uikit/VX.ImageList.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int Runs = 30, RendersPerRun = 200;
constexpr double Target = 1.1;
constexpr double GateTarget = 0.05;

const char* const Header = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">";

const std::pair<const char*, std::string> Icons[] = {
    {"error", std::string(Header) +
                  "<circle cx=\"16\" cy=\"16\" r=\"15\" fill=\"#d32f2f\"/>"
                  "<path d=\"M10 10 L22 22 M22 10 L10 22\" stroke=\"#fff\" stroke-width=\"3\" "
                  "stroke-linecap=\"round\"/></svg>"},
    {"information", std::string(Header) +
                        "<circle cx=\"16\" cy=\"16\" r=\"15\" fill=\"#1976d2\"/>"
                        "<circle cx=\"16\" cy=\"9\" r=\"2\" fill=\"#fff\"/>"
                        "<rect x=\"14\" y=\"13\" width=\"4\" height=\"11\" rx=\"1\" fill=\"#fff\"/></svg>"},
    {"warning", std::string(Header) +
                    "<path d=\"M16 2 L31 29 L1 29 Z\" fill=\"#fbc02d\" stroke=\"#8d6e00\" "
                    "stroke-linejoin=\"round\"/><rect x=\"14.5\" y=\"10\" width=\"3\" height=\"10\" "
                    "fill=\"#222\"/><circle cx=\"16\" cy=\"24\" r=\"1.8\" fill=\"#222\"/></svg>"},
    {"question", std::string(Header) +
                     "<defs><linearGradient id=\"g\" x2=\"0\" y2=\"1\"><stop offset=\"0\" "
                     "stop-color=\"#66bb6a\"/><stop offset=\"1\" stop-color=\"#2e7d32\"/>"
                     "</linearGradient></defs><circle cx=\"16\" cy=\"16\" r=\"15\" fill=\"url(#g)\"/>"
                     "<path d=\"M11 12 C11 6 21 6 21 12 C21 16 16 16 16 20\" fill=\"none\" "
                     "stroke=\"#fff\" stroke-width=\"3\" stroke-linecap=\"round\"/>"
                     "<circle cx=\"16\" cy=\"25\" r=\"2\" fill=\"#fff\"/></svg>"},
};

// Wall time of one batch of renders, in microseconds per render.
double BatchMicroseconds(const std::function<void()>& render) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < RendersPerRun; ++i)
        render();
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / RendersPerRun;
}

// Batches of both alternate so that both see the same load; the fastest batch of each counts.
void ReportIcon(const std::string& name, const std::string& svg, int size) {
    vx::TvxSVGImage image;
    image.SetSVG(svg);
    const vx::bench::TDirectSVGRender direct(svg, size);
    auto ours = [&] {
        auto bitmap = vx::TvxBitmap::CreateBitmap(vx::TvxBitmapType::btGUI);
        image.RenderToBitmap(*bitmap, size, size, true);
    };
    double oursUs = 1e300, theirsUs = 1e300;
    for (int run = 0; run < Runs; ++run) {
        oursUs = std::min(oursUs, BatchMicroseconds(ours));
        theirsUs = std::min(theirsUs, BatchMicroseconds([&] { direct(); }));
    }
    const double ratio = oursUs / theirsUs;
    std::printf("%s at %d px: ours %.1f us, theirs %.1f us, ratio %.2f (target <= %.2f)%s\n", name.c_str(),
                size, oursUs, theirsUs, ratio, Target, ratio > Target ? "  ABOVE TARGET" : "");
    double gateUs = 1e300;
    for (int run = 0; run < Runs; ++run)
        gateUs = std::min(gateUs, BatchMicroseconds([&] {
                              if (!vx::SVGDocumentPassesGate(svg)) std::abort();
                          }));
    const double share = gateUs / oursUs;
    std::printf("  gate %.2f us, %.1f %% of our render (target <= %.0f %%)%s\n", gateUs, share * 100,
                GateTarget * 100, share > GateTarget ? "  ABOVE TARGET" : "");
}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Refused before librsvg sees them: each should end well under a second and leave the peak as it was.
void ReportHostile() {
    const std::pair<const char*, std::string> documents[] = {
        {"entity of 100,000 characters referenced 20,000 times", vx::test::EntityExpansionSVG()},
        {"the same in one attribute", vx::test::EntityExpansionInAnAttributeSVG()},
        {"the same in a style sheet of rules", vx::test::EntityExpansionInAStyleSheetSVG()},
        {"ten levels of entities of ten references each", vx::test::BillionLaughsSVG()},
        {"an external entity", vx::test::ExternalEntitySVG()},
        {"a parameter entity", vx::test::ParameterEntitySVG()},
        {"one text of 20,000 characters", vx::test::LongTextSVG(20000)},
        {"embedded PNG of 20,000 x 20,000", vx::test::HugeEmbeddedPNGSVG()},
    };
    for (const auto& [name, svg] : documents) {
        const double peakBefore = PeakMiB();
        const auto start = std::chrono::steady_clock::now();
        vx::TvxSVGImage image;
        image.SetSVG(svg);
        auto bitmap = vx::TvxBitmap::CreateBitmap(vx::TvxBitmapType::btGUI);
        image.RenderToBitmap(*bitmap, 64, 64, true);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("hostile: %s (%zu KB): %s, %.2f ms, peak memory %.0f MiB (before %.0f MiB)%s\n", name,
                    svg.size() / 1024, image.Empty() ? "refused" : "DRAWN", elapsed.count(), PeakMiB(),
                    peakBefore, elapsed.count() > 1000 || !image.Empty() ? "  ABOVE TARGET" : "");
    }
}

void ReportLookup() {
    vx::InitializeImageList();
    {
        vx::TvxImageCollection collection(nullptr);
        vx::TvxSVGImage svg;
        svg.SetSVG(Icons[0].second);
        for (int i = 0; i < 1000; ++i)
            collection.Items().Add(&svg)->SetName("icon" + std::to_string(i));
        constexpr int Lookups = 1000;
        const double ms = vx::bench::MedianMilliseconds(
            [&] {
                for (int i = 0; i < Lookups; ++i)
                    if (!collection.GetSVG("ICON999")) std::abort();
            },
            Runs);
        std::printf("lookup of the last of 1,000 images by name: %.2f us\n", ms * 1000 / Lookups);
    }
    vx::FinalizeImageList();
}

} // namespace

int main() {
    for (int size : {32, 64})
        for (const auto& [name, svg] : Icons)
            ReportIcon(name, svg, size);
    ReportHostile();
    ReportLookup();
    return 0;
}
