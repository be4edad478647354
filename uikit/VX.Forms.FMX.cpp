/*
 * Implements the kit's form on top of the toolkit form. Show notifications run in a fixed order.
 * DoBeforeShown comes from the application-wide before-shown message, and DoFirstShown runs on the
 * first paint after DoShow. DoAfterShown runs when a message posted from that paint comes back
 * through the form's message handle, which also carries deferred focus requests. ShowModal wraps
 * the base modal loop in three scoped steps. Bounds, resize, close and scale changes are broadcast
 * through the default message manager.
 */
#include "uikit/VX.Forms.FMX.h"

#include "toolkit/FMX.Guards.h"
#include "uikit/VX.DisableTaskWindows.Posix.h"
#include "uikit/VX.MenuUtils.FMX.h"
#include "uikit/VX.Messages.FMX.h"
#include "uikit/VX.WindowUtils.FMX.h"
#include "uikit/VXctrl.Popup.FMX.h"

namespace vx {

using namespace tk;

namespace {

void Broadcast(const void* sender, std::unique_ptr<TMessageBase> message) {
    TMessageManager::DefaultManager().SendMessage(sender, std::move(message));
}

// The minimise button goes for the time of a modal run and comes back on every way out, unless
// the form was freed during the run (its owner went).
class TMinimizeHidden {
  public:
    explicit TMinimizeHidden(TCommonCustomForm& form)
        : FForm(form), FAlive(&form), FIcons(form.BorderIcons()) {
        // The icons are saved before the minimise button is removed, so the destructor restores
        // exactly the earlier set.
        form.SetBorderIcons(FIcons & ~TBorderIcons(biMinimize));
    }
    ~TMinimizeHidden() {
        // The guard keeps a form freed during the modal run from being written to.
        if (FAlive.Alive()) FForm.SetBorderIcons(FIcons);
    }
    TMinimizeHidden(const TMinimizeHidden&) = delete;
    TMinimizeHidden& operator=(const TMinimizeHidden&) = delete;

