#pragma once
// The colours and widths handles are painted with. Colour setters keep the object they are given, so a
// caller that changes that colour later changes the handles' look.

#include "shapes/VX.Shape.Intf.h"

namespace vx {

class TvxShapeAdjustmentHandleVisibleProperties final : public IvxShapeAdjustmentHandleVisibleProperties {
  public:
    // The standard look: black outlines, grey frame, white outer fill, yellow points, red control lines.
    TvxShapeAdjustmentHandleVisibleProperties();

    IvxShapeColorPtr GetOuterStrokeColor() override { return FOuterStrokeColor; }
    void SetOuterStrokeColor(const IvxShapeColorPtr& value) override { FOuterStrokeColor = value; }
    IvxShapeColorPtr GetOuterBoundsLineColor() override { return FOuterBoundsLineColor; }
    void SetOuterBoundsLineColor(const IvxShapeColorPtr& value) override { FOuterBoundsLineColor = value; }
    float GetOuterBoundsLineWidth() override { return FOuterBoundsLineWidth; }
    void SetOuterBoundsLineWidth(float value) override { FOuterBoundsLineWidth = value; }
    IvxShapeColorPtr GetOuterOuterFillColor() override { return FOuterOuterFillColor; }
    void SetOuterOuterFillColor(const IvxShapeColorPtr& value) override { FOuterOuterFillColor = value; }
    IvxShapeColorPtr GetPointStrokeColor() override { return FPointStrokeColor; }
    void SetPointStrokeColor(const IvxShapeColorPtr& value) override { FPointStrokeColor = value; }
    IvxShapeColorPtr GetPointFillColor() override { return FPointFillColor; }
    void SetPointFillColor(const IvxShapeColorPtr& value) override { FPointFillColor = value; }
    // Stored only: handles carry their own drawn size.
    float GetPointSize() override { return FPointSize; }
    void SetPointSize(float value) override { FPointSize = value; }
    float GetPointStrokeWidth() override { return FPointStrokeWidth; }
    void SetPointStrokeWidth(float value) override { FPointStrokeWidth = value; }
    IvxShapeColorPtr GetControlLineColor() override { return FControlLineColor; }
    void SetControlLineColor(const IvxShapeColorPtr& value) override { FControlLineColor = value; }
    float GetControlLineWidth() override { return FControlLineWidth; }
    void SetControlLineWidth(float value) override { FControlLineWidth = value; }
    IvxShapeColorPtr GetControlPointStrokeColor() override { return FControlPointStrokeColor; }
    void SetControlPointStrokeColor(const IvxShapeColorPtr& value) override {
        FControlPointStrokeColor = value;
    }
    IvxShapeColorPtr GetControlPointFillColor() override { return FControlPointFillColor; }
    void SetControlPointFillColor(const IvxShapeColorPtr& value) override { FControlPointFillColor = value; }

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
// Makes the shared object with the standard look at start-up.
void InitializeHandleVisibleProperties();
// Releases the shared object at shutdown; the next use makes a new one.
void FinalizeHandleVisibleProperties();

} // namespace vx
