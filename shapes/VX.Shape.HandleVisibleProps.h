#pragma once
// The colours and widths handles are painted with. Colour setters keep the object they are given, so a
// caller that changes that colour later changes the handles' look.

#include "shapes/VX.Shape.Intf.h"

namespace vx {

class TvxShapeAdjustmentHandleVisibleProperties final : public IvxShapeAdjustmentHandleVisibleProperties {
  public:
    // The standard look: black outlines, grey frame, white outer fill, yellow points, red control lines.
    TvxShapeAdjustmentHandleVisibleProperties();

    IvxShapeColorPtr GetOuterStrokeColor() override;
    void SetOuterStrokeColor(const IvxShapeColorPtr& value) override;
    IvxShapeColorPtr GetOuterBoundsLineColor() override;
    void SetOuterBoundsLineColor(const IvxShapeColorPtr& value) override;
    float GetOuterBoundsLineWidth() override;
    void SetOuterBoundsLineWidth(float value) override;
    IvxShapeColorPtr GetOuterOuterFillColor() override;
    void SetOuterOuterFillColor(const IvxShapeColorPtr& value) override;
    IvxShapeColorPtr GetPointStrokeColor() override;
    void SetPointStrokeColor(const IvxShapeColorPtr& value) override;
    IvxShapeColorPtr GetPointFillColor() override;
    void SetPointFillColor(const IvxShapeColorPtr& value) override;
    // Stored only: handles carry their own drawn size.
    float GetPointSize() override;
    void SetPointSize(float value) override;
    float GetPointStrokeWidth() override;
    void SetPointStrokeWidth(float value) override;
    IvxShapeColorPtr GetControlLineColor() override;
    void SetControlLineColor(const IvxShapeColorPtr& value) override;
    float GetControlLineWidth() override;
    void SetControlLineWidth(float value) override;
    IvxShapeColorPtr GetControlPointStrokeColor() override;
    void SetControlPointStrokeColor(const IvxShapeColorPtr& value) override;
    IvxShapeColorPtr GetControlPointFillColor() override;
    void SetControlPointFillColor(const IvxShapeColorPtr& value) override;

  private:
    IvxShapeColorPtr FOuterStrokeColor;
    IvxShapeColorPtr FOuterBoundsLineColor;
    float FOuterBoundsLineWidth = 1.0f;
    IvxShapeColorPtr FOuterOuterFillColor;
    IvxShapeColorPtr FPointStrokeColor;
    IvxShapeColorPtr FPointFillColor;
    float FPointSize = 8.0f;
    float FPointStrokeWidth = 1.0f;
    IvxShapeColorPtr FControlLineColor;
    float FControlLineWidth = 1.0f;
    IvxShapeColorPtr FControlPointStrokeColor;
    IvxShapeColorPtr FControlPointFillColor;
};

// A new object with the standard look.
IvxShapeAdjustmentHandleVisiblePropertiesPtr NewHandleVisibleProperties();
// One object for the whole process, made on first use; every transformer starts with it, so changing it
// changes all transformers that still use it. Main thread only, as the rest of the editing side.
IvxShapeAdjustmentHandleVisiblePropertiesPtr DefaultHandleVisibleProperties();
// Releases the shared object at shutdown; the next use makes a new one.
void FinalizeHandleVisibleProperties();

} // namespace vx
