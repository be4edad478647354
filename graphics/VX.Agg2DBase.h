#pragma once
// A small drawing class on AGG over caller memory (lines, rectangles, rounded rectangles, ellipses,
// polygons and collected paths with fill and stroke), and TvxAgg2DBase, which adds the helpers the pixel
// records draw with. Colours are straight (not premultiplied); the BGRA and RGBA targets hold
// premultiplied pixels.

#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

struct TAggRgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const TAggRgba8&) const = default;
};

struct TAggPointD {
    double x = 0, y = 0;
};

enum class TAggPixelFormat { pfRGBA, pfBGRA, pfGray };
enum class TAggLineJoin { ljMiter, ljRound, ljBevel };
enum class TAggDrawPathFlag { dpfFillOnly, dpfStrokeOnly, dpfFillAndStroke };

class TAgg2D {
  public:
    explicit TAgg2D(TAggPixelFormat format);
    virtual ~TAgg2D();
    TAgg2D(const TAgg2D&) = delete;
    TAgg2D& operator=(const TAgg2D&) = delete;

    TAggPixelFormat PixelFormat() const { return FFormat; }
    // `buffer` is the row with the lowest address; a negative stride makes the last of them row 0.
    void Attach(void* buffer, int width, int height, int stride);

    void SetLineColor(const TAggRgba8& c) { FLineColor = c; }
    void SetFillColor(const TAggRgba8& c) { FFillColor = c; }
    TAggRgba8 LineColor() const { return FLineColor; }
    TAggRgba8 FillColor() const { return FFillColor; }
    void SetLineWidth(double w) { FLineWidth = w; }
    double LineWidth() const { return FLineWidth; }
    void SetLineJoin(TAggLineJoin j) { FLineJoin = j; }
    TAggLineJoin LineJoin() const { return FLineJoin; }
    // Multiplies the current transformation by a scale.
    void Scale(double sx, double sy);

    // Shapes; between BeginPath and EndPath lines are collected into the path instead of drawn.
    void Line(double x1, double y1, double x2, double y2);
    void Rectangle(double x1, double y1, double x2, double y2);
    void RoundedRect(double x1, double y1, double x2, double y2, double r);
    void Ellipse(double cx, double cy, double rx, double ry);
    void Polygon(const TAggPointD* points, size_t count, TAggDrawPathFlag flag);

    void BeginPath();
    void EndPath();
    void ResetPath();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void DrawPath(TAggDrawPathFlag flag);

  private:
    struct TState;
    TAggPixelFormat FFormat;
    std::unique_ptr<TState> FState;
    TAggRgba8 FLineColor{0, 0, 0, 255}, FFillColor{255, 255, 255, 255};
    double FLineWidth = 1;
    TAggLineJoin FLineJoin = TAggLineJoin::ljRound;
    bool FCollecting = false;
};

class TvxAgg2DBase : public TAgg2D {
  public:
    using TAgg2D::TAgg2D;

    static TAggRgba8 ColorToAggColor(tk::TAlphaColor color);
    // A colour given as 0x00BBGGRR (red in the low byte) with its own alpha.
    static TAggRgba8 ColorToAggColor(uint32_t bgrColor, uint8_t alpha);

    void DrawLine(const TAggRgba8& color, double x0, double y0, double x1, double y1, double lineWidth);
    void DrawRectangle(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TRectF& r, double lineWidth,
                       int cornerRadius);
    void DrawCircle(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TRectF& r, double lineWidth);
    void DrawPolygon(const TAggRgba8& borderColor, const TAggRgba8& fillColor, const tk::TPoint* points, size_t count,
                     double lineWidth);

  private:
    void PrepareShape(const TAggRgba8& borderColor, const TAggRgba8& fillColor, double lineWidth);
    // R moved to (0, 0) and inset by half the line width.
    static tk::TRectF ShapeBox(const tk::TRectF& r, double lineWidth);
};

} // namespace vx
