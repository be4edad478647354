#pragma once
// The tab control: pages (TTabItem) of which only the current one shows, with a strip of tab
// headers at the top or bottom, or none.

#include "toolkit/FMX.StdCtrls.h"

namespace tk {

class TTabControl;

// One page; its Text is the caption of its tab. A page that is not current is hidden (never
// disabled), so its controls neither paint nor answer keys. A page switch that hides the focused
// control, or comes while nothing holds the focus, gives the focus to the shown page: to the control
// that held it when that page was left, else to the page's first in tab order.
class TTabItem : public TControl {
  public:
    TK_CLASS(TTabItem)
    explicit TTabItem(TFmxObject* owner);
    std::string Text() const { return FText; }
    void SetText(const std::string& text);
    bool IsSelected() const { return FIsSelected; }
    TTabControl* TabControl() const;

  private:
    friend class TTabControl;
    void SetSelected(bool v);
    // Focuses the control remembered when the page was left, else the first in tab order.
    void TakeFocus();
    std::string FText;
    bool FIsSelected = false;
    // Held the focus when the page was hidden; only compared against the page's controls, never
    // followed until found among them, since it may be gone meanwhile.
    const TControl* FLastFocused = nullptr;
};

enum class TTabPosition { Top, Bottom, None };

class TTabControl : public TStyledControl, public IItemsContainer {
  public:
    TK_CLASS(TTabControl)
    explicit TTabControl(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(200, 200); }

    int TabCount() const;
    TTabItem* Tabs(int index) const; // nullptr out of range
    // -1 without pages; setting an index out of range changes nothing.
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int index);
    TTabItem* ActiveTab() const { return Tabs(FTabIndex); }
    void SetActiveTab(TTabItem* item);
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition p);
    float TabHeight() const { return FTabHeight; }
    void SetTabHeight(float h);
    // The header control of a page's tab (nullptr without tabs shown).
    TTextControl* TabHeader(int index) const;
    TNotifyEvent OnChange;

    int GetItemsCount() const override { return TabCount(); }
    TFmxObject* GetItem(int index) const override { return Tabs(index); }
    TFmxObject* GetObject() override { return this; }

  protected:
    void DoRealign() override;
    void ChildrenChanged() override;
    void Loaded() override;

  private:
    friend class TTabItem;
    std::vector<TTabItem*> Items() const;
    void RebuildHeaders();
    void ShowCurrentPage();
    int FTabIndex = -1;
    TTabPosition FTabPosition = TTabPosition::Top;
    float FTabHeight = 24;
    TLayout* FStrip = nullptr;
    bool FRebuilding = false;
    std::vector<TTabItem*> FHeaderItems; // the pages the headers were made for
};

} // namespace tk
