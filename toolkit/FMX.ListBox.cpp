/*
 * Items are TListBoxItem children of the list's Content(), and an item finds its list as its
 * parent's parent. Selection lives in each item's IsSelected flag, and ItemIndex scans for the
 * first selected item. Selecting an item by mouse, keys or SetItemIndex calls ItemSelected, which
 * deselects the others under a re-entry flag, scrolls to the item and fires OnChange.
 */
#include "toolkit/FMX.ListBox.h"

#include "toolkit/FMX.Children.h"
#include "toolkit/FMX.Guards.h"

#include <algorithm>

namespace tk {

// ---------------------------------------------------------------- TListBoxItem

const TMetaClass& TListBoxItem::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TListBoxItem", &TTextControl::StaticClass(),
                     [](TFmxObject* o) { return new TListBoxItem(o); });
        m.AddBool<TListBoxItem>("IsSelected", &TListBoxItem::IsSelected, &TListBoxItem::SetIsSelected);
        return m;
    }();
    return meta;
}

TListBoxItem::TListBoxItem(TFmxObject* owner) : TTextControl(owner) {
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

TListBox* TListBoxItem::ListBox() const {
    const TFmxObject* content = Parent();
    // The parent is the content object; nullptr unless that object's parent is a list box.
    return content ? dynamic_cast<TListBox*>(content->Parent()) : nullptr;
}

int TListBoxItem::Index() const {
    TListBox* list = ListBox();
    if (!list) return -1;
    const std::vector<TListBoxItem*> items = list->Items();
    const auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : int(it - items.begin());
}

void TListBoxItem::SetIsSelected(bool v) {
    if (v == FIsSelected) return;
    FIsSelected = v;
    StateChanged("IsSelected");
    Repaint();
    // Only selecting reports to the list; deselecting fires no OnChange by itself.
    if (v)
        if (TListBox* list = ListBox()) list->ItemSelected(this);
}

void TListBoxItem::ApplyStyle() {
    TTextControl::ApplyStyle();
    SettleStyleTriggers(*this, {"IsMouseOver", "IsSelected"});
}

void TListBoxItem::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    TTextControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    // Only the left button selects; the list takes focus first so the arrow keys act on it next.
    if (TListBox* list = ListBox()) list->SetFocus();
    SetIsSelected(true);
}

void TListBoxItem::Click() {
    TTextControl::Click();
    if (TListBox* list = ListBox(); list && list->OnItemClick) list->OnItemClick(list, this);
}

// ---------------------------------------------------------------- TListBox

const TMetaClass& TListBox::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TListBox", &TScrollBox::StaticClass(), [](TFmxObject* o) { return new TListBox(o); });
        // ItemIndex is registered as not stored: it is derived from the items' IsSelected
        // property.
        m.AddInt<TListBox>("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex).Stored = false;
        m.AddFloat<TListBox>("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight);
        m.AddEvent("OnChange", &TListBox::OnChange);
        return m;
    }();
    return meta;
}

TListBox::TListBox(TFmxObject* owner) : TScrollBox(owner) {
    SetCanFocus(true);
}

TListBox::~TListBox() = default;

std::vector<TListBoxItem*> TListBox::Items() const {
    return ChildrenOfClass<TListBoxItem>(*Content());
}

int TListBox::Count() const {
    return CountChildrenOfClass<TListBoxItem>(*Content());
}

TListBoxItem* TListBox::ItemByIndex(int index) const {
    return ChildOfClass<TListBoxItem>(*Content(), index);
}

int TListBox::ItemIndex() const {
    const std::vector<TListBoxItem*> items = Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->IsSelected()) return int(i);
    return -1;
}

