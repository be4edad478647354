#include "shapes/VX.Shape.HandleVisibleProps.h"

#include "shapes/VX.Shape.Color.h"

namespace vx {

namespace {

IvxShapeAdjustmentHandleVisiblePropertiesPtr& DefaultPropertiesVariable() {
    static IvxShapeAdjustmentHandleVisiblePropertiesPtr shared;
    return shared;
}

} // namespace

TvxShapeAdjustmentHandleVisibleProperties::TvxShapeAdjustmentHandleVisibleProperties()
    : FOuterStrokeColor(TvxShapeColor::FromColorValue(0, 255)),
      FOuterBoundsLineColor(TvxShapeColor::FromColorValue(0x808080, 255)),
      FOuterOuterFillColor(TvxShapeColor::FromColorValue(0xFFFFFF, 255)),
      FPointStrokeColor(TvxShapeColor::FromColorValue(0, 255)),
      // The value 0xFFFF is red and green: yellow.
      FPointFillColor(TvxShapeColor::FromColorValue(0xFFFF, 255)),
      FControlLineColor(TvxShapeColor::FromColorValue(255, 200)),
      FControlPointStrokeColor(TvxShapeColor::FromColorValue(0, 255)),
      FControlPointFillColor(TvxShapeColor::FromColorValue(0xFFFFFF, 255)) {}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetOuterStrokeColor() {
    return FOuterStrokeColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetOuterStrokeColor(const IvxShapeColorPtr& value) {
    FOuterStrokeColor = value;
}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetOuterBoundsLineColor() {
    return FOuterBoundsLineColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetOuterBoundsLineColor(const IvxShapeColorPtr& value) {
    FOuterBoundsLineColor = value;
}

float TvxShapeAdjustmentHandleVisibleProperties::GetOuterBoundsLineWidth() {
    return FOuterBoundsLineWidth;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetOuterBoundsLineWidth(float value) {
    FOuterBoundsLineWidth = value;
}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetOuterOuterFillColor() {
    return FOuterOuterFillColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetOuterOuterFillColor(const IvxShapeColorPtr& value) {
    FOuterOuterFillColor = value;
}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetPointStrokeColor() {
    return FPointStrokeColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetPointStrokeColor(const IvxShapeColorPtr& value) {
    FPointStrokeColor = value;
}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetPointFillColor() {
    return FPointFillColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetPointFillColor(const IvxShapeColorPtr& value) {
    FPointFillColor = value;
}

float TvxShapeAdjustmentHandleVisibleProperties::GetPointSize() {
    return FPointSize;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetPointSize(float value) {
    FPointSize = value;
}

float TvxShapeAdjustmentHandleVisibleProperties::GetPointStrokeWidth() {
    return FPointStrokeWidth;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetPointStrokeWidth(float value) {
    FPointStrokeWidth = value;
}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetControlLineColor() {
    return FControlLineColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetControlLineColor(const IvxShapeColorPtr& value) {
    FControlLineColor = value;
}

float TvxShapeAdjustmentHandleVisibleProperties::GetControlLineWidth() {
    return FControlLineWidth;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetControlLineWidth(float value) {
    FControlLineWidth = value;
}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetControlPointStrokeColor() {
    return FControlPointStrokeColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetControlPointStrokeColor(const IvxShapeColorPtr& value) {
    FControlPointStrokeColor = value;
}

IvxShapeColorPtr TvxShapeAdjustmentHandleVisibleProperties::GetControlPointFillColor() {
    return FControlPointFillColor;
}

void TvxShapeAdjustmentHandleVisibleProperties::SetControlPointFillColor(const IvxShapeColorPtr& value) {
    FControlPointFillColor = value;
}

IvxShapeAdjustmentHandleVisiblePropertiesPtr NewHandleVisibleProperties() {
    return std::make_shared<TvxShapeAdjustmentHandleVisibleProperties>();
}

IvxShapeAdjustmentHandleVisiblePropertiesPtr DefaultHandleVisibleProperties() {
    auto& shared = DefaultPropertiesVariable();
    if (!shared) shared = NewHandleVisibleProperties();
    return shared;
}

void FinalizeHandleVisibleProperties() {
    DefaultPropertiesVariable().reset();
}

} // namespace vx
