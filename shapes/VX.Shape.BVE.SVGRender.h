#pragma once
// The renderer of SVG shapes: the shape's document drawn through the same matrix as the DrawingML
// renderer's (turned about a transformer's centre, zoomed, moved to the origin), with the document's view
// box stretched onto the shape's size. cairo draws straight into the target bitmap's mapped pixels. A
// transformer's frame and handles are not painted yet: they come with the transformer's painting.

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
    // The device rectangle of the shape's size; nothing is drawn.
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
    // Measures, and draws unless measureOnly; answers the device rectangle.
    tk::TRectF RenderStep(const IvxShapePtr& shape, tk::TPointF origin, bool measureOnly, float zoom);
    // Turned about the transformer's centre when there is one, then zoomed and moved to the origin.
    tk::TMatrix ShapeMatrix(tk::TPointF origin, float zoom) const;
    void PrepareTransformer(const IvxShapePtr& shape, tk::TPointF origin, float zoom);

    std::unique_ptr<tk::TBitmap> FMemBitmap;
    tk::TBitmap* FBitmap;
    IvxShapeTransformerPtr FTransformer;
};

} // namespace vx
