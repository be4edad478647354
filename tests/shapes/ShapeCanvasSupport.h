#pragma once
// The two canvases the shape engine draws on, for tests that run a case on each: the toolkit's Qt canvas
// (the engine's btGUI bitmaps) and the AGG raster canvas (its btSafe bitmaps).

#include "graphics/FMX.Canvas.AggPas.h"
#include "toolkit/FMX.Graphics.h"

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

} // namespace vx::test
