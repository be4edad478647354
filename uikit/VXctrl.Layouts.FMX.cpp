/*
 * Implements the kit's styled layout and its automatic sizing. Each realign places the children
 * first. DoAutoSize then asks ContentSize what the visible children need by their alignment,
 * rounds that to device pixels, resizes the layout and places the children again. FDisableAutoSize
 * is held during that second placement so it cannot start another sizing. OnPrepareForPaint lets
 * the owner act before each paint.
 */
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.StdCtrls.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vx {

using namespace tk;

using A = TAlignLayout;

namespace {

// True when `align` is one of `group`, found by a linear scan.
bool AlignIn(A align, std::initializer_list<A> group) {
    return std::find(group.begin(), group.end(), align) != group.end();
}

// What a child takes of the layout, its margins included.
TSizeF NeededSize(const TControl& child) {
    const TBounds& m = *child.Margins();
    const float marginW = m.Left() + m.Right(), marginH = m.Top() + m.Bottom();
    const auto* label = dynamic_cast<const TLabel*>(&child);
    // Only auto-sized labels are measured from their text; every other control counts with its
    // current size plus margins.
    if (!label || !label->AutoSize()) return TSizeF(child.Width() + marginW, child.Height() + marginH);
    // Labels stacked top to bottom wrap to the width they were given; others take one line.
    const bool wrap = AlignIn(child.Align(), {A::Top, A::Bottom, A::MostTop, A::MostBottom});
    // A non-wrapping label is measured in a 1e6-wide box, so its text stays on one line. The
    // results are rounded up (40.2 becomes 41) so the label never gets less than its text
    // measures.
    const TRectF text = MeasureText(label->Text(), *label->TextSettings()->Font(),
                                    TRectF(0, 0, wrap ? child.Width() : 1e6f, 1e6f), wrap);
    const TBounds& p = *child.Padding();
    return TSizeF(std::ceil(text.Width()) + p.Left() + p.Right() + marginW,
                  std::ceil(text.Height()) + p.Top() + p.Bottom() + marginH);
}

// Rounds a length to whole device pixels at `scale`.
float ToDevicePixels(float length, float scale) {
    // A zero, negative, NaN or infinite scale falls back to 1; NaN fails `scale > 0`. Example:
    // 10.3 at scale 1.5 gives round(15.45) = 15, and 15 / 1.5 = 10.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    return std::round(length * scale) / scale;
}

} // namespace

const TMetaClass& TvxStyledLayout::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxStyledLayout", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TvxStyledLayout(o); });
        using L = TvxStyledLayout;
        m.AddBool<L>("AutoSize", &L::AutoSize, &L::SetAutoSize);
        m.AddEvent("OnPrepareForPaint", &L::OnPrepareForPaint);
        return m;
    }();
    return meta;
}

TvxStyledLayout::TvxStyledLayout(TFmxObject* owner) : TStyledControl(owner) {
    // Not hit-tested, so clicks on the layout's empty area are not taken by it.
    SetHitTest(false);
}

void TvxStyledLayout::SetAutoSize(bool v) {
    if (v == FAutoSize) return;
    FAutoSize = v;
    // Turning AutoSize on sizes the layout at once through a realign; turning it off keeps the
    // current size.
    AutoSizeRealign();
}

void TvxStyledLayout::AutoSizeRealign() {
    if (FAutoSize) Realign();
}

void TvxStyledLayout::PrepareForPaint() {
    TStyledControl::PrepareForPaint();
    // The event fires after the base preparation has run.
    if (OnPrepareForPaint) OnPrepareForPaint(this);
}

void TvxStyledLayout::DoRealign() {
    TStyledControl::DoRealign();
    // Skipped while DoAutoSize's own realign is running.
    if (FAutoSize && !FDisableAutoSize) DoAutoSize();
}

