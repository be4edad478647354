/*
 * Lays out a parent's aligned children in two passes over a shared "remaining" rectangle that
 * starts as the client area. First, edge-aligned controls are placed in a fixed order, from the
 * Most kinds to the plain Top, Bottom, Left and Right. Each one takes its height or width, plus
 * its margins, off one side of that rectangle. Then every other aligned control is placed inside
 * whatever the edges left, or inside the full rectangle for Contents. Each helper applies the
 * control's own margins, and widths and heights are clamped at zero before SetBounds.
 */
#include "toolkit/FMX.Align.h"

#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Controls.h"

#include <algorithm>

namespace tk {

// Listed in the enum's declaration order, so entry i is the name of TAlignLayout value i.
std::vector<std::string> AlignLayoutNames() {
    return {"None",       "Top",       "Left",   "Right",    "Bottom",  "MostTop",    "MostBottom",
            "MostLeft",   "MostRight", "Client", "Contents", "Center",  "VertCenter", "HorzCenter",
            "Horizontal", "Vertical",  "Scale",  "Fit",      "FitLeft", "FitRight"};
}

// ---------------------------------------------------------------- alignment

namespace {

using A = TAlignLayout;

struct TAlignPass {
    TRectF Remaining;
};

// A margin wider than the rectangle gives inverted edges; Place later turns the resulting negative
// size into zero.
TRectF Deflate(const TRectF& r, const TBounds& m) {
    return TRectF(r.Left + m.Left(), r.Top + m.Top(), r.Right - m.Right(), r.Bottom - m.Bottom());
}

float NonNegative(float v) {
    return v > 0 ? v : 0;
}

// A negative width or height, as when margins exceed the space left, reaches SetBounds as 0.
void Place(TControl* c, float x, float y, float w, float h) {
    c->SetBounds(x, y, NonNegative(w), NonNegative(h));
}

// Example: with r.Top at 0, a Top control 30 high with top and bottom margins of 5 is placed at y
// 5, and r.Top becomes 40. The control keeps its own height (Top, Bottom) or width (Left, Right).
// It is stretched across the other axis less its margins.
void PlaceEdge(TControl* c, TRectF& r) {
    const TBounds& m = *c->Margins();
    const float w = c->Width(), h = c->Height();
    switch (c->Align()) {
    case A::Top:
    case A::MostTop:
        Place(c, r.Left + m.Left(), r.Top + m.Top(), r.Width() - m.Left() - m.Right(), h);
        r.Top += m.Top() + h + m.Bottom();
        break;
    case A::Bottom:
    case A::MostBottom:
        Place(c, r.Left + m.Left(), r.Bottom - m.Bottom() - h, r.Width() - m.Left() - m.Right(), h);
        r.Bottom -= m.Top() + h + m.Bottom();
        break;
    case A::Left:
    case A::MostLeft:
        Place(c, r.Left + m.Left(), r.Top + m.Top(), w, r.Height() - m.Top() - m.Bottom());
        r.Left += m.Left() + w + m.Right();
        break;
    case A::Right:
    case A::MostRight:
        Place(c, r.Right - m.Right() - w, r.Top + m.Top(), w, r.Height() - m.Top() - m.Bottom());
        r.Right -= m.Left() + w + m.Right();
        break;
    // Non-edge kinds are left for PlaceInRemaining.
    default:
        break;
    }
}

// Example: a 100x50 control in a 200x200 area gives k = min(2, 4) = 2, so it becomes 200x100 at y
// 50. The early return avoids dividing by a zero size.
void PlaceFit(TControl* c, const TRectF& area) {
    const float w = c->Width(), h = c->Height();
    if (!(w > 0) || !(h > 0) || area.IsEmpty()) return;
    const float k = std::min(area.Width() / w, area.Height() / h);
    const float fw = w * k, fh = h * k;
    float x = area.Left + (area.Width() - fw) / 2;
    if (c->Align() == A::FitLeft) x = area.Left;
    if (c->Align() == A::FitRight) x = area.Right - fw;
    Place(c, x, area.Top + (area.Height() - fh) / 2, fw, fh);
}

// Contents ignores the edge controls and uses the whole rectangle. Horizontal keeps the control's
// current Y, and Vertical keeps its X.
void PlaceInRemaining(TControl* c, const TRectF& r, const TRectF& full, const TSizeF& lastClient,
                      const TRectF& client) {
    const TRectF area = Deflate(r, *c->Margins());
    const float w = c->Width(), h = c->Height();
    const TPointF pos = c->Position()->Point();
    switch (c->Align()) {
    case A::Client:
        Place(c, area.Left, area.Top, area.Width(), area.Height());
        break;
    case A::Contents: {
        const TRectF all = Deflate(full, *c->Margins());
        Place(c, all.Left, all.Top, all.Width(), all.Height());
        break;
    }
    case A::Center:
        Place(c, area.Left + (area.Width() - w) / 2, area.Top + (area.Height() - h) / 2, w, h);
        break;
    case A::VertCenter:
        Place(c, area.Left, area.Top + (area.Height() - h) / 2, area.Width(), h);
        break;
    case A::HorzCenter:
        Place(c, area.Left + (area.Width() - w) / 2, area.Top, w, area.Height());
        break;
    case A::Horizontal:
        Place(c, area.Left, pos.Y, area.Width(), h);
        break;
    case A::Vertical:
        Place(c, pos.X, area.Top, w, area.Height());
        break;
    // Example: the client grows from 200 to 400 wide, so a control at x 10 with width 50 becomes x
    // 20 with width 100. Scale is skipped while lastClient has no size yet.
    case A::Scale:
        if (lastClient.cx > 0 && lastClient.cy > 0) {
            const float kx = client.Width() / lastClient.cx, ky = client.Height() / lastClient.cy;
            Place(c, pos.X * kx, pos.Y * ky, w * kx, h * ky);
        }
        break;
    case A::Fit:
    case A::FitLeft:
    case A::FitRight:
        PlaceFit(c, area);
        break;
    default:
        break;
    }
}

} // namespace

// Every MostTop control is placed before any MostBottom, and so on down the list. A Most control
// therefore always sits outside the plain edge controls of the same side. Within one kind, the
// order of the children decides. Hidden controls take no space.
void AlignControls(const std::vector<TControl*>& children, const TRectF& client, const TRectF& full,
                   TSizeF& lastClient) {
    TRectF r = client;
    static const A edgeOrder[] = {A::MostTop, A::MostBottom, A::MostLeft, A::MostRight,
                                  A::Top,     A::Bottom,     A::Left,     A::Right};
    for (A kind : edgeOrder)
        for (TControl* c : children)
            if (c->Visible() && c->Align() == kind) PlaceEdge(c, r);
    // Edge kinds reach the default case of PlaceInRemaining here and keep where the first pass put
    // them.
    for (TControl* c : children)
        if (c->Visible() && c->Align() != A::None) PlaceInRemaining(c, r, full, lastClient, client);
    // Stored only after placing, so the next pass's Scale divides by this pass's size.
    lastClient = client.Size();
}

} // namespace tk
