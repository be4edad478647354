/*
 * Implements the standard styled controls declared in the header. Each class registers its
 * published properties once, in a static metaclass built on first use. Text controls keep their
 * text and text settings in step with the style's "text" part. Buttons toggle within a group by
 * broadcasting a message through the default message manager, and can repeat clicks from a timer.
 * Labels fit their size to the text, check boxes show a check mark, and progress bars size an
 * indicator inside its track. ApplyStyle looks up the parts, and FreeStyle clears the part
 * pointers before the base class frees the style.
 */
#include "toolkit/FMX.StdCtrls.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Timers.h"

#include <algorithm>
#include <cmath>

namespace tk {

// ---------------------------------------------------------------- TTextControl

const TMetaClass& TTextControl::StaticClass() {
    // The lambda runs once, on the first call, so the property list is built a single time and
    // every later call returns the same metaclass.
    static const TMetaClass meta = [] {
        TMetaClass m("TTextControl", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TTextControl(o); });
        m.AddString<TTextControl>("Text", &TTextControl::Text, &TTextControl::SetText);
        m.AddObject<TTextControl, TTextSettings>("TextSettings", &TTextControl::TextSettings);
        return m;
    }();
    return meta;
}

TTextControl::TTextControl(TFmxObject* owner)
    : TStyledControl(owner), FTextSettings(std::make_unique<TTextSettings>()),
      FStyleTextSettings(std::make_unique<TTextSettings>()) {
    // Style copies run while FTakingStyleSettings is set, so only the program's own edits mark the
    // settings as owned.
    FTextSettings->OnChanged = [this] {
        if (!FTakingStyleSettings) FOwnTextSettings = true;
        TextSettingsChanged();
    };
}

void TTextControl::SetText(const std::string& text) {
    // Setting an equal text does nothing: DoTextChanged is not called and no repaint is made.
    if (text == FText) return;
    FText = text;
    if (FTextObject) FTextObject->SetText(FText);
    DoTextChanged();
    Repaint();
}

void TTextControl::TextSettingsChanged() {
    // Until the program owns the settings, the text object keeps the style's own settings and
    // nothing is pushed to it.
    if (FOwnTextSettings) UpdateTextObject();
    Repaint();
}

void TTextControl::UpdateTextObject() {
    if (!FTextObject) return;
    FTextObject->TextSettings()->Assign(FTextSettings.get());
}

void TTextControl::ApplyStyle() {
    // The inherited ApplyStyle runs first, because it provides the style copy that
    // FindStyleResource searches.
    TStyledControl::ApplyStyle();
    FindStyleResource("text", FTextObject);
    if (!FTextObject) return;
    FTextObject->SetText(FText);
    TTextSettings settings;
    settings.Assign(FTextObject->TextSettings());
    // This starts from the new style's settings and lays over them the settings the program
    // changed against the old baseline. It must run before that baseline is replaced on the next
    // line.
    if (FOwnTextSettings) settings.AssignChanges(*FStyleTextSettings, *FTextSettings);
    FStyleTextSettings->Assign(FTextObject->TextSettings());
    {
        // Within this scope the assignment counts as taken from the style, so the OnChanged
        // handler leaves FOwnTextSettings as it is.
        TFlagGuard guard(FTakingStyleSettings);
        FTextSettings->Assign(&settings);
    }
    if (FOwnTextSettings) UpdateTextObject();
}

void TTextControl::FreeStyle() {
    // The text object belongs to the style copy, so the pointer is cleared before the base class
    // frees that copy.
    FTextObject = nullptr;
    TStyledControl::FreeStyle();
}

// ---------------------------------------------------------------- buttons

const TMetaClass& TCustomButton::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TCustomButton", &TTextControl::StaticClass(),
                     [](TFmxObject* o) { return new TCustomButton(o); });
        using B = TCustomButton;
        m.AddBool<B>("StaysPressed", &B::StaysPressed, &B::SetStaysPressed);
        m.AddBool<B>("IsPressed", &B::IsPressed, &B::SetIsPressed);
        m.AddString<B>("GroupName", &B::GroupName, &B::SetGroupName);
        m.AddInt<B>("ModalResult", &B::ModalResult, &B::SetModalResult);
        m.AddBool<B>("Default", &B::Default, &B::SetDefault);
        m.AddBool<B>("Cancel", &B::Cancel, &B::SetCancel);
        m.AddBool<B>("RepeatClick", &B::RepeatClick, &B::SetRepeatClick);
        return m;
    }();
    return meta;
}

