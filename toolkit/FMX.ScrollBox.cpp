/*
 * Implements a scroll bar, a content control that holds a scroll box's children, and the scroll
 * box that shows that content through a viewport. Controls added to the box are moved into its
 * TScrollContent; realigning the content or changing its children calls ContentChanged, which only
 * marks the box dirty. UpdateContent runs from DoRealign, PrepareForPaint or SetViewportPosition.
 * It decides which bars show, sizes the content, sets the bars' ranges, and then MoveViewport
 * clamps the position, shifts the content and sets the bar values. Dragging, paging or wheeling a
 * bar changes its value, and the bar's OnChange handler calls back into SetViewportPosition.
 * FUpdating keeps the content's own notices during an update from marking the box dirty again.
 */
#include "toolkit/FMX.ScrollBox.h"

#include "toolkit/FMX.Guards.h"

#include <algorithm>
#include <cmath>

namespace tk {

// ---------------------------------------------------------------- TScrollBar

const TMetaClass& TScrollBar::StaticClass() {
    // Built once, on the first call; the lambda registers every property before the static is set.
    static const TMetaClass meta = [] {
        TMetaClass m("TScrollBar", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TScrollBar(o); });
        using B = TScrollBar;
        // Value is registered after Min, Max and ViewportSize, so a copy that walks the list in
        // registration order clamps Value to the new range, not the old one.
        m.AddFloat<B>("Min", &B::Min, &B::SetMin);
        m.AddFloat<B>("Max", &B::Max, &B::SetMax);
        m.AddFloat<B>("ViewportSize", &B::ViewportSize, &B::SetViewportSize);
        m.AddFloat<B>("Value", &B::Value, &B::SetValue);
        m.AddFloat<B>("SmallChange", &B::SmallChange, &B::SetSmallChange);
        m.AddEnum<B, TOrientation>("Orientation", &B::Orientation, &B::SetOrientation,
                                   {"Horizontal", "Vertical"});
        // As an event, OnChange is neither stored nor copied by Clone; layouts bind it by handler
        // name.
        m.AddEvent("OnChange", &B::OnChange);
        return m;
    }();
    return meta;
}

