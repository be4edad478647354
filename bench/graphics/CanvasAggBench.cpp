// The raster canvas filling 10,000 anti-aliased paths (curved, overlapping, translucent) into a
// 1024 x 768 bitmap, against the toolkit's QPainter canvas doing the same on the same bitmap.

#include "bench/BenchSupport.h"

#include "graphics/FMX.Canvas.AggPas.h"

#include <cstdio>
#include <random>
#include <vector>

using namespace tk;

namespace {

constexpr int PathCount = 10000, Runs = 9, Width = 1024, Height = 768;
constexpr double Target = 1.2;

// Small closed shapes of lines and cubics, each with its own colour.
struct TShape {
    TPathData Path;
    TAlphaColor Color;
};

std::vector<TShape> MakeShapes() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> x(0, Width), y(0, Height), size(4, 40);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
    std::vector<TShape> shapes(PathCount);
    for (TShape& s : shapes) {
        const float cx = x(random), cy = y(random), r = size(random);
        s.Path.MoveTo({cx - r, cy});
        s.Path.CurveTo({cx - r, cy - r}, {cx + r, cy - r}, {cx + r, cy});
        s.Path.LineTo({cx + r / 2, cy + r});
        s.Path.LineTo({cx - r / 2, cy + r * 0.8f});
        s.Path.ClosePath();
        s.Color = 0xC0000000 | colour(random);
    }
    return shapes;
}

double FillAll(TBitmap& bitmap, const std::vector<TShape>& shapes) {
    return vx::bench::MedianMilliseconds(
        [&] {
            TCanvas& canvas = bitmap.Canvas();
            if (!canvas.BeginScene()) return;
            canvas.Clear(0xFFFFFFFF);
            for (const TShape& s : shapes) {
                canvas.Fill().SetColor(s.Color);
                canvas.FillPath(s.Path, 1);
            }
            canvas.EndScene();
        },
        Runs);
}

} // namespace

int main() {
    const std::vector<TShape> shapes = MakeShapes();
    TBitmap bitmap(Width, Height);
    bitmap.SetCanvasFactory(vx::CreateAggPasCanvas);
    const double aggMs = FillAll(bitmap, shapes);
    bitmap.SetCanvasFactory(nullptr); // the toolkit's default (Qt) canvas
    const double qtMs = FillAll(bitmap, shapes);
    std::printf("%d anti-aliased paths into %d x %d pixels, median of %d runs\n", PathCount, Width, Height,
                Runs);
    vx::bench::ReportRatio("raster canvas vs QPainter canvas", aggMs, qtMs, Target);
    return 0;
}
