/*
 * Registers the box's two flags and its paint event with the metaclass, keeps a form focus-change
 * subscription while AutoScrollFocus is on, and scrolls a newly focused row, or a control directly
 * inside a row, into view. All scrolling works in viewport coordinates: ViewportRectOf maps a
 * control there, OffsetToShow finds the least move on each axis, and ScrollBy is given the negated
 * result. VerticalLookAhead keeps the last rectangle top and direction between calls, so the
 * direction of one call depends on the one before it. DoCalcContentBounds sets the content's right
 * padding before the base computes the bounds.
 */
#include "uikit/VXctrl.ScrollBox.FMX.h"

#include "toolkit/FMX.Messages.h"

#include <algorithm>

namespace vx {

using namespace tk;

const TMetaClass& TvxScrollBox::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxScrollBox", &TScrollBox::StaticClass(),
                     [](TFmxObject* o) { return new TvxScrollBox(o); });
        using B = TvxScrollBox;
        m.AddBool<B>("AutoScrollFocus", &B::AutoScrollFocus, &B::SetAutoScrollFocus);
        m.AddBool<B>("AutoScrollMargin", &B::AutoScrollMargin, &B::SetAutoScrollMargin);
        m.AddEvent("OnPrepareForPaint", &B::OnPrepareForPaint);
        return m;
    }();
    return meta;
}

TvxScrollBox::TvxScrollBox(TFmxObject* owner) : TScrollBox(owner) {
    SetStyleLookup(DefaultStyleLookup);
    // FAutoScrollFocus starts false, so this call gets past the early return and subscribes every
    // new box.
    SetAutoScrollFocus(true);
}

TvxScrollBox::~TvxScrollBox() {
    // Only a subscribed box unsubscribes; the handler captures this, so the subscription must not
    // outlive the box.
    if (FAutoScrollFocus) Unsubscribe();
}

void TvxScrollBox::SetAutoScrollFocus(bool v) {
    // Setting the value it already has returns here, so a box never holds two subscriptions.
    if (v == FAutoScrollFocus) return;
    if (FAutoScrollFocus) Unsubscribe();
    FAutoScrollFocus = v;
    if (FAutoScrollFocus) Subscribe();
}

void TvxScrollBox::Subscribe() {
    FFocusSubscription = TMessageManager::DefaultManager().SubscribeToMessage<TFormChangingFocusControl>(
        [this](const void*, TFormChangingFocusControl& message) { FocusChanged(message); });
}

void TvxScrollBox::Unsubscribe() {
    TMessageManager::DefaultManager().Unsubscribe<TFormChangingFocusControl>(FFocusSubscription);
    // 0 marks that no subscription is held.
    FFocusSubscription = 0;
}

void TvxScrollBox::SetAutoScrollMargin(bool v) {
    if (v == FAutoScrollMargin) return;
    FAutoScrollMargin = v;
    // Realign recalculates the content bounds, where DoCalcContentBounds reads the new flag.
    Realign();
}

// A focused row, or a focused control directly inside a row, is scrolled into view.
void TvxScrollBox::FocusChanged(const TFormChangingFocusControl& message) {
    TControl* focused = message.NewFocusedControl;
    if (!message.IsChanged || !focused) return;
    // Only these two levels are looked at: a control nested deeper inside a row is not scrolled
    // to.
    if (focused->Parent() == Content())
        SafeScrollInView(focused);
    else if (auto* row = dynamic_cast<TControl*>(focused->Parent()); row && row->Parent() == Content())
        SafeScrollInView(row);
}

void TvxScrollBox::SafeScrollInView(TControl* control) {
    if (control->IsLoading() || IsLoading() || IsDestroying()) return;
    ScrollInView(control);
}

TRectF TvxScrollBox::ViewportRectOf(const TControl& control) const {
    const TRectF absolute = control.AbsoluteMatrix().TransformRect(control.LocalRect());
    TRectF local = AbsoluteMatrix().Inverse().TransformRect(absolute);
    // Subtracting the padding moves the origin from the box's top left to the viewport's.
    local.Offset(-Padding()->Left(), -Padding()->Top());
    return local;
}

void TvxScrollBox::ScrollIntoView(TControl* control, bool scrollToTop) {
    if (!control) return;
    ScrollIntoView(ViewportRectOf(*control), scrollToTop);
}

