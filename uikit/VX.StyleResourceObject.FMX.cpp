/*
 * Wraps an owned TvxStyleResource in a style-book object so the book can redirect one resource
 * name to another. Its style name defaults to its name, and it becomes the state the redirection
 * asks for once the object enters the resource pool.
 */
#include "uikit/VX.StyleResourceObject.FMX.h"

namespace vx {

const tk::TMetaClass& TvxStyleResourceObject::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxStyleResourceObject", &tk::TFmxObject::StaticClass(),
                         [](tk::TFmxObject* o) { return new TvxStyleResourceObject(o); });
        m.AddString<TvxStyleResourceObject>("StyleLookup", &TvxStyleResourceObject::StyleLookup,
                                            &TvxStyleResourceObject::SetStyleLookup);
        return m;
    }();
    return meta;
}

TvxStyleResourceObject::TvxStyleResourceObject(tk::TFmxObject* owner)
    : TFmxObject(owner), FStyleResource(std::make_unique<TvxStyleResource>()) {}

TvxStyleResourceObject::~TvxStyleResourceObject() = default;

void TvxStyleResourceObject::SetName(const std::string& name) {
    TFmxObject::SetName(name);
    // Only an empty style name is filled, so a style name set earlier stays.
    if (StyleName().empty()) SetStyleName(Name());
}

void TvxStyleResourceObject::AddToResourcePool() {
    TFmxObject::AddToResourcePool();
    // Runs after the base has pooled it. The wrapped resource then resolves its target for the
    // state this object's style name gives.
    FStyleResource->SetStyleState(StyleName());
}

void InitializeStyleResourceObject() {
    tk::RegisterFmxClass(TvxStyleResourceObject::StaticClass());
}

} // namespace vx
