#pragma once
// A property animation whose two ends are named style resources: it sets colours, gradients and
// pictures on a style element, fades between them, and re-applies the end it applied last when the
// window scale or the interface colour changes.

#include "graphics/VX.Bitmap.h"
#include "toolkit/FMX.Ani.h"
#include "uikit/VX.PictureHelper.h"
#include "uikit/VX.StyleResource.FMX.h"

#include <memory>

namespace vx {

enum class TvxAniType { None, Color, Gradient, Bitmap };
// Which end of the animation was applied last.
enum TvxAnimationDesignator { adNone, adSrc, adDst };

// The opacities of the two pictures of a bitmap fade at interpolated time t: the first drawn (the
// start picture, the stop picture when inverse), then the second.
struct TvxFadeOpacities {
    float First, Second;
};
TvxFadeOpacities BitmapFadeOpacities(float t, bool inverse, bool blend);

// Fills the bitmap with the gradient at no more than 50 x 50 pixels (the brush stretches it); a
// gradient without points leaves it 0 x 0.
void RenderGradient(const tk::TGradient& gradient, tk::TBitmap& bitmap, const tk::TRectF& rect);

class TvxStyleResourceAnimation : public tk::TCustomPropertyAnimation {
  public:
    TK_CLASS(TvxStyleResourceAnimation)
    explicit TvxStyleResourceAnimation(tk::TFmxObject* owner);
    ~TvxStyleResourceAnimation() override;

    TvxAniType Type() const { return FType; }
    bool Blend() const { return FBlend; }
    void SetBlend(bool v) { FBlend = v; }
    bool DefaultStyle() const { return FDefaultStyle; }
    void SetDefaultStyle(bool v) { FDefaultStyle = v; }
    bool StartFromCurrent() const { return FStartFromCurrent; }
    void SetStartFromCurrent(bool v) { FStartFromCurrent = v; }
    TvxStyleResource* StartValue() const { return FStartValue.get(); }
    void SetStartValue(const TvxStyleResource* value) { FStartValue->Assign(value); }
    TvxStyleResource* StopValue() const { return FStopValue.get(); }
    void SetStopValue(const TvxStyleResource* value) { FStopValue->Assign(value); }
    TvxAnimationDesignator LastAction() const { return FLastAction; }
    bool IsLoaded() const { return FLoaded; }
    void SetLoaded(bool v) { FLoaded = v; }

    void Start() override;
    void Stop() override;
    // Applies the start end (else the stop end) when DefaultStyle is set; runs when the animation
    // joins a form.
    void DoDefaultAction();
    // Applies again the end applied last; runs on scale and interface-colour changes.
    void DoUpdateAction();

  protected:
    bool AssignTo(tk::TPersistent* dest) const override;
    void RootChanged(tk::TFmxObject* root) override;
    void ParentChanged() override;
    void FirstFrame() override;
    void ProcessAnimation() override;
    void DoFinish() override;

  private:
    bool PrepareType();
    TvxAniType TypeOfTarget() const;
    tk::TBrushKind BrushKindOfEnds() const;
    void UpdateValues();
    void ClearValues();
    bool TargetReady();
    tk::TPersistent* TargetObject() const;

    TvxStyleResource& EndResource(TvxAnimationDesignator end) const;
    TvxPictureCache& EndBitmapCache(TvxAnimationDesignator end);
    // The rectangle and pixel scale pictures are made for: the parent's room, when it has one.
    void GetTargetRect(tk::TRectF& rect, float& scale) const;
    bool PictureStretches() const;
    // The end's picture at the target's pixel size, else its brush's bitmap; nullptr when neither.
    const tk::TBitmap* RenderPicture(TvxAnimationDesignator end);

    bool ApplyAction(TvxAnimationDesignator end);
    bool ApplyColor(TvxAnimationDesignator end);
    bool ApplyGradient(TvxAnimationDesignator end);
    bool ApplyBitmap(const tk::TBitmap* bitmap);
    // The bitmap a picture goes into: the target bitmap, or the target brush's (made a bitmap brush).
    tk::TBitmap* BitmapDestination();
    void SetTargetColor(tk::TAlphaColor color);
    void SetLastAction(TvxAnimationDesignator action);

    void CopyCurrentIntoEnd(bool intoStop);
    void ProcessColor(float t);
    void ProcessGradient();
    void ProcessBitmap(float t);

    TvxAniType FType = TvxAniType::None;
    bool FBlend = false, FDefaultStyle = false, FStartFromCurrent = false;
    std::unique_ptr<TvxStyleResource> FStartValue, FStopValue;
    tk::TAlphaColor FStartColor = 0, FStopColor = 0;
    std::unique_ptr<tk::TGradient> FStartGradient, FStopGradient;
    std::unique_ptr<TvxBitmap> FStartBitmap, FStopBitmap;
    // Filled by the picture helper at the target's pixel size.
    TvxPictureCache FStartBitmapCache, FStopBitmapCache;
    tk::TMessageSubscription FScaleChanged, FColorChanged;
    TvxAnimationDesignator FLastAction = adNone;
    bool FLoaded = false;
};

void InitializeStyleResourceAnimation();
void FinalizeStyleResourceAnimation();

} // namespace vx