TCustomButton::TCustomButton(TFmxObject* owner) : TTextControl(owner) {
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
    // The subscription id is kept so the destructor can unsubscribe; otherwise the handler would
    // keep calling this object after it is freed.
    FGroupSubscription = TMessageManager::DefaultManager().SubscribeToMessage<TSpeedButtonGroupMessage>(
        [this](const void* sender, const TSpeedButtonGroupMessage& m) { GroupMessage(sender, m); });
}

TCustomButton::~TCustomButton() {
    TMessageManager::DefaultManager().Unsubscribe<TSpeedButtonGroupMessage>(FGroupSubscription);
}

void TCustomButton::ApplyStyle() {
    TTextControl::ApplyStyle();
    SettleStyleTriggers(*this, {"IsMouseOver", "IsPressed"});
}

void TCustomButton::SetStaysPressed(bool v) {
    FStaysPressed = v;
    if (!v) SetIsPressed(false);
}

void TCustomButton::SetIsPressed(bool v) {
    // Returning early on an unchanged state prevents repeated repaints and repeated group
    // messages.
    if (v == IsPressed()) return;
    SetPressed(v);
    StateChanged("IsPressed");
    Repaint();
    // Only pressing a stays-pressed button that has a group name broadcasts a message. Releasing
    // it, or pressing a button without a group, sends nothing.
    if (v && FStaysPressed && !FGroupName.empty())
        TMessageManager::DefaultManager().SendMessage(this,
                                                      std::make_unique<TSpeedButtonGroupMessage>(FGroupName));
}

void TCustomButton::GroupMessage(const void* sender, const TSpeedButtonGroupMessage& message) {
    // A button ignores its own message, and so do buttons that do not stay pressed or belong to
    // another group. For a button that is already released, SetIsPressed(false) returns early.
    if (sender == this || !FStaysPressed || message.Value() != FGroupName) return;
    SetIsPressed(false);
}

void TCustomButton::Click() {
    if (FStaysPressed) {
        // A pressed member of a group stays pressed: one of the group is always chosen.
        if (!IsPressed() || FGroupName.empty()) SetIsPressed(!IsPressed());
    }
    if (TCustomAction* action = Action())
        action->Execute();
    else
        TTextControl::Click();
    if (FModalResult == mrNone) return;
    // The modal result is set only when the root is a form.
    if (auto* form = dynamic_cast<TCommonCustomForm*>(Root())) form->SetModalResult(FModalResult);
}

void TCustomButton::ActionChange(TCustomAction* action, bool checkDefaults) {
    // With checkDefaults set, the action fills only values still at their defaults: an empty text,
    // enabled, visible and not pressed.
    if (!checkDefaults || Text().empty()) SetText(action->Text());
    if (!checkDefaults || Enabled()) SetEnabled(action->Enabled());
    if (!checkDefaults || Visible()) SetVisible(action->Visible());
    if (FStaysPressed && (!checkDefaults || !IsPressed())) SetIsPressed(action->Checked());
}

void TCustomButton::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    // A stays-pressed button skips the inherited MouseDown and only raises OnMouseDown; its state
    // changes through Click.
    if (!FStaysPressed) {
        TTextControl::MouseDown(button, shift, x, y);
    } else if (OnMouseDown) {
        OnMouseDown(this, button, shift, x, y);
    }
    if (button != TMouseButton::mbLeft || !FRepeatClick) return;
    // The timer is created once and owned by this button. On each tick it switches to the short
    // interval and clicks. For example, holding the button for 800 ms clicks at 500, 600, 700 and
    // 800 ms.
    if (!FRepeatTimer) {
        FRepeatTimer = std::make_unique<TTimer>(nullptr);
        FRepeatTimer->OnTimer = [this](TTimer* timer) {
            timer->SetInterval(RepeatInterval);
            Click();
        };
    }
    // Each new press restarts the timer with the long first delay.
    FRepeatTimer->SetInterval(RepeatDelay);
    FRepeatTimer->SetEnabled(true);
}

void TCustomButton::StopRepeat() {
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TCustomButton::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    // Repeating stops on any mouse button's release, before any other handling.
    StopRepeat();
    if (!FStaysPressed) {
        TTextControl::MouseUp(button, shift, x, y);
    } else if (OnMouseUp) {
        OnMouseUp(this, button, shift, x, y);
    }
}

void TCustomButton::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TTextControl::KeyDown(key, keyChar, shift);
    // The key counts as plain only if no Shift, Ctrl, Alt or Command is held. The key is then
    // zeroed so that nothing after this handles it again.
    const bool plain = (shift & (ssShift | ssCtrl | ssAlt | ssCommand)) == 0;
    if (plain && (key == vk::Return || keyChar == U' ')) {
        key = 0;
        keyChar = 0;
        Click();
    }
}

