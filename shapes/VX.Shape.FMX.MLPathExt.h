#pragma once
// Recorded paths for hit tests: while the DrawingML renderer draws for a transformer it records every
// path and every single command, flattened to device polygons, and the transformer asks these records
// what lies under the pointer. Every query searches from the last record to the first, so what was drawn
// last (on top) wins.

#include "shapes/VX.Shape.Intf.h"
#include "toolkit/FMX.Graphics.h"

#include <memory>
#include <vector>

namespace vx {

// The record of one drawn path or command.
class IvxFMXShapePathInfo : public IvxInterface {
  public:
    virtual bool PtInFill(const tk::TPointF& devicePoint) = 0;
    // shapePoint: the nearest outline point on a hit, else the given point, in shape units.
    virtual bool PtInStroke(const tk::TPointF& devicePoint, float thickness, tk::TPointF& shapePoint) = 0;
    virtual bool RectIntersectsPath(const tk::TRectF& deviceRect) = 0;
    virtual bool GetMLStroked() = 0;
    virtual bool GetMLFilled() = 0;
    // The path element or the command element.
    virtual IXMLNodePtr GetNode() = 0;
};
using IvxFMXShapePathInfoPtr = std::shared_ptr<IvxFMXShapePathInfo>;

class TvxFMXShapePathInfo final : public IvxFMXShapePathInfo {
  public:
    // sourcePathData is in device units; matrix maps the path's own units to device. A path with a point
    // that is not finite records nothing that can be hit.
    TvxFMXShapePathInfo(const tk::TPathData& sourcePathData, IvxShapeDrawingMLPtr drawingML, IXMLNodePtr node,
                        bool mlStroked, bool mlFilled, const tk::TMatrix& matrix);

    bool PtInFill(const tk::TPointF& devicePoint) override;
    bool PtInStroke(const tk::TPointF& devicePoint, float thickness, tk::TPointF& shapePoint) override;
    bool RectIntersectsPath(const tk::TRectF& deviceRect) override;
    bool GetMLStroked() override { return FMLStroked; }
    bool GetMLFilled() override { return FMLFilled; }
    IXMLNodePtr GetNode() override { return FNode; }

  private:
    // A single repeated point has none; a flat line has one.
    bool HasExtent() const { return FBounds.Width() != 0 || FBounds.Height() != 0; }

    tk::TRectF FBounds;
    tk::TPolygon FPolygon;
    IvxShapeDrawingMLPtr FDrawingML;
    IXMLNodePtr FNode;
    bool FMLFilled;
    bool FMLStroked;
    tk::TMatrix FDeviceToShapeMatrix;
};

class IvxShapeFMXMLPathExt : public IvxShapeTransformerPathExt {
  public:
    // One command; a path of fewer than 2 points (a lone moveTo) is not recorded.
    virtual void AddPathStep(const IvxShapeDrawingMLPtr& drawingML, const IXMLNodePtr& node,
                             const tk::TPathData& pathData, const tk::TMatrix& matrix) = 0;
    // One whole path with its DrawingML stroke and fill flags.
    virtual void AddRenderedPath(const IvxShapeDrawingMLPtr& drawingML, const IXMLNodePtr& node,
                                 const tk::TPathData& pathData, bool mlStroked, bool mlFilled,
                                 const tk::TMatrix& matrix) = 0;
};

// Grows while a shape is rendered; a transformer takes a fresh one to drop stale records.
class TvxShapeFMXMLPathExt final : public IvxShapeFMXMLPathExt {
  public:
    void AddPathStep(const IvxShapeDrawingMLPtr& drawingML, const IXMLNodePtr& node,
                     const tk::TPathData& pathData, const tk::TMatrix& matrix) override;
    void AddRenderedPath(const IvxShapeDrawingMLPtr& drawingML, const IXMLNodePtr& node,
                         const tk::TPathData& pathData, bool mlStroked, bool mlFilled,
                         const tk::TMatrix& matrix) override;

    IInterfacePtr ShapeFillHit(float deviceX, float deviceY, bool onlyMLFilled) override;
    IInterfacePtr ShapePathHit(float deviceX, float deviceY, float strokeDevicePixels) override;
    // Nothing and (0, 0) without a hit.
    IXMLNodePtr PathDrawingMLNodeAtXY(float deviceX, float deviceY, float pixels, float& userX,
                                      float& userY) override;
    bool ShapeFillIntersectsRect(const tk::TRectF& rect, bool onlyMLFilled) override;
    bool ShapeStrokeIntersectsRect(const tk::TRectF& rect, float strokePixels) override;

  private:
    // Single commands and whole paths, in drawing order.
    std::vector<IvxFMXShapePathInfoPtr> FSteps;
    std::vector<IvxFMXShapePathInfoPtr> FPaths;
};

// The maker of path records a transformer holds (a TvxShapeNewPathExtProc).
void NewShapeFMXMLPathExt(IvxShapeTransformerPathExtPtr& shapeTransformerPathExt);

} // namespace vx
