/*
 * Turns SVG and CSS transform lists into 2 by 2 linear maps and measures how far they can stretch
 * a length. Parse finds each name(...) call in order, Part turns it into a matrix using Arguments
 * for the numbers and Radians for angle units, and the pieces are multiplied so that the leftmost
 * call is applied to points last. Largest and Smallest then give the map's singular values, and
 * Finite checks the entries and the largest stretch.
 */
#include "graphics/VX.SVGStretch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace vx {

using namespace std::string_view_literals;

namespace {

// Coordinates beyond this are as far as it, as the cost counter reads them.
constexpr double FarValue = 1e18;

// The numbers between the parentheses, up to out's size; how many there were.
size_t Arguments(std::string_view text, double (&out)[6]) {
    size_t count = 0;
    // A number starts at a digit, dot or sign and runs through digits, dots and e/E, taking a sign
    // only right after e/E: "2,-0.5" gives 2 and -0.5, and "1e-3" stays one number.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == 'e' ||
                text[end] == 'E' ||
                ((text[end] == '-' || text[end] == '+') && (text[end - 1] == 'e' || text[end - 1] == 'E'))))
            ++end;
        const std::string number(text.substr(i, end - i));
        const double value = std::strtod(number.c_str(), nullptr);
        // Values that overflow strtod become FarValue, and all are clamped to ±1e18. Numbers past
        // the sixth are still counted but not stored.
        if (count < 6) out[count] = std::clamp(std::isfinite(value) ? value : FarValue, -FarValue, FarValue);
        ++count;
        i = end;
    }
    return count;
}

// An angle as CSS writes it; degrees without a unit.
double Radians(std::string_view arguments, double value) {
    // "grad" contains "rad", so it is excluded here. The unit is searched in the whole argument
    // text: 90deg, 0.25turn and 100grad all give pi/2.
    if (arguments.find("rad"sv) != std::string_view::npos &&
        arguments.find("grad"sv) == std::string_view::npos)
        return value;
    if (arguments.find("turn"sv) != std::string_view::npos) return value * 2 * std::numbers::pi;
    if (arguments.find("grad"sv) != std::string_view::npos) return value * std::numbers::pi / 200;
    return value * std::numbers::pi / 180;
}

TvxSVGStretch Part(std::string_view name, std::string_view arguments) {
    double a[6] = {};
    const size_t count = Arguments(arguments, a);
    if (count == 0) return {};
    // Only the first four numbers matter; e and f are translation. Fewer than four, an empty call
    // or an unknown name such as translate all give the identity.
    if (name == "matrix"sv) return count >= 4 ? TvxSVGStretch{a[0], a[1], a[2], a[3]} : TvxSVGStretch{};
    if (name == "scale"sv) return {a[0], 0, 0, count > 1 ? a[1] : a[0]};
    if (name == "scaleX"sv) return {a[0], 0, 0, 1};
    if (name == "scaleY"sv) return {1, 0, 0, a[0]};
    if (name == "rotate"sv) {
        const double angle = Radians(arguments, a[0]);
        return {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle)};
    }
    if (name == "skewX"sv) return {1, 0, std::tan(Radians(arguments, a[0])), 1};
    if (name == "skewY"sv) return {1, std::tan(Radians(arguments, a[0])), 0, 1};
    if (name == "skew"sv)
        return {1, count > 1 ? std::tan(Radians(arguments, a[1])) : 0, std::tan(Radians(arguments, a[0])), 1};
    return {};
}

} // namespace

TvxSVGStretch TvxSVGStretch::Parse(std::string_view text) {
    TvxSVGStretch result;
    // The name is the run of letters just before '('. The arguments run to the next ')', or to the
    // end if there is none.
    for (size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
        size_t nameStart = open;
        while (nameStart > 0 && std::isalpha(static_cast<unsigned char>(text[nameStart - 1])))
            --nameStart;
        const size_t close = text.find(')', open);
        const std::string_view arguments = text.substr(
            open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        // result stays on the left, so "scale(2) rotate(90)" rotates points first and then scales
        // them, as SVG applies a list.
        result = result * Part(text.substr(nameStart, open - nameStart), arguments);
        if (close == std::string_view::npos) break;
        // The next search starts after ')', so a '(' inside the arguments is not read as a new
        // call.
        open = close;
    }
    return result;
}

TvxSVGStretch TvxSVGStretch::operator*(const TvxSVGStretch& inner) const {
    return {A * inner.A + C * inner.B, B * inner.A + D * inner.B, A * inner.C + C * inner.D,
            B * inner.C + D * inner.D};
}

// The singular values of [A C; B D]: the roots of s^4 - (A^2 + B^2 + C^2 + D^2) s^2 + det^2.
double TvxSVGStretch::Largest() const {
    const double squares = A * A + B * B + C * C + D * D;
    const double determinant = A * D - B * C;
    // squares is s1² + s2² and the determinant is s1·s2, so root is s1² − s2², clamped at 0
    // against rounding. For scale(2, 0.5): squares is 4.25 and root is 3.75, giving sqrt(4) = 2.
    const double root = std::sqrt(std::max(0.0, squares * squares - 4 * determinant * determinant));
    return std::sqrt((squares + root) / 2);
}

double TvxSVGStretch::Smallest() const {
    const double largest = Largest();
    // s1·s2 = |det|, so s2 = |det| / s1. The zero map gives 0 instead of dividing by zero.
    return largest > 0 ? std::fabs(A * D - B * C) / largest : 0;
}

bool TvxSVGStretch::Finite() const {
    // Largest squares the entries, so it can overflow to infinity even when all four entries are
    // finite.
    return std::isfinite(A) && std::isfinite(B) && std::isfinite(C) && std::isfinite(D) &&
           std::isfinite(Largest());
}

} // namespace vx
