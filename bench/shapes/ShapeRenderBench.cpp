// Generated DrawingML shapes (a guide-driven star, a gear of 24 arcs, 1,000 curved paths) fitted into 32,
// 64 and 512 pixel bitmaps on both canvases (the Qt canvas of btGUI bitmaps, the AGG canvas of btSafe
// ones), microseconds per fit split into measuring and drawing; against cairo filling and stroking the
// same device paths with the same stroke (width, join, cap, miter limit; the floor of an anti-aliasing
// rasteriser) and librsvg drawing them as SVG paths (what a user would pick instead), both with
// everything parsed once. All six are timed in alternating batches.

#include "bench/BenchSupport.h"

#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include "graphics/FMX.Canvas.AggPas.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using tk::TPathData;
using tk::TPathPointKind;
using tk::TPointF;

constexpr int Runs = 15;
constexpr double CairoTarget = 1.5;
constexpr double Pi = std::numbers::pi;
const int Sizes[] = {32, 64, 512};

std::string Num(double v) {
    return vx::DrawingMLFloatToStr(float(v));
}
std::string Pt(const std::string& x, const std::string& y) {
    return "<pt x=\"" + x + "\" y=\"" + y + "\"/>";
}
std::string Gd(const std::string& name, const std::string& formula) {
    return "<gd name=\"" + name + "\" fmla=\"" + formula + "\"/>";
}
std::string Geometry(const std::string& avLst, const std::string& gdLst, const std::string& paths) {
    return "<spPr><xfrm><ext cx=\"914400\" cy=\"914400\"/></xfrm><custGeom><avLst>" + avLst +
           "</avLst><gdLst>" + gdLst + "</gdLst><pathLst>" + paths + "</pathLst></custGeom></spPr>";
}

// Ten points on two radii, every one a chain of guides from the adjust value and the extent.
std::string Star() {
    std::string guides = Gd("ri", "*/ wd2 adj 100000") + Gd("rhi", "*/ hd2 adj 100000"), commands;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i), angle = std::to_string((i * 36 - 90 + 360) % 360 * 60000);
        const bool outer = i % 2 == 0;
        guides += Gd("dx" + n, "cos " + std::string(outer ? "wd2" : "ri") + " " + angle) +
                  Gd("dy" + n, "sin " + std::string(outer ? "hd2" : "rhi") + " " + angle) +
                  Gd("x" + n, "+- hc dx" + n + " 0") + Gd("y" + n, "+- vc dy" + n + " 0");
        commands += std::string(i == 0 ? "<moveTo>" : "<lnTo>") + Pt("x" + n, "y" + n) +
                    (i == 0 ? "</moveTo>" : "</lnTo>");
    }
    return Geometry(Gd("adj", "val 38000"), guides, "<path>" + commands + "<close/></path>");
}

// 24 teeth: an arc on the outer circle, then a notch of three lines down to the inner circle and back.
std::string Gear() {
    const double centre = 500, outer = 480, inner = 400;
    auto at = [&](double radius, double degrees) {
        const double a = degrees * Pi / 180;
        return Pt(Num(centre + radius * std::cos(a)), Num(centre + radius * std::sin(a)));
    };
    std::string commands = "<moveTo>" + at(outer, 0) + "</moveTo>";
    for (int k = 0; k < 24; ++k) {
        commands += "<arcTo wR=\"" + Num(outer) + "\" hR=\"" + Num(outer) + "\" stAng=\"" +
                    std::to_string(k * 15 * 60000) + "\" swAng=\"600000\"/>";
        commands += "<lnTo>" + at(inner, k * 15 + 11) + "</lnTo><lnTo>" + at(inner, k * 15 + 14) +
                    "</lnTo><lnTo>" + at(outer, (k + 1) * 15) + "</lnTo>";
    }
    return Geometry("", "", "<path w=\"1000\" h=\"1000\">" + commands + "<close/></path>");
}

