/*
 * Implements TControl's published properties, geometry, matrices, alignment, update batching,
 * focus, capture, tab order, hit testing and input handlers. Changes flow through the OnChange
 * handlers of Position, Size, Margins and Padding: the first three repaint and realign the parent,
 * and padding realigns the control's own children. RecalcEnabled pushes the enabled state down the
 * tree, while hints, cursors, visibility and opacity are read upward through ParentControl. Focus,
 * capture and cursor changes go through the root's IRoot interface, and repaints through the
 * scene's update rectangle. TControlList caches the control children of the object's child list.
 */
#include "toolkit/FMX.Controls.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Guards.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tk {

// The names the Cursor property reads and writes, passed to AddEnum below.
std::vector<std::string> CursorNames() {
    return {"Default", "Arrow", "IBeam", "Cross", "HandPoint", "SizeWE", "SizeNS", "HSplit", "VSplit"};
}

// ---------------------------------------------------------------- TControl

const TMetaClass& TControl::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TControl", &TFmxObject::StaticClass(), [](TFmxObject* o) { return new TControl(o); });
        m.AddObject<TControl, TPosition>("Position", &TControl::Position);
        m.AddObject<TControl, TControlSize>("Size", &TControl::Size);
        // Width and Height are not stored, because the Size object is stored and holds the same
        // values.
        m.AddFloat<TControl>("Width", &TControl::Width, &TControl::SetWidth).Stored = false;
        m.AddFloat<TControl>("Height", &TControl::Height, &TControl::SetHeight).Stored = false;
        m.AddObject<TControl, TBounds>("Margins", &TControl::Margins);
        m.AddObject<TControl, TBounds>("Padding", &TControl::Padding);
        m.AddEnum<TControl, TAlignLayout>("Align", &TControl::Align, &TControl::SetAlign, AlignLayoutNames());
        m.AddEnum<TControl, TCursor>("Cursor", &TControl::Cursor, &TControl::SetCursor, CursorNames());
        m.AddFloat<TControl>("RotationAngle", &TControl::RotationAngle, &TControl::SetRotationAngle);
        m.AddFloat<TControl>("Opacity", &TControl::Opacity, &TControl::SetOpacity);
        m.AddBool<TControl>("Visible", &TControl::Visible, &TControl::SetVisible);
        m.AddBool<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled);
        // The copy keeps whether the value was set, so a style copy knows its interactive parts.
        m.AddBool<TControl>("HitTest", &TControl::HitTest, &TControl::SetHitTest).Copy =
            [](const TPersistent& source, TPersistent& dest) {
                const auto& from = static_cast<const TControl&>(source);
                auto& to = static_cast<TControl&>(dest);
                to.FHitTest = from.FHitTest;
                to.FHitTestSet = from.FHitTestSet;
            };
        m.AddBool<TControl>("ClipChildren", &TControl::ClipChildren, &TControl::SetClipChildren);
        m.AddBool<TControl>("CanFocus", &TControl::CanFocus, &TControl::SetCanFocus);
        m.AddBool<TControl>("TabStop", &TControl::TabStop, &TControl::SetTabStop);
        m.AddInt<TControl>("TabOrder", &TControl::TabOrder, &TControl::SetTabOrder);
        // These state properties have no setter and are not stored. Their names are the ones
        // StateChanged passes to trigger animations.
        m.AddBool<TControl>("IsMouseOver", &TControl::IsMouseOver, nullptr).Stored = false;
        m.AddBool<TControl>("IsFocused", &TControl::IsFocused, nullptr).Stored = false;
        m.AddBool<TControl>("IsPressed", &TControl::IsPressed, nullptr).Stored = false;
        m.AddEvent("OnClick", &TControl::OnClick);
        m.AddEvent("OnDblClick", &TControl::OnDblClick);
        m.AddEvent("OnMouseEnter", &TControl::OnMouseEnter);
        m.AddEvent("OnMouseLeave", &TControl::OnMouseLeave);
        m.AddEvent("OnEnter", &TControl::OnEnter);
        m.AddEvent("OnExit", &TControl::OnExit);
        m.AddEvent("OnResize", &TControl::OnResize);
        m.AddEvent("OnResized", &TControl::OnResized);
        m.AddEvent("OnMouseDown", &TControl::OnMouseDown);
        m.AddEvent("OnMouseUp", &TControl::OnMouseUp);
        m.AddEvent("OnMouseMove", &TControl::OnMouseMove);
        m.AddEvent("OnMouseWheel", &TControl::OnMouseWheel);
        m.AddEvent("OnKeyDown", &TControl::OnKeyDown);
        m.AddEvent("OnKeyUp", &TControl::OnKeyUp);
        m.AddEvent("OnPaint", &TControl::OnPaint);
        m.AddEvent("OnPainting", &TControl::OnPainting);
        return m;
    }();
    return meta;
}

