#pragma once
// The kit's picture control: draws its own bitmap, or else its picture helper's picture rendered at
// the paint target's pixel size, crisply (nearest sampling, snapped to device pixels). With AutoHide
// it is visible only while it has something to show.

#include "uikit/VX.PictureHelper.h"

#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Graphics.h"

#include <memory>

namespace vx {

class TvxGlyph : public tk::TControl {
  public:
    TK_CLASS(TvxGlyph)
    explicit TvxGlyph(tk::TFmxObject* owner);
    ~TvxGlyph() override;
    tk::TSizeF GetDefaultSize() const override { return tk::TSizeF(16, 16); }

    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool v);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    tk::TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const tk::TBitmap* value) { FBitmap->Assign(value); }
    TvxPictureHelperBS* PictureHelper() const { return FPictureHelper.get(); }
    void SetPictureHelper(const TvxPictureHelperBS* value) { FPictureHelper->Assign(value); }
    // Frees the picture helper's rendering (the next paint renders again).
    void ClearCache();
    // With AutoHide, a request to show turns into BitmapExists.
    void SetVisible(bool v) override;

    // The own bitmap is not empty, or there is a picture.
    bool BitmapExists() const { return FBitmapExists; }
    // A change waits for the end of loading or of an update.
    bool IsChanged() const { return FIsChanged; }
    // Something the glyph shows changed: visibility follows, then OnChanged and a repaint.
    void ImagesChanged();
    tk::TNotifyEvent OnChanged;

  protected:
    void Loaded() override;
    void Paint() override;
    void DoEndUpdate() override;
    void Resize() override;
    virtual void DoChanged();

  private:
    bool HasPicture() const { return FPictureHelper->Valid(); }
    void UpdateVisible();
    void PaintPicture(tk::TCanvas& canvas, float scale);
    // Where a picture of `pixelSize` device pixels goes: centred in `area` at scale, on the pixel grid.
    tk::TRectF PlaceCentred(const tk::TSizeF& pixelSize, const tk::TRectF& area, float scale) const;

    std::unique_ptr<tk::TBitmap> FBitmap;
    std::unique_ptr<TvxPictureHelperBS> FPictureHelper;
    bool FIsChanging = false, FIsChanged = false, FAutoHide = true;
    bool FBitmapExists = false, FStretch = false;
};

// Registers the glyph so that layouts and style books can create it.
void InitializeGlyph();

} // namespace vx
