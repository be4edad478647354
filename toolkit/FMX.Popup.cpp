/*
 * Places popup windows and moves a TPopup control in and out of them. PlacePopup works out screen
 * rectangles from a target, a size, an offset and the work area, and TCustomPopupForm feeds it the
 * target's screen rectangle and its own client size. TPopupPlacement holds the target through a
 * free notification, so the owning object's Notification clears it when the target is freed.
 * TPopup::Popup saves the control's parent, index, alignment and position, reparents it into a new
 * auto-freeing popup form, places it and shows it. Closing the form runs DoClose, then
 * OnAfterClose, which reaches PopupFormClosed; that restores the control and releases the form.
 */
#include "toolkit/FMX.Popup.h"

#include "toolkit/FMX.Bounds.h"

#include <algorithm>

namespace tk {

// Listed in TPlacement's declaration order, because the Placement enum property maps each name's
// index in this list to the enum value; the two must stay aligned.
std::vector<std::string> PlacementNames() {
    return {"Bottom",    "Top",        "Left",        "Right",    "Center", "BottomCenter",
            "TopCenter", "LeftCenter", "RightCenter", "Absolute", "Mouse",  "MouseCenter"};
}

// ---------------------------------------------------------------- constraints

const TMetaClass& TSizeConstraints::StaticClass() {
    // Built once by the lambda that initialises the function-local static; the four limits are
    // registered as float properties with their getters and setters.
    static const TMetaClass meta = [] {
        TMetaClass m("TSizeConstraints", &TPersistent::StaticClass());
        using C = TSizeConstraints;
        m.AddFloat<C>("MinWidth", &C::MinWidth, &C::SetMinWidth);
        m.AddFloat<C>("MinHeight", &C::MinHeight, &C::SetMinHeight);
        m.AddFloat<C>("MaxWidth", &C::MaxWidth, &C::SetMaxWidth);
        m.AddFloat<C>("MaxHeight", &C::MaxHeight, &C::SetMaxHeight);
        return m;
    }();
    return meta;
}

// A maximum of 0 sets no upper limit, and the minimum is applied after the maximum, so it wins
// when the two conflict. For example, a width of 300 with min 50 and max 200 gives 200; with max 0
// it stays 300; with min 250 and max 200 it gives 250.
TSizeF TSizeConstraints::Apply(const TSizeF& size) const {
    auto limit = [](float v, float lo, float hi) {
        if (hi > 0) v = std::min(v, hi);
        return std::max(v, lo);
    };
    return TSizeF(limit(size.cx, FMinWidth, FMaxWidth), limit(size.cy, FMinHeight, FMaxHeight));
}

// Another TSizeConstraints is copied field by field; any other source goes to TPersistent::Assign,
// which throws unless the source's AssignTo accepts it.
void TSizeConstraints::Assign(const TPersistent* source) {
    if (auto* s = dynamic_cast<const TSizeConstraints*>(source)) {
        FMinWidth = s->FMinWidth;
        FMinHeight = s->FMinHeight;
        FMaxWidth = s->FMaxWidth;
        FMaxHeight = s->FMaxHeight;
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------- placement

TRectF PlacePopup(TPlacement placement, const TRectF& target, const TSizeF& size, const TPointF& offset,
                  const TRectF& workArea) {
    using P = TPlacement;
    const float w = size.cx, h = size.cy;
    // The target's centre, used by the centred placements.
    const float cx = (target.Left + target.Right) / 2, cy = (target.Top + target.Bottom) / 2;
    TPointF p;
    // Picks the top left before the offset. For example, with target (100,100)-(200,130) and size
    // 80x50, Bottom gives (100,130), Top gives (100,50) and BottomCenter gives (110,130).
    switch (placement) {
    case P::Bottom:
        p = {target.Left, target.Bottom};
        break;
    case P::Top:
        p = {target.Left, target.Top - h};
        break;
    case P::Left:
        p = {target.Left - w, target.Top};
        break;
    case P::Right:
        p = {target.Right, target.Top};
        break;
    case P::Center:
        p = {cx - w / 2, cy - h / 2};
        break;
    case P::BottomCenter:
        p = {cx - w / 2, target.Bottom};
        break;
    case P::TopCenter:
        p = {cx - w / 2, target.Top - h};
        break;
    case P::LeftCenter:
        p = {target.Left - w, cy - h / 2};
        break;
    case P::RightCenter:
        p = {target.Right, cy - h / 2};
        break;
    // The mouse placements arrive as a zero-size rectangle at the pointer (see TargetScreenRect),
    // so the target's top left is the point itself.
    case P::Absolute:
    case P::Mouse:
        p = {target.Left, target.Top};
        break;
    case P::MouseCenter:
        p = {target.Left - w / 2, target.Top - h / 2};
        break;
    }
    // The offset moves the popup away from the target on the chosen side; the flips below subtract
    // it again, so it applies in the flipped direction as well.
    p = p + offset;
    // No room on the wanted side: the other side, when it has the room.
    switch (placement) {
    case P::Bottom:
    case P::BottomCenter:
        // Flips only when the other side has room. For example, with the work area bottom at 600,
        // a target spanning 550-580 and h 50: 580+50 overflows, and 550-50=500 fits below the top,
        // so Y becomes 500.
        if (p.Y + h > workArea.Bottom && target.Top - h - offset.Y >= workArea.Top)
            p.Y = target.Top - h - offset.Y;
        break;
    case P::Top:
    case P::TopCenter:
        // Top overflows above the work area: the popup moves below the target, but only when
        // target.Bottom+h still fits.
        if (p.Y < workArea.Top && target.Bottom + h - offset.Y <= workArea.Bottom)
            p.Y = target.Bottom - offset.Y;
        break;
    case P::Left:
    case P::LeftCenter:
        if (p.X < workArea.Left && target.Right + w - offset.X <= workArea.Right)
            p.X = target.Right - offset.X;
        break;
    case P::Right:
    case P::RightCenter:
        if (p.X + w > workArea.Right && target.Left - w - offset.X >= workArea.Left)
            p.X = target.Left - w - offset.X;
        break;
    default:
        break;
    }
    // The upper bound never falls below the lower one, so a popup wider or taller than the work
    // area is pinned to its left or top edge.
    p.X = std::clamp(p.X, workArea.Left, std::max(workArea.Left, workArea.Right - w));
    p.Y = std::clamp(p.Y, workArea.Top, std::max(workArea.Top, workArea.Bottom - h));
    return TRectF(p, w, h);
}

// ---------------------------------------------------------------- placement settings

void TPopupPlacement::SetPlacementTarget(TControl* target) {
    // Returns early for the same target, so its free notification is not removed and added again.
    // The notification then moves from the old target to the new one.
    if (target == FPlacementTarget) return;
    if (FPlacementTarget) FPlacementTarget->RemoveFreeNotification(&FWatcher);
    FPlacementTarget = target;
    if (FPlacementTarget) FPlacementTarget->FreeNotification(&FWatcher);
}

// A null target on the other side leaves this one's target in place, while the kind, rectangle and
// offset are always copied.
void TPopupPlacement::AssignPlacement(const TPopupPlacement& other) {
    FPlacement = other.FPlacement;
    FPlacementRectangle = other.FPlacementRectangle;
    FOffset = other.FOffset;
    if (other.FPlacementTarget) SetPlacementTarget(other.FPlacementTarget);
}

// ---------------------------------------------------------------- TCustomPopupForm

const TMetaClass& TCustomPopupForm::StaticClass() {
    static const TMetaClass meta("TCustomPopupForm", &TCustomForm::StaticClass());
    return meta;
}

TCustomPopupForm::TCustomPopupForm(TFmxObject* owner, TStyleBook* styleBook, TControl* placementTarget,
                                   bool autoFree)
    : TCustomForm(owner), TPopupPlacement(static_cast<TFmxObject&>(*this)),
      FConstraints(std::make_unique<TSizeConstraints>()), FAutoFree(autoFree) {
    // Borderless, with the given style book and target. The form itself is the watcher that
    // TPopupPlacement was given, so its Notification drops a freed target.
    SetBorderStyle(TFmxFormBorderStyle::None);
    SetStyleBook(styleBook);
    SetPlacementTarget(placementTarget);
    // Padding changes recompute the client size from the stored content size, so the content keeps
    // its size and the window grows around it.
    Padding()->OnChange = [this] {
        SetSize(FSize);
        Realign();
    };
    // Applies the constraints and padding to the default 100x100 content size.
    SetSize(FSize);
}

TCustomPopupForm::~TCustomPopupForm() {
    // Removes the free notification from the target while this form is still whole.
    SetPlacementTarget(nullptr);
}

const TCommonCustomForm* TCustomPopupForm::HomeForm() const {
    // The target's root counts only when it is a form; otherwise the owner chain is walked upward.
    if (const TControl* target = PlacementTarget())
        if (const auto* form = dynamic_cast<const TCommonCustomForm*>(target->Root())) return form;
    for (const TFmxObject* owner = Owner(); owner; owner = owner->Owner())
        if (const auto* form = dynamic_cast<const TCommonCustomForm*>(owner)) return form;
    return nullptr;
}

bool TCustomPopupForm::WorksWhenModal() const {
    const TCommonCustomForm* home = HomeForm();
    // True when there is no home form, when the home form is this form, or when the home form's
    // input is not blocked.
    return !home || home == this || !home->InputBlocked();
}

void TCustomPopupForm::Notification(TFmxObject* component, TOperation operation) {
    TCustomForm::Notification(component, operation);
    // Forwards each freed object so a freed placement target is cleared.
    if (operation == TOperation::Remove) PlacementFreed(component);
}

void TCustomPopupForm::SetSize(const TSizeF& size) {
    // Negative sizes become 0 before the constraints apply. The window's client size then adds the
    // padding: 100x100 with padding 5 on every side gives 110x110.
    FSize = FConstraints->Apply(TSizeF(std::max(0.0f, size.cx), std::max(0.0f, size.cy)));
    const TBounds& pad = *Padding();
    SetClientSize({FSize.cx + pad.Left() + pad.Right(), FSize.cy + pad.Top() + pad.Bottom()});
}

TRectF TCustomPopupForm::TargetScreenRect() const {
    const TPlacement placement = Placement();
    // Mouse placements use a zero-size rectangle at the pointer; the target and rectangle are
    // ignored.
    if (placement == TPlacement::Mouse || placement == TPlacement::MouseCenter)
        return TRectF(MouseScreenPos(), 0, 0);
    const TControl* target = PlacementTarget();
    // Without a target, or for Absolute, the placement rectangle is already in screen coordinates.
    if (!target || placement == TPlacement::Absolute) return PlacementRectangle();
    const TRectF local = PlacementRectangle().IsEmpty() ? target->LocalRect() : PlacementRectangle();
    const TPointF a = target->LocalToScreen({local.Left, local.Top});
    const TPointF b = target->LocalToScreen({local.Right, local.Bottom});
    // The two mapped corners are ordered with min and max, so the result stays normalised when the
    // mapping swaps them.
    return TRectF(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

void TCustomPopupForm::ApplyPlacement() {
    const TRectF target = TargetScreenRect();
    // Uses the work area around the target's centre, so the popup stays on the same screen as its
    // target.
    const TRectF work =
        TScreen::WorkAreaRect({(target.Left + target.Right) / 2, (target.Top + target.Bottom) / 2});
    // The size passed is the client size, padding included, so SetSize must run before this.
    const TRectF r = PlacePopup(Placement(), target, TSizeF(ClientWidth(), ClientHeight()), Offset(), work);
    SetBoundsF(r.Left, r.Top, r.Width(), r.Height());
}

bool TCustomPopupForm::Close() {
    TCustomForm::Close();
    // A close query that refuses leaves the form visible, so the result is false.
    return !Visible();
}

void TCustomPopupForm::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TCustomForm::KeyDown(key, keyChar, shift);
    // Escape is cleared after the base handling so nothing later acts on it, and then it closes
    // the popup.
    if (key == vk::Escape) {
        key = 0;
        Close();
    }
}

void TCustomPopupForm::DoClose(TCloseAction& action) {
    // The action is preset from AutoFree before the base DoClose, so close handlers can still
    // change it; caNone means the close was refused, and OnAfterClose is not told.
    action = FAutoFree ? TCloseAction::caFree : TCloseAction::caHide;
    TCustomForm::DoClose(action);
    if (action != TCloseAction::caNone && OnAfterClose) OnAfterClose(this);
}

// ---------------------------------------------------------------- TPopup

const TMetaClass& TPopup::StaticClass() {
    static const TMetaClass meta = [] {
        // Has a factory, so layouts can create it.
        TMetaClass m("TPopup", &TStyledControl::StaticClass(), [](TFmxObject* o) { return new TPopup(o); });
        m.AddEnum<TPopup, TPlacement>("Placement", &TPopup::Placement, &TPopup::SetPlacement,
                                      PlacementNames());
        m.AddFloat<TPopup>("HorizontalOffset", &TPopup::HorizontalOffset, &TPopup::SetHorizontalOffset);
        m.AddFloat<TPopup>("VerticalOffset", &TPopup::VerticalOffset, &TPopup::SetVerticalOffset);
        m.AddObject<TPopup, TSizeConstraints>("Constraints", &TPopup::Constraints);
        // IsOpen has no setter and is not stored, so it is shown but never written or read back.
        m.AddBool<TPopup>("IsOpen", &TPopup::IsOpen, nullptr).Stored = false;
        m.AddEvent("OnPopup", &TPopup::OnPopup);
        m.AddEvent("OnClosePopup", &TPopup::OnClosePopup);
        return m;
    }();
    return meta;
}

TPopup::TPopup(TFmxObject* owner)
    : TStyledControl(owner), TPopupPlacement(static_cast<TFmxObject&>(*this)),
      FConstraints(std::make_unique<TSizeConstraints>()) {
    // Hidden through SetOwnVisible, because the SetVisible override would otherwise treat this as
    // a request to close.
    SetOwnVisible(false);
    SetTabStop(false);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

TPopup::~TPopup() {
    // Marked as destroying first, so SetVisible calls made during teardown are ignored.
    SetDestroying();
    SetPlacementTarget(nullptr);
    // The saved parent is set only while the popup is open; its notification is removed here so a
    // later free does not reach this object.
    if (FSavedParent) FSavedParent->RemoveFreeNotification(this);
    if (TCustomPopupForm* form = FPopupForm) {
        // Out of the form first (its children go with it), then the form goes once events return.
        FPopupForm = nullptr;
        // Cleared so the form's later closing does not call PopupFormClosed on this destroyed
        // popup.
        form->OnAfterClose = nullptr;
        form->RemoveFreeNotification(this);
        SetParent(nullptr);
        RemoveComponent(form);
        form->Release();
    }
}

void TPopup::SetOwnVisible(bool v) {
    // The flag lets the SetVisible override pass this call straight to the base instead of opening
    // or closing.
    FSettingVisible = true;
    TStyledControl::SetVisible(v);
    FSettingVisible = false;
}

void TPopup::SetVisible(bool v) {
    if (FSettingVisible) {
        TStyledControl::SetVisible(v);
        return;
    }
    // Ignored while loading, so a stored Visible value does not open a window, and while
    // destroying.
    if (IsLoading() || IsDestroying()) return;
    if (v)
        Popup();
    else
        ClosePopup();
}

void TPopup::Notification(TFmxObject* component, TOperation operation) {
    TStyledControl::Notification(component, operation);
    if (operation != TOperation::Remove) return;
    PlacementFreed(component);
    // The saved parent and the form are cleared too, so PopupFormClosed and the destructor never
    // touch a freed object.
    if (component == FSavedParent) FSavedParent = nullptr;
    if (component == FPopupForm) FPopupForm = nullptr;
}

TCustomPopupForm* TPopup::CreatePopupForm() {
    TStyleBook* book = FStyleBook;
    // Without its own style book, the popup uses the style book of the form it sits in.
    if (!book)
        if (auto* form = dynamic_cast<TCommonCustomForm*>(Root())) book = form->StyleBook();
    TControl* target = PlacementTarget() ? PlacementTarget() : ParentControl();
    // Owned by this popup and auto-freeing: closing it sets caFree.
    return new TCustomPopupForm(this, book, target, true);
}

void TPopup::Popup(bool showModal) {
    // At most one form at a time: a second Popup while open does nothing.
    if (FPopupForm || IsDestroying()) return;
    TCustomPopupForm* form = CreatePopupForm();
    if (!form) return;
    // Saved so PopupFormClosed can put the control back where it was.
    FSavedParent = Parent();
    FSavedIndex = Index();
    FSavedAlign = Align();
    FSavedPosition = Position()->Point();
    // Watches the saved parent, so freeing it while the popup is open clears FSavedParent instead
    // of reinserting into it.
    if (FSavedParent) FSavedParent->FreeNotification(this);
    FPopupForm = form;
    form->FreeNotification(this);
    // Closing the form, hidden or freed, comes back through here to restore the control.
    form->OnAfterClose = [this](TFmxObject*) { PopupFormClosed(); };
    form->AssignPlacement(*this);
    form->Constraints()->Assign(FConstraints.get());
    // The control's current size becomes the content size; this must precede ApplyPlacement, which
    // reads the client size.
    form->SetSize({Width(), Height()});
    SetParent(form);
    // Contents alignment makes the control fill the form's client area.
    SetAlign(TAlignLayout::Contents);
    SetOwnVisible(true);
    // Styles are reapplied now that the control sits in the popup form.
    ReapplyStylesBelow(form);
    form->ApplyPlacement();
    DoPopup();
    if (showModal) {
        // After the modal loop, the form is closed only if it still belongs to this popup, since a
        // close inside the loop has already detached it through PopupFormClosed.
        FModalResult = form->ShowModal();
        if (FPopupForm == form) form->Close();
    } else {
        form->Show();
    }
}

void TPopup::ClosePopup() {
    // Does nothing when the popup is not open; the rest of the work happens through DoClose and
    // OnAfterClose.
    if (FPopupForm) FPopupForm->Close();
}

void TPopup::PopupFormClosed() {
    TCustomPopupForm* form = FPopupForm;
    // Returns at once on a second call, because the first call clears FPopupForm.
    if (!form) return;
    FPopupForm = nullptr;
    form->OnAfterClose = nullptr;
    form->RemoveFreeNotification(this);
    // Hidden before leaving the form, through SetOwnVisible, so that no close request is
    // triggered.
    SetOwnVisible(false);
    SetAlign(FSavedAlign);
    if (FSavedParent) {
        FSavedParent->RemoveFreeNotification(this);
        // Goes back to the same child index. Without a saved parent, the control is simply
        // detached.
        FSavedParent->InsertObject(FSavedIndex, this);
    } else {
        SetParent(nullptr);
    }
    Position()->SetPoint(FSavedPosition);
    FSavedParent = nullptr;
    if (form->AutoFree()) form->Release(); // a second Release of the same form does nothing
    // Runs last, so the handler sees the popup already back in place.
    DoClosePopup();
}

void TPopup::DoPopup() {
    if (OnPopup) OnPopup(this);
}

void TPopup::DoClosePopup() {
    if (OnClosePopup) OnClosePopup(this);
}

} // namespace tk
