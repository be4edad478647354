#pragma once
// Hue, luminance and saturation on the 240 scale (channels 0 to 255); achromatic colours get hue 160.

namespace vx {

inline constexpr int HLSMAX = 240;
inline constexpr int RGBMAX = 255;

void RGBToHLS(int r, int g, int b, int& h, int& l, int& s);
void HLSToRGB(int h, int l, int s, int& r, int& g, int& b);

} // namespace vx