TSizeF TvxStyledLayout::ContentSize() const {
    float maxW = 0, maxH = 0, sumW = 0, sumH = 0;
    for (const TControl* child : Controls()) {
        const A align = child->Align();
        // Skipped: the style's resource link, hidden children, and children aligned Client,
        // Contents or Fit*, which take their size from the layout.
        if (child == ResourceLink() || !child->Visible() ||
            AlignIn(align, {A::Client, A::Contents, A::Fit, A::FitLeft, A::FitRight}))
            continue;
        const TSizeF n = NeededSize(*child);
        // An unaligned child counts with its far margin edge. Example: X 10, width 50 and right
        // margin 5 need 65 wide.
        if (align == A::None) {
            // The child's margin rectangle: its left margin is already part of its position.
            maxW = std::max(maxW, child->Position()->X() + child->Width() + child->Margins()->Right());
            maxH = std::max(maxH, child->Position()->Y() + child->Height() + child->Margins()->Bottom());
        }
        // Each group adds up along the direction its children stack and takes the largest across
        // it. Center and Scale belong to this group and the next, so they count both ways.
        if (AlignIn(align, {A::Center, A::HorzCenter, A::Vertical, A::Scale})) {
            maxW = std::max(maxW, n.cx);
            sumH += n.cy;
        }
        if (AlignIn(align, {A::Center, A::VertCenter, A::Horizontal, A::Scale})) {
            maxH = std::max(maxH, n.cy);
            sumW += n.cx;
        }
        if (AlignIn(align, {A::Left, A::Right, A::MostLeft, A::MostRight})) {
            sumW += n.cx;
            maxH = std::max(maxH, n.cy);
        }
        if (AlignIn(align, {A::Top, A::Bottom, A::MostTop, A::MostBottom})) {
            sumH += n.cy;
            maxW = std::max(maxW, n.cx);
        }
    }
    const TBounds& p = *Padding();
    // Per axis, the larger of the stacked total and the largest extent wins. Example: left
    // children 30 and 40 wide plus a top child 100 wide give max(70, 100) = 100 wide, plus
    // padding.
    return TSizeF(std::max(sumW, maxW) + p.Left() + p.Right(), std::max(sumH, maxH) + p.Top() + p.Bottom());
}

void TvxStyledLayout::DoAutoSize() {
    const A align = Align();
    // The resource link is one of the controls, so a layout holding only its style has nothing to
    // size to.
    const bool onlyStyle = Controls().size() == (ResourceLink() ? 1u : 0u);
    // Client, Contents and Scale layouts get their size from the parent, so they are left as they
    // are.
    if (AlignIn(align, {A::Client, A::Contents, A::Scale}) || onlyStyle) return;
    // Keeps FDisableAutoSize set for the rest of this call, so the DoRealign below does not
    // re-enter DoAutoSize.
    TFlagGuard guard(FDisableAutoSize);
    const TSizeF wanted = ContentSize();
    // A side is applied only when the alignment leaves it to the control. Top sets only the
    // height, Left only the width, and None, Center and Fit* set both.
    const bool applyWidth = AlignIn(align, {A::None, A::Left, A::Right, A::MostLeft, A::MostRight, A::Center,
                                            A::Vertical, A::Fit, A::FitLeft, A::FitRight});
    const bool applyHeight = AlignIn(align, {A::None, A::Top, A::Bottom, A::MostTop, A::MostBottom, A::Center,
                                             A::Horizontal, A::Fit, A::FitLeft, A::FitRight});
    const float scale = Scene() ? Scene()->GetSceneScale() : 1;
    const float w = applyWidth ? ToDevicePixels(wanted.cx, scale) : Width();
    const float h = applyHeight ? ToDevicePixels(wanted.cy, scale) : Height();
    // An unchanged size returns before SetBounds, which ends the chain of realigns.
    if (w == Width() && h == Height()) return;
    // The position is kept; only the width and height change.
    SetBounds(Position()->X(), Position()->Y(), w, h);
    // The children were placed in the old size: place them again in the new one.
    TStyledControl::DoRealign();
}

void InitializeLayouts() {
    RegisterFmxClass(TvxStyledLayout::StaticClass());
}

} // namespace vx
