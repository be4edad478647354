/*
 * Implements the AGG drawing class as one fixed converter pipeline: path storage, curve
 * flattening, optional dashing, stroking, then the transform. It is built once in the
 * implementation struct and fed by every path call. Path-building calls fill the storage. DrawPath
 * and the shape helpers rasterise the transformed path for the fill and the transformed stroke for
 * the outline. Both hand the current paint to a target whose renderers are chosen by pixel format
 * at construction. Attach must come first, because no call writes pixels while no buffer is
 * attached. Paints, line attributes, dashes, the fill rule and the image filter persist across
 * draws until changed.
 */
#include "graphics/Agg2D.h"

#include <agg_bezier_arc.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_gamma_functions.h>
#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>

#include <cmath>

namespace vx {

namespace {

using TRasterizer = agg::rasterizer_scanline_aa<>;
// Packed: a run of equal cover (the inside of a fill) is one span, blended as a line.
using TScanline = agg::scanline_p8;
using TInterpolator = agg::span_interpolator_linear<>;

// D1 and D2 bound the gradient function's value that span_gradient spreads over the 256 colours,
// clamping outside values to the end colours. With 0 and 100, a value of 50 gives index 50 * 256 /
// 100 = 128.
struct TGradientPaint {
    TAggGradientKind Kind = TAggGradientKind::gkLinear;
    TAggGradientColors Colors{};
    agg::trans_affine GradientToUser;
    double D1 = 0, D2 = 100;
};

// A None kind makes DrawPath skip that pass entirely. Color is read only for Solid and Gradient
// only for Gradient.
struct TPaint {
    enum class TKind { None, Solid, Gradient } Kind = TKind::Solid;
    TAggRgba8 Color{0, 0, 0, 255};
    TGradientPaint Gradient;
};

// One filter object per filter kind, so the lookup table can be rebuilt from any of them.
void BuildFilterLut(agg::image_filter_lut& lut, TAggImageFilter filter) {
    // ifNoFilter and ifBilinear get dedicated spans in RenderImage and never read the table, but
    // still get the bilinear one so it is always valid. The true argument normalises the weights.
    switch (filter) {
    case TAggImageFilter::ifNoFilter:
    case TAggImageFilter::ifBilinear:
        lut.calculate(agg::image_filter_bilinear(), true);
        break;
    case TAggImageFilter::ifHanning:
        lut.calculate(agg::image_filter_hanning(), true);
        break;
    case TAggImageFilter::ifHermite:
        lut.calculate(agg::image_filter_hermite(), true);
        break;
    case TAggImageFilter::ifQuadric:
        lut.calculate(agg::image_filter_quadric(), true);
        break;
    case TAggImageFilter::ifBicubic:
        lut.calculate(agg::image_filter_bicubic(), true);
        break;
    case TAggImageFilter::ifCatrom:
        lut.calculate(agg::image_filter_catrom(), true);
        break;
    case TAggImageFilter::ifSpline16:
        lut.calculate(agg::image_filter_spline16(), true);
        break;
    case TAggImageFilter::ifSpline36:
        lut.calculate(agg::image_filter_spline36(), true);
        break;
    case TAggImageFilter::ifBlackman144:
        lut.calculate(agg::image_filter_blackman144(), true);
        break;
    }
}

// What depends on the pixel format: the renderers and the span generators' colour type.
class IAggTarget {
  public:
    virtual ~IAggTarget() = default;
    // Called after each Attach, because the renderers' clip boxes must be widened to the newly
    // attached buffer's size.
    virtual void Attached() = 0;
    virtual void ClipBox(int x1, int y1, int x2, int y2) = 0;
    virtual void Clear(TAggRgba8 c) = 0;
    virtual void CopyBar(int x1, int y1, int x2, int y2, TAggRgba8 c) = 0;
    virtual void Render(TRasterizer& ras, TScanline& sl, const TPaint& paint,
                        const agg::trans_affine& transform) = 0;
    virtual void RenderImage(TRasterizer& ras, TScanline& sl, const agg::rendering_buffer& image,
                             agg::trans_affine deviceToImage, TAggImageFilter filter,
                             agg::image_filter_lut& lut) = 0;
};

// Both pixel formats wrap the same buffer. PixFmt blends plain colours into the premultiplied
// memory for solid and gradient fills. PixFmtPre blends already premultiplied samples for images.
template <class PixFmt, class PixFmtPre> class TAggTarget final : public IAggTarget {
    using TColor = typename PixFmt::color_type;

  public:
    explicit TAggTarget(agg::rendering_buffer& buffer)
        : FPixFmt(buffer), FPixFmtPre(buffer), FRen(FPixFmt), FRenPre(FPixFmtPre) {}

    // reset_clipping(true) sets each box to the full size the pixel formats read from the shared
    // buffer. Both renderers must stay equal, since fills go through one and images through the
    // other.
    void Attached() override {
        FRen.reset_clipping(true);
        FRenPre.reset_clipping(true);
    }
    void ClipBox(int x1, int y1, int x2, int y2) override {
        FRen.clip_box(x1, y1, x2, y2);
        FRenPre.clip_box(x1, y1, x2, y2);
    }
    void Clear(TAggRgba8 c) override { FRen.clear(TColor(c)); }
    void CopyBar(int x1, int y1, int x2, int y2, TAggRgba8 c) override {
        FRen.copy_bar(x1, y1, x2, y2, TColor(c));
    }

    void Render(TRasterizer& ras, TScanline& sl, const TPaint& paint,
                const agg::trans_affine& transform) override {
        // None paints never get here, because DrawPath skips them.
        if (paint.Kind == TPaint::TKind::Solid) {
            agg::render_scanlines_aa_solid(ras, sl, FRen, TColor(paint.Color));
            return;
        }
        const TGradientPaint& g = paint.Gradient;
        // Maps gradient space to user space, then user space to device space. Inverting it lets
        // the interpolator take each device pixel back into gradient space, where the gradient
        // function is evaluated.
        agg::trans_affine deviceToGradient = g.GradientToUser * transform;
        deviceToGradient.invert();
        TInterpolator interpolator(deviceToGradient);
        // Converts the 256 entries into the target's colour type, so one table serves RGBA, BGRA
        // and gray targets.
        agg::pod_auto_array<TColor, 256> colors;
        for (unsigned i = 0; i < 256; ++i)
            colors[i] = TColor(g.Colors[i]);
        // The radial function measures distance from the gradient-space origin, while the linear
        // one uses only x.
        if (g.Kind == TAggGradientKind::gkRadial) {
            agg::gradient_radial_d radial;
            RenderGradient(ras, sl, interpolator, radial, colors, g);
        } else {
            agg::gradient_x linear;
            RenderGradient(ras, sl, interpolator, linear, colors, g);
        }
    }

    void RenderImage(TRasterizer& ras, TScanline& sl, const agg::rendering_buffer& image,
                     agg::trans_affine deviceToImage, TAggImageFilter filter,
                     agg::image_filter_lut& lut) override {
        if constexpr (PixFmt::pix_width == 4) {
            // The image is read as the target's premultiplied format, so its bytes must be in the
            // target's channel order. The pixel format's constructor takes a non-const buffer.
            PixFmtPre source(const_cast<agg::rendering_buffer&>(image));
            TInterpolator interpolator(deviceToImage);
            // Samples falling outside the image read as transparent, so the target pixels that map
            // beyond the image's edges blend nothing.
            agg::image_accessor_clip<PixFmtPre> accessor(source, TColor(0, 0, 0, 0));
            switch (filter) {
            case TAggImageFilter::ifNoFilter: {
                agg::span_image_filter_rgba_nn<decltype(accessor), TInterpolator> span(accessor,
                                                                                       interpolator);
                // The premultiplied renderer is used because image samples are already
                // premultiplied.
                agg::render_scanlines_aa(ras, sl, FRenPre, FAllocator, span);
                break;
            }
            case TAggImageFilter::ifBilinear: {
                // This span does its own edge clipping with the same transparent colour instead of
                // going through the accessor.
                agg::span_image_filter_rgba_bilinear_clip<PixFmtPre, TInterpolator> span(
                    source, TColor(0, 0, 0, 0), interpolator);
                agg::render_scanlines_aa(ras, sl, FRenPre, FAllocator, span);
                break;
            }
            default: {
                // Every other filter samples through the lookup table that ImageFilter rebuilt for
                // it.
                agg::span_image_filter_rgba<decltype(accessor), TInterpolator> span(accessor, interpolator,
                                                                                    lut);
                agg::render_scanlines_aa(ras, sl, FRenPre, FAllocator, span);
                break;
            }
            }
        } else {
            (void)ras, (void)sl, (void)image, (void)deviceToImage, (void)filter, (void)lut;
        }
    }

  private:
    // Templated on the gradient function so that linear and radial paints share one span pipeline.
    template <class GradientF, class Colors>
    void RenderGradient(TRasterizer& ras, TScanline& sl, TInterpolator& interpolator, GradientF& function,
                        Colors& colors, const TGradientPaint& g) {
        agg::span_gradient<TColor, TInterpolator, GradientF, Colors> span(interpolator, function, colors,
                                                                          g.D1, g.D2);
        agg::render_scanlines_aa(ras, sl, FRen, FAllocator, span);
    }

    PixFmt FPixFmt;
    PixFmtPre FPixFmtPre;
    agg::renderer_base<PixFmt> FRen;
    agg::renderer_base<PixFmtPre> FRenPre;
    // Kept across renders so that span memory is reused rather than allocated for each draw.
    agg::span_allocator<TColor> FAllocator;
};

// Any value not handled in the switch, pfBGRA included, gets the BGRA target.
std::unique_ptr<IAggTarget> MakeTarget(TAggPixelFormat format, agg::rendering_buffer& buffer) {
    switch (format) {
    case TAggPixelFormat::pfRGBA:
        return std::make_unique<TAggTarget<agg::pixfmt_rgba32, agg::pixfmt_rgba32_pre>>(buffer);
    case TAggPixelFormat::pfGray:
        return std::make_unique<TAggTarget<agg::pixfmt_gray8, agg::pixfmt_gray8_pre>>(buffer);
    case TAggPixelFormat::pfBGRA:
        break;
    }
    return std::make_unique<TAggTarget<agg::pixfmt_bgra32, agg::pixfmt_bgra32_pre>>(buffer);
}

using TCurve = agg::conv_curve<agg::path_storage>;
using TDash = agg::conv_dash<TCurve>;

// The stroker's source: the curve converter, or the dash converter over it while dashes are set.
class TStrokeSource {
  public:
    TStrokeSource(TCurve& curve, TDash& dash) : FCurve(curve), FDash(dash) {}
    void SetDashed(bool dashed) { FDashed = dashed; }
    bool Dashed() const { return FDashed; }
    // Lower-case rewind and vertex are the vertex-source interface conv_stroke pulls from. The
    // dash converter reads the same curve converter, so switching needs no rebuild.
    void rewind(unsigned pathId) { FDashed ? FDash.rewind(pathId) : FCurve.rewind(pathId); }
    unsigned vertex(double* x, double* y) { return FDashed ? FDash.vertex(x, y) : FCurve.vertex(x, y); }

