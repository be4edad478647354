#pragma once
// The two canvases the shape engine draws on, for tests that run a case on each: the toolkit's Qt canvas
// (the engine's btGUI bitmaps) and the AGG raster canvas (its btSafe bitmaps); pixel probes with room for
// anti-aliasing.

#include "graphics/FMX.Canvas.AggPas.h"
#include "toolkit/FMX.Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vx::test {

enum class TCanvasKind { Qt, Agg };
inline constexpr TCanvasKind BothCanvases[] = {TCanvasKind::Qt, TCanvasKind::Agg};

inline const char* NameOf(TCanvasKind kind) {
    return kind == TCanvasKind::Qt ? "Qt canvas" : "AGG canvas";
}

// Cleared to transparent.
inline std::unique_ptr<tk::TBitmap> NewBitmap(TCanvasKind kind, int width, int height) {
    auto bitmap = std::make_unique<tk::TBitmap>(width, height);
    if (kind == TCanvasKind::Agg) bitmap->SetCanvasFactory(CreateAggPasCanvas);
    bitmap->Clear(0);
    return bitmap;
}

// Opaque and within a little of the colour (edges of anti-aliased pixels are not).
inline bool IsColorAt(const tk::TBitmap& bitmap, int x, int y, tk::TAlphaColor color) {
    const tk::TAlphaColor c = bitmap.Pixel(x, y);
    for (int shift : {24, 16, 8, 0})
        if (std::abs(int((c >> shift) & 255) - int((color >> shift) & 255)) > 40) return false;
    return true;
}

inline bool IsEmptyAt(const tk::TBitmap& bitmap, int x, int y) {
    return (bitmap.Pixel(x, y) >> 24) < 30;
}

inline bool IsAllEmpty(const tk::TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) >> 24) return false;
    return true;
}

inline void ExpectRectNear(const tk::TRectF& actual, const tk::TRectF& expected) {
    EXPECT_NEAR(actual.Left, expected.Left, 1e-3);
    EXPECT_NEAR(actual.Top, expected.Top, 1e-3);
    EXPECT_NEAR(actual.Right, expected.Right, 1e-3);
    EXPECT_NEAR(actual.Bottom, expected.Bottom, 1e-3);
}

} // namespace vx::test
