#include "graphics/VX.Agg2DBase.h"

#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

namespace vx {

struct TAgg2D::TState {
    agg::rendering_buffer Buffer;
    agg::path_storage Path;
    agg::trans_affine Transform;
    agg::rasterizer_scanline_aa<> Rasterizer;
    agg::scanline_u8 Scanline;
};

namespace {

template <typename PixFmt, typename Color>
void RenderRasterizer(agg::rendering_buffer& buffer, agg::rasterizer_scanline_aa<>& rasterizer,
                      agg::scanline_u8& scanline, const Color& color) {
    PixFmt pixfmt(buffer);
    agg::renderer_base<PixFmt> base(pixfmt);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, color);
}

agg::line_join_e AggJoin(TAggLineJoin join) {
    switch (join) {
    case TAggLineJoin::ljMiter: return agg::miter_join;
    case TAggLineJoin::ljBevel: return agg::bevel_join;
    case TAggLineJoin::ljRound: break;
    }
    return agg::round_join;
}

} // namespace

TAgg2D::TAgg2D(TAggPixelFormat format) : FFormat(format), FState(std::make_unique<TState>()) {}

TAgg2D::~TAgg2D() = default;

void TAgg2D::Attach(void* buffer, int width, int height, int stride) {
    FState->Buffer.attach(static_cast<agg::int8u*>(buffer), unsigned(width), unsigned(height), stride);
}

void TAgg2D::Scale(double sx, double sy) {
    FState->Transform *= agg::trans_affine_scaling(sx, sy);
}

void TAgg2D::BeginPath() {
    ResetPath();
    FCollecting = true;
}

void TAgg2D::EndPath() {
    FCollecting = false;
}

void TAgg2D::ResetPath() {
    FState->Path.remove_all();
}

void TAgg2D::MoveTo(double x, double y) {
    FState->Path.move_to(x, y);
}

void TAgg2D::LineTo(double x, double y) {
    FState->Path.line_to(x, y);
}

void TAgg2D::Line(double x1, double y1, double x2, double y2) {
    agg::path_storage& path = FState->Path;
    if (!FCollecting) path.remove_all();
    // A line that starts where the collected path ends continues it, so the two are joined.
    double lastX = 0, lastY = 0;
    const bool continues = FCollecting && path.total_vertices() > 0 &&
                           agg::is_vertex(path.last_vertex(&lastX, &lastY)) && lastX == x1 && lastY == y1;
    if (!continues) path.move_to(x1, y1);
    path.line_to(x2, y2);
    if (!FCollecting) DrawPath(TAggDrawPathFlag::dpfStrokeOnly);
}

void TAgg2D::Rectangle(double x1, double y1, double x2, double y2) {
    agg::path_storage& path = FState->Path;
    path.remove_all();
    path.move_to(x1, y1);
    path.line_to(x2, y1);
    path.line_to(x2, y2);
    path.line_to(x1, y2);
    path.close_polygon();
    DrawPath(TAggDrawPathFlag::dpfFillAndStroke);
}

void TAgg2D::RoundedRect(double x1, double y1, double x2, double y2, double r) {
    agg::rounded_rect shape(x1, y1, x2, y2, r);
    shape.normalize_radius();
    FState->Path.remove_all();
    FState->Path.concat_path(shape);
    DrawPath(TAggDrawPathFlag::dpfFillAndStroke);
}

void TAgg2D::Ellipse(double cx, double cy, double rx, double ry) {
    agg::ellipse shape(cx, cy, rx, ry);
    FState->Path.remove_all();
    FState->Path.concat_path(shape);
    DrawPath(TAggDrawPathFlag::dpfFillAndStroke);
}

void TAgg2D::Polygon(const TAggPointD* points, size_t count, TAggDrawPathFlag flag) {
    agg::path_storage& path = FState->Path;
    path.remove_all();
    if (count == 0) return;
    path.move_to(points[0].x, points[0].y);
    for (size_t i = 1; i < count; ++i)
        path.line_to(points[i].x, points[i].y);
    path.close_polygon();
    DrawPath(flag);
}

