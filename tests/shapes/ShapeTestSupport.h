/*
 * Shared helpers for the shape tests: fixed colours, the full layer set, stubs of the shape,
 * transformer and adjust-handle interfaces, a red-filled DrawingML shape, and pixel counters that
 * read coverage from the top byte of each pixel. The stubs return fixed neutral values, so a test
 * subclasses InertTransformer or InertHandle and overrides only the calls it checks. InertHandle
 * never moves; it only records the last requested position in MovedTo. MessageOf turns what an
 * action raises into text to compare. TPresetCollection ties an installed preset collection to a
 * scope: construction installs it and destruction installs null, so two alive at once leave none
 * installed once either is destroyed.
 */
#pragma once
// What the shape tests share: colours, the layers, a shape of size 1 x 1, a transformer and an adjust
// handle that answer nothing else, to derive others from, and the message of what an action raises.

#include "runtime/Exceptions.h"
#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.PresetGeom.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.Intf.h"
#include "toolkit/FMX.Graphics.h"

#include <cstdlib>

#include <functional>
#include <memory>
#include <string>

namespace vx::test {

// Opaque red, with alpha in the top byte that CountInk and CountCoverageDifferences read with >>
// 24.
inline constexpr tk::TAlphaColor Red = 0xFFFF0000;
// Zero in every channel, alpha included, so it counts as no coverage for the pixel counters.
inline constexpr tk::TAlphaColor Clear = 0;
// The fill, stroke and handle layers together; ShapeEditorSupport.h uses it as the default for
// Draw.
inline const TvxShapeRenderLayers AllLayers{srlFill, srlStroke, srlHandles};

// A shape whose size is fixed at 1 x 1: the setters ignore their argument, so after SetWidth(5)
// GetWidth still returns 1.
class UnitShape : public IvxShape {
  public:
    tk::TSizeF GetSize() override { return {1, 1}; }
    void SetSize(const tk::TSizeF&) override {}
    float GetWidth() override { return 1; }
    void SetWidth(float) override {}
    float GetHeight() override { return 1; }
    void SetHeight(float) override {}
    bool GetDefinesTextRect() override { return false; }
    tk::TRectF GetTextRect() override { return {}; }
    bool GetIsEmpty() override { return false; }
    // False here, unlike a shape that can render its layers separately.
    bool GetCanRenderLayers() override { return false; }
    tk::TSizeF DesignedDims() override { return {1, 1}; }
};

// A DrawingML shape of the geometry, filled red and not stroked (its style has stroke and trace colours,
// as a mask's copy of it needs).
inline std::shared_ptr<TvxDrawingMLShape> RedFilledDrawingMLShape(const std::string& xml) {
    auto shape = std::make_shared<TvxDrawingMLShape>(xml);
    auto style = std::make_shared<TvxShapeDrawingMLPaintStyle>();
    // The same opaque red as Red, so a rendered fill can be checked against that constant.
    style->SetFillColor(TvxShapeColor::FromIntegers(255, 0, 0, 255));
    style->SetStrokeColor(TvxShapeColor::FromIntegers(0, 0, 255, 255));
    style->SetTraceColor(TvxShapeColor::FromIntegers(0, 0, 0, 255));
    style->SetAllowFill(true);
    style->SetAllowStroke(false);
    shape->SetPaintStyle(style);
    return shape;
}

// A transformer that answers every question with nothing, to derive the ones a test needs from.
class InertTransformer : public IvxShapeTransformer {
  public:
    // Every call is a no-op or returns an empty, zero or null value, so a derived test stub
    // answers only what it overrides.
    void InitShape(const IvxShapePtr&, tk::TPointF, float) override {}
    float GetRotation() override { return 0; }
    float GetCenterX() override { return 0; }
    float GetCenterY() override { return 0; }
    tk::TPointF GetLiveAdjustmentTranslate() override { return {}; }
    TvxShapeTransformerHandles GetSupportHandles() override { return {}; }
    void TransformPointToDevice(float&, float&) override {}
    void TransformPointToDevice(tk::TPointF&) override {}
    void TransformPointToShape(float&, float&) override {}
    void TransformPointToShape(tk::TPointF&) override {}
    void TransformDistanceToDevice(float&, float&) override {}
    void TransformDistanceToShape(float&, float&) override {}
    void TransformSizeToDevice(float&, float&) override {}
    void TransformSizeToShape(float&, float&) override {}
    void TransformPointToShapeUser(float&, float&) override {}
    tk::TPointF Transform_GetOrigin() override { return {}; }
    IvxShapeAdjustmentHandleVisiblePropertiesPtr GetHandleVisibleProperties() override { return nullptr; }
    void SetHandleVisibleProperties(const IvxShapeAdjustmentHandleVisiblePropertiesPtr&) override {}
    void InitShapeUserMatrix(const IvxShapePtr&, const tk::TMatrix&) override {}
    void SetRotation(float) override {}
    void ApplyRotation(float) override {}
    tk::TPointF GetOrigin() override { return {}; }
    bool GetOriginSet() override { return false; }
    // Zoom 1 rather than 0, so a caller that scales by it leaves sizes unchanged.
    float GetZoom() override { return 1; }
    tk::TSizeF GetLastSize() override { return {}; }
    void ResetCenter() override {}
    bool GetResetCenterOnNewSize() override { return false; }
    void SetResetCenterOnNewSize(bool) override {}
    bool GetIsFlipped() override { return false; }
    void SetIsFlipped(bool) override {}
    // No handle is ever selected, and SetSelectedHandle below discards its argument.
    IvxShapeAdjustmentHandlePtr GetSelectedHandle() override { return nullptr; }
    void SetSelectedHandle(const IvxShapeAdjustmentHandlePtr&) override {}
    IvxShapeAdjustmentHandlePtr GetPenEditAdjustHandle(bool) override { return nullptr; }
    TvxShapeTransformerUpdate GetOnShapeUpdate() override { return {}; }
    void SetOnShapeUpdate(const TvxShapeTransformerUpdate&) override {}
    TvxShapeTransformerMove GetOnShapeMove() override { return {}; }
    void SetOnShapeMove(const TvxShapeTransformerMove&) override {}
    void SetSupportHandles(const TvxShapeTransformerHandles&) override {}
    void AdjustDeviceWidth(float, bool) override {}
    void AdjustDeviceHeight(float, bool) override {}
    void AdjustDeviceOrigin(float, float) override {}
    void GetProperties(float&, float&, float&, float&) override {}
    void GetDeviceCenter(float&, float&) override {}
    void GetDeviceCorners(tk::TPointF&, tk::TPointF&, tk::TPointF&, tk::TPointF&) override {}
    void GetShapeCorners(tk::TPointF&, tk::TPointF&, tk::TPointF&, tk::TPointF&) override {}
    void MoveHandleX(const IvxShapeAdjustmentHandlePtr&, float) override {}
    void MoveHandleY(const IvxShapeAdjustmentHandlePtr&, float) override {}
    void MoveHandleXY(const IvxShapeAdjustmentHandlePtr&, float, float) override {}
    void FinishMovement(bool, bool) override {}
    // Reports no handle under any point, so a Press against an unmodified stub returns null.
    IvxShapeAdjustmentHandlePtr GetHandleAtXY(float, float) override { return nullptr; }
    bool IsPointInFill(float, float) override { return false; }
    bool IsPointInStroke(float, float, float) override { return false; }
    bool RectIntersectsFill(const tk::TRectF&) override { return false; }
    bool RectIntersectsStroke(const tk::TRectF&, float) override { return false; }
};

// An adjust handle of a given size at a fixed device point that records where it was last moved to.
class InertHandle : public IvxShapeAdjustmentHandle {
  public:
    // Defaults to size 8 at device point (0, 0); size and point never change afterwards.
    explicit InertHandle(float size = 8, tk::TPointF xy = {}) : FSize(size), FXY(xy) {}
    float GetSize() override { return FSize; }
    float GetX() override { return FXY.X; }
    float GetY() override { return FXY.Y; }
    tk::TPointF GetXY() override { return FXY; }
    // The line-to end equals the handle's own point, and GetHasLineTo says there is no line to
    // draw.
    float GetLineToX() override { return FXY.X; }
    float GetLineToY() override { return FXY.Y; }
    bool GetHasLineTo() override { return false; }
    TvxShapeRenderHandleStyle GetHandleStyle() override { return srhsXY; }
    TvxShapeRenderHandleMovement GetHandleMovement() override { return srhmInsideAdjustHandle; }
    TvxShapeHandleKind GetHandleKind() override { return hskInternal; }
    TCursor GetCursor() override { return 0; }
    bool GetCanDeletePoint() override { return false; }
    tk::TPointF GetOriginalShapeOrigin() override { return FOriginalShapeOrigin; }
    // Single-axis moves go through TransformerMoveXY and take the other axis from the fixed FXY,
    // not from the last MovedTo: a handle at (3, 4) moved by TransformerMoveX(10) records (10, 4)
    // even after an earlier move to (7, 7).
    void TransformerMoveX(float value) override { TransformerMoveXY(value, FXY.Y); }
    void TransformerMoveY(float value) override { TransformerMoveXY(FXY.X, value); }
    // Only records the request; GetXY keeps returning the construction point.
    void TransformerMoveXY(float x, float y) override { MovedTo = {x, y}; }

