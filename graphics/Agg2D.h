#pragma once
// A small drawing class on AGG (the anti-grain rasteriser): attach it to pixel memory, set colours,
// gradients, line attributes and a transform, and fill or stroke paths and shapes. The memory holds
// premultiplied pixels; colours given to it are plain (not premultiplied).

#include <agg_color_rgba.h>
#include <agg_rendering_buffer.h>
#include <agg_trans_affine.h>

#include <array>
#include <cstdint>
#include <memory>

namespace vx {

using TAggRgba8 = agg::rgba8;
using TAggGradientColors = std::array<TAggRgba8, 256>;

enum class TAggPixelFormat { pfRGBA, pfBGRA, pfGray };
enum class TAggLineJoin { ljMiter, ljRound, ljBevel };
enum class TAggLineCap { lcButt, lcSquare, lcRound };
enum class TAggDrawPathFlag { dpfFillOnly, dpfStrokeOnly, dpfFillAndStroke };
enum class TAggGradientKind { gkLinear, gkRadial };
enum class TAggImageFilter {
    ifNoFilter,
    ifBilinear,
    ifHanning,
    ifHermite,
    ifQuadric,
    ifBicubic,
    ifCatrom,
    ifSpline16,
    ifSpline36,
    ifBlackman144
};

// Premultiplied 4-byte pixels in the drawing class's byte order, used as an image source. With a
// negative stride, buffer is the row with the lowest address and row 0 is the highest one.
class TAgg2DImage {
  public:
    TAgg2DImage() = default;
    TAgg2DImage(uint8_t* buffer, int width, int height, int stride) { Attach(buffer, width, height, stride); }
    void Attach(uint8_t* buffer, int width, int height, int stride) {
        FBuffer.attach(buffer, width, height, stride);
    }
    int Width() const { return int(FBuffer.width()); }
    int Height() const { return int(FBuffer.height()); }
    uint8_t* GetScanLine(int y) const { return const_cast<uint8_t*>(FBuffer.row_ptr(y)); }
    // Conversions of the whole block between plain and premultiplied BGRA.
    void PreMultiply();
    void DeMultiply();
    const agg::rendering_buffer& Buffer() const { return FBuffer; }

  private:
    agg::rendering_buffer FBuffer;
};

class TAgg2D {
  public:
    explicit TAgg2D(TAggPixelFormat format = TAggPixelFormat::pfBGRA);
    virtual ~TAgg2D();
    TAgg2D(const TAgg2D&) = delete;
    TAgg2D& operator=(const TAgg2D&) = delete;

    TAggPixelFormat PixelFormat() const { return FFormat; }
    // Resets the clip box to the whole buffer, the transform to identity and the coverage to 1.
    // With a negative stride, buffer is the row with the lowest address.
    void Attach(void* buffer, int width, int height, int stride);
    int Width() const;
    int Height() const;

    // Device pixels; renderers get the box with fractions dropped, the rasteriser the exact one.
    void ClipBox(double x1, double y1, double x2, double y2);
    // Copies (no blending) the premultiplied colour into every pixel, ignoring the clip box.
    void ClearAll(TAggRgba8 premultiplied);
    // Copies into the pixels (x1, y1) through (x2, y2) inclusive, within the clip box.
    void CopyBar(int x1, int y1, int x2, int y2, TAggRgba8 premultiplied);

    void SetTransform(const agg::trans_affine& m);
    const agg::trans_affine& Transform() const { return FTransform; }
    void ResetTransformations() { SetTransform(agg::trans_affine()); }
    void Scale(double sx, double sy) { SetTransform(FTransform * agg::trans_affine_scaling(sx, sy)); }
    // The device length of a user length s (the mean of both axes' scales).
    double WorldToScreen(double s) const;
    // Multiplies the coverage of every pixel drawn from now on (1 draws normally).
    void SetCoverage(double alpha);

    void FillColor(TAggRgba8 c);
    void LineColor(TAggRgba8 c);
    void NoFill();
    void NoLine();
    // gradientToUser maps gradient space (where the x or radial function runs from d1 to d2) into
    // user space; the current transform is applied on top when drawing.
    void FillGradient(TAggGradientKind kind, const TAggGradientColors& colors,
                      const agg::trans_affine& gradientToUser, double d1, double d2);
    void LineGradient(TAggGradientKind kind, const TAggGradientColors& colors,
                      const agg::trans_affine& gradientToUser, double d1, double d2);
    void LineWidth(double w);
    double LineWidth() const;
    void LineJoin(TAggLineJoin join);
    void LineCap(TAggLineCap cap);
    void MiterLimit(double limit);
    void FillEvenOdd(bool evenOdd);
    // Dashes in user units; with none the stroke is solid.
    void RemoveAllDashes();
    void AddDash(double dash, double gap);
    void DashStart(double offset);
    void ImageFilter(TAggImageFilter filter);
    TAggImageFilter ImageFilter() const;

    // Between BeginPath and EndPath, Line adds to the path instead of drawing (a line starting where
    // the path ends continues it, so the two are joined).
    void BeginPath();
    void EndPath();
    void ResetPath();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void ClosePolygon();
    // A closed ellipse of four Bézier arcs, from angle 0 sweeping a full turn.
    void AddEllipse(double cx, double cy, double rx, double ry);
    void DrawPath(TAggDrawPathFlag flag = TAggDrawPathFlag::dpfFillAndStroke);

    // Each replaces the current path (Line: unless collecting).
    void Line(double x1, double y1, double x2, double y2);
    void Rectangle(double x1, double y1, double x2, double y2);
    void RoundedRect(double x1, double y1, double x2, double y2, double r);
    void Ellipse(double cx, double cy, double rx, double ry);
    void Polygon(const double* xy, int numPoints, TAggDrawPathFlag flag);

    // Draws the source rectangle (sx1, sy1)-(sx2, sy2) of image onto the user-space parallelogram
    // (x0, y0), (x1, y1), (x2, y2) (the image's top left, top right and bottom right corners),
    // through the current transform and image filter. Only 4-byte targets draw images.
    void TransformImage(const TAgg2DImage& image, int sx1, int sy1, int sx2, int sy2,
                        const double* parallelogram);
    // The same mapping of the image, drawn only where the current path (through the current transform)
    // covers the target, non-zero.
    void TransformImagePath(const TAgg2DImage& image, int sx1, int sy1, int sx2, int sy2,
                            const double* parallelogram);

  private:
    struct TImpl;
    TAggPixelFormat FFormat;
    agg::trans_affine FTransform;
    std::unique_ptr<TImpl> FImpl;
    bool FCollecting = false;
};

} // namespace vx
