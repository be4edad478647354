/*
 * Converts colours to and from text and blends two colours channel by channel. Names are looked up
 * in one table in both directions, so a colour equal to an entry is written by name and read back
 * from it. Any other colour is written as "x" plus eight hex digits, which StringToAlphaColor
 * accepts again.
 */
#include "toolkit/FMX.Colors.h"

#include "runtime/Utf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tk {

namespace {

struct TNamedColor {
    const char* Name;
    TAlphaColor Color;
};

// The first entry with a matching value names the colour. TAlphaColors::Alpha equals Black and is
// not listed, so it prints as "Black".
constexpr TNamedColor NamedColors[] = {
    {"Null", TAlphaColors::Null},
    {"Black", TAlphaColors::Black},
    {"White", TAlphaColors::White},
    {"Red", TAlphaColors::Red},
    {"Lime", TAlphaColors::Lime},
    {"Green", TAlphaColors::Green},
    {"Blue", TAlphaColors::Blue},
    {"Yellow", TAlphaColors::Yellow},
    {"Gray", TAlphaColors::Gray},
    {"Silver", TAlphaColors::Silver},
    {"Gainsboro", TAlphaColors::Gainsboro},
    {"Whitesmoke", TAlphaColors::Whitesmoke},
    {"Darkgray", TAlphaColors::Darkgray},
    {"Lightgray", TAlphaColors::Lightgray},
    {"Orange", TAlphaColors::Orange},
    {"Navy", TAlphaColors::Navy},
    {"Teal", TAlphaColors::Teal},
    {"Purple", TAlphaColors::Purple},
    {"Maroon", TAlphaColors::Maroon},
    {"Olive", TAlphaColors::Olive},
    {"Aqua", TAlphaColors::Aqua},
    {"Fuchsia", TAlphaColors::Fuchsia},
    {"Dodgerblue", TAlphaColors::Dodgerblue},
    {"Cornflowerblue", TAlphaColors::Cornflowerblue},
    {"Skyblue", TAlphaColors::Skyblue},
    {"Steelblue", TAlphaColors::Steelblue},
};

// Takes one to eight hex digits, so the value always fits 32 bits. Fewer digits fill from the low
// end: "FF" gives 0x000000FF, a fully transparent blue.
std::optional<TAlphaColor> ParseHex(const std::string& digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    return TAlphaColor(std::strtoul(digits.c_str(), nullptr, 16));
}

} // namespace

TAlphaColor InterpolateColor(TAlphaColor start, TAlphaColor stop, float t) {
    // Each channel is blended on its own, rounded, and clamped so that a t outside 0..1 cannot
    // wrap. Example: red from 0 to 255 at t = 0.5 gives 127.5, which rounds to 128.
    auto mix = [t](int a, int b) { return uint8_t(std::clamp(int(std::lround(a + (b - a) * t)), 0, 255)); };
    return MakeColor(mix(RedOf(start), RedOf(stop)), mix(GreenOf(start), GreenOf(stop)),
                     mix(BlueOf(start), BlueOf(stop)), mix(AlphaOf(start), AlphaOf(stop)));
}

std::optional<TAlphaColor> StringToAlphaColor(const std::string& text) {
    const std::string s = vx::Trim(text);
    if (s.empty()) return std::nullopt;
    // A leading x, # or $ selects hex, and the rest must be pure hex digits, so "#" alone yields
    // nullopt.
    if (s[0] == 'x' || s[0] == '#' || s[0] == '$') return ParseHex(s.substr(1));
    std::string name = s;
    // A "cla" prefix in any case is dropped before the case-insensitive name match. The decimal
    // test below still runs on the whole trimmed text.
    if (vx::AsciiLower(name.substr(0, 3)) == "cla") name = name.substr(3);
    for (const TNamedColor& named : NamedColors)
        if (vx::SameTextAscii(name, named.Name)) return named.Color;
    if (std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
        return TAlphaColor(std::strtoul(s.c_str(), nullptr, 10));
    return std::nullopt;
}

std::string AlphaColorToString(TAlphaColor color) {
    for (const TNamedColor& named : NamedColors)
        if (named.Color == color) return named.Name;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "x%08X", color);
    return buffer;
}

} // namespace tk
