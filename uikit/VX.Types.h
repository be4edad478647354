#pragma once
// Rounding a float rectangle to an integer one: the top-left point and the size each rounded with
// the same rule, the right and bottom following from them.

#include "toolkit/FMX.Geometry.h"

namespace vx {

tk::TRect Ceiling(const tk::TRectF& r);
tk::TRect Truncate(const tk::TRectF& r);
tk::TRect Round(const tk::TRectF& r);
tk::TRect Floor(const tk::TRectF& r);
// Left, top, width and height each within epsilon of r's.
bool EqualsTo(const tk::TRectF& a, const tk::TRect& r, float epsilon);

} // namespace vx
