#pragma once
// The shape engine's colour: four integer channels (0 to 255 by convention, stored unclamped), shared
// by reference; Clone makes an independent copy.

#include "shapes/VX.Shape.Intf.h"

#include <cstdint>

namespace vx {

// A toolkit colour value: red in bits 0-7, green 8-15, blue 16-23.
using TColor = uint32_t;

class TvxShapeColor final : public IvxShapeColor {
  public:
    // Opaque black.
    TvxShapeColor() = default;
    TvxShapeColor(int r, int g, int b, int a = 255) : FRed(r), FGreen(g), FBlue(b), FAlpha(a) {}

    static IvxShapeColorPtr Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // The toolkit maps no system colours, so the value's bytes are the channels.
    static IvxShapeColorPtr FromColorValue(TColor color, uint8_t alpha);
    static IvxShapeColorPtr FromIntegers(int r, int g, int b, int a);
    static IvxShapeColorPtr CopyOf(const IvxShapeColorPtr& color);
    static IvxShapeColorPtr FromHLSA(int h, int l, int s, int a);

    // All four channels 0.
    bool GetIsClear() override;
    // Each channel's low 8 bits, alpha in the top byte.
    tk::TAlphaColor GetAlphaColor() override;
    void SetAlphaColor(tk::TAlphaColor value) override;
    // Keeps alpha.
    void SetRGB(int r, int g, int b) override;
    void GetRGB(int& r, int& g, int& b) override;
    void SetRGBA(int r, int g, int b, int a) override;
    void GetRGBA(int& r, int& g, int& b, int& a) override;
    void SetHLSA(int h, int l, int s, int a) override;
    void GetHLSA(int& h, int& l, int& s, int& a) override;
    IvxShapeColorPtr Clone() override;

  private:
    int32_t FRed = 0;
    int32_t FGreen = 0;
    int32_t FBlue = 0;
    int32_t FAlpha = 255;
};

} // namespace vx
