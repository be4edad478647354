/*
 * Builds handle properties with the standard colours and keeps one shared instance behind a
 * function-local static. DefaultHandleVisibleProperties makes it on first demand,
 * InitializeHandleVisibleProperties replaces it, and FinalizeHandleVisibleProperties empties the
 * slot.
 */
#include "shapes/VX.Shape.HandleVisibleProps.h"

#include "shapes/VX.Shape.Color.h"

namespace vx {

namespace {

// A function-local static is built on its first call, so the slot exists whenever a default is
// asked for, whatever the order of static initialization.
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

IvxShapeAdjustmentHandleVisiblePropertiesPtr NewHandleVisibleProperties() {
    return std::make_shared<TvxShapeAdjustmentHandleVisibleProperties>();
}

IvxShapeAdjustmentHandleVisiblePropertiesPtr DefaultHandleVisibleProperties() {
    auto& shared = DefaultPropertiesVariable();
    if (!shared) shared = NewHandleVisibleProperties();
    return shared;
}

void InitializeHandleVisibleProperties() {
    DefaultPropertiesVariable() = NewHandleVisibleProperties();
}

void FinalizeHandleVisibleProperties() {
    // Holders of the released object keep it alive through their shared pointers; only the slot is
    // emptied.
    DefaultPropertiesVariable().reset();
}

} // namespace vx
