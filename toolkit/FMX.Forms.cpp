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

TModalShowHook& ModalShowHookRef() {
    static TModalShowHook hook;
    return hook;
}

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
        m.AddReference<TCommonCustomForm, TStyleBook>("StyleBook", &TCommonCustomForm::StyleBook,
                                                      &TCommonCustomForm::SetStyleBook);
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
    SyncWindowBorder();
}

void TCommonCustomForm::SetBorderIcons(TBorderIcons icons) {
    FBorderIcons = icons;
    SyncWindowBorder();
}

void TCommonCustomForm::SyncWindowBorder() {
    if (!FWindow) return;
    SyncWindowFlags(*FWindow, *this);
    SyncWindowGeometry(*FWindow, *this);
}

// Moves and resizes by the window manager go through SetBoundsF, which subclasses override.
void TCommonCustomForm::WindowResized(float width, float height) {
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
    AlignControls(std::vector<TControl*>(Controls()), FPadding->PaddingRect(all), all, FLastClientSize);
}

void TCommonCustomForm::DoAddObject(TFmxObject* child) {
    FControls.Join(*this, child, [this] { Realign(); });
}

void TCommonCustomForm::DoRemoveObject(TFmxObject* child) {
    // The form places all its controls again, whichever left: its realign is one pass over them.
    FControls.Leave(*this, child, this, this, [this](TControl&, int) { Realign(); });
}

// ---------------------------------------------------------------- painting

TCanvas* TCommonCustomForm::GetCanvas() const {
    return FBuffer->IsEmpty() ? nullptr : &FBuffer->Canvas();
}

float TCommonCustomForm::WindowScale() const {
    return FWindow ? NativeWindowScale(*FWindow) : 1.0f;
}

void TCommonCustomForm::AddUpdateRect(const TRectF& rect) {
    if (IsDestroying()) return;
    const TRectF client(0, 0, FClientSize.cx, FClientSize.cy);
    const TRectF area = rect.IsEmpty() ? client : TRectF::Intersect(rect, client);
    if (!rect.IsEmpty() && area.IsEmpty()) return;
    if (rect.IsEmpty()) FFullRepaint = true;
    FDirtyRect = TRectF::Union(FDirtyRect, area);
    FNeedsRepaint = true;
    if (FWindow && FVisible) RequestWindowUpdate(*FWindow, FFullRepaint ? TRectF() : area);
}

void TCommonCustomForm::PaintTo(TBitmap& target, float scale) {
    const TRectF all(0, 0, FClientSize.cx, FClientSize.cy);
    PrepareArea(all);
    SizeToClient(target, scale);
    PaintArea(target, all, true);
}

TSize TCommonCustomForm::ClientPixels(float scale) const {
    return TSize{int(std::ceil(FClientSize.cx * scale)), int(std::ceil(FClientSize.cy * scale))};
}

void TCommonCustomForm::SizeToClient(TBitmap& target, float scale) const {
    const TSize pixels = ClientPixels(scale);
    target.SetBitmapScale(scale);
    target.SetSize(pixels.cx, pixels.cy);
}

void TCommonCustomForm::PrepareArea(const TRectF& area) {
    for (TControl* c : Controls())
        c->PrepareTree(area);
}

void TCommonCustomForm::PaintArea(TBitmap& target, const TRectF& area, bool whole) {
    TCanvas& canvas = target.Canvas();
    if (!canvas.BeginScene()) return;
    const TAlphaColor background = FFill->Kind() == TBrushKind::None ? 0 : FFill->Color();
    canvas.SaveState();
    if (whole) {
        canvas.Clear(background);
    } else {
        canvas.SetMatrix(TMatrix());
        canvas.IntersectClipRect(area);
        canvas.ClearRect(area, background);
    }
    for (TControl* c : Controls())
        c->PaintTree(canvas, area);
    canvas.RestoreState();
    canvas.EndScene();
}

// The dirty rectangle grown to whole device pixels, so the cleared area has no half-covered edge.
TRectF TCommonCustomForm::DeviceAlignedDirtyRect(float scale) const {
    return TRectF(std::floor(FDirtyRect.Left * scale) / scale, std::floor(FDirtyRect.Top * scale) / scale,
                  std::ceil(FDirtyRect.Right * scale) / scale, std::ceil(FDirtyRect.Bottom * scale) / scale);
}