// The handlers capture this. The sub-objects are owned by the control, so they never call back
// into a destroyed one.
TControl::TControl(TFmxObject* owner)
    : TFmxObject(owner), FPosition(std::make_unique<TPosition>()), FSize(std::make_unique<TControlSize>()),
      FMargins(std::make_unique<TBounds>()), FPadding(std::make_unique<TBounds>()) {
    FPosition->OnChange = [this] {
        GeometryChanged();
        PositionChanged();
    };
    FSize->OnChange = [this] { SizeChanged(); };
    FMargins->OnChange = [this] { ParentRealign(); };
    FPadding->OnChange = [this] { Realign(); };
}

TControl::~TControl() {
    // Marked destroying first, so Repaint and PaintTree ignore the control during teardown, and
    // the root is told of its removal before it leaves.
    SetDestroying();
    if (IRoot* root = RootInterface()) root->ControlRemoved(this);
    // Leave the parent while still a control, so it repaints and realigns the place.
    if (Parent()) Parent()->RemoveObject(this);
}

void TControl::SetBounds(float x, float y, float w, float h) {
    const bool moved = FPosition->Point() != TPointF(x, y);
    const bool sized = FSize->Size() != TSizeF(w, h);
    if (!moved && !sized) return;
    // Set both before telling anybody, so a realign sees the final rectangle.
    auto positionHandler = std::move(FPosition->OnChange);
    auto sizeHandler = std::move(FSize->OnChange);
    FPosition->SetPoint({x, y});
    FSize->SetSize({w, h});
    FPosition->OnChange = std::move(positionHandler);
    FSize->OnChange = std::move(sizeHandler);
    // A resize runs SizeChanged, which already ends in GeometryChanged; a pure move needs
    // GeometryChanged itself. Either way the control repaints and the parent realigns once.
    if (sized)
        SizeChanged();
    else
        GeometryChanged();
    if (moved) PositionChanged();
}

TRectF TControl::BoundsRect() const {
    return TRectF(FPosition->Point(), Width(), Height());
}

void TControl::SetAlign(TAlignLayout align) {
    if (align == FAlign) return;
    FAlign = align;
    ParentRealign();
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == FCursor) return;
    FCursor = cursor;
    if (IRoot* root = RootInterface()) root->CursorChanged();
}

void TControl::SetHint(const std::string& hint) {
    if (hint == FHint) return;
    FHint = hint;
    if (IRoot* root = RootInterface()) root->CursorChanged();
}

// Walks up from this control, and the first non-empty hint wins, so a child without a hint shows
// its parent's.
std::string TControl::InheritedHint() const {
    for (const TControl* c = this; c; c = c->ParentControl())
        if (!c->FHint.empty()) return c->FHint;
    return {};
}

// Default means "inherit": the first ancestor-or-self cursor other than Default is used.
TCursor TControl::InheritedCursor() const {
    for (const TControl* c = this; c; c = c->ParentControl())
        if (c->FCursor != TCursor::Default) return c->FCursor;
    return TCursor::Default;
}

void TControl::SetRotationAngle(float degrees) {
    if (degrees == FRotationAngle) return;
    FRotationAngle = degrees;
    Repaint();
}

void TControl::GeometryChanged() {
    Repaint();
    ParentRealign();
}

