#pragma once
// A list of item controls of one class stacked top to bottom in a kit scroll box. The items are
// found among the box's content (exactly of the item class) and cached until the content changes.
// While an item holds the focus, Down, Up, Page Down, Page Up, Home and End move it through the items
// (the box scrolls the newly focused one into view). The list is one Tab stop: only the controls of
// its current item are tab stops (the list sets its items' TabStop), so Tab enters the list at that
// item and leaves it at the next; the item that takes the focus becomes the current one. The first
// item is current until another takes the focus, and again when the current one leaves the list.

#include "uikit/VXctrl.Layouts.FMX.h"
#include "uikit/VXctrl.ScrollBox.FMX.h"

#include "toolkit/FMX.Guards.h"

#include <memory>
#include <typeinfo>
#include <vector>

namespace vx {

// An item that can show itself selected.
class IvxFrameListItem {
  public:
    virtual ~IvxFrameListItem() = default;
    virtual bool GetSelected() const = 0;
    virtual void SetSelected(bool selected) = 0;
};

// Tells its owner whenever a child joins or leaves the content.
class TvxScrollListScrollBox : public TvxScrollBox {
  public:
    TK_CLASS(TvxScrollListScrollBox)
    explicit TvxScrollListScrollBox(tk::TFmxObject* owner);
    void ContentChanged() override;
    tk::TNotifyEvent OnAddRemObject;

  private:
    int FContentCount = 0; // the content's child count at the last notice
};

// What the list does without knowing the item class; TvxScrollList<T> names it.
class TvxCustomScrollList : public TvxStyledLayout {
  public:
    TK_CLASS(TvxCustomScrollList)
    static constexpr const char* ScrollBoxStyleLookup = "vx.scrollbox.empty.style";

    explicit TvxCustomScrollList(tk::TFmxObject* owner);
    ~TvxCustomScrollList() override;

    TvxScrollListScrollBox* ScrollBox() const { return FScrollBox; }
    int Count() const { return int(Items().size()); }
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetSelectedItem(const IvxFrameListItem* frame);
    bool AutoScrollMargin() const { return FScrollBox->AutoScrollMargin(); }
    void SetAutoScrollMargin(bool v) { FScrollBox->SetAutoScrollMargin(v); }
    // Where the viewport is between the top (0) and the bottom (1); 0 when nothing scrolls.
    float ScrollPos() const;
    float GetVScrollBarSize() const { return FScrollBox->GetVScrollBarSize(); }

    // Clears the list and adds the items of DoAddItems, in one update of the box.
    virtual void AddItems();
    // Takes every control out of the content at once; they are freed after the current event.
    void ClearItems();
    // Places the item below the last control of the content, next in tab order.
    void AddItem(tk::TControl* item);
    // Takes the item out at once (Count and the indexes change now) and frees it after the current
    // event, so an item may remove itself from its own event. Out of range: nothing.
    void RemoveItem(int index);
    // The bottom of the first `count` items, margins included (all of them when count < 0).
    float CalcHeight(int count) const;
    void ScrollIntoView(int index);

    tk::TNotifyEvent OnScroll;
    tk::TCalcContentBoundsEvent OnCalcContentBounds;

    // The item whose controls are tab stops; nullptr when the list has none.
    tk::TControl* TabItem() const { return FTabItem; }

  protected:
    // Descendants add their items here.
    virtual void DoAddItems() {}
    void DialogKey(uint16_t& key, tk::TShiftState shift) override;
    // Whether a content control is one of the list's items.
    virtual bool IsItem(const tk::TControl& control) const = 0;
    tk::TControl* ItemAt(int index) const;

  private:
    const std::vector<tk::TControl*>& Items() const;
    void DropCache() { FCacheValid = false; }
    static void Detach(tk::TControl* control);
    // The item that holds the focused control; -1 when none does.
    int FocusedItem() const;
    // Where a moving key takes the focus from the item at `from`; -1 for any other key.
    int KeyTarget(uint16_t key, int from) const;
    // The item a page away: the farthest whose whole row fits in the viewport with the one at `from`.
    int PageTarget(int from, bool down) const;
    // Makes the item current and focuses its first control in tab order.
    void FocusItem(tk::TControl& item);
    // The item's controls that take the focus become tab stops or stop being ones.
    static void SetTabStops(tk::TControl& control, bool on);
    void SetTabItem(tk::TControl* item);
    // After an addition or removal: a current item that left gives way to the first item.
    void KeepTabItem();
    // The item of the content that holds the control; nullptr when none does.
    tk::TControl* ItemHolding(const tk::TControl* control) const;
    void FocusChanged(const tk::TFormChangingFocusControl& message);

    TvxScrollListScrollBox* FScrollBox = nullptr;
    mutable std::vector<tk::TControl*> FList;
    mutable bool FCacheValid = false;
    int FContentChanges = 0; // additions and removals the box has told of
    tk::TControl* FTabItem = nullptr;
    std::unique_ptr<tk::TObjectGuard> FTabItemAlive; // watches FTabItem
    int FFocusSubscription = 0;
};

template <class T> class TvxScrollList : public TvxCustomScrollList {
  public:
    // A descendant calls AddItems at the end of its constructor: a constructor of this base cannot
    // reach the descendant's DoAddItems yet.
    explicit TvxScrollList(tk::TFmxObject* owner) : TvxCustomScrollList(owner) {}
    // The item at index; nullptr out of range.
    T* GetItem(int index) const { return static_cast<T*>(ItemAt(index)); }

  protected:
    // Exactly T: descendants of T are placed but are not items.
    bool IsItem(const tk::TControl& control) const override { return typeid(control) == typeid(T); }
};

} // namespace vx
