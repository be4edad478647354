/*
 * Holds the shared conversions and parsers of the DrawingML engine: EMU and pixel units, angle
 * units, tolerant comparison of coordinates, and the single reading of numbers, integers and
 * Booleans from attribute text, where the float and integer readers both rely on
 * ParseDrawingMLDouble. The XML helpers copy element trees without recursion, copy path
 * attributes, find path commands and the pen-edit state, and compute the strongest fill of a
 * subtree, expanding a prstGeom through its shape's preset at most one level deep.
 */
#include "shapes/VX.Shape.DrawingML.Utils.h"

#include "shapes/VX.Shape.DrawingML.PaintStyle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace vx {

float EmuToPixels(float emu) {
    // 914400 EMU and 96 pixels each make an inch, so 914400 EMU is 96 px and 12700 EMU is about
    // 1.333 px; the product is taken in long double before narrowing to float.
    return static_cast<float>(static_cast<long double>(emu) * 96 / 914400);
}

float PixelsToEmu(float pixels) {
    return static_cast<float>(static_cast<long double>(pixels) * 914400 / 96);
}

double AngleToRadians(double angle) {
    // Angles count 60000ths of a degree: 5400000 is 90 degrees, pi/2 radians.
    return (angle / 60000) * std::numbers::pi / 180;
}

double RadiansToAngle(double radians) {
    return radians * 180 / std::numbers::pi * 60000;
}

bool SameShapeValue(float a, float b) {
    // The bound is relative: for 1000 and 1000.001 it is 0.00125, so they match. It is 0 only when
    // both are 0 or the product underflows, and then the fixed floor is used.
    float bound = 1.25e-6f * std::max(std::fabs(a), std::fabs(b));
    if (bound == 0) bound = 6.25e-37f;
    return std::fabs(a - b) <= bound;
}

bool SameShapePoint(const tk::TPointF& a, const tk::TPointF& b) {
    return SameShapeValue(a.X, b.X) && SameShapeValue(a.Y, b.Y);
}

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsNonFiniteWord(std::string_view text) {
    // Nearly every text starts with a digit or a guide's name; only these letters begin the words.
    const char first = text.empty() ? '\0' : text.front();
    // Only texts starting with n or i can be nan, inf or infinity, so most texts skip the
    // comparisons.
    if (first != 'n' && first != 'N' && first != 'i' && first != 'I') return false;
    return EqualsIgnoringCase(text, "nan") || EqualsIgnoringCase(text, "inf") ||
           EqualsIgnoringCase(text, "infinity");
}

// Digits with at most one point inside or in front and no exponent, 15 digits at most: the digits' integer
// and the power of ten are exact doubles, so their quotient is rounded once, to what from_chars answers.
// False for anything else (from_chars decides then).
bool TryPlainDecimal(std::string_view body, double& value) {
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t digits = 0;
    int count = 0, fraction = 0;
    bool point = false;
    for (const char c : body) {
        if (c >= '0' && c <= '9') {
            // Fifteen digits stay below 2^53, so the integer is exact; leading zeros count too.
            if (++count > 15) return false;
            digits = digits * 10 + uint64_t(c - '0');
            // Adding the flag counts the digits after the point, which index the power of ten.
            fraction += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // No digit at all, or a trailing point as in "5.", is left to from_chars.
    if (count == 0 || (point && fraction == 0)) return false;
    // For "12.25": digits 1225, fraction 2, so 1225 / 100 = 12.25.
    value = double(digits) / PowersOfTen[fraction];
    return true;
}

// The number a text holds, as ParseDrawingMLNumber reads it, before it is narrowed to a float.
TvxNumberText ParseDrawingMLDouble(std::string_view text, double& value) {
    std::string_view body = text;
    // Only one sign is taken: "+-5" leaves "-5", which fails the digit test below.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    // Names start with a letter: most are told apart by it alone.
    if (StartsAsName(body)) return TvxNumberText::NotANumber;
    // "ninety" is no such word and falls through to NotANumber below, while "-inf" is refused.
    if (IsNonFiniteWord(body)) return TvxNumberText::Refused;
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.'))
        return TvxNumberText::NotANumber;
    // Without this test from_chars would stop after the 0 of "0x1A" and the text would count as a
    // name rather than be refused.
    if (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
        return TvxNumberText::Refused;
    double parsed = 0;
    if (!TryPlainDecimal(body, parsed)) {
        const auto [end, error] =
            std::from_chars(body.data(), body.data() + body.size(), parsed, std::chars_format::general);
        // "1e400" overflows a double and is refused, not treated as a name.
        if (error == std::errc::result_out_of_range) return TvxNumberText::Refused;
        // Trailing text as in "5px" makes the whole text no number.
        if (error != std::errc() || end != body.data() + body.size()) return TvxNumberText::NotANumber;
    }
    if (!std::isfinite(parsed)) return TvxNumberText::Refused;
    // The sign comes from the original text, so "-0" gives negative zero.
    value = text.front() == '-' ? -parsed : parsed;
    return TvxNumberText::Number;
}

// An optional sign and at most 18 digits, read as an integer (no float between).
bool TryPlainInteger(std::string_view text, int64_t& value) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (negative || digits.front() == '+')) digits.remove_prefix(1);
    // Eighteen digits stay below 2^63, so the from_chars below cannot fail; longer texts take the
    // double route.
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int64_t magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    value = negative ? -magnitude : magnitude;
    return true;
}

[[noreturn]] void RaiseNotANumber(std::string_view text, const char* what) {
    // %.*s because the view need not end with a null character.
    throw EvxDrawingMLValException(Format("\"%.*s\" is not a valid %s", int(text.size()), text.data(), what));
}

} // namespace