// Children are realigned to the new size before Resize and OnResize run. OnResized comes only
// after the repaint and the parent realign.
void TControl::SizeChanged() {
    Realign();
    Resize();
    if (OnResize) OnResize(this);
    GeometryChanged();
    if (OnResized) OnResized(this);
}

// Translates to Position. With a rotation, the control first turns about its own centre: move the
// centre to the origin, rotate, move back. Example: a 100×50 control turns about (50, 25), and
// degrees become radians.
TMatrix TControl::LocalMatrix() const {
    TMatrix m = TMatrix::CreateTranslation(FPosition->X(), FPosition->Y());
    if (FRotationAngle != 0) {
        const float cx = Width() / 2, cy = Height() / 2;
        m = TMatrix::CreateTranslation(-cx, -cy) *
            TMatrix::CreateRotation(FRotationAngle * std::numbers::pi_v<float> / 180) *
            TMatrix::CreateTranslation(cx, cy) * m;
    }
    return m;
}

// Row-vector order: each ancestor's local matrix is multiplied on the right, innermost first, so
// the result maps local coordinates to the root's.
TMatrix TControl::AbsoluteMatrix() const {
    TMatrix m = LocalMatrix();
    for (const TControl* p = ParentControl(); p; p = p->ParentControl())
        m = m * p->LocalMatrix();
    return m;
}

// Without a scene, absolute coordinates are returned unchanged.
TPointF TControl::LocalToScreen(const TPointF& p) const {
    const TPointF a = LocalToAbsolute(p);
    IScene* scene = Scene();
    return scene ? scene->LocalToScreen(a) : a;
}

TPointF TControl::ScreenToLocal(const TPointF& p) const {
    IScene* scene = Scene();
    return AbsoluteToLocal(scene ? scene->ScreenToLocal(p) : p);
}

TControl* TControl::ParentControl() const {
    // A destroyed child leaves its parent without ParentChanged; Parent() is then null.
    return Parent() ? FParentControl : nullptr;
}

// Walks up through every ancestor, controls or not, and stops at the first one that implements
// IScene.
IScene* TControl::Scene() const {
    for (TFmxObject* p = Parent(); p; p = p->Parent()) {
        if (!HasInterface<IScene>(p)) continue;
        // Asked at every repaint: the usual scene, a form, is reached without the slow cross-cast.
        if (auto* form = ClassCast<TCommonCustomForm>(p)) return form;
        return dynamic_cast<IScene*>(p);
    }
    return nullptr;
}

IRoot* TControl::RootInterface() const {
    return InterfaceCast<IRoot>(Root());
}

// During a paint pass, the canvas set on this control or the nearest ancestor is used. Outside
// one, the scene's canvas is used, or null without a scene.
TCanvas* TControl::Canvas() const {
    for (const TControl* c = this; c; c = c->ParentControl())
        if (c->FPaintingCanvas) return c->FPaintingCanvas;
    IScene* scene = Scene();
    return scene ? scene->GetCanvas() : nullptr;
}

void TControl::SetOpacity(float v) {
    // Clamped before the equality check, so setting 1.5 on a fully opaque control does nothing.
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == FOpacity) return;
    FOpacity = v;
    Repaint();
}

// A disabled control (or one below a disabled parent) is dimmed once, however deep the disabling.
float TControl::AbsoluteOpacity() const {
    // Multiplies in every ancestor's own opacity: 0.5 inside 0.5 gives 0.25.
    float o = FOpacity;
    for (const TControl* p = ParentControl(); p; p = p->ParentControl())
        o *= p->FOpacity;
    return FAbsoluteEnabled ? o : o * DisabledOpacity;
}

void TControl::SetVisible(bool v) {
    if (v == FVisible) return;
    // The root hears of a hide while FVisible still holds its old value.
    if (!v) {
        if (IRoot* root = RootInterface()) root->ControlRemoved(this);
    }
    FVisible = v;
    VisibleChanged();
    // The parent repaints for the area the control leaves or takes, and the control for its own
    // area.
    ParentRealign();
    if (ParentControl()) ParentControl()->Repaint();
    Repaint();
}