  private:
    TCommonCustomForm& FForm;
    TObjectGuard FAlive;
    TBorderIcons FIcons;
};

} // namespace

const TMetaClass& TvxForm::StaticClass() {
    static const TMetaClass meta = [] {
        // The factory lets the class registry create the form, and only WorksWhenModal and
        // CanMinimize are published as properties.
        TMetaClass m("TvxForm", &TForm::StaticClass(), [](TFmxObject* o) { return new TvxForm(o); });
        m.AddBool<TvxForm>("WorksWhenModal", &TvxForm::WorksWhenModal, &TvxForm::SetWorksWhenModal);
        m.AddBool<TvxForm>("CanMinimize", &TvxForm::CanMinimize, &TvxForm::SetCanMinimize);
        return m;
    }();
    return meta;
}

TvxForm::TvxForm(TFmxObject* owner) : TForm(owner) {
    // Posted messages for this form come back to HandleMessage: the after-shown notice and focus
    // requests.
    FMsgHandle = TvxMsgHandler::CreateMsgHandle([this](const auto& msg) { HandleMessage(msg); });
    TMessageManager& manager = TMessageManager::DefaultManager();
    // These handlers capture this, so the destructor must unsubscribe both before the form goes.
    FBeforeShownId = manager.SubscribeToMessage<TFormBeforeShownMessage>(
        [this](const void*, TFormBeforeShownMessage& m) { BeforeShown(m.Value()); });
    FColorChangedId = manager.SubscribeToMessage<TvxInterfaceColorChangedMessage>(
        [this](const void*, TvxInterfaceColorChangedMessage&) { DoInterfaceColorChanged(); });
}

TvxForm::~TvxForm() {
    TMessageManager& manager = TMessageManager::DefaultManager();
    manager.Unsubscribe<TFormBeforeShownMessage>(FBeforeShownId);
    manager.Unsubscribe<TvxInterfaceColorChangedMessage>(FColorChangedId);
    TvxMsgHandler::RemoveHandle(FMsgHandle);
}

void TvxForm::BeforeShown(TCommonCustomForm* form) {
    // The message is broadcast for every form. Only this form, while it is showing, reacts, and
    // only once, since FBeforeShown is never reset.
    if (form != this || !(FormState() & fsShowing) || FBeforeShown) return;
    FBeforeShown = true;
    DoBeforeShown();
}

void TvxForm::HandleMessage(const std::shared_ptr<IvxMsgHandleMsg>& msg) {
    if (msg->GetMsg() == MsgAfterShown) {
        FInitialShown = true;
        DoAfterShown();
    } else if (msg->GetMsg() == TvxFocusRequests::MsgSetFocus) {
        FFocus.Deliver(msg->GetwParam());
    }
}

TModalResult TvxForm::ShowModal() {
    TModalResult result = mrNone;
    // The scopes open outermost first: app menu, other windows, then minimise button. They close
    // in reverse after the base ShowModal returns or throws.
    TvxMenuUtils::DisableAppMenuForMacDuring([&] {
        TvxDisableTaskWindows disabler(this);
        TMinimizeHidden noMinimize(*this);
        result = TForm::ShowModal();
    });
    return result;
}

bool TvxForm::InModalCallBack(TCommonCustomForm* form) {
    auto* vxForm = dynamic_cast<TvxForm*>(form);
    // Forms that are not kit forms answer false.
    return vxForm && vxForm->DoModalCallBack();
}

bool TvxForm::DoModalCallBack() {
    return AskModalWait(OnModalCallBack, this);
}

void TvxForm::CheckFitInMonitorWorkArea() {
    // Maximised or minimised windows are left alone.
    if (WindowState() != TWindowState::wsNormal) return;
    // The display is chosen by the top-left corner. Bounds already inside its work area are not
    // touched.
    const TRectF w = TScreen::DisplayFromPoint(BoundsF().TopLeft()).WorkArea;
    if (w.Contains(BoundsF())) return;
    const TRectF b = BoundsF().FittedInto(w);
    SetBoundsF(b.Left, b.Top, b.Width(), b.Height());
}

void TvxForm::FreeInThread(TvxForm*& form) {
    if (!form) return;
    TvxForm* going = form;
    // The caller's variable is cleared before Hide and Release, so it cannot be used again.
    form = nullptr;
    going->Hide();
    going->Release();
}

void TvxForm::SetBoundsF(float left, float top, float width, float height) {
    // Every bounds change closes popups first, even one that moves nothing.
    TScreen::ClosePopupForms();
    TvxPopupForm::CloseActivePopups(nullptr, false, true);
    TForm::SetBoundsF(left, top, width, height);
    // Only the position is compared, so a resize in place broadcasts nothing. Both fields start at
    // 0, so a first placement at (0,0) is not announced.
    if (left == FLastLeft && top == FLastTop) return;
    FLastLeft = left;
    FLastTop = top;
    Broadcast(nullptr, std::make_unique<TvxFormMovedMessage>(this));
}

void TvxForm::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    SetMousePos(TPointF(x, y));
    // The base MouseUp may free the form; the guard lets this return without touching its fields.
    TObjectGuard alive(this);
    TForm::MouseUp(button, shift, x, y);
    if (!alive.Alive() || !FResizing) return;
    FResizing = false;
    Broadcast(this, std::make_unique<TvxMessageSizeEnd>(this));
}

void TvxForm::MouseLeave() {
    // While the mouse is captured, leaving the window is not passed on.
    if (!GetCaptured()) TForm::MouseLeave();
}

void TvxForm::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TForm::KeyDown(key, keyChar, shift);
    ConsumeDialogKeys(key);
}

void TvxForm::StartWindowResize() {
    TForm::StartWindowResize();
    FResizing = true;
    Broadcast(this, std::make_unique<TvxMessageSizeBegin>(this));
}

void TvxForm::PaintWindow() {
    TForm::PaintWindow();
    // The first paint after DoShow runs DoFirstShown at once and posts MsgAfterShown, so
    // DoAfterShown runs later from the message loop.
    if (FInitialState || !FShown) return;
    FInitialState = true;
    DoFirstShown();
    TvxMsgHandler::PostMessage(FMsgHandle, MsgAfterShown, 0, 0);
}

void TvxForm::DoShow() {
    FShown = true;
    TForm::DoShow();
}

void TvxForm::DoClose(TCloseAction& action) {
    TForm::DoClose(action);
    Broadcast(nullptr, std::make_unique<TvxAfterFormCloseMessage>(this));
}

void TvxForm::ScaleChanged() {
    const float scale = WindowScale();
    // FLastScale starts at 0, so the first non-zero scale is always broadcast, before the base
    // reacts to it.
    if (scale != FLastScale) {
        FLastScale = scale;
        Broadcast(nullptr, std::make_unique<TvxScaleChangedMessage>(this, scale));
    }
    TForm::ScaleChanged();
}

void InitializeForms() {
    RegisterFmxClasses({&TvxForm::StaticClass(), &TvxPopup::StaticClass()});
}

} // namespace vx