// With size 100: [120, 150] gives 50 (moves until the bottom shows), [-20, 10] gives -20 (brings
// the top in), and [30, 250] is cut to [30, 130] and gives 30, so the start shows at the top.
float TvxScrollBox::OffsetToShow(float low, float high, float size) {
    if (low < 0) return low;
    if (high <= size) return 0;
    // Too long to show whole: show its start.
    if (high - low > size) high = low + size;
    return high - size;
}

void TvxScrollBox::ScrollIntoView(TRectF rect, bool scrollToTop) {
    const TSizeF view = ViewportSize();
    const float dx = OffsetToShow(rect.Left, rect.Right, view.cx);
    const float dy = scrollToTop ? rect.Top : OffsetToShow(rect.Top, rect.Bottom, view.cy);
    ScrollBy(-dx, -dy);
}

void TvxScrollBox::ScrollIntoView(TRectF rect, float prevDiff, float nextDiff) {
    const float dx = OffsetToShow(rect.Left, rect.Right, ViewportSize().cx);
    ScrollBy(-dx, -VerticalLookAhead(rect, prevDiff, nextDiff));
}

float TvxScrollBox::VerticalLookAhead(const TRectF& rect, float prevDiff, float nextDiff) {
    // The direction changes only when the top moved: negative when the top grew (moving down),
    // positive when it shrank. FLastScrollDir starts at -1, so a first call counts as moving down.
    if (rect.Top != FLastScrollPosition) FLastScrollDir = FLastScrollPosition - rect.Top;
    FLastScrollPosition = rect.Top;
    const float h = ViewportSize().cy;
    if (FLastScrollDir < 0) {
        // Moving down: the rectangle and nextDiff below it, else the rectangle's top.
        const float w = rect.Height() + nextDiff <= h ? rect.Bottom + nextDiff - h : rect.Top;
        // Clamped at 0 so that moving down never scrolls the view upward.
        return std::max(w, 0.0f);
    }
    if (FLastScrollDir > 0) {
        // Moving up: prevDiff above the rectangle, else its bottom at the viewport's bottom. With
        // h 100, top -30, height 20 and prevDiff 10, 30 fits and the result is -40.
        const float w = rect.Height() + prevDiff <= h ? rect.Top - prevDiff : rect.Bottom - h;
        // Clamped at 0 so that moving up never scrolls the view downward.
        return std::min(w, 0.0f);
    }
    return 0;
}

void TvxScrollBox::ResetToTop() {
    if (VScrollBar()) VScrollBar()->SetValue(0);
}

float TvxScrollBox::GetVScrollBarSize() const {
    return HasVScrollBar() ? VScrollBar()->Width() : 0;
}

float TvxScrollBox::GetAutoMarginSize() const {
    // Without a usable bar, such as when scroll bars are switched off, the platform's margin is
    // kept instead.
    if (!HasVScrollBar()) return PlatformMarginSize;
    return VScrollBar()->Visible() ? 0 : VScrollBar()->Width();
}

TvxScrollBox* TvxScrollBox::GetParentScrollBox(TFmxObject* object) {
    auto* control = dynamic_cast<TControl*>(object);
    // The search starts at the parent, so the object itself is never returned, even when it is a
    // kit scroll box.
    for (TControl* c = control ? control->ParentControl() : nullptr; c; c = c->ParentControl())
        if (auto* box = dynamic_cast<TvxScrollBox*>(c)) return box;
    return nullptr;
}

TControl* TvxScrollBox::ObjectAtPoint(const TPointF& absolute) {
    if (!Visible() || !AbsoluteEnabled()) return nullptr;
    // The visible vertical bar is hit-tested first, so it takes the pointer over content lying
    // beneath it.
    if (VScrollBar() && VScrollBar()->Visible())
        if (TControl* hit = VScrollBar()->ObjectAtPoint(absolute)) return hit;
    return TScrollBox::ObjectAtPoint(absolute);
}

// The margin is the content's right padding, so rows aligned in the content leave the room.
void TvxScrollBox::DoCalcContentBounds(TRectF& bounds) {
    // Set before the base runs so the bounds it computes already include the margin.
    Content()->Padding()->SetRight(FAutoScrollMargin ? GetAutoMarginSize() : 0);
    TScrollBox::DoCalcContentBounds(bounds);
}

void TvxScrollBox::PrepareForPaint() {
    TScrollBox::PrepareForPaint();
    // The event runs after the base has prepared the box.
    if (OnPrepareForPaint) OnPrepareForPaint(this);
}

} // namespace vx