void TAgg2D::DrawPath(TAggDrawPathFlag flag) {
    TState& s = *FState;
    if (!s.Buffer.buf() || s.Path.total_vertices() == 0) return;
    agg::conv_transform<agg::path_storage> transformed(s.Path, s.Transform);
    auto render = [&](const TAggRgba8& c) {
        if (c.a == 0) return;
        const agg::rgba8 color(c.r, c.g, c.b, c.a);
        switch (FFormat) {
        case TAggPixelFormat::pfRGBA: RenderRasterizer<agg::pixfmt_rgba32>(s.Buffer, s.Rasterizer, s.Scanline, color); break;
        case TAggPixelFormat::pfBGRA: RenderRasterizer<agg::pixfmt_bgra32>(s.Buffer, s.Rasterizer, s.Scanline, color); break;
        case TAggPixelFormat::pfGray: RenderRasterizer<agg::pixfmt_gray8>(s.Buffer, s.Rasterizer, s.Scanline, agg::gray8(color)); break;
        }
    };
    if (flag != TAggDrawPathFlag::dpfStrokeOnly) {
        s.Rasterizer.reset();
        s.Rasterizer.add_path(transformed);
        render(FFillColor);
    }
    if (flag != TAggDrawPathFlag::dpfFillOnly && FLineWidth > 0) {
        agg::conv_stroke<agg::conv_transform<agg::path_storage>> stroke(transformed);
        stroke.width(FLineWidth);
        stroke.line_join(AggJoin(FLineJoin));
        s.Rasterizer.reset();
        s.Rasterizer.add_path(stroke);
        render(FLineColor);
    }
}

// ---------------------------------------------------------------- TvxAgg2DBase

TAggRgba8 TvxAgg2DBase::ColorToAggColor(tk::TAlphaColor color) {
    return {tk::RedOf(color), tk::GreenOf(color), tk::BlueOf(color), tk::AlphaOf(color)};
}

TAggRgba8 TvxAgg2DBase::ColorToAggColor(uint32_t bgrColor, uint8_t alpha) {
    return {uint8_t(bgrColor), uint8_t(bgrColor >> 8), uint8_t(bgrColor >> 16), alpha};
}

void TvxAgg2DBase::DrawLine(const TAggRgba8& color, double x0, double y0, double x1, double y1, double lineWidth) {
    SetLineColor(color);
    SetLineJoin(TAggLineJoin::ljRound);
    SetLineWidth(lineWidth);
    const double h = lineWidth / 2;
    Line(x0 + h, y0 + h, x1 + h, y1 + h);
}

void TvxAgg2DBase::PrepareShape(const TAggRgba8& borderColor, const TAggRgba8& fillColor, double lineWidth) {
    Scale(1, 1);
    SetLineJoin(TAggLineJoin::ljRound);
    SetLineWidth(lineWidth);
    SetLineColor(borderColor);
    SetFillColor(fillColor);
}

tk::TRectF TvxAgg2DBase::ShapeBox(const tk::TRectF& r, double lineWidth) {
    const float h = float(lineWidth / 2);
    return tk::TRectF(h, h, r.Width() - h, r.Height() - h);
}

void TvxAgg2DBase::DrawRectangle(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TRectF& r,
                                 double lineWidth, int cornerRadius) {
    PrepareShape(borderColor, fillColor, lineWidth);
    const tk::TRectF box = ShapeBox(r, lineWidth);
    if (cornerRadius != 0)
        RoundedRect(box.Left, box.Top, box.Right, box.Bottom, cornerRadius);
    else
        Rectangle(box.Left, box.Top, box.Right, box.Bottom);
}

void TvxAgg2DBase::DrawCircle(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TRectF& r,
                              double lineWidth) {
    PrepareShape(borderColor, fillColor, lineWidth);
    const tk::TRectF box = ShapeBox(r, lineWidth);
    Ellipse((box.Left + box.Right) / 2.0, (box.Top + box.Bottom) / 2.0, box.Width() / 2.0, box.Height() / 2.0);
}

void TvxAgg2DBase::DrawPolygon(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TPoint* points,
                               size_t count, double lineWidth) {
    PrepareShape(borderColor, fillColor, lineWidth);
    const double h = lineWidth / 2;
    std::vector<TAggPointD> shifted(count);
    for (size_t i = 0; i < count; ++i)
        shifted[i] = {points[i].X + h, points[i].Y + h};
    Polygon(shifted.data(), shifted.size(), TAggDrawPathFlag::dpfFillAndStroke);
}

} // namespace vx
