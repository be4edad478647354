// One drag step of an editor on the shape engine: a point handle of an editable DrawingML shape moved
// through the transformer (the adjust value solved), then the shape drawn again at 512 pixels with its
// frame, outer handles and inside handles (the paths recorded for hit tests on the way), on the Qt
// canvas and on the AGG canvas. Shapes: a rectangle and an outline of 48 curves, both made editable as
// the end of a drag makes them. Milliseconds per step, the median of batches, in wall time and in the
// thread's own processor time (what is left when the load of the shared machine is taken out, which
// the target is judged on); the load average is printed.

#include "bench/BenchSupport.h"

#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.Transformer.h"

#include "graphics/FMX.Canvas.AggPas.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <string>
#include <vector>

namespace {

using tk::TPointF;

constexpr int Side = 512;
constexpr int Steps = 200;
constexpr int Batches = 9;
constexpr double TargetMs = 4;

std::string Pt(double x, double y) {
    return "<pt x=\"" + vx::DrawingMLFloatToStr(float(x)) + "\" y=\"" + vx::DrawingMLFloatToStr(float(y)) +
           "\"/>";
}
std::string Geometry(const std::string& commands) {
    return "<spPr><xfrm><ext cx=\"4572000\" cy=\"4572000\"/></xfrm><custGeom><pathLst><path w=\"1000\" "
           "h=\"1000\">" +
           commands + "<close/></path></pathLst></custGeom></spPr>";
}

std::string Rectangle() {
    return Geometry("<moveTo>" + Pt(100, 100) + "</moveTo><lnTo>" + Pt(900, 100) + "</lnTo><lnTo>" +
                    Pt(900, 900) + "</lnTo><lnTo>" + Pt(100, 900) + "</lnTo>");
}

// 48 cubic curves around the centre, bulging out and in by turns.
std::string CurvedOutline() {
    constexpr int Count = 48;
    auto at = [](double radius, double angle) {
        return Pt(500 + radius * std::cos(angle), 500 + radius * std::sin(angle));
    };
    const double step = 2 * std::numbers::pi / Count;
    std::string commands = "<moveTo>" + at(400, 0) + "</moveTo>";
    for (int i = 0; i < Count; ++i) {
        const double a = i * step, bulge = i % 2 == 0 ? 460 : 340;
        commands += "<cubicBezTo>" + at(bulge, a + step / 3) + at(bulge, a + 2 * step / 3) +
                    at(400, a + step) + "</cubicBezTo>";
    }
    return Geometry(commands);
}

std::shared_ptr<vx::TvxDrawingMLShape> EditableShape(const std::string& xml) {
    auto shape = std::make_shared<vx::TvxDrawingMLShape>(xml);
    auto style = std::make_shared<vx::TvxShapeDrawingMLPaintStyle>();
    style->SetFillColor(vx::TvxShapeColor::FromIntegers(200, 40, 40, 255));
    style->SetStrokeColor(vx::TvxShapeColor::FromIntegers(20, 20, 120, 255));
    style->SetStrokeSize(2);
    style->SetAllowFill(true);
    style->SetAllowStroke(true);
    shape->SetPaintStyle(style);
    vx::ConvertShapeToEditable(shape, nullptr);
    shape->SetSize(tk::TSizeF(Side - 32, Side - 32));
    return shape;
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

struct TStepTimes {
    double WallMs = 0;
    double CpuMs = 0;
    int HandleCount = 0;
};

const vx::TvxShapeRenderLayers AllLayers{vx::srlFill, vx::srlStroke, vx::srlHandles};

// Milliseconds per drag step: the first point handle moved back and forth by 10 pixels, each move
// drawn. The median of Batches batches of Steps steps.
TStepTimes DragStep(const std::shared_ptr<vx::TvxDrawingMLShape>& shape, bool agg) {
    tk::TBitmap bitmap(Side, Side);
    if (agg) bitmap.SetCanvasFactory(vx::CreateAggPasCanvas);
    auto transformer = vx::NewShapeTransformer();
    auto renderer = vx::NewDrawingMLBitmapRenderer(bitmap);
    renderer->SetTransformer(transformer);
    const TPointF origin(16, 16);
    auto draw = [&] {
        bitmap.Clear(0);
        renderer->Render(shape, origin, AllLayers, 1, 1);
    };
    draw();
    vx::IvxShapeAdjustmentHandlePtr point = transformer->InsideAdjustHandles()->GetHandle(0);
    const TPointF start = point->GetXY();
    transformer->SetSelectedHandle(point);
    draw();
    TStepTimes times;
    times.HandleCount = transformer->InsideAdjustHandles()->GetHandleCount();
    std::vector<double> wall, cpu;
    int step = 0;
    for (int b = 0; b < Batches; ++b) {
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = ThreadCpuMs();
        for (int i = 0; i < Steps; ++i, ++step) {
            const float offset = step % 2 == 0 ? 10.0f : 0.0f;
            transformer->MoveHandleXY(point, start.X + offset, start.Y + offset);
            draw();
        }
        wall.push_back(vx::bench::ElapsedMs(begin) / Steps);
        cpu.push_back((ThreadCpuMs() - cpuBegin) / Steps);
    }
    times.WallMs = vx::bench::Median(wall);
    times.CpuMs = vx::bench::Median(cpu);
    return times;
}

void BenchShape(const char* name, const std::string& xml) {
    for (bool agg : {false, true}) {
        const TStepTimes times = DragStep(EditableShape(xml), agg);
        std::printf("%-16s %d px %-3s: drag step %6.3f ms processor, %6.3f ms wall (%d inside handles shown) "
                    "(target < %.0f ms: %s)\n",
                    name, Side, agg ? "AGG" : "Qt", times.CpuMs, times.WallMs, times.HandleCount, TargetMs,
                    vx::bench::Verdict(times.CpuMs < TargetMs));
    }
}

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    double load[3] = {};
    if (getloadavg(load, 3) > 0) std::printf("load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    BenchShape("rectangle", Rectangle());
    BenchShape("48 curves", CurvedOutline());
    return 0;
}
