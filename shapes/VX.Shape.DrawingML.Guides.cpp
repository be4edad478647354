// The guide half of the DrawingML model: values of names and formulas, the built-in guides, and the
// moving of adjust handles.

#include "shapes/VX.Shape.DrawingML.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <numbers>

namespace vx {

namespace {

enum class TOperator { MulDiv, AddSub, AddDiv, IfElse, Abs, At2, Cat2, Cos, Max, Min, Mod, Pin, Sat2, Sin, Sqrt, Tan, Val };

struct TOperatorInfo {
    const char* Token;
    TOperator Op;
    size_t Arguments;
};

constexpr TOperatorInfo Operators[] = {
    {"*/", TOperator::MulDiv, 3}, {"+-", TOperator::AddSub, 3}, {"+/", TOperator::AddDiv, 3},
    {"?:", TOperator::IfElse, 3}, {"abs", TOperator::Abs, 1},   {"at2", TOperator::At2, 2},
    {"cat2", TOperator::Cat2, 3}, {"cos", TOperator::Cos, 2},   {"max", TOperator::Max, 2},
    {"min", TOperator::Min, 2},   {"mod", TOperator::Mod, 3},   {"pin", TOperator::Pin, 3},
    {"sat2", TOperator::Sat2, 3}, {"sin", TOperator::Sin, 2},   {"sqrt", TOperator::Sqrt, 1},
    {"tan", TOperator::Tan, 2},   {"val", TOperator::Val, 1},
};

std::string CollapseBlanks(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c != ' ' || result.empty() || result.back() != ' ')
            result += c;
    }
    return result;
}

} // namespace

struct TvxShapeDrawingML::TFormula {
    std::string Source; // the fmla as written
    std::string Text;   // with runs of blanks collapsed
    std::vector<std::string> Tokens;
    TOperator Op = TOperator::Val;
};