void TCustomButton::DialogKey(uint16_t& key, TShiftState shift) {
    TTextControl::DialogKey(key, shift);
    // Return reaches only Default buttons and Escape only Cancel buttons. The key is zeroed so
    // that only one button answers.
    if ((key == vk::Return && FDefault) || (key == vk::Escape && FCancel)) {
        key = 0;
        Click();
    }
}

const TMetaClass& TButton::StaticClass() {
    static const TMetaClass meta("TButton", &TCustomButton::StaticClass(),
                                 [](TFmxObject* o) { return new TButton(o); });
    return meta;
}

TButton::TButton(TFmxObject* owner) : TCustomButton(owner) {
    SetCanFocus(true);
}

const TMetaClass& TSpeedButton::StaticClass() {
    static const TMetaClass meta("TSpeedButton", &TCustomButton::StaticClass(),
                                 [](TFmxObject* o) { return new TSpeedButton(o); });
    return meta;
}

TSpeedButton::TSpeedButton(TFmxObject* owner) : TCustomButton(owner) {
    SetCanFocus(false);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

// ---------------------------------------------------------------- TLabel

const TMetaClass& TLabel::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TLabel", &TTextControl::StaticClass(), [](TFmxObject* o) { return new TLabel(o); });
        m.AddBool<TLabel>("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize);
        return m;
    }();
    return meta;
}

TLabel::TLabel(TFmxObject* owner) : TTextControl(owner) {
    // The label takes no mouse hits and is skipped by Tab.
    SetHitTest(false);
    SetTabStop(false);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

void TLabel::SetAutoSize(bool v) {
    if (v == FAutoSize) return;
    FAutoSize = v;
    FitSize();
}

void TLabel::SetText(const std::string& text) {
    TTextControl::SetText(text);
    FitSize();
}

void TLabel::TextSettingsChanged() {
    TTextControl::TextSettingsChanged();
    FitSize();
}

TSizeF TLabel::FitSizeFor() const {
    const TTextSettings& settings = *TextSettings();
    const bool wrap = settings.WordWrap();
    // With word wrap the text is measured at the current width; without it, a 1e6 box leaves the
    // line unbounded.
    const TRectF r = MeasureText(Text(), *settings.Font(), TRectF(0, 0, wrap ? Width() : 1e6f, 1e6f), wrap);
    const TBounds& pad = *Padding();
    // An empty text keeps the height of one line, so an auto-sized empty label does not vanish.
    const float lineHeight = MeasureText("Wg", *settings.Font(), TRectF(0, 0, 1e6f, 1e6f), false).Height();
    // When wrapping, the width stays as it is. Otherwise the width is the rounded-up text width
    // plus the horizontal padding, so 37.2 with 2 + 2 of padding gives 42.
    return TSizeF((wrap ? Width() : std::ceil(r.Width()) + pad.Left() + pad.Right()),
                  std::ceil(std::max(r.Height(), lineHeight)) + pad.Top() + pad.Bottom());
}

void TLabel::FitSize() {
    if (!FAutoSize) return;
    // While loading, the fit is only marked as owed; PrepareForPaint does it once loading is over.
    if (IsLoading()) {
        FNeedFitSize = true;
        return;
    }
    FNeedFitSize = false;
    const TSizeF s = FitSizeFor();
    // Only the size changes; the position is passed back as it is.
    SetBounds(Position()->X(), Position()->Y(), s.cx, s.cy);
}

void TLabel::PrepareForPaint() {
    TTextControl::PrepareForPaint();
    if (FNeedFitSize) FitSize();
}

void TLabel::FreeStyle() {
    TTextControl::FreeStyle();
    // After the style is freed, an auto-sized label owes a fit, so the next paint preparation
    // measures again with the settings then in force.
    FNeedFitSize = FAutoSize;
}

// ---------------------------------------------------------------- TCheckBox

const TMetaClass& TCheckBox::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TCheckBox", &TTextControl::StaticClass(),
                     [](TFmxObject* o) { return new TCheckBox(o); });
        m.AddBool<TCheckBox>("IsChecked", &TCheckBox::IsChecked, &TCheckBox::SetIsChecked);
        m.AddEvent("OnChange", &TCheckBox::OnChange);
        return m;
    }();
    return meta;
}

