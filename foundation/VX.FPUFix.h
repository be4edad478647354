#pragma once
// Numeric helpers with fixed rounding rules, and where the running program lives.

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vx {

// Rounds to a multiple of 10^digits (digits -2 keeps two decimals), halves away from zero.
double RoundToDigits(int8_t digits, double value);
// a * b / c in floating point, rounded to the nearest integer with halves to even; -1 when c is 0.
int32_t MulDivFloat(int32_t a, int32_t b, int32_t c);
// Whether value lies in the closed range between the bounds, given in either order.
bool IsBetween(double value, float bound1, float bound2);

// Full path of the running executable; "" when the system does not tell.
std::string GetAppFileName();
// The executable's folder with a trailing "/"; "" when its path is not known.
std::string GetAppFolder();

// How the executable's link is read (readlink); a test replaces it to play a system that does not
// tell. Null restores the system's.
using TReadLinkFunction = ssize_t (*)(const char* path, char* buffer, size_t size);
void SetReadLinkFunction(TReadLinkFunction function);

} // namespace vx
