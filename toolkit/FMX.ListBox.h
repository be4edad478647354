#pragma once
// The list box: a scroll box whose items (TListBoxItem) stack from the top, with one selected item
// chosen by the mouse or the keys.

#include "toolkit/FMX.ScrollBox.h"

namespace tk {

class TListBox;

class TListBoxItem : public TTextControl {
  public:
    TK_CLASS(TListBoxItem)
    explicit TListBoxItem(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(100, 19); }
    bool IsSelected() const { return FIsSelected; }
    void SetIsSelected(bool v);
    TListBox* ListBox() const;
    // The position among the list's items (-1 outside a list).
    int Index() const;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void Click() override;

  protected:
    void ApplyStyle() override;

  private:
    bool FIsSelected = false;
};

class TListBox : public TScrollBox, public IItemsContainer {
  public:
    TK_CLASS(TListBox)
    explicit TListBox(TFmxObject* owner);
    ~TListBox() override;

    int Count() const;
    TListBoxItem* ItemByIndex(int index) const; // nullptr out of range
    // -1 when nothing is selected; out of range selects nothing.
    int ItemIndex() const;
    void SetItemIndex(int index);
    TListBoxItem* Selected() const { return ItemByIndex(ItemIndex()); }
    // Item heights (0: each item keeps its own).
    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float h);
    // A new item with this text at the end.
    TListBoxItem* AddItem(const std::string& text);
    void Clear();
    void ScrollToItem(const TListBoxItem* item);
    TNotifyEvent OnChange;
    std::function<void(TListBox* sender, TListBoxItem* item)> OnItemClick;

    int GetItemsCount() const override { return Count(); }
    TFmxObject* GetItem(int index) const override { return ItemByIndex(index); }
    TFmxObject* GetObject() override { return this; }

    void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) override;

  protected:
    void DoAddObject(TFmxObject* child) override;
    virtual void DoChange();

  private:
    friend class TListBoxItem;
    std::vector<TListBoxItem*> Items() const;
    void ItemSelected(TListBoxItem* item);
    float FItemHeight = 0;
    bool FSelecting = false;
};

} // namespace tk
