#pragma once
// How DrawingML paths are painted: stroke and fill colours and switches, trace lines, line cap, join and
// stroke alignment. The colour setters keep the given colour object; Clone copies the colours too.

#include "shapes/VX.Shape.Intf.h"

#include <string>

namespace vx {

class TvxShapeDrawingMLPaintStyle final : public IvxShapePaintStyle {
  public:
    // A bare style: no colours, all switches off.
    TvxShapeDrawingMLPaintStyle() = default;

    // The base fill colour with its luminance scaled for the mode; spfsClear is transparent black.
    IvxShapeColorPtr GetFillColor(TvxShapePaintFillStyle fillMode) override;
    IvxShapeColorPtr GetFillColor() override { return FFillColor; }
    IvxShapeColorPtr GetStrokeColor() override { return FStrokeColor; }
    float GetStrokeSize() override { return FStrokeSize; }
    bool GetAllowStroke() override { return FAllowStroke; }
    bool GetAllowFill() override { return FAllowFill; }
    bool GetTracePaths() override { return FTracePaths; }
    bool GetAlwaysTracePenPathEnd() override { return FAlwaysTracePenPathEnd; }
    IvxShapeColorPtr GetTraceColor() override { return FTraceColor; }
    TvxShapePaintLineCap GetLineCap() override { return FLineCap; }
    TvxShapePaintLineJoin GetLineJoin() override { return FLineJoin; }
    TvxShapePaintStrokeAlignment GetStrokeAlignment() override { return FStrokeAlign; }
    void SetFillColor(const IvxShapeColorPtr& shapeColor) override { FFillColor = shapeColor; }
    void SetStrokeColor(const IvxShapeColorPtr& shapeColor) override { FStrokeColor = shapeColor; }
    void SetStrokeSize(float pixelWidth) override { FStrokeSize = pixelWidth; }
    void SetAllowStroke(bool value) override { FAllowStroke = value; }
    void SetAllowFill(bool value) override { FAllowFill = value; }
    void SetTracePaths(bool value) override { FTracePaths = value; }
    void SetAlwaysTracePenPathEnd(bool value) override { FAlwaysTracePenPathEnd = value; }
    void SetTraceColor(const IvxShapeColorPtr& shapeColor) override { FTraceColor = shapeColor; }
    void SetLineCap(TvxShapePaintLineCap lineCap) override { FLineCap = lineCap; }
    void SetLineJoin(TvxShapePaintLineJoin lineJoin) override { FLineJoin = lineJoin; }
    void SetStrokeAlignment(TvxShapePaintStrokeAlignment strokeAlignment) override {
        FStrokeAlign = strokeAlignment;
    }
    // Raises EvxDrawingMLException when a colour is missing.
    IvxShapePaintStylePtr Clone() override;

  private:
    float FStrokeSize = 0;
    IvxShapeColorPtr FStrokeColor;
    IvxShapeColorPtr FFillColor;
    bool FAllowStroke = false;
    bool FAllowFill = false;
    bool FTracePaths = false;
    bool FAlwaysTracePenPathEnd = false;
    IvxShapeColorPtr FTraceColor;
    TvxShapePaintLineCap FLineCap = slcButt;
    TvxShapePaintLineJoin FLineJoin = sljMiter;
    TvxShapePaintStrokeAlignment FStrokeAlign = ssaCenter;
};

// The luminance factor of a fill mode (1.0 for a value outside the enumeration).
double FillStyleLuminanceFactor(TvxShapePaintFillStyle fillMode);

// A clone of the process-wide default style when one is set, else the built-in default.
IvxShapePaintStylePtr NewDefaultPaintStyle();
// The process-wide default style; empty unless the embedding application sets one.
IvxShapePaintStylePtr DefaultShapePaintStyle();
void SetDefaultShapePaintStyle(const IvxShapePaintStylePtr& style);
// Starts without a process-wide default style: NewDefaultPaintStyle gives the built-in one.
void InitializeShapePaintStyle();
// Releases the default style at shutdown.
void FinalizeShapePaintStyle();

// The shape's paint style when it has DrawingML geometry, else none.
IvxShapePaintStylePtr GetShapePaintStyle(const IvxShapePtr& shape);

// A DrawingML fill attribute value (case-sensitive); raises EvxDrawingMLException for any other text.
TvxShapePaintFillStyle FillStyleFromString(const std::string& value);

} // namespace vx
