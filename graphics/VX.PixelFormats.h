#pragma once
// One pixel of any of the toolkit's pixel formats to and from a colour, and the colour-conversion hook.
// The toolkit's bitmaps are BGRA only, so these live beside the code that handles other layouts.

#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Graphics.h"

#include <cstdint>

namespace vx {

// Bytes of the widest pixel (RGBA32F).
inline constexpr int MaxPixelBytes = 16;

// Writes the colour into the pixel's bytes (as many as the format has; a 3-byte format also fills a
// fourth byte with 255). Colour channels are taken as they are: premultiply first where the layout
// wants premultiplied values.
void AlphaColorToPixel(tk::TAlphaColor color, void* pixel, tk::TPixelFormat format);
// Reads one pixel of the format as a colour; None answers 0.
tk::TAlphaColor PixelToAlphaColor(const void* pixel, tk::TPixelFormat format);

// The toolkit's premultiplication: alpha 0 gives 0, alpha 255 keeps the colour, otherwise each colour
// channel times alpha / 255, the fraction dropped.
tk::TAlphaColor PremultiplyAlpha(tk::TAlphaColor color);

// A colour conversion the platform layer may apply to colours it hands out; by default red and blue
// exchanged.
using TColorConversionProc = tk::TAlphaColor (*)(tk::TAlphaColor);
tk::TAlphaColor SwapRedBlue(tk::TAlphaColor color);
void SetColorConversionProc(TColorConversionProc proc);
TColorConversionProc GetColorConversionProc();

} // namespace vx
