/*
 * Resolves a style lookup name to an item in the style resource pool and reads a colour, brush or
 * picture helper from it. A layout found in the pool is searched for a child named after the
 * interface colour, and then for a child named after the style state or its fallbacks. Each
 * resource remembers the item it found and the last lookup it tried, holds a free notification on
 * the item, and drops both when the style or the interface colour changes, so the next read looks
 * up again. Redirection objects lead to another style resource and are followed under a depth
 * guard.
 */
#include "uikit/VX.StyleResource.FMX.h"

#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Styles.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.PictureHelperObject.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"

namespace vx {

namespace {

// Redirections may point at each other in a bad style book: following more than this many in one
// read gives nothing instead of recursing without end.
constexpr int MaxRedirections = 16;

// One counter shared by all threads and all resources, raised while a redirection read is on the
// stack. TooDeep holds from the 17th nested read on.
class TRedirectionDepth {
  public:
    TRedirectionDepth() { ++Depth(); }
    ~TRedirectionDepth() { --Depth(); }
    TRedirectionDepth(const TRedirectionDepth&) = delete;
    TRedirectionDepth& operator=(const TRedirectionDepth&) = delete;
    bool TooDeep() const { return Depth() > MaxRedirections; }

  private:
    static int& Depth() {
        static int depth = 0;
        return depth;
    }
};

} // namespace

const tk::TMetaClass& TvxStyleResource::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxStyleResource", &tk::TPersistent::StaticClass());
        // StyleLookup is published as a string property so style books can set it.
        m.AddString<TvxStyleResource>("StyleLookup", &TvxStyleResource::StyleLookup,
                                      &TvxStyleResource::SetStyleLookup);
        return m;
    }();
    return meta;
}

TvxStyleResource::TvxStyleResource() {
    auto& manager = tk::TMessageManager::DefaultManager();
    // Either message drops the item, so reads do not keep an item from a replaced book or from the
    // other colour.
    manager.Subscribe<tk::TStyleChangedMessage>(
        FStyleChanged, [this](const void*, tk::TStyleChangedMessage&) { ForgetStyleResourceItem(); });
    manager.Subscribe<TvxInterfaceColorChangedMessage>(
        FColorChanged, [this](const void*, TvxInterfaceColorChangedMessage&) { ForgetStyleResourceItem(); });
}

TvxStyleResource::~TvxStyleResource() {
    // Unsubscribing first stops callbacks during destruction; clearing the item then removes this
    // resource's free notification from it.
    FStyleChanged.Unsubscribe();
    FColorChanged.Unsubscribe();
    SetStyleResourceItem(nullptr);
}

void TvxStyleResource::Assign(const tk::TPersistent* source) {
    auto resource = dynamic_cast<const TvxStyleResource*>(source);
    if (!resource) return TPersistent::Assign(source);
    // If the source's lookup differs from this one's once the item is taken, SetStyleLookup drops
    // the item again and the next read looks up anew.
    FLastStyleLookup = resource->FLastStyleLookup;
    SetStyleResourceItem(resource->FStyleResourceItem);
    SetStyleLookup(resource->FStyleLookup);
}

tk::TFmxObject* TvxStyleResource::FindResource(const std::string& styleLookup) {
    tk::TFmxObject* resource = tk::TStyleResourcePool::Find(styleLookup);
    // Only a layout is a per-colour container; it falls back to itself when it has no child for
    // the current colour.
    if (!tk::ClassCast<tk::TLayout>(resource)) return resource;
    tk::TFmxObject* colored = FindChild(resource, GetInterfaceColorName());
    return colored ? colored : resource;
}

tk::TFmxObject* TvxStyleResource::FindChild(const tk::TFmxObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (tk::TFmxObject* child : parent->Children())
        if (child->StyleName() == name) return child;
    return nullptr;
}

tk::TFmxObject* TvxStyleResource::FindResourceForState(const std::string& styleLookup,
                                                       const std::string& styleState) {
    // An empty lookup gives nothing without searching the pool.
    if (styleLookup.empty()) return nullptr;
    tk::TFmxObject* base = FindResource(styleLookup);
    if (!tk::ClassCast<tk::TLayout>(base) || styleState.empty()) return base;
    // The first fallback with a child wins. When none has one, the layout itself is returned,
    // which holds no brush or picture, so reads from it give 0 or none.
    for (const std::string& name : StyleStateFallbacks(styleState))
        if (tk::TFmxObject* child = FindChild(base, name)) return child;
    return base;
}

tk::TAlphaColor TvxStyleResource::ColorOf(tk::TFmxObject* item) {
    const tk::TBrush* brush = BrushOf(item);
    return brush ? brush->Color() : 0;
}

tk::TBrush* TvxStyleResource::BrushOf(tk::TFmxObject* item) {
    if (auto redirection = tk::ClassCast<TvxStyleResourceObject>(item)) {
        // In two redirections that point at each other, the 17th nested read gives none and the
        // calls unwind.
        const TRedirectionDepth depth;
        return depth.TooDeep() ? nullptr : redirection->StyleResource()->Brush();
    }
    if (auto brushObject = tk::ClassCast<tk::TBrushObject>(item)) return brushObject->Brush();
    return nullptr;
}

