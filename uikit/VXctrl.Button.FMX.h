#pragma once
// The kit's buttons on the toolkit's button. A kit button publishes Boolean states (normal, hot,
// hot-down, hot-selected, selected, framed, pressed, parent-hot) and fires each change as a style
// trigger, so that the state selectors of its style restyle it. It can stay selected (groups keep
// one selected), share a hover area with other buttons (a mouse group), show pressed while a
// handler runs (the pressed lock), ignore a press that follows the previous one too quickly,
// repeat while held and open a drop-down menu. Its glyph and text sit in the style's main layout.

#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Menus.h"
#include "toolkit/FMX.Messages.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Timers.h"

#include <array>
#include <memory>
#include <string>

namespace vx {

// Sent among the buttons of one mouse group (the value is the group's name).
class TvxCustomButtonMouseGroupMessage : public tk::TMessage<std::string> {
  public:
    enum class TMsgType { mtInMouseEnter, mtInMouseLeave, mtWantMouseGroupRect, mtInMouseGroupRectSet };
    TvxCustomButtonMouseGroupMessage(const std::string& group, TMsgType type, const tk::TRectF& rect = {})
        : TMessage(group), MsgType(type), MouseGroupRect(rect) {}
    TMsgType MsgType;
    tk::TRectF MouseGroupRect; // screen coordinates
};

// Trimmed, neither empty nor "0" nor "-1".
bool NamesGroup(const std::string& name);

class TvxCustomButton : public tk::TCustomButton {
  public:
    TK_CLASS(TvxCustomButton)
    static constexpr int PressSuppressionMs = 250, RepeatFirstDelayMs = 500, RepeatIntervalMs = 25;

    explicit TvxCustomButton(tk::TFmxObject* owner);
    ~TvxCustomButton() override;
    std::string GetDefaultStyleLookupName() const override { return "vx.button.style"; }

    // States (see the trigger names of UpdateTriggers).
    bool IsButton() const { return true; }
    virtual bool IsNormal() const;
    virtual bool IsHot() const;
    virtual bool IsHotDown() const;
    virtual bool IsHotSelected() const;
    virtual bool IsSelectedEx() const;
    // Staying selected: the stored selection; otherwise while pressed.
    virtual bool IsSelected() const;
    virtual void SetIsSelected(bool v);
    // Without the unselect check and without OnChange.
    virtual void SetIsSelectedNoCheck(bool v);
    virtual bool IsFramed() const;
    // The mouse button is held on the button and inside, or the pressed lock is held.
    virtual bool IsPressed() const;
    bool IsParentHot() const;
    bool IsChecked() const { return IsSelected(); }
    bool CheckedNoChange() const { return IsSelected(); }
    void SetCheckedNoChange(bool v) { SetIsSelectedNoCheck(v); }
    bool GetIsChecked() const override { return IsSelected(); }
    void SetIsChecked(bool v) override { SetIsSelectedNoCheck(v); }

    bool StaysSelected() const { return FStaysSelected; }
    virtual void SetStaysSelected(bool v);
    bool StaysPressed() const { return FStaysSelected; }
    bool AllowAllUnSelected() const { return FAllowAllUnSelected; }
    void SetAllowAllUnSelected(bool v) { FAllowAllUnSelected = v; }
    bool SelectOnMouseDown() const { return FSelectOnMouseDown; }
    void SetSelectOnMouseDown(bool v) { FSelectOnMouseDown = v; }
    std::string GroupName() const { return FGroupName; }
    // Trimmed; with a linked action only an integer (its group index) is accepted.
    void SetGroupName(const std::string& name) override;
    std::string GetGroupName() const override { return FGroupName; }
    std::string MouseGroup() const { return FMouseGroup; }
    void SetMouseGroup(const std::string& name);
    bool RepeatClick() const { return FRepeatTimer != nullptr; }
    virtual void SetRepeatClick(bool v);
    tk::TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(tk::TPopupMenu* menu);

    // The hover area of the mouse group (the button's own screen rectangle without a group).
    tk::TRectF MouseGroupRect() const;
    // Width of the style's main layout (0 without it).
    float LayoutWidth() const;
    // The picture the style's glyph shows.
    TvxPictureHelperBS* PictureHelper() const { return FPictureHelper.get(); }
    void SetPictureHelper(const TvxPictureHelperBS* value) { FPictureHelper->Assign(value); }
    // The picture's own size when there is one, else 0, 0.
    tk::TPoint GlyphDims() const;
    TvxGlyph* Glyph() const { return FGlyph; }
    TvxStyledLayout* LayoutMain() const { return FLayoutMain; }