bool TControl::ParentedVisible() const {
    for (const TControl* c = this; c; c = c->ParentControl())
        if (!c->FVisible) return false;
    return true;
}

void TControl::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    RecalcEnabled();
}

// The absolute state is this control's flag combined with the parent's absolute state. Every child
// is recomputed even when this one did not change, so a call at any node brings the whole subtree
// into line.
void TControl::RecalcEnabled() {
    const TControl* parent = ParentControl();
    const bool now = FEnabled && (!parent || parent->FAbsoluteEnabled);
    const bool changed = now != FAbsoluteEnabled;
    FAbsoluteEnabled = now;
    if (changed) {
        if (!now) {
            if (IRoot* root = RootInterface()) root->ControlRemoved(this);
        }
        EnabledChanged();
        Repaint();
    }
    for (TControl* c : Controls())
        c->RecalcEnabled();
}

void TControl::SetClipChildren(bool v) {
    if (v == FClipChildren) return;
    FClipChildren = v;
    Repaint();
}

bool TControl::IsFocused() const {
    IRoot* root = RootInterface();
    return root && root->GetFocused() == this;
}

// A nesting counter, pushed to every current child. Each BeginUpdate needs a matching EndUpdate.
void TControl::BeginUpdate() {
    ++FUpdating;
    for (TControl* c : Controls())
        c->BeginUpdate();
}

// An EndUpdate at zero is ignored. Children finish first, so their deferred realigns run before
// this control's, and DoEndUpdate runs only when the count returns to zero.
void TControl::EndUpdate() {
    if (FUpdating == 0) return;
    for (TControl* c : Controls())
        c->EndUpdate();
    if (--FUpdating == 0) DoEndUpdate();
}

void TControl::DoEndUpdate() {
    if (FNeedAlign) Realign();
    Repaint();
}

// When a realign is deferred, the need is remembered in FNeedAlign, which DoEndUpdate and Loaded
// pick up. FDisableAlign is held while the children are placed.
void TControl::Realign() {
    if (RealignDeferred()) {
        FNeedAlign = true;
        return;
    }
    FNeedAlign = false;
    TFlagGuard guard(FDisableAlign);
    DoRealign();
}

void TControl::DoRealign() {
    // A copy: resize handlers run while the children are placed.
    AlignControls(std::vector<TControl*>(Controls()), FPadding->PaddingRect(LocalRect()), LocalRect(),
                  FLastClientSize);
}

// Realigns everything, whichever control left and from whatever index.
void TControl::RealignAfterRemoval(TControl&, int) {
    Realign();
}

// Restacks visible Top-aligned controls from index first on, changing only Y. Example: with top 0
// and two 20-high controls with margins 2 and 3, the first goes at 2 and the second at 25 + 2 =
// 27. One Repaint of this control covers them all.
void TControl::RestackTopControls(int first, float top) {
    const std::vector<TControl*>& controls = Controls();
    for (size_t i = size_t(std::max(first, 0)); i < controls.size(); ++i) {
        TControl* c = controls[i];
        if (!c->Visible() || c->FAlign != TAlignLayout::Top) continue;
        const TBounds& m = *c->Margins();
        // Quietly: a move would repaint the control and realign this one, for each of them.
        auto handler = std::move(c->FPosition->OnChange);
        c->FPosition->SetY(top + m.Top());
        c->FPosition->OnChange = std::move(handler);
        top += m.Top() + c->Height() + m.Bottom();
    }
    Repaint();
}

// An unaligned control does not affect its parent's layout, except while loading.
void TControl::ParentRealign() {
    if (FAlign == TAlignLayout::None && !IsLoading()) return;
    if (TControl* parent = ParentControl()) {
        parent->Realign();
        return;
    }
    // A control placed directly on a form: the form aligns its children.
    if (auto* aligner = InterfaceCast<IAlignRoot>(Parent())) aligner->Realign();
}