TScrollBar::TScrollBar(TFmxObject* owner) : TStyledControl(owner) {
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

std::string TScrollBar::GetDefaultStyleLookupName() const {
    // The style depends on the orientation, which is why SetOrientation asks for a new style
    // lookup.
    return FOrientation == TOrientation::Horizontal ? "hscrollbarstyle" : "vscrollbarstyle";
}

void TScrollBar::SetOrientation(TOrientation o) {
    if (o == FOrientation) return;
    FOrientation = o;
    NeedStyleLookup();
}

float TScrollBar::MaxValue() const {
    // This is the highest value, where the viewport's far edge reaches Max: Min 0, Max 1000 and
    // ViewportSize 200 give 800. It never drops below FMin, which keeps the std::clamp in SetValue
    // valid.
    return std::max(FMin, FMax - FViewportSize);
}

void TScrollBar::SetMin(float v) {
    if (v == FMin) return;
    FMin = v;
    // The current value is passed through SetValue again so that it is clamped into the new range;
    // this can fire OnChange.
    SetValue(FValue);
    UpdateThumb();
}

void TScrollBar::SetMax(float v) {
    if (v == FMax) return;
    FMax = v;
    SetValue(FValue);
    UpdateThumb();
}

void TScrollBar::SetViewportSize(float v) {
    // Negative sizes are stored as 0.
    v = std::max(0.0f, v);
    if (v == FViewportSize) return;
    FViewportSize = v;
    SetValue(FValue);
    UpdateThumb();
}

void TScrollBar::SetValue(float v) {
    // NaN is rejected because clamping and comparing it would let it be stored. OnChange fires
    // only when the clamped value really differs.
    if (std::isnan(v)) return;
    v = std::clamp(v, FMin, MaxValue());
    if (v == FValue) return;
    FValue = v;
    UpdateThumb();
    if (OnChange) OnChange(this);
}

TRectF TScrollBar::TrackRect() const {
    // The thumb's parent in the style acts as the track, and its rectangle is converted into the
    // bar's coordinates. With no thumb, or a thumb placed directly in the bar, the whole bar is
    // the track.
    const TControl* track = FThumb ? FThumb->ParentControl() : nullptr;
    if (!track || track == this) return LocalRect();
    return TRectF(AbsoluteToLocal(track->LocalToAbsolute({0, 0})), track->Width(), track->Height());
}

TRectF TScrollBar::ThumbRect() const {
    const TRectF track = TrackRect();
    const bool horizontal = FOrientation == TOrientation::Horizontal;
    const float length = horizontal ? track.Width() : track.Height();
    const float range = FMax - FMin;
    float thumbLength = length, start = 0;
    // The thumb's length follows viewport/range, with a minimum of MinThumbSize unless the track
    // is shorter. Its start follows the value. For example, a track of 200 with Min 0, Max 1000,
    // ViewportSize 250 and Value 375 gives a length of 50 and a start of 375/750*150 = 75. When
    // the range is empty or the viewport covers all of it, the thumb fills the track.
    if (range > 0 && FViewportSize < range) {
        thumbLength = std::clamp(length * FViewportSize / range, std::min(MinThumbSize, length), length);
        start = (FValue - FMin) / (range - FViewportSize) * (length - thumbLength);
    }
    if (horizontal)
        return TRectF(track.Left + start, track.Top, track.Left + start + thumbLength, track.Bottom);
    return TRectF(track.Left, track.Top + start, track.Right, track.Top + start + thumbLength);
}

void TScrollBar::UpdateThumb() {
    Repaint();
    if (!FThumb || !FThumb->ParentControl()) return;
    const TRectF r = ThumbRect();
    // ThumbRect is in the bar's coordinates, so it is converted into the thumb parent's
    // coordinates before the thumb is placed.
    const TPointF topLeft = FThumb->ParentControl()->AbsoluteToLocal(LocalToAbsolute({r.Left, r.Top}));
    FThumb->SetBounds(topLeft.X, topLeft.Y, r.Width(), r.Height());
}

void TScrollBar::ApplyStyle() {
    TStyledControl::ApplyStyle();
    // This finds the style's "thumb" part and positions it for the current value.
    FindStyleResource("thumb", FThumb);
    UpdateThumb();
}

void TScrollBar::FreeStyle() {
    // FThumb points into the style, so it is cleared before the base call to stop later
    // UpdateThumb calls from using it.
    FThumb = nullptr;
    TStyledControl::FreeStyle();
}

void TScrollBar::DoRealign() {
    TStyledControl::DoRealign();
    UpdateThumb();
}

void TScrollBar::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    TStyledControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    const TRectF thumb = ThumbRect();
    const float at = Along(x, y);
    const float start = Along(thumb.Left, thumb.Top), end = Along(thumb.Right, thumb.Bottom);
    // A press inside the thumb starts a drag. The offset into the thumb is kept so the thumb does
    // not jump to the pointer.
    if (at >= start && at <= end) {
        FDragging = true;
        FDragOffset = at - start;
        return;
    }
    // A click on the track pages towards the pointer.
    const float page = FViewportSize > 0 ? FViewportSize : (FMax - FMin) / 10;
    SetValue(at < start ? FValue - page : FValue + page);
}

void TScrollBar::MouseMove(TShiftState shift, float x, float y) {
    TStyledControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    const TRectF track = TrackRect(), thumb = ThumbRect();
    const bool horizontal = FOrientation == TOrientation::Horizontal;
    // The thumb's leading edge, within the free track length, maps linearly onto Min..MaxValue.
    // With a track of 200 and a thumb of 50, free is 150, so an edge at 75 gives Min +
    // 0.5*(MaxValue-Min). The !(free > 0) test also rejects NaN.
    const float free = horizontal ? track.Width() - thumb.Width() : track.Height() - thumb.Height();
    if (!(free > 0)) return;
    const float start = Along(x, y) - FDragOffset - Along(track.Left, track.Top);
    SetValue(FMin + start / free * (MaxValue() - FMin));
}

void TScrollBar::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TStyledControl::MouseUp(button, shift, x, y);
    if (button == TMouseButton::mbLeft) FDragging = false;
}

void TScrollBar::MouseWheel(TShiftState shift, int delta, bool& handled) {
    TStyledControl::MouseWheel(shift, delta, handled);
    if (handled) return;
    const float old = FValue;
    // One notch (delta 120) moves three SmallChange steps, and a positive delta lowers the value.
    // handled stays false when the value is already at its limit.
    SetValue(FValue - float(delta) / 120 * FSmallChange * 3);
    handled = FValue != old;
}

