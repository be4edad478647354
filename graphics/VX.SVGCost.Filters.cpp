// Filters weighed by the pixels they pass over at the size the gate vouches for: a filter's primitives
// pass over its region, which is the element's bounding box and a margin unless the filter says
// otherwise, and never more than the view (the renderer clips its surfaces there). Here too: the
// bounding boxes of elements that regions take, and where an element stands among the transforms.

#include "graphics/VX.SVGCost.h"

#include "graphics/VX.SVGCost.Internal.h"

#include "graphics/VX.SVGGate.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vx {

namespace {

// What applying a filter costs besides its primitives' passes over its region: a surface of the view's
// size, passes over the element drawn on it, and a part of each primitive's passes over the whole view
// whatever its region (at 512 pixels an offset in a small region takes 1.7 ms, a colour matrix 2 ms, a
// blur 4 ms, a blur in a small region of an element as large as the view 11 ms).
constexpr double FilterApplicationPasses = 0.1;
constexpr double FilterSourcePasses = 0.5;
constexpr double FilterPassesOverTheView = 0.05;
// A blur in linear RGB (unless its filter says sRGB) converts more than its region: 4 to 13 ms each at 512
// pixels in a small region, against 1.5 ms in sRGB.
constexpr double BlurPassesOverTheView = 0.2;
// A morphology of a radius of r pixels takes the renderer r^2 passes up to 4 r and 80 (its window is
// clipped to its surface): 34 at 8 pixels, 52 at 16, 1.1 to 1.5 s over the whole view from 32 pixels to
// 2,400.
constexpr double MorphologyWindowPasses = 4;
constexpr double MorphologyMostPasses = 80;
// Stretches beyond this are as large as it: squares and fourth powers stay finite.
constexpr double FarStretch = 1e18;

// The area of a region of that width and height, or of the view when it is larger or not a number.
double ClippedArea(double width, double height, double view) {
    const double area = std::fabs(width * height);
    return area < view ? area : view;
}

} // namespace

// Each application draws the element onto a surface of the view's size and passes over what it draws.
void TvxSVGCost::AddFilter(const TvxSVGCost& filter, double area, double elementArea, double radiusUnit,
                           double pixelsPerUnit) {
    TvxSVGCost drawn = filter; // what its primitives draw of other elements (images)
    drawn.FilterPasses = drawn.FilterRadii = drawn.FilterRadiusLengths = drawn.FilterMorphologies = 0;
    drawn.FilterKernelUnits = drawn.FilterBlurs = 0;
    Add(drawn);
    if (!(radiusUnit > 0) || !std::isfinite(radiusUnit)) radiusUnit = 1;
    FilterPasses += FilterApplicationPasses + FilterPassesOverTheView * filter.FilterPasses;
    FilterArea += filter.FilterPasses * area + FilterSourcePasses * elementArea;
    // In user units squared, r^2, 4 r / p or 80 / p^2 for a radius r where a unit is p pixels: what the
    // radii weigh here, growing as their square with any stretch of what is drawn further.
    const double perPixel = pixelsPerUnit > 0 ? 1 / pixelsPerUnit : FarStretch;
    const double radii =
        std::min({filter.FilterRadii * radiusUnit * radiusUnit,
                  MorphologyWindowPasses * filter.FilterRadiusLengths * radiusUnit * perPixel,
                  MorphologyMostPasses * filter.FilterMorphologies * perPixel * perPixel});
    FilterRadiusArea += radii * area;
    FilterUnitPixels += filter.FilterKernelUnits / (radiusUnit * radiusUnit) * area;
}

void TvxSVGCost::Stretch(double scale) {
    if (scale == 1) return;
    if (!(scale < FarStretch)) scale = FarStretch;
    const double squared = scale * scale;
    FilterArea *= squared;
    FilterRadiusArea *= squared * squared;
}

// In passes over 512 by 512 pixels: the view drawn at that size is at most as large.
void TvxSVGCost::PlaceFilters(double viewSide) {
    const double pixelsPerUnit = SVGVouchedSide / viewSide;
    const double perView = 1 / (SVGVouchedSide * SVGVouchedSide);
    const double unitPixels = pixelsPerUnit * pixelsPerUnit;
    // Primitives in no region pass over the whole view.
    FilterPasses += FilterRadii * unitPixels + FilterKernelUnits * viewSide * viewSide * perView;
    FilterPasses +=
        (FilterArea * unitPixels + FilterRadiusArea * unitPixels * unitPixels + FilterUnitPixels) * perView;
    FilterRadii = FilterRadiusLengths = FilterMorphologies = FilterKernelUnits = FilterBlurs = 0;
    FilterArea = FilterRadiusArea = FilterUnitPixels = 0;
}

double TvxSVGFilterRegion::Area(double boxWidth, double boxHeight, double viewWidth, double viewHeight,
                                double view) const {
    if (InUserSpace)
        return ClippedArea(Width * (WidthFraction ? viewWidth : 1),
                           Height * (HeightFraction ? viewHeight : 1), view);
    if (boxWidth < 0) return view;
    return ClippedArea(Width * boxWidth, Height * boxHeight, view);
}

// Lengths in the bounding box's units are fractions of its larger side.
double TvxSVGFilterRegion::PrimitiveUnit(double boxWidth, double boxHeight, double view) const {
    if (!PrimitivesInBox) return 1;
    const double side = std::max(boxWidth, boxHeight);
    return side > 0 ? side : std::sqrt(view);
}

using namespace std::string_view_literals;

