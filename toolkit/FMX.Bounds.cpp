/*
 * Builds the metaclasses that publish the float properties of the three value types, and
 * implements their change-notifying setters and Assign. Each setter compares with the stored value
 * and calls OnChange only on a real change, so repeated equal writes notify no one. Assign from
 * the same type goes through that setter and so notifies at most once, while any other source
 * falls back to TPersistent::Assign.
 */
#include "toolkit/FMX.Bounds.h"

namespace tk {

const TMetaClass& TBounds::StaticClass() {
    // Built once on the first call as a function-local static, with TPersistent's metaclass as the
    // parent.
    static const TMetaClass meta = [] {
        TMetaClass m("TBounds", &TPersistent::StaticClass());
        m.AddFloat<TBounds>("Left", &TBounds::Left, &TBounds::SetLeft);
        m.AddFloat<TBounds>("Top", &TBounds::Top, &TBounds::SetTop);
        m.AddFloat<TBounds>("Right", &TBounds::Right, &TBounds::SetRight);
        m.AddFloat<TBounds>("Bottom", &TBounds::Bottom, &TBounds::SetBottom);
        return m;
    }();
    return meta;
}

void TBounds::Change(float& field, float v) {
    // Exact float comparison: a NaN never equals itself, so writing NaN notifies every time.
    if (field == v) return;
    field = v;
    if (OnChange) OnChange();
}

void TBounds::SetRect(float l, float t, float r, float b) {
    // Setting several sides at once raises OnChange only once.
    if (FLeft == l && FTop == t && FRight == r && FBottom == b) return;
    FLeft = l, FTop = t, FRight = r, FBottom = b;
    if (OnChange) OnChange();
}

TRectF TBounds::PaddingRect(const TRectF& r) const {
    // Insets r by the four sides, e.g. r (0,0,100,50) with sides 10,5,10,5 gives (10,5,90,45);
    // nothing is clamped.
    return TRectF(r.Left + FLeft, r.Top + FTop, r.Right - FRight, r.Bottom - FBottom);
}

void TBounds::Assign(const TPersistent* source) {
    if (auto* b = dynamic_cast<const TBounds*>(source))
        return SetRect(b->FLeft, b->FTop, b->FRight, b->FBottom);
    TPersistent::Assign(source);
}

const TMetaClass& TPosition::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TPosition", &TPersistent::StaticClass());
        m.AddFloat<TPosition>("X", &TPosition::X, &TPosition::SetX);
        m.AddFloat<TPosition>("Y", &TPosition::Y, &TPosition::SetY);
        return m;
    }();
    return meta;
}

void TPosition::SetPoint(const TPointF& p) {
    if (p == FPoint) return;
    FPoint = p;
    if (OnChange) OnChange();
}

void TPosition::Assign(const TPersistent* source) {
    if (auto* p = dynamic_cast<const TPosition*>(source)) return SetPoint(p->FPoint);
    TPersistent::Assign(source);
}

const TMetaClass& TControlSize::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TControlSize", &TPersistent::StaticClass());
        m.AddFloat<TControlSize>("Width", &TControlSize::Width, &TControlSize::SetWidth);
        m.AddFloat<TControlSize>("Height", &TControlSize::Height, &TControlSize::SetHeight);
        return m;
    }();
    return meta;
}

void TControlSize::SetSize(const TSizeF& s) {
    if (s == FSize) return;
    FSize = s;
    if (OnChange) OnChange();
}

void TControlSize::Assign(const TPersistent* source) {
    if (auto* s = dynamic_cast<const TControlSize*>(source)) return SetSize(s->FSize);
    TPersistent::Assign(source);
}

} // namespace tk
