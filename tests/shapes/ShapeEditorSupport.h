#pragma once
// An editor on top of the engine, for the tests that drag handles as a user drags them: a DrawingML shape
// filled red on a bitmap, drawn again after every move and moved where the transformer asks.

#include "ShapeTestSupport.h"

#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.Transformer.h"

#include <memory>
#include <string>

namespace vx::test {

class TShapeEditor {
  public:
    TShapeEditor(const std::string& xml, tk::TPointF origin, float zoom = 1)
        : Shape(std::make_shared<TvxDrawingMLShape>(xml)), Origin(origin), Zoom(zoom) {
        auto style = std::make_shared<TvxShapeDrawingMLPaintStyle>();
        style->SetFillColor(TvxShapeColor::FromIntegers(255, 0, 0, 255));
        style->SetAllowFill(true);
        style->SetAllowStroke(false);
        Shape->SetPaintStyle(style);
        FRenderer->SetTransformer(Transformer);
        Transformer->SetOnShapeUpdate([this](const IvxShapePtr&) { ++Updates; });
        Transformer->SetOnShapeMove(
            [this](const IvxShapePtr&, const tk::TPointF& newOrigin) { Origin = newOrigin; });
    }
    void Draw(const TvxShapeRenderLayers& layers = AllLayers) {
        Bitmap.Clear(0);
        FRenderer->Render(Shape, Origin, layers, Zoom, 1);
    }
    // The handle under the pointer becomes the selected one.
    IvxShapeAdjustmentHandlePtr Press(tk::TPointF at) {
        IvxShapeAdjustmentHandlePtr handle = Transformer->GetHandleAtXY(at.X, at.Y);
        Transformer->SetSelectedHandle(handle);
        return handle;
    }
    void Drag(const IvxShapeAdjustmentHandlePtr& handle, tk::TPointF to) {
        Transformer->MoveHandleXY(handle, to.X, to.Y);
        Draw();
    }
    void Release() {
        Transformer->FinishMovement(true, false);
        Draw();
    }
    tk::TPointF DeviceCenter() {
        tk::TPointF c;
        Transformer->GetDeviceCenter(c.X, c.Y);
        return c;
    }
    bool Filled(tk::TPointF at) const { return (Bitmap.Pixel(int(at.X), int(at.Y)) >> 24) > 200; }

    std::shared_ptr<TvxDrawingMLShape> Shape;
    std::shared_ptr<TvxShapeTransformer> Transformer = NewShapeTransformer();
    tk::TPointF Origin;
    float Zoom;
    tk::TBitmap Bitmap{500, 500};
    int Updates = 0;

  private:
    std::shared_ptr<IvxShapeRenderer> FRenderer = NewDrawingMLBitmapRenderer(Bitmap);
};

} // namespace vx::test
