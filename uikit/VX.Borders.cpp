/*
 * Implements the kit's borders. The four sides live in one rectangle, and every setter goes
 * through SetSide, so Changed fires only on a real change. AssignTo copies the whole rectangle to
 * other borders with at most one Changed. TvxBorders adds scaling, which writes the rectangle
 * directly.
 */
#include "uikit/VX.Borders.h"

#include "foundation/VX.FPUFix.h"

namespace vx {

const tk::TMetaClass& TvxCustomBorders::StaticClass() {
    // The four sides are published as integer properties bound to their getters and setters, so
    // streamed values also pass through SetSide.
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxCustomBorders", &tk::TPersistent::StaticClass());
        m.AddInt<TvxCustomBorders>("Left", &TvxCustomBorders::Left, &TvxCustomBorders::SetLeft);
        m.AddInt<TvxCustomBorders>("Top", &TvxCustomBorders::Top, &TvxCustomBorders::SetTop);
        m.AddInt<TvxCustomBorders>("Right", &TvxCustomBorders::Right, &TvxCustomBorders::SetRight);
        m.AddInt<TvxCustomBorders>("Bottom", &TvxCustomBorders::Bottom, &TvxCustomBorders::SetBottom);
        return m;
    }();
    return meta;
}

void TvxCustomBorders::SetSide(int& side, int value) {
    // Writing the value a side already has returns here, so it raises no Changed.
    if (side == value) return;
    side = value;
    Changed();
}

bool TvxCustomBorders::AssignTo(tk::TPersistent* dest) const {
    auto borders = dynamic_cast<TvxCustomBorders*>(dest);
    // A destination that is not borders falls back to the base assignment.
    if (!borders) return TvxPersistent::AssignTo(dest);
    if (borders->FRect != FRect) {
        borders->FRect = FRect;
        borders->Changed();
    }
    return true;
}

const tk::TMetaClass& TvxBorders::StaticClass() {
    static const tk::TMetaClass meta("TvxBorders", &TvxCustomBorders::StaticClass());
    return meta;
}

void TvxBorders::ChangeScale(int multiplier, int divisor) {
    if (divisor == 0) return; // no scale to apply (the rounding division would answer -1)
    tk::TRect& r = RectField();
    // Example: a side of 10 scaled by 3 / 2 becomes 15. Nothing is notified, because RectField
    // bypasses SetSide.
    r.Left = MulDivFloat(r.Left, multiplier, divisor);
    r.Top = MulDivFloat(r.Top, multiplier, divisor);
    r.Right = MulDivFloat(r.Right, multiplier, divisor);
    r.Bottom = MulDivFloat(r.Bottom, multiplier, divisor);
}

} // namespace vx