void TControl::Repaint() {
    if (IsDestroying()) return;
    IScene* scene = Scene();
    if (!scene) return;
    // The old place too, so a control that moved or shrank leaves nothing behind.
    scene->AddUpdateRect(TRectF::Union(AbsoluteRect(), FPaintedRect).Inflated(PaintOverhang()));
}

// Rebuilt from the children only after an invalidation, keeping the controls in child order.
const std::vector<TControl*>& TControlList::Get(const std::vector<TFmxObject*>& children) const {
    if (!FValid) {
        FControls.clear();
        for (TFmxObject* child : children)
            if (auto* c = ClassCast<TControl>(child)) FControls.push_back(c);
        FValid = true;
    }
    return FControls;
}

// A control appended at the end extends a valid cache. Any other insertion invalidates it until
// the next Get.
void TControlList::Added(const std::vector<TFmxObject*>& children, TControl* control) {
    if (FValid && !children.empty() && children.back() == control)
        FControls.push_back(control);
    else
        FValid = false;
}

// Returns the index the control held among the controls, or -1 when the cache is invalid or the
// object is not in it. A removal keeps the cache valid.
int TControlList::Removed(const TFmxObject* object) {
    if (!FValid) return -1;
    // Searched from the end: children usually go last first.
    const auto it = std::find_if(FControls.rbegin(), FControls.rend(), [object](const TControl* c) {
        return static_cast<const TFmxObject*>(c) == object;
    });
    if (it == FControls.rend()) return -1;
    const auto at = FControls.erase(std::next(it).base());
    return int(at - FControls.begin());
}

// Fails without a root, or when the control cannot take focus or is hidden or disabled. It returns
// true only if, after the change, both the control and its root still exist and the control holds
// the focus.
bool TControl::SetFocus() {
    IRoot* root = RootInterface();
    if (!root || !FCanFocus || !IsVisibleAndEnabled()) return false;
    // The focus change runs user code, which may free this control or its form.
    TObjectGuard self(this), form(Root());
    root->SetFocused(this);
    return self.Alive() && form.Alive() && root->GetFocused() == this;
}

// Clears the focus only when this control holds it, so focus elsewhere is untouched.
void TControl::ResetFocus() {
    IRoot* root = RootInterface();
    if (root && root->GetFocused() == this) root->SetFocused(nullptr);
}

void TControl::Capture() {
    if (IRoot* root = RootInterface()) root->SetCaptured(this);
}

void TControl::ReleaseCapture() {
    IRoot* root = RootInterface();
    if (root && root->GetCaptured() == this) root->SetCaptured(nullptr);
}

namespace {

// If any sibling has an explicit TabOrder, that order rules. Otherwise reading order is used:
// rounded Y, then rounded X. Stable sorting keeps child order on ties; for example, (10.4, 5) and
// (3, 5.2) share row 5, and x 3 comes first.
void SortForTabbing(std::vector<TControl*>& controls) {
    if (std::any_of(controls.begin(), controls.end(), [](const TControl* c) { return c->TabOrderSet(); })) {
        std::stable_sort(controls.begin(), controls.end(),
                         [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
        return;
    }
    auto place = [](const TControl* c) {
        const TPointF p = c->Position()->Point();
        return std::pair(std::lround(p.Y), std::lround(p.X));
    };
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const TControl* a, const TControl* b) { return place(a) < place(b); });
}

// Takes the list by value because it sorts it. Depth-first: a hidden or disabled control is
// skipped with its whole subtree, while a container that cannot take focus still adds its children
// at its place.
void AppendTabList(std::vector<TControl*> controls, std::vector<TControl*>& out) {
    SortForTabbing(controls);
    for (TControl* c : controls) {
        if (!c->Visible() || !c->AbsoluteEnabled()) continue;
        if (c->CanFocus() && c->TabStop()) out.push_back(c);
        AppendTabList(c->Controls(), out);
    }
}

} // namespace

std::vector<TControl*> TabListOf(const std::vector<TControl*>& controls) {
    std::vector<TControl*> out;
    AppendTabList(controls, out);
    return out;
}

std::vector<TControl*> TControl::TabList() const {
    return TabListOf(Controls());
}