    // Bracket a long reaction to a press (a dialog, a menu): the button shows pressed meanwhile.
    void PressedLockEnter();
    void PressedLockLeave();
    // A left-button press and release at the origin, as the mouse would make them.
    void PressButton();

    void ApplyStyleLookup() override;
    void NeedStyleLookup() override;
    // Passes every trigger to the toolkit except "Pressed".
    void StartTriggerAnimation(const std::string& trigger);
    void SetText(const std::string& text) override;
    // Fires each state whose value changed since it last fired, then the descendant buttons'.
    void UpdateTriggers();

    void MouseDown(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void MouseMove(tk::TShiftState shift, float x, float y) override;
    void MouseUp(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void MouseClick(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void DialogKey(uint16_t& key, tk::TShiftState shift) override;
    void ActionChange(tk::TCustomAction* action, bool checkDefaults) override;

    tk::TNotifyEvent OnSelect, OnChange;

  protected:
    void Loaded() override;
    void Notification(tk::TFmxObject* component, tk::TOperation operation) override;
    void ApplyStyle() override;
    void FreeStyle() override;
    void DoTextChanged() override;
    void TextSettingsChanged() override;
    // The toolkit's own state changes: its "IsPressed" is the held mouse button, which this
    // button's own IsPressed trigger replaces.
    void StateChanged(const std::string& property) override;
    virtual void SelectedChanged();
    virtual void DoSelect();
    virtual void AlignLayoutMain();
    virtual void UpdateLayoutMain();
    void UpdateGlyph();
    bool CanUnselect() const;
    bool Inside() const;

  private:
    static constexpr int StateCount = 11;
    std::array<bool, StateCount> CurrentStates() const;
    void GroupMessage(const void* sender, const tk::TSpeedButtonGroupMessage& message);
    void MouseGroupMessage(const void* sender, TvxCustomButtonMouseGroupMessage& message);
    bool AcceptsGroupSender(const void* sender) const;
    void SendMouseGroup(TvxCustomButtonMouseGroupMessage::TMsgType type);
    tk::TRectF ScreenRect() const;
    bool MouseUnderButton() const;
    void RepeatTimer(tk::TTimer* timer);
    void StoreSelection(bool v);
    void TriggerLockLeave();
    void PrepareStyleForPaint();

    std::array<bool, StateCount> FFired{}; // the value each state trigger last fired with
    std::unique_ptr<TvxPictureHelperBS> FPictureHelper;
    TvxGlyph* FGlyph = nullptr;
    TvxStyledLayout* FLayoutMain = nullptr;
    bool FAllowAllUnSelected = false;
    int FPressedLockedCount = 0, FTriggerLockedCount = 0;
    bool FWantTrigger = false;
    std::string FGroupName, FMouseGroup;
    bool FInMouseGroupMessage = false;
    tk::TPopupMenu* FDropDownMenu = nullptr;
    bool FSelectOnMouseDown = false;
    std::unique_ptr<tk::TTimer> FSuppressionTimer;
    bool FWantIsSelected = false, FPainted = false, FIsPressed = false, FIsSelected = false;
    std::unique_ptr<tk::TTimer> FRepeatTimer;
    bool FRepeatStarted = false, FWasSelected = false, FClickArmed = false;
    bool FInPrepareForPaint = false;
    mutable tk::TRectF FMouseGroupRect, FLastScreenRect;
    bool FStaysSelected = false;
    int FGroupSubscription = 0, FMouseGroupSubscription = 0;
};

// A push button: Return clicks a Default button anywhere in its form, Escape a Cancel button.
class TvxButton : public TvxCustomButton {
  public:
    TK_CLASS(TvxButton)
    explicit TvxButton(tk::TFmxObject* owner);
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void DialogKey(uint16_t& key, tk::TShiftState shift) override;
};

// A button that never takes the keyboard focus (tabs, tool bars).
class TvxSpeedButton : public TvxCustomButton {
  public:
    TK_CLASS(TvxSpeedButton)
    explicit TvxSpeedButton(tk::TFmxObject* owner);
};

// Registers the button classes so that layouts can create them.
void InitializeButtons();

} // namespace vx
