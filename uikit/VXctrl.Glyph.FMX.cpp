/*
 * Implements the glyph. The control owns a bitmap and a picture helper, and both report their
 * changes through ImagesChanged. ImagesChanged holds a change back while loading, destroying or
 * updating by raising FIsChanged, which Loaded and DoEndUpdate pick up later; otherwise it
 * recomputes FBitmapExists, applies AutoHide, fires OnChanged and repaints, with FIsChanging
 * stopping re-entry. Paint draws the own bitmap when it is not empty and the helper's cached
 * rendering otherwise, each sized as device pixels divided by the canvas scale.
 */
#include "uikit/VXctrl.Glyph.FMX.h"

#include "toolkit/FMX.Guards.h"
#include "uikit/VX.StyleResourceAnimation.FMX.h"

#include <cmath>

namespace vx {

using namespace tk;

const TMetaClass& TvxGlyph::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxGlyph", &TControl::StaticClass(), [](TFmxObject* o) { return new TvxGlyph(o); });
        using G = TvxGlyph;
        m.AddBool<G>("AutoHide", &G::AutoHide, &G::SetAutoHide);
        m.AddBool<G>("Stretch", &G::Stretch, &G::SetStretch);
        m.AddObject<G, TBitmap>("Bitmap", &G::Bitmap);
        m.AddObject<G, TvxPictureHelperBS>("PictureHelper", &G::PictureHelper);
        m.AddEvent("OnChanged", &G::OnChanged);
        return m;
    }();
    return meta;
}

TvxGlyph::TvxGlyph(TFmxObject* owner)
    : TControl(owner), FBitmap(std::make_unique<TBitmap>()),
      FPictureHelper(std::make_unique<TvxPictureHelperBS>()) {
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
    // Both callbacks capture this; the destructor clears them.
    FBitmap->OnChange = [this](TBitmap*) { ImagesChanged(); };
    FPictureHelper->OnChange = [this](TPersistent*) { ImagesChanged(); };
    UpdateVisible();
}

TvxGlyph::~TvxGlyph() {
    // Marked destroying first, so that any change reported from here on is only recorded by
    // ImagesChanged, and the callbacks are cleared so that releasing the bitmap or the helper
    // cannot call back into the glyph.
    SetDestroying();
    FBitmap->OnChange = nullptr;
    FPictureHelper->OnChange = nullptr;
}

void TvxGlyph::ClearCache() {
    if (HasPicture()) FPictureHelper->ClearCache();
}

void TvxGlyph::SetAutoHide(bool v) {
    if (v == FAutoHide) return;
    FAutoHide = v;
    // While loading, turning AutoHide off shows the control outright; outside loading only
    // UpdateVisible runs, and that changes visibility only with AutoHide on.
    if (!v && IsLoading())
        TControl::SetVisible(true);
    else
        UpdateVisible();
}

void TvxGlyph::SetStretch(bool v) {
    if (v == FStretch) return;
    FStretch = v;
    Repaint();
}

void TvxGlyph::SetVisible(bool v) {
    // With AutoHide on, a request to show becomes FBitmapExists; a request to hide, or any request
    // with AutoHide off, passes through.
    TControl::SetVisible(FAutoHide && v ? FBitmapExists : v);
}

void TvxGlyph::UpdateVisible() {
    // Kept up to date even with AutoHide off, so switching it on later hides an empty glyph at
    // once.
    FBitmapExists = !FBitmap->IsEmpty() || HasPicture();
    if (FAutoHide) TControl::SetVisible(FBitmapExists);
}

void TvxGlyph::ImagesChanged() {
    if (FIsChanging) return;
    if (IsLoading() || IsDestroying() || IsUpdating()) {
        FIsChanged = true;
        return;
    }
    TFlagGuard guard(FIsChanging);
    FIsChanged = false;
    UpdateVisible();
    DoChanged();
}

void TvxGlyph::DoChanged() {
    if (OnChanged) OnChanged(this);
    Repaint();
}

void TvxGlyph::Loaded() {
    TControl::Loaded();
    // Changes held back during loading run now; without one, visibility is still brought in line
    // with the loaded images.
    if (FIsChanged)
        ImagesChanged();
    else
        UpdateVisible();
}

void TvxGlyph::DoEndUpdate() {
    TControl::DoEndUpdate();
    if (FIsChanged) ImagesChanged();
}

// Picture animations render for the size they draw at.
void TvxGlyph::Resize() {
    TControl::Resize();
    for (TFmxObject* child : Children())
        if (auto* animation = dynamic_cast<TvxStyleResourceAnimation*>(child)) animation->DoUpdateAction();
}

TRectF TvxGlyph::PlaceCentred(const TSizeF& pixelSize, const TRectF& area, float scale) const {
    // Example: a 32x32 pixel picture at scale 2 takes 16x16 logical units; in an area from 0,0 to
    // 24,24 it goes from 4,4 to 20,20.
    const float w = pixelSize.cx / scale, h = pixelSize.cy / scale;
    const float left = area.Left + (area.Width() - w) / 2, top = area.Top + (area.Height() - h) / 2;
    return TRectF(left, top, left + w, top + h);
}

// The pixel size is that of the paint target (a 2x window or bitmap renders the picture at 2x).
void TvxGlyph::Paint() {
    TCanvas* canvas = PaintingCanvas();
    if (!canvas || IsLoading() || IsDestroying()) return;
    // A zero, negative, NaN or infinite scale falls back to 1, so the divisions in PlaceCentred
    // stay finite.
    const float scale = canvas->Scale() > 0 && std::isfinite(canvas->Scale()) ? canvas->Scale() : 1;
    // A non-empty own bitmap wins over the picture helper.
    if (FBitmap->IsEmpty()) {
        if (HasPicture()) PaintPicture(*canvas, scale);
        return;
    }
    const TBitmap& bitmap = *FBitmap;
    const TRectF target =
        FStretch ? LocalRect()
                 : PlaceCentred(TSizeF(float(bitmap.Width()), float(bitmap.Height())), LocalRect(), scale);
    canvas->DrawBitmap(bitmap, bitmap.BoundsF(), canvas->AlignToPixel(target), AbsoluteOpacity(), true);
}

void TvxGlyph::PaintPicture(TCanvas& canvas, float scale) {
    const TRectF logical = FStretch ? LocalRect() : FPictureHelper->GetBitmapRect(LocalRect());
    // The rendering size in device pixels: a 16x16 logical rect at scale 1.5 asks the helper for
    // 24x24.
    const int width = int(std::lround(logical.Width() * scale)),
              height = int(std::lround(logical.Height() * scale));
    // A rect that rounds to no pixels renders nothing.
    if (width <= 0 || height <= 0) return;
    TvxBitmap* bitmap = FPictureHelper->GetCachedBitmap(width, height);
    if (!bitmap || bitmap->IsEmpty()) return;
    const TRectF area = FStretch ? LocalRect() : FPictureHelper->Borders()->PaddingRect(LocalRect());
    // The cached bitmap is centred by its own size, so one that differs from the size asked for
    // still lands in the middle of the area.
    const TRectF target = PlaceCentred(TSizeF(float(bitmap->Width()), float(bitmap->Height())), area, scale);
    canvas.DrawBitmap(*bitmap, bitmap->BoundsF(), canvas.AlignToPixel(target), AbsoluteOpacity(), true);
}

void InitializeGlyph() {
    RegisterFmxClass(TvxGlyph::StaticClass());
}

} // namespace vx
