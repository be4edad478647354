/*
 * Extends the toolkit check box with a grayed third state, a checked reading that is false while
 * the box is disabled, and a size that fits its text. State() is derived from IsChecked() and
 * FIsGrayed; SetState and SetStateNoChange share ChangeState and differ only in how the checked
 * flag is written. The StateChanged override clears grayed whenever checked turns true. Fitting
 * runs after resize and text or text-settings changes. Without a style it is owed through
 * FNeedFitSize and then done in ApplyStyle.
 */
#include "uikit/VXctrl.CheckBox.FMX.h"

#include "toolkit/FMX.Guards.h"

#include <algorithm>
#include <cmath>

namespace vx {

using namespace tk;

const TMetaClass& TvxCheckBox::StaticClass() {
    // Built once on first call by the lambda, then returned by reference on every later call.
    static const TMetaClass meta = [] {
        TMetaClass m("TvxCheckBox", &TCheckBox::StaticClass(),
                     [](TFmxObject* o) { return new TvxCheckBox(o); });
        using C = TvxCheckBox;
        m.AddBool<C>("AutoSize", &C::AutoSize, &C::SetAutoSize);
        // The names are listed in the enum's declaration order: unchecked, checked, grayed.
        m.AddEnum<C, TvxCheckBoxState>("State", &C::State, &C::SetState,
                                       {"cbUnchecked", "cbChecked", "cbGrayed"});
        // State properties for the style's triggers: never written out.
        m.AddBool<C>("IsGrayed", &C::IsGrayed, &C::SetIsGrayed).Stored = false;
        // A null setter leaves IsEdit read-only; it reads the const field, which is always true.
        m.AddBool<C>("IsEdit", &C::IsEdit, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

TvxCheckBox::TvxCheckBox(TFmxObject* owner) : TCheckBox(owner) {
    // The box starts with the kit's own style instead of the toolkit's default lookup.
    SetStyleLookup(DefaultStyleName);
}

void TvxCheckBox::SetAutoSize(bool autoSize) {
    // Turning AutoSize off keeps the current size; only turning it on fits at once.
    if (autoSize == FAutoSize) return;
    FAutoSize = autoSize;
    if (FAutoSize) FitSize();
}

bool TvxCheckBox::IsChecked() const {
    // A disabled box reads unchecked even when its stored flag is set.
    return AbsoluteEnabled() && TCheckBox::IsChecked();
}

TvxCheckBoxState TvxCheckBox::State() const {
    // Because IsChecked reads false while disabled, a disabled box that is checked reports grayed
    // or unchecked.
    if (IsChecked()) return TvxCheckBoxState::cbChecked;
    return FIsGrayed ? TvxCheckBoxState::cbGrayed : TvxCheckBoxState::cbUnchecked;
}

// Checked first, then grayed, so that checking never leaves the grayed look behind.
template <class SetChecked> void TvxCheckBox::ChangeState(TvxCheckBoxState state, SetChecked setChecked) {
    // The comparison uses the enabled-dependent reading, so on a disabled checked box
    // SetState(cbChecked) still goes on to write the flags.
    if (state == State()) return;
    setChecked(state == TvxCheckBoxState::cbChecked);
    SetIsGrayed(state == TvxCheckBoxState::cbGrayed);
}

void TvxCheckBox::SetState(TvxCheckBoxState state) {
    ChangeState(state, [this](bool checked) { SetIsChecked(checked); });
}

void TvxCheckBox::SetStateNoChange(TvxCheckBoxState state) {
    ChangeState(state, [this](bool checked) { SetCheckedNoChange(checked); });
}

void TvxCheckBox::SetCheckedNoChange(bool checked) {
    // While disabled, IsChecked reads false, so a request for false returns here whatever the
    // stored flag holds.
    if (checked == IsChecked()) return;
    SetIsCheckedField(checked);
}

void TvxCheckBox::SetIsGrayed(bool grayed) {
    if (grayed == FIsGrayed) return;
    FIsGrayed = grayed;
    // Announces the new value to the style's triggers before the redraw, so the grayed look can
    // follow.
    StateChanged("IsGrayed");
    Repaint();
}

void TvxCheckBox::StateChanged(const std::string& property) {
    TCheckBox::StateChanged(property);
    // SetIsGrayed calls back here with "IsGrayed", which fails the test, so the two methods do not
    // loop.
    if (property == "IsChecked" && IsChecked()) SetIsGrayed(false);
}

void TvxCheckBox::EnabledChanged() {
    TCheckBox::EnabledChanged();
    // The enabled change flips what IsChecked reads, so both trigger states are announced again,
    // with the check mark updated between them.
    StateChanged("IsGrayed");
    UpdateCheckMark();
    StateChanged("IsChecked");
}

void TvxCheckBox::Resize() {
    TCheckBox::Resize();
    // The SetBounds inside FitSize resizes again; FInFitSize stops that nested call.
    if (FAutoSize) FitSize();
}

void TvxCheckBox::ApplyStyle() {
    TCheckBox::ApplyStyle();
    // Null when the style has no text part; FitSize then falls back to the control's own settings.
    FITextSettings = TextObject() ? TextObject()->TextSettings() : nullptr;
    SettleStyleTriggers(*this, {"IsChecked", "IsGrayed"});
    // Pays the fit that FitSize deferred while no style was linked.
    if (FNeedFitSize) FitSize();
}

void TvxCheckBox::FreeStyle() {
    TCheckBox::FreeStyle();
    FITextSettings = nullptr;
    // Once the style is gone, an auto-sized box must refit when the next style arrives.
    FNeedFitSize = FAutoSize;
}

void TvxCheckBox::TextSettingsChanged() {
    TCheckBox::TextSettingsChanged();
    // A fitted box shows its whole text.
    if (FITextSettings && FAutoSize) FITextSettings->SetTrimming(TTextTrimming::None);
    // Skipped while loading, so a half-read layout is not measured.
    if (!IsLoading() && FAutoSize) FitSize();
}

void TvxCheckBox::DoTextChanged() {
    TCheckBox::DoTextChanged();
    if (!IsLoading() && FAutoSize) FitSize();
}

TPointF TvxCheckBox::TextOffset() const {
    const TText* text = TextObject();
    if (!text) return TPointF(0, 0);
    // Maps the text part's origin through absolute coordinates into the box; a text part starting
    // 18 to the right of the box's edge gives X = 18.
    return AbsoluteToLocal(text->LocalToAbsolute(TPointF(0, 0)));
}

void TvxCheckBox::FitSize() {
    const TAlignLayout align = Align();
    // Client and Contents alignments take their size from the parent; the flag blocks re-entry
    // through Resize.
    if (FInFitSize || align == TAlignLayout::Client || align == TAlignLayout::Contents) return;
    TFlagGuard guard(FInFitSize);
    // The text is measured in the style's settings, so a box without its style owes the fit.
    if (!ResourceLink()) {
        FNeedFitSize = true;
        return;
    }
    FNeedFitSize = false;
    const TTextSettings& settings = FITextSettings ? *FITextSettings : *TextSettings();
    // The text is measured within the box's current width, so wrapped text grows in height rather
    // than width.
    const TRectF text = MeasureText(Text(), *settings.Font(), TRectF(0, 0, Width(), 0), settings.WordWrap());
    // An empty text still takes the height of a line.
    const float lineHeight = MeasureText("Wg", *settings.Font(), TRectF(0, 0, 1e6f, 0), false).Height();

    float width = Width();
    // VertCenter keeps the width. Otherwise, for example, an offset of 20 with a text 41.3 wide
    // gives ceil(41.3) + 20 = 62; an empty text gives just 20.
    if (align != TAlignLayout::VertCenter) {
        const float offset = TextOffset().X;
        width = Text().empty() ? offset : offset + std::ceil(text.Width());
    }
    float height = Height();
    const TAlignLayout keepHeight[] = {TAlignLayout::Left, TAlignLayout::Right, TAlignLayout::MostLeft,
                                       TAlignLayout::MostRight, TAlignLayout::HorzCenter};
    // These alignments keep the height. Others take the larger of text and line height, rounded
    // up: an empty text with a 15.2-high line gives 16.
    if (std::find(std::begin(keepHeight), std::end(keepHeight), align) == std::end(keepHeight))
        height = std::ceil(std::max(text.Height(), lineHeight));
    // The position stays put, and a negative width is clamped to zero.
    SetBounds(Position()->X(), Position()->Y(), std::max(width, 0.0f), height);
}

void InitializeCheckBox() {
    RegisterFmxClass(TvxCheckBox::StaticClass());
}

} // namespace vx