// A 40 x 25 grid of small closed blobs, each four cubics.
std::string ManyCurves() {
    std::string paths;
    for (int i = 0; i < 1000; ++i) {
        const double x = 12.5 + (i % 40) * 25, y = 20 + (i / 40) * 40, r = 10;
        paths += "<path w=\"1000\" h=\"1000\"><moveTo>" + Pt(Num(x + r), Num(y)) + "</moveTo>";
        for (int q = 0; q < 4; ++q) {
            const double a0 = q * Pi / 2, a1 = a0 + Pi / 2, k = 0.5523 * r;
            paths += "<cubicBezTo>" +
                     Pt(Num(x + r * std::cos(a0) - k * std::sin(a0)),
                        Num(y + r * std::sin(a0) + k * std::cos(a0))) +
                     Pt(Num(x + r * std::cos(a1) + k * std::sin(a1)),
                        Num(y + r * std::sin(a1) - k * std::cos(a1))) +
                     Pt(Num(x + r * std::cos(a1)), Num(y + r * std::sin(a1))) + "</cubicBezTo>";
        }
        paths += "<close/></path>";
    }
    return Geometry("", "", paths);
}

vx::IvxShapePtr MakeShape(const std::string& xml) {
    auto shape = std::make_shared<vx::TvxDrawingMLShape>(xml);
    auto style = std::make_shared<vx::TvxShapeDrawingMLPaintStyle>();
    style->SetFillColor(vx::TvxShapeColor::FromIntegers(230, 120, 40, 255));
    style->SetStrokeColor(vx::TvxShapeColor::FromIntegers(20, 20, 20, 255));
    style->SetTraceColor(vx::TvxShapeColor::FromIntegers(0, 0, 0, 255));
    style->SetStrokeSize(1);
    style->SetAllowFill(true);
    style->SetAllowStroke(true);
    shape->SetPaintStyle(style);
    return shape;
}

// One path as the renderer hands it to the canvas: filled, or stroked with the brush's thickness, join
// and cap (device units: the renderer draws through the identity matrix).
struct TDrawnPath {
    TPathData Path;
    bool Stroke = false;
    float Thickness = 1;
    tk::TStrokeJoin Join = tk::TStrokeJoin::Miter;
    tk::TStrokeCap Cap = tk::TStrokeCap::Flat;
    // A stroke of the path filled just before it (so drawn from the same path).
    bool OutlinesFill = false;
};

// Keeps the device paths the renderer fills and strokes, to hand the same drawing to cairo and librsvg.
class TRecordingCanvas final : public tk::TCanvas {
  public:
    explicit TRecordingCanvas(tk::TBitmap& bitmap) : TCanvas(&bitmap) {}
    std::vector<TDrawnPath> Drawn;

    void IntersectClipRect(const tk::TRectF&) override {}
    void Clear(tk::TAlphaColor) override {}
    void ClearRect(const tk::TRectF&, tk::TAlphaColor) override {}
    void FillPath(const TPathData& path, float, const tk::TBrush&, tk::TFillRule) override {
        Drawn.push_back({path});
    }
    void DrawPath(const TPathData& path, float, const tk::TStrokeBrush& brush) override {
        Drawn.push_back({path, true, brush.Thickness(), brush.Join(), brush.Cap()});
    }
    void DrawBitmap(const tk::TBitmap&, const tk::TRectF&, const tk::TRectF&, float, bool) override {}
    void FillText(const tk::TRectF&, const std::string&, bool, float, tk::TTextAlign, tk::TTextAlign,
                  tk::TTextTrimming) override {}

  protected:
    bool DoBeginScene() override { return true; }
    void DoEndScene() override {}
    void MatrixChanged() override {}
    void DoSaveState() override {}
    void DoRestoreState() override {}
};

// What a fit does: measure at zoom 1, then the zoom and origin that centre the shape in the bitmap.
struct TFit {
    float Zoom = 1;
    TPointF Origin;
};

TFit Measure(vx::IvxShapeRenderer& renderer, const vx::IvxShapePtr& shape, int side) {
    tk::TRectF fillOnly;
    const tk::TRectF bounds = renderer.Calculate2(shape, {0, 0}, fillOnly, 1, 1);
    const float extent = std::max(bounds.Width(), bounds.Height());
    TFit fit;
    fit.Zoom = extent > 0 ? side / extent : 1;
    fit.Origin = TPointF((side - bounds.Width() * fit.Zoom) / 2 - bounds.Left * fit.Zoom,
                         (side - bounds.Height() * fit.Zoom) / 2 - bounds.Top * fit.Zoom);
    return fit;
}