TCheckBox::TCheckBox(TFmxObject* owner) : TTextControl(owner) {
    SetCanFocus(true);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

void TCheckBox::SetIsChecked(bool v) {
    if (v == FIsChecked) return;
    SetIsCheckedField(v);
    // While loading, the state is stored without raising OnChange.
    if (!IsLoading()) DoChanged();
}

void TCheckBox::SetIsCheckedField(bool v) {
    if (v == FIsChecked) return;
    FIsChecked = v;
    UpdateCheckMark();
    StateChanged("IsChecked");
    Repaint();
}

void TCheckBox::DoChanged() {
    if (OnChange) OnChange(this);
}

void TCheckBox::Click() {
    // The state flips before the inherited Click, so click handlers read the new state.
    SetIsChecked(!FIsChecked);
    TTextControl::Click();
}

void TCheckBox::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TTextControl::KeyDown(key, keyChar, shift);
    // Only space toggles here, and Shift is allowed. Return is left to others, unlike in a button.
    if (keyChar == U' ' && (shift & (ssCtrl | ssAlt | ssCommand)) == 0) {
        key = 0;
        keyChar = 0;
        Click();
    }
}

void TCheckBox::UpdateCheckMark() {
    if (FCheckMark) FCheckMark->SetVisible(IsChecked());
}

void TCheckBox::ApplyStyle() {
    TTextControl::ApplyStyle();
    FindStyleResource("checkmark", FCheckMark);
    UpdateCheckMark();
}

void TCheckBox::FreeStyle() {
    FCheckMark = nullptr;
    TTextControl::FreeStyle();
}

// ---------------------------------------------------------------- TProgressBar

const TMetaClass& TProgressBar::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TProgressBar", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TProgressBar(o); });
        using P = TProgressBar;
        m.AddFloat<P>("Min", &P::Min, &P::SetMin);
        m.AddFloat<P>("Max", &P::Max, &P::SetMax);
        m.AddFloat<P>("Value", &P::Value, &P::SetValue);
        m.AddEnum<P, TOrientation>("Orientation", &P::Orientation, &P::SetOrientation,
                                   {"Horizontal", "Vertical"});
        return m;
    }();
    return meta;
}

TProgressBar::TProgressBar(TFmxObject* owner) : TStyledControl(owner) {
    SetHitTest(false);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

void TProgressBar::SetMin(float v) {
    if (v == FMin) return;
    FMin = v;
    UpdateIndicator();
}

void TProgressBar::SetMax(float v) {
    if (v == FMax) return;
    FMax = v;
    UpdateIndicator();
}

void TProgressBar::SetValue(float v) {
    if (v == FValue) return;
    FValue = v;
    UpdateIndicator();
}

void TProgressBar::SetOrientation(TOrientation o) {
    if (o == FOrientation) return;
    FOrientation = o;
    // Each orientation uses different style parts, so the style is looked up again.
    NeedStyleLookup();
}

float TProgressBar::Fraction() const {
    const float range = FMax - FMin;
    // The test is false for a zero, negative or NaN range, and all of these give 0. For example,
    // 0..200 with a value of 50 gives 0.25, and a value of 250 clamps to 1.
    if (!(range > 0)) return 0;
    const float k = (FValue - FMin) / range;
    return std::isnan(k) ? 0 : std::clamp(k, 0.0f, 1.0f); // a NaN value, or infinite bounds
}

void TProgressBar::ApplyStyle() {
    TStyledControl::ApplyStyle();
    const bool horizontal = FOrientation == TOrientation::Horizontal;
    // Without a part of this name, FIndicator is null and UpdateIndicator then only repaints.
    FindStyleResource(horizontal ? "hindicator" : "vindicator", FIndicator);
    // The parts of the other orientation stay out of sight.
    for (const char* part : {horizontal ? "vtrack" : "htrack", horizontal ? "vindicator" : "hindicator"})
        if (auto* other = dynamic_cast<TControl*>(FindStyleResource(part))) other->SetVisible(false);
    UpdateIndicator();
}

void TProgressBar::FreeStyle() {
    FIndicator = nullptr;
    TStyledControl::FreeStyle();
}

void TProgressBar::DoRealign() {
    TStyledControl::DoRealign();
    UpdateIndicator();
}

// The indicator grows from the start of its parent (the track) less the track's padding.
void TProgressBar::UpdateIndicator() {
    // The repaint comes first, so a change is redrawn even when the style has no indicator.
    Repaint();
    if (!FIndicator) return;
    const auto* track = FIndicator->ParentControl();
    // Without a parent control, the indicator fills from the bar's own local rectangle.
    const TRectF area = track ? track->Padding()->PaddingRect(track->LocalRect()) : LocalRect();
    const float k = IndicatorFraction();
    if (FOrientation == TOrientation::Horizontal)
        FIndicator->SetBounds(area.Left, area.Top, area.Width() * k, area.Height());
    else
        FIndicator->SetBounds(area.Left, area.Bottom - area.Height() * k, area.Width(), area.Height() * k);
    // At zero the indicator is hidden instead of drawn with no width.
    FIndicator->SetVisible(k > 0);
}

} // namespace tk
