#pragma once
// The system's drawing class on AGG: the shapes that the pixel record's drawing wrappers draw.

#include "graphics/Agg2D.h"

#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"

#include <vector>

namespace vx {

class TvxAgg2DBase : public TAgg2D {
  public:
    using TAgg2D::TAgg2D;

    // Plain colour channels, alpha not multiplied in.
    static TAggRgba8 ColorToAggColor(tk::TAlphaColor color);

    // Round joins; the line runs between the points shifted by half the line width.
    void DrawLine(TAggRgba8 color, double x0, double y0, double x1, double y1, double lineWidth);
    // Only r's size counts: the box starts at (0, 0) and is inset by half the line width.
    void DrawRectangle(TAggRgba8 borderColor, TAggRgba8 fillColor, const tk::TRectF& r, double lineWidth,
                       int cornerRadius);
    void DrawCircle(TAggRgba8 borderColor, TAggRgba8 fillColor, const tk::TRectF& r, double lineWidth);
    // Points shifted by half the line width, filled and stroked.
    void DrawPolygon(TAggRgba8 borderColor, TAggRgba8 fillColor, const std::vector<tk::TPoint>& points,
                     double lineWidth);

  private:
    void SetupShape(TAggRgba8 borderColor, TAggRgba8 fillColor, double lineWidth);
    static tk::TRectF InsetBox(const tk::TRectF& r, double lineWidth);
};

} // namespace vx
