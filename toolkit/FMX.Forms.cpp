#include "toolkit/FMX.Forms.h"

#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Window.h"

#include "foundation/VX.Thread.h"

#include <algorithm>

namespace tk {

namespace {

TPlatformHook& Hook() {
    static TPlatformHook hook;
    return hook;
}

std::vector<TCommonCustomForm*>& FormList() {
    static std::vector<TCommonCustomForm*> forms;
    return forms;
}

TCommonCustomForm*& ActiveFormRef() {
    static TCommonCustomForm* active = nullptr;
    return active;
}

std::vector<TCommonCustomForm*>& ModalStack() {
    static std::vector<TCommonCustomForm*> stack;
    return stack;
}

// Identifies the form's deferred free among the queued calls.
const char ReleaseCode = 0;

TPointF LocalPoint(const TControl* c, float x, float y) {
    return c->AbsoluteToLocal({x, y});
}

} // namespace

void SetPlatformHook(TPlatformHook hook) {
    Hook() = std::move(hook);
}

bool CallPlatformHook(const TPlatformEvent& event) {
    return Hook() ? Hook()(event) : true;
}

// ---------------------------------------------------------------- class information

const TMetaClass& TCommonCustomForm::StaticClass() {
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
        m.AddEnum<TCommonCustomForm, TFmxFormBorderStyle>(
            "BorderStyle", &TCommonCustomForm::BorderStyle, &TCommonCustomForm::SetBorderStyle,
            {"None", "Single", "Sizeable", "ToolWindow", "SizeToolWin"});
        m.AddSet<TCommonCustomForm, TBorderIcons>("BorderIcons", &TCommonCustomForm::BorderIcons,
                                                  &TCommonCustomForm::SetBorderIcons,
                                                  {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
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
    FFill->OnChanged = [this] { AddUpdateRect({}); };
    FPadding->OnChange = [this] { Realign(); };
    FormList().push_back(this);
}

TCommonCustomForm::~TCommonCustomForm() {
    SetDestroying();
    if (OnDestroy) OnDestroy(this);
    vx::TThread::RemoveQueuedEvents(vx::TThreadMethod(std::function<void()>(), this, &ReleaseCode));
    DeleteChildren(); // the controls still reach this form while they go
    FWindow.reset();
    std::erase(FormList(), this);
    std::erase(ModalStack(), this);
    if (ActiveFormRef() == this) ActiveFormRef() = nullptr;
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

void TCommonCustomForm::LoadLayout(const std::string& text) {
    ReadLayout(text, *this);
}

void TCommonCustomForm::Loaded() {
    TFmxObject::Loaded();
    Realign();
}

void TCommonCustomForm::SetStyleBook(TStyleBook* book) {
    if (book == FStyleBook) return;
    FStyleBook = book;
    ReapplyStylesBelow(this);
    AddUpdateRect({});
}

// ---------------------------------------------------------------- geometry

void TCommonCustomForm::SetClientSize(const TSizeF& size) {
    const TSizeF s(std::max(size.cx, FMinSize.cx), std::max(size.cy, FMinSize.cy));
    if (s == FClientSize) return;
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

void TCommonCustomForm::SetBoundsF(float left, float top, float width, float height) {
    FLeft = left;
    FTop = top;
    SetClientSize({width, height});
    if (FWindow) SyncWindowGeometry(*FWindow, *this);
}

void TCommonCustomForm::SetMinSize(const TSizeF& s) {
    FMinSize = s;
    SetClientSize(FClientSize);
}

void TCommonCustomForm::SetCaption(const std::string& caption) {
    FCaption = caption;
    if (FWindow) SyncWindowCaption(*FWindow, *this);
}

void TCommonCustomForm::SetBorderStyle(TFmxFormBorderStyle s) {
    FBorderStyle = s;
}

void TCommonCustomForm::WindowResized(float width, float height) {
    if (FClientSize == TSizeF(width, height)) return;
    FClientSize = TSizeF(width, height);
    Realign();
    Resize();
    if (OnResize) OnResize(this);
    AddUpdateRect({});
}

void TCommonCustomForm::WindowMoved(float left, float top) {
    FLeft = left;
    FTop = top;
}

void TCommonCustomForm::Realign() {
    if (IsLoading() || IsDestroying()) return;
    const TRectF all(0, 0, FClientSize.cx, FClientSize.cy);
    AlignControls(Controls(), FPadding->PaddingRect(all), all, FLastClientSize);
}

std::vector<TControl*> TCommonCustomForm::Controls() const {
    std::vector<TControl*> out;
    for (TFmxObject* child : Children())
        if (auto* c = dynamic_cast<TControl*>(child)) out.push_back(c);
    return out;
}

void TCommonCustomForm::DoAddObject(TFmxObject* child) {
    if (auto* c = dynamic_cast<TControl*>(child)) {
        c->SetTabOrder(int(Controls().size()) - 1);
        c->RecalcEnabled();
        if (c->Align() != TAlignLayout::None) Realign();
        AddUpdateRect({});
    }
}

void TCommonCustomForm::DoRemoveObject(TFmxObject* child) {
    if (auto* c = dynamic_cast<TControl*>(child)) {
        ControlRemoved(c);
        if (!IsDestroying()) Realign();
        AddUpdateRect({});
    }
}

// ---------------------------------------------------------------- painting

TCanvas* TCommonCustomForm::GetCanvas() const {
    return FBuffer->IsEmpty() ? nullptr : &FBuffer->Canvas();
}

float TCommonCustomForm::WindowScale() const {
    return FWindow ? NativeWindowScale(*FWindow) : 1.0f;
}

void TCommonCustomForm::AddUpdateRect(const TRectF&) {
    if (IsDestroying()) return;
    FNeedsRepaint = true;
    if (FWindow && FVisible) RequestWindowUpdate(*FWindow);
}

void TCommonCustomForm::PaintTo(TBitmap& target, float scale) {
    const std::vector<TControl*> controls = Controls();
    for (TControl* c : controls)
        if (c->Visible()) c->PrepareForPaint();
    target.SetBitmapScale(scale);
    target.SetSize(int(std::ceil(FClientSize.cx * scale)), int(std::ceil(FClientSize.cy * scale)));
    TCanvas& canvas = target.Canvas();
    if (!canvas.BeginScene()) return;
    canvas.Clear(FFill->Kind() == TBrushKind::None ? 0 : FFill->Color());
    for (TControl* c : Controls())
        c->PaintTree(canvas);
    canvas.EndScene();
}

void TCommonCustomForm::PaintWindow() {
    if (FNeedsRepaint) {
        FNeedsRepaint = false;
        PaintTo(*FBuffer, WindowScale());
    }
}

bool TCommonCustomForm::WindowExposed() const {
    return FWindow && NativeWindowExposed(*FWindow);
}

bool TCommonCustomForm::GrabWindow(TBitmap& target) const {
    return WindowExposed() && GrabNativeWindow(*FWindow, target);
}

TControl* TCommonCustomForm::ObjectAtPoint(const TPointF& client) const {
    const std::vector<TControl*> controls = Controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (TControl* hit = (*it)->ObjectAtPoint(client)) return hit;
    return nullptr;
}

// ---------------------------------------------------------------- focus, capture, hover

void TCommonCustomForm::SetFocused(TControl* control) {
    if (control == FFocused) return;
    if (control && (control->Root() != this || !control->CanFocus() || !control->IsVisibleAndEnabled()))
        return;
    TControl* previous = FFocused;
    TMessageManager::DefaultManager().SendMessage(this,
                                                  new TFormChangingFocusControl(previous, control, false));
    FFocused = control;
    if (control) FActiveControl = control;
    if (previous) previous->DoExit();
    if (control) control->DoEnter();
    TMessageManager::DefaultManager().SendMessage(this,
                                                  new TFormChangingFocusControl(previous, control, true));
}

void TCommonCustomForm::SetActiveControl(TControl* control) {
    FActiveControl = control;
    if (control) control->SetFocus();
}

void TCommonCustomForm::SetCaptured(TControl* control) {
    FCaptured = control;
}

void TCommonCustomForm::ControlRemoved(TControl* control) {
    auto gone = [control](TControl* c) { return c && (c == control || c->IsChildOf(control)); };
    if (gone(FFocused)) FFocused = nullptr;
    if (gone(FActiveControl)) FActiveControl = nullptr;
    if (gone(FCaptured)) FCaptured = nullptr;
    if (gone(FHovered)) FHovered = nullptr;
}

void TCommonCustomForm::SelectNext(bool forward) {
    std::vector<TControl*> list;
    for (TControl* c : Controls()) {
        if (!c->Visible() || !c->AbsoluteEnabled()) continue;
        if (c->CanFocus() && c->TabStop()) list.push_back(c);
        for (TControl* d : c->TabList())
            list.push_back(d);
    }
    if (list.empty()) return;
    auto it = std::find(list.begin(), list.end(), FFocused);
    size_t index;
    if (it == list.end())
        index = forward ? 0 : list.size() - 1;
    else
        index = forward ? (size_t(it - list.begin()) + 1) % list.size()
                        : (size_t(it - list.begin()) + list.size() - 1) % list.size();
    list[index]->SetFocus();
}

void TCommonCustomForm::UpdateHover(TControl* now) {
    if (now == FHovered) return;
    TControl* previous = FHovered;
    FHovered = now;
    if (previous) previous->DoMouseLeave();
    if (now) now->DoMouseEnter();
}

// ---------------------------------------------------------------- input

bool TCommonCustomForm::InputBlocked() const {
    return !ModalStack().empty() && ModalStack().back() != this;
}

void TCommonCustomForm::MouseMove(TShiftState shift, float x, float y) {
    FMousePos = {x, y};
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
    if (FCaptured) {
        const TPointF p = LocalPoint(FCaptured, x, y);
        FCaptured->MouseMove(shift, p.X, p.Y);
        return;
    }
    TControl* target = ObjectAtPoint({x, y});
    UpdateHover(target);
    if (target) {
        const TPointF p = LocalPoint(target, x, y);
        target->MouseMove(shift, p.X, p.Y);
    }
}

void TCommonCustomForm::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    FMousePos = {x, y};
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    TControl* target = ObjectAtPoint({x, y});
    UpdateHover(target);
    if (!target) return;
    if (target->CanFocus()) target->SetFocus();
    target->Capture();
    const TPointF p = LocalPoint(target, x, y);
    target->MouseDown(button, shift, p.X, p.Y);
}

void TCommonCustomForm::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    FMousePos = {x, y};
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    TControl* target = FCaptured ? FCaptured : ObjectAtPoint({x, y});
    if (target) {
        const TPointF p = LocalPoint(target, x, y);
        const bool inside = target->PointInObject(p.X, p.Y);
        target->MouseUp(button, shift, p.X, p.Y);
        // The handler may have freed the target; ControlRemoved then dropped the capture.
        if (FCaptured == target || (!FCaptured && ObjectAtPoint({x, y}) == target)) {
            FCaptured = nullptr;
            if (inside) target->MouseClick(button, shift, p.X, p.Y);
        }
    }
    FCaptured = nullptr;
    UpdateHover(ObjectAtPoint({x, y}));
}

void TCommonCustomForm::MouseWheel(TShiftState shift, int delta, bool& handled) {
    for (TControl* c = ObjectAtPoint(FMousePos); c && !handled; c = c->ParentControl())
        c->MouseWheel(shift, delta, handled);
}

void TCommonCustomForm::MouseLeave() {
    UpdateHover(nullptr);
}

void TCommonCustomForm::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, keyChar, shift);
    if (key == 0 && keyChar == 0) return;
    if (FFocused) FFocused->KeyDown(key, keyChar, shift);
    if (key == 0 && keyChar == 0) return;
    // The dialog-key pass: default and cancel buttons and shortcuts anywhere in the form.
    if (key != 0)
        for (TControl* c : Controls()) {
            if (key == 0) break;
            if (c->IsVisibleAndEnabled()) c->DialogKey(key, shift);
        }
    if (key == vk::Tab && !(shift & (ssCtrl | ssAlt))) {
        SelectNext(!(shift & ssShift));
        key = 0;
    }
}

void TCommonCustomForm::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, keyChar, shift);
    if (FFocused && (key != 0 || keyChar != 0)) FFocused->KeyUp(key, keyChar, shift);
}

