/*
 * Converts between RGB channels and hue, luminance and saturation on the HLSMAX scale. It computes
 * in doubles and rounds integer-style by hand, adding half the divisor before truncating. RGBToHLS
 * takes luminance from the channel extremes, saturation from their spread and hue from which
 * channel is largest. HLSToRGB rebuilds the magnitudes m1 and m2 and reads each channel from
 * HueToRGB at a hue shifted by a third of the circle.
 */
#include "shapes/VX.ColorHLS.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr int UndefinedHue = HLSMAX * 2 / 3;

// Channels are stored unclamped, so a quotient may be out of range or its divisor zero: such a
// quotient counts as 0 and the result is clamped to the int range before conversion.
int TruncatedQuotient(double numerator, double denominator) {
    if (denominator == 0) return 0;
    return int(std::clamp(std::trunc(numerator / denominator), -2147483648.0, 2147483647.0));
}

// To the nearest integer, ties to even.
int Rounded(double value) {
    return int(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

int ChannelFromScaled(double value) {
    return value > RGBMAX ? RGBMAX : Rounded(value);
}

double HueToRGB(double m1, double m2, double hue) {
    if (hue < 0) hue += HLSMAX;
    if (hue > HLSMAX) hue -= HLSMAX;
    double value = m1;
    if (hue < HLSMAX / 6.0)
        value = m1 + ((m2 - m1) * hue + HLSMAX / 12.0) / (HLSMAX / 6.0);
    else if (hue < HLSMAX / 2.0)
        value = m2;
    else if (hue < HLSMAX * 2 / 3.0)
        value = m1 + ((m2 - m1) * (HLSMAX * 2 / 3.0 - hue) + HLSMAX / 12.0) / (HLSMAX / 6.0);
    return Rounded(value);
}

} // namespace

void RGBToHLS(int r, int g, int b, int& h, int& l, int& s) {
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    // White gives (510 * 240 + 255) / 510 = 240.5, truncated to 240; black gives 255 / 510,
    // truncated to 0.
    l = TruncatedQuotient((maxC + minC) * HLSMAX + RGBMAX, 2.0 * RGBMAX);
    if (maxC == minC) {
        h = UndefinedHue;
        s = 0;
        return;
    }
    const double range = maxC - minC;
    if (l <= HLSMAX / 2)
        s = TruncatedQuotient(range * HLSMAX + (maxC + minC) / 2, maxC + minC);
    else
        s = TruncatedQuotient(range * HLSMAX + (2.0 * RGBMAX - maxC - minC) / 2, 2.0 * RGBMAX - maxC - minC);
    auto delta = [&](int c) { return TruncatedQuotient((maxC - c) * (HLSMAX / 6) + range / 2, range); };
    const double rDelta = delta(r), gDelta = delta(g), bDelta = delta(b);
    double hue;
    // The largest channel picks the sector: red near 0, green near HLSMAX / 3, blue near 2 *
    // HLSMAX / 3; the deltas place the hue within it.
    if (r == maxC)
        hue = bDelta - gDelta;
    else if (g == maxC)
        hue = HLSMAX / 3 + rDelta - bDelta;
    else
        hue = HLSMAX * 2 / 3 + gDelta - rDelta;
    if (hue < 0) hue += HLSMAX;
    if (hue > HLSMAX) hue -= HLSMAX;
    h = Rounded(hue);
}

void HLSToRGB(int h, int l, int s, int& r, int& g, int& b) {
    // Without saturation all three channels equal the scaled luminance: l = 120 gives 127.5,
    // rounded to even, 128.
    if (s == 0) {
        r = g = b = ChannelFromScaled(double(l) * RGBMAX / HLSMAX);
        return;
    }
    const double m2 = l <= HLSMAX / 2 ? (double(l) * (HLSMAX + s) + HLSMAX / 2) / HLSMAX
                                      : l + s - (double(l) * s + HLSMAX / 2) / HLSMAX;
    const double m1 = 2.0 * l - m2;
    auto channel = [&](double hue) {
        return ChannelFromScaled((HueToRGB(m1, m2, hue) * RGBMAX + HLSMAX / 2) / HLSMAX);
    };
    // Red leads green by a third of the circle and blue trails it; HueToRGB wraps the shifted hues
    // back into 0..HLSMAX.
    r = channel(double(h) + HLSMAX / 3);
    g = channel(h);
    b = channel(double(h) - HLSMAX / 3);
}

} // namespace vx