  private:
    TCurve& FCurve;
    TDash& FDash;
    bool FDashed = false;
};

using TStroke = agg::conv_stroke<TStrokeSource>;

} // namespace

struct TAgg2D::TImpl {
    // Members are constructed in declaration order, and each converter takes the one declared
    // before it. Buffer must precede Target, and Path must precede Curve, Dash and the rest. Both
    // transform converters keep a reference to TAgg2D's transform, so SetTransform affects the
    // next draw without rebuilding.
    TImpl(TAggPixelFormat format, agg::trans_affine& transform)
        : Target(MakeTarget(format, Buffer)), Curve(Path), Dash(Curve), StrokeSource(Curve, Dash),
          Stroke(StrokeSource), PathTransform(Curve, transform), StrokeTransform(Stroke, transform) {
        BuildFilterLut(FilterLut, Filter);
        // The line paint keeps TPaint's default of opaque black.
        FillPaint.Color = TAggRgba8(255, 255, 255, 255);
    }

    void Render(const TPaint& paint, const agg::trans_affine& transform) {
        // The caller has already filled the rasteriser; without a buffer nothing is blended.
        if (Buffer.buf()) Target->Render(Rasterizer, Scanline, paint, transform);
    }

    agg::rendering_buffer Buffer;
    std::unique_ptr<IAggTarget> Target;
    TRasterizer Rasterizer;
    TScanline Scanline;
    agg::path_storage Path;
    TCurve Curve;
    TDash Dash;
    TStrokeSource StrokeSource;
    TStroke Stroke;
    agg::conv_transform<TCurve> PathTransform;
    agg::conv_transform<TStroke> StrokeTransform;
    TPaint FillPaint, LinePaint;
    // The coverage the rasteriser's gamma table is built for (none yet).
    double Coverage = -1;
    bool EvenOdd = false;
    TAggImageFilter Filter = TAggImageFilter::ifBilinear;
    agg::image_filter_lut FilterLut;
};

// FTransform is declared before FImpl, so it exists when the implementation stores a reference to
// it.
TAgg2D::TAgg2D(TAggPixelFormat format)
    : FFormat(format), FImpl(std::make_unique<TImpl>(format, FTransform)) {}

TAgg2D::~TAgg2D() = default;

void TAgg2D::Attach(void* buffer, int width, int height, int stride) {
    // Negative sizes are clamped to 0.
    FImpl->Buffer.attach(static_cast<agg::int8u*>(buffer), unsigned(std::max(width, 0)),
                         unsigned(std::max(height, 0)), stride);
    // The renderers are widened to the new size first; ClipBox below then sets the renderer and
    // rasteriser boxes to the full buffer.
    FImpl->Target->Attached();
    ResetTransformations();
    ClipBox(0, 0, width, height);
    // On the first Attach this always builds the table, since the stored coverage starts at -1.
    SetCoverage(1);
}

int TAgg2D::Width() const {
    return int(FImpl->Buffer.width());
}

int TAgg2D::Height() const {
    return int(FImpl->Buffer.height());
}

void TAgg2D::ClipBox(double x1, double y1, double x2, double y2) {
    if (!FImpl->Buffer.buf()) return;
    FImpl->Target->ClipBox(int(x1), int(y1), int(x2), int(y2));
    FImpl->Rasterizer.clip_box(x1, y1, x2, y2);
}

void TAgg2D::ClearAll(TAggRgba8 premultiplied) {
    if (FImpl->Buffer.buf()) FImpl->Target->Clear(premultiplied);
}

void TAgg2D::CopyBar(int x1, int y1, int x2, int y2, TAggRgba8 premultiplied) {
    if (FImpl->Buffer.buf()) FImpl->Target->CopyBar(x1, y1, x2, y2, premultiplied);
}

void TAgg2D::SetTransform(const agg::trans_affine& m) {
    FTransform = m;
    // Curves are flattened finely enough for the device size they end up at.
    const double scale = 2 * WorldToScreen(1);
    FImpl->Curve.approximation_scale(scale);
    FImpl->Stroke.approximation_scale(scale);
}

double TAgg2D::WorldToScreen(double s) const {
    // Maps (0, 0) and (s, s), so translation cancels. The diagonal's length divided by √2 is the
    // mean scale: scales 2 and 4 give sqrt((4 + 16) / 2) ≈ 3.16.
    double x1 = 0, y1 = 0, x2 = s, y2 = s;
    FTransform.transform(&x1, &y1);
    FTransform.transform(&x2, &y2);
    return std::sqrt(((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) * 0.5);
}

void TAgg2D::SetCoverage(double alpha) {
    // Its table of 256 values is built again only for a new coverage: every path drawn sets it.
    if (alpha == FImpl->Coverage) return;
    FImpl->Coverage = alpha;
    // gamma_multiply multiplies each cover by alpha, clamped to 1. With 0.5, a fully covered pixel
    // blends at half strength.
    FImpl->Rasterizer.gamma(agg::gamma_multiply(alpha));
}

void TAgg2D::FillColor(TAggRgba8 c) {
    FImpl->FillPaint.Kind = TPaint::TKind::Solid;
    FImpl->FillPaint.Color = c;
}

void TAgg2D::LineColor(TAggRgba8 c) {
    FImpl->LinePaint.Kind = TPaint::TKind::Solid;
    FImpl->LinePaint.Color = c;
}

void TAgg2D::NoFill() {
    FImpl->FillPaint.Kind = TPaint::TKind::None;
}

void TAgg2D::NoLine() {
    FImpl->LinePaint.Kind = TPaint::TKind::None;
}

namespace {
void SetGradient(TPaint& paint, TAggGradientKind kind, const TAggGradientColors& colors,
                 const agg::trans_affine& gradientToUser, double d1, double d2) {
    paint.Kind = TPaint::TKind::Gradient;
    paint.Gradient.Kind = kind;
    paint.Gradient.Colors = colors;
    paint.Gradient.GradientToUser = gradientToUser;
    paint.Gradient.D1 = d1;
    paint.Gradient.D2 = d2;
}
} // namespace

void TAgg2D::FillGradient(TAggGradientKind kind, const TAggGradientColors& colors,
                          const agg::trans_affine& gradientToUser, double d1, double d2) {
    SetGradient(FImpl->FillPaint, kind, colors, gradientToUser, d1, d2);
}

void TAgg2D::LineGradient(TAggGradientKind kind, const TAggGradientColors& colors,
                          const agg::trans_affine& gradientToUser, double d1, double d2) {
    SetGradient(FImpl->LinePaint, kind, colors, gradientToUser, d1, d2);
}

void TAgg2D::LineWidth(double w) {
    // A width of 0 or less makes DrawPath skip the stroke pass.
    FImpl->Stroke.width(w);
}

double TAgg2D::LineWidth() const {
    return FImpl->Stroke.width();
}

void TAgg2D::LineJoin(TAggLineJoin join) {
    // The order follows TAggLineJoin's order, so the enum's value indexes directly.
    static const agg::line_join_e joins[] = {agg::miter_join, agg::round_join, agg::bevel_join};
    FImpl->Stroke.line_join(joins[int(join)]);
}

void TAgg2D::LineCap(TAggLineCap cap) {
    // The order follows TAggLineCap's order, so the enum's value indexes directly.
    static const agg::line_cap_e caps[] = {agg::butt_cap, agg::square_cap, agg::round_cap};
    FImpl->Stroke.line_cap(caps[int(cap)]);
}

void TAgg2D::MiterLimit(double limit) {
    FImpl->Stroke.miter_limit(limit);
}

void TAgg2D::FillEvenOdd(bool evenOdd) {
    // Applies only to the fill pass; strokes always use non-zero.
    FImpl->EvenOdd = evenOdd;
}

void TAgg2D::RemoveAllDashes() {
    FImpl->Dash.remove_all_dashes();
    FImpl->StrokeSource.SetDashed(false);
}

void TAgg2D::AddDash(double dash, double gap) {
    // Each call appends one dash and gap pair to the pattern and routes the stroke through the
    // dash converter.
    FImpl->Dash.add_dash(dash, gap);
    FImpl->StrokeSource.SetDashed(true);
}

void TAgg2D::DashStart(double offset) {
    FImpl->Dash.dash_start(offset);
}

void TAgg2D::ImageFilter(TAggImageFilter filter) {
    // The table is rebuilt only on a change.
    if (filter == FImpl->Filter) return;
    FImpl->Filter = filter;
    BuildFilterLut(FImpl->FilterLut, filter);
}

TAggImageFilter TAgg2D::ImageFilter() const {
    return FImpl->Filter;
}

void TAgg2D::BeginPath() {
    ResetPath();
    FCollecting = true;
}

void TAgg2D::EndPath() {
    // Only stops collecting. The collected path stays until DrawPath or a path reset.
    FCollecting = false;
}

void TAgg2D::ResetPath() {
    FImpl->Path.remove_all();
}

void TAgg2D::MoveTo(double x, double y) {
    FImpl->Path.move_to(x, y);
}

void TAgg2D::LineTo(double x, double y) {
    FImpl->Path.line_to(x, y);
}

void TAgg2D::CubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    FImpl->Path.curve4(c1x, c1y, c2x, c2y, x, y);
}

void TAgg2D::ClosePolygon() {
    FImpl->Path.close_polygon();
}

void TAgg2D::AddEllipse(double cx, double cy, double rx, double ry) {
    // A sweep of 2π yields four cubic Bézier segments, appended as path id 0.
    agg::bezier_arc arc(cx, cy, rx, ry, 0, 2 * agg::pi);
    FImpl->Path.concat_path(arc, 0);
    FImpl->Path.close_polygon();
}

void TAgg2D::DrawPath(TAggDrawPathFlag flag) {
    TImpl& p = *FImpl;
    // The fill comes first so the stroke is drawn over it. Both passes share one rasteriser, so
    // each starts with a reset.
    if (flag != TAggDrawPathFlag::dpfStrokeOnly && p.FillPaint.Kind != TPaint::TKind::None) {
        p.Rasterizer.reset();
        p.Rasterizer.filling_rule(p.EvenOdd ? agg::fill_even_odd : agg::fill_non_zero);
        // Vertices pull through the transform, then curve flattening, then path storage, so curves
        // are flattened in user space.
        p.Rasterizer.add_path(p.PathTransform);
        p.Render(p.FillPaint, FTransform);
    }
    if (flag != TAggDrawPathFlag::dpfFillOnly && p.LinePaint.Kind != TPaint::TKind::None &&
        p.Stroke.width() > 0) {
        p.Rasterizer.reset();
        // A stroke outline can overlap itself at joins and sharp turns, and an even-odd rule would
        // punch holes there.
        p.Rasterizer.filling_rule(agg::fill_non_zero);
        // Stroking and dashing happen in user space before the transform, so width and dash
        // lengths scale with it.
        p.Rasterizer.add_path(p.StrokeTransform);
        p.Render(p.LinePaint, FTransform);
    }
}

void TAgg2D::Line(double x1, double y1, double x2, double y2) {
    agg::path_storage& path = FImpl->Path;
    if (!FCollecting) path.remove_all();
    double lastX = 0, lastY = 0;
    // A segment continues the path only if the last command is a real vertex exactly at (x1, y1);
    // after ClosePolygon it is not. Line(0, 0, 10, 0) then Line(10, 0, 10, 10) while collecting
    // form one polyline meeting at a join.
    const bool continues = FCollecting && path.total_vertices() > 0 &&
                           agg::is_vertex(path.last_vertex(&lastX, &lastY)) && lastX == x1 && lastY == y1;
    if (!continues) path.move_to(x1, y1);
    path.line_to(x2, y2);
    if (!FCollecting) DrawPath(TAggDrawPathFlag::dpfStrokeOnly);
}

void TAgg2D::Rectangle(double x1, double y1, double x2, double y2) {
    ResetPath();
    MoveTo(x1, y1);
    LineTo(x2, y1);
    LineTo(x2, y2);
    LineTo(x1, y2);
    ClosePolygon();
    DrawPath(TAggDrawPathFlag::dpfFillAndStroke);
}

void TAgg2D::RoundedRect(double x1, double y1, double x2, double y2, double r) {
    ResetPath();
    agg::rounded_rect rect(x1, y1, x2, y2, r);
    // Shrinks the radii so opposite arcs fit the sides: a 10 by 10 square with r = 8 gets k = 10 /
    // 16 and r = 5.
    rect.normalize_radius();
    // The rounded rectangle flattens its own arcs, outside the curve converter, so it needs the
    // scale set separately.
    rect.approximation_scale(2 * WorldToScreen(1));
    FImpl->Path.concat_path(rect, 0);
    DrawPath(TAggDrawPathFlag::dpfFillAndStroke);
}

void TAgg2D::Ellipse(double cx, double cy, double rx, double ry) {
    ResetPath();
    AddEllipse(cx, cy, rx, ry);
    DrawPath(TAggDrawPathFlag::dpfFillAndStroke);
}

void TAgg2D::Polygon(const double* xy, int numPoints, TAggDrawPathFlag flag) {
    ResetPath();
    // Reads numPoints x, y pairs: 3 points read xy[0] through xy[5]. A count of 0 or less leaves
    // the path empty and draws nothing.
    if (numPoints <= 0) return;
    MoveTo(xy[0], xy[1]);
    for (int i = 1; i < numPoints; ++i)
        LineTo(xy[2 * i], xy[2 * i + 1]);
    ClosePolygon();
    DrawPath(flag);
}

void TAgg2D::TransformImage(const TAgg2DImage& image, int sx1, int sy1, int sx2, int sy2,
                            const double* parallelogram) {
    // Checked before the path is replaced, so the current path survives a call that would draw
    // nothing.
    if (!FImpl->Buffer.buf() || !image.Buffer().buf() || sx2 <= sx1 || sy2 <= sy1) return;
    const double* q = parallelogram;
    // The fourth corner completes the parallelogram.
    const double x3 = q[0] + q[4] - q[2], y3 = q[1] + q[5] - q[3];
    ResetPath();
    MoveTo(q[0], q[1]);
    LineTo(q[2], q[3]);
    LineTo(q[4], q[5]);
    LineTo(x3, y3);
    ClosePolygon();
    TransformImagePath(image, sx1, sy1, sx2, sy2, parallelogram);
}

void TAgg2D::TransformImagePath(const TAgg2DImage& image, int sx1, int sy1, int sx2, int sy2,
                                const double* parallelogram) {
    TImpl& p = *FImpl;
    if (!p.Buffer.buf() || !image.Buffer().buf() || sx2 <= sx1 || sy2 <= sy1) return;
    p.Rasterizer.reset();
    p.Rasterizer.filling_rule(agg::fill_non_zero);
    // The current path, through the transform, is the only area that receives image pixels.
    p.Rasterizer.add_path(p.PathTransform);
    // Maps the source rectangle onto the parallelogram, then user space to device space. The
    // inverse takes each device pixel back to an image position for sampling.
    agg::trans_affine deviceToImage(sx1, sy1, sx2, sy2, parallelogram);
    deviceToImage *= FTransform;
    deviceToImage.invert();
    p.Target->RenderImage(p.Rasterizer, p.Scanline, image.Buffer(), deviceToImage, p.Filter, p.FilterLut);
}

void TAgg2DImage::PreMultiply() {
    // Works in place on every pixel; fully opaque pixels are left as they are.
    agg::pixfmt_bgra32(FBuffer).premultiply();
}

void TAgg2DImage::DeMultiply() {
    agg::pixfmt_bgra32(FBuffer).demultiply();
}

} // namespace vx
