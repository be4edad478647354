#include "graphics/VX.SVGCost.h"

#include "graphics/VX.SVGCost.Internal.h"

#include "graphics/VX.SVGGate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vx {

using namespace std::string_view_literals;

namespace {

// Text inherits this size when nothing sets one (CSS "medium").
constexpr double DefaultFontSize = 16;
// A letter's outline in em, generously: what dashes along text divide.
constexpr double LetterOutlineEms = 16;
// Coordinates beyond this are as far as it: sums and squares stay finite.
constexpr double FarCoordinate = 1e18;
constexpr double TwoPi = 2 * std::numbers::pi;

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

bool StartsNumber(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number starting at text[i] as SVG writes it ("-1.5e3", ".5" after "1.5" is the next one); i moves
// past it. Coordinates beyond FarCoordinate are as far as it.
double ReadNumber(std::string_view text, size_t& i) {
    const size_t n = text.size();
    const bool negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    double value = 0;
    for (; i < n && IsDigit(text[i]); ++i)
        value = value * 10 + (text[i] - '0');
    if (i < n && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < n && IsDigit(text[i]); ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    const bool exponent = i + 1 < n && (text[i] == 'e' || text[i] == 'E');
    const bool exponentSign =
        exponent && i + 2 < n && (text[i + 1] == '-' || text[i + 1] == '+') && IsDigit(text[i + 2]);
    if (exponent && (IsDigit(text[i + 1]) || exponentSign)) {
        const bool negativeExponent = text[i + 1] == '-';
        i += exponentSign ? 2 : 1;
        int exponent = 0;
        for (; i < n && IsDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000);
        if (value != 0)
            value = std::min(value, FarCoordinate) * std::pow(10.0, negativeExponent ? -exponent : exponent);
    }
    return std::clamp(negative ? -value : value, -FarCoordinate, FarCoordinate);
}

// Every number in the text, whatever separates them, in order.
template <class TVisit> void ForEachNumber(std::string_view text, TVisit visit) {
    for (size_t i = 0; i < text.size();) {
        if (StartsNumber(text[i]))
            visit(ReadNumber(text, i));
        else
            ++i;
    }
}

// The first numbers in the text, up to out's size; how many there are in all.
template <size_t N> size_t FirstNumbers(std::string_view text, double (&out)[N]) {
    size_t count = 0;
    ForEachNumber(text, [&](double value) {
        if (count < N) out[count] = value;
        ++count;
    });
    return count;
}

std::string_view WithoutLeadingSeparators(std::string_view text) {
    while (!text.empty() && IsSeparator(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view Trimmed(std::string_view text) {
    text = WithoutLeadingSeparators(text);
    while (!text.empty() && IsSeparator(text.back()))
        text.remove_suffix(1);
    return text;
}

enum class TUnit { User, Percent, Em };

// A length's value in user units, with what it is relative to. Units of the font are taken at the
// default size.
double Length(std::string_view text, TUnit& unit) {
    text = Trimmed(text);
    unit = TUnit::User;
    size_t i = 0;
    if (text.empty() || !StartsNumber(text[0])) return 0;
    const double value = ReadNumber(text, i);
    if (i == text.size()) return value; // most lengths have no unit
    const std::string_view suffix = text.substr(i);
    if (suffix.starts_with("%"sv)) unit = TUnit::Percent;
    if (suffix.starts_with("em"sv) || suffix.starts_with("rem"sv)) unit = TUnit::Em;
    if (suffix.starts_with("ex"sv) || suffix.starts_with("ch"sv)) {
        unit = TUnit::Em;
        return value / 2;
    }
    static const std::pair<std::string_view, double> Units[] = {
        {"pt", 96.0 / 72}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"q", 96 / 101.6}};
    for (const auto& [name, factor] : Units)
        if (suffix.starts_with(name)) return value * factor;
    return value;
}

// The numbers a path command takes; -1 for a byte that is no command.
int CommandArity(char c) {
    switch (c | 0x20) {
    case 'm':
    case 'l':
    case 't':
        return 2;
    case 'h':
    case 'v':
        return 1;
    case 'c':
        return 6;
    case 's':
    case 'q':
        return 4;
    case 'a':
        return 7;
    case 'z':
        return 0;
    default:
        return -1;
    }
}

// The times of a marker's reference until its element's vertices are counted.
constexpr double MarkerTimes = -1;
// The times of a filter's reference: its primitives pass over the region it takes on the element.
constexpr double FilterTimes = -2;

// Elements whose content is drawn only where something refers to them.
bool DrawsInPlace(std::string_view name) {
    // By the first letter: every element is asked, most are none of them. "marker" shares its letter.
    static constexpr std::string_view ByLetter[26] = {
        {},     {}, "clipPath", "defs",    {}, "filter",         {},      {}, {}, {}, {}, "linearGradient",
        "mask", {}, {},         "pattern", {}, "radialGradient", "symbol"};
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return true;
    return name != ByLetter[name[0] - 'a'] && !(name[0] == 'm' && name == "marker"sv);
}

double Distance(double x0, double y0, double x1, double y1) {
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

// The target of "url(#id)" or "#id"; empty for anything else. Reads no further than the target's end.
std::string_view LocalTarget(std::string_view value) {
    value = WithoutLeadingSeparators(value);
    if (value.starts_with("url("sv)) {
        value = WithoutLeadingSeparators(value.substr(4));
        if (!value.empty() && (value[0] == '"' || value[0] == '\'')) value.remove_prefix(1);
    }
    if (!value.starts_with("#"sv)) return {};
    const size_t end = value.find_first_of(")\"' \t\r\n");
    return value.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// The passes of a filter primitive over the pixels of its region, by its name, as librsvg takes them at
// 512 pixels: a colour matrix over the whole view is one (about 20 ms). Those that take their input
// from linear RGB and give it back pass over it more than once; a flood, an offset or a tile hardly at
// all. What depends on its numbers (kernels, octaves, radii) is added when its start tag ends.
double FilterPasses(std::string_view name) {
    static constexpr std::pair<std::string_view, double> Weights[] = {{"feGaussianBlur", 2.5},
                                                                      {"feDiffuseLighting", 2.5},
                                                                      {"feSpecularLighting", 2.5},
                                                                      {"feDisplacementMap", 16},
                                                                      {"feDropShadow", 5},
                                                                      {"feFlood", 0.25},
                                                                      {"feOffset", 0.25},
                                                                      {"feTile", 0.25},
                                                                      {"feImage", 1},
                                                                      {"feConvolveMatrix", 1},
                                                                      {"feTurbulence", 1.5},
                                                                      {"feMorphology", 1.25},
                                                                      {"feDistantLight", 0},
                                                                      {"fePointLight", 0},
                                                                      {"feSpotLight", 0},
                                                                      {"feFuncR", 0},
                                                                      {"feFuncG", 0},
                                                                      {"feFuncB", 0},
                                                                      {"feFuncA", 0}};
    for (const auto& [primitive, passes] : Weights)
        if (name == primitive) return passes;
    return 1.25;
}

// The passes of CSS filter functions ("blur(2) saturate(50%)"), each like its filter primitive.
double FilterFunctionPasses(std::string_view value) {
    double passes = 0;
    for (size_t open = value.find('('); open != std::string_view::npos; open = value.find('(', open + 1)) {
        size_t nameStart = open;
        while (nameStart > 0 && (std::isalpha(static_cast<unsigned char>(value[nameStart - 1])) ||
                                 value[nameStart - 1] == '-'))
            --nameStart;
        const std::string_view name = value.substr(nameStart, open - nameStart);
        if (name != "url"sv)
            passes += FilterPasses(name == "blur"sv          ? "feGaussianBlur"sv
                                   : name == "drop-shadow"sv ? "feDropShadow"sv
                                                             : "feColorMatrix"sv);
        const size_t close = value.find(')', open);
        if (close == std::string_view::npos) break;
        open = close;
    }
    return passes;
}

// A period of 0 is no dash pattern.
void KeepShorterPeriod(double& shortest, double period) {
    if (period > 0 && !(shortest > 0 && shortest <= period)) shortest = period;
}

} // namespace

double TvxSVGCost::TextCost(double viewSide) const {
    const double size = ViewFontSize / viewSide;
    return Characters * (1 + SVGTextAreaWeight * size * size) +
           TextRunSquares / SVGTextRunSquaresPerCharacter + TextRuns * SVGTextRunWeight;
}

double TvxSVGCost::SegmentPairs() const {
    return PathSegments + Crossings;
}

double TvxSVGCost::MostPathPairs() const {
    return LongestPath + MostCrossings;
}

double TvxSVGCost::Dashes() const {
    if (!(ShortestDashPeriod > 0)) return 0;
    return (OutlineLength + DashedCharacters * UserFontSize * LetterOutlineEms) / ShortestDashPeriod;
}

void TvxSVGCost::Add(const TvxSVGCost& other, double times) {
    Elements += other.Elements * times;
    Characters += other.Characters * times;
    DashedCharacters += other.DashedCharacters * times;
    TextRunSquares += other.TextRunSquares * times;
    PathSegments += other.PathSegments * times;
    LongestPath = std::max(LongestPath, other.LongestPath);
    Crossings += other.Crossings * times;
    MostCrossings = std::max(MostCrossings, other.MostCrossings);
    FilterPasses += other.FilterPasses * times;
    FilterRadii += other.FilterRadii * times;
    FilterRadiusLengths += other.FilterRadiusLengths * times;
    FilterMorphologies += other.FilterMorphologies * times;
    FilterKernelUnits += other.FilterKernelUnits * times;
    FilterBlurs += other.FilterBlurs * times;
    FilterArea += other.FilterArea * times;
    FilterRadiusArea += other.FilterRadiusArea * times;
    FilterUnitPixels += other.FilterUnitPixels * times;
    OutlineLength += other.OutlineLength * times;
    ViewFontSize = std::max(ViewFontSize, other.ViewFontSize);
    UserFontSize = std::max(UserFontSize, other.UserFontSize);
    KeepShorterPeriod(ShortestDashPeriod, other.ShortestDashPeriod);
    TextRuns += other.TextRuns * times;
    Layers += other.Layers * times;
    ViewFills += other.ViewFills * times;
    ImagePixels += other.ImagePixels * times;
    Depth = std::max(Depth, other.Depth);
    LayerDepth = std::max(LayerDepth, other.LayerDepth);
}

// Room for a small document at once.
TvxSVGCostCounter::TvxSVGCostCounter()
    : FNodes(&FMemory), FOpen(&FMemory), FEdges(&FMemory), FIds(&FMemory), FStack(&FMemory),
      FSheetTargets(&FMemory), FOpenStretches(&FMemory) {
    FNodes.reserve(16);
    FOpen.reserve(16);
}
TvxSVGCostCounter::~TvxSVGCostCounter() = default;

TvxSVGCostCounter::TNode& TvxSVGCostCounter::Current() {
    return FNodes[FOpen.back()];
}

void TvxSVGCostCounter::BeginElement(std::string_view localName) {
    TNode& node = FNodes.emplace_back();
    node.Template = !DrawsInPlace(localName);
    FTag = {};
    FTag.Name = localName;
    node.Cost.Elements = 1;
    node.EdgeBegin = FEdges.size();
    // Filter primitives by their passes over the pixels (MaxSVGFilterCost); what they hold (light
    // sources, transfer functions) is part of their pass.
    FPrimitive = TPrimitive::None;
    if (localName.starts_with("fe"sv)) {
        node.Cost.FilterPasses = FilterPasses(localName);
        node.Cost.FilterBlurs = localName == "feGaussianBlur"sv || localName == "feDropShadow"sv ? 1 : 0;
        if (localName == "feConvolveMatrix"sv) {
            FPrimitive = TPrimitive::Convolution;
            FKernelOrder = 9; // 3 by 3 unless given
            FKernelNumbers = 0;
        } else if (localName == "feTurbulence"sv) {
            FPrimitive = TPrimitive::Turbulence;
            FOctaves = 1;
        } else if (localName == "feMorphology"sv) {
            FPrimitive = TPrimitive::Morphology;
            FRadius[0] = FRadius[1] = 0;
        } else if (localName == "feDiffuseLighting"sv || localName == "feSpecularLighting"sv) {
            FPrimitive = TPrimitive::Lighting;
        }
    }
    FOpen.push_back(FNodes.size() - 1);
    FCrossings.Begin();
}

// The numbers of a filter primitive that the renderer cannot take at any size; false for other
// attributes. An order with a prefix is no order the renderer takes (it keeps 3 by 3), whatever the
// kernel: it is refused.
bool TvxSVGCostCounter::PrimitiveAttribute(std::string_view name, bool prefixed, std::string_view value) {
    if (FPrimitive == TPrimitive::Convolution && name == "order"sv && prefixed) {
        FKernelOrder = -1;
    } else if (FPrimitive == TPrimitive::Convolution && name == "order"sv) {
        double sides[2] = {};
        const size_t count = FirstNumbers(value, sides);
        if (count == 1) sides[1] = sides[0];
        const auto side = [](double n) { return n >= 1 && n <= MaxSVGKernelNumbers && n == std::floor(n); };
        FKernelOrder =
            (count == 1 || count == 2) && side(sides[0]) && side(sides[1]) ? sides[0] * sides[1] : 0;
    } else if (FPrimitive == TPrimitive::Convolution && name == "kernelMatrix"sv) {
        FKernelNumbers = 0;
        ForEachNumber(value, [&](double) { ++FKernelNumbers; });
    } else if (FPrimitive == TPrimitive::Turbulence && name == "numOctaves"sv) {
        double octaves[1] = {};
        if (FirstNumbers(value, octaves) > 0) FOctaves = octaves[0];
    } else if ((FPrimitive == TPrimitive::Convolution || FPrimitive == TPrimitive::Lighting) &&
               name == "kernelUnitLength"sv) {
        double units[2] = {};
        const size_t count = FirstNumbers(value, units);
        FKernelUnit = count == 0 ? 0 : std::fabs(count == 1 ? units[0] : std::min(units[0], units[1]));
    } else if (FPrimitive == TPrimitive::Morphology && name == "radius"sv) {
        const size_t count = FirstNumbers(value, FRadius);
        if (count == 1) FRadius[1] = FRadius[0];
    } else {
        return false;
    }
    return true;
}

void TvxSVGCostCounter::EndPrimitive() {
    TvxSVGCost& own = Current().Cost;
    if (FPrimitive == TPrimitive::Convolution) {
        FBadKernel |= FKernelNumbers != FKernelOrder || FKernelNumbers > MaxSVGKernelNumbers;
        // A pass for every 11 numbers of its kernel.
        own.FilterPasses += (FKernelOrder > 0 ? FKernelOrder : 9) / 11;
    } else if (FPrimitive == TPrimitive::Turbulence) {
        FMostOctaves = std::max(FMostOctaves, FOctaves);
        own.FilterPasses += 1.1 * std::clamp(FOctaves, 1.0, FarCoordinate);
    } else if (FPrimitive == TPrimitive::Morphology) {
        // Each pixel takes the extreme of a window of the radius in pixels, r by r of them a pass for
        // every 8 (a window of (2r + 1)^2 is at most 8 r^2 + 2).
        const double radius = std::max(std::fabs(FRadius[0]), std::fabs(FRadius[1]));
        own.FilterRadii += radius * radius;
        own.FilterRadiusLengths += radius;
        ++own.FilterMorphologies;
    }
    // Below a pixel a kernel unit enlarges the pixels the primitive passes over.
    if (FKernelUnit > 0) own.FilterKernelUnits += own.FilterPasses / (FKernelUnit * FKernelUnit);
    FPrimitive = TPrimitive::None;
    FKernelUnit = 0;
}

void TvxSVGCostCounter::Reference(std::string_view target, double times) {
    if (!target.empty()) FEdges.push_back({std::string(target), times});
}

void TvxSVGCostCounter::Declaration(std::string_view property, std::string_view value) {
    TNode& node = Current();
    TUnit unit;
    LayerDeclaration(node.Layering, property, value);
    if (property == "font-size"sv || property == "font"sv) {
        // The shorthand's size is its one length with a unit.
        for (size_t i = 0; i < value.size(); ++i) {
            if (!StartsNumber(value[i]) || (i > 0 && !IsSeparator(value[i - 1]) && value[i - 1] != ':'))
                continue;
            const size_t start = i;
            ReadNumber(value, i);
            const bool hasUnit =
                i < value.size() && (std::isalpha(static_cast<unsigned char>(value[i])) || value[i] == '%');
            if (property == "font"sv && !hasUnit) continue;
            const double size = std::fabs(Length(value.substr(start), unit));
            if (unit == TUnit::User)
                node.FontSize = size;
            else
                node.FontFactor = unit == TUnit::Percent ? size / 100 : size;
            break;
        }
        if (Trimmed(value) == "larger"sv) node.FontFactor = 1.2;
    } else if (property == "stroke-dasharray"sv) {
        double period = 0;
        for (size_t start = 0; start < value.size();) {
            const size_t end = std::min(value.find_first_of(" ,", start), value.size());
            double length = std::fabs(Length(value.substr(start, end - start), unit));
            if (unit == TUnit::Percent) length *= std::hypot(FViewWidth, FViewHeight) / std::sqrt(2.0) / 100;
            period += length;
            start = end + 1;
        }
        KeepShorterPeriod(node.Cost.ShortestDashPeriod, period);
        node.Dashed = node.Dashed || period > 0;
    } else if (property == "transform"sv || property == "patternTransform"sv) {
        FTag.Own = FTag.Own * TvxSVGStretch::Parse(value);
        FTag.Transformed = true;
    } else if (property == "filter"sv) {
        // Each filter it refers to, where the element is drawn; its functions in a region of its own.
        for (size_t url = value.find("url("sv); url != std::string_view::npos;
             url = value.find("url("sv, url + 1))
            if (const std::string_view target = LocalTarget(value.substr(url)); !target.empty())
                FEdges.push_back({std::string(target), FilterTimes});
        FTag.FilterFunctions += FilterFunctionPasses(value);
    } else if (property.starts_with("marker"sv)) {
        const std::string_view target = LocalTarget(value);
        // Drawn at every vertex: how many is known at the end of the start tag.
        if (!target.empty()) FEdges.push_back({std::string(target), MarkerTimes});
    } else if (const size_t url = value.find("url("sv); url != std::string_view::npos) {
        Reference(LocalTarget(value.substr(url)), 1);
    }
}

void TvxSVGCostCounter::Attribute(std::string_view name, bool prefixed, std::string_view value) {
    TUnit unit;
    if (name == "id"sv) {
        FIds.emplace_back(std::string(value), FOpen.back());
    } else if (name == "href"sv) {
        Current().HrefEdge = FEdges.size();
        Reference(LocalTarget(value), 1);
    } else if (name == "style"sv) {
        for (size_t start = 0; start < value.size();) {
            const size_t end = std::min(value.find(';', start), value.size());
            const std::string_view declaration = value.substr(start, end - start);
            const size_t colon = declaration.find(':');
            if (colon != std::string_view::npos)
                Declaration(Trimmed(declaration.substr(0, colon)), Trimmed(declaration.substr(colon + 1)));
            start = end + 1;
        }
    } else if (name == "d"sv) {
        PathData(value);
    } else if (name == "points"sv) {
        Points(value);
    } else if (name == "viewBox"sv) {
        double box[4];
        if (FirstNumbers(value, box) == 4) FTag.ViewBoxWidth = box[2], FTag.ViewBoxHeight = box[3];
    } else if (FTag.Name == "filter"sv && FilterRegionAttribute(name, value)) {
    } else if (name == "width"sv || name == "height"sv) {
        const double length = Length(value, unit);
        (name == "width"sv ? FTag.Width : FTag.Height) = unit == TUnit::User ? std::fabs(length) : -1;
    } else if (double* field = GeometryField(name)) {
        *field = Length(value, unit);
    } else if (FPrimitive == TPrimitive::None || !PrimitiveAttribute(name, prefixed, value)) {
        Declaration(name, value);
    }
}

// The region of the filter element begun last, and the units of its primitives.
bool TvxSVGCostCounter::FilterRegionAttribute(std::string_view name, std::string_view value) {
    TvxSVGFilterRegion& region = Current().Region;
    if (name == "filterUnits"sv) {
        region.InUserSpace = Trimmed(value) == "userSpaceOnUse"sv;
    } else if (name == "primitiveUnits"sv) {
        region.PrimitivesInBox = Trimmed(value) == "objectBoundingBox"sv;
    } else if (name == "color-interpolation-filters"sv) {
        region.InSRGB = Trimmed(value) == "sRGB"sv;
    } else if (name == "width"sv || name == "height"sv) {
        TUnit unit;
        const double length = std::fabs(Length(value, unit));
        const bool fraction = unit == TUnit::Percent;
        (name == "width"sv ? region.Width : region.Height) = fraction ? length / 100 : length;
        (name == "width"sv ? region.WidthFraction : region.HeightFraction) = fraction;
    } else {
        return false;
    }
    return true;
}

// Where a line's ends and an ellipse's radii go.
double* TvxSVGCostCounter::GeometryField(std::string_view name) {
    if (name == "r"sv) return &FTag.R;
    if (name == "x"sv) return &FTag.X;
    if (name == "y"sv) return &FTag.Y;
    if (name.size() != 2) return nullptr;
    switch (name[0]) {
    case 'c':
        return name[1] == 'x' ? &FTag.CX : name[1] == 'y' ? &FTag.CY : nullptr;
    case 'x':
        return name[1] == '1' ? &FTag.X1 : name[1] == '2' ? &FTag.X2 : nullptr;
    case 'y':
        return name[1] == '1' ? &FTag.Y1 : name[1] == '2' ? &FTag.Y2 : nullptr;
    case 'r':
        return name[1] == 'x' ? &FTag.RX : name[1] == 'y' ? &FTag.RY : nullptr;
    default:
        return nullptr;
    }
}

// Segments as drawn (a move starts none, a close ends one) and the length of the control polygon, which
// no curve exceeds; an arc counts its whole ellipse.
void TvxSVGCostCounter::PathData(std::string_view data) {
    TNode& node = Current();
    double x = 0, y = 0, startX = 0, startY = 0, segments = 0, length = 0;
    char command = 0;
    int arity = 0, count = 0;
    double args[7] = {};
    bool firstOfMove = false;
    const auto segmentDone = [&] {
        const bool relative = command >= 'a';
        const char upper = char(relative ? command - 32 : command);
        const double ox = relative ? x : 0, oy = relative ? y : 0;
        double nx = x, ny = y;
        if (upper == 'H' || upper == 'V') {
            (upper == 'H' ? nx : ny) = (upper == 'H' ? ox : oy) + args[0];
            length += Distance(x, y, nx, ny);
            PathEdge(x, y, nx, ny);
        } else if (upper == 'A') {
            nx = ox + args[5], ny = oy + args[6];
            PathEdge(x, y, nx, ny); // the renderer's curves stay near the chord: the crossings of the chords
            length += TwoPi * std::max({std::fabs(args[0]), std::fabs(args[1]), Distance(x, y, nx, ny)});
        } else {
            // The control points and the end, in order.
            double px = x, py = y;
            for (int i = 0; i + 1 < arity; i += 2) {
                const double cx = ox + args[i], cy = oy + args[i + 1];
                if (upper != 'M' || !firstOfMove) {
                    length += Distance(px, py, cx, cy);
                    PathEdge(px, py, cx, cy);
                }
                px = cx, py = cy;
            }
            nx = px, ny = py;
        }
        if (upper == 'M' && firstOfMove) {
            startX = nx, startY = ny;
            firstOfMove = false;
        } else {
            ++segments;
        }
        x = nx, y = ny;
        count = 0;
    };
    for (size_t i = 0; i < data.size();) {
        const char c = data[i];
        const int commandArity = CommandArity(c);
        if (commandArity >= 0) {
            command = c;
            arity = commandArity;
            count = 0;
            firstOfMove = c == 'M' || c == 'm';
            ++i;
            if (arity == 0) {
                length += Distance(x, y, startX, startY);
                PathEdge(x, y, startX, startY);
                x = startX, y = startY;
                ++segments;
            }
        } else if (arity == 7 && (count == 3 || count == 4) && (c == '0' || c == '1')) {
            args[count++] = c - '0'; // a flag may stand without a separator
            ++i;
        } else if (arity > 0 && StartsNumber(c)) {
            args[count++] = ReadNumber(data, i);
            if (count == arity) segmentDone();
        } else {
            ++i;
        }
    }
    FTag.Segments += segments;
    node.Cost.OutlineLength += length;
}

void TvxSVGCostCounter::Points(std::string_view data) {
    TNode& node = Current();
    // A point is a pair of numbers; a lone number at the end is none.
    double first[2] = {}, last[2] = {}, pending = 0;
    size_t count = 0;
    ForEachNumber(data, [&](double value) {
        if (count++ % 2 == 0) {
            pending = value;
            return;
        }
        if (count == 2) {
            first[0] = pending, first[1] = value;
        } else {
            node.Cost.OutlineLength += Distance(last[0], last[1], pending, value);
            PathEdge(last[0], last[1], pending, value);
            ++FTag.Segments;
        }
        last[0] = pending, last[1] = value;
    });
    if (count >= 4) {
        node.Cost.OutlineLength += Distance(last[0], last[1], first[0], first[1]);
        PathEdge(last[0], last[1], first[0], first[1]);
        ++FTag.Segments;
    }
}

void TvxSVGCostCounter::PathEdge(double x0, double y0, double x1, double y1) {
    FCrossings.Segment(x0, y0, x1, y1);
    FTag.Left = std::min({FTag.Left, x0, x1}), FTag.Right = std::max({FTag.Right, x0, x1});
    FTag.Top = std::min({FTag.Top, y0, y1}), FTag.Bottom = std::max({FTag.Bottom, y0, y1});
}

void TvxSVGCostCounter::ShapeLengths() {
    TNode& node = Current();
    TvxSVGCost& own = node.Cost;
    const double w = std::max(FTag.Width, 0.0), h = std::max(FTag.Height, 0.0);
    if (FTag.Name == "rect"sv) {
        FTag.Segments += 8;
        own.OutlineLength += 2 * (w + h);
    } else if (FTag.Name == "circle"sv) {
        FTag.Segments += 4;
        own.OutlineLength += TwoPi * std::fabs(FTag.R);
    } else if (FTag.Name == "ellipse"sv) {
        FTag.Segments += 4;
        own.OutlineLength += TwoPi * std::max(std::fabs(FTag.RX), std::fabs(FTag.RY));
    } else if (FTag.Name == "line"sv) {
        FTag.Segments += 1;
        own.OutlineLength += Distance(FTag.X1, FTag.Y1, FTag.X2, FTag.Y2);
    }
    own.PathSegments += FTag.Segments;
    own.LongestPath = std::max(own.LongestPath, FTag.Segments);
    // Its own outline only: what is under it is added when it is evaluated.
    const double crossings = FCrossings.End();
    own.Crossings += crossings;
    own.MostCrossings = std::max(own.MostCrossings, crossings);
    ShapeBox(w, h);
}

void TvxSVGCostCounter::EndStartTag(bool empty) {
    TNode& node = Current();
    const size_t index = FOpen.back();
    if (index == 0) {
        FViewWidth = FTag.ViewBoxWidth > 0 ? FTag.ViewBoxWidth : std::max(FTag.Width, 0.0);
        FViewHeight = FTag.ViewBoxHeight > 0 ? FTag.ViewBoxHeight : std::max(FTag.Height, 0.0);
    } else if ((FTag.Name == "svg"sv || FTag.Name == "symbol"sv) && FTag.ViewBoxWidth > 0 &&
               FTag.ViewBoxHeight > 0) {
        // Its view box stretched onto its viewport: the root's view when it gives no size of its own.
        const double width = FTag.Width >= 0 ? FTag.Width : FViewWidth;
        const double height = FTag.Height >= 0 ? FTag.Height : FViewHeight;
        FTag.Own = FTag.Own *
                   TvxSVGStretch::Uniform(std::max(width / FTag.ViewBoxWidth, height / FTag.ViewBoxHeight));
    }
    PlaceElement(FTag.Own);
    ShapeLengths();
    EndLayers(node.Layering, FOpen.size() > 1 ? &FNodes[FOpen[FOpen.size() - 2]].Layering : nullptr,
              node.Cost, node.ScaleFromRoot, FOpen.size(), FEdges.size() > node.EdgeBegin);
    EndPrimitive();
    // Filter functions draw through a region of the default size.
    if (FTag.FilterFunctions > 0) {
        TvxSVGCost functions;
        functions.FilterPasses = FTag.FilterFunctions;
        const double area = DefaultRegionArea(index);
        node.Cost.AddFilter(functions, area, area, 1, 0);
    }
    for (size_t edge = node.EdgeBegin; edge < FEdges.size(); ++edge)
        if (FEdges[edge].Times == MarkerTimes) FEdges[edge].Times = FTag.Segments + 1;
    node.EdgeEnd = FEdges.size();
    if (empty) EndElement();
}

// Its stretch against its parent's is the composed map's largest singular value against the parent's,
// so that scales that cancel along the way cancel here too. A map that grows past any number, or a
// parent that maps everything to a point, leaves it the stretch of its own.
void TvxSVGCostCounter::PlaceElement(const TvxSVGStretch& own) {
    TNode& node = Current();
    const TvxSVGStretch parent = FOpenStretches.empty() ? TvxSVGStretch{} : FOpenStretches.back();
    TvxSVGStretch composed = parent * own;
    const double parentLargest = parent.Largest(), parentSmallest = parent.Smallest();
    if (composed.Finite() && parentLargest > 0) {
        node.Scale = composed.Largest() / parentLargest;
    } else {
        node.Scale = std::min(own.Largest(), FarCoordinate);
        composed = {};
    }
    node.ParentSkew =
        parentSmallest > 0 ? std::min(parentLargest / parentSmallest, FarCoordinate) : FarCoordinate;
    node.ScaleFromRoot = node.Scale * (FOpen.size() > 1 ? FNodes[FOpen[FOpen.size() - 2]].ScaleFromRoot : 1);
    FOpenStretches.push_back(composed);
}

void TvxSVGCostCounter::EndElement() {
    if (FOpen.empty()) return;
    FNodes[FOpen.back()].End = FNodes.size();
    FOpen.pop_back();
    if (!FOpenStretches.empty()) FOpenStretches.pop_back();
}

void TvxSVGCostCounter::Characters(double count) {
    FHasText = FHasText || count > 0;
    if (!FOpen.empty()) Current().Cost.Characters += count;
}

void TvxSVGCostCounter::TextRun(double characters) {
    if (FOpen.empty()) return;
    Current().Cost.TextRunSquares += characters * characters;
    ++Current().Cost.TextRuns;
}

// Its filters are already passes over its view, which is at most the whole view.
void TvxSVGCostCounter::Embedded(const TvxSVGCost& cost) {
    if (FOpen.empty()) return;
    Current().Cost.Add(cost);
}

void TvxSVGCostCounter::StyleSheet(std::string_view text) {
    static const std::string_view Properties[] = {"font-size", "font", "stroke-dasharray", "transform"};
    // Declared for some elements, taken as declared for all.
    const TvxSVGStretch elementStretch = FTag.Own;
    FTag.Own = {};
    FNodes.emplace_back(); // a stand-in element that takes the declarations
    FOpen.push_back(FNodes.size() - 1);
    // A value ends at the next declaration's colon at the latest, so that every byte is read about once.
    for (size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        size_t nameStart = colon;
        while (nameStart > 0 &&
               (std::isalpha(static_cast<unsigned char>(text[nameStart - 1])) || text[nameStart - 1] == '-'))
            --nameStart;
        const std::string_view property = text.substr(nameStart, colon - nameStart);
        const size_t end = std::min(text.find_first_of(";}:", colon + 1), text.size());
        const std::string_view value = Trimmed(text.substr(colon + 1, end - colon - 1));
        if (std::find(std::begin(Properties), std::end(Properties), property) != std::end(Properties))
            Declaration(property, value);
        if (property == "filter"sv) FSheetFilterPasses += FilterFunctionPasses(value);
        for (size_t url = value.find("url("sv); url != std::string_view::npos;
             url = value.find("url("sv, url + 1)) {
            const std::string_view target = LocalTarget(value.substr(url));
            if (target.empty()) continue;
            FSheetTargets.emplace_back(target);
            url = size_t(target.data() + target.size() - value.data()) - 1;
        }
    }
    const TNode& sheet = Current();
    FSheetFontSize = std::max({FSheetFontSize, sheet.FontSize, sheet.FontFactor * DefaultFontSize});
    FSheetScale = std::max(FSheetScale, FTag.Own.Largest());
    FTag.Own = elementStretch;
    KeepShorterPeriod(FSheetDashPeriod, sheet.Cost.ShortestDashPeriod);
    FOpen.pop_back();
    FNodes.pop_back();
}

// What is drawn below the element, and the sizes its text can take, from the nodes it holds and refers to.
void TvxSVGCostCounter::Finish(size_t index) {
    TNode& node = FNodes[index];
    if (node.HasText) {
        node.ViewFactor = std::max(node.ViewFactor, 1.0);
        node.UserFactor = std::max(node.UserFactor, 1.0);
    }
    if (node.FontSize > 0) {
        node.ViewSet = std::max(node.ViewSet, node.FontSize * node.ViewFactor);
        node.UserSet = std::max(node.UserSet, node.FontSize * node.UserFactor);
        node.ViewFactor = node.UserFactor = 0;
    } else if (node.FontFactor > 0) {
        node.ViewFactor *= node.FontFactor;
        node.UserFactor *= node.FontFactor;
    }
    node.ViewSet *= node.Scale;
    node.ViewFactor *= node.Scale;
    if (node.Dashed) node.Cost.DashedCharacters = node.Cost.Characters;
    UniteChildBoxes(index);
    UseBox(index);
    // From here on in its parent's units.
    node.Cost.Stretch(node.Scale);
    FinishLayers(node.Layering, node.Cost);
    node.State = 2;
}

// Depth first through the elements and the references, without recursion.
void TvxSVGCostCounter::Evaluate(size_t root) {
    const auto enter = [&](size_t index, double times, bool referred) -> TFrame {
        TNode& node = FNodes[index];
        node.State = 1;
        node.HasText = node.Cost.Characters > 0;
        return {index, index + 1, node.EdgeBegin, times, referred};
    };
    std::pmr::vector<TFrame>& stack = FStack;
    stack.reserve(16);
    stack.push_back(enter(root, 1, false));
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        const TNode& node = FNodes[frame.Node];
        size_t next = SIZE_MAX;
        double times = 1;
        bool referred = false;
        if (frame.NextChild < node.End) {
            next = frame.NextChild;
            frame.NextChild = FNodes[next].End;
            times = FNodes[next].Template ? 0 : 1;
        } else if (frame.NextEdge < node.EdgeEnd) {
            const TEdge& edge = FEdges[frame.NextEdge++];
            next = Find(edge.Target);
            if (next == SIZE_MAX) continue;
            times = edge.Times;
            referred = true;
        }
        // A reference back into what refers to it draws nothing: the renderer refuses to follow it.
        if (next != SIZE_MAX && FNodes[next].State == 1) continue;
        if (next != SIZE_MAX && FNodes[next].State == 0) {
            stack.push_back(enter(next, times, referred));
            continue;
        }
        if (next == SIZE_MAX) {
            Finish(frame.Node);
            next = frame.Node;
            times = frame.Times;
            referred = frame.Referred;
            stack.pop_back();
            if (stack.empty()) return;
        }
        if (times == 0) continue; // evaluated for those that refer to it
        AddDrawn(stack.back().Node, next, times, referred);
    }
}

// What is drawn `times` times under an element. Drawn where it does not stand, an element may be
// stretched as much more as its parent's map stretches one length more than another.
void TvxSVGCostCounter::AddDrawn(size_t parentIndex, size_t doneIndex, double times, bool referred) {
    TNode& parent = FNodes[parentIndex];
    const TNode& done = FNodes[doneIndex];
    const double skew = referred ? done.ParentSkew : 1;
    if (times == FilterTimes) {
        ApplyFilter(parentIndex, doneIndex);
    } else if (skew == 1) {
        AddLayers(parent.Cost, parent.ScaleFromRoot, done.Cost, done.Scale, done.ScaleFromRoot, times);
    } else {
        TvxSVGCost stretched = done.Cost;
        stretched.Stretch(skew);
        AddLayers(parent.Cost, parent.ScaleFromRoot, stretched, done.Scale, done.ScaleFromRoot, times);
    }
    parent.ViewSet = std::max(parent.ViewSet, done.ViewSet * skew);
    parent.ViewFactor = std::max(parent.ViewFactor, done.ViewFactor * skew);
    parent.UserSet = std::max(parent.UserSet, done.UserSet);
    parent.UserFactor = std::max(parent.UserFactor, done.UserFactor);
}

int TvxSVGCostCounter::ElementCount() const {
    return int(FNodes.size());
}

double TvxSVGCostCounter::ViewSide() const {
    const double side = std::max(FViewWidth, FViewHeight);
    return side > 0 ? side : 100;
}

// The first element of that id; SIZE_MAX for none. The ids are sorted (by id, then by place) at the first
// look.
size_t TvxSVGCostCounter::Find(std::string_view id) {
    const auto byId = [](const TId& a, std::string_view b) { return std::string_view(a.first) < b; };
    if (!FIdsSorted) {
        std::sort(FIds.begin(), FIds.end());
        FIdsSorted = true;
    }
    const auto found = std::lower_bound(FIds.begin(), FIds.end(), id, byId);
    return found != FIds.end() && found->first == id ? found->second : SIZE_MAX;
}

// Without references and text (most icons) the cost is the sum of what is drawn in place, with no font size
// to follow: false, and the cost left as it was, when the document has either.
bool TvxSVGCostCounter::SumWithoutReferences(TvxSVGCost& cost) const {
    if (!FEdges.empty() || !FSheetTargets.empty() || FHasText) return false;
    TvxSVGCost sum;
    const auto add = [&sum](const TNode& node) {
        TvxSVGCost inRootUnits = node.Cost;
        inRootUnits.Stretch(node.ScaleFromRoot);
        inRootUnits.Depth = node.Layering.PlaceDepth;
        inRootUnits.LayerDepth = node.Layering.PlaceLayerDepth;
        sum.Add(inRootUnits);
    };
    for (size_t top = 0; top < FNodes.size(); top = FNodes[top].End) {
        add(FNodes[top]);
        for (size_t i = top + 1; i < FNodes[top].End;) {
            if (FNodes[i].Template) {
                i = FNodes[i].End;
                continue;
            }
            add(FNodes[i++]);
        }
    }
    if (sum.Characters > 0) return false; // of embedded documents
    cost = sum;
    return true;
}

void TvxSVGCostCounter::Total(TvxSVGCost& cost) {
    cost = {};
    for (size_t i = 0; i < FNodes.size(); ++i)
        if (FNodes[i].End <= i) FNodes[i].End = FNodes.size(); // never closed
    if (!SumWithoutReferences(cost)) SumAsDrawn(cost);
    KeepShorterPeriod(cost.ShortestDashPeriod, FSheetDashPeriod);
    if (FSheetDashPeriod > 0) cost.DashedCharacters = cost.Characters;
    cost.FilterPasses += FSheetFilterPasses * cost.Elements;
    cost.Stretch(FSheetScale);
    cost.PlaceFilters(ViewSide());
    cost.ViewFills *= std::max(1.0, FSheetScale * FSheetScale);
}

void TvxSVGCostCounter::SumAsDrawn(TvxSVGCost& cost) {
    double viewSet = 0, viewFactor = 0, userSet = 0, userFactor = 0;
    for (size_t top = 0; top < FNodes.size(); top = FNodes[top].End) {
        if (FNodes[top].State == 0) Evaluate(top);
        const TNode& node = FNodes[top];
        cost.Add(node.Cost);
        viewSet = std::max(viewSet, node.ViewSet), viewFactor = std::max(viewFactor, node.ViewFactor);
        userSet = std::max(userSet, node.UserSet), userFactor = std::max(userFactor, node.UserFactor);
    }
    // What style sheets refer to may be drawn by every element.
    const double elements = cost.Elements;
    for (const std::string& target : FSheetTargets)
        if (const size_t found = Find(target); found != SIZE_MAX) cost.Add(FNodes[found].Cost, elements);
    if (cost.Characters > 0) {
        const double sheetFactor = std::max(1.0, FSheetFontSize / DefaultFontSize) * FSheetScale;
        cost.ViewFontSize = std::max(viewSet, viewFactor * DefaultFontSize) * sheetFactor;
        cost.UserFontSize = std::max(userSet, userFactor * DefaultFontSize) * sheetFactor;
    }
}

} // namespace vx