// The extent of the element's own geometry, which a filter's region in its bounding box's units takes.
void TvxSVGCostCounter::ShapeBox(double width, double height) {
    TNode& node = Current();
    const auto box = [&node](double left, double top, double right, double bottom) {
        node.Left = left, node.Top = top, node.Right = right, node.Bottom = bottom;
    };
    const std::string_view name = FTag.Name;
    node.Transformed = FTag.Transformed;
    if (name == "rect"sv) {
        box(FTag.X, FTag.Y, FTag.X + width, FTag.Y + height);
    } else if (name == "circle"sv) {
        const double r = std::fabs(FTag.R);
        box(FTag.CX - r, FTag.CY - r, FTag.CX + r, FTag.CY + r);
    } else if (name == "ellipse"sv) {
        const double rx = std::fabs(FTag.RX), ry = std::fabs(FTag.RY);
        box(FTag.CX - rx, FTag.CY - ry, FTag.CX + rx, FTag.CY + ry);
    } else if (name == "line"sv) {
        box(std::min(FTag.X1, FTag.X2), std::min(FTag.Y1, FTag.Y2), std::max(FTag.X1, FTag.X2),
            std::max(FTag.Y1, FTag.Y2));
    } else if (name == "path"sv || name == "polygon"sv || name == "polyline"sv) {
        box(FTag.Left, FTag.Top, FTag.Right, FTag.Bottom);
    } else if (name == "g"sv || name == "a"sv || name == "switch"sv) {
        node.Group = true;
    } else if (name == "use"sv) {
        // Its target's box moved by its place, once the target is known (UseBox).
        node.Left = FTag.X, node.Top = FTag.Y;
        node.BoxUnknown = true;
    } else {
        static constexpr std::string_view DrawNothing[] = {"title", "desc", "metadata", "style", "script"};
        node.BoxUnknown =
            std::find(std::begin(DrawNothing), std::end(DrawNothing), name) == std::end(DrawNothing);
    }
}

void TvxSVGCostCounter::UniteChildBoxes(size_t index) {
    TNode& node = FNodes[index];
    if (!node.Group) return;
    node.Group = false; // united once
    for (size_t i = index + 1; i < node.End && !node.BoxUnknown; i = FNodes[i].End) {
        const TNode& child = FNodes[i];
        if (child.Template) continue;
        node.BoxUnknown = child.BoxUnknown || child.Group || child.Transformed;
        node.Left = std::min(node.Left, child.Left), node.Top = std::min(node.Top, child.Top);
        node.Right = std::max(node.Right, child.Right), node.Bottom = std::max(node.Bottom, child.Bottom);
    }
}

// The view's area in the element's user units, as far as its stretch is known where it stands.
double TvxSVGCostCounter::ViewAreaAround(size_t element) const {
    const double scale = FNodes[element].ScaleFromRoot;
    const double view = ViewWidth() * ViewHeight();
    return scale > 0 ? view / (scale * scale) : view;
}

double TvxSVGCostCounter::DefaultRegionArea(size_t element) const {
    const TNode& node = FNodes[element];
    return TvxSVGFilterRegion{}.Area(node.BoxWidth(), node.BoxHeight(), ViewWidth(), ViewHeight(),
                                     ViewAreaAround(element));
}

// A use's box is its target's moved by its place, for a target whose box is known without evaluating
// it: a shape, or a group of shapes that are not transformed.
void TvxSVGCostCounter::UseBox(size_t index) {
    TNode& node = FNodes[index];
    if (node.HrefEdge >= node.EdgeEnd || !node.BoxUnknown) return;
    const size_t target = Find(FEdges[node.HrefEdge].Target);
    node.HrefEdge = SIZE_MAX; // looked at once
    if (target == SIZE_MAX || target == index) return;
    TNode& shown = FNodes[target];
    if (shown.Group) {
        for (size_t i = target + 1; i < shown.End; i = FNodes[i].End)
            if (FNodes[i].Group) return;
        UniteChildBoxes(target);
    }
    if (shown.BoxUnknown || shown.Transformed) return;
    const double x = node.Left, y = node.Top;
    node.Left = x + shown.Left, node.Top = y + shown.Top;
    node.Right = x + shown.Right, node.Bottom = y + shown.Bottom;
    node.BoxUnknown = false;
}

// Its children are evaluated before what it refers to: its box is known here.
void TvxSVGCostCounter::ApplyFilter(size_t element, size_t filter) {
    UniteChildBoxes(element);
    UseBox(element);
    TNode& node = FNodes[element];
    const TvxSVGFilterRegion& region = FNodes[filter].Region;
    const double view = ViewAreaAround(element), width = node.BoxWidth(), height = node.BoxHeight();
    // What it draws: its box, as a region of its box's size.
    const double drawn = TvxSVGFilterRegion{1, 1, true, true, false, false}.Area(width, height, 0, 0, view);
    node.Cost.AddFilter(FNodes[filter].Cost, region.Area(width, height, ViewWidth(), ViewHeight(), view),
                        drawn, region.PrimitiveUnit(width, height, view),
                        SVGVouchedSide / ViewSide() * node.ScaleFromRoot);
    if (!region.InSRGB) node.Cost.FilterPasses += BlurPassesOverTheView * FNodes[filter].Cost.FilterBlurs;
}

double TvxSVGCostCounter::ViewWidth() const {
    return FViewWidth > 0 ? FViewWidth : ViewSide();
}

double TvxSVGCostCounter::ViewHeight() const {
    return FViewHeight > 0 ? FViewHeight : ViewSide();
}

} // namespace vx
