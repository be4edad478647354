/*
 * Implements the small helpers declared beside it. These are aspect fitting with a rounded ratio
 * comparison and saturated integer edges, a per-channel blend on packed 32-bit colours, and the
 * colour-conversion hook, installed and removed through SetColorConversionProc.
 */
#include "graphics/VX.Graphics.h"

#include "foundation/VX.FPUFix.h"
#include "graphics/VX.PixelFormats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

double SafeDivide(double a, double b) {
    return b == 0 ? 0 : a / b;
}

namespace {

int RoundHalfEven(double value) {
    const double rounded = std::nearbyint(value);
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

int SaturatedAdd(int a, int b) {
    return int(std::clamp(int64_t(a) + b, int64_t(std::numeric_limits<int>::min()),
                          int64_t(std::numeric_limits<int>::max())));
}

} // namespace

void AspectFitRect(tk::TRect& rect, int boxWidth, int boxHeight, int contentWidth, int contentHeight,
                   bool keepOrigin, int digits) {
    const double boxRatio = SafeDivide(boxWidth, boxHeight);
    const double contentRatio = SafeDivide(contentWidth, contentHeight);
    double w = boxWidth, h = boxHeight;
    // digits is clamped to 0..15 and negated for RoundToDigits, so digits 2 passes -2.
    const auto places = int8_t(-std::clamp(digits, 0, 15));
    if (RoundToDigits(places, boxRatio) != RoundToDigits(places, contentRatio)) {
        // Products in 64 bits: box width times content height overflows 32.
        if (int64_t(boxWidth) * contentHeight > int64_t(boxHeight) * contentWidth)
            w = boxHeight * contentRatio;
        else
            h = contentRatio == 0 ? 0 : boxWidth / contentRatio;
    }
    if (!keepOrigin) rect.Left = rect.Top = 0;
    rect.Left = SaturatedAdd(rect.Left, RoundHalfEven((boxWidth - w) / 2));
    rect.Top = SaturatedAdd(rect.Top, RoundHalfEven((boxHeight - h) / 2));
    rect.Right = SaturatedAdd(rect.Left, RoundHalfEven(w));
    rect.Bottom = SaturatedAdd(rect.Top, RoundHalfEven(h));
}

tk::TAlphaColor BlendColors(tk::TAlphaColor c1, tk::TAlphaColor c2, uint8_t weight) {
    tk::TAlphaColor result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((c1 >> shift) & 0xFF), b = int((c2 >> shift) & 0xFF);
        const int channel = a + (((b - a) * weight) >> 8); // >> rounds down, also below zero
        result |= tk::TAlphaColor(channel & 0xFF) << shift;
    }
    return result;
}

tk::TAlphaColor BlendColors(tk::TAlphaColor c1, tk::TAlphaColor c2, float weight) {
    const float share = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
    // Share 1 gives weight 0, that is c1; share 0 gives weight 255, which leaves 1/256 of c1 in
    // each channel.
    return BlendColors(c1, c2, uint8_t(255 - int(share * 255)));
}

tk::TAlphaColor ColorConversionHook(tk::TAlphaColor color) {
    if (color == 0) return 0x1FFFFFFF;
    if (color == 1) return 0x20000000;
    return SwapRedBlue(color);
}

void InitializeGraphics() {
    SetColorConversionProc(ColorConversionHook);
}

void FinalizeGraphics() {
    SetColorConversionProc(SwapRedBlue);
}

} // namespace vx
