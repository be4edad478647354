/*
 * Shows the TTabItem children of a tab control one at a time and builds a strip of clickable
 * header controls for them. ChildrenChanged (and Loaded, which calls it) clamps the index to the
 * pages, rebuilds the headers when the page list differs from the one they were made for, and
 * shows the current page. A header click goes through SetActiveTab to SetTabIndex. SetTabIndex
 * records which control in the page being left holds the focus, switches the page, hands the focus
 * to the new page and fires OnChange. DoRealign splits the padded area between the strip and the
 * pages.
 */
#include "toolkit/FMX.TabControl.h"

#include "toolkit/FMX.Children.h"
#include "toolkit/FMX.Guards.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

// The tab of one page: a styled text control ("tabitemstyle") that selects its page when clicked.
class TTabHeader : public TTextControl {
  public:
    TK_CLASS(TTabHeader)
    TTabHeader(TTabControl& control, TTabItem& item)
        : TTextControl(&control), FControl(control), FItem(item) {
        // RebuildHeaders recreates every header from the pages, so headers are not stored with the
        // control.
        SetStored(false);
        // The caption is copied once here; the item's SetText refreshes it by rebuilding all
        // headers.
        SetText(item.Text());
    }
    std::string GetDefaultStyleLookupName() const override { return "tabitemstyle"; }
    bool IsSelected() const { return FItem.IsSelected(); }
    void Click() override {
        TTextControl::Click();
        // SetActiveTab ignores an item that is no longer among the control's pages.
        FControl.SetActiveTab(&FItem);
    }
    void SelectionChanged() {
        // Called by ShowCurrentPage for every header, so that style triggers on "IsSelected"
        // follow the page switch.
        StateChanged("IsSelected");
        Repaint();
    }

  protected:
    void ApplyStyle() override {
        TTextControl::ApplyStyle();
        SettleStyleTriggers(*this, {"IsMouseOver", "IsSelected"});
    }

  private:
    TTabControl& FControl;
    TTabItem& FItem;
};

const TMetaClass& TTabHeader::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TTabHeader", &TTextControl::StaticClass());
        // Read-only and not stored: it only mirrors the page's state so that the style can react
        // to it.
        m.AddBool<TTabHeader>("IsSelected", &TTabHeader::IsSelected, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

} // namespace

// ---------------------------------------------------------------- TTabItem

const TMetaClass& TTabItem::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TTabItem", &TControl::StaticClass(), [](TFmxObject* o) { return new TTabItem(o); });
        m.AddString<TTabItem>("Text", &TTabItem::Text, &TTabItem::SetText);
        // No setter is registered, because only the tab control changes selection, through
        // SetSelected.
        m.AddBool<TTabItem>("IsSelected", &TTabItem::IsSelected, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

TTabItem::TTabItem(TFmxObject* owner) : TControl(owner) {
    // The page does not take mouse hits itself. These bounds are replaced by DoRealign once the
    // page sits in a tab control.
    SetHitTest(false);
    SetBounds(0, 0, 100, 100);
}

TTabControl* TTabItem::TabControl() const {
    // nullptr when the page's parent is not a tab control.
    return dynamic_cast<TTabControl*>(Parent());
}

void TTabItem::SetText(const std::string& text) {
    if (text == FText) return;
    FText = text;
    // Header widths follow the caption text, so the whole strip is rebuilt.
    if (TTabControl* control = TabControl()) control->RebuildHeaders();
}

void TTabItem::SetSelected(bool v) {
    if (v == FIsSelected) return;
    FIsSelected = v;
    // The page's own animations only: its content has states of its own ("IsSelected" would start
    // the selected look of every button on the page).
    for (TFmxObject* child : std::vector<TFmxObject*>(Children()))
        child->StartTrigger(this, "IsSelected");
}

namespace {

// The control among `parent`'s descendants that is `wanted`; nullptr when none is.
TControl* FindDescendant(const TControl& parent, const TControl* wanted) {
    // Depth-first search: each child is checked, then its own controls.
    for (TControl* c : parent.Controls())
        if (c == wanted)
            return c;
        else if (TControl* found = FindDescendant(*c, wanted))
            return found;
    return nullptr;
}

} // namespace

void TTabItem::TakeFocus() {
    TControl* last = FLastFocused ? FindDescendant(*this, FLastFocused) : nullptr;
    // Cleared before any focusing, so a pointer remembered once is never tried on a later switch.
    FLastFocused = nullptr;
    // If the remembered control cannot take the focus, the first control in tab order gets it.
    if (last && last->SetFocus()) return;
    const std::vector<TControl*> list = TabList();
    if (!list.empty()) list.front()->SetFocus();
}

// ---------------------------------------------------------------- TTabControl

const TMetaClass& TTabControl::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TTabControl", &TStyledControl::StaticClass(),
                     [](TFmxObject* o) { return new TTabControl(o); });
        using T = TTabControl;
        m.AddInt<T>("TabIndex", &T::TabIndex, &T::SetTabIndex);
        m.AddEnum<T, TTabPosition>("TabPosition", &T::TabPosition, &T::SetTabPosition,
                                   {"Top", "Bottom", "None"});
        m.AddFloat<T>("TabHeight", &T::TabHeight, &T::SetTabHeight);
        m.AddEvent("OnChange", &T::OnChange);
        return m;
    }();
    return meta;
}