TvxNumberText ParseDrawingMLNumber(std::string_view text, float& value) {
    // Parsed as double so that overflow of the float is seen, not rounded away.
    double parsed = 0;
    const TvxNumberText kind = ParseDrawingMLDouble(text, parsed);
    if (kind != TvxNumberText::Number) return kind;
    // The double is checked before narrowing: "1e39" is refused rather than turned into infinity.
    if (std::fabs(parsed) > std::numeric_limits<float>::max()) return TvxNumberText::Refused;
    value = static_cast<float>(parsed);
    return TvxNumberText::Number;
}

float DrawingMLStrToFloat(std::string_view text) {
    float value = 0;
    // Names and refused texts raise alike.
    if (ParseDrawingMLNumber(text, value) != TvxNumberText::Number) RaiseNotANumber(text, "number");
    return value;
}

int32_t DrawingMLStrToInt(std::string_view text) {
    int64_t whole = 0;
    if (!TryPlainInteger(text, whole)) {
        // Another form of a number ("5.0", "1e3"): a double holds every 32-bit value exactly.
        double number = 0;
        if (ParseDrawingMLDouble(text, number) != TvxNumberText::Number) RaiseNotANumber(text, "number");
        // Fractions and magnitudes from 2^62 up become INT64_MAX so the range test raises; the
        // 2^62 limit keeps the cast defined. "1e3" gives 1000, "2.5" raises.
        whole = number == std::trunc(number) && std::fabs(number) < 0x1p62 ? static_cast<int64_t>(number)
                                                                           : INT64_MAX;
    }
    // "3000000000" passes the integer reading but fails here.
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
        RaiseNotANumber(text, "integer value");
    return static_cast<int32_t>(whole);
}

bool DrawingMLStrToBool(std::string_view text) {
    return text == "1" || EqualsIgnoringCase(text, "true");
}