TvxPictureHelper* TvxStyleResource::PictureHelperOf(tk::TFmxObject* item) {
    if (auto redirection = tk::ClassCast<TvxStyleResourceObject>(item)) {
        const TRedirectionDepth depth;
        return depth.TooDeep() ? nullptr : redirection->StyleResource()->PictureHelper();
    }
    if (auto pictureObject = tk::ClassCast<TvxPictureHelperObject>(item))
        return pictureObject->PictureHelper();
    return nullptr;
}

tk::TAlphaColor TvxStyleResource::GetColor(const std::string& styleLookup, const std::string& styleState) {
    return ColorOf(FindResourceForState(styleLookup, styleState));
}

tk::TAlphaColor TvxStyleResource::GetColor(const std::string& styleLookup, TvxStyleState styleState) {
    return GetColor(styleLookup, StyleStateName(styleState));
}

void TvxStyleResource::SetStyleLookup(const std::string& value) {
    // Setting the same lookup keeps the item and raises no change.
    if (value == FStyleLookup) return;
    FStyleLookup = value;
    // Clearing the item also clears the lookup last tried, so the next read searches for the new
    // name.
    SetStyleResourceItem(nullptr);
    DoChanged();
}

bool TvxStyleResource::IsAcceptedItem(const tk::TFmxObject* item) {
    return tk::ClassCast<tk::TBrushObject>(item) || tk::ClassCast<TvxPictureHelperObject>(item) ||
           tk::ClassCast<TvxStyleResourceObject>(item);
}

void TvxStyleResource::SetStyleResourceItem(tk::TFmxObject* value) {
    if (value == FStyleResourceItem) return;
    if (FStyleResourceItem) FStyleResourceItem->RemoveFreeNotify(this);
    FStyleResourceItem = nullptr;
    if (!value) {
        FLastStyleLookup.clear();
        FLastStyleStateLookup.clear();
        FValidStates = {};
        return;
    }
    if (!IsAcceptedItem(value)) return; // refused: the lookups already tried stay remembered
    FStyleResourceItem = value;
    // The free notification lets FreeNotification drop the item when it is destroyed.
    value->AddFreeNotify(this);
    // An item set directly also supplies the lookup when none was given.
    if (FStyleLookup.empty()) FStyleLookup = value->StyleName();
}

// A new style book or colour: the next read looks up again, also after a lookup that found nothing
// (a resource read before the book was loaded would otherwise stay empty).
void TvxStyleResource::ForgetStyleResourceItem() {
    SetStyleResourceItem(nullptr);
    // When no item is held, SetStyleResourceItem returns early without clearing, so these clears
    // are what allow a lookup that found nothing to be retried.
    FLastStyleLookup.clear();
    FLastStyleStateLookup.clear();
}

void TvxStyleResource::FreeNotification(tk::TFmxObject* object) {
    // Notifications from any other object are ignored.
    if (object != FStyleResourceItem) return;
    SetStyleResourceItem(nullptr);
    DoChanged();
}

TvxStyleStates TvxStyleResource::ValidStates() {
    // Computed again only for a new lookup, or after a style or colour change has cleared the
    // remembered one.
    if (!FStyleLookup.empty() && FStyleLookup != FLastStyleStateLookup) {
        FLastStyleStateLookup = FStyleLookup;
        FValidStates = {};
        // A state counts as valid when the current colour's layout has a child of that state's
        // name; an item that is not a layout gives no states.
        if (auto layout = tk::ClassCast<tk::TLayout>(FindResource(FStyleLookup)))
            for (size_t i = 0; i < StyleStateNames.size(); ++i)
                if (FindChild(layout, std::string(StyleStateNames[i])))
                    FValidStates.Include(TvxStyleState(i));
    }
    return FValidStates;
}

void TvxStyleResource::UpdateStyleResourceItem() {
    // A held item, an empty lookup or a lookup already tried skips the search, so a failed lookup
    // is not repeated on every read.
    if (FStyleResourceItem || FStyleLookup.empty() || FStyleLookup == FLastStyleLookup) return;
    FLastStyleLookup = FStyleLookup;
    SetStyleResourceItem(FindResourceForState(FStyleLookup, FStyleState));
}

tk::TAlphaColor TvxStyleResource::Color() {
    UpdateStyleResourceItem();
    return ColorOf(FStyleResourceItem);
}

tk::TBrush* TvxStyleResource::Brush() {
    UpdateStyleResourceItem();
    return BrushOf(FStyleResourceItem);
}

TvxPictureHelper* TvxStyleResource::PictureHelper() {
    UpdateStyleResourceItem();
    return PictureHelperOf(FStyleResourceItem);
}

void TvxStyleResource::DoChanged() {
    // Nothing is told when no handler is set.
    if (OnChanged) OnChanged(this);
}

} // namespace vx
