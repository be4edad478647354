/*
 * Implements the kit's popup control and its two form kinds. A TvxPopupForm joins one process-wide
 * list, guarded by a recursive mutex, when it is built, and leaves it on close or destruction. The
 * first form to join subscribes the message hook, and the last to leave unsubscribes it. The hook
 * handler closes popups from the top down when the application deactivates or a mouse press falls
 * outside the top popup. A TvxOverlayForm holds the foreground deactivate lock until it closes or
 * is freed, and delivers posted focus requests. TvxPopup builds either form, sizes it for its
 * border, and after its first paint fires OnSetInitialState and posts MsgStartLoading.
 */
#include "uikit/VXctrl.Popup.FMX.h"

#include "toolkit/FMX.Bounds.h"
#include "uikit/VX.ForegroundWindowLock.h"
#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VX.WindowUtils.FMX.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vx {

using namespace tk;

// ---------------------------------------------------------------- the active-popup list

namespace {

// The subscription ids are kept so they can be unsubscribed later; they are 0 while no hook is
// subscribed.
struct TActiveList {
    std::recursive_mutex Monitor; // re-entered by the hook handler and CloseActivePopups
    // Kept in the order the popups were added; the back element is the top popup.
    std::vector<TvxPopupForm*> Forms;
    int AppSubscription = 0;
    int MouseSubscription = 0;
};

TActiveList& ActiveList() {
    // A function-local static, built on first use.
    static TActiveList list;
    return list;
}

// Called with the monitor held, when the first popup joins an empty list.
void SubscribeHook(TActiveList& list) {
    list.AppSubscription =
        TvxMessageHook::SubscribeOther(ActivePopupHookHandler, TvxEventType::etActivateApp);
    list.MouseSubscription = TvxMessageHook::SubscribeMouse(ActivePopupHookHandler);
    // Keys of the window below go to the top popup, which never takes the focus.
    TvxMessageHook::SetKeyTargetResolver(
        [](TCommonCustomForm*) -> TCommonCustomForm* { return GetTopActivePopup(); });
}

void UnsubscribeHook(TActiveList& list) {
    TvxMessageHook::UnsubscribeOther(list.AppSubscription, TvxEventType::etActivateApp);
    TvxMessageHook::UnsubscribeMouse(list.MouseSubscription);
    TvxMessageHook::SetKeyTargetResolver(nullptr);
    list.AppSubscription = list.MouseSubscription = 0;
}

void CloseForMouse(TvxHookMsgMouse& msg, TvxPopupForm* top) {
    // Presses on the top popup or on a form IsChildOf relates to it are left alone, and so is
    // every press while the top popup is close-locked.
    if (msg.Form == top || IsChildOf(msg.Form, top) || top->IsCloseLocked()) return;
    if (msg.MouseState == TvxMouseState::msDown) {
        // A client-area press closes popups down to the form that was clicked, so a popup clicked
        // inside stays open. A non-client press passes nullptr and closes every unlocked popup.
        // The press is then handed to RepostMouseDown.
        TvxPopupForm::CloseActivePopups(msg.MouseType == TvxMouseType::mtNC ? nullptr : msg.Form, false,
                                        false);
        TvxMessageHook::RepostMouseDown(msg);
    }
    msg.Handled = true;
}

} // namespace

void AddActivePopup(TvxPopupForm* form) {
    TActiveList& list = ActiveList();
    std::lock_guard lock(list.Monitor);
    // The hook is subscribed before the first push, under the same lock.
    if (list.Forms.empty()) SubscribeHook(list);
    list.Forms.push_back(form);
}

void RemoveActivePopup(TvxPopupForm* form) {
    TActiveList& list = ActiveList();
    std::lock_guard lock(list.Monitor);
    // A form that is not on the list is ignored. Closing a popup and then destroying it therefore
    // removes it only once.
    if (list.Forms.empty()) return;
    auto it = std::find(list.Forms.begin(), list.Forms.end(), form);
    if (it == list.Forms.end()) return;
    list.Forms.erase(it);
    if (list.Forms.empty()) UnsubscribeHook(list);
}

TvxPopupForm* GetTopActivePopup() {
    TActiveList& list = ActiveList();
    std::lock_guard lock(list.Monitor);
    // Callers may already hold the monitor; this works because the mutex is recursive.
    return list.Forms.empty() ? nullptr : list.Forms.back();
}

std::vector<TvxPopupForm*> ActivePopups() {
    TActiveList& list = ActiveList();
    std::lock_guard lock(list.Monitor);
    // Returns a copy, so the caller can iterate it while popups leave the list.
    return list.Forms;
}