std::string DrawingMLFloatToStr(float value) {
    char buffer[32];
    // to_chars without a format gives the shortest text that reads back exactly, in scientific
    // form when that is shorter (1e+20); 32 characters are ample for a float.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

int32_t RoundToInt32(long double value) {
    if (std::isnan(value)) return 0;
    const long double rounded = std::nearbyint(value);
    // Clamping happens on the long double, before the cast, since converting an out-of-range value
    // to int32_t is undefined; 3e9 gives INT32_MAX.
    if (rounded <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (rounded >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

namespace {

bool IsNamespaceDeclaration(std::string_view name) {
    // "xmlnsfoo" is no declaration; only the bare name or the xmlns: prefix is.
    return name == "xmlns" || name.substr(0, 6) == "xmlns:";
}

// A kept attribute with a prefix keeps its namespace: the declaration in scope at the source is made
// on the copy when the target does not see the same one.
void KeepAttributeNamespace(const IXMLNodePtr& target, const IXMLNodePtr& source, std::string_view name) {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view prefix = name.substr(0, colon);
    if (prefix == "xml") return; // bound by XML itself
    std::string sourceURI, targetURI;
    if (!source->TryGetNamespaceURI(prefix, sourceURI)) return;
    // No declaration is added when the target already resolves the prefix to the same URI, so
    // copies do not pile up redundant declarations.
    if (target->TryGetNamespaceURI(prefix, targetURI) && targetURI == sourceURI) return;
    target->DeclareNamespace(prefix, sourceURI);
}

void CopyAttributes(const IXMLNodePtr& target, const IXMLNodePtr& source, bool copyNamespaceDecls) {
    const std::vector<TvxXMLAttribute> attributes = source->Attributes();
    for (const TvxXMLAttribute& attribute : attributes) {
        if (copyNamespaceDecls || !IsNamespaceDeclaration(attribute.Name))
            target->SetAttribute(attribute.Name, attribute.Value);
    }
    // This pass runs after all attributes are set, so declarations copied in the first pass are
    // already visible to the target's lookup.
    for (const TvxXMLAttribute& attribute : attributes) {
        if (!IsNamespaceDeclaration(attribute.Name)) KeepAttributeNamespace(target, source, attribute.Name);
    }
}

} // namespace

void CopyXMLNode(const IXMLNodePtr& dest, const IXMLNodePtr& source, bool copyNamespaceDecls) {
    // Pairs of (source element, target parent) still to copy; children are pushed in reverse so that
    // they are copied in order.
    std::vector<std::pair<IXMLNodePtr, IXMLNodePtr>> pending{{source, dest}};
    while (!pending.empty()) {
        auto [from, parent] = std::move(pending.back());
        pending.pop_back();
        // An element named xml adds no element: its attributes and children land on the current
        // parent.
        IXMLNodePtr target = from->HasLocalName("xml") ? parent : parent->AppendChild(from->LocalName());
        CopyAttributes(target, from, copyNamespaceDecls);
        std::vector<IXMLNodePtr> children = from->Children();
        // Pushed last to first, the first child is popped first, keeping document order.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(std::move(*child), target);
    }
}

void CopyPathAttributes(const IXMLNodePtr& source, const IXMLNodePtr& dest, bool includeSize) {
    std::vector<const char*> names{"fill", "stroke"};
    if (includeSize) {
        names.push_back("w");
        names.push_back("h");
    }
    names.push_back("penEdit");
    std::string value;
    for (const char* name : names) {
        if (source->TryGetAttribute(name, value)) dest->SetAttribute(name, value);
    }
}

bool IsInPenEditPath(const IXMLNodePtr& node) {
    // Only the nearest path decides; an outer path's flag is never read.
    for (IXMLNodePtr n = node; n; n = n->Parent()) {
        if (n->HasLocalName("path")) {
            std::string value;
            return n->TryGetAttribute("penEdit", value) && DrawingMLStrToBool(value);
        }
    }
    return false;
}

bool IsPenEditPathEnd(const IXMLNodePtr& node) {
    IXMLNodePtr parent = node ? node->Parent() : nullptr;
    if (!parent || !DrawingMLStrToBool(parent->GetAttribute("penEdit"))) return false;
    // Identity, not equality, of nodes; non-command children after the last command do not count.
    return node->IsSameNode(GetLastPathCommand(parent));
}

bool IsPathCommandName(std::string_view localName) {
    return localName == "arcTo" || localName == "cubicBezTo" || localName == "quadBezTo" ||
           localName == "moveTo" || localName == "lnTo" || localName == "close";
}

IXMLNodePtr GetLastPathCommand(const IXMLNodePtr& pathNode) {
    for (IXMLNodePtr n = pathNode->LastChild(); n; n = n->PreviousSibling()) {
        if (IsPathCommandName(n->LocalName())) return n;
    }
    return nullptr;
}

void ReadHandlePos(const IXMLNodePtr& handleNode, std::string& x, std::string& y) {
    IXMLNodePtr pos = handleNode->ChildByLocalName("pos");
    if (!pos) throw EvxDrawingMLException("Invalid adjustment handle node: no pos child node found");
    if (!pos->TryGetAttribute("x", x) || !pos->TryGetAttribute("y", y))
        throw EvxDrawingMLException("Invalid adjustment handle node: pos element does not define x and y");
}

TvxShapePaintFillStyle GetMaxFillStyle(const std::shared_ptr<IvxShapeDrawingMLSupport>& shape,
                                       const IXMLNodePtr& node) {
    // spfsClear is the starting floor; std::max relies on the enum's order ranking the fill
    // styles.
    TvxShapePaintFillStyle result = spfsClear;
    // Elements still to look at, each with the shape it may expand a preset with.
    std::vector<std::pair<IXMLNodePtr, bool>> pending{{node, shape != nullptr}};
    while (!pending.empty()) {
        auto [n, withShape] = std::move(pending.back());
        pending.pop_back();
        if (!n) continue;
        if (n->HasLocalName("path")) {
            // A path without fill counts as "norm"; "none" adds nothing.
            std::string fill = "norm";
            n->TryGetAttribute("fill", fill);
            if (fill != "none") result = std::max(result, FillStyleFromString(fill));
        } else if (n->HasLocalName("prstGeom")) {
            // A null preset node is pushed and skipped when popped.
            if (withShape) pending.emplace_back(shape->GetDrawingML()->GetPresetGeomNode(), false);
        } else {
            for (IXMLNodePtr& child : n->Children())
                pending.emplace_back(std::move(child), withShape);
        }
    }
    return result;
}

} // namespace vx
