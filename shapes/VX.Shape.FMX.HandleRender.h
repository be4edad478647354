#pragma once
// Paints a transformer's interactive decoration on a toolkit canvas: the frame around the shape, the
// eight sizing handles and the rotation handle, and the inside adjust handles with their control lines,
// in the colours and widths of the transformer's handle visible properties. Every painter also extends
// a device rectangle by what it covers (an empty rectangle is replaced, any other grows), and with
// skipDrawing only measures. The painters draw with brushes of their own: the canvas's Fill and Stroke
// are left as they were.

#include "shapes/VX.Shape.Intf.h"

#include "toolkit/FMX.Graphics.h"

namespace vx {

// Moves the path by half a device pixel when the canvas maps user space to device pixels by its
// bitmap scale alone (its matrix is the identity) and the line, lineWidth wide, covers an odd number of
// device pixels (rounded, halves to even): odd-width lines then fall on pixel centres. On a bitmap of
// scale 2 a 1-wide line is 2 device pixels wide and stays where it is.
void AlignPathToPixels(const tk::TCanvas& canvas, tk::TPathData& path, float lineWidth);

// The closed frame through the transformer's device corners, when its supported handles hold the
// border. The transformer must answer IvxShapeOutsideAdjustHandles.
void PaintTransformerBorder(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                            tk::TRectF& extent);
// The outer handles, then the inside handles, each as far as the transformer answers and supports them.
void PaintTransformerHandles(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                             tk::TRectF& extent);
// The sizing handles (with the border) in list order, then the rotation handle (with rotation). The
// transformer must answer IvxShapeOutsideAdjustHandles.
void PaintOuterHandles(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                       tk::TRectF& extent);
// The control lines first, so that they lie under every handle, then the handles. Nothing for a
// transformer without inside handles. Control lines are drawn only and never extend the rectangle.
void PaintInsideHandles(tk::TCanvas& canvas, const IvxShapeTransformerPtr& transformer, bool skipDrawing,
                        tk::TRectF& extent);

// A square handle of side size centred on position (an ellipse for the rotation handle), turned by
// rotation (radians), filled and outlined in the colours of its paint kind; a clear colour is left out.
void PaintHandle(tk::TCanvas& canvas, const tk::TPointF& position,
                 const IvxShapeAdjustmentHandleVisiblePropertiesPtr& visibleProperties,
                 TvxShapeHandlePaintKind paintKind, bool skipDrawing, tk::TRectF& extent, float rotation,
                 float size);
void PaintControlLine(tk::TCanvas& canvas, const tk::TPointF& fromPoint, const tk::TPointF& toPoint,
                      const IvxShapeAdjustmentHandleVisiblePropertiesPtr& visibleProperties);

} // namespace vx
