// The DrawingML model loading, validating and evaluating every path point of custom geometries of 100,
// 1,000 and 10,000 guides (the points name every guide), against pugixml's bare parse of the same text
// (the floor); then one size change of the 1,000-guide shape with every point evaluated again. The points
// are read as a renderer reads them: command by command through the element handles, the text
// rectangle too.

#include "bench/BenchSupport.h"

#include "shapes/VX.Shape.DrawingML.h"

#include <pugixml.hpp>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int Runs = 41;
constexpr double RatioTarget = 5, GrowthTarget = 10, SizeChangeTargetMs = 1;

std::string Name(int i) {
    return "g" + std::to_string(i);
}

// Guides that use two earlier ones and the size (so a size change reaches all of them), and a path whose
// points name every guide.
std::string Geometry(int guides) {
    static const char* const Patterns[] = {"+/ %s %s 2", "*/ %s wd2 %s", "pin %s ssd8 %s", "+- %s hd4 %s",
                                           "max %s %s"};
    std::string text =
        "<spPr><xfrm><ext cx=\"914400\" cy=\"457200\"/></xfrm><custGeom><avLst>"
        "<gd name=\"adj\" fmla=\"val 25000\"/></avLst><gdLst><gd name=\"g0\" fmla=\"*/ w adj 100000\"/>";
    char formula[128];
    for (int i = 1; i < guides; ++i) {
        std::snprintf(formula, sizeof formula, Patterns[i % 5], Name(i / 2).c_str(), Name(i / 3).c_str());
        text += "<gd name=\"" + Name(i) + "\" fmla=\"" + formula + "\"/>";
    }
    text += "</gdLst><pathLst><path><moveTo><pt x=\"g0\" y=\"g0\"/></moveTo>";
    for (int i = 1; i < guides; i += 2)
        text += "<lnTo><pt x=\"" + Name(i) + "\" y=\"" + Name(std::min(i + 1, guides - 1)) + "\"/></lnTo>";
    return text + "<close/></path></pathLst></custGeom></spPr>";
}

float EvaluateEverything(vx::IvxShapeDrawingML& model) {
    float sum = 0;
    vx::TvxDrawingMLPoints points;
    for (vx::IXMLNodePtr path = model.GetCustGeomPathLstNode(false)->FirstChild(); path;
         path = path->NextSibling()) {
        for (vx::IXMLNodePtr command = path->FirstChild(); command; command = command->NextSibling()) {
            if (model.GetChildPosValues(command, points) > 0) sum += points[0].X + points[0].Y;
        }
    }
    float l, t, r, b;
    model.GetEmuTextRect(l, t, r, b);
    return sum + r + b;
}

// Keeps the evaluation from being optimised away.
volatile float Sink;

struct TFigures {
    double OursMs, TheirsMs;
};

TFigures Measure(int guides) {
    const std::string snippet = Geometry(guides);
    const std::string wrapped = "<xml>" + snippet + "</xml>";
    const double ours = vx::bench::MedianMilliseconds(
        [&] {
            vx::TvxShapeDrawingML model(snippet);
            Sink = EvaluateEverything(model);
        },
        Runs);
    const double theirs = vx::bench::MedianMilliseconds(
        [&] {
            pugi::xml_document document;
            document.load_buffer(wrapped.data(), wrapped.size());
        },
        Runs);
    std::printf("%6d guides (%zu bytes): ours %.3f ms, bare parse %.3f ms, ratio %.2f\n", guides,
                snippet.size(), ours, theirs, ours / theirs);
    return {ours, theirs};
}

double SizeChange(int guides) {
    vx::TvxShapeDrawingML model(Geometry(guides));
    Sink = EvaluateEverything(model);
    float width = 914400;
    return vx::bench::MedianMilliseconds(
        [&] {
            width += 9525;
            model.SetEmuExtent(width, 0);
            Sink = EvaluateEverything(model);
        },
        Runs * 3);
}

} // namespace

int main() {
    // The allocator keeps what it was given between runs: otherwise it hands pages back to the kernel
    // after one run and faults them in again in the next, and on this machine that came to 0.7-3.6 ms
    // for a bare parse of 57 KB (0.03 ms otherwise), depending on what the run before left behind.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    Measure(100);
    const TFigures thousand = Measure(1000);
    const TFigures tenThousand = Measure(10000);
    vx::bench::ReportRatio("1,000 guides: model vs bare parse", thousand.OursMs, thousand.TheirsMs,
                           RatioTarget);
    const double growth = tenThousand.OursMs / thousand.OursMs;
    std::printf("growth from 1,000 to 10,000 guides: %.2f (target near %.0f): %s\n", growth, GrowthTarget,
                vx::bench::Verdict(growth <= GrowthTarget * 1.5));
    const double change = SizeChange(1000);
    std::printf(
        "size change of the 1,000-guide shape, everything evaluated again: %.3f ms (target < %.0f ms): %s\n",
        change, SizeChangeTargetMs, vx::bench::Verdict(change < SizeChangeTargetMs));
    return 0;
}
