/*
 * Converts float rectangles to integer ones with a chosen rounding rule, and compares a float
 * rectangle with an integer one within a tolerance.
 */
#include "uikit/VX.Types.h"

#include <cmath>

namespace vx {

using namespace tk;

namespace {

template <class F> TRect Rounded(const TRectF& r, F rule) {
    const int left = int(rule(r.Left)), top = int(rule(r.Top));
    // Right and bottom come from rounded position plus rounded size. With Round, Left 0.4 and
    // Width 10.4 give 0 and 10, not the rounded right edge 10.8 → 11.
    return TRect(left, top, left + int(rule(r.Width())), top + int(rule(r.Height())));
}

} // namespace

TRect Ceiling(const TRectF& r) {
    return Rounded(r, [](float v) { return std::ceil(v); });
}

TRect Truncate(const TRectF& r) {
    return Rounded(r, [](float v) { return std::trunc(v); });
}

TRect Round(const TRectF& r) {
    return Rounded(r, [](float v) { return std::round(v); });
}

TRect Floor(const TRectF& r) {
    return Rounded(r, [](float v) { return std::floor(v); });
}

bool EqualsTo(const TRectF& a, const TRect& r, float epsilon) {
    // Width and height are compared rather than right and bottom.
    auto near = [epsilon](float x, int y) { return std::fabs(x - float(y)) <= epsilon; };
    return near(a.Left, r.Left) && near(a.Top, r.Top) && near(a.Width(), r.Width()) &&
           near(a.Height(), r.Height());
}

} // namespace vx
