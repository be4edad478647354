#pragma once
// The kit's progress bar: the toolkit's bar in the kit's style, with a marquee mode in which the
// indicator's fill is hidden and the style's runner travels across the whole bar.

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"

namespace vx {

enum class TvxProgressBarStyle { pbstNormal, pbstMarquee };

class TvxProgressBar : public tk::TProgressBar {
  public:
    TK_CLASS(TvxProgressBar)
    static constexpr const char* DefaultStyleName = "vx.progressbar.style";
    explicit TvxProgressBar(tk::TFmxObject* owner);
    std::string GetDefaultStyleLookupName() const override { return DefaultStyleName; }

    TvxProgressBarStyle Style() const { return FStyle; }
    void SetStyle(TvxProgressBarStyle style);

  protected:
    void ApplyStyle() override;
    void FreeStyle() override;
    // A marquee runs across the whole track.
    float IndicatorFraction() const override;

  private:
    // "h" or "v" before the names of the style's parts.
    std::string PartPrefix() const;
    void UpdateIndicatorFill();
    void PrepareMarquee();
    void UpdateMarqueeRunner();

    TvxProgressBarStyle FStyle = TvxProgressBarStyle::pbstNormal;
    tk::TRectangle* FIndicator = nullptr;
    bool FBrushSaved = false;
    tk::TBrushKind FSavBrushKind = tk::TBrushKind::Solid;
    tk::TControl* FAnimator = nullptr;
    tk::TFloatAnimation* FAnimation = nullptr;
};

void InitializeProgressBar();

} // namespace vx