void ActivePopupHookHandler(const void*, TMessageBase& message) {
    if (auto* app = dynamic_cast<TvxHookMsgActApp*>(&message)) {
        // Deactivation closes every unlocked popup and fires its OnDeactivate first, because
        // wantDeactivate is true.
        if (app->EventType == TvxEventType::etActivateApp && !app->Active)
            TvxPopupForm::CloseActivePopups(nullptr, true, false);
        return;
    }
    auto* mouse = dynamic_cast<TvxHookMsgMouse*>(&message);
    if (!mouse) return;
    // The lock is held from finding the top popup until CloseForMouse returns, so the list cannot
    // change in between.
    std::lock_guard lock(ActiveList().Monitor);
    if (TvxPopupForm* top = GetTopActivePopup()) CloseForMouse(*mouse, top);
}

// ---------------------------------------------------------------- TvxOverlayForm

const TMetaClass& TvxOverlayForm::StaticClass() {
    static const TMetaClass meta("TvxOverlayForm", &TCustomPopupForm::StaticClass());
    return meta;
}

TvxOverlayForm::TvxOverlayForm(TFmxObject* owner, TStyleBook* styleBook, TControl* placementTarget,
                               bool autoFree)
    : TCustomPopupForm(owner, styleBook, placementTarget, autoFree) {
    // Focus requests posted by SafeSetFocus come back here as messages and are delivered later.
    FMsgHandle = TvxMsgHandler::CreateMsgHandle([this](const auto& msg) { HandleMessage(msg); });
    // Paired with LeaveDeactivateLockOnce; FDeactivateLocked makes it leave the lock once, whether
    // close or the destructor comes first.
    TvxForegroundWindowLock::EnterDeactivateLock();
    FDeactivateLocked = true;
}

TvxOverlayForm::~TvxOverlayForm() {
    TvxMsgHandler::RemoveHandle(FMsgHandle);
    LeaveDeactivateLockOnce();
}

void TvxOverlayForm::LeaveDeactivateLockOnce() {
    if (!FDeactivateLocked) return;
    FDeactivateLocked = false;
    TvxForegroundWindowLock::LeaveDeactivateLock();
}

void TvxOverlayForm::HandleMessage(const std::shared_ptr<IvxMsgHandleMsg>& msg) {
    if (msg->GetMsg() == TvxFocusRequests::MsgSetFocus) FFocus.Deliver(msg->GetwParam());
}

void TvxOverlayForm::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TCustomPopupForm::KeyDown(key, keyChar, shift);
    ConsumeDialogKeys(key);
}

void TvxOverlayForm::SetBoundsF(float left, float top, float width, float height) {
    // Popup forms, and overlays not placed as Absolute, use the base bounds. An absolute overlay
    // instead fills its placement rectangle less its padding, ignoring the passed values. Example:
    // rectangle 0,0,200,100 with padding 10 gives 10,10,180,80.
    if (dynamic_cast<TvxPopupForm*>(this) || Placement() != TPlacement::Absolute) {
        TCustomPopupForm::SetBoundsF(left, top, width, height);
        return;
    }
    const TRectF r = PlacementRectangle();
    const TBounds& p = *Padding();
    TCustomPopupForm::SetBoundsF(r.Left + p.Left(), r.Top + p.Top(), r.Width() - p.Left() - p.Right(),
                                 r.Height() - p.Top() - p.Bottom());
}

void TvxOverlayForm::DoClose(TCloseAction& action) {
    TCustomPopupForm::DoClose(action);
    // The lock is released at close already; the destructor's later call then does nothing.
    LeaveDeactivateLockOnce();
}

// ---------------------------------------------------------------- TvxPopupForm

const TMetaClass& TvxPopupForm::StaticClass() {
    static const TMetaClass meta("TvxPopupForm", &TvxOverlayForm::StaticClass());
    return meta;
}

TvxPopupForm::TvxPopupForm(TFmxObject* owner, TStyleBook* styleBook, TControl* placementTarget, bool autoFree)
    : TvxOverlayForm(owner, styleBook, placementTarget, autoFree) {
    AddActivePopup(this);
}

// A popup freed without closing leaves the list too, so no freed form stays on it.
TvxPopupForm::~TvxPopupForm() {
    RemoveActivePopup(this);
}

void TvxPopupForm::DoClose(TCloseAction& action) {
    TvxOverlayForm::DoClose(action);
    // caNone means the close was refused, and the popup then stays on the list.
    if (action != TCloseAction::caNone) RemoveActivePopup(this);
}

bool TvxPopupForm::DoCloseUp() {
    const bool closed = TvxOverlayForm::DoCloseUp();
    // A modal popup that has a modal result leaves the list even when Close reports false.
    if (closed || (IsModal() && ModalResult() != mrNone)) RemoveActivePopup(this);
    return closed;
}

