#pragma once
// The base of the program's windows: notifications before, at and after the first show, a modal
// callback, broadcasts on resize, scale change, move and close, a modal show that disables the
// application menu and the other windows, popups closed whenever the bounds are set, fitting into
// the work area and deferred focusing.

#include "foundation/VX.MsgHandler.h"
#include "toolkit/FMX.Forms.h"
#include "uikit/VX.FocusRequest.h"

#include <functional>

namespace vx {

class TvxForm;

class TvxScaleChangedMessage : public tk::TMessage<TvxForm*> {
  public:
    TvxScaleChangedMessage(TvxForm* form, float scale) : TMessage(form), Scale(scale) {}
    float Scale;
};
class TvxAfterFormCloseMessage : public tk::TMessage<TvxForm*> {
    using TMessage::TMessage;
};
class TvxFormMovedMessage : public tk::TMessage<TvxForm*> {
    using TMessage::TMessage;
};

using TvxOnModalCallBackEvent = std::function<void(TvxForm* form, bool& wait)>;

class TvxForm : public tk::TForm {
  public:
    TK_CLASS(TvxForm)
    static constexpr int64_t MsgAfterShown = 0x9033;
    explicit TvxForm(tk::TFmxObject* owner);
    ~TvxForm() override;

    tk::TModalResult ShowModal() override;
    int vxShowModal() { return ShowModal(); }
    bool CanShowModal() const { return !Visible() && !IsModal(); }
    static bool InModalCallBack(tk::TCommonCustomForm* form);
    void SafeSetFocus(tk::TControl* control) { FFocus.Post(FMsgHandle, control); }
    void CheckFitInMonitorWorkArea();
    // Takes the window off the screen at once, clears the variable and frees the form through the
    // deferred release (its destruction touches main-thread state), without the caller waiting.
    static void FreeInThread(TvxForm*& form);

    bool Resizing() const { return FResizing; }
    bool WantProportionalSizing() const { return GetWantProportionalSizing(); }
    bool CanMinimize() const { return FCanMinimize; }
    void SetCanMinimize(bool v) { FCanMinimize = v; }
    bool CanRoundWndSize() const { return FCanRoundWndSize; }
    void SetCanRoundWndSize(bool v) { FCanRoundWndSize = v; }
    tk::TRect WindowPlacementRect() const { return FWindowPlacementRect; }
    void SetWindowPlacementRect(const tk::TRect& r) { FWindowPlacementRect = r; }
    bool WorksWhenModal() const override { return FWorksWhenModal; }
    void SetWorksWhenModal(bool v) { FWorksWhenModal = v; }

    void SetBoundsF(float left, float top, float width, float height) override;
    void MouseUp(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void MouseLeave() override;
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void StartWindowResize() override;
    void PaintWindow() override;

    TvxOnModalCallBackEvent OnModalCallBack;

  protected:
    virtual void DoInterfaceColorChanged() {}
    virtual void DoBeforeShown() {}
    virtual void DoFirstShown() {}
    virtual void DoAfterShown() {}
    virtual bool DoModalCallBack();
    virtual bool GetWantProportionalSizing() const { return FResizing; }

    void DoShow() override;
    void DoClose(tk::TCloseAction& action) override;
    void ScaleChanged() override;

  private:
    void HandleMessage(const std::shared_ptr<IvxMsgHandleMsg>& msg);
    void BeforeShown(tk::TCommonCustomForm* form);

    float FLastScale = 0;
    float FLastLeft = 0, FLastTop = 0;
    bool FResizing = false;
    bool FShown = false;
    bool FInitialState = false;
    bool FBeforeShown = false;
    bool FInitialShown = false;
    bool FCanMinimize = true;
    bool FCanRoundWndSize = false;
    bool FWorksWhenModal = false;
    tk::TRect FWindowPlacementRect;
    TvxMsgHandlePtr FMsgHandle;
    TvxFocusRequests FFocus;
    int FBeforeShownId = 0;
    int FColorChangedId = 0;
};

// Registers the kit's form classes with the class registry.
void InitializeForms();

} // namespace vx
