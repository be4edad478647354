#pragma once
// Draws DrawingML shapes on a toolkit canvas: each path is built in its own units, mapped by the path
// matrix (path units to EMU, flip and stretch, then the origin) into device units, then filled and stroked
// with the shape's paint style. The same run can instead only measure, collect the filled paths as
// polygons, or write the paths as custom geometry into another DrawingML shape.
//
// Where stored geometry would divide by zero: a shape extent of 0 squeezes that side to 0, a path side
// ("w", "h") of 0 reads as absent. Device points that overflow come out finite (NaN as 0, infinities as
// the largest float); the canvases keep what they draw within their device range. Paths fill even-odd.
// Commands outside any path draw nothing; a line or curve that begins a path moves to its end.
//
// With a transformer, each run places the shape through it, tells it how device points map back into
// EMU, records every path and every command for its hit tests (when it keeps records), gives it the
// inside adjust handles and paints its frame and handles. A shape squeezed flat (a line of height 0)
// maps device points back to its nearest point; a run whose device matrix has no way back at all (zoom
// 0, not finite) is refused then: the handles could not map back into the shape.

#include "shapes/VX.Shape.FMX.MLPathExt.h"
#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.Shape.Mapping.h"
#include "shapes/VX.XMLDoc.h"

#include "toolkit/FMX.Graphics.h"

#include <array>
#include <memory>
#include <optional>