// A valid index selects through the item, reaching ItemSelected and OnChange. Any other index
// unselects all, firing OnChange once, only if something was selected.
void TListBox::SetItemIndex(int index) {
    TListBoxItem* item = ItemByIndex(index);
    if (item) {
        item->SetIsSelected(true);
        return;
    }
    if (ItemIndex() < 0) return;
    for (TListBoxItem* other : Items())
        other->SetIsSelected(false);
    DoChange();
}

// One selected item: the others let go; the list scrolls to it.
void TListBox::ItemSelected(TListBoxItem* item) {
    // A call made while the loop below runs returns at once, so only the outer call scrolls and
    // fires OnChange.
    if (FSelecting) return;
    {
        // Restored at the block's end, even by an exception, before scrolling and DoChange.
        TFlagGuard selecting(FSelecting);
        for (TListBoxItem* other : Items())
            if (other != item) other->SetIsSelected(false);
    }
    ScrollToItem(item);
    DoChange();
}

void TListBox::DoChange() {
    if (OnChange) OnChange(this);
}

void TListBox::SetItemHeight(float h) {
    // Negative heights become 0; 0 leaves current item heights as they are.
    FItemHeight = std::max(0.0f, h);
    if (FItemHeight > 0)
        for (TListBoxItem* item : Items())
            item->SetHeight(FItemHeight);
}

void TListBox::DoAddObject(TFmxObject* child) {
    TScrollBox::DoAddObject(child);
    if (auto* item = dynamic_cast<TListBoxItem*>(child)) {
        if (FItemHeight > 0) item->SetHeight(FItemHeight);
        item->SetAlign(TAlignLayout::Top);
    }
}

TListBoxItem* TListBox::AddItem(const std::string& text) {
    auto* item = new TListBoxItem(this);
    item->SetText(text);
    item->SetParent(this);
    return item;
}

void TListBox::Clear() {
    // Read before deleting, since afterwards ItemIndex is -1; OnChange fires only if a selection
    // was lost.
    const bool hadSelection = ItemIndex() >= 0;
    BeginUpdate();
    for (TListBoxItem* item : Items())
        delete item;
    EndUpdate();
    if (hadSelection) DoChange();
}

void TListBox::ScrollToItem(const TListBoxItem* item) {
    if (!item || item->ListBox() != this) return;
    UpdateContent();
    const TRectF r = item->BoundsRect();
    const float view = ViewportSize().cy;
    TPointF p = ViewportPosition();
    // Scrolls the least needed: with a 100-high view at Y=0, an item from 150 to 169 moves Y to
    // 69.
    if (r.Top < p.Y)
        p.Y = r.Top;
    else if (r.Bottom > p.Y + view)
        p.Y = r.Bottom - view;
    SetViewportPosition(p);
}

void TListBox::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TScrollBox::KeyDown(key, keyChar, shift);
    const int count = Count();
    // Modifier chords and empty lists are left alone after the base class has seen the key.
    if (count == 0 || (shift & (ssCtrl | ssAlt | ssCommand))) return;
    const int current = ItemIndex();
    const TListBoxItem* first = ItemByIndex(0);
    const float rowHeight = first && first->Height() > 0 ? first->Height() : 19;
    // Rows that fit in the view, at least 1: a 100-high view with 19-high rows gives 5.
    const int page = std::max(1, int(ViewportSize().cy / rowHeight));
    int next = current;
    switch (key) {
    case vk::Up:
        next = current < 0 ? 0 : current - 1;
        break;
    case vk::Down:
        next = current + 1;
        break;
    case vk::Home:
        next = 0;
        break;
    case vk::End:
        next = count - 1;
        break;
    case vk::Prior:
        next = current - page;
        break;
    case vk::Next:
        next = current < 0 ? page - 1 : current + page;
        break;
    default:
        return;
    }
    // Only the keys above are marked handled. With count 10 and page 5, Next from 8 gives 13,
    // clamped to 9; Prior from nothing gives -6, clamped to 0.
    key = 0;
    SetItemIndex(std::clamp(next, 0, count - 1));
}

} // namespace tk
