// The guide half of the DrawingML model: values of names and formulas, the built-in guides, and the
// moving of adjust handles.

#include "shapes/VX.Shape.DrawingML.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace vx {

namespace {

// Values of this enum are what a parsed formula stores as its Operator byte, and Apply casts that
// byte back, so the two must stay in step.
enum class TOperator {
    MulDiv,
    AddSub,
    AddDiv,
    IfElse,
    Abs,
    At2,
    Cat2,
    Cos,
    Max,
    Min,
    Mod,
    Pin,
    Sat2,
    Sin,
    Sqrt,
    Tan,
    Val
};

struct TOperatorInfo {
    std::string_view Token;
    TOperator Op;
    size_t Arguments;
};

// Each entry gives a formula's first word, its operator and how many argument words it needs.
constexpr TOperatorInfo Operators[] = {
    {"*/", TOperator::MulDiv, 3}, {"+-", TOperator::AddSub, 3}, {"+/", TOperator::AddDiv, 3},
    {"?:", TOperator::IfElse, 3}, {"abs", TOperator::Abs, 1},   {"at2", TOperator::At2, 2},
    {"cat2", TOperator::Cat2, 3}, {"cos", TOperator::Cos, 2},   {"max", TOperator::Max, 2},
    {"min", TOperator::Min, 2},   {"mod", TOperator::Mod, 3},   {"pin", TOperator::Pin, 3},
    {"sat2", TOperator::Sat2, 3}, {"sin", TOperator::Sin, 2},   {"sqrt", TOperator::Sqrt, 1},
    {"tan", TOperator::Tan, 2},   {"val", TOperator::Val, 1},
};

// Operator words are two to four letters: packed into a number, each is one compare.
constexpr uint32_t PackedWord(std::string_view word) {
    uint32_t key = 0;
    for (size_t i = 0; i < word.size() && i < 4; ++i)
        key |= uint32_t(static_cast<unsigned char>(word[i])) << (8 * i);
    return word.size() > 4 ? 0 : key;
}

// Built at compile time so that FindOperator only compares integers.
constexpr auto OperatorKeys = [] {
    std::array<uint32_t, std::size(Operators)> keys{};
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = PackedWord(Operators[i].Token);
    return keys;
}();

const TOperatorInfo* FindOperator(std::string_view word) {
    const uint32_t key = PackedWord(word);
    if (key == 0) return nullptr;
    for (size_t i = 0; i < OperatorKeys.size(); ++i) {
        if (OperatorKeys[i] == key) return &Operators[i];
    }
    return nullptr;
}

// The built-in guides: the families ("hd" height, "wd" width, "ssd" short side, each divided by the number
// that follows), the angles and the sides.
constexpr std::string_view BuiltInFamilies[] = {"hd", "wd", "ssd"};
constexpr std::pair<std::string_view, int> BuiltInAngles[] = {
    {"3cd4", 16200000}, {"3cd8", 8100000}, {"5cd8", 13500000}, {"7cd8", 18900000},
    {"cd2", 10800000},  {"cd4", 5400000},  {"cd8", 2700000}};
constexpr std::string_view BuiltInSideNames[] = {"b", "h", "hc", "l", "ls", "r", "ss", "t", "vc", "w"};

// The index of the family the name belongs to, with its divisor, or -1.
int BuiltInFamily(std::string_view name, float& divisor) {
    // The prefix must be followed by text that parses as a number. For example, "wd4" gives family
    // 1 with divisor 4, and "wdx" matches no family.
    for (int i = 0; i < int(std::size(BuiltInFamilies)); ++i) {
        const std::string_view prefix = BuiltInFamilies[i];
        if (name.starts_with(prefix) &&
            ParseDrawingMLNumber(name.substr(prefix.size()), divisor) == TvxNumberText::Number)
            return i;
    }
    return -1;
}

// string_view compares lengths first: guide names rarely get past that.
int BuiltInAngleIndex(std::string_view name) {
    for (int i = 0; i < int(std::size(BuiltInAngles)); ++i) {
        if (name == BuiltInAngles[i].first) return i;
    }
    return -1;
}

int BuiltInSideIndex(std::string_view name) {
    for (int i = 0; i < int(std::size(BuiltInSideNames)); ++i) {
        if (name == BuiltInSideNames[i]) return i;
    }
    return -1;
}

// Every built-in name starts with one of these: most guide names are told apart by their first letter.
constexpr std::string_view BuiltInFirstLetters = "357bchlrstvw";

// A cheap first-letter test that spares most custom names the table searches.
constexpr bool MayBeBuiltInGuideName(std::string_view name) {
    return !name.empty() && BuiltInFirstLetters.find(name.front()) != std::string_view::npos;
}

constexpr bool FirstLettersCoverBuiltIns() {
    for (std::string_view name : BuiltInFamilies)
        if (!MayBeBuiltInGuideName(name)) return false;
    for (const auto& angle : BuiltInAngles)
        if (!MayBeBuiltInGuideName(angle.first)) return false;
    for (std::string_view name : BuiltInSideNames)
        if (!MayBeBuiltInGuideName(name)) return false;
    return true;
}
// Adding a built-in name whose first letter is missing from BuiltInFirstLetters stops the build
// instead of letting IsBuiltInGuideName silently miss it.
static_assert(FirstLettersCoverBuiltIns(),
              "a built-in guide name starts with a letter missing from the list");

bool IsBuiltInGuideName(std::string_view name) {
    if (!MayBeBuiltInGuideName(name)) return false;
    float divisor = 0;
    // Only whether the name belongs to a family matters here, so the divisor is discarded.
    return BuiltInFamily(name, divisor) >= 0 || BuiltInAngleIndex(name) >= 0 || BuiltInSideIndex(name) >= 0;
}

std::string CollapseBlanks(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c != ' ' || result.empty() || result.back() != ' ') result += c;
    }
    return result;
}

} // namespace

