#pragma once
// The renderer of SVG shapes: the shape's document drawn through the same matrix as the DrawingML
// renderer's (turned about a transformer's centre, zoomed, moved to the origin), with the document's view
// box stretched onto the shape's size; a flipped transformer mirrors it within its width, as it maps the
// shape's points. cairo draws straight into the target bitmap's mapped pixels, at the bitmap's scale as
// its canvas draws the DrawingML renderer's paths. A transformer's frame is painted under the document
// and its handles over it, on the bitmap's toolkit canvas; measuring paints neither and answers the
// rectangle they cover with the shape's.

#include "shapes/VX.Shape.Intf.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Types.h"

#include <memory>

namespace vx {

class TvxSVGShapeBVERender final : public IvxShapeRenderToDrawingMLSupport, public IvxShapeRenderer {
  public:
    // Draws on the caller's bitmap, which must outlive the renderer; any object other than a toolkit
    // bitmap fails with "Unsupported Bitmap type.".
    static std::shared_ptr<TvxSVGShapeBVERender> CreateBitmap(tk::TPersistent& bitmap);
    // Draws on its own safe bitmap of width x height.
    static std::shared_ptr<TvxSVGShapeBVERender> CreateMem(int width, int height);

    void SetTransformer(const IvxShapeTransformerPtr& transformer) override { FTransformer = transformer; }
    void Render(const IvxShapePtr& shape, const TvxShapeRenderLayers& renderLayers) override;
    void Render(const IvxShapePtr& shape, tk::TPointF origin, const TvxShapeRenderLayers& renderLayers,
                float zoom, float windowScale) override;
    // An SVG shape has no mask form: nothing is drawn.
    void RenderMask(const IvxShapePtr&, tk::TPointF, const TvxShapeRenderLayers&, float, float) override {}
    // The device rectangle of the shape's size, with the transformer's frame and handles; nothing is drawn.
    tk::TRectF Calculate(const IvxShapePtr& shape, tk::TPointF origin, float zoom,
                         float windowScale) override;
    // fillOnly is the same rectangle.
    tk::TRectF Calculate2(const IvxShapePtr& shape, tk::TPointF origin, tk::TRectF& fillOnly, float zoom,
                          float windowScale) override;
    // Draws the source at the offset on the renderer's bitmap and answers its rectangle; nothing is
    // written into the target, which must answer DrawingML support ("DrawingML not supported in
    // TargetShape").
    tk::TRectF RenderToDrawingMLShape(const IvxShapePtr& sourceShape, const IvxShapePtr& targetShape,
                                      bool stretch, float emuOffX, float emuOffY, float windowScale) override;

    tk::TBitmap& Bitmap() const { return *FBitmap; }

  private:
    TvxSVGShapeBVERender(std::unique_ptr<tk::TBitmap> memBitmap, tk::TBitmap& bitmap);
    using THandlePainter = void (*)(tk::TCanvas&, const IvxShapeTransformerPtr&, bool, tk::TRectF&);

    // Measures, and draws unless measureOnly; answers the device rectangle.
    tk::TRectF RenderStep(const IvxShapePtr& shape, tk::TPointF origin,
                          const TvxShapeRenderLayers& renderLayers, bool measureOnly, float zoom);
    // Mirrored within width when flipped and turned about the transformer's centre when there is one,
    // then zoomed and moved to the origin.
    tk::TMatrix ShapeMatrix(tk::TPointF origin, float zoom, float width) const;
    void PrepareTransformer(const IvxShapePtr& shape, tk::TPointF origin, float zoom);
    bool PaintsHandles(const TvxShapeRenderLayers& renderLayers) const;
    // One scene on the bitmap's canvas for the painter; passed over when the canvas cannot begin one.
    void PaintHandlePass(THandlePainter painter, bool measureOnly, tk::TRectF& extent);

    std::unique_ptr<tk::TBitmap> FMemBitmap;
    tk::TBitmap* FBitmap;
    IvxShapeTransformerPtr FTransformer;
};

} // namespace vx