void TCommonCustomForm::PaintWindow() {
    if (!FNeedsRepaint) return;
    const float scale = WindowScale();
    // Compared by numbers: a bitmap made only to read its size would clear a whole window's pixels per frame.
    const TSize pixels = ClientPixels(scale);
    if (FBuffer->BitmapScale() != scale || FBuffer->Width() != pixels.cx || FBuffer->Height() != pixels.cy)
        FFullRepaint = true;
    // Applying a style repaints its control, which may grow the area: prepare first, then paint.
    PrepareArea(FFullRepaint ? TRectF(0, 0, FClientSize.cx, FClientSize.cy) : FDirtyRect);
    const bool whole = FFullRepaint;
    const TRectF area = DeviceAlignedDirtyRect(scale);
    FNeedsRepaint = false;
    FFullRepaint = false;
    FDirtyRect = TRectF();
    if (whole) {
        SizeToClient(*FBuffer, scale);
        PaintArea(*FBuffer, TRectF(0, 0, FClientSize.cx, FClientSize.cy), true);
    } else if (!area.IsEmpty()) {
        PaintArea(*FBuffer, area, false);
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
    TMessageManager::DefaultManager().SendMessage(
        this, std::make_unique<TFormChangingFocusControl>(previous, control, false));
    FFocused = control;
    if (control) FActiveControl = control;
    if (previous) previous->DoExit();
    if (control) control->DoEnter();
    TMessageManager::DefaultManager().SendMessage(
        this, std::make_unique<TFormChangingFocusControl>(previous, control, true));
}

void TCommonCustomForm::SetActiveControl(TControl* control) {
    FActiveControl = control;
    if (control) control->SetFocus();
}

void TCommonCustomForm::SetCaptured(TControl* control) {
    FCaptured = control;
    ShowCursorOf(control ? control : FHovered);
}

void TCommonCustomForm::CursorChanged() {
    ShowCursorOf(FCaptured ? FCaptured : FHovered);
}

// The hint goes with the cursor: both are those of the control the pointer rests on.
void TCommonCustomForm::ShowCursorOf(const TControl* control) {
    const std::string hint = control ? control->InheritedHint() : std::string();
    if (hint != FHint) {
        FHint = hint;
        if (FWindow) SyncWindowHint(*FWindow, hint);
    }
    const TCursor cursor = control ? control->InheritedCursor() : TCursor::Default;
    if (cursor == FCursor) return;
    FCursor = cursor;
    if (FWindow) SyncWindowCursor(*FWindow, cursor);
}

TCursor TCommonCustomForm::WindowCursor() const {
    return FWindow ? NativeWindowCursor(*FWindow) : TCursor::Default;
}

namespace {

bool InTreeBeingFreed(const TFmxObject* object) {
    for (const TFmxObject* o = object; o; o = o->Parent())
        if (o->IsDestroying()) return true;
    return false;
}

} // namespace

void TCommonCustomForm::ControlRemoved(TControl* control) {
    auto gone = [control](TControl* c) { return c && (c == control || c->IsChildOf(control)); };
    if (gone(FFocused)) FFocused = nullptr;
    if (gone(FActiveControl)) FActiveControl = nullptr;
    if (gone(FCaptured)) FCaptured = nullptr;
    ShowCursorOf(FCaptured ? FCaptured : gone(FHovered) ? nullptr : FHovered);
    if (gone(FHovered)) {
        // Disabled, hidden or taken out under the pointer: it hears the leave, else it stayed hot
        // until the pointer crossed it again. Objects being freed hear nothing.
        TControl* left = FHovered;
        FHovered = nullptr;
        if (!IsDestroying() && !InTreeBeingFreed(left)) left->DoMouseLeave();
    }
}

void TCommonCustomForm::SelectNext(bool forward) {
    const std::vector<TControl*> list = TabListOf(Controls());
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
    ShowCursorOf(FCaptured ? FCaptured : now);
    if (now == FHovered) return;
    TControl* previous = FHovered;
    FHovered = now;
    // A leave handler may free the control the pointer now is over (ControlRemoved clears FHovered).
    TObjectGuard nowAlive(now);
    if (previous) previous->DoMouseLeave();
    if (now && nowAlive.Alive() && FHovered == now) now->DoMouseEnter();
}

// ---------------------------------------------------------------- input

bool TCommonCustomForm::InputBlocked() const {
    return !ModalStack().empty() && ModalStack().back() != this && !WorksWhenModal();
}

bool TCommonCustomForm::IgnoresMouse() const {
    return FIgnoresMouseEvents || InputBlocked();
}

template <class THandler>
TCommonCustomForm::TSurvivors TCommonCustomForm::Dispatch(TFmxObject* target, THandler&& handler) {
    TObjectGuard self(this), targetAlive(target);
    handler();
    return {self.Alive(), !target || targetAlive.Alive()};
}

void TCommonCustomForm::MouseMove(TShiftState shift, float x, float y) {
    FMousePos = {x, y};
    if (OnMouseMove && !Dispatch(nullptr, [&] { OnMouseMove(this, shift, x, y); })) return;
    if (TControl* captured = FCaptured) {
        // Hover follows the pointer over the captured control only, as a pressed button shows.
        TControl* hovered = ObjectAtPoint({x, y}) == captured ? captured : nullptr;
        if (!Dispatch(captured, [&] { UpdateHover(hovered); })) return;
        const TPointF p = LocalPoint(captured, x, y);
        captured->MouseMove(shift, p.X, p.Y);
        return;
    }
    TControl* target = ObjectAtPoint({x, y});
    if (Dispatch(target, [&] { UpdateHover(target); }) && target) {
        const TPointF p = LocalPoint(target, x, y);
        target->MouseMove(shift, p.X, p.Y);
    }
}

void TCommonCustomForm::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    FMousePos = {x, y};
    FDoubleClickDown = (shift & ssDouble) != 0;
    if (OnMouseDown && !Dispatch(nullptr, [&] { OnMouseDown(this, button, shift, x, y); })) return;
    TControl* target = ObjectAtPoint({x, y});
    if (!Dispatch(target, [&] { UpdateHover(target); }) || !target) return;
    if (target->CanFocus() && !Dispatch(target, [&] { target->SetFocus(); })) return;
    target->Capture();
    const TPointF p = LocalPoint(target, x, y);
    target->MouseDown(button, shift, p.X, p.Y);
}

