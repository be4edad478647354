/*
 * Packs a TAlphaColor into one pixel of each TPixelFormat and unpacks it again, scaling channels
 * between 8 bits and the format's width with rounding to the nearest step. Grey formats store a
 * weighted luminance. Half-float formats go through FloatToHalf and HalfToFloat, and float
 * channels are clamped back to bytes by UnitToByte. Store and Load copy through memcpy, so a pixel
 * pointer needs no particular alignment. A process-wide atomic holds the colour-conversion
 * procedure, SwapRedBlue unless another is set.
 */
#include "graphics/VX.PixelFormats.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace vx {

using tk::TAlphaColor;
using tk::TPixelFormat;

namespace {

uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) {
    // The weights 299, 587 and 114 add to 1000, so white gives (255000 + 500) / 1000 = 255; the
    // +500 rounds to nearest.
    return uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

uint16_t Widen16(uint8_t c) {
    // 257 maps 0..255 onto 0..65535 exactly: 255 gives 65535, 128 gives 32896.
    return uint16_t(c * 257);
}

uint8_t Narrow16(uint16_t c) {
    // Inverse of Widen16 with rounding: 32896 gives (32896 + 128) / 257 = 128.
    return uint8_t((c + 128) / 257);
}

// Channel of `bits` bits from 8 bits, and back, both rounding to the nearest step.
uint32_t ToBits(uint8_t c, int bits) {
    const uint32_t max = (1u << bits) - 1;
    // With 5 bits the maximum is 31, so 128 gives (128*31 + 127) / 255 = 16.
    return (c * max + 127) / 255;
}

uint8_t FromBits(uint32_t v, int bits) {
    const uint32_t max = (1u << bits) - 1;
    // Masks off higher bits, so callers pass a shifted word without masking it; 5-bit 16 gives
    // (16*255 + 15) / 31 = 132.
    return uint8_t(((v & max) * 255 + max / 2) / max);
}

uint16_t FloatToHalf(float f) {
    // Values here are colour channels in [0, 1]: no infinities or NaN, subnormals flushed to 0.
    const uint32_t x = std::bit_cast<uint32_t>(f);
    // Rebiases the exponent from float's 127 to half's 15; 1.0 has float exponent 127 and gets 15.
    const int exponent = int((x >> 23) & 0xFF) - 127 + 15;
    if (exponent <= 0) return 0;
    uint32_t mantissa = x & 0x7FFFFF;
    uint32_t half = (uint32_t(exponent) << 10) | (mantissa >> 13);
    // Tests the highest of the 13 dropped mantissa bits; a carry out of the mantissa runs into the
    // exponent, which still gives the next representable value.
    if (mantissa & 0x1000) ++half; // round half up
    return uint16_t(half);
}

float HalfToFloat(uint16_t h) {
    const uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    // Exponent 0 is subnormal: the mantissa times 2^-24.
    if (exponent == 0) return std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : INFINITY;
    // Adds the implicit leading 1 as 0x400 and scales by 2^(e-15-10): 0x3C00 gives 1024 * 2^-10 =
    // 1.
    return std::ldexp(float(mantissa | 0x400), int(exponent) - 25);
}

uint8_t UnitToByte(float f) {
    if (!(f > 0)) return 0; // NaN included
    if (f >= 1) return 255;
    // 0.5 gives lround(127.5) = 128.
    return uint8_t(std::lround(f * 255));
}

template <typename T> void Store(void* pixel, const T* values, int count) {
    std::memcpy(pixel, values, sizeof(T) * count);
}

template <typename T> void Store(void* pixel, std::initializer_list<T> values) {
    Store(pixel, values.begin(), int(values.size()));
}

template <typename T> T Load(const void* pixel, int index) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(pixel) + index * sizeof(T), sizeof(T));
    return value;
}

void StoreHalves(void* pixel, const uint8_t* channels, int count) {
    uint16_t halves[4];
    for (int i = 0; i < count; ++i)
        halves[i] = FloatToHalf(channels[i] / 255.0f);
    Store(pixel, halves, count);
}

void StoreFloats(void* pixel, const uint8_t* channels, int count) {
    float floats[4];
    for (int i = 0; i < count; ++i)
        floats[i] = channels[i] / 255.0f;
    Store(pixel, floats, count);
}

// Starts as SwapRedBlue; the atomic lets the procedure be read and replaced from different threads
// without tearing.
std::atomic<TColorConversionProc> gColorConversion{SwapRedBlue};

} // namespace

