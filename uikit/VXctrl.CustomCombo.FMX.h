#pragma once
// The kit's combo button: a styled kit button that opens a popup when pressed (its OnPopup handler,
// else its drop-down menu under the control), tracks whether a popup shows and fires OnChange when
// the shown text changes. The drop-down menu is the button's.

#include "uikit/VXctrl.Button.FMX.h"

#include <string>

namespace vx {

class TvxCustomCombo : public TvxCustomButton {
  public:
    TK_CLASS(TvxCustomCombo)
    explicit TvxCustomCombo(tk::TFmxObject* owner);
    std::string GetDefaultStyleLookupName() const override { return "vx.combobox.style"; }

    // Opens the popup; a popup that has ended by the time it returns is closed at once (the
    // drop-down menu's, which stays open, once the menu closes).
    void DropDown();
    bool DroppedDown() const { return FDroppedDown; }
    // Sets the text without OnChange.
    void SetTextNoChange(const std::string& text);
    void SetText(const std::string& text) override;
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;

    tk::TNotifyEvent OnPopup, OnClosePopup, OnChange;

  protected:
    // The button ends its popup step before DropDown goes on (a menu that runs its own loop).
    bool FModalPopup = true;

    void ApplyStyle() override;
    void DoSelect() override;
    virtual void DoPopup();
    virtual void DoClosePopup();
    virtual bool GetLayoutMainVisible() const { return AbsoluteEnabled(); }
    void UpdateLayoutMain() override;
    void AlignLayoutMain() override;
    void EnabledChanged() override;
    virtual void DoTextApplied() {}
    virtual void CheckTextChanged();
    virtual void SyncItemToText() {}
    virtual void ResyncItemToText() { SyncItemToText(); }
    void DoChange();

  private:
    void ShowDropDownMenu(tk::TPopupMenu& menu);
    std::string FLastText;
    bool FDroppedDown = false;
    // The popup step showed the drop-down menu: the popup ends when the menu closes.
    bool FMenuEndsPopup = false;
};

void InitializeCustomCombo();

} // namespace vx