// Children are tested last to first, so the last one wins. A clipping control ends the search
// outside its own area; otherwise a child that sticks out can still be hit. The control answers
// for itself only with HitTest on, the point inside and not locked; otherwise null goes back to
// the caller, which tests itself next.
TControl* TControl::ObjectAtPoint(const TPointF& absolute) {
    if (!FVisible || !FAbsoluteEnabled) return nullptr;
    const TPointF local = AbsoluteToLocal(absolute);
    const bool inside = PointInObject(local.X, local.Y);
    if (FClipChildren && !inside) return nullptr;
    const std::vector<TControl*>& children = Controls();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (TControl* hit = (*it)->ObjectAtPoint(absolute)) return hit;
    return FHitTest && inside && !FLocked ? this : nullptr;
}

void TControl::StateChanged(const std::string& property) {
    StartTriggerAnimation(this, this, property);
}

// Only the left button sets the pressed state and starts the IsPressed trigger, but the handler
// runs for every button.
void TControl::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    if (button == TMouseButton::mbLeft) {
        FPressed = true;
        StateChanged("IsPressed");
    }
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, float x, float y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// The handler runs first under a guard. If OnMouseUp frees the control, nothing touches it
// afterwards.
void TControl::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TObjectGuard self(this);
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    if (!self.Alive()) return;
    if (button == TMouseButton::mbLeft && FPressed) {
        FPressed = false;
        StateChanged("IsPressed");
    }
}

void TControl::MouseWheel(TShiftState shift, int delta, bool& handled) {
    if (OnMouseWheel) OnMouseWheel(this, shift, delta, handled);
}

// Only the left button clicks, and the ssDouble flag in shift chooses DblClick over Click.
void TControl::MouseClick(TMouseButton button, TShiftState shift, float, float) {
    if (button != TMouseButton::mbLeft) return;
    if (shift & ssDouble)
        DblClick();
    else
        Click();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

// Only a real change starts the IsMouseOver trigger, so a repeated enter does not restart it.
void TControl::SetMouseOver(bool v) {
    if (v == FIsMouseOver) return;
    FIsMouseOver = v;
    StateChanged("IsMouseOver");
}

void TControl::DoMouseEnter() {
    SetMouseOver(true);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::DoMouseLeave() {
    SetMouseOver(false);
    if (OnMouseLeave) OnMouseLeave(this);
}

// Enter and exit both start the IsFocused trigger and repaint before the user handler runs.
void TControl::DoEnter() {
    StateChanged("IsFocused");
    Repaint();
    if (OnEnter) OnEnter(this);
}

void TControl::DoExit() {
    StateChanged("IsFocused");
    Repaint();
    if (OnExit) OnExit(this);
}

void TControl::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, keyChar, shift);
}

void TControl::KeyUp(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, keyChar, shift);
}

// A copy of the list is walked, because a handler may add or remove children. It stops as soon as
// a child sets key to 0, and hidden or disabled children are skipped.
void TControl::DialogKey(uint16_t& key, TShiftState shift) {
    for (TControl* c : std::vector<TControl*>(Controls())) {
        if (key == 0) return;
        if (c->IsVisibleAndEnabled()) c->DialogKey(key, shift);
    }
}

void TControl::DoAddObject(TFmxObject* child) {
    FControls.Join(*this, child, [this] { Realign(); });
}

void TControl::DoRemoveObject(TFmxObject* child) {
    // An unaligned control leaving moves nobody; an aligned one may be taken out on its own.
    FControls.Leave(*this, child, RootInterface(), Scene(), [this](TControl& c, int index) {
        if (c.Align() != TAlignLayout::None) RealignAfterRemoval(c, index);
    });
}

// The cached parent control is refreshed first, so RecalcEnabled combines with the new parent's
// state.
void TControl::ParentChanged() {
    FParentControl = ClassCast<TControl>(Parent());
    RecalcEnabled();
}

// After loading, realigns if a realign was deferred or if there are children to place.
void TControl::Loaded() {
    TFmxObject::Loaded();
    if (FNeedAlign || !Controls().empty()) Realign();
}

} // namespace tk
