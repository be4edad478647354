/*
 * Implements the forms of the toolkit: top-level windows that hold controls, kept in a
 * process-wide form list with one active form and a stack of forms in their modal run. The
 * StaticClass functions register published properties and events so layout text can set them by
 * name. Geometry setters funnel through SetBoundsF and SetClientSize, which clamp to a minimum
 * size, realign the children, fire OnResize and sync the native window. Showing places the form,
 * creates its native window on first use and activates it. Closing runs CloseQuery and OnClose to
 * choose between hiding, releasing and terminating the application, while ShowModal pumps messages
 * until a modal result is set and not vetoed.
 */
#include "toolkit/FMX.Forms.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Window.h"

#include "foundation/VX.Thread.h"

#include <algorithm>

namespace tk {

namespace {

// Each constructed form adds itself here and is erased in its destructor. A function-local static
// exists before the first form constructs, whatever the static initialisation order.
std::vector<TCommonCustomForm*>& FormList() {
    static std::vector<TCommonCustomForm*> forms;
    return forms;
}

// The single active form, or null; it is reset when that form hides, deactivates or is destroyed.
TCommonCustomForm*& ActiveFormRef() {
    static TCommonCustomForm* active = nullptr;
    return active;
}

// Forms inside ShowModal, innermost last; only the last one takes input (see InputBlocked).
std::vector<TCommonCustomForm*>& ModalStack() {
    static std::vector<TCommonCustomForm*> stack;
    return stack;
}

// An optional callback ShowModal invokes before the form shows; it may set a modal result or free
// the form.
TModalShowHook& ModalShowHookRef() {
    static TModalShowHook hook;
    return hook;
}

} // namespace

// ---------------------------------------------------------------- class information

const TMetaClass& TCommonCustomForm::StaticClass() {
    // Built once on first call by an immediately invoked lambda. Each property gets a getter and
    // setter pair, so layout text sets it through the same setter code as a call would.
    static const TMetaClass meta = [] {
        TMetaClass m("TCommonCustomForm", &TFmxObject::StaticClass(),
                     [](TFmxObject* o) { return new TCommonCustomForm(o); });
        m.AddString<TCommonCustomForm>("Caption", &TCommonCustomForm::Caption,
                                       &TCommonCustomForm::SetCaption);
        m.AddFloat<TCommonCustomForm>("ClientWidth", &TCommonCustomForm::ClientWidth,
                                      &TCommonCustomForm::SetClientWidth);
        m.AddFloat<TCommonCustomForm>("ClientHeight", &TCommonCustomForm::ClientHeight,
                                      &TCommonCustomForm::SetClientHeight);
        m.AddFloat<TCommonCustomForm>("Left", &TCommonCustomForm::Left, &TCommonCustomForm::SetLeft);
        m.AddFloat<TCommonCustomForm>("Top", &TCommonCustomForm::Top, &TCommonCustomForm::SetTop);
        m.AddEnum<TCommonCustomForm, TFormPosition>(
            "Position", &TCommonCustomForm::Position, &TCommonCustomForm::SetPosition,
            {"Designed", "Default", "ScreenCenter", "DesktopCenter", "MainFormCenter", "OwnerFormCenter"});
        m.AddReference<TCommonCustomForm, TStyleBook>("StyleBook", &TCommonCustomForm::StyleBook,
                                                      &TCommonCustomForm::SetStyleBook);
        m.AddEnum<TCommonCustomForm, TFmxFormBorderStyle>(
            "BorderStyle", &TCommonCustomForm::BorderStyle, &TCommonCustomForm::SetBorderStyle,
            {"None", "Single", "Sizeable", "ToolWindow", "SizeToolWin"});
        m.AddSet<TCommonCustomForm, TBorderIcons>("BorderIcons", &TCommonCustomForm::BorderIcons,
                                                  &TCommonCustomForm::SetBorderIcons,
                                                  {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
        // Fill and Padding are registered without setters: layout text sets properties on the
        // objects the form owns rather than replacing them.
        m.AddObject<TCommonCustomForm, TBrush>("Fill", &TCommonCustomForm::Fill);
        m.AddObject<TCommonCustomForm, TBounds>("Padding", &TCommonCustomForm::Padding);
        using F = TCommonCustomForm;
        m.AddEvent("OnShow", &F::OnShow);
        m.AddEvent("OnHide", &F::OnHide);
        m.AddEvent("OnCreate", &F::OnCreate);
        m.AddEvent("OnDestroy", &F::OnDestroy);
        m.AddEvent("OnActivate", &F::OnActivate);
        m.AddEvent("OnDeactivate", &F::OnDeactivate);
        m.AddEvent("OnResize", &F::OnResize);
        m.AddEvent("OnClose", &F::OnClose);
        m.AddEvent("OnCloseQuery", &F::OnCloseQuery);
        m.AddEvent("OnKeyDown", &F::OnKeyDown);
        m.AddEvent("OnKeyUp", &F::OnKeyUp);
        m.AddEvent("OnMouseDown", &F::OnMouseDown);
        m.AddEvent("OnMouseUp", &F::OnMouseUp);
        m.AddEvent("OnMouseMove", &F::OnMouseMove);
        return m;
    }();
    return meta;
}

// Registers only a name, parent class and factory; it adds no properties or events of its own.
const TMetaClass& TCustomForm::StaticClass() {
    static const TMetaClass meta("TCustomForm", &TCommonCustomForm::StaticClass(),
                                 [](TFmxObject* o) { return new TCustomForm(o); });
    return meta;
}

const TMetaClass& TForm::StaticClass() {
    static const TMetaClass meta("TForm", &TCustomForm::StaticClass(),
                                 [](TFmxObject* o) { return new TForm(o); });
    return meta;
}

// ---------------------------------------------------------------- life

TCommonCustomForm::TCommonCustomForm(TFmxObject* owner)
    : TFmxObject(owner), FFill(std::make_unique<TBrush>(TBrushKind::Solid, 0xFFF0F0F0)),
      FPadding(std::make_unique<TBounds>()), FBuffer(std::make_unique<TBitmap>()) {
    // These lambdas capture this, which holds because the brush and bounds are owned by the form
    // through unique_ptr and go with it.
    FFill->OnChanged = [this] { AddUpdateRect({}); };
    FPadding->OnChange = [this] { Realign(); };
    FormList().push_back(this);
}

TCommonCustomForm::~TCommonCustomForm() {
    // Marked destroying first so Realign, which checks IsDestroying, does nothing while the
    // children are deleted one by one.
    SetDestroying();
    if (OnDestroy) OnDestroy(this);
    DeleteChildren(); // the controls still reach this form while they go
    FWindow.reset();
    // The form is removed from the list, the modal stack, the active pointer and the main-form
    // slot, so none of them is left pointing at it.
    std::erase(FormList(), this);
    std::erase(ModalStack(), this);
    if (ActiveFormRef() == this) ActiveFormRef() = nullptr;
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

// Realign is skipped while IsLoading, so Loaded lays out the children once after the whole layout
// has been read.
void TCommonCustomForm::LoadLayout(const std::string& text) {
    ReadLayout(text, *this);
}

void TCommonCustomForm::Loaded() {
    TFmxObject::Loaded();
    Realign();
}

void TCommonCustomForm::SetStyleBook(TStyleBook* book) {
    // Styles are reapplied across the whole subtree only on an actual change of book.
    if (book == FStyleBook) return;
    FStyleBook = book;
    ReapplyStylesBelow(this);
    AddUpdateRect({});
}

// ---------------------------------------------------------------- geometry

void TCommonCustomForm::SetClientSize(const TSizeF& size) {
    const TSizeF least = MinSizeOnScreen();
    // Clamped per axis: a request of 100x50 with an effective minimum of 200x0 becomes 200x50.
    // When the clamped size equals the current one nothing runs, so OnResize fires only on a real
    // change.
    const TSizeF s(std::max(size.cx, least.cx), std::max(size.cy, least.cy));
    if (s == FClientSize) return;
    HoldHint();
    FClientSize = s;
    Realign();
    Resize();
    if (OnResize) OnResize(this);
    if (FWindow) SyncWindowGeometry(*FWindow, *this);
    AddUpdateRect({});
}

void TCommonCustomForm::SetBounds(int left, int top, int width, int height) {
    SetBoundsF(float(left), float(top), float(width), float(height));
}

// The position is stored as given, but the size passes through the minimum clamp. The window is
// synced again because SetClientSize returns early on an unchanged size, which would leave a pure
// move unsynced.
void TCommonCustomForm::SetBoundsF(float left, float top, float width, float height) {
    FLeft = left;
    FTop = top;
    SetClientSize({width, height});
    if (FWindow) SyncWindowGeometry(*FWindow, *this);
}

TSizeF TCommonCustomForm::MinSizeOnScreen() const {
    // With neither minimum above zero the minimum applies as it is. Otherwise each minimum is
    // capped to the work area less the frame: min 1200x600, work area 1024x768, frame 8/30/8/8
    // gives room 1008x730 and result 1008x600.
    if (FMinSize.cx <= 0 && FMinSize.cy <= 0) return FMinSize;
    const TSizeF work = TScreen::WorkAreaRect(TPointF(FLeft, FTop)).Size();
    const TSizeF room(work.cx - FFrame.Left - FFrame.Right, work.cy - FFrame.Top - FFrame.Bottom);
    return TSizeF(std::min(FMinSize.cx, room.cx), std::min(FMinSize.cy, room.cy));
}

// The client area where the window, with the frame the window manager puts round it, lies within
// the work area: sized down to it where it is larger, its top edge on the screen.
TRectF TCommonCustomForm::FittedOnScreen() const {
    TRectF framed = BoundsF();
    framed.Inflate(FFrame.Left, FFrame.Top, FFrame.Right, FFrame.Bottom);
    // The work area is looked up at the form's top-left point, so a form is fitted to the area
    // that holds that corner.
    TRectF fitted = framed.FittedInto(TScreen::WorkAreaRect({FLeft, FTop}));
    fitted.Inflate(-FFrame.Left, -FFrame.Top, -FFrame.Right, -FFrame.Bottom);
    return fitted;
}

// Known once the window manager framed the shown window: a frame that reaches off the work area
// moves (or shrinks) the window into it, as the placement at the show would have with it known.
void TCommonCustomForm::WindowFramed(const TRectF& margins) {
    // The frame is stored even for popups and non-normal states so later fits use it; only a
    // normal, non-popup window is moved or shrunk.
    FFrame = margins;
    if (IsPopupForm() || FWindowState != TWindowState::wsNormal) return;
    const TRectF fitted = FittedOnScreen();
    if (fitted != BoundsF()) SetBoundsF(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
}

void TCommonCustomForm::SetMinSize(const TSizeF& s) {
    // Reapplies the current size through the clamp so a raised minimum takes effect at once.
    FMinSize = s;
    SetClientSize(FClientSize);
}

void TCommonCustomForm::SetCaption(const std::string& caption) {
    FCaption = caption;
    if (FWindow) SyncWindowCaption(*FWindow, *this);
}

void TCommonCustomForm::SetBorderStyle(TFmxFormBorderStyle s) {
    FBorderStyle = s;
    SyncWindowBorder();
}

void TCommonCustomForm::SetBorderIcons(TBorderIcons icons) {
    FBorderIcons = icons;
    SyncWindowBorder();
}

void TCommonCustomForm::SyncWindowBorder() {
    // Before the window exists this does nothing; CreateWindow syncs flags and geometry when it
    // makes the window.
    if (!FWindow) return;
    SyncWindowFlags(*FWindow, *this);
    SyncWindowGeometry(*FWindow, *this);
}

// Moves and resizes by the window manager go through SetBoundsF, which subclasses override.
void TCommonCustomForm::WindowResized(float width, float height) {
    // These early returns stop a loop: SetBoundsF syncs the native window, which may report the
    // same size or position back.
    if (FClientSize == TSizeF(width, height)) return;
    SetBoundsF(FLeft, FTop, width, height);
}

void TCommonCustomForm::WindowMoved(float left, float top) {
    if (FLeft == left && FTop == top) return;
    SetBoundsF(left, top, FClientSize.cx, FClientSize.cy);
}

void TCommonCustomForm::WindowScaleChanged() {
    ScaleChanged();
    AddUpdateRect({});
}

void TCommonCustomForm::Realign() {
    if (IsLoading() || IsDestroying()) return;
    const TRectF all(0, 0, FClientSize.cx, FClientSize.cy);
    // Controls are copied into a fresh vector, so the aligning pass works on a snapshot of the
    // list.
    AlignControls(std::vector<TControl*>(Controls()), FPadding->PaddingRect(all), all, FLastClientSize);
}

void TCommonCustomForm::DoAddObject(TFmxObject* child) {
    FControls.Join(*this, child, [this] { Realign(); });
}

void TCommonCustomForm::DoRemoveObject(TFmxObject* child) {
    // The form places all its controls again, whichever left: its realign is one pass over them.
    FControls.Leave(*this, child, this, this, [this](TControl&, int) { Realign(); });
}

// ---------------------------------------------------------------- showing and closing

void TCommonCustomForm::SetVisible(bool v) {
    if (v == FVisible) return;
    if (v) {
        // fsShowing is set only while the before-shown message is sent, so its receivers can tell
        // the form is about to show. FVisible is set before placing and creating the window;
        // DoShow and Activate come last.
        FFormState |= fsShowing;
        TMessageManager::DefaultManager().SendMessage(this, std::make_unique<TFormBeforeShownMessage>(this));
        FFormState &= ~uint32_t(fsShowing);
        FVisible = true;
        PlaceOnShow();
        CreateWindow();
        DoShow();
        if (!IsPopupForm()) Activate(); // popups never take the focus from their form
    } else {
        FVisible = false;
        // Capture and hover are dropped before the native window hides. The active pointer is
        // cleared without firing OnDeactivate.
        if (FCaptured) FCaptured = nullptr;
        UpdateHover(nullptr);
        if (FWindow) HideNativeWindow(*FWindow);
        DoHide();
        if (ActiveFormRef() == this) ActiveFormRef() = nullptr;
    }
}

void TCommonCustomForm::PlaceOnShow() {
    TCommonCustomForm* reference = nullptr;
    if (FPosition == TFormPosition::OwnerFormCenter) reference = dynamic_cast<TCommonCustomForm*>(Owner());
    if (FPosition == TFormPosition::MainFormCenter) reference = Application().MainForm();
    // Centring on the owner or main form needs that form to be visible and not this one. With a
    // reference at 100,100 sized 800x600 and a client of 400x300, the form goes to 300,250.
    if (reference && reference != this && reference->Visible()) {
        const TRectF r = reference->BoundsF();
        FLeft = r.Left + (r.Width() - FClientSize.cx) / 2;
        FTop = r.Top + (r.Height() - FClientSize.cy) / 2;
    } else if (FPosition == TFormPosition::ScreenCenter || FPosition == TFormPosition::DesktopCenter ||
               FPosition == TFormPosition::OwnerFormCenter || FPosition == TFormPosition::MainFormCenter) {
        const TRectF work = TScreen::WorkAreaRect({FLeft, FTop});
        FLeft = work.Left + (work.Width() - FClientSize.cx) / 2;
        FTop = work.Top + (work.Height() - FClientSize.cy) / 2;
    }
    if (IsPopupForm() || FWindowState != TWindowState::wsNormal) return; // popups place themselves
    const TRectF fitted = FittedOnScreen();
    FLeft = fitted.Left;
    FTop = fitted.Top;
    // Fitting uses the last known frame, so before WindowFramed has reported one the frame may
    // still be zero.
    SetClientSize(fitted.Size());
}

void TCommonCustomForm::CreateWindow() {
    // The native window is made once and reused; each later show only resyncs flags, geometry,
    // caption and owner.
    if (!FWindow) {
        FWindow = MakeNativeWindow(*this);
        if (FCursor != TCursor::Default) SyncWindowCursor(*FWindow, FCursor);
        CreateHandle();
    }
    SyncWindowFlags(*FWindow, *this);
    SyncWindowGeometry(*FWindow, *this);
    SyncWindowCaption(*FWindow, *this);
    // Only a modal form is given an owner window; any other form gets null.
    TCommonCustomForm* owner = IsModal() ? OwnerWindowForm() : nullptr;
    SyncWindowOwner(*FWindow, owner ? owner->FWindow.get() : nullptr);
    AddUpdateRect({});
    ShowNativeWindow(*FWindow);
    if (IsModal()) MarkWindowModal(*FWindow);
}

// The shown window a dialog belongs to: its owning form, else the active form, else the main form.
TCommonCustomForm* TCommonCustomForm::OwnerWindowForm() const {
    auto usable = [this](TCommonCustomForm* form) {
        return form && form != this && form->FWindow && form->Visible() && !form->IsPopupForm();
    };
    // The owner chain is walked upward, so a dialog owned by a control on a form still finds that
    // form.
    for (TFmxObject* o = Owner(); o; o = o->Owner())
        if (auto* form = dynamic_cast<TCommonCustomForm*>(o); usable(form)) return form;
    if (usable(ActiveFormRef())) return ActiveFormRef();
    if (usable(Application().MainForm())) return Application().MainForm();
    return nullptr;
}

bool TCommonCustomForm::InputBlocked() const {
    // Blocked while a modal run is active and this form is not the innermost modal form, unless
    // WorksWhenModal exempts it.
    return !ModalStack().empty() && ModalStack().back() != this && !WorksWhenModal();
}

bool TCommonCustomForm::IgnoresMouse() const {
    return FIgnoresMouseEvents || InputBlocked();
}

void TCommonCustomForm::BringModalFormForward() {
    if (!ModalStack().empty()) ModalStack().back()->BringToFront();
}

void TCommonCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCommonCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCommonCustomForm::BringToFront() {
    if (FWindow) RaiseNativeWindow(*FWindow);
}

void TCommonCustomForm::Activate() {
    // The active pointer is switched before the handlers run, so the previous form's OnDeactivate
    // already sees this form as active.
    if (ActiveFormRef() == this) return;
    TCommonCustomForm* previous = ActiveFormRef();
    ActiveFormRef() = this;
    if (previous && previous->OnDeactivate) previous->OnDeactivate(previous);
    if (OnActivate) OnActivate(this);
}

bool TCommonCustomForm::Active() const {
    return ActiveFormRef() == this;
}

void TCommonCustomForm::WindowActivated(bool active) {
    if (active)
        Activate();
    else if (ActiveFormRef() == this) {
        ActiveFormRef() = nullptr;
        if (OnDeactivate) OnDeactivate(this);
    }
}

bool TCommonCustomForm::CloseQuery() {
    // Closing is allowed unless an OnCloseQuery handler sets the flag to false.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCommonCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCommonCustomForm::Close() {
    // A modal form does not close here: setting mrCancel lets ShowModal's loop end the run, and a
    // result already set is kept.
    if (IsModal()) {
        if (CloseQuery() && FModalResult == mrNone) FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    // The main form starts at caFree and any other at caHide; OnClose may change this. Unless the
    // handler chooses caNone, the main form hides and terminates the application whatever the
    // action.
    TCloseAction action = Application().MainForm() == this ? TCloseAction::caFree : TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return;
    if (Application().MainForm() == this) {
        Hide();
        Application().Terminate();
        return;
    }
    if (action == TCloseAction::caFree)
        Release();
    else
        Hide();
}

void TCommonCustomForm::WindowCloseRequested() {
    // Close requests from the window manager are dropped while a modal form above blocks this one.
    if (InputBlocked()) return;
    Close();
}

void TCommonCustomForm::Release() {
    // A second release, or one during destruction, does nothing. The form is hidden before the
    // base release.
    if (ReleasePending() || IsDestroying()) return;
    Hide();
    TFmxObject::Release();
}

TCloseAction TCommonCustomForm::CloseModal() {
    // OnClose starts at caHide. A veto, or a handler choosing caNone, resets the result to mrNone
    // so the modal loop keeps running.
    TCloseAction action = TCloseAction::caHide;
    if (!CloseQuery())
        action = TCloseAction::caNone;
    else
        DoClose(action);
    if (action == TCloseAction::caNone) FModalResult = mrNone;
    return action;
}

void SetModalShowHook(TModalShowHook hook) {
    ModalShowHookRef() = std::move(hook);
}

namespace {

// Takes the form off the modal stack on every way out of its modal run, also when it was freed.
struct TModalStackEntry {
    TCommonCustomForm* Form;
    // The push here and the erase in the destructor bracket the modal run, so an exception or an
    // early return still takes the form off the stack.
    explicit TModalStackEntry(TCommonCustomForm* form) : Form(form) { ModalStack().push_back(form); }
    ~TModalStackEntry() {
        std::erase(ModalStack(), Form);
        for (TCommonCustomForm* form : FormList())
            form->RecheckHoverSoon(); // the windows it blocked take the mouse again
    }
};

} // namespace

TModalResult TCommonCustomForm::ShowModal() {
    // The guard tells whether the form was freed during the hook or the message loop. TModalState
    // clears fsModal on every exit but writes the flag only while the form is still alive.
    TObjectGuard alive(this);
    FModalResult = mrNone;
    FFormState |= fsModal;
    TModalStackEntry entry(this);
    struct TModalState {
        TObjectGuard& Alive;
        uint32_t& State;
        ~TModalState() {
            if (Alive.Alive()) State &= ~uint32_t(fsModal);
        }
    } state{alive, FFormState};
    if (ModalShowHookRef()) ModalShowHookRef()(*this);
    if (!alive.Alive()) return mrCancel;
    // A result set by the hook ends the run here, so the form never shows.
    if (FModalResult != mrNone) return FModalResult; // decided before it showed: it never shows
    try {
        Show();
        BringToFront();
    } catch (...) {
        // A failing show handler ends the run before its loop: the window does not stay up.
        if (alive.Alive()) Hide();
        throw;
    }
    TCloseAction action = TCloseAction::caHide;
    while (alive.Alive()) {
        // Each pass handles a message and then checks the form again. Termination, or hiding
        // without a result, counts as mrCancel. CloseModal may veto by resetting the result, and
        // then the loop continues.
        Application().HandleMessage();
        if (!alive.Alive()) break;
        if (Application().Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
        if (!FVisible && FModalResult == mrNone) FModalResult = mrCancel;
        if (FModalResult != mrNone) {
            action = CloseModal();
            if (FModalResult != mrNone) break;
        }
    }
    if (!alive.Alive()) return mrCancel; // freed by its owner meanwhile
    FFormState &= ~uint32_t(fsModal);
    // The result is read before Hide and the release. A form released during the run is freed only
    // now through ScheduleFreeReleased.
    const TModalResult result = FModalResult;
    Hide();
    if (action == TCloseAction::caFree)
        Release();
    else if (ReleasePending())
        ScheduleFreeReleased(); // released while it ran: it may go now
    return result;
}

// ---------------------------------------------------------------- screen

const std::vector<TCommonCustomForm*>& TScreen::Forms() {
    // Returns the live list. It changes as forms are constructed and destroyed.
    return FormList();
}

TCommonCustomForm* TScreen::ActiveForm() {
    return ActiveFormRef();
}

void TScreen::SetActiveForm(TCommonCustomForm* form) {
    // A null form is ignored, so the active form cannot be cleared through this call.
    if (form) form->Activate();
}

void TScreen::ClosePopupForms() {
    // Iterates over a copy, because closing a form can change the form list.
    for (TCommonCustomForm* form : std::vector<TCommonCustomForm*>(FormList()))
        if (form->Visible() && form->IsPopupForm()) form->Close();
}

} // namespace tk