// ---------------------------------------------------------------- TScrollContent

const TMetaClass& TScrollContent::StaticClass() {
    static const TMetaClass meta("TScrollContent", &TControl::StaticClass(),
                                 [](TFmxObject* o) { return new TScrollContent(o); });
    return meta;
}

TScrollContent::TScrollContent(TFmxObject* owner) : TControl(owner) {
    // The content is neither hit-tested nor stored. Because it is not stored,
    // TScrollBox::DoAddObject never moves it into itself.
    SetHitTest(false);
    SetStored(false);
}

void TScrollContent::DoRealign() {
    const TRectF area = Padding()->PaddingRect(LocalRect());
    // When the box changes only the height, and every visible child is unaligned or top-aligned,
    // the full realign is skipped, because such rows keep their places. FTopStack and FStackArea
    // are worked out again after each full realign.
    const bool heightOnly = FSizingByBox && FTopStack && area.Left == FStackArea.Left &&
                            area.Top == FStackArea.Top && area.Right == FStackArea.Right;
    if (!heightOnly) {
        TControl::DoRealign();
        const std::vector<TControl*>& controls = Controls();
        FTopStack = std::all_of(controls.begin(), controls.end(), [](const TControl* c) {
            return !c->Visible() || c->Align() == TAlignLayout::None || c->Align() == TAlignLayout::Top;
        });
        FStackArea = area;
    }
    // Inside the box's UpdateContent this notice does nothing, because FUpdating is set.
    if (auto* box = dynamic_cast<TScrollBox*>(Parent())) box->ContentChanged();
}

void TScrollContent::SetBoundsByBox(float x, float y, float width, float height) {
    // This marks the resize as the box's own while SetBounds runs, so DoRealign may take the
    // height-only path.
    TFlagGuard sizing(FSizingByBox);
    SetBounds(x, y, width, height);
}

void TScrollContent::DoRemoveObject(TFmxObject* child) {
    // This is checked before removal. Only children that are not controls trigger a Realign here,
    // and not while the content is being destroyed.
    const bool control = ClassCast<TControl>(child) != nullptr;
    TControl::DoRemoveObject(child);
    if (!control && !IsDestroying()) Realign();
}

void TScrollContent::RealignAfterRemoval(TControl& removed, int index) {
    const bool stacked = FTopStack && index >= 0 && removed.Visible() && removed.Align() == TAlignLayout::Top;
    if (!stacked || RealignDeferred()) {
        TControl::RealignAfterRemoval(removed, index);
        return;
    }
    // Where the removed row's room began: the rows below it start there now.
    RestackTopControls(index, removed.Position()->Y() - removed.Margins()->Top());
}

void TScrollContent::ChildrenChanged() {
    TControl::ChildrenChanged();
    if (auto* box = dynamic_cast<TScrollBox*>(Parent())) box->ContentChanged();
}

// ---------------------------------------------------------------- TScrollBox

const TMetaClass& TScrollBox::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TScrollBox", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TScrollBox(o); });
        m.AddBool<TScrollBox>("ShowScrollBars", &TScrollBox::ShowScrollBars, &TScrollBox::SetShowScrollBars);
        m.AddBool<TScrollBox>("AutoHide", &TScrollBox::AutoHide, &TScrollBox::SetAutoHide);
        m.AddEvent("OnCalcContentBounds", &TScrollBox::OnCalcContentBounds);
        m.AddEvent("OnViewportPositionChange", &TScrollBox::OnViewportPositionChange);
        return m;
    }();
    return meta;
}

