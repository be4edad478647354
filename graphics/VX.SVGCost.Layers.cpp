// What an element stacks and composites as drawn: its layers (opacity, masks, filters, blends, a
// pattern's tile), the share of the view its shape and stroke cover, and how deep it nests.

#include "graphics/VX.SVGCost.h"

#include "graphics/VX.SVGGate.h"

#include "runtime/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>

namespace vx {

using namespace std::string_view_literals;

namespace {

constexpr double Pi = std::numbers::pi;
// Font-relative stroke widths at the default font size.
constexpr double DefaultEm = 16;

// A number with an optional unit, as strtod reads it; whether it was one.
bool LeadingNumber(const std::string& text, double& value, std::string_view& unit) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return false;
    unit = std::string_view(text).substr(size_t(end - text.c_str()));
    return true;
}

bool IsLayerProperty(std::string_view property) {
    static constexpr std::string_view Properties[] = {"opacity", "mask", "filter", "mix-blend-mode",
                                                      "stroke-width"};
    return std::find(std::begin(Properties), std::end(Properties), property) != std::end(Properties);
}

} // namespace

double TvxSVGCost::CompositedLayers() const {
    return Layers + ViewFills / SVGFillsPerLayer;
}

void TvxSVGCostCounter::LayerDeclaration(TLayering& layering, std::string_view property,
                                         std::string_view text) const {
    if (!IsLayerProperty(property)) return;
    const std::string value = Trim(text);
    double number = 0;
    std::string_view unit;
    if (property == "opacity"sv && LeadingNumber(value, number, unit)) {
        layering.Group |= (unit.starts_with("%"sv) ? number / 100 : number) < 1;
    } else if (property == "mask"sv && value.starts_with("url("sv)) {
        layering.Group = layering.Masked = true;
    } else if (property == "filter"sv && !value.empty() && value != "none"sv) {
        layering.Group = layering.Filtered = true;
    } else if (property == "mix-blend-mode"sv && value != "normal"sv) {
        layering.Group = true;
    } else if (property == "stroke-width"sv && LeadingNumber(value, number, unit)) {
        const double diagonal = std::hypot(FViewWidth, FViewHeight) / std::sqrt(2.0);
        layering.StrokeWidth = std::fabs(number) * (unit.starts_with("%"sv)    ? diagonal / 100
                                                    : unit.starts_with("em"sv) ? DefaultEm
                                                                               : 1);
    }
}

// The share of the view an element's fill and stroke cover where it stands, at most the whole view. A
// closed outline of length L holds at most L * L / (4 pi); a path's fill closes it, at most doubling it.
double TvxSVGCostCounter::ViewShare(double outline, double strokeWidth, double scaleFromRoot) const {
    const double w = std::max(FTag.Width, 0.0), h = std::max(FTag.Height, 0.0);
    double area = 0;
    if (FTag.Name == "rect"sv || FTag.Name == "image"sv)
        area = w * h;
    else if (FTag.Name == "circle"sv)
        area = Pi * FTag.R * FTag.R;
    else if (FTag.Name == "ellipse"sv)
        area = Pi * std::fabs(FTag.RX * FTag.RY);
    else
        area = outline * outline / Pi;
    if (FTag.Segments > 0) area += outline * strokeWidth + strokeWidth * strokeWidth;
    const double view =
        FViewWidth > 0 && FViewHeight > 0 ? FViewWidth * FViewHeight : ViewSide() * ViewSide();
    return std::min(1.0, area * scaleFromRoot * scaleFromRoot / view);
}

void TvxSVGCostCounter::EndLayers(TLayering& layering, const TLayering* parent, TvxSVGCost& own,
                                  double scaleFromRoot, size_t depth, bool refers) const {
    layering.DrawnStrokeWidth = layering.StrokeWidth >= 0 ? layering.StrokeWidth
                                : parent                  ? parent->DrawnStrokeWidth
                                                          : 1;
    const bool pattern = FTag.Name == "pattern"sv;
    const bool imageOfElement = FTag.Name == "feImage"sv && refers;
    own.Layers = (layering.Group ? 1 : 0) + (layering.Masked ? SVGMaskLayers - 1 : 0) + (pattern ? 1 : 0);
    // A layer for opacity alone is let go before the next one is made.
    layering.OwnLayerDepth = (layering.Filtered ? 1 : 0) + (layering.Masked ? 2 : 0) + (pattern ? 1 : 0) +
                             (imageOfElement ? SVGFeImageLayerDepth : 0);
    if (FTag.Segments > 0 || FTag.Name == "image"sv)
        own.ViewFills = ViewShare(own.OutlineLength, layering.DrawnStrokeWidth, scaleFromRoot);
    layering.PlaceDepth = double(depth);
    layering.PlaceLayerDepth = layering.OwnLayerDepth + (parent ? parent->PlaceLayerDepth : 0);
}

// Its own level and layers stand on the deepest chain of what it draws.
void TvxSVGCostCounter::FinishLayers(const TLayering& layering, TvxSVGCost& cost) {
    cost.Depth += 1;
    cost.LayerDepth += layering.OwnLayerDepth;
}

void TvxSVGCostCounter::AddLayers(TvxSVGCost& to, double scaleThere, const TvxSVGCost& done, double doneScale,
                                  double doneScaleFromRoot, double times) {
    const double enlarged = doneScaleFromRoot > 0 ? scaleThere * doneScale / doneScaleFromRoot : 1;
    to.Add(done, times);
    to.ViewFills += done.ViewFills * times * (std::max(1.0, enlarged * enlarged) - 1);
}

} // namespace vx