void TCommonCustomForm::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    FMousePos = {x, y};
    // The second press of a double click makes its click a double click.
    const TShiftState clickShift = FDoubleClickDown ? shift | ssDouble : shift & ~TShiftState(ssDouble);
    FDoubleClickDown = false;
    if (OnMouseUp && !Dispatch(nullptr, [&] { OnMouseUp(this, button, shift, x, y); })) return;
    if (TControl* target = FCaptured ? FCaptured : ObjectAtPoint({x, y})) {
        const TPointF p = LocalPoint(target, x, y);
        const bool inside = target->PointInObject(p.X, p.Y);
        const TSurvivors alive = Dispatch(target, [&] { target->MouseUp(button, shift, p.X, p.Y); });
        if (!alive.Form) return;
        const bool stillTarget = FCaptured == target || (!FCaptured && ObjectAtPoint({x, y}) == target);
        if (alive.Target && stillTarget) {
            FCaptured = nullptr;
            if (inside && !Dispatch(nullptr, [&] { target->MouseClick(button, clickShift, p.X, p.Y); }))
                return;
        }
    }
    FCaptured = nullptr;
    if (!Dispatch(nullptr, [&] { UpdateHover(ObjectAtPoint({x, y})); })) return;
    if (button == TMouseButton::mbRight) ShowContextMenuAt({x, y});
}

void TCommonCustomForm::ShowContextMenuAt(const TPointF& client) {
    const TPointF screen = LocalToScreen(client);
    for (TControl* control = ObjectAtPoint(client); control;) {
        TControl* parent = control->ParentControl();
        bool shown = false;
        if (!Dispatch(parent, [&] { shown = control->ShowContextMenu(screen); }) || shown) return;
        control = parent;
    }
}

void TCommonCustomForm::MouseWheel(TShiftState shift, int delta, bool& handled) {
    for (TControl* c = ObjectAtPoint(FMousePos); c && !handled; c = c->ParentControl())
        c->MouseWheel(shift, delta, handled);
}

void TCommonCustomForm::MouseLeave() {
    UpdateHover(nullptr);
}

void TCommonCustomForm::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TObjectGuard self(this);
    if (OnKeyDown) OnKeyDown(this, key, keyChar, shift);
    if (!self.Alive() || (key == 0 && keyChar == 0)) return;
    if (FFocused) FFocused->KeyDown(key, keyChar, shift);
    if (!self.Alive() || (key == 0 && keyChar == 0)) return;
    // The dialog-key pass: default and cancel buttons and shortcuts anywhere in the form.
    if (key != 0) {
        const std::vector<TControl*> controls = Controls();
        std::vector<std::unique_ptr<TObjectGuard>> alive;
        for (TControl* c : controls)
            alive.push_back(std::make_unique<TObjectGuard>(c));
        for (size_t i = 0; i < controls.size() && key != 0; ++i) {
            if (alive[i]->Alive() && controls[i]->IsVisibleAndEnabled()) controls[i]->DialogKey(key, shift);
            if (!self.Alive()) return;
        }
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
        TMessageManager::DefaultManager().SendMessage(this, std::make_unique<TFormBeforeShownMessage>(this));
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
        if (FCursor != TCursor::Default) SyncWindowCursor(*FWindow, FCursor);
        CreateHandle();
    }
    SyncWindowFlags(*FWindow, *this);
    SyncWindowGeometry(*FWindow, *this);
    SyncWindowCaption(*FWindow, *this);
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
    for (TFmxObject* o = Owner(); o; o = o->Owner())
        if (auto* form = dynamic_cast<TCommonCustomForm*>(o); usable(form)) return form;
    if (usable(ActiveFormRef())) return ActiveFormRef();
    if (usable(Application().MainForm())) return Application().MainForm();
    return nullptr;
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
    if (ReleasePending() || IsDestroying()) return;
    Hide();
    TFmxObject::Release();
}

TCloseAction TCommonCustomForm::CloseModal() {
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
    explicit TModalStackEntry(TCommonCustomForm* form) : Form(form) { ModalStack().push_back(form); }
    ~TModalStackEntry() { std::erase(ModalStack(), Form); }
};

} // namespace

TModalResult TCommonCustomForm::ShowModal() {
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
