#pragma once
// The kit's check box: the toolkit's box in the kit's style, with three states (unchecked,
// checked, grayed), setters that fire no change event, style triggers for the grayed look, a
// checked state that reads false while the box is disabled, and a size that fits its text.

#include "toolkit/FMX.StdCtrls.h"

namespace vx {

enum class TvxCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TvxCheckBox : public tk::TCheckBox {
  public:
    TK_CLASS(TvxCheckBox)
    static constexpr const char* DefaultStyleName = "vx.checkbox.style";
    explicit TvxCheckBox(tk::TFmxObject* owner);
    std::string GetDefaultStyleLookupName() const override { return DefaultStyleName; }

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);
    // True only while checked and enabled with all its parents.
    bool IsChecked() const override;
    bool GetIsChecked() const override { return IsChecked(); }
    // Checked wins over grayed.
    TvxCheckBoxState State() const;
    void SetState(TvxCheckBoxState state);
    // The same without the change event.
    bool CheckedNoChange() const { return IsChecked(); }
    void SetCheckedNoChange(bool checked);
    void SetStateNoChange(TvxCheckBoxState state);
    bool IsEdit() const { return FIsEdit; }
    bool IsGrayed() const { return FIsGrayed; }
    void SetIsGrayed(bool grayed);

  protected:
    void Resize() override;
    // The look follows the enabled-dependent reading of IsChecked.
    void EnabledChanged() override;
    // Checking clears grayed.
    void StateChanged(const std::string& property) override;
    void ApplyStyle() override;
    void FreeStyle() override;
    void TextSettingsChanged() override;
    void DoTextChanged() override;

  private:
    template <class SetChecked> void ChangeState(TvxCheckBoxState state, SetChecked setChecked);
    void FitSize();
    // The text's origin in the box; (0, 0) without a text part.
    tk::TPointF TextOffset() const;

    bool FAutoSize = true;
    const bool FIsEdit = true;
    bool FIsGrayed = false;
    bool FInFitSize = false;
    bool FNeedFitSize = false;
    tk::TTextSettings* FITextSettings = nullptr;
};

void InitializeCheckBox();

} // namespace vx
