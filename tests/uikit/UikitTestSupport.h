#pragma once
// SVG documents and pixel probes shared by the kit's picture tests.

#include "toolkit/FMX.Graphics.h"

#include <string>

namespace vx::test {

// A 20 x 10 view box: red on the left half, blue on the right; extra attributes go into the root.
inline std::string RedBlueSVG(const std::string& rootAttributes = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 10\" " + rootAttributes +
           "><g id=\"left\"><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></g>"
           "<g id=\"right\"><rect x=\"10\" width=\"10\" height=\"10\" fill=\"#0000ff\"/></g></svg>";
}

inline constexpr tk::TAlphaColor Red = 0xFFFF0000;
inline constexpr tk::TAlphaColor Blue = 0xFF0000FF;
inline constexpr tk::TAlphaColor Clear = 0x00000000;

inline bool AllTransparent(const tk::TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) >> 24) return false;
    return true;
}

} // namespace vx::test
