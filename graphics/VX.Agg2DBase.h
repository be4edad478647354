#pragma once
// The system's drawing class on AGG: the shapes that the pixel record's drawing wrappers draw.
// Colours are straight (not premultiplied); the BGRA and RGBA targets hold premultiplied pixels.

#include "graphics/Agg2D.h"

#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"

#include <cstddef>

namespace vx {

class TvxAgg2DBase : public TAgg2D {
  public:
    using TAgg2D::TAgg2D;

    static TAggRgba8 ColorToAggColor(tk::TAlphaColor color);
    // A colour given as 0x00BBGGRR (red in the low byte) with its own alpha.
    static TAggRgba8 ColorToAggColor(uint32_t bgrColor, uint8_t alpha);

    // Round joins; the line runs between the points shifted by half the line width.
    void DrawLine(const TAggRgba8& color, double x0, double y0, double x1, double y1, double lineWidth);
    // Only r's size counts: the box starts at (0, 0) and is inset by half the line width.
    void DrawRectangle(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TRectF& r,
                       double lineWidth, int cornerRadius);
    void DrawCircle(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TRectF& r,
                    double lineWidth);
    // Points shifted by half the line width, filled and stroked.
    void DrawPolygon(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TPoint* points,
                     size_t count, double lineWidth);

  private:
    void PrepareShape(const TAggRgba8& borderColor, const TAggRgba8& fillColor, double lineWidth);
    // R moved to (0, 0) and inset by half the line width.
    static tk::TRectF ShapeBox(const tk::TRectF& r, double lineWidth);
};

} // namespace vx
