#pragma once
// Numeric helpers with fixed rounding rules, and where the running program lives.

#include <cstdint>
#include <string>

namespace vx {

// Rounds to a multiple of 10^digits (digits -2 keeps two decimals), halves away from zero.
double RoundToDigits(int8_t digits, double value);
// a * b / c in floating point, rounded to the nearest integer with halves to even; -1 when c is 0.
int32_t MulDivFloat(int32_t a, int32_t b, int32_t c);
// Whether value lies in the closed range between the bounds, given in either order.
bool IsBetween(double value, float bound1, float bound2);

// Full path of the running executable; "" when the system does not tell.
std::string GetAppFileName();
// The executable's folder with a trailing "/".
std::string GetAppFolder();

} // namespace vx