namespace {

// The words of a formula with runs of blanks taken as one: at most the first five are kept, all are
// counted.
struct TFormulaWords {
    std::string_view Words[5];
    size_t Count = 0;
};

// Formulas are a few short words: a plain loop is cheaper than a library search per word.
TFormulaWords SplitFormula(std::string_view text) {
    TFormulaWords result;
    const auto add = [&](std::string_view word) {
        // Words past the fifth are counted but not stored, so callers can still detect surplus
        // words.
        if (result.Count < std::size(result.Words)) result.Words[result.Count] = word;
        ++result.Count;
    };
    const char* const end = text.data() + text.size();
    const char* start = text.data();
    // "+- a  b c" splits into "+-", "a", "b" and "c" with a count of 4. A leading or trailing
    // space produces an empty word, and text with no space at all is a single word.
    for (const char* c = start; c != end; ++c) {
        if (*c != ' ') continue;
        add({start, static_cast<size_t>(c - start)});
        while (c + 1 != end && c[1] == ' ')
            ++c;
        start = c + 1;
    }
    add({start, static_cast<size_t>(end - start)});
    return result;
}

// The angle of (x, y) in 60000ths of a degree.
long double At2(long double x, long double y) {
    // The origin gives 0, and a point on the vertical axis gets its angle directly; every other
    // point goes through atan2 in double precision.
    if (x == 0 && y == 0) return 0;
    if (x == 0) return y < 0 ? 16200000 : 5400000;
    return RadiansToAngle(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

long double Radians(long double angle) {
    // 5400000 becomes 90 degrees, which is pi/2.
    return angle / 60000 * std::numbers::pi_v<long double> / 180;
}

long double Apply(TOperator op, const float* a) {
    // All three slots are read whatever the operator, so a must always point at three floats. The
    // arithmetic is done in long double.
    const long double x = a[0], y = a[1], z = a[2];
    switch (op) {
    case TOperator::MulDiv:
        // Division by zero gives 0 rather than infinity, and the same holds for AddDiv below.
        return z == 0 ? 0 : x * y / z;
    case TOperator::AddSub:
        return x + y - z;
    case TOperator::AddDiv:
        return z == 0 ? 0 : (x + y) / z;
    case TOperator::IfElse:
        return x > 0 ? y : z;
    case TOperator::Abs:
        return std::fabs(x);
    case TOperator::At2:
        return At2(x, y);
    case TOperator::Cat2:
        return x * std::cos(std::atan2(z, y));
    case TOperator::Cos:
        return x * std::cos(Radians(y));
    case TOperator::Max:
        return std::max(x, y);
    case TOperator::Min:
        return std::min(x, y);
    case TOperator::Mod:
        return std::sqrt(x * x + y * y + z * z);
    case TOperator::Pin:
        return x > y ? x : (y <= z ? y : z);
    case TOperator::Sat2:
        return x * std::sin(std::atan2(z, y));
    case TOperator::Sin:
        return x * std::sin(Radians(y));
    case TOperator::Sqrt:
        // A negative argument gives 0 instead of NaN.
        return x < 0 ? 0 : std::sqrt(x);
    case TOperator::Tan:
        return x * std::tan(Radians(y));
    case TOperator::Val:
        return x;
    }
    return 0;
}

bool FitsFloat(long double value) {
    // Rejects NaN, infinities and magnitudes beyond float range, such as 1e39.
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// what names the value for the message, as kind "text".
float FiniteFloat(long double value, const char* kind, std::string_view text) {
    if (!FitsFloat(value))
        throw EvxDrawingMLValException(
            Format("%s \"%.*s\" gives no finite value", kind, int(text.size()), text.data()));
    return static_cast<float>(value);
}

} // namespace

bool TvxShapeDrawingML::IsOverride(TvxXMLElement node) const {
    return FOverrideAdjustHandle && node && FOverrideAdjustHandle->Identity() == node.Identity();
}

void TvxShapeDrawingML::CacheValue(TMLNameId name, float value, const TMLNameId* dependencies, size_t count) {
    float cached = 0;
    // The first value cached for a name stays; a later call with a different value does nothing.
    if (!FCache->TryGetValue(name, cached)) FCache->Add(name, value, dependencies, count);
}

void TvxShapeDrawingML::ReadFormula(TvxXMLElement node, TvxGuideFormula& formula) {
    // Reset first so that no parse result from an older revision survives. Known is set even when
    // there is no fmla attribute, so that the absence is remembered as well.
    formula = {};
    formula.HasSource = node.TryGetAttributeView("fmla", formula.Source);
    formula.Revision = node.Document()->Revision();
    formula.Known = true;
    if (formula.HasSource) ParseFormulaSource(formula);
}

// Reports a fault code instead of throwing, so that ReadFormula can parse quietly and ParseFormula
// can report the fault. Operator, count and arguments are written only on success, and Parsed
// stays false otherwise.
TvxShapeDrawingML::TFormulaFault TvxShapeDrawingML::ParseFormulaSource(TvxGuideFormula& formula) {
    const TFormulaWords words = SplitFormula(formula.Source);
    if (words.Count < 2) return TFormulaFault::TooFewWords;
    const TOperatorInfo* const info = FindOperator(words.Words[0]);
    if (!info) return TFormulaFault::UnknownOperator;
    // Words past the arguments are ignored: the standard's own presets write some.
    if (words.Count - 1 < info->Arguments) return TFormulaFault::ArgumentCount;
    formula.Operator = static_cast<uint8_t>(info->Op);
    formula.ArgumentCount = static_cast<uint8_t>(info->Arguments);
    for (size_t i = 0; i < info->Arguments; ++i)
        formula.Arguments[i] = NameId(words.Words[i + 1]);
    formula.Parsed = true;
    return TFormulaFault::None;
}

bool TvxShapeDrawingML::ParseFormula(TvxXMLElement node, TvxGuideFormula& formula) {
    // Nothing was changed since the text was read: the element and its text are as they were.
    const bool read = !formula.Known || formula.Revision != node.Document()->Revision();
    if (read) ReadFormula(node, formula);
    if (formula.Parsed) return read;
    if (!formula.HasSource) throw EvxDrawingMLFmlaException("Node does not have fmla attribute");
    const std::string_view text = formula.Source;
    // The earlier failed parse is repeated here only to learn which fault to report.
    switch (ParseFormulaSource(formula)) {
    case TFormulaFault::None:
        return read;
    case TFormulaFault::TooFewWords:
        throw EvxDrawingMLFmlaException("Invalid formula");
    case TFormulaFault::UnknownOperator: {
        // The operator word is recovered from the source text because a failed parse stores
        // nothing.
        const std::string_view word = SplitFormula(text).Words[0];
        throw EvxDrawingMLFmlaException(Format("Unknown formula %.*s", int(word.size()), word.data()));
    }
    case TFormulaFault::ArgumentCount:
        throw EvxDrawingMLFmlaException("Invalid argument count in formula " + CollapseBlanks(text));
    }
    return read;
}

const TvxGuideFormula& TvxShapeDrawingML::GuideFormula(TGuideRef guide) {
    TvxGuideFormula& formula = guide.List->FormulaAt(guide.Position);
    // A fresh parse leaves plain name ids, so when names are redefined they are replaced by the
    // keys visible from this guide.
    if (ParseFormula(guide.Node(), formula) && guide.List->HasRedefinitions()) KeyArguments(guide, formula);
    return formula;
}

TvxShapeDrawingML::TNameKind TvxShapeDrawingML::KindOf(TMLNameId name, float& number) {
    if (FNameKinds.size() <= name)
        FNameKinds.resize(std::max<size_t>(name + 1, 2 * FNameKinds.size()), TNameKind::Unknown);
    TNameKind& kind = FNameKinds[name];
    // Number and Refused are not stored, so that the text is parsed again and number is filled on
    // every call.
    if (kind == TNameKind::Guide || kind == TNameKind::BuiltIn || kind == TNameKind::Hidden) return kind;
    const std::string_view text = FCache->NameOf(name);
    // Names that StartsAsName accepts are never tried as numbers.
    switch (StartsAsName(text) ? TvxNumberText::NotANumber : ParseDrawingMLNumber(text, number)) {
    case TvxNumberText::Number:
        return TNameKind::Number;
    case TvxNumberText::Refused:
        return TNameKind::Refused;
    case TvxNumberText::NotANumber:
        break;
    }
    // Whether a name is built in does not change with the size, its value does.
    return kind = IsBuiltInGuideName(text) ? TNameKind::BuiltIn : TNameKind::Guide;
}

// Returns true with value when no formula needs evaluating. Otherwise it returns false with guide
// set to the element whose formula gives the value.
bool TvxShapeDrawingML::ResolveWithoutFormula(TMLNameId val, TGuideRef currentGuide, TMLNameId currentName,
                                              float& value, TGuideRef& guide) {
    const std::string_view text = FCache->NameOf(val);
    if (text.empty()) throw EvxDrawingMLValException("Value expected");
    // The cache is checked before the self-reference test, so a cached value under the guide's own
    // name is returned rather than rejected.
    if (FCache->TryGetValue(val, value)) return true;
    if (val == currentName) throw EvxDrawingMLValException("Node references self");
    const TNameKind kind = KindOf(val, value);
    switch (kind) {
    case TNameKind::Number:
        break;
    case TNameKind::Refused:
        throw EvxDrawingMLValException(
            Format("\"%.*s\" is not a valid number", int(text.size()), text.data()));
    case TNameKind::BuiltIn:
        TryGetBuiltInGuide(text, value);
        break;
    case TNameKind::Unknown:
    case TNameKind::Guide:
    case TNameKind::Hidden:
        // A hidden guide's key is in the formulas of those that see it, and names that guide only.
        guide = kind == TNameKind::Hidden ? TGuideRef{&FGuides, FGuides.PositionOfKey(val)}
                                          : FindGuide(val, currentGuide, false);
        if (guide.Position == TvxGuideList::NoPosition) guide = {};
        if (!guide)
            throw EvxDrawingMLValException(Format("Guide \"%.*s\" not found", int(text.size()), text.data()));
        // An element being overridden by the adjust handle takes the handle's value, which is then
        // cached like a constant.
        if (!IsOverride(guide.Node())) return false;
        value = FOverrideAdjustHandleValue;
        break;
    }
    CacheValue(val, value);
    return true;
}

float TvxShapeDrawingML::CalcValue(TMLNameId val, TGuideRef currentGuide, TMLNameId currentName) {
    float value = 0;
    TGuideRef guide;
    if (ResolveWithoutFormula(val, currentGuide, currentName, value, guide)) return value;
    const TvxGuideFormula& formula = GuideFormula(guide);
    value = EvaluateChain(guide, guide.Name(), formula);
    // The formula's arguments are recorded as dependencies of the cached value.
    CacheValue(val, value, formula.Arguments, formula.ArgumentCount);
    return value;
}

float TvxShapeDrawingML::CalcValue(const std::string& val, const IXMLNodePtr& currentNode) {
    TMLNameId currentName = NoName;
    std::string_view name;
    if (currentNode && currentNode->Element().TryGetAttributeView("name", name)) currentName = NameId(name);
    const TGuideRef current = RefOf(currentNode);
    TMLNameId id = NameId(val);
    // With redefinitions, the name a guide asks for must become the key of the definition it can
    // see, for example a hidden key of an earlier element of that name.
    if (current.List == &FGuides && FGuides.HasRedefinitions()) id = VisibleKey(id, current);
    return CalcValue(id, current, currentName);
}

bool TvxShapeDrawingML::ResolveArgument(TMLNameId argument, TGuideRef guide, TMLNameId selfName, float& value,
                                        TGuideRef& next) {
    // Most arguments are cached already: their value is taken here, as the resolution would.
    return (FCache->TryGetValue(argument, value) && !FCache->NameOf(argument).empty()) ||
           ResolveWithoutFormula(argument, guide, selfName, value, next);
}

float TvxShapeDrawingML::FormulaResult(const TvxGuideFormula& formula, const float* arguments) {
    const long double result = Apply(static_cast<TOperator>(formula.Operator), arguments);
    // FiniteFloat is called only to throw its message.
    if (!FitsFloat(result)) FiniteFloat(result, "Formula", CollapseBlanks(formula.Source));
    return static_cast<float>(result);
}

// Evaluates a guide and the chain of guides its formula reaches, on a stack of its own rather than the
// call stack: a chain is as long as the stored shape makes it.
float TvxShapeDrawingML::EvaluateChain(TGuideRef guide, TMLNameId selfName, const TvxGuideFormula& formula) {
    // Most formulas name values known already: those are applied without the stack.
    TPendingGuide first{guide, NoName, selfName, &formula};
    TGuideRef next;
    // The loop stops at the first argument that needs a formula, leaving Done at that argument and
    // next set to its guide.
    for (float value = 0; first.Done < formula.ArgumentCount; first.Arguments[first.Done++] = value) {
        if (!ResolveArgument(formula.Arguments[first.Done], guide, selfName, value, next)) break;
    }
    if (first.Done == formula.ArgumentCount) return FormulaResult(formula, first.Arguments);
    // FChain is a member reused between calls, so it is cleared first.
    FChain.clear();
    FChain.push_back(first);
    while (true) {
        // The reference is taken afresh on every pass because push_back below may reallocate
        // FChain.
        TPendingGuide& top = FChain.back();
        if (top.Done < top.Formula->ArgumentCount) {
            const TMLNameId argument = top.Formula->Arguments[top.Done];
            float value = 0;
            if (ResolveArgument(argument, top.Guide, top.SelfName, value, next)) {
                top.Arguments[top.Done++] = value;
                continue;
            }
            // The depth limit also turns a cycle between guides into an exception.
            if (FChain.size() >= MaxGuideChain)
                throw EvxDrawingMLValException(Format("Guide chain longer than %zu guides", MaxGuideChain));
            const TvxGuideFormula& nextFormula = GuideFormula(next);
            // The argument id is kept as the entry's Name so that its result is cached under the
            // key the formula asked for.
            FChain.push_back({next, argument, next.Name(), &nextFormula});
            continue;
        }
        const float value = FormulaResult(*top.Formula, top.Arguments);
        // The bottom guide's value goes back to the caller uncached; CalcValue caches it, while
        // EvaluateFormula and TryGetGuideValue do not.
        if (FChain.size() == 1) return value;
        CacheValue(top.Name, value, top.Formula->Arguments, top.Formula->ArgumentCount);
        FChain.pop_back();
        // The finished result fills the parent's next argument slot.
        FChain.back().Arguments[FChain.back().Done++] = value;
    }
}

void TvxShapeDrawingML::DependencyNames(const TvxGuideFormula& formula,
                                        TCacheDependencyList& dependencies) const {
    dependencies.clear();
    for (size_t i = 0; i < formula.ArgumentCount; ++i)
        dependencies.emplace_back(FCache->NameOf(formula.Arguments[i]));
}

float TvxShapeDrawingML::EvaluateFormula(const IXMLNodePtr& guideNode, TCacheDependencyList& dependencies) {
    // The override is checked before the lists, so it applies even to an element outside them.
    if (IsOverride(guideNode->Element())) return FOverrideAdjustHandleValue;
    const TGuideRef guide = RefOf(guideNode);
    if (guide) {
        const TvxGuideFormula& formula = GuideFormula(guide);
        DependencyNames(formula, dependencies);
        return EvaluateChain(guide, guide.Name(), formula);
    }
    // An element outside the lists: its formula is parsed for this evaluation only.
    TvxGuideFormula formula;
    ParseFormula(guideNode->Element(), formula);
    DependencyNames(formula, dependencies);
    std::string_view name;
    // The name attribute, when present, is used only to reject a formula that refers to itself.
    const TMLNameId selfName = guideNode->Element().TryGetAttributeView("name", name) ? NameId(name) : NoName;
    return EvaluateChain({}, selfName, formula);
}

bool TvxShapeDrawingML::TryGetGuideValue(const std::string& name, TCacheDependencyList& dependencies,
                                         float& value, const IXMLNodePtr& currentNode) {
    // Built-in names are tried first, so here a guide named like a built-in one is never reached.
    if (TryGetBuiltInGuide(name, value)) return true;
    const TGuideRef guide = FindGuide(NameId(name), RefOf(currentNode), false);
    if (!guide) return false;
    if (IsOverride(guide.Node())) {
        value = FOverrideAdjustHandleValue;
        return true;
    }
    const TvxGuideFormula& formula = GuideFormula(guide);
    DependencyNames(formula, dependencies);
    value = EvaluateChain(guide, guide.Name(), formula);
    return true;
}

float TvxShapeDrawingML::GetGuideValue(const std::string& name, TCacheDependencyList& dependencies,
                                       const IXMLNodePtr& currentNode) {
    float value = 0;
    if (!TryGetGuideValue(name, dependencies, value, currentNode))
        throw EvxDrawingMLValException(Format("Guide \"%s\" not found", name.c_str()));
    return value;
}

TvxShapeDrawingML::TGuideRef TvxShapeDrawingML::RefOf(const IXMLNodePtr& node) {
    if (!node) return {};
    // Adjust values are searched before guides, and the first call on each list builds its element
    // index.
    const int64_t value = FAdjustValues.PositionOf(node->Identity());
    if (value != TvxGuideList::NoPosition) return {&FAdjustValues, value};
    const int64_t guide = FGuides.PositionOf(node->Identity());
    if (guide != TvxGuideList::NoPosition) return {&FGuides, guide};
    return {};
}

IXMLNodePtr TvxShapeDrawingML::FindGuideNode(const std::string& name, const IXMLNodePtr& excludeNode,
                                             bool adjustValuesOnly) {
    const TGuideRef found = FindGuide(NameId(name), RefOf(excludeNode), adjustValuesOnly);
    return found ? found.Node().Handle() : nullptr;
}

TvxShapeDrawingML::TGuideRef TvxShapeDrawingML::FindGuide(TMLNameId name, TGuideRef excludeNode,
                                                          bool adjustValuesOnly) {
    const auto at = [](TvxGuideList& list, int64_t position) {
        return position == TvxGuideList::NoPosition ? TGuideRef{} : TGuideRef{&list, position};
    };
    // An adjust value sees the adjust values up to and including its own place, and no guides at
    // all.
    if (excludeNode.List == &FAdjustValues) // an adjust value sees the adjust values up to itself
        return at(FAdjustValues, FAdjustValues.FindLatest(name, excludeNode.Position));
    if (const TGuideRef found = at(FAdjustValues, FAdjustValues.FindLatest(name))) return found;
    if (adjustValuesOnly) return {};
    // A lookup from outside the guide list sees the latest guide of each name.
    if (excludeNode.List != &FGuides) return at(FGuides, FGuides.FindLatest(name));
    if (excludeNode.Position == 0) return {};
    // A guide at place 3 sees only guides at places 0 to 2, after all adjust values have been
    // tried; the guide at place 0 sees no guides.
    return at(FGuides, FGuides.FindLatest(name, excludeNode.Position - 1));
}

TMLNameId TvxShapeDrawingML::VisibleKey(TMLNameId name, TGuideRef from) {
    float number = 0;
    // Numbers, refused names, built-ins and hidden keys come back unchanged.
    if (KindOf(name, number) != TNameKind::Guide) return name;
    const TGuideRef found = FindGuide(name, from, false);
    return found ? found.Key() : name;
}

// The latest guide of a name keeps the name as its key, so that paths, handles and the cache's users
// that ask by name get its value; each guide before it gets a key of its own.
void TvxShapeDrawingML::KeyRedefinitions() {
    // Counts earlier elements per name, so that the n-th earlier element of a name always gets the
    // same hidden key from FHiddenKeys. For places 1, 4 and 6 of "g", place 1 gets the key of (g,
    // 0), place 4 that of (g, 1), and place 6 keeps "g".
    std::unordered_map<TMLNameId, size_t> earlier;
    const int64_t end = FGuides.EndPosition();
    for (int64_t position = 0; position < end; ++position) {
        // Removed entries are skipped and are not counted.
        if (!FGuides.NodeAt(position)) continue;
        const TMLNameId name = FGuides.NameAt(position);
        const size_t before = earlier[name]++;
        if (FGuides.IsLatestOfName(position)) continue;
        auto [key, added] = FHiddenKeys.try_emplace({name, before}, 0);
        if (added) {
            key->second = FCache->NewKeyOf(name);
            if (FNameKinds.size() <= key->second) FNameKinds.resize(key->second + 1, TNameKind::Unknown);
            // Marked Hidden so that KindOf resolves this key through the key index.
            FNameKinds[key->second] = TNameKind::Hidden;
        }
        FGuides.SetKey(position, key->second);
    }
    // Runs only after every key is set, because VisibleKey reads the keys of other elements.
    for (int64_t position = 0; position < end; ++position) {
        if (FGuides.NodeAt(position)) KeyArguments({&FGuides, position}, FGuides.FormulaAt(position));
    }
}

void TvxShapeDrawingML::KeyArguments(TGuideRef guide, TvxGuideFormula& formula) {
    if (!formula.Parsed) return;
    for (size_t i = 0; i < formula.ArgumentCount; ++i)
        formula.Arguments[i] = VisibleKey(NameId(FCache->NameOf(formula.Arguments[i])), guide);
}

bool TvxShapeDrawingML::TryGetBuiltInGuide(std::string_view name, float& value) {
    // The short and long sides are taken from the extent's width and height.
    const long double w = FEmuExtent.cx, h = FEmuExtent.cy, ss = std::min(w, h), ls = std::max(w, h);
    float divisor = 0;
    const int family = BuiltInFamily(name, divisor);
    if (family >= 0) {
        const long double side = family == 0 ? h : family == 1 ? w : ss;
        // With a width of 400, "wd4" gives 100; a divisor of 0 gives 0.
        value = divisor == 0 ? 0 : FiniteFloat(side / divisor, "Guide", name);
        if (const auto known = FFamilyNamesUsed.find(name); known == FFamilyNamesUsed.end())
            FFamilyNamesUsed.emplace(name);
        return true;
    }
    if (const int angle = BuiltInAngleIndex(name); angle >= 0) {
        value = static_cast<float>(BuiltInAngles[angle].second);
        return true;
    }
    // In the order of BuiltInSideNames.
    const long double sides[] = {h, h, w / 2, 0, ls, w, ss, 0, h / 2, w};
    if (const int side = BuiltInSideIndex(name); side >= 0) {
        value = static_cast<float>(sides[side]);
        return true;
    }
    return false;
}

bool TvxShapeDrawingML::GuideValueExists(const std::string& guideName, float* val) {
    // Dependencies are discarded, and a null current node means no element's visibility limits the
    // lookup.
    TCacheDependencyList scratch;
    float value = 0;
    if (!TryGetGuideValue(guideName, scratch, value, nullptr)) return false;
    if (val) *val = value;
    return true;
}

TvxShapeRenderHandleStyle TvxShapeDrawingML::GetHandleAdjustStyle(const IXMLNodePtr& handleNode) {
    if (!handleNode) return srhsInvalid;
    const auto axis = [&](const char* ref, const char* max, const char* min) {
        // An axis counts only when the handle has its guide reference and at least one bound.
        return handleNode->HasAttribute(ref) &&
               (handleNode->HasAttribute(max) || handleNode->HasAttribute(min));
    };
    const bool r = axis("gdRefR", "maxR", "minR"), a = axis("gdRefAng", "maxAng", "minAng");
    const bool x = axis("gdRefX", "maxX", "minX"), y = axis("gdRefY", "maxY", "minY");
    // Polar axes take precedence over x and y.
    if (r && a) return srhsRA;
    if (r) return srhsR;
    if (a) return srhsA;
    if (x && y) return srhsXY;
    if (x) return srhsX;
    return y ? srhsY : srhsInvalid;
}

void TvxShapeDrawingML::GetHandlePos(const IXMLNodePtr& handleNode, std::string& x, std::string& y) {
    ReadHandlePos(handleNode, x, y);
}

} // namespace vx
