/*
 * Defines the kit's label, a toolkit label that starts auto-sized, outside the tab order and
 * looking up "vx.label.style", and registers its class.
 */
#include "uikit/VXctrl.LabelCtrl.FMX.h"

namespace vx {

using namespace tk;

const TMetaClass& TvxLabel::StaticClass() {
    static const TMetaClass meta("TvxLabel", &TLabel::StaticClass(),
                                 [](TFmxObject* o) { return new TvxLabel(o); });
    return meta;
}

TvxLabel::TvxLabel(TFmxObject* owner) : TLabel(owner) {
    SetAutoSize(true);
    SetTabStop(false);
    SetStyleLookup("vx.label.style");
}

void InitializeLabel() {
    RegisterFmxClasses({&TvxLabel::StaticClass()});
}

} // namespace vx