std::vector<TDrawnPath> DevicePaths(const vx::IvxShapePtr& shape, int side) {
    tk::TBitmap bitmap(1, 1);
    TRecordingCanvas canvas(bitmap);
    auto renderer = vx::TvxDrawingMLShapeFMXRender::CreateCanvas(canvas);
    const TFit fit = Measure(*renderer, shape, side);
    renderer->Render(shape, fit.Origin, {vx::srlFill, vx::srlStroke}, fit.Zoom, 1);
    std::vector<TDrawnPath>& drawn = canvas.Drawn;
    for (size_t i = 1; i < drawn.size(); ++i)
        drawn[i].OutlinesFill =
            drawn[i].Stroke && !drawn[i - 1].Stroke && drawn[i].Path.Data() == drawn[i - 1].Path.Data();
    return drawn;
}

// Whether the path at `i` is filled and then stroked, from one path.
bool FilledAndStroked(const std::vector<TDrawnPath>& drawn, size_t i) {
    return i + 1 < drawn.size() && drawn[i + 1].OutlinesFill;
}

// The miter limit as cairo and SVG count it (the miter's length over the stroke's width): 4 cuts a
// miter two widths from its corner, as both our canvases do.
constexpr double MiterLimit = 4;

void AddToCairo(cairo_t* cr, const TPathData& path) {
    const auto& points = path.Points();
    for (size_t i = 0; i < points.size(); ++i) {
        const TPointF& p = points[i].Point;
        switch (points[i].Kind) {
        case TPathPointKind::MoveTo:
            cairo_move_to(cr, p.X, p.Y);
            break;
        case TPathPointKind::LineTo:
            cairo_line_to(cr, p.X, p.Y);
            break;
        case TPathPointKind::CurveTo:
            cairo_curve_to(cr, p.X, p.Y, points[i + 1].Point.X, points[i + 1].Point.Y, points[i + 2].Point.X,
                           points[i + 2].Point.Y);
            i += 2;
            break;
        case TPathPointKind::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

cairo_line_join_t CairoJoin(tk::TStrokeJoin join) {
    switch (join) {
    case tk::TStrokeJoin::Round:
        return CAIRO_LINE_JOIN_ROUND;
    case tk::TStrokeJoin::Bevel:
        return CAIRO_LINE_JOIN_BEVEL;
    case tk::TStrokeJoin::Miter:
        break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

class TCairoFit {
  public:
    TCairoFit(std::vector<TDrawnPath> drawn, int side)
        : FDrawn(std::move(drawn)), FSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side)) {}
    ~TCairoFit() { cairo_surface_destroy(FSurface); }
    TCairoFit(const TCairoFit&) = delete;
    TCairoFit& operator=(const TCairoFit&) = delete;

    void operator()() const {
        cairo_t* cr = cairo_create(FSurface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_miter_limit(cr, MiterLimit);
        for (size_t i = 0; i < FDrawn.size(); ++i) {
            const TDrawnPath& d = FDrawn[i];
            // A fill and the stroke of its outline build the path once, as a user of cairo would.
            if (!d.OutlinesFill) AddToCairo(cr, d.Path);
            if (!d.Stroke) {
                cairo_set_source_rgb(cr, 230 / 255.0, 120 / 255.0, 40 / 255.0);
                FilledAndStroked(FDrawn, i) ? cairo_fill_preserve(cr) : cairo_fill(cr);
                continue;
            }
            cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 20 / 255.0);
            cairo_set_line_width(cr, d.Thickness);
            cairo_set_line_join(cr, CairoJoin(d.Join));
            cairo_set_line_cap(cr,
                               d.Cap == tk::TStrokeCap::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
    }

  private:
    std::vector<TDrawnPath> FDrawn;
    cairo_surface_t* FSurface;
};

const char* SvgJoin(tk::TStrokeJoin join) {
    return join == tk::TStrokeJoin::Round ? "round" : join == tk::TStrokeJoin::Bevel ? "bevel" : "miter";
}

// A fill and the stroke of its outline are one element, as a drawing program would write them.
std::string SvgOf(const std::vector<TDrawnPath>& drawn, int side) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) +
                      "\" height=\"" + std::to_string(side) + "\">";
    for (size_t i = 0; i < drawn.size(); ++i) {
        const bool fill = !drawn[i].Stroke, joined = fill && FilledAndStroked(drawn, i);
        const TDrawnPath& stroke = joined ? drawn[++i] : drawn[i];
        svg += std::string("<path fill=\"") + (fill ? "#e67828\" fill-rule=\"evenodd\"" : "none\"");
        if (fill && !joined)
            svg += " stroke=\"none\"";
        else
            svg += " stroke=\"#141414\" stroke-width=\"" + Num(stroke.Thickness) + "\" stroke-linejoin=\"" +
                   SvgJoin(stroke.Join) + "\" stroke-miterlimit=\"" + Num(MiterLimit) +
                   "\" stroke-linecap=\"" + (stroke.Cap == tk::TStrokeCap::Round ? "round" : "butt") + "\"";
        svg += " d=\"" + stroke.Path.Data() + "\"/>";
    }
    return svg + "</svg>";
}

class TRsvgFit {
  public:
    TRsvgFit(const std::string& svg, int side)
        : FSide(side), FSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side)) {
        FHandle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr);
        if (!FHandle) {
            std::fprintf(stderr, "librsvg refused the outline\n");
            std::exit(1);
        }
    }
    ~TRsvgFit() {
        g_object_unref(FHandle);
        cairo_surface_destroy(FSurface);
    }
    TRsvgFit(const TRsvgFit&) = delete;
    TRsvgFit& operator=(const TRsvgFit&) = delete;

    void operator()() const {
        cairo_t* cr = cairo_create(FSurface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        const RsvgRectangle viewport{0, 0, double(FSide), double(FSide)};
        rsvg_handle_render_document(FHandle, cr, &viewport, nullptr);
        cairo_destroy(cr);
    }

  private:
    int FSide;
    cairo_surface_t* FSurface;
    RsvgHandle* FHandle;
};

// Calls timed in alternating batches: each round runs one batch of every subject in turn, so that a
// drift of the processor's clock or of the load meets all of them alike.
class TAlternatingBatches {
  public:
    // The subject's index; its batch is sized to about 10 ms from a timed call after a warm-up one.
    size_t Add(std::function<void()> work) {
        work();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double once = std::max(1.0, vx::bench::ElapsedMs(start) * 1000);
        FSubjects.push_back({std::move(work), std::clamp(int(10000 / once), 1, 1000), {}});
        return FSubjects.size() - 1;
    }
    void Run(int rounds) {
        for (int r = 0; r < rounds; ++r)
            for (TSubject& subject : FSubjects) {
                const auto begin = std::chrono::steady_clock::now();
                for (int i = 0; i < subject.Batch; ++i)
                    subject.Work();
                subject.Times.push_back(vx::bench::ElapsedMs(begin) * 1000 / subject.Batch);
            }
    }
    // Microseconds per call of the subjects summed, the median of the rounds.
    double Median(std::initializer_list<size_t> subjects) const {
        return vx::bench::Median(PerRound(subjects, {}));
    }
    // The median of the rounds' own ratios of the sums.
    double Ratio(std::initializer_list<size_t> ours, std::initializer_list<size_t> theirs) const {
        return vx::bench::Median(PerRound(ours, theirs));
    }

  private:
    struct TSubject {
        std::function<void()> Work;
        int Batch;
        std::vector<double> Times;
    };
    std::vector<double> PerRound(std::initializer_list<size_t> sum,
                                 std::initializer_list<size_t> over) const {
        std::vector<double> values;
        for (size_t r = 0; r < FSubjects.front().Times.size(); ++r) {
            double top = 0, bottom = 0;
            for (size_t s : sum)
                top += FSubjects[s].Times[r];
            for (size_t s : over)
                bottom += FSubjects[s].Times[r];
            values.push_back(over.size() ? top / bottom : top);
        }
        return values;
    }
    std::vector<TSubject> FSubjects;
};

struct TCanvasChoice {
    const char* Name;
    bool Agg;
};

// The cases to run: all, or those of one shape ("star", "gear", "curves") and, when given, one side.
struct TCaseFilter {
    std::string Shape;
    int Side = 0;
    bool Runs(const std::string& shape, int side) const {
        return (Shape.empty() || Shape == shape) && (Side == 0 || Side == side);
    }
};

// Ours on one canvas: the measuring and the drawing of a fit, timed apart.
struct TOurFit {
    tk::TBitmap Bitmap;
    vx::IvxShapePtr Shape;
    std::shared_ptr<vx::IvxShapeRenderer> Renderer;
    TFit Fit;
    int Side;
    TOurFit(const vx::IvxShapePtr& shape, int side, bool agg) : Bitmap(side, side), Shape(shape), Side(side) {
        if (agg) Bitmap.SetCanvasFactory(vx::CreateAggPasCanvas);
        Renderer = vx::NewDrawingMLBitmapRenderer(Bitmap);
        Fit = Measure(*Renderer, Shape, Side);
    }
    void MeasureIt() { Fit = Measure(*Renderer, Shape, Side); }
    void Draw() {
        Bitmap.Clear(0);
        Renderer->Render(Shape, Fit.Origin, {vx::srlFill, vx::srlStroke}, Fit.Zoom, 1);
    }
};

void BenchShape(const TCaseFilter& filter, const char* key, const char* name, const std::string& xml) {
    const vx::IvxShapePtr shape = MakeShape(xml);
    for (int side : Sizes) {
        if (!filter.Runs(key, side)) continue;
        const std::vector<TDrawnPath> drawn = DevicePaths(shape, side);
        const TCairoFit cairo(drawn, side);
        const TRsvgFit rsvg(SvgOf(drawn, side), side);
        TOurFit qt(shape, side, false), agg(shape, side, true);
        TAlternatingBatches batches;
        const size_t cairoId = batches.Add(std::cref(cairo)), rsvgId = batches.Add(std::cref(rsvg));
        const size_t ids[2][2] = {{batches.Add([&] { qt.MeasureIt(); }), batches.Add([&] { qt.Draw(); })},
                                  {batches.Add([&] { agg.MeasureIt(); }), batches.Add([&] { agg.Draw(); })}};
        batches.Run(Runs);
        const double cairoUs = batches.Median({cairoId}), rsvgUs = batches.Median({rsvgId});
        const bool cairoCase = std::string(key) == "curves" && side == 512;
        for (int c = 0; c < 2; ++c) {
            const size_t measure = ids[c][0], draw = ids[c][1];
            const double cairoRatio = batches.Ratio({measure, draw}, {cairoId});
            const double rsvgRatio = batches.Ratio({measure, draw}, {rsvgId});
            const std::string cairoVerdict =
                cairoCase
                    ? std::string(" (target <= 1.5: ") + vx::bench::Verdict(cairoRatio <= CairoTarget) + ")"
                    : "";
            std::printf(
                "%-18s %3d px %-3s: fit %9.1f us (measure %8.1f, draw %8.1f); cairo %8.1f us, ratio %5.2f%s; "
                "librsvg %8.1f us, ratio %5.2f (target < 1: %s)\n",
                name, side, c ? "AGG" : "Qt", batches.Median({measure, draw}), batches.Median({measure}),
                batches.Median({draw}), cairoUs, cairoRatio, cairoVerdict.c_str(), rsvgUs, rsvgRatio,
                vx::bench::Verdict(rsvgRatio < 1));
        }
    }
}

void PrintLoadAverage() {
    double load[3];
    if (::getloadavg(load, 3) == 3) std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

} // namespace

// shape_render_bench [star|gear|curves [side]]: one shape (and one side) only, e.g. under a profiler.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TCaseFilter filter;
    if (argc > 1) filter.Shape = argv[1];
    if (argc > 2) filter.Side = std::atoi(argv[2]);
    PrintLoadAverage();
    BenchShape(filter, "star", "star", Star());
    BenchShape(filter, "gear", "gear of 24 arcs", Gear());
    BenchShape(filter, "curves", "1,000 curved paths", ManyCurves());
    PrintLoadAverage();
    return 0;
}