void AlphaColorToPixel(TAlphaColor color, void* pixel, TPixelFormat format) {
    const uint8_t a = tk::AlphaOf(color), r = tk::RedOf(color), g = tk::GreenOf(color), b = tk::BlueOf(color);
    auto* out = static_cast<uint8_t*>(pixel);
    // Channel order for the half and float formats, which take the first 1, 2 or 4 entries: R16F
    // keeps red only.
    const uint8_t rgba[4] = {r, g, b, a};
    switch (format) {
    case TPixelFormat::None:
        return;
    case TPixelFormat::RGB:
        // Four bytes are written for RGB and BGR, the fourth set to 255.
        Store<uint8_t>(out, {r, g, b, 255});
        return;
    case TPixelFormat::RGBA:
        Store(out, rgba, 4);
        return;
    case TPixelFormat::BGR:
        Store<uint8_t>(out, {b, g, r, 255});
        return;
    case TPixelFormat::BGRA:
        Store<uint8_t>(out, {b, g, r, a});
        return;
    case TPixelFormat::RGBA16:
        Store<uint16_t>(out, {Widen16(r), Widen16(g), Widen16(b), Widen16(a)});
        return;
    case TPixelFormat::BGR_565: {
        // Red takes the top 5 bits: pure red 255 gives 31 << 11 = 0xF800.
        const uint16_t v = uint16_t(ToBits(r, 5) << 11 | ToBits(g, 6) << 5 | ToBits(b, 5));
        Store(out, &v, 1);
        return;
    }
    case TPixelFormat::BGRA4:
    case TPixelFormat::BGR4: {
        // BGR4 has no alpha, so its top nibble is written as full 15.
        const uint32_t alpha = format == TPixelFormat::BGR4 ? 15 : ToBits(a, 4);
        const uint16_t v = uint16_t(alpha << 12 | ToBits(r, 4) << 8 | ToBits(g, 4) << 4 | ToBits(b, 4));
        Store(out, &v, 1);
        return;
    }
    case TPixelFormat::BGR5_A1:
    case TPixelFormat::BGR5: {
        // One alpha bit, set when a is 128 or more.
        const uint32_t alpha = format == TPixelFormat::BGR5 ? 1 : a >> 7;
        const uint16_t v = uint16_t(alpha << 15 | ToBits(r, 5) << 10 | ToBits(g, 5) << 5 | ToBits(b, 5));
        Store(out, &v, 1);
        return;
    }
    case TPixelFormat::BGR10_A2: {
        // Red in bits 20-29 and blue in bits 0-9; RGB10_A2 below swaps the two.
        const uint32_t v = ToBits(a, 2) << 30 | ToBits(r, 10) << 20 | ToBits(g, 10) << 10 | ToBits(b, 10);
        Store(out, &v, 1);
        return;
    }
    case TPixelFormat::RGB10_A2: {
        const uint32_t v = ToBits(a, 2) << 30 | ToBits(b, 10) << 20 | ToBits(g, 10) << 10 | ToBits(r, 10);
        Store(out, &v, 1);
        return;
    }
    case TPixelFormat::L:
        out[0] = Luminance(r, g, b);
        return;
    case TPixelFormat::LA:
        Store<uint8_t>(out, {Luminance(r, g, b), a});
        return;
    case TPixelFormat::LA4:
        // Alpha in the high nibble, luminance in the low.
        out[0] = uint8_t(ToBits(a, 4) << 4 | ToBits(Luminance(r, g, b), 4));
        return;
    case TPixelFormat::L16: {
        const uint16_t v = Widen16(Luminance(r, g, b));
        Store(out, &v, 1);
        return;
    }
    case TPixelFormat::A:
        out[0] = a;
        return;
    case TPixelFormat::R16F:
        StoreHalves(out, rgba, 1);
        return;
    case TPixelFormat::RG16F:
        StoreHalves(out, rgba, 2);
        return;
    case TPixelFormat::RGBA16F:
        StoreHalves(out, rgba, 4);
        return;
    case TPixelFormat::R32F:
        StoreFloats(out, rgba, 1);
        return;
    case TPixelFormat::RG32F:
        StoreFloats(out, rgba, 2);
        return;
    case TPixelFormat::RGBA32F:
        StoreFloats(out, rgba, 4);
        return;
    }
}