// ---------------------------------------------------------------- showing and closing

void TCommonCustomForm::SetVisible(bool v) {
    if (v == FVisible) return;
    if (v) {
        FFormState |= fsShowing;
        TMessageManager::DefaultManager().SendMessage(this, new TFormBeforeShownMessage(this));
        FFormState &= ~uint32_t(fsShowing);
        FVisible = true;
        PlaceOnShow();
        CreateWindow();
        DoShow();
        if (!IsPopupForm()) Activate(); // popups never take the focus from their form
    } else {
        FVisible = false;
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
}

void TCommonCustomForm::CreateWindow() {
    if (!FWindow) {
        FWindow = MakeNativeWindow(*this);
        CreateHandle();
    }
    SyncWindowGeometry(*FWindow, *this);
    SyncWindowCaption(*FWindow, *this);
    FNeedsRepaint = true;
    ShowNativeWindow(*FWindow);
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
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCommonCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCommonCustomForm::Close() {
    if (IsModal()) {
        if (CloseQuery() && FModalResult == mrNone) FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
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
    if (InputBlocked()) return;
    Close();
}

void TCommonCustomForm::Release() {
    if (FReleased) return;
    FReleased = true;
    Hide();
    vx::TThread::ForceQueue(nullptr, vx::TThreadMethod([this] { delete this; }, this, &ReleaseCode));
}

void TCommonCustomForm::CloseModal() {
    TCloseAction action = TCloseAction::caHide;
    if (!CloseQuery())
        action = TCloseAction::caNone;
    else
        DoClose(action);
    if (action == TCloseAction::caNone) FModalResult = mrNone;
}

TModalResult TCommonCustomForm::ShowModal() {
    FModalResult = mrNone;
    FFormState |= fsModal;
    ModalStack().push_back(this);
    Show();
    BringToFront();
    while (!IsDestroying()) {
        Application().HandleMessage();
        if (Application().Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
        if (FModalResult != mrNone) {
            CloseModal();
            if (FModalResult != mrNone) break;
        }
        if (!FVisible && FModalResult == mrNone) FModalResult = mrCancel;
    }
    std::erase(ModalStack(), this);
    FFormState &= ~uint32_t(fsModal);
    const TModalResult result = FModalResult;
    Hide();
    return result;
}

// ---------------------------------------------------------------- screen

const std::vector<TCommonCustomForm*>& TScreen::Forms() {
    return FormList();
}

TCommonCustomForm* TScreen::ActiveForm() {
    return ActiveFormRef();
}

void TScreen::SetActiveForm(TCommonCustomForm* form) {
    if (form) form->Activate();
}

void TScreen::ClosePopupForms() {
    for (TCommonCustomForm* form : std::vector<TCommonCustomForm*>(FormList()))
        if (form->Visible() && form->IsPopupForm()) form->Close();
}

} // namespace tk