    // Public and zero by default, so a test sets the origin it wants GetOriginalShapeOrigin to
    // report.
    tk::TPointF FOriginalShapeOrigin;
    // (-1, -1) marks a handle that no move has reached yet.
    tk::TPointF MovedTo{-1, -1};

  private:
    float FSize;
    tk::TPointF FXY;
};

// Only exceptions of type Exception are caught; any other type propagates out of the test helper.
inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    // A distinct text, so an action that raises an Exception with an empty message is not mistaken
    // for one that raised nothing.
    return "(nothing raised)";
}

// The pixels of two bitmaps of one size whose coverage (alpha) differs by more than anti-aliasing does.
inline int CountCoverageDifferences(const tk::TBitmap& a, const tk::TBitmap& b) {
    // Loops over a's dimensions, so b must be at least as large as a. The threshold is 40 of 255:
    // alphas 255 and 220 differ by 35 and are not counted, 255 and 200 differ by 55 and are.
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (std::abs(int(a.Pixel(x, y) >> 24) - int(b.Pixel(x, y) >> 24)) > 40) ++differing;
    return differing;
}

// The pixels covered nearly fully (alpha above 200).
inline int CountInk(const tk::TBitmap& bitmap) {
    // Counts pixels whose alpha exceeds 200; an edge pixel at 128 from anti-aliasing is left out.
    int ink = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if ((bitmap.Pixel(x, y) >> 24) > 200) ++ink;
    return ink;
}

// Installs a preset collection, loaded or read from text, for one test and removes it afterwards.
class TPresetCollection {
  public:
    explicit TPresetCollection(const std::shared_ptr<TvxShapeDrawingMLPresetGeoms>& collection) {
        // Installs for the whole program, not only for this object, until the destructor installs
        // null.
        InstallPresetShapeDefinitions(collection);
    }
    // Parses the text into a collection and delegates, so both constructors install the same way.
    explicit TPresetCollection(const std::string& definitions)
        : TPresetCollection(TvxShapeDrawingMLPresetGeoms::CreateFromString(definitions)) {}
    ~TPresetCollection() { InstallPresetShapeDefinitions(nullptr); }
    // Copying is deleted so that exactly one destructor uninstalls the collection a constructor
    // installed.
    TPresetCollection(const TPresetCollection&) = delete;
    TPresetCollection& operator=(const TPresetCollection&) = delete;
};

} // namespace vx::test
