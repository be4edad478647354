#include "uikit/VXctrl.ProgressBar.FMX.h"

namespace vx {

using namespace tk;

const TMetaClass& TvxProgressBar::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxProgressBar", &TProgressBar::StaticClass(),
                     [](TFmxObject* o) { return new TvxProgressBar(o); });
        m.AddEnum<TvxProgressBar, TvxProgressBarStyle>(
            "Style", &TvxProgressBar::Style, &TvxProgressBar::SetStyle, {"pbstNormal", "pbstMarquee"});
        return m;
    }();
    return meta;
}

TvxProgressBar::TvxProgressBar(TFmxObject* owner) : TProgressBar(owner) {
    SetStyleLookup(DefaultStyleName);
}

void TvxProgressBar::SetStyle(TvxProgressBarStyle style) {
    if (style == FStyle) return;
    FStyle = style;
    UpdateIndicatorFill();
    UpdateMarqueeRunner();
    UpdateIndicator();
}

std::string TvxProgressBar::PartPrefix() const {
    return Orientation() == TOrientation::Horizontal ? "h" : "v";
}

float TvxProgressBar::IndicatorFraction() const {
    return FStyle == TvxProgressBarStyle::pbstMarquee ? 1 : TProgressBar::IndicatorFraction();
}

void TvxProgressBar::ApplyStyle() {
    TProgressBar::ApplyStyle();
    FindStyleResource(PartPrefix() + "indicator", FIndicator);
    UpdateIndicatorFill();
    PrepareMarquee();
}

void TvxProgressBar::FreeStyle() {
    TProgressBar::FreeStyle();
    FIndicator = nullptr;
    FBrushSaved = false;
    FAnimator = nullptr;
    FAnimation = nullptr;
}

// Marquee hides the indicator's fill; normal gives back the fill it had, however often it switches.
void TvxProgressBar::UpdateIndicatorFill() {
    if (!FIndicator) return;
    TBrush& fill = *FIndicator->Fill();
    if (FStyle == TvxProgressBarStyle::pbstMarquee) {
        if (!FBrushSaved) {
            FSavBrushKind = fill.Kind();
            FBrushSaved = true;
        }
        fill.SetKind(TBrushKind::None);
    } else if (FBrushSaved) {
        fill.SetKind(FSavBrushKind);
    }
}

// The runner goes from wholly left of the bar to wholly right of it at the speed the style gave it,
// whatever the bar's width.
void TvxProgressBar::PrepareMarquee() {
    const std::string prefix = PartPrefix();
    if (!FindStyleResource(prefix + "animator", FAnimator)) return;
    if (!FindStyleResource(prefix + "animation", FAnimation)) return;
    const float w = FAnimator->Width();
    const float designed = FAnimation->StopValue() - FAnimation->StartValue();
    // A style whose run has no length gives no speed: its duration stays as it is.
    const float secondsPerPoint = designed != 0 ? FAnimation->Duration() / designed : 0;
    FAnimation->SetStartValue(-w);
    FAnimation->SetStopValue(Width() + w);
    if (secondsPerPoint > 0) FAnimation->SetDuration((Width() + 2 * w) * secondsPerPoint);
    UpdateMarqueeRunner();
}

// The runner is seen, and runs, only in marquee mode.
void TvxProgressBar::UpdateMarqueeRunner() {
    if (!FAnimator || !FAnimation) return;
    const bool marquee = FStyle == TvxProgressBarStyle::pbstMarquee;
    FAnimator->SetVisible(marquee);
    FAnimation->SetEnabled(marquee);
}

void InitializeProgressBar() {
    RegisterFmxClass(TvxProgressBar::StaticClass());
}

} // namespace vx