TScrollBox::TScrollBox(TFmxObject* owner) : TStyledControl(owner) {
    // Clipping hides the parts of the content that have scrolled outside the box.
    SetClipChildren(true);
    // FContent is assigned before SetParent, and both it and the bars are not stored, so
    // DoAddObject leaves them on the box.
    FContent = new TScrollContent(this);
    FContent->SetParent(this);
    for (TOrientation o : {TOrientation::Horizontal, TOrientation::Vertical}) {
        auto* bar = new TScrollBar(this);
        bar->SetStored(false);
        bar->SetOrientation(o);
        bar->SetVisible(false);
        // The bar's wheel moves three SmallChange steps per notch, so a notch moves WheelStep on
        // the bar just as it does on the box.
        bar->SetSmallChange(WheelStep / 3);
        bar->SetParent(this);
        // A bar's new value moves the viewport along its own axis and keeps the other coordinate.
        bar->OnChange = [this, o](TFmxObject* sender) {
            const float v = static_cast<TScrollBar*>(sender)->Value();
            SetViewportPosition(o == TOrientation::Horizontal ? TPointF(v, FViewport.Y)
                                                              : TPointF(FViewport.X, v));
        };
        (o == TOrientation::Horizontal ? FHScrollBar : FVScrollBar) = bar;
    }
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

// The box scrolls with its own bars, shown only while the content overflows: scroll-bar parts of
// its style would stand still over the content (the last row of a list), so they are hidden.
void TScrollBox::ApplyStyle() {
    TStyledControl::ApplyStyle();
    for (const char* name : {"hscrollbar", "vscrollbar"})
        if (auto* bar = dynamic_cast<TScrollBar*>(FindStyleResource(name))) bar->SetVisible(false);
}

// The program's children go into the content; the style copy and the box's own parts stay.
void TScrollBox::DoAddObject(TFmxObject* child) {
    TStyledControl::DoAddObject(child);
    if (FContent && child->Stored() && dynamic_cast<TControl*>(child)) FContent->AddObject(child);
}

void TScrollBox::SetShowScrollBars(bool v) {
    if (v == FShowScrollBars) return;
    FShowScrollBars = v;
    ContentChanged();
}

void TScrollBox::SetAutoHide(bool v) {
    if (v == FAutoHide) return;
    FAutoHide = v;
    ContentChanged();
}

TSizeF TScrollBox::ViewportSize() const {
    const TRectF area = Padding()->PaddingRect(LocalRect());
    // The viewport is the padded area minus any visible bars, never negative.
    const float w = area.Width() - (FVScrollBar->Visible() ? FVScrollBar->Width() : 0);
    const float h = area.Height() - (FHScrollBar->Visible() ? FHScrollBar->Height() : 0);
    return TSizeF(std::max(0.0f, w), std::max(0.0f, h));
}

void TScrollBox::ContentChanged() {
    // The content realigns when the box sizes it here: that is this update, not a new change.
    if (FUpdating) return;
    // The work is deferred to PrepareForPaint or the next SetViewportPosition, so many changes
    // cost a single update.
    FContentDirty = true;
    Repaint();
}

TRectF TScrollBox::ChildrenBounds() const {
    // The bounds run from the content's origin to the farthest right and bottom edges of its
    // visible children, margins included. An empty content gives 0 by 0.
    float right = 0, bottom = 0;
    for (TControl* c : FContent->Controls()) {
        if (!c->Visible()) continue;
        const TRectF r = c->BoundsRect();
        right = std::max(right, r.Right + c->Margins()->Right());
        bottom = std::max(bottom, r.Bottom + c->Margins()->Bottom());
    }
    return TRectF(0, 0, right, bottom);
}

void TScrollBox::DoCalcContentBounds(TRectF& bounds) {
    if (OnCalcContentBounds) OnCalcContentBounds(this, bounds);
}

void TScrollBox::PlaceBars(bool horizontal, bool vertical) {
    const TRectF area = Padding()->PaddingRect(LocalRect());
    // Visibility is set before ViewportSize is read, so each bar's length leaves room for the
    // other.
    FHScrollBar->SetVisible(horizontal);
    FVScrollBar->SetVisible(vertical);
    const TSizeF view = ViewportSize();
    FVScrollBar->SetBounds(area.Right - BarSize, area.Top, BarSize, view.cy);
    FHScrollBar->SetBounds(area.Left, area.Bottom - BarSize, view.cx, BarSize);
}

void TScrollBox::UpdateContent() {
    // Re-entry is refused, and nothing happens while loading or destroying.
    if (FUpdating || IsLoading() || IsDestroying()) return;
    TFlagGuard guard(FUpdating);
    FContentDirty = false;
    const TRectF area = Padding()->PaddingRect(LocalRect());
    bool horizontal = FHScrollBar->Visible(), vertical = FVScrollBar->Visible();
    // Showing one bar takes room that may make the other direction overflow: settle in a few passes.
    for (int pass = 0; pass < 3; ++pass) {
        PlaceBars(horizontal, vertical);
        const TSizeF view = ViewportSize();
        // The content first gets the view's size so that its children realign to the view width
        // before they are measured.
        FContent->SetBoundsByBox(area.Left - FViewport.X, area.Top - FViewport.Y, view.cx, view.cy);
        FContentBounds = ChildrenBounds();
        DoCalcContentBounds(FContentBounds);
        // Take a 300 by 200 view, 290 by 250 content, AutoHide on and bars 16 thick. Pass 0 asks
        // for the vertical bar; in pass 1 the view narrows to 284 and the horizontal bar is asked
        // for; pass 2 settles. The 0.5 margin absorbs rounding.
        const bool wantH = FShowScrollBars && (!FAutoHide || FContentBounds.Right > view.cx + 0.5f);
        const bool wantV = FShowScrollBars && (!FAutoHide || FContentBounds.Bottom > view.cy + 0.5f);
        if (wantH == horizontal && wantV == vertical) break;
        horizontal = wantH;
        vertical = wantV;
    }
    PlaceBars(horizontal, vertical);
    const TSizeF view = ViewportSize();
    // The content is stretched to at least its children's bounds, keeping its position, so all of
    // it can be scrolled into view.
    FContent->SetBoundsByBox(FContent->Position()->X(), FContent->Position()->Y(),
                             std::max(view.cx, FContentBounds.Right),
                             std::max(view.cy, FContentBounds.Bottom));
    FHScrollBar->SetMax(FContentBounds.Right);
    FHScrollBar->SetViewportSize(view.cx);
    FVScrollBar->SetMax(FContentBounds.Bottom);
    FVScrollBar->SetViewportSize(view.cy);
    // This re-clamps the current position, since the content may have shrunk.
    MoveViewport(FViewport);
    Repaint();
}

void TScrollBox::MoveViewport(const TPointF& wanted) {
    const TSizeF view = ViewportSize();
    // The position is clamped to 0..extent-view: an extent of 1000 with a view of 300 turns a
    // wanted 900 into 700.
    const TPointF clamped(std::clamp(wanted.X, 0.0f, std::max(0.0f, FContentBounds.Right - view.cx)),
                          std::clamp(wanted.Y, 0.0f, std::max(0.0f, FContentBounds.Bottom - view.cy)));
    const TPointF old = FViewport;
    FViewport = clamped;
    const TRectF area = Padding()->PaddingRect(LocalRect());
    FContent->SetBounds(area.Left - FViewport.X, area.Top - FViewport.Y, FContent->Width(),
                        FContent->Height());
    // A bar whose value changes calls SetViewportPosition with the same coordinate, which finds
    // nothing to move and fires no second event.
    FHScrollBar->SetValue(FViewport.X);
    FVScrollBar->SetValue(FViewport.Y);
    if (old != FViewport) ViewportPositionChange(old, FViewport);
}

void TScrollBox::SetViewportPosition(const TPointF& p) {
    // Pending changes are applied first so that clamping uses current bounds.
    if (FContentDirty) UpdateContent();
    MoveViewport(p);
    Repaint();
}

void TScrollBox::ScrollBy(float dx, float dy) {
    // Positive deltas move the content down or right: viewport Y 100 with ScrollBy(0, 40) becomes
    // 60.
    SetViewportPosition(FViewport - TPointF(dx, dy));
}

void TScrollBox::ViewportPositionChange(const TPointF& oldPosition, const TPointF& newPosition) {
    if (OnViewportPositionChange) OnViewportPositionChange(this, oldPosition, newPosition);
}

void TScrollBox::DoRealign() {
    TStyledControl::DoRealign();
    // Unlike ContentChanged, a realign of the box updates the content at once.
    UpdateContent();
}

void TScrollBox::PrepareForPaint() {
    if (FContentDirty) UpdateContent();
    TStyledControl::PrepareForPaint();
}

void TScrollBox::MouseWheel(TShiftState shift, int delta, bool& handled) {
    TStyledControl::MouseWheel(shift, delta, handled);
    if (handled) return;
    const TPointF old = FViewport;
    const float step = float(delta) / 120 * WheelStep;
    // Shift or a horizontal wheel scrolls sideways. handled is set only when the viewport moved.
    if (shift & (ssShift | ssHorizontal))
        ScrollBy(step, 0);
    else
        ScrollBy(0, step);
    handled = FViewport != old;
}

} // namespace tk
