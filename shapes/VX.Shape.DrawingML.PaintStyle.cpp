/*
 * Builds DrawingML paint styles: fill colours derived per fill mode by scaling HLS luminance, deep
 * clones, and a process-wide default held in a function-local static. NewDefaultPaintStyle clones
 * that default when one is set and otherwise builds the built-in style afresh, so callers may
 * change what they get without touching the shared one. Fill mode names are parsed here as well.
 */
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"

#include "shapes/VX.Shape.Color.h"

#include <array>
#include <cmath>
#include <utility>

namespace vx {

namespace {

IvxShapePaintStylePtr& DefaultStyleVariable() {
    static IvxShapePaintStylePtr style;
    return style;
}

IvxShapeColorPtr ClonedColor(const IvxShapeColorPtr& color, const char* name) {
    if (!color)
        throw EvxDrawingMLException(std::string("Paint style without ") + name + " colour cannot be cloned");
    return color->Clone();
}

IvxShapePaintStylePtr BuiltInDefaultPaintStyle() {
    auto style = std::make_shared<TvxShapeDrawingMLPaintStyle>();
    style->SetFillColor(TvxShapeColor::FromColorValue(0xEBCE87, 255));
    style->SetStrokeColor(std::make_shared<TvxShapeColor>());
    style->SetStrokeSize(1.0f);
    style->SetAllowStroke(true);
    style->SetAllowFill(true);
    style->SetTraceColor(TvxShapeColor::FromColorValue(255, 255));
    style->SetLineCap(slcRound);
    style->SetLineJoin(sljRound);
    style->SetStrokeAlignment(ssaCenter);
    return style;
}

} // namespace

double FillStyleLuminanceFactor(TvxShapePaintFillStyle fillMode) {
    // Indexed by the enumeration's numeric value; any index past the six entries gives 1.0.
    static constexpr std::array<double, 6> factors = {1.0, 0.8, 0.9, 1.0, 1.1, 1.2};
    const auto index = static_cast<size_t>(fillMode);
    return index < factors.size() ? factors[index] : 1.0;
}

IvxShapeColorPtr TvxShapeDrawingMLPaintStyle::GetFillColor(TvxShapePaintFillStyle fillMode) {
    // Transparent black, without reading the fill colour.
    if (fillMode == spfsClear) return TvxShapeColor::FromIntegers(0, 0, 0, 0);
    int h, l, s, a;
    FFillColor->GetHLSA(h, l, s, a);
    // Example: luminance 150 at factor 1.2 gives 180; 220 gives 264, which is then clamped to 255.
    int scaled = int(std::nearbyint(FillStyleLuminanceFactor(fillMode) * l));
    // 255 rather than the scale's 240: the conversion gives white either way.
    if (scaled > 254) scaled = 255;
    return TvxShapeColor::FromHLSA(h, scaled, s, a);
}

IvxShapePaintStylePtr TvxShapeDrawingMLPaintStyle::Clone() {
    // The copy constructor shares the colour objects, so each is replaced by its own clone; a
    // missing one raises.
    auto copy = std::make_shared<TvxShapeDrawingMLPaintStyle>(*this);
    copy->FStrokeColor = ClonedColor(FStrokeColor, "stroke");
    copy->FFillColor = ClonedColor(FFillColor, "fill");
    copy->FTraceColor = ClonedColor(FTraceColor, "trace");
    return copy;
}

IvxShapePaintStylePtr NewDefaultPaintStyle() {
    // Clone raises when the set default lacks a colour.
    if (const auto& style = DefaultStyleVariable()) return style->Clone();
    return BuiltInDefaultPaintStyle();
}

IvxShapePaintStylePtr DefaultShapePaintStyle() {
    return DefaultStyleVariable();
}

void SetDefaultShapePaintStyle(const IvxShapePaintStylePtr& style) {
    DefaultStyleVariable() = style;
}

void InitializeShapePaintStyle() {
    // Empties the default, as finalisation does.
    DefaultStyleVariable() = nullptr;
}

void FinalizeShapePaintStyle() {
    DefaultStyleVariable().reset();
}

// Empty for a null shape or for one without DrawingML support.
IvxShapePaintStylePtr GetShapePaintStyle(const IvxShapePtr& shape) {
    if (auto drawingML = std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape))
        return drawingML->GetPaintStyle();
    return nullptr;
}

TvxShapePaintFillStyle FillStyleFromString(const std::string& value) {
    static const std::array<std::pair<const char*, TvxShapePaintFillStyle>, 6> names = {{
        {"none", spfsClear},
        {"darken", spfsDarken},
        {"darkenLess", spfsDarkenLess},
        {"norm", spfsNorm},
        {"lightenLess", spfsLightenLess},
        {"lighten", spfsLighten},
    }};
    // Exact, case-sensitive match over the six names.
    for (const auto& [name, style] : names)
        if (value == name) return style;
    throw EvxDrawingMLException("Invalid fill mode " + value);
}

} // namespace vx
