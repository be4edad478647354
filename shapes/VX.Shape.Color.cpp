/*
 * Builds shape colours from bytes, from a toolkit colour value, from integers, from another colour
 * or from HLS values. It also converts the four stored channels to and from the toolkit's alpha
 * colour and HLS, the HLS side through the shared conversion helpers.
 */
#include "shapes/VX.Shape.Color.h"

#include "shapes/VX.ColorHLS.h"

namespace vx {

IvxShapeColorPtr TvxShapeColor::Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return FromIntegers(r, g, b, a);
}

IvxShapeColorPtr TvxShapeColor::FromColorValue(TColor color, uint8_t alpha) {
    // The low byte is red: 0x00FF8000 gives red 0, green 128 and blue 255.
    return std::make_shared<TvxShapeColor>(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, alpha);
}

IvxShapeColorPtr TvxShapeColor::FromIntegers(int r, int g, int b, int a) {
    return std::make_shared<TvxShapeColor>(r, g, b, a);
}

IvxShapeColorPtr TvxShapeColor::CopyOf(const IvxShapeColorPtr& color) {
    int r, g, b, a;
    // Read through the interface, so the copy can be made from any colour implementation.
    color->GetRGBA(r, g, b, a);
    return std::make_shared<TvxShapeColor>(r, g, b, a);
}

IvxShapeColorPtr TvxShapeColor::FromHLSA(int h, int l, int s, int a) {
    auto color = std::make_shared<TvxShapeColor>();
    color->SetHLSA(h, l, s, a);
    return color;
}

bool TvxShapeColor::GetIsClear() {
    // Summed as 64-bit so the sum cannot overflow; with channels in 0 to 255 it is zero only when
    // all four are zero.
    return int64_t(FRed) + FGreen + FBlue + FAlpha == 0;
}

tk::TAlphaColor TvxShapeColor::GetAlphaColor() {
    // Only the low 8 bits of each channel are kept: 256 becomes 0 and -1 becomes 255.
    return tk::MakeColor(uint8_t(FRed), uint8_t(FGreen), uint8_t(FBlue), uint8_t(FAlpha));
}

void TvxShapeColor::SetAlphaColor(tk::TAlphaColor value) {
    SetRGBA(tk::RedOf(value), tk::GreenOf(value), tk::BlueOf(value), tk::AlphaOf(value));
}

void TvxShapeColor::SetRGB(int r, int g, int b) {
    FRed = r;
    FGreen = g;
    FBlue = b;
}

void TvxShapeColor::GetRGB(int& r, int& g, int& b) {
    r = FRed;
    g = FGreen;
    b = FBlue;
}

void TvxShapeColor::SetRGBA(int r, int g, int b, int a) {
    SetRGB(r, g, b);
    FAlpha = a;
}

void TvxShapeColor::GetRGBA(int& r, int& g, int& b, int& a) {
    GetRGB(r, g, b);
    a = FAlpha;
}

void TvxShapeColor::SetHLSA(int h, int l, int s, int a) {
    int r, g, b;
    // The converted channels replace red, green and blue, and alpha is set in the same call.
    HLSToRGB(h, l, s, r, g, b);
    SetRGBA(r, g, b, a);
}

void TvxShapeColor::GetHLSA(int& h, int& l, int& s, int& a) {
    RGBToHLS(FRed, FGreen, FBlue, h, l, s);
    a = FAlpha;
}

IvxShapeColorPtr TvxShapeColor::Clone() {
    return std::make_shared<TvxShapeColor>(FRed, FGreen, FBlue, FAlpha);
}

} // namespace vx