namespace vx {

class TvxDrawingMLShapeFMXRender final : public IvxShapeDrawingMLParserCallback,
                                         public IvxShapeRenderFillsToPolygonsSupport,
                                         public IvxShapeRenderToDrawingMLSupport,
                                         public IvxShapeRenderer {
  public:
    // Owns a new raster-canvas (btSafe) bitmap of that size and draws on it.
    static std::shared_ptr<TvxDrawingMLShapeFMXRender> CreateMem(int width, int height);
    // Draws on the bitmap's canvas; the bitmap outlives the renderer.
    static std::shared_ptr<TvxDrawingMLShapeFMXRender> CreateBmp(tk::TBitmap& destBitmap);
    // Draws on the canvas; the canvas outlives the renderer.
    static std::shared_ptr<TvxDrawingMLShapeFMXRender> CreateCanvas(tk::TCanvas& destCanvas);
    ~TvxDrawingMLShapeFMXRender() override;

    // The bitmap drawn into, when the renderer was made for one.
    tk::TBitmap* Bitmap() const { return FBitmap; }

    void SetTransformer(const IvxShapeTransformerPtr& transformer) override { FTransformer = transformer; }
    void Render(const IvxShapePtr& shape, const TvxShapeRenderLayers& renderLayers) override;
    void Render(const IvxShapePtr& shape, tk::TPointF origin, const TvxShapeRenderLayers& renderLayers,
                float zoom, float windowScale) override;
    void RenderMask(const IvxShapePtr& shape, tk::TPointF origin, const TvxShapeRenderLayers& renderLayers,
                    float zoom, float windowScale) override;
    tk::TRectF Calculate(const IvxShapePtr& shape, tk::TPointF origin, float zoom,
                         float windowScale) override;
    tk::TRectF Calculate2(const IvxShapePtr& shape, tk::TPointF origin, tk::TRectF& fillOnly, float zoom,
                          float windowScale) override;
    TvxPolygons RenderFillsToPolygons(const IvxShapePtr& sourceShape) override;
    tk::TRectF RenderToDrawingMLShape(const IvxShapePtr& sourceShape, const IvxShapePtr& targetShape,
                                      bool stretch, float emuOffX, float emuOffY, float windowScale) override;

    void Path_ShapeBegin(const tk::TSizeF&) override {}
    void Path_ShapeEnd() override {}
    void Path_PathBegin(const IXMLNodePtr& pathNode, const tk::TSizeF& pathEmuExtents) override;
    void Path_PathEnd(const IXMLNodePtr& pathNode, TvxShapePaintFillStyle fillStyle, bool stroke,
                      bool pathWasClosed) override;
    void Path_ListNew(const IXMLNodePtr& pathListNode) override;
    void Path_Close(const IXMLNodePtr& node) override;
    void Path_MoveTo(const IXMLNodePtr& node, float x, float y) override;
    void Path_LineTo(const IXMLNodePtr& node, float x, float y) override;
    void Path_ArcTo(const IXMLNodePtr& node, float widthRadius, float heightRadius, float startRadians,
                    float swingRadians) override;
    void Path_CubicCurveTo(const IXMLNodePtr& node, float x1, float y1, float x2, float y2, float x3,
                           float y3) override;
    void Path_QuadCurveTo(const IXMLNodePtr& node, float x1, float y1, float x2, float y2) override;

  private:
    struct TRun {
        tk::TPointF Origin;
        tk::TSizeF Size;
        bool Stretch = true;
        TvxShapeRenderLayers Layers;
        float Zoom = 1;
        float WindowScale = 1;
    };
    using IvxShapeFMXMLPathExtPtr = std::shared_ptr<IvxShapeFMXMLPathExt>;

    TvxDrawingMLShapeFMXRender() = default;

    void Run(const IvxShapePtr& shape, const TRun& run);
    void BeginRun(const IvxShapePtr& shape, const TRun& run);
    tk::TMatrix ShapeMatrix(const IvxShapePtr& shape, const tk::TPointF& stretch) const;
    tk::TMatrix PathMatrix() const;
    void EndRun();
    // The run's hit-test records, when the transformer keeps them.
    void StartRecording();
    // The step path (the current command alone), mapped to device, as one record; it restarts at its end.
    void RecordStep(const IXMLNodePtr& node);
    // The parse between the frame and the handles, inside the begun scene.
    void DrawScene();
    void BuildInsideHandles();
    bool GetsInsideHandle(const IXMLNodePtr& handleNode, const IXMLNodePtr& selectedHandleNode,
                          const TvxShapeTransformerHandles& handles) const;
    // A line or curve that begins a path only moves to its end point (there is no point to draw from).
    bool StartsFigure(const tk::TPointF& end);
    // Whether the command ends a pen-edit path and goes to the trace line (making that path when due).
    bool DivertsToTrace(const IXMLNodePtr& node);
    void PaintPath(TvxShapePaintFillStyle fillStyle, bool stroke);
    void StrokePath(const IvxShapePaintStylePtr& style, bool stroke);
    // The run's fill brush in the colour of that fill style.
    const tk::TBrush& FillBrush(const IvxShapePaintStylePtr& style, TvxShapePaintFillStyle fillStyle);
    void WritePathToTarget(const IXMLNodePtr& pathNode);

    std::unique_ptr<tk::TBitmap> FOwnedBitmap;
    tk::TBitmap* FBitmap = nullptr;
    tk::TCanvas* FTargetCanvas = nullptr;
    IvxShapeTransformerPtr FTransformer;
    bool FSkipRasterization = false;
    bool FPolygonsRender = false;
    tk::TRectF FRenderExtent;
    tk::TRectF FRenderFillExtent;
    bool FRenderExtentStarted = false;
    bool FRenderFillExtentStarted = false;
    bool FMasking = false;
    IvxShapePaintStylePtr FMasking_PaintStyle;
    tk::TPointF FOrigin;
    float FZoom = 1;
    TvxShapeRenderLayers FRenderingLayers;
    tk::TSizeF FRenderSize;
    IvxShapeDrawingMLPtr FDrawingML;
    IvxShapePaintStylePtr FPaintStyle;
    tk::TSizeF FEmuExt;
    tk::TMatrix FOriginMatrix;
    tk::TMatrix FShapeMatrix;
    bool FInPath = false;
    tk::TPathData FCurrentPath;
    std::optional<tk::TPathData> FAlternateTracePath;
    tk::TMatrix FCurrentPathScale;
    tk::TPathData FCurrentPathStep;
    tk::TRectF FTargetDMLExtents;
    bool FTargetDMLExtentsStarted = false;
    IvxShapeDrawingMLPtr FTargetDrawingML;
    TvxPolygons FTargetPolygons;
    IvxShapeFMXMLPathExtPtr FPathExt;
    bool FCheckSpecialPathEnd = false;
    float FWindowScale = 1;
    // What every path of a run is painted with, made once a run: the style stays for the run.
    tk::TBrush FFillBrush{tk::TBrushKind::Solid};
    std::array<std::optional<tk::TAlphaColor>, 6> FFillColors;
    std::optional<tk::TStrokeBrush> FStrokeBrush;
};

// Maps between a shape's EMU space and device units for the inside adjust handles. A shape squeezed flat
// maps back through the pseudo-inverse; any other matrix that cannot be inverted (zoom 0) is refused with
// EvxDrawingMLException.
class TDrawingMLShapeFMXTransformMatrix final : public TvxShapeMapped<IvxShapeTransformMatrix> {
  public:
    TDrawingMLShapeFMXTransformMatrix(const tk::TPointF& origin, const tk::TMatrix& matrix);

    tk::TPointF Transform_GetOrigin() override { return FOrigin; }

  private:
    tk::TPointF FOrigin;
};

// The way back from a matrix that maps into device units (DeviceToShapeMatrix); EvxDrawingMLException
// when there is none.
tk::TMatrix InverseOfDeviceMatrix(const tk::TMatrix& matrix);

std::shared_ptr<IvxShapeRenderer> NewDrawingMLMemRenderer(int width, int height);
std::shared_ptr<IvxShapeRenderer> NewDrawingMLBitmapRenderer(tk::TBitmap& destBitmap);

} // namespace vx