TAlphaColor PixelToAlphaColor(const void* pixel, TPixelFormat format) {
    const auto* in = static_cast<const uint8_t*>(pixel);
    switch (format) {
    case TPixelFormat::None:
        return 0;
    case TPixelFormat::RGB:
        return tk::MakeColor(in[0], in[1], in[2]);
    case TPixelFormat::RGBA:
        return tk::MakeColor(in[0], in[1], in[2], in[3]);
    case TPixelFormat::BGR:
        return tk::MakeColor(in[2], in[1], in[0]);
    case TPixelFormat::BGRA:
        return tk::MakeColor(in[2], in[1], in[0], in[3]);
    case TPixelFormat::RGBA16:
        return tk::MakeColor(Narrow16(Load<uint16_t>(in, 0)), Narrow16(Load<uint16_t>(in, 1)),
                             Narrow16(Load<uint16_t>(in, 2)), Narrow16(Load<uint16_t>(in, 3)));
    case TPixelFormat::BGR_565: {
        const uint16_t v = Load<uint16_t>(in, 0);
        return tk::MakeColor(FromBits(v >> 11, 5), FromBits(v >> 5, 6), FromBits(v, 5));
    }
    case TPixelFormat::BGRA4:
    case TPixelFormat::BGR4: {
        const uint16_t v = Load<uint16_t>(in, 0);
        // BGR4's alpha nibble is ignored on read.
        const uint8_t a = format == TPixelFormat::BGR4 ? 255 : FromBits(v >> 12, 4);
        return tk::MakeColor(FromBits(v >> 8, 4), FromBits(v >> 4, 4), FromBits(v, 4), a);
    }
    case TPixelFormat::BGR5_A1:
    case TPixelFormat::BGR5: {
        const uint16_t v = Load<uint16_t>(in, 0);
        // BGR5 always reads as opaque; BGR5_A1 reads as opaque only when the top bit is set.
        const uint8_t a = format == TPixelFormat::BGR5 || (v >> 15) ? 255 : 0;
        return tk::MakeColor(FromBits(v >> 10, 5), FromBits(v >> 5, 5), FromBits(v, 5), a);
    }
    case TPixelFormat::BGR10_A2: {
        const uint32_t v = Load<uint32_t>(in, 0);
        return tk::MakeColor(FromBits(v >> 20, 10), FromBits(v >> 10, 10), FromBits(v, 10),
                             FromBits(v >> 30, 2));
    }
    case TPixelFormat::RGB10_A2: {
        const uint32_t v = Load<uint32_t>(in, 0);
        return tk::MakeColor(FromBits(v, 10), FromBits(v >> 10, 10), FromBits(v >> 20, 10),
                             FromBits(v >> 30, 2));
    }
    case TPixelFormat::L:
        return tk::MakeColor(in[0], in[0], in[0]);
    case TPixelFormat::LA:
        return tk::MakeColor(in[0], in[0], in[0], in[1]);
    case TPixelFormat::LA4: {
        const uint8_t l = FromBits(in[0], 4);
        // Low nibble is luminance and high nibble is alpha, as LA4 is written.
        return tk::MakeColor(l, l, l, FromBits(in[0] >> 4, 4));
    }
    case TPixelFormat::L16: {
        const uint8_t l = Narrow16(Load<uint16_t>(in, 0));
        return tk::MakeColor(l, l, l);
    }
    case TPixelFormat::A:
        // Only alpha; the colour channels are zero.
        return TAlphaColor(in[0]) << 24;
    case TPixelFormat::R16F:
        // Channels the format lacks read as 0.
        return tk::MakeColor(UnitToByte(HalfToFloat(Load<uint16_t>(in, 0))), 0, 0);
    case TPixelFormat::RG16F:
        return tk::MakeColor(UnitToByte(HalfToFloat(Load<uint16_t>(in, 0))),
                             UnitToByte(HalfToFloat(Load<uint16_t>(in, 1))), 0);
    case TPixelFormat::RGBA16F:
        return tk::MakeColor(
            UnitToByte(HalfToFloat(Load<uint16_t>(in, 0))), UnitToByte(HalfToFloat(Load<uint16_t>(in, 1))),
            UnitToByte(HalfToFloat(Load<uint16_t>(in, 2))), UnitToByte(HalfToFloat(Load<uint16_t>(in, 3))));
    case TPixelFormat::R32F:
        return tk::MakeColor(UnitToByte(Load<float>(in, 0)), 0, 0);
    case TPixelFormat::RG32F:
        return tk::MakeColor(UnitToByte(Load<float>(in, 0)), UnitToByte(Load<float>(in, 1)), 0);
    case TPixelFormat::RGBA32F:
        return tk::MakeColor(UnitToByte(Load<float>(in, 0)), UnitToByte(Load<float>(in, 1)),
                             UnitToByte(Load<float>(in, 2)), UnitToByte(Load<float>(in, 3)));
    }
    // Reached only with a value outside the listed enumerators.
    return 0;
}

TAlphaColor PremultiplyAlpha(TAlphaColor color) {
    const uint32_t a = tk::AlphaOf(color);
    // Fully transparent gives 0, and opaque is returned unchanged without the arithmetic.
    if (a == 0) return 0;
    if (a == 255) return color;
    // Truncating: 255 at alpha 128 gives 255*128/255 = 128, and 100 gives 50.
    auto scale = [a](uint8_t c) { return uint8_t(c * a / 255); };
    return tk::MakeColor(scale(tk::RedOf(color)), scale(tk::GreenOf(color)), scale(tk::BlueOf(color)),
                         uint8_t(a));
}

TAlphaColor SwapRedBlue(TAlphaColor color) {
    // Keeps alpha and green and exchanges the low and third bytes: 0xFF112233 gives 0xFF332211.
    return (color & 0xFF00FF00u) | ((color >> 16) & 0xFFu) | ((color & 0xFFu) << 16);
}

void SetColorConversionProc(TColorConversionProc proc) {
    // A null procedure restores SwapRedBlue, so the stored pointer is never null.
    gColorConversion.store(proc ? proc : SwapRedBlue);
}

TColorConversionProc GetColorConversionProc() {
    return gColorConversion.load();
}

} // namespace vx
