/*
 * A scroll box that reports each change of its content's child count feeds a list that counts
 * additions and removals, drops its item cache and keeps a valid tab item. The list owns one such
 * box filling its area and forwards the box's vertical scroll and content-bounds events as its
 * own. Items() rebuilds the cache lazily from the content's controls, filtered by IsItem. Keys go
 * DialogKey, then FocusedItem, then KeyTarget or PageTarget, then FocusItem. The one-Tab-stop rule
 * lives in SetTabItem, which holds an object guard so KeepTabItem can tell when the current item
 * was freed; form focus messages make the newly focused item current.
 */
#include "uikit/VXctrl.ScrollList.FMX.h"

#include <algorithm>

namespace vx {

using namespace tk;

// ---------------------------------------------------------------- TvxScrollListScrollBox

const TMetaClass& TvxScrollListScrollBox::StaticClass() {
    static const TMetaClass meta("TvxScrollListScrollBox", &TvxScrollBox::StaticClass(),
                                 [](TFmxObject* o) { return new TvxScrollListScrollBox(o); });
    return meta;
}

TvxScrollListScrollBox::TvxScrollListScrollBox(TFmxObject* owner) : TvxScrollBox(owner) {}

// The content tells the box of every change, realigns included: only a changed child count is an
// addition or a removal.
void TvxScrollListScrollBox::ContentChanged() {
    TvxScrollBox::ContentChanged();
    const int count = Content()->ChildrenCount();
    // The count starts at 0, so the first child is noticed; a realign that leaves the count
    // unchanged raises nothing.
    if (count == FContentCount) return;
    FContentCount = count;
    if (OnAddRemObject) OnAddRemObject(this);
}

// ---------------------------------------------------------------- TvxCustomScrollList

const TMetaClass& TvxCustomScrollList::StaticClass() {
    static const TMetaClass meta("TvxCustomScrollList", &TvxStyledLayout::StaticClass());
    return meta;
}

TvxCustomScrollList::TvxCustomScrollList(TFmxObject* owner) : TvxStyledLayout(owner) {
    FScrollBox = new TvxScrollListScrollBox(this);
    FScrollBox->SetStored(false);
    FScrollBox->SetAlign(TAlignLayout::Client);
    FScrollBox->SetParent(this);
    FScrollBox->SetStyleLookup(ScrollBoxStyleLookup);
    FScrollBox->OnAddRemObject = [this](TFmxObject*) {
        // RemoveItem compares this counter to tell whether its own removal was the only change.
        ++FContentChanges;
        DropCache();
        KeepTabItem();
    };
    FScrollBox->OnViewportPositionChange = [this](TFmxObject*, const TPointF& from, const TPointF& to) {
        // Only vertical moves raise OnScroll.
        if (from.Y != to.Y && OnScroll) OnScroll(this);
    };
    FScrollBox->OnCalcContentBounds = [this](TFmxObject*, TRectF& bounds) {
        if (OnCalcContentBounds) OnCalcContentBounds(this, bounds);
    };
    FFocusSubscription = TMessageManager::DefaultManager().SubscribeToMessage<TFormChangingFocusControl>(
        [this](const void*, TFormChangingFocusControl& message) { FocusChanged(message); });
}

TvxCustomScrollList::~TvxCustomScrollList() {
    TMessageManager::DefaultManager().Unsubscribe<TFormChangingFocusControl>(FFocusSubscription);
    // The box's items go with it after this list has stopped being one.
    FScrollBox->OnAddRemObject = nullptr;
    FScrollBox->OnViewportPositionChange = nullptr;
    FScrollBox->OnCalcContentBounds = nullptr;
    FList.clear();
}

const std::vector<TControl*>& TvxCustomScrollList::Items() const {
    // The cache is mutable so const accessors can rebuild it; every content change clears
    // FCacheValid through DropCache.
    if (!FCacheValid) {
        FList.clear();
        for (TControl* c : FScrollBox->Content()->Controls())
            if (IsItem(*c)) FList.push_back(c);
        FCacheValid = true;
    }
    return FList;
}

TControl* TvxCustomScrollList::ItemAt(int index) const {
    const std::vector<TControl*>& items = Items();
    // Any index outside the items gives nullptr.
    return index >= 0 && index < int(items.size()) ? items[index] : nullptr;
}

void TvxCustomScrollList::AddItems() {
    // ClearItems opens its own update inside this one, so clearing and adding share one outer
    // update of the box.
    FScrollBox->BeginUpdate();
    ClearItems();
    DoAddItems();
    FScrollBox->EndUpdate();
}

// Out of the tree now, freed once the current event has returned.
void TvxCustomScrollList::Detach(TControl* control) {
    control->SetParent(nullptr);
    control->Release();
}

void TvxCustomScrollList::ClearItems() {
    FScrollBox->BeginUpdate();
    // A copy: each Detach takes a control out of the content, which would change a list being
    // walked.
    const std::vector<TControl*> controls = FScrollBox->Content()->Controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        Detach(*it);
    DropCache();
    FScrollBox->EndUpdate();
}

void TvxCustomScrollList::AddItem(TControl* item) {
    const std::vector<TControl*>& content = FScrollBox->Content()->Controls();
    const TControl* last = content.empty() ? nullptr : content.back();
    // Example: last bottom 40 with bottom margin 4 and a new item's top margin 2 put the item at Y
    // 46; top alignment then keeps it below the last control.
    const float lastBottom = last ? last->BoundsRect().Bottom + last->Margins()->Bottom() : 0;
    item->Position()->SetY(lastBottom + item->Margins()->Top());
    item->SetAlign(TAlignLayout::Top);
    // Parenting to the box places the item in its content, where Items looks for it.
    item->SetParent(FScrollBox);
    // After parenting, which numbers a new child by its place.
    item->SetTabOrder(last ? last->TabOrder() + 1 : 0);
    DropCache();
    // A control that is not an item, such as a descendant of the item class, is placed but gets no
    // tab handling.
    if (!IsItem(*item)) return;
    SetTabStops(*item, false);
    // The first item added becomes the current tab item.
    if (!FTabItem) SetTabItem(item);
}

void TvxCustomScrollList::RemoveItem(int index) {
    TControl* item = ItemAt(index);
    if (!item) return;
    // ItemAt has just rebuilt the cache if needed, so FList[index] is this item when the erase
    // below runs.
    const int changes = FContentChanges;
    Detach(item);
    // The cache loses this item rather than being built again from every row, unless handlers run
    // by the removal (focus, hover) changed the content as well.
    if (FContentChanges == changes + 1) {
        FList.erase(FList.begin() + index);
        // Detach raised OnAddRemObject, which dropped the cache; after the erase the list matches
        // the content again.
        FCacheValid = true;
    }
}

int TvxCustomScrollList::ItemIndex() const {
    const std::vector<TControl*>& items = Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (auto* frame = dynamic_cast<const IvxFrameListItem*>(items[i]); frame && frame->GetSelected())
            return int(i);
    return -1;
}

void TvxCustomScrollList::SetItemIndex(int index) {
    const std::vector<TControl*>& items = Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (auto* frame = dynamic_cast<IvxFrameListItem*>(items[i])) frame->SetSelected(int(i) == index);
}

void TvxCustomScrollList::SetSelectedItem(const IvxFrameListItem* selected) {
    for (TControl* item : Items())
        if (auto* frame = dynamic_cast<IvxFrameListItem*>(item)) frame->SetSelected(frame == selected);
}

float TvxCustomScrollList::CalcHeight(int count) const {
    const std::vector<TControl*>& items = Items();
    // A count above the number of items is cut to it; the maximum of the bottoms is taken rather
    // than the last one.
    const size_t n = count < 0 ? items.size() : std::min(items.size(), size_t(count));
    float bottom = 0;
    for (size_t i = 0; i < n; ++i)
        bottom = std::max(bottom, items[i]->BoundsRect().Bottom + items[i]->Margins()->Bottom());
    return bottom;
}

void TvxCustomScrollList::ScrollIntoView(int index) {
    // true brings the item's top to the viewport's top.
    if (TControl* item = ItemAt(index)) FScrollBox->ScrollIntoView(item, true);
}

// ---------------------------------------------------------------- moving the focus by key

void TvxCustomScrollList::DialogKey(uint16_t& key, TShiftState shift) {
    TvxStyledLayout::DialogKey(key, shift);
    // Keys the base already handled, and keys with any modifier, are left alone.
    if (key == 0 || (shift & (ssCtrl | ssAlt | ssShift | ssCommand)) != 0) return;
    const int from = FocusedItem();
    if (from < 0) return;
    const int to = KeyTarget(key, from);
    if (to < 0) return;
    // The key is consumed even when the focus stays, such as Up on the first item, so it does not
    // move the focus out of the list.
    key = 0;
    if (to != from) FocusItem(*ItemAt(to));
}

int TvxCustomScrollList::FocusedItem() const {
    const IRoot* root = RootInterface();
    const TControl* focused = ItemHolding(root ? root->GetFocused() : nullptr);
    if (!focused) return -1;
    const std::vector<TControl*>& items = Items();
    const auto it = std::find(items.begin(), items.end(), focused);
    return it == items.end() ? -1 : int(it - items.begin());
}

int TvxCustomScrollList::KeyTarget(uint16_t key, int from) const {
    // FocusedItem found an item, so last is at least 0.
    const int last = Count() - 1;
    switch (key) {
    case vk::Down:
        return std::min(from + 1, last);
    case vk::Up:
        return std::max(from - 1, 0);
    case vk::Next:
        return PageTarget(from, true);
    case vk::Prior:
        return PageTarget(from, false);
    case vk::Home:
        return 0;
    case vk::End:
        return last;
    default:
        return -1;
    }
}

int TvxCustomScrollList::PageTarget(int from, bool down) const {
    const std::vector<TControl*>& items = Items();
    const float page = FScrollBox->Height();
    const TRectF start = items[size_t(from)]->BoundsRect();
    int to = from;
    if (down) {
        while (to + 1 < int(items.size()) && items[size_t(to + 1)]->BoundsRect().Bottom - start.Top <= page)
            ++to;
        // Page 100, rows 40 high at 0, 40, 80 and 120, from 0: row 1 ends at 80 and fits, row 2
        // ends at 120 and does not, giving 1. The result moves at least one row and stops at the
        // last item.
        return std::min(std::max(to, from + 1), int(items.size()) - 1);
    }
    while (to > 0 && start.Bottom - items[size_t(to - 1)]->BoundsRect().Top <= page)
        --to;
    // The same upward: at least one row up, never above the first item.
    return std::max(std::min(to, from - 1), 0);
}

void TvxCustomScrollList::FocusItem(TControl& item) {
    SetTabItem(&item);
    const std::vector<TControl*> focusable = TabListOf({&item});
    // An item with no control that takes the focus becomes current without being focused.
    if (!focusable.empty()) focusable.front()->SetFocus();
}

// ---------------------------------------------------------------- one Tab stop

void TvxCustomScrollList::SetTabStops(TControl& control, bool on) {
    // Every descendant is visited; only controls that can take the focus are changed.
    if (control.CanFocus()) control.SetTabStop(on);
    for (TControl* child : control.Controls())
        SetTabStops(*child, on);
}

void TvxCustomScrollList::SetTabItem(TControl* item) {
    if (item == FTabItem) return;
    if (FTabItem) SetTabStops(*FTabItem, false);
    FTabItem = item;
    // The guard lets KeepTabItem notice an item that was freed while still current.
    FTabItemAlive = item ? std::make_unique<TObjectGuard>(item) : nullptr;
    if (item) SetTabStops(*item, true);
}

void TvxCustomScrollList::KeepTabItem() {
    const TControl* content = FScrollBox->Content();
    // FTabItemAlive exists whenever FTabItem is set, and Alive is checked before FTabItem is used.
    if (!FTabItem || (FTabItemAlive->Alive() && FTabItem->ParentControl() == content)) return;
    FTabItem = nullptr;
    FTabItemAlive.reset();
    // The content's own order: the item cache may be in the middle of an update.
    for (TControl* c : content->Controls())
        if (IsItem(*c)) {
            SetTabItem(c);
            return;
        }
}

TControl* TvxCustomScrollList::ItemHolding(const TControl* control) const {
    const TControl* content = FScrollBox->Content();
    // Walks up to the ancestor that is a direct child of the content; nullptr when the control is
    // outside it.
    while (control && control->ParentControl() != content)
        control = control->ParentControl();
    return control && IsItem(*control) ? const_cast<TControl*>(control) : nullptr;
}

void TvxCustomScrollList::FocusChanged(const TFormChangingFocusControl& message) {
    // Focus messages that arrive while the list is being destroyed are ignored.
    if (!message.IsChanged || IsDestroying()) return;
    if (TControl* item = ItemHolding(message.NewFocusedControl)) SetTabItem(item);
}

float TvxCustomScrollList::ScrollPos() const {
    const TScrollBar* bar = FScrollBox->VScrollBar();
    if (!bar) return 0;
    const float range = bar->Max() - bar->ViewportSize();
    // Example: Max 1000, viewport size 200 and position 400 give 400 / 800 = 0.5.
    return range > 0 ? FScrollBox->ViewportPosition().Y / range : 0;
}

} // namespace vx