void TvxPopupForm::CloseActivePopups(TCommonCustomForm* form, bool wantDeactivate, bool wantHide) {
    std::lock_guard lock(ActiveList().Monitor);
    // The top is read again on each pass, because DoCloseUp removes the closed popup from the
    // list.
    while (TvxPopupForm* top = GetTopActivePopup()) {
        // Stopping at `form` keeps it and everything below it open. A close-locked popup shields
        // the popups beneath it the same way.
        if (top == form || top->IsCloseLocked()) return;
        if (wantDeactivate && top->OnDeactivate) top->OnDeactivate(top);
        if (wantHide) top->Hide();
        top->DoCloseUp();
        if (GetTopActivePopup() == top) return; // it refused to close
    }
}

void TvxPopupForm::LockActivePopup() {
    std::lock_guard lock(ActiveList().Monitor);
    // Acts only on the popup that is the top one at the time of the call.
    if (TvxPopupForm* top = GetTopActivePopup()) top->LockClose();
}

void TvxPopupForm::UnLockActivePopup() {
    std::lock_guard lock(ActiveList().Monitor);
    if (TvxPopupForm* top = GetTopActivePopup()) top->UnLockClose();
}

bool TvxPopupForm::InModalCallBack(TCommonCustomForm* form) {
    auto* popupForm = dynamic_cast<TvxPopupForm*>(form);
    return popupForm && popupForm->DoModalCallBack();
}

void TvxPopupForm::LockClose() {
    std::lock_guard lock(ActiveList().Monitor);
    // A counter, not a flag: calls nest, and each LockClose needs its own UnLockClose before the
    // popup can close.
    ++FLockCloseCount;
}

void TvxPopupForm::UnLockClose() {
    std::lock_guard lock(ActiveList().Monitor);
    --FLockCloseCount;
}

bool TvxPopupForm::IsCloseLocked() const {
    std::lock_guard lock(ActiveList().Monitor);
    return FLockCloseCount > 0;
}

bool TvxPopupForm::DoModalCallBack() {
    // False once the popup's destructor has cleared FPopup, so a form that outlives its popup
    // never calls into it.
    return FPopup && FPopup->DoModalCallBack();
}

// ---------------------------------------------------------------- TvxPopup

const TMetaClass& TvxPopup::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxPopup", &TPopup::StaticClass(), [](TFmxObject* o) { return new TvxPopup(o); });
        m.AddBool<TvxPopup>("LimitHeight", &TvxPopup::LimitHeight, &TvxPopup::SetLimitHeight);
        m.AddFloat<TvxPopup>("BorderWidth", &TvxPopup::BorderWidth, &TvxPopup::SetBorderWidth);
        m.AddEvent("OnSetInitialState", &TvxPopup::OnSetInitialState);
        m.AddEvent("OnStartLoading", &TvxPopup::OnStartLoading);
        return m;
    }();
    return meta;
}

TvxPopup::TvxPopup(TFmxObject* owner) : TPopup(owner) {
    FMsgHandle = TvxMsgHandler::CreateMsgHandle([this](const std::shared_ptr<IvxMsgHandleMsg>& msg) {
        // Posted by AfterPaint, so OnStartLoading runs outside the paint.
        if (msg->GetMsg() == MsgStartLoading) DoStartLoading();
    });
    SetTabStop(false);
}

TvxPopup::~TvxPopup() {
    TvxMsgHandler::RemoveHandle(FMsgHandle);
    // The form can outlive the popup. Clearing the link stops DoModalCallBack from reaching a
    // freed popup.
    if (auto* form = dynamic_cast<TvxPopupForm*>(PopupForm())) form->SetPopup(nullptr);
}

void TvxPopup::Popup(bool showModal) {
    // Reset on each opening, so EscapeKeyPressed tells only how this opening ended.
    FEscapeKeyPressed = false;
    TPopup::Popup(showModal);
}

void TvxPopup::Overlay(bool showModal) {
    // CreatePopupFormCore clears this flag when it builds the overlay.
    FWantOverlay = true;
    Popup(showModal);
}

void TvxPopup::CloseUp() {
    // Goes through the form's DoCloseUp, so a popup form also leaves the active list.
    if (auto* form = dynamic_cast<TvxOverlayForm*>(PopupForm())) form->DoCloseUp();
}

TPointF TvxPopup::Border() const {
    const TMatrix m = AbsoluteMatrix();
    // Twice the border width, one for each side, scaled by the lengths of the absolute matrix's
    // axes. Example: border 2 at scale 1.5 gives 2 × 2 × 1.5 = 6 per axis.
    return TPointF(2 * FBorderWidth * std::hypot(m.m11, m.m12), 2 * FBorderWidth * std::hypot(m.m21, m.m22));
}

