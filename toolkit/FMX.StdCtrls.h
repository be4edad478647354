#pragma once
// The standard styled controls: text controls, buttons (push, speed), labels, check boxes and
// progress bars. Each takes its look from a named style ("buttonstyle" ...) and finds its parts
// ("text", "checkmark", "hindicator") in its style copy.

#include "toolkit/FMX.ActnList.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Interfaces.h"
#include "toolkit/FMX.Messages.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"

namespace tk {

// A styled control with a text drawn by the style's "text" part. Until the program changes
// TextSettings, the style's text settings are used (and copied into TextSettings).
class TTextControl : public TStyledControl, public ITextSettings {
  public:
    TK_CLASS(TTextControl)
    explicit TTextControl(TFmxObject* owner);
    std::string Text() const { return FText; }
    virtual void SetText(const std::string& text);
    TTextSettings* TextSettings() const { return FTextSettings.get(); }
    TTextSettings* GetTextSettings() const override { return FTextSettings.get(); }
    // The style's text part (nullptr without a style or when the style has none).
    TText* TextObject() const { return FTextObject; }

  protected:
    void ApplyStyle() override;
    void FreeStyle() override;
    virtual void DoTextChanged() {}
    // The text settings changed (by the program, or taken from the style).
    virtual void TextSettingsChanged();

  private:
    void UpdateTextObject();
    std::string FText;
    std::unique_ptr<TTextSettings> FTextSettings;
    TText* FTextObject = nullptr;
    // The program set some: those it changed override the style's, setting by setting.
    bool FOwnTextSettings = false;
    bool FTakingStyleSettings = false;
    // What the settings were before the program changed them: the last style's, or the defaults.
    std::unique_ptr<TTextSettings> FStyleTextSettings;
};

// Sent when a stays-pressed button of a group becomes pressed; the others of the group release.
class TSpeedButtonGroupMessage : public TMessage<std::string> {
    using TMessage::TMessage;
};

class TCustomButton : public TTextControl, public IIsChecked, public IGroupName, public IActionClient {
  public:
    TK_CLASS(TCustomButton)
    explicit TCustomButton(TFmxObject* owner);
    ~TCustomButton() override;
    TSizeF GetDefaultSize() const override { return TSizeF(80, 22); }
    std::string GetDefaultStyleLookupName() const override { return "buttonstyle"; }

    // A stays-pressed button toggles on each click (a group keeps at most one pressed).
    bool StaysPressed() const { return FStaysPressed; }
    void SetStaysPressed(bool v);
    void SetIsPressed(bool v);
    std::string GroupName() const { return FGroupName; }
    void SetGroupName(const std::string& name) override { FGroupName = name; }
    std::string GetGroupName() const override { return FGroupName; }
    bool GetIsChecked() const override { return IsPressed(); }
    void SetIsChecked(bool v) override { SetIsPressed(v); }
    // Set on the form when the button is clicked (mrNone: nothing).
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult r) { FModalResult = r; }
    // Return anywhere in the form clicks a Default button; Escape a Cancel button.
    bool Default() const { return FDefault; }
    void SetDefault(bool v) { FDefault = v; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    // While held down, the button clicks again every RepeatInterval after a first pause.
    bool RepeatClick() const { return FRepeatClick; }
    void SetRepeatClick(bool v) { FRepeatClick = v; }
    // A linked action gives caption, enabled, visible and (for stays-pressed buttons) pressed
    // state, and runs instead of OnClick.
    TCustomAction* Action() const { return FActionLink.Action(); }
    void SetAction(TCustomAction* action) { FActionLink.SetAction(action); }
    void ActionChange(TCustomAction* action, bool checkDefaults) override;
    void ActionFreed(TCustomAction*) override {}

    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) override;
    void DialogKey(uint16_t& key, TShiftState shift) override;
    static constexpr int RepeatDelay = 500, RepeatInterval = 100;

  protected:
    void ApplyStyle() override;

  private:
    void GroupMessage(const void* sender, const TSpeedButtonGroupMessage& message);
    void StopRepeat();
    bool FStaysPressed = false, FDefault = false, FCancel = false, FRepeatClick = false;
    std::string FGroupName;
    TModalResult FModalResult = mrNone;
    int FGroupSubscription = 0;
    std::unique_ptr<TTimer> FRepeatTimer;
    TActionLink FActionLink{*this};
};

class TButton : public TCustomButton {
  public:
    TK_CLASS(TButton)
    explicit TButton(TFmxObject* owner);
};

// A button that never takes the keyboard focus (tool bars, tab buttons).
class TSpeedButton : public TCustomButton {
  public:
    TK_CLASS(TSpeedButton)
    explicit TSpeedButton(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(23, 22); }
    std::string GetDefaultStyleLookupName() const override { return "speedbuttonstyle"; }
};

// A text that can size itself to fit (AutoSize); never takes the mouse or the focus.
class TLabel : public TTextControl {
  public:
    TK_CLASS(TLabel)
    explicit TLabel(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(120, 17); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    void SetText(const std::string& text) override;
    void PrepareForPaint() override;
    // The size that fits the text: unwrapped, or wrapped to the current width with WordWrap.
    TSizeF FitSizeFor() const;

  protected:
    // A size fit is owed (done at the next paint preparation when it cannot be done now).
    bool NeedFitSize() const { return FNeedFitSize; }
    void SetNeedFitSize(bool v) { FNeedFitSize = v; }
    void FitSize();
    void FreeStyle() override;
    void TextSettingsChanged() override;

  private:
    bool FAutoSize = false, FNeedFitSize = false;
};

class TCheckBox : public TTextControl, public IIsChecked {
  public:
    TK_CLASS(TCheckBox)
    explicit TCheckBox(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(120, 19); }
    virtual bool IsChecked() const { return FIsChecked; }
    void SetIsChecked(bool v) override;
    bool GetIsChecked() const override { return FIsChecked; }
    void Click() override;
    void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) override;
    TNotifyEvent OnChange;

  protected:
    // Writes the checked state without firing OnChange (the look still follows).
    void SetIsCheckedField(bool v);
    void ApplyStyle() override;
    void FreeStyle() override;
    virtual void DoChanged();
    // Shows the check mark as IsChecked reads.
    void UpdateCheckMark();

  private:
    bool FIsChecked = false;
    TControl* FCheckMark = nullptr;
};

enum class TOrientation { Horizontal, Vertical };

class TProgressBar : public TStyledControl {
  public:
    TK_CLASS(TProgressBar)
    explicit TProgressBar(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(100, 20); }
    float Min() const { return FMin; }
    void SetMin(float v);
    float Max() const { return FMax; }
    void SetMax(float v);
    float Value() const { return FValue; }
    void SetValue(float v);
    TOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TOrientation o);
    // The indicator's share of the track, 0 to 1 (0 when the range is empty).
    float Fraction() const;

  protected:
    void ApplyStyle() override;
    void FreeStyle() override;
    void DoRealign() override;
    TControl* Indicator() const { return FIndicator; }
    // The share of the track the indicator covers (Fraction unless a subclass shows otherwise).
    virtual float IndicatorFraction() const { return Fraction(); }
    void UpdateIndicator();

  private:
    float FMin = 0, FMax = 100, FValue = 0;
    TOrientation FOrientation = TOrientation::Horizontal;
    TControl* FIndicator = nullptr;
};

} // namespace tk
