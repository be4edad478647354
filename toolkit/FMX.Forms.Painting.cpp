/*
 * Collects the areas of a form that need repainting, paints its controls into the form's back
 * buffer, and hit-tests its controls. AddUpdateRect merges each area into one dirty rectangle and
 * asks the native window for an update. PaintWindow later prepares the area, paints it, and clears
 * the pending state. PaintTo renders the whole client area into any bitmap, following the same
 * prepare, size and paint order.
 */
#include "toolkit/FMX.Forms.h"

#include "toolkit/FMX.Window.h"

namespace tk {

// ---------------------------------------------------------------- painting

TCanvas* TCommonCustomForm::GetCanvas() const {
    // There is no canvas while the back buffer is empty.
    return FBuffer->IsEmpty() ? nullptr : &FBuffer->Canvas();
}

float TCommonCustomForm::WindowScale() const {
    // Without a native window, a scale of 1 makes logical and device pixels the same.
    return FWindow ? NativeWindowScale(*FWindow) : 1.0f;
}

void TCommonCustomForm::AddUpdateRect(const TRectF& rect) {
    if (IsDestroying()) return;
    const TRectF client(0, 0, FClientSize.cx, FClientSize.cy);
    // An empty rect stands for the whole client area. With a 100x50 client, a rect of
    // (90,40,120,60) becomes (90,40,100,50), and a rect wholly outside the client is dropped.
    const TRectF area = rect.IsEmpty() ? client : TRectF::Intersect(rect, client);
    if (!rect.IsEmpty() && area.IsEmpty()) return;
    if (rect.IsEmpty()) FFullRepaint = true;
    FDirtyRect = TRectF::Union(FDirtyRect, area);
    FNeedsRepaint = true;
    // Once a full repaint is pending, the window is asked for a whole update through an empty
    // rect.
    if (FWindow && FVisible) RequestWindowUpdate(*FWindow, FFullRepaint ? TRectF() : area);
}

void TCommonCustomForm::PaintTo(TBitmap& target, float scale) {
    const TRectF all(0, 0, FClientSize.cx, FClientSize.cy);
    PrepareArea(all);
    SizeToClient(target, scale);
    PaintArea(target, all, true);
}

TSize TCommonCustomForm::ClientPixels(float scale) const {
    // The result rounds up so that fractional edges get a pixel: 101 at scale 1.5 gives 151.5,
    // which becomes 152.
    return TSize{int(std::ceil(FClientSize.cx * scale)), int(std::ceil(FClientSize.cy * scale))};
}

void TCommonCustomForm::SizeToClient(TBitmap& target, float scale) const {
    const TSize pixels = ClientPixels(scale);
    target.SetBitmapScale(scale);
    target.SetSize(pixels.cx, pixels.cy);
}

void TCommonCustomForm::PrepareArea(const TRectF& area) {
    for (TControl* c : Controls())
        c->PrepareTree(area);
}

void TCommonCustomForm::PaintArea(TBitmap& target, const TRectF& area, bool whole) {
    TCanvas& canvas = target.Canvas();
    if (!canvas.BeginScene()) return;
    // A brush of kind None clears to colour value 0.
    const TAlphaColor background = FFill->Kind() == TBrushKind::None ? 0 : FFill->Color();
    canvas.SaveState();
    if (whole) {
        canvas.Clear(background);
    } else {
        // The matrix is reset so that the clip and the clear take the area exactly as given.
        canvas.SetMatrix(TMatrix());
        canvas.IntersectClipRect(area);
        canvas.ClearRect(area, background);
    }
    for (TControl* c : Controls())
        c->PaintTree(canvas, area);
    canvas.RestoreState();
    canvas.EndScene();
}

// The dirty rectangle grown to whole device pixels, so the cleared area has no half-covered edge.
TRectF TCommonCustomForm::DeviceAlignedDirtyRect(float scale) const {
    // At scale 1.5, a Left of 10.5 gives floor(15.75)/1.5 = 10, and a Right of 20.2 gives
    // ceil(30.3)/1.5 ≈ 20.67.
    return TRectF(std::floor(FDirtyRect.Left * scale) / scale, std::floor(FDirtyRect.Top * scale) / scale,
                  std::ceil(FDirtyRect.Right * scale) / scale, std::ceil(FDirtyRect.Bottom * scale) / scale);
}

void TCommonCustomForm::PaintWindow() {
    if (!FNeedsRepaint) return;
    const float scale = WindowScale();
    // Compared by numbers: a bitmap made only to read its size would clear a whole window's pixels per frame.
    const TSize pixels = ClientPixels(scale);
    // A buffer whose scale or pixel size no longer matches must be resized, so the whole client
    // area is repainted.
    if (FBuffer->BitmapScale() != scale || FBuffer->Width() != pixels.cx || FBuffer->Height() != pixels.cy)
        FFullRepaint = true;
    // Applying a style repaints its control, which may grow the area: prepare first, then paint.
    PrepareArea(FFullRepaint ? TRectF(0, 0, FClientSize.cx, FClientSize.cy) : FDirtyRect);
    const bool whole = FFullRepaint;
    const TRectF area = DeviceAlignedDirtyRect(scale);
    // The pending state is cleared before painting, so an update asked for during PaintArea stays
    // pending for the next paint.
    FNeedsRepaint = false;
    FFullRepaint = false;
    FDirtyRect = TRectF();
    if (whole) {
        SizeToClient(*FBuffer, scale);
        PaintArea(*FBuffer, TRectF(0, 0, FClientSize.cx, FClientSize.cy), true);
    } else if (!area.IsEmpty()) {
        PaintArea(*FBuffer, area, false);
    }
}

bool TCommonCustomForm::WindowExposed() const {
    return FWindow && NativeWindowExposed(*FWindow);
}

bool TCommonCustomForm::GrabWindow(TBitmap& target) const {
    // The grab fails when the window is not exposed.
    return WindowExposed() && GrabNativeWindow(*FWindow, target);
}

TControl* TCommonCustomForm::ObjectAtPoint(const TPointF& client) const {
    const std::vector<TControl*> controls = Controls();
    // Controls are tested last first, so the one painted on top wins.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (TControl* hit = (*it)->ObjectAtPoint(client)) return hit;
    return nullptr;
}

} // namespace tk
