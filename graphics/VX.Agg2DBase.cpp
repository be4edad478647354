#include "graphics/VX.Agg2DBase.h"

namespace vx {

TAggRgba8 TvxAgg2DBase::ColorToAggColor(tk::TAlphaColor color) {
    return TAggRgba8(tk::RedOf(color), tk::GreenOf(color), tk::BlueOf(color), tk::AlphaOf(color));
}

void TvxAgg2DBase::DrawLine(TAggRgba8 color, double x0, double y0, double x1, double y1, double lineWidth) {
    LineColor(color);
    LineJoin(TAggLineJoin::ljRound);
    LineWidth(lineWidth);
    const double h = lineWidth / 2;
    Line(x0 + h, y0 + h, x1 + h, y1 + h);
}

void TvxAgg2DBase::SetupShape(TAggRgba8 borderColor, TAggRgba8 fillColor, double lineWidth) {
    Scale(1, 1);
    LineJoin(TAggLineJoin::ljRound);
    LineWidth(lineWidth);
    LineColor(borderColor);
    FillColor(fillColor);
}

tk::TRectF TvxAgg2DBase::InsetBox(const tk::TRectF& r, double lineWidth) {
    const float h = float(lineWidth / 2);
    return tk::TRectF(h, h, r.Width() - h, r.Height() - h);
}

void TvxAgg2DBase::DrawRectangle(TAggRgba8 borderColor, TAggRgba8 fillColor, const tk::TRectF& r,
                                 double lineWidth, int cornerRadius) {
    SetupShape(borderColor, fillColor, lineWidth);
    const tk::TRectF box = InsetBox(r, lineWidth);
    if (cornerRadius != 0)
        RoundedRect(box.Left, box.Top, box.Right, box.Bottom, cornerRadius);
    else
        Rectangle(box.Left, box.Top, box.Right, box.Bottom);
}

void TvxAgg2DBase::DrawCircle(TAggRgba8 borderColor, TAggRgba8 fillColor, const tk::TRectF& r,
                              double lineWidth) {
    SetupShape(borderColor, fillColor, lineWidth);
    const tk::TRectF box = InsetBox(r, lineWidth);
    Ellipse((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2, box.Width() / 2, box.Height() / 2);
}

void TvxAgg2DBase::DrawPolygon(TAggRgba8 borderColor, TAggRgba8 fillColor, const std::vector<tk::TPoint>& points,
                               double lineWidth) {
    SetupShape(borderColor, fillColor, lineWidth);
    const double h = lineWidth / 2;
    std::vector<double> xy;
    xy.reserve(points.size() * 2);
    for (const tk::TPoint& p : points) {
        xy.push_back(p.X + h);
        xy.push_back(p.Y + h);
    }
    Polygon(xy.data(), int(points.size()), TAggDrawPathFlag::dpfFillAndStroke);
}

} // namespace vx
