#pragma once
// Small graphics helpers: a division that tolerates zero, fitting content into a box by its aspect
// ratio, a channel-wise colour blend, and the colour-conversion hook installed at start.

#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"

#include <cstdint>

namespace vx {

// a / b, or 0 when b is 0.
double SafeDivide(double a, double b);

// Centres content of the given aspect ratio in a box, as large as fits. Ratios equal after rounding
// to `digits` decimals count as equal (the whole box). Without keepOrigin the box starts at (0, 0),
// else at rect's top-left corner.
void AspectFitRect(tk::TRect& rect, int boxWidth, int boxHeight, int contentWidth, int contentHeight,
                   bool keepOrigin, int digits);

// Each channel c1 + (c2 - c1) * weight / 256, rounded down: weight 0 gives c1.
tk::TAlphaColor BlendColors(tk::TAlphaColor c1, tk::TAlphaColor c2, uint8_t weight);
// The float weight (0 to 1) is the share of c1: 1 gives c1, 0 nearly c2.
tk::TAlphaColor BlendColors(tk::TAlphaColor c1, tk::TAlphaColor c2, float weight);

// Red and blue exchanged; 0 and 1, which would collide with the values of "no colour", map to
// $1FFFFFFF and $20000000.
tk::TAlphaColor ColorConversionHook(tk::TAlphaColor color);

// Installs ColorConversionHook as the colour-conversion procedure, and restores the plain exchange.
void InitializeGraphics();
void FinalizeGraphics();

} // namespace vx
