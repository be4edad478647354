/*
 * Registers the panel and frame classes, each with a factory that builds it from an owner, and
 * gives every new instance its default size at the origin.
 */
#include "toolkit/FMX.Layouts.h"

#include "toolkit/FMX.Styles.h"

namespace tk {

const TMetaClass& TPanel::StaticClass() {
    static const TMetaClass meta("TPanel", &TStyledControl::StaticClass(),
                                 [](TFmxObject* o) { return new TPanel(o); });
    return meta;
}

TPanel::TPanel(TFmxObject* owner) : TStyledControl(owner) {
    // Called in TPanel's constructor, GetDefaultSize resolves to TPanel's own 120 by 100, not a
    // subclass override.
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

const TMetaClass& TFrame::StaticClass() {
    static const TMetaClass meta("TFrame", &TControl::StaticClass(),
                                 [](TFmxObject* o) { return new TFrame(o); });
    return meta;
}

TFrame::TFrame(TFmxObject* owner) : TControl(owner) {
    SetClipChildren(true);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

void TFrame::LoadLayout(const std::string& text) {
    ReadLayout(text, *this);
}

} // namespace tk
