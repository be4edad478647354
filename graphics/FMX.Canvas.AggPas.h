#pragma once
// The raster canvas: a toolkit canvas drawn by AGG into a bitmap's premultiplied BGRA pixels. Bitmaps
// only: windows and printers keep the toolkit's own canvas. The bitmap is mapped for each scene, not
// for the canvas's life, since a mapping holds the bitmap's lock.
//
// Where it differs from the toolkit's default canvas (on purpose):
// - bitmap and resource brushes paint nothing;
// - a solid colour carries the opacity twice, in its alpha and in the coverage;
// - ClearRect is not mapped by the matrix and clears its right and bottom edge pixels too;
// - clipping is one device rectangle (the bounding box of a mapped clip rectangle);
//   ExcludeClipRect does nothing and PtInPath answers false;
// - a radial gradient runs from its last colour at the centre to its first at the edge.

#include "graphics/Agg2D.h"

#include "toolkit/FMX.Graphics.h"

#include <vector>

namespace vx {

class TCanvasAggPas final : public tk::TCanvas {
  public:
    explicit TCanvasAggPas(tk::TBitmap& bitmap);
    ~TCanvasAggPas() override;

    void IntersectClipRect(const tk::TRectF& r) override;
    // The union of the mapped rectangles within the bitmap; an empty list changes nothing.
    void SetClipRects(const std::vector<tk::TRectF>& rects);
    void ResetClipRect();
    void ExcludeClipRect(const tk::TRectF&) {}
    bool PtInPath(const tk::TPointF&, const tk::TPathData&) const { return false; }
    // Device pixels.
    const tk::TRectF& ClipRect() const { return FClipRect; }

    void Clear(tk::TAlphaColor color) override;
    void ClearRect(const tk::TRectF& r, tk::TAlphaColor color) override;
    using tk::TCanvas::FillPath;
    void FillPath(const tk::TPathData& path, float opacity, const tk::TBrush& brush,
                  tk::TFillRule rule) override;
    void DrawPath(const tk::TPathData& path, float opacity, const tk::TStrokeBrush& brush) override;
    void DrawBitmap(const tk::TBitmap& bitmap, const tk::TRectF& src, const tk::TRectF& dst, float opacity,
                    bool highSpeed = false) override;
    void FillText(const tk::TRectF& r, const std::string& text, bool wordWrap, float opacity,
                  tk::TTextAlign horz, tk::TTextAlign vert,
                  tk::TTextTrimming trimming = tk::TTextTrimming::None) override;

    static TAggRgba8 ColorToAgg(tk::TAlphaColor color);
    // Alpha := Trunc(opacity x alpha).
    static TAggRgba8 ColorToAggWithOpacity(tk::TAlphaColor color, float opacity);
    // The (dash, gap) pairs of a stroke brush in units of its thickness; empty for a solid line.
    static std::vector<std::pair<float, float>> DashPairs(const tk::TStrokeBrush& brush);

  protected:
    bool DoBeginScene() override;
    void DoEndScene() override;
    void MatrixChanged() override;
    void DoSaveState() override;
    void DoRestoreState() override;

  private:
    tk::TRectF MapRect(const tk::TRectF& r) const;
    void ApplyClipRect(const tk::TRectF& r);
    // The path as it reaches AGG: within the device range (see tk::PathInDeviceRange) and, for a dash
    // pattern of that length (user space), within what a stroke of that thickness can reach of the clip
    // (see tk::DashedPathInView); false when nothing of it is drawn. `bounds` are those the brush spans.
    bool PathDataToAgg(const tk::TPathData& path, bool forFill, tk::TRectF& bounds, double dashPattern = 0,
                       float thickness = 0);
    // The device rectangle a stroke of that thickness (user space) can mark: the clip, grown by how far
    // a cut miter reaches beyond the line.
    tk::TRectF StrokeReach(float thickness) const;
    bool PrepareBrush(const tk::TRectF& bounds, const tk::TBrush& brush, float opacity, bool forLine);
    bool SetupGradient(const tk::TGradient& gradient, const tk::TRectF& r, bool forLine);
    void SetupStroke(const tk::TStrokeBrush& brush, float thickness);
    bool BeginDrawing(float opacity);

    TAgg2D FAgg{TAggPixelFormat::pfBGRA};
    tk::TBitmapData FBitmapData;
    tk::TRectF FClipRect;
    std::vector<tk::TRectF> FSavedClipRects;
    // The points of AGG's current path when it holds a path as given (not cut to the range or the view),
    // so that the stroke of a path just filled does not build it again.
    std::vector<tk::TPathPoint> FAggPathPoints;
    bool FAggPathIsSource = false;
};

// The canvas factory of bitmaps drawn by AGG (for TBitmap::SetCanvasFactory).
std::unique_ptr<tk::TCanvas> CreateAggPasCanvas(tk::TBitmap& bitmap);

} // namespace vx
