/*
 * Draws lines, rectangles, circles and polygons with straight colours on a TAgg2D that a caller
 * has attached to pixels. Each shape call first sets round joins, the line width and the border
 * and fill colours in PrepareShape. It then draws in coordinates shifted by half the line width,
 * so a stroke of that width starts at the shape's origin rather than half outside it.
 */
#include "graphics/VX.Agg2DBase.h"

#include <vector>

namespace vx {

TAggRgba8 TvxAgg2DBase::ColorToAggColor(tk::TAlphaColor color) {
    return TAggRgba8(tk::RedOf(color), tk::GreenOf(color), tk::BlueOf(color), tk::AlphaOf(color));
}

TAggRgba8 TvxAgg2DBase::ColorToAggColor(uint32_t bgrColor, uint8_t alpha) {
    // The top byte of bgrColor is ignored; alpha comes only from the argument.
    return TAggRgba8(uint8_t(bgrColor), uint8_t(bgrColor >> 8), uint8_t(bgrColor >> 16), alpha);
}

void TvxAgg2DBase::DrawLine(const TAggRgba8& color, double x0, double y0, double x1, double y1,
                            double lineWidth) {
    LineColor(color);
    LineJoin(TAggLineJoin::ljRound);
    LineWidth(lineWidth);
    const double h = lineWidth / 2;
    // Example: with width 2, the line runs from (x0+1, y0+1) to (x1+1, y1+1).
    Line(x0 + h, y0 + h, x1 + h, y1 + h);
}

void TvxAgg2DBase::PrepareShape(const TAggRgba8& borderColor, const TAggRgba8& fillColor, double lineWidth) {
    Scale(1, 1);
    LineJoin(TAggLineJoin::ljRound);
    LineWidth(lineWidth);
    LineColor(borderColor);
    FillColor(fillColor);
}

tk::TRectF TvxAgg2DBase::ShapeBox(const tk::TRectF& r, double lineWidth) {
    const float h = float(lineWidth / 2);
    // Example: r of 100×50 with width 4 gives the box (2, 2, 98, 48).
    return tk::TRectF(h, h, r.Width() - h, r.Height() - h);
}

void TvxAgg2DBase::DrawRectangle(const TAggRgba8& borderColor, const TAggRgba8& fillColor,
                                 const tk::TRectF& r, double lineWidth, int cornerRadius) {
    PrepareShape(borderColor, fillColor, lineWidth);
    const tk::TRectF box = ShapeBox(r, lineWidth);
    // A radius of 0 draws a plain rectangle.
    if (cornerRadius != 0)
        RoundedRect(box.Left, box.Top, box.Right, box.Bottom, cornerRadius);
    else
        Rectangle(box.Left, box.Top, box.Right, box.Bottom);
}

void TvxAgg2DBase::DrawCircle(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TRectF& r,
                              double lineWidth) {
    PrepareShape(borderColor, fillColor, lineWidth);
    const tk::TRectF box = ShapeBox(r, lineWidth);
    // Centre and radii come from the inset box, so the ellipse's stroke stays within r's size.
    Ellipse((box.Left + box.Right) / 2.0, (box.Top + box.Bottom) / 2.0, box.Width() / 2.0,
            box.Height() / 2.0);
}

void TvxAgg2DBase::DrawPolygon(const TAggRgba8& borderColor, const TAggRgba8& fillColor,
                               const tk::TPoint* points, size_t count, double lineWidth) {
    PrepareShape(borderColor, fillColor, lineWidth);
    const double h = lineWidth / 2;
    std::vector<double> xy;
    xy.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        xy.push_back(points[i].X + h);
        xy.push_back(points[i].Y + h);
    }
    // Filled and stroked in one pass; the point count is narrowed to int for AGG.
    Polygon(xy.data(), int(count), TAggDrawPathFlag::dpfFillAndStroke);
}

} // namespace vx
