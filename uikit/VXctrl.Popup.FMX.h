#pragma once
// The kit's popups: small borderless windows that belong to a control and vanish as soon as the
// user works elsewhere. Open popup forms are kept in one process-wide list (the last is the top);
// while it is not empty, a hook subscriber closes them when the application is deactivated or a
// mouse button goes down outside the top popup.

#include "foundation/VX.MsgHandler.h"
#include "toolkit/FMX.Popup.h"
#include "uikit/VX.FocusRequest.h"

#include <functional>
#include <vector>

namespace vx {

class TvxPopup;
class TvxPopupForm;

// A popup form that is not on the active list (an overlay of its own).
class TvxOverlayForm : public tk::TCustomPopupForm {
  public:
    TK_CLASS(TvxOverlayForm)
    static constexpr int64_t MsgAfterShown = 0x9033;
    TvxOverlayForm(tk::TFmxObject* owner, tk::TStyleBook* styleBook = nullptr,
                   tk::TControl* placementTarget = nullptr, bool autoFree = true);
    ~TvxOverlayForm() override;
    bool CanRoundWndSize() const { return FCanRoundWndSize; }
    void SetCanRoundWndSize(bool v) { FCanRoundWndSize = v; }
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void SetBoundsF(float left, float top, float width, float height) override;
    void DoClose(tk::TCloseAction& action) override;
    void SafeSetFocus(tk::TControl* control) { FFocus.Post(FMsgHandle, control); }
    // Closes through the form's close; answers whether it closed.
    virtual bool DoCloseUp() { return Close(); }

  protected:
    void HandleMessage(const std::shared_ptr<IvxMsgHandleMsg>& msg);

  private:
    void LeaveDeactivateLockOnce();
    TvxMsgHandlePtr FMsgHandle;
    TvxFocusRequests FFocus;
    bool FCanRoundWndSize = true;
    bool FDeactivateLocked = false;
};

class TvxPopupForm : public TvxOverlayForm {
  public:
    TK_CLASS(TvxPopupForm)
    TvxPopupForm(tk::TFmxObject* owner, tk::TStyleBook* styleBook = nullptr,
                 tk::TControl* placementTarget = nullptr, bool autoFree = true);
    ~TvxPopupForm() override;
    void DoClose(tk::TCloseAction& action) override;
    bool DoCloseUp() override;

    // From the top down, until `form`, a close-locked popup or an empty list; stops when a popup
    // refuses to close.
    static void CloseActivePopups(tk::TCommonCustomForm* form, bool wantDeactivate, bool wantHide);
    static void LockActivePopup();
    static void UnLockActivePopup();
    static bool InModalCallBack(tk::TCommonCustomForm* form);

    void CloseUp() { DoCloseUp(); }
    void LockClose();
    void UnLockClose();
    bool IsCloseLocked() const;
    virtual bool DoModalCallBack();
    TvxPopup* Popup() const { return FPopup; }
    void SetPopup(TvxPopup* popup) { FPopup = popup; }

  private:
    TvxPopup* FPopup = nullptr;
    int FLockCloseCount = 0;
};

void AddActivePopup(TvxPopupForm* form);
void RemoveActivePopup(TvxPopupForm* form);
TvxPopupForm* GetTopActivePopup();
std::vector<TvxPopupForm*> ActivePopups();
void ActivePopupHookHandler(const void* sender, tk::TMessageBase& message);

using TvxPopupDialogKeyEvent =
    std::function<void(tk::TFmxObject* sender, uint16_t& key, tk::TShiftState shift)>;
using TvxPopupOnModalCallBackEvent = std::function<void(TvxPopup* popup, bool& wait)>;

class TvxPopup : public tk::TPopup {
  public:
    TK_CLASS(TvxPopup)
    static constexpr int64_t MsgStartLoading = 0x9033;
    explicit TvxPopup(tk::TFmxObject* owner);
    ~TvxPopup() override;

    void Popup(bool showModal = false);
    void Overlay(bool showModal = false);
    void CloseUp();
    void AdjustHeight(float newHeight);
    bool EscapeKeyPressed() const { return FEscapeKeyPressed; }
    bool LimitHeight() const { return FLimitHeight; }
    void SetLimitHeight(bool v) { FLimitHeight = v; }
    bool LimitHeightOnPopup() const { return FLimitHeight || FLimitHeightOnPopup; }
    void SetLimitHeightOnPopup(bool v) { FLimitHeightOnPopup = v; }
    // Drawn around the content; the popup form grows by it on each side.
    float BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(float v) { FBorderWidth = v; }
    bool Painted() const { return FPainted; }
    virtual bool DoModalCallBack();
    void DialogKey(uint16_t& key, tk::TShiftState shift) override;

    TvxPopupDialogKeyEvent OnDialogKey;
    tk::TNotifyEvent OnSetInitialState, OnStartLoading;
    TvxPopupOnModalCallBackEvent OnModalCallBack;

  protected:
    tk::TCustomPopupForm* CreatePopupForm() override;
    virtual tk::TCustomPopupForm* CreatePopupFormCore(tk::TStyleBook* styleBook, tk::TControl* target);
    virtual void DoSetInitialState();
    virtual void DoStartLoading();
    void DoPopup() override;
    void AfterPaint() override;

  private:
    tk::TPointF Border() const;
    // The height the popup form may reach: down to the bottom of the form that owns the popup.
    float LimitedHeight(float height) const;
    TvxMsgHandlePtr FMsgHandle;
    bool FWantOverlay = false;
    bool FEscapeKeyPressed = false;
    bool FLimitHeight = false;
    bool FLimitHeightOnPopup = false;
    bool FPainted = false;
    float FBorderWidth = 0;
};

} // namespace vx