float TvxPopup::LimitedHeight(float height) const {
    TCustomPopupForm* popupForm = PopupForm();
    if (!popupForm) return height;
    // Walks the owners up to the first form that is not a popup form. The limit is that form's Top
    // + ClientHeight minus the popup form's Top. Example: 100 + 500 − 450 = 150.
    for (TFmxObject* o = Owner(); o; o = o->Owner()) {
        auto* form = dynamic_cast<TCommonCustomForm*>(o);
        if (!form || form->IsPopupForm()) continue;
        const float limit = form->Top() + form->ClientHeight() - popupForm->Top();
        return height >= limit ? limit : height;
    }
    return height;
}

void TvxPopup::AdjustHeight(float newHeight) {
    TCustomPopupForm* form = PopupForm();
    if (!form) return;
    const float height = FLimitHeight ? LimitedHeight(newHeight) : newHeight;
    // Left, top and width are kept; only the height is replaced.
    form->SetBoundsF(form->Left(), form->Top(), form->ClientWidth(), height);
}

bool TvxPopup::DoModalCallBack() {
    return AskModalWait(OnModalCallBack, this);
}

void TvxPopup::DialogKey(uint16_t& key, TShiftState shift) {
    // Recorded only while a popup form exists.
    if (key == vk::Escape && PopupForm()) FEscapeKeyPressed = true;
    TPopup::DialogKey(key, shift);
    // The handler sees only keys the base left nonzero.
    if (OnDialogKey && key != 0) OnDialogKey(this, key, shift);
}

TCustomPopupForm* TvxPopup::CreatePopupForm() {
    TStyleBook* book = StyleBook();
    // Without a book of its own, the popup takes the book of the form at its root, if the root is
    // a form.
    if (!book)
        if (auto* form = dynamic_cast<TCommonCustomForm*>(Root())) book = form->StyleBook();
    // Placed against the parent control when no placement target is set.
    TControl* target = PlacementTarget() ? PlacementTarget() : ParentControl();
    TCustomPopupForm* form = CreatePopupFormCore(book, target);
    // The style's margin (where its shadow falls) shows the form's fill: the windows' default light
    // grey framed a dark popup. The native window is opaque, so the fill takes the popup background.
    form->Fill()->SetColor(TvxStyleResource::GetColor("vx.window.bk2.clr", TvxStyleState::Normal));
    const TPointF b = Border();
    TSizeConstraints* c = form->Constraints();
    c->Assign(Constraints());
    // Each constraint grows by the border only when it is set; 0 means no limit and stays 0.
    // Example: MinWidth 100 with a border of 6 becomes 106.
    if (c->MinWidth() != 0) c->SetMinWidth(c->MinWidth() + b.X);
    if (c->MaxWidth() != 0) c->SetMaxWidth(c->MaxWidth() + b.X);
    if (c->MinHeight() != 0) c->SetMinHeight(c->MinHeight() + b.Y);
    if (c->MaxHeight() != 0) c->SetMaxHeight(c->MaxHeight() + b.Y);
    form->SetSize(TSizeF(Width(), Height()));
    return form;
}

TCustomPopupForm* TvxPopup::CreatePopupFormCore(TStyleBook* styleBook, TControl* target) {
    if (FWantOverlay) {
        FWantOverlay = false;
        auto* overlay = new TvxOverlayForm(this, styleBook, target, true);
        // With zero padding, an absolute overlay's SetBoundsF fills the whole placement rectangle.
        overlay->Padding()->SetRect(0, 0, 0, 0);
        return overlay;
    }
    auto* form = new TvxPopupForm(this, styleBook, target, true);
    // This link is what lets DoModalCallBack reach the popup.
    form->SetPopup(this);
    return form;
}

void TvxPopup::DoSetInitialState() {
    if (OnSetInitialState) OnSetInitialState(this);
}

void TvxPopup::DoStartLoading() {
    if (OnStartLoading) OnStartLoading(this);
}

void TvxPopup::DoPopup() {
    TPopup::DoPopup();
    if (!LimitHeightOnPopup()) return;
    if (TCustomPopupForm* form = PopupForm()) {
        const TPointF b = Border();
        // The border is taken off the client width and off the limited client height, and the
        // result becomes the form's size.
        form->SetSize(TSizeF(form->ClientWidth() - b.X, LimitedHeight(form->ClientHeight()) - b.Y));
    }
}

void TvxPopup::AfterPaint() {
    TPopup::AfterPaint();
    // Runs only once, after the first paint.
    if (FPainted) return;
    FPainted = true;
    DoSetInitialState();
    // Posted rather than called, so OnStartLoading runs after AfterPaint has returned.
    TvxMsgHandler::PostMessage(FMsgHandle, MsgStartLoading, 0, 0);
}

} // namespace vx