TTabControl::TTabControl(TFmxObject* owner) : TStyledControl(owner) {
    FStrip = new TLayout(this);
    FStrip->SetStored(false);
    FStrip->SetParent(this);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

std::vector<TTabItem*> TTabControl::Items() const {
    return ChildrenOfClass<TTabItem>(*this);
}

int TTabControl::TabCount() const {
    return CountChildrenOfClass<TTabItem>(*this);
}

TTabItem* TTabControl::Tabs(int index) const {
    return ChildOfClass<TTabItem>(*this, index);
}

TTextControl* TTabControl::TabHeader(int index) const {
    const std::vector<TControl*> headers = FStrip->Controls();
    return index >= 0 && index < int(headers.size()) ? dynamic_cast<TTextControl*>(headers[size_t(index)])
                                                     : nullptr;
}

void TTabControl::SetTabIndex(int index) {
    if (IsLoading()) { // the pages may not be read yet
        FTabIndex = index;
        return;
    }
    // The same index or one without a page changes nothing and fires no OnChange.
    if (index == FTabIndex || !Tabs(index)) return;
    TTabItem* left = ActiveTab();
    IRoot* root = RootInterface();
    const TControl* focused = root ? root->GetFocused() : nullptr;
    // Only a focus inside the page being left is remembered for it.
    const bool focusOnLeftPage = left && focused && focused->IsChildOf(left);
    if (focusOnLeftPage) left->FLastFocused = focused;
    FTabIndex = index;
    ShowCurrentPage();
    // Hiding the left page took the focus away; it goes to the shown page rather than nowhere.
    if (root && (focusOnLeftPage || !focused)) {
        // TakeFocus may run handlers that destroy this control; the guard tells whether it is
        // still alive before OnChange is read.
        TObjectGuard self(this);
        ActiveTab()->TakeFocus();
        if (!self.Alive()) return;
    }
    if (OnChange) OnChange(this);
}

void TTabControl::SetActiveTab(TTabItem* item) {
    const std::vector<TTabItem*> items = Items();
    const auto it = std::find(items.begin(), items.end(), item);
    if (it != items.end()) SetTabIndex(int(it - items.begin()));
}

void TTabControl::SetTabPosition(TTabPosition p) {
    if (p == FTabPosition) return;
    FTabPosition = p;
    Realign();
}

void TTabControl::SetTabHeight(float h) {
    if (h == FTabHeight) return;
    FTabHeight = std::max(0.0f, h);
    Realign();
}

void TTabControl::ShowCurrentPage() {
    const std::vector<TTabItem*> items = Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const bool current = int(i) == FTabIndex;
        // Hide before the selection changes, so the focus never stays on a hidden page.
        if (!current) items[i]->SetVisible(false);
        items[i]->SetSelected(current);
        if (current) items[i]->SetVisible(true);
    }
    for (TControl* header : FStrip->Controls())
        if (auto* h = dynamic_cast<TTabHeader*>(header)) h->SelectionChanged();
    Repaint();
}

void TTabControl::RebuildHeaders() {
    if (FRebuilding || IsDestroying()) return;
    // While set, ChildrenChanged and nested RebuildHeaders calls return at once, so deleting and
    // adding headers does not re-enter.
    TFlagGuard guard(FRebuilding);
    FStrip->DeleteChildren();
    // ChildrenChanged compares the pages against this snapshot to decide whether the headers need
    // rebuilding.
    FHeaderItems = Items();
    for (TTabItem* item : FHeaderItems) {
        auto* header = new TTabHeader(*this, *item);
        header->SetParent(FStrip);
        header->SetAlign(TAlignLayout::Left);
        const float textWidth =
            MeasureText(item->Text(), *header->TextSettings()->Font(), TRectF(0, 0, 1e6f, 1e6f), false)
                .Width();
        // For example, a text 43.2 wide gives a header of 44 + 20 = 64.
        header->SetWidth(std::ceil(textWidth) + 20);
    }
    Realign();
}

void TTabControl::ChildrenChanged() {
    TStyledControl::ChildrenChanged();
    if (FRebuilding || IsLoading() || IsDestroying()) return;
    const int count = TabCount();
    // For example, with 3 pages an index of 5 becomes 2, and with no pages any index becomes -1.
    if (FTabIndex >= count) FTabIndex = count - 1;
    // A control without a selection (-1) selects its first page once pages exist.
    if (FTabIndex < 0 && count > 0) FTabIndex = 0;
    if (Items() != FHeaderItems) RebuildHeaders(); // not for the style copy coming and going
    ShowCurrentPage();
}

void TTabControl::Loaded() {
    TStyledControl::Loaded();
    // ChildrenChanged returned early during loading; this applies an index stored by SetTabIndex
    // while loading and builds the headers.
    ChildrenChanged();
}

void TTabControl::DoRealign() {
    TStyledControl::DoRealign();
    const TRectF area = Padding()->PaddingRect(LocalRect());
    const bool strip = FTabPosition != TTabPosition::None;
    // The strip never exceeds the area: a TabHeight of 24 in an area 10 high gives 10, leaving the
    // pages no height.
    const float stripHeight = strip ? std::min(FTabHeight, area.Height()) : 0;
    FStrip->SetVisible(strip);
    TRectF page = area;
    if (FTabPosition == TTabPosition::Top) {
        FStrip->SetBounds(area.Left, area.Top, area.Width(), stripHeight);
        page.Top += stripHeight;
    } else if (FTabPosition == TTabPosition::Bottom) {
        FStrip->SetBounds(area.Left, area.Bottom - stripHeight, area.Width(), stripHeight);
        page.Bottom -= stripHeight;
    }
    // Every page, hidden ones too, gets the same rectangle, so switching needs no realign.
    for (TTabItem* item : Items())
        item->SetBounds(page.Left, page.Top, page.Width(), page.Height());
}

} // namespace tk
