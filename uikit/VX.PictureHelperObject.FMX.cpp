/*
 * Defines a style-book object class that owns one picture helper, exposes it as the
 * "PictureHelper" object property and registers the class by name. When it is named while its
 * style name is empty, it copies the name into the style name with a flag raised that keeps it out
 * of the resource pool.
 */
#include "uikit/VX.PictureHelperObject.FMX.h"

namespace vx {

// Built once on first call; the factory lambda lets a style-book reader create the object with its
// owner.
const tk::TMetaClass& TvxPictureHelperObject::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxPictureHelperObject", &tk::TFmxObject::StaticClass(),
                         [](tk::TFmxObject* o) { return new TvxPictureHelperObject(o); });
        m.AddObject<TvxPictureHelperObject, TvxPictureHelper>("PictureHelper",
                                                              &TvxPictureHelperObject::PictureHelper);
        return m;
    }();
    return meta;
}

TvxPictureHelperObject::TvxPictureHelperObject(tk::TFmxObject* owner)
    : TFmxObject(owner), FPictureHelper(std::make_unique<TvxPictureHelper>()) {}

TvxPictureHelperObject::~TvxPictureHelperObject() = default;

void TvxPictureHelperObject::SetName(const std::string& name) {
    TFmxObject::SetName(name);
    if (!StyleName().empty()) return;
    // The flag is set only around SetStyleName, so a pool entry that call would make is skipped,
    // while later pool entries go through.
    FNamingStyle = true;
    SetStyleName(Name());
    FNamingStyle = false;
}

void TvxPictureHelperObject::AddToResourcePool() {
    if (!FNamingStyle) TFmxObject::AddToResourcePool();
}

void InitializePictureHelperObject() {
    tk::RegisterFmxClass(TvxPictureHelperObject::StaticClass());
}

} // namespace vx
