// The DrawingML model loading, validating and evaluating every guide and path point of custom geometries
// of 100, 1,000 and 10,000 guides, against pugixml's bare parse of the same text (the floor); then one
// size change of the 1,000-guide shape with everything evaluated again.

#include "bench/BenchSupport.h"

#include "shapes/VX.Shape.DrawingML.h"

#include <pugixml.hpp>

#include <cstdio>
#include <string>

namespace {

constexpr int Runs = 9;
constexpr double RatioTarget = 5, GrowthTarget = 10, SizeChangeTargetMs = 1;

std::string Name(int i) {
    return "g" + std::to_string(i);
}

// Guides that use two earlier ones and the size (so a size change reaches all of them), and a path whose
// points name the guides.
std::string Geometry(int guides) {
    static const char* const Patterns[] = {"+/ %s %s 2", "*/ %s wd2 %s", "pin %s ssd8 %s", "+- %s hd4 %s",
                                           "max %s %s"};
    std::string text = "<spPr><xfrm><ext cx=\"914400\" cy=\"457200\"/></xfrm><custGeom><avLst>"
                       "<gd name=\"adj\" fmla=\"val 25000\"/></avLst><gdLst><gd name=\"g0\" fmla=\"*/ w adj 100000\"/>";
    char formula[128];
    for (int i = 1; i < guides; ++i) {
        std::snprintf(formula, sizeof formula, Patterns[i % 5], Name(i / 2).c_str(), Name(i / 3).c_str());
        text += "<gd name=\"" + Name(i) + "\" fmla=\"" + formula + "\"/>";
    }
    text += "</gdLst><pathLst><path><moveTo><pt x=\"g0\" y=\"g0\"/></moveTo>";
    for (int i = 1; i + 1 < guides; i += 4)
        text += "<lnTo><pt x=\"" + Name(i) + "\" y=\"" + Name(i + 1) + "\"/></lnTo>";
    return text + "<close/></path></pathLst></custGeom></spPr>";
}

float EvaluateEverything(vx::TvxShapeDrawingML& model) {
    float sum = 0;
    for (const vx::IXMLNodePtr& guide : model.GuideNodes())
        sum += model.CalcValue(guide->GetAttribute("name"), nullptr);
    vx::TvxDrawingMLPoints points;
    for (const vx::IXMLNodePtr& path : model.GetCustGeomPathLstNode(false)->Children()) {
        for (const vx::IXMLNodePtr& command : path->Children())
            model.GetChildPosValues(command, points);
    }
    return sum;
}

struct TFigures {
    double OursMs, TheirsMs;
};

TFigures Measure(int guides) {
    const std::string snippet = Geometry(guides);
    const std::string wrapped = "<xml>" + snippet + "</xml>";
    const double ours = vx::bench::MedianMilliseconds(
        [&] {
            vx::TvxShapeDrawingML model(snippet);
            EvaluateEverything(model);
        },
        Runs);
    const double theirs = vx::bench::MedianMilliseconds(
        [&] {
            pugi::xml_document document;
            document.load_buffer(wrapped.data(), wrapped.size());
        },
        Runs);
    std::printf("%6d guides (%zu bytes): ours %.3f ms, bare parse %.3f ms, ratio %.2f\n", guides, snippet.size(), ours,
                theirs, ours / theirs);
    return {ours, theirs};
}

double SizeChange(int guides) {
    vx::TvxShapeDrawingML model(Geometry(guides));
    EvaluateEverything(model);
    float width = 914400;
    return vx::bench::MedianMilliseconds(
        [&] {
            width += 9525;
            model.SetEmuExtent(width, 0);
            EvaluateEverything(model);
        },
        Runs * 3);
}

} // namespace

int main() {
    Measure(100);
    const TFigures thousand = Measure(1000);
    const TFigures tenThousand = Measure(10000);
    vx::bench::ReportRatio("1,000 guides: model vs bare parse", thousand.OursMs, thousand.TheirsMs, RatioTarget);
    const double growth = tenThousand.OursMs / thousand.OursMs;
    std::printf("growth from 1,000 to 10,000 guides: %.2f (target near %.0f): %s\n", growth, GrowthTarget,
                vx::bench::Verdict(growth <= GrowthTarget * 1.5));
    const double change = SizeChange(1000);
    std::printf("size change of the 1,000-guide shape, everything evaluated again: %.3f ms (target < %.0f ms): %s\n",
                change, SizeChangeTargetMs, vx::bench::Verdict(change < SizeChangeTargetMs));
    return 0;
}
