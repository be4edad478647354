#pragma once
// Colours as 32-bit ARGB values (alpha in the top byte, not premultiplied) and the named colours.

#include <cstdint>
#include <optional>
#include <string>

namespace tk {

using TAlphaColor = uint32_t;

namespace TAlphaColors {
inline constexpr TAlphaColor Null = 0x00000000;
inline constexpr TAlphaColor Alpha = 0xFF000000;
inline constexpr TAlphaColor Black = 0xFF000000;
inline constexpr TAlphaColor White = 0xFFFFFFFF;
inline constexpr TAlphaColor Red = 0xFFFF0000;
inline constexpr TAlphaColor Lime = 0xFF00FF00;
inline constexpr TAlphaColor Green = 0xFF008000;
inline constexpr TAlphaColor Blue = 0xFF0000FF;
inline constexpr TAlphaColor Yellow = 0xFFFFFF00;
inline constexpr TAlphaColor Gray = 0xFF808080;
inline constexpr TAlphaColor Silver = 0xFFC0C0C0;
inline constexpr TAlphaColor Gainsboro = 0xFFDCDCDC;
inline constexpr TAlphaColor Whitesmoke = 0xFFF5F5F5;
inline constexpr TAlphaColor Darkgray = 0xFFA9A9A9;
inline constexpr TAlphaColor Lightgray = 0xFFD3D3D3;
inline constexpr TAlphaColor Orange = 0xFFFFA500;
inline constexpr TAlphaColor Navy = 0xFF000080;
inline constexpr TAlphaColor Teal = 0xFF008080;
inline constexpr TAlphaColor Purple = 0xFF800080;
inline constexpr TAlphaColor Maroon = 0xFF800000;
inline constexpr TAlphaColor Olive = 0xFF808000;
inline constexpr TAlphaColor Aqua = 0xFF00FFFF;
inline constexpr TAlphaColor Fuchsia = 0xFFFF00FF;
inline constexpr TAlphaColor Dodgerblue = 0xFF1E90FF;
inline constexpr TAlphaColor Cornflowerblue = 0xFF6495ED;
inline constexpr TAlphaColor Skyblue = 0xFF87CEEB;
inline constexpr TAlphaColor Steelblue = 0xFF4682B4;
} // namespace TAlphaColors

inline uint8_t AlphaOf(TAlphaColor c) {
    return uint8_t(c >> 24);
}
inline uint8_t RedOf(TAlphaColor c) {
    return uint8_t(c >> 16);
}
inline uint8_t GreenOf(TAlphaColor c) {
    return uint8_t(c >> 8);
}
inline uint8_t BlueOf(TAlphaColor c) {
    return uint8_t(c);
}
inline TAlphaColor MakeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (TAlphaColor(a) << 24) | (TAlphaColor(r) << 16) | (TAlphaColor(g) << 8) | b;
}

// Channel-wise linear interpolation from start (t = 0) to stop (t = 1).
TAlphaColor InterpolateColor(TAlphaColor start, TAlphaColor stop, float t);

// "Red", "claRed", "xFF102030", "#FF102030", "$FF102030" or a decimal number; nullopt otherwise.
std::optional<TAlphaColor> StringToAlphaColor(const std::string& text);
// The colour's name when it has one ("Red"), else "x" and eight hex digits.
std::string AlphaColorToString(TAlphaColor color);

} // namespace tk