namespace {

TvxShapeDrawingML::TFormula ParseFormula(std::string_view text) {
    TvxShapeDrawingML::TFormula formula;
    formula.Source = text;
    formula.Text = CollapseBlanks(formula.Source);
    size_t start = 0;
    for (size_t blank; (blank = formula.Text.find(' ', start)) != std::string::npos; start = blank + 1)
        formula.Tokens.push_back(formula.Text.substr(start, blank - start));
    formula.Tokens.push_back(formula.Text.substr(start));
    if (formula.Tokens.size() < 2)
        throw EvxDrawingMLFmlaException("Invalid formula");
    const auto info = std::find_if(std::begin(Operators), std::end(Operators),
                                   [&](const TOperatorInfo& i) { return formula.Tokens[0] == i.Token; });
    if (info == std::end(Operators))
        throw EvxDrawingMLFmlaException(Format("Unknown formula %s", formula.Tokens[0].c_str()));
    if (formula.Tokens.size() - 1 != info->Arguments)
        throw EvxDrawingMLFmlaException("Invalid argument count in formula " + formula.Text);
    formula.Op = info->Op;
    return formula;
}

// The angle of (x, y) in 60000ths of a degree.
long double At2(long double x, long double y) {
    if (x == 0 && y == 0)
        return 0;
    if (x == 0)
        return y < 0 ? 16200000 : 5400000;
    return RadiansToAngle(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

long double Radians(long double angle) {
    return angle / 60000 * std::numbers::pi_v<long double> / 180;
}

long double Apply(TOperator op, const long double* a) {
    const long double x = a[0], y = a[1], z = a[2];
    switch (op) {
    case TOperator::MulDiv: return z == 0 ? 0 : x * y / z;
    case TOperator::AddSub: return x + y - z;
    case TOperator::AddDiv: return z == 0 ? 0 : (x + y) / z;
    case TOperator::IfElse: return x > 0 ? y : z;
    case TOperator::Abs: return std::fabs(x);
    case TOperator::At2: return At2(x, y);
    case TOperator::Cat2: return x * std::cos(std::atan2(z, y));
    case TOperator::Cos: return x * std::cos(Radians(y));
    case TOperator::Max: return std::max(x, y);
    case TOperator::Min: return std::min(x, y);
    case TOperator::Mod: return std::sqrt(x * x + y * y + z * z);
    case TOperator::Pin: return x > y ? x : (y <= z ? y : z);
    case TOperator::Sat2: return x * std::sin(std::atan2(z, y));
    case TOperator::Sin: return x * std::sin(Radians(y));
    case TOperator::Sqrt: return x < 0 ? 0 : std::sqrt(x);
    case TOperator::Tan: return x * std::tan(Radians(y));
    case TOperator::Val: return x;
    }
    return 0;
}

// what names the value for the message, as kind "text".
float FiniteFloat(long double value, const char* kind, const std::string& text) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        throw EvxDrawingMLValException(Format("%s \"%s\" gives no finite value", kind, text.c_str()));
    return static_cast<float>(value);
}

} // namespace

// One guide under evaluation: its formula and the arguments evaluated so far.
struct TvxShapeDrawingML::TPendingGuide {
    TvxXMLElement Node;
    std::string Name; // the name it was reached by, the key of its cached value
    const TFormula* Formula;
    long double Arguments[3] = {0, 0, 0};
    size_t Done = 0;
};

bool TvxShapeDrawingML::IsOverride(TvxXMLElement node) const {
    return FOverrideAdjustHandle && node && FOverrideAdjustHandle->Identity() == node.Identity();
}

void TvxShapeDrawingML::CacheValue(const std::string& name, float value, TCacheDependencyList dependencies) {
    float cached = 0;
    if (!FCachedValues->TryGetValue(name, cached))
        FCachedValues->Add(name, value, std::move(dependencies));
}

const TvxShapeDrawingML::TFormula& TvxShapeDrawingML::GuideFormula(TvxXMLElement guideNode) {
    std::string_view text;
    if (!guideNode.TryGetAttributeView("fmla", text))
        throw EvxDrawingMLFmlaException("Node does not have fmla attribute");
    std::shared_ptr<const TFormula>& formula = FFormulas[guideNode.Identity()];
    if (!formula || formula->Source != text)
        formula = std::make_shared<const TFormula>(ParseFormula(text));
    return *formula;
}

bool TvxShapeDrawingML::ResolveWithoutFormula(const std::string& val, TvxXMLElement currentNode, float& value,
                                              TvxXMLElement& guide) {
    if (val.empty())
        throw EvxDrawingMLValException("Value expected");
    if (FCachedValues->TryGetValue(val, value))
        return true;
    std::string_view currentName;
    if (currentNode && currentNode.TryGetAttributeView("name", currentName) && currentName == val)
        throw EvxDrawingMLValException("Node references self");
    switch (ParseDrawingMLNumber(val, value)) {
    case TvxNumberText::Number: break;
    case TvxNumberText::Refused:
        throw EvxDrawingMLValException(Format("\"%s\" is not a valid number", val.c_str()));
    case TvxNumberText::NotANumber:
        if (!TryGetBuiltInGuide(val, value)) {
            guide = FindGuide(val, currentNode, false);
            if (!guide)
                throw EvxDrawingMLValException(Format("Guide \"%s\" not found", val.c_str()));
            if (!IsOverride(guide))
                return false;
            value = FOverrideAdjustHandleValue;
        }
        break;
    }
    CacheValue(val, value, {});
    return true;
}

float TvxShapeDrawingML::CalcValue(const std::string& val, const IXMLNodePtr& currentNode) {
    float value = 0;
    TvxXMLElement guide;
    if (ResolveWithoutFormula(val, currentNode ? currentNode->Element() : TvxXMLElement(), value, guide))
        return value;
    TCacheDependencyList dependencies;
    value = IsOverride(guide) ? FOverrideAdjustHandleValue : EvaluateChain(guide, dependencies);
    CacheValue(val, value, dependencies);
    return value;
}

// Evaluates a guide and the chain of guides its formula reaches, on a stack of its own rather than the
// call stack: a chain is as long as the stored shape makes it.
float TvxShapeDrawingML::EvaluateChain(TvxXMLElement guideNode, TCacheDependencyList& dependencies) {
    std::vector<TPendingGuide> chain;
    chain.push_back({guideNode, {}, &GuideFormula(guideNode)});
    dependencies.assign(chain.back().Formula->Tokens.begin() + 1, chain.back().Formula->Tokens.end());
    while (true) {
        TPendingGuide& top = chain.back();
        if (top.Done + 1 < top.Formula->Tokens.size()) {
            const std::string& token = top.Formula->Tokens[top.Done + 1];
            float value = 0;
            TvxXMLElement guide;
            if (ResolveWithoutFormula(token, top.Node, value, guide)) {
                top.Arguments[top.Done++] = value;
                continue;
            }
            if (chain.size() >= MaxGuideChain)
                throw EvxDrawingMLValException(Format("Guide chain longer than %zu guides", MaxGuideChain));
            const TFormula& formula = GuideFormula(guide);
            chain.push_back({guide, token, &formula});
            continue;
        }
        const float value = FiniteFloat(Apply(top.Formula->Op, top.Arguments), "Formula", top.Formula->Text);
        if (chain.size() == 1)
            return value;
        CacheValue(top.Name, value, TCacheDependencyList(top.Formula->Tokens.begin() + 1, top.Formula->Tokens.end()));
        chain.pop_back();
        chain.back().Arguments[chain.back().Done++] = value;
    }
}

float TvxShapeDrawingML::EvaluateFormula(const IXMLNodePtr& guideNode, TCacheDependencyList& dependencies) {
    if (IsOverride(guideNode->Element()))
        return FOverrideAdjustHandleValue;
    return EvaluateChain(guideNode->Element(), dependencies);
}

bool TvxShapeDrawingML::TryGetGuideValue(const std::string& name, TCacheDependencyList& dependencies, float& value,
                                         const IXMLNodePtr& currentNode) {
    if (TryGetBuiltInGuide(name, value))
        return true;
    const TvxXMLElement node = FindGuide(name, currentNode ? currentNode->Element() : TvxXMLElement(), false);
    if (!node)
        return false;
    value = IsOverride(node) ? FOverrideAdjustHandleValue : EvaluateChain(node, dependencies);
    return true;
}

float TvxShapeDrawingML::GetGuideValue(const std::string& name, TCacheDependencyList& dependencies,
                                       const IXMLNodePtr& currentNode) {
    float value = 0;
    if (!TryGetGuideValue(name, dependencies, value, currentNode))
        throw EvxDrawingMLValException(Format("Guide \"%s\" not found", name.c_str()));
    return value;
}

IXMLNodePtr TvxShapeDrawingML::FindGuideNode(const std::string& name, const IXMLNodePtr& excludeNode,
                                             bool adjustValuesOnly) {
    return FindGuide(name, excludeNode ? excludeNode->Element() : TvxXMLElement(), adjustValuesOnly).Handle();
}

TvxXMLElement TvxShapeDrawingML::FindGuide(std::string_view name, TvxXMLElement excludeNode, bool adjustValuesOnly) {
    const int64_t excludedValue = excludeNode ? FAdjustValues.PositionOf(excludeNode.Identity()) : TvxGuideList::NoPosition;
    if (excludedValue != TvxGuideList::NoPosition) // an adjust value sees the adjust values up to itself
        return FAdjustValues.FindFirst(name, excludedValue);
    if (TvxXMLElement found = FAdjustValues.FindFirst(name))
        return found;
    if (adjustValuesOnly)
        return {};
    const int64_t excludedGuide = excludeNode ? FGuides.PositionOf(excludeNode.Identity()) : TvxGuideList::NoPosition;
    if (excludedGuide == 0)
        return {};
    return FGuides.FindFirst(name, excludedGuide == TvxGuideList::NoPosition ? excludedGuide : excludedGuide - 1);
}

bool TvxShapeDrawingML::TryGetBuiltInGuide(const std::string& name, float& value) {
    const long double w = FEmuExtent.cx, h = FEmuExtent.cy, ss = std::min(w, h), ls = std::max(w, h);
    for (const auto& [prefix, side] : {std::pair{"hd", h}, std::pair{"wd", w}, std::pair{"ssd", ss}}) {
        const std::string_view text(name);
        float divisor = 0;
        if (text.starts_with(prefix) &&
            ParseDrawingMLNumber(text.substr(std::strlen(prefix)), divisor) == TvxNumberText::Number) {
            value = divisor == 0 ? 0 : FiniteFloat(side / divisor, "Guide", name);
            FFamilyNamesUsed.insert(name);
            return true;
        }
    }
    // string_view compares lengths first: guide names rarely get past that.
    static constexpr std::pair<std::string_view, int> Angles[] = {{"3cd4", 16200000}, {"3cd8", 8100000}, {"5cd8", 13500000},
                                                         {"7cd8", 18900000}, {"cd2", 10800000}, {"cd4", 5400000},
                                                         {"cd8", 2700000}};
    for (const auto& [angleName, angle] : Angles) {
        if (name == angleName) {
            value = static_cast<float>(angle);
            return true;
        }
    }
    const std::pair<std::string_view, long double> Sides[] = {{"b", h},  {"h", h},  {"hc", w / 2}, {"l", 0},  {"ls", ls},
                                                         {"r", w},  {"ss", ss}, {"t", 0},     {"vc", h / 2}, {"w", w}};
    for (const auto& [sideName, side] : Sides) {
        if (name == sideName) {
            value = static_cast<float>(side);
            return true;
        }
    }
    return false;
}

bool TvxShapeDrawingML::GuideValueExists(const std::string& guideName, float* val) {
    TCacheDependencyList scratch;
    float value = 0;
    if (!TryGetGuideValue(guideName, scratch, value, nullptr))
        return false;
    if (val)
        *val = value;
    return true;
}

TvxShapeRenderHandleStyle TvxShapeDrawingML::GetHandleAdjustStyle(const IXMLNodePtr& handleNode) {
    if (!handleNode)
        return srhsInvalid;
    const auto axis = [&](const char* ref, const char* max, const char* min) {
        return handleNode->HasAttribute(ref) && (handleNode->HasAttribute(max) || handleNode->HasAttribute(min));
    };
    const bool r = axis("gdRefR", "maxR", "minR"), a = axis("gdRefAng", "maxAng", "minAng");
    const bool x = axis("gdRefX", "maxX", "minX"), y = axis("gdRefY", "maxY", "minY");
    if (r && a)
        return srhsRA;
    if (r)
        return srhsR;
    if (a)
        return srhsA;
    if (x && y)
        return srhsXY;
    if (x)
        return srhsX;
    return y ? srhsY : srhsInvalid;
}

void TvxShapeDrawingML::GetHandlePos(const IXMLNodePtr& handleNode, std::string& x, std::string& y) {
    ReadHandlePos(handleNode, x, y);
}

} // namespace vx
