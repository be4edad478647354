#pragma once
// Menus: items (TMenuItem) with captions, shortcuts, check marks and actions, and the popup menu
// that shows its items in a popup form. A chosen item runs through the menu-click dispatch, which
// the program may replace (to close its own popups first, say).

#include "toolkit/FMX.ActnList.h"
#include "toolkit/FMX.Popup.h"
#include "toolkit/FMX.StdCtrls.h"

namespace tk {

class TMenuItem;
class TPopupMenu;

// A caption as a menu draws it: "&File" shows as "File", "&&" as "&".
std::string FilterMenuItemText(const std::string& text);

// Runs a chosen menu item: the installed dispatch, else the item's Click.
using TMenuClickDispatch = std::function<void(TMenuItem* item)>;
void SetMenuClickDispatch(TMenuClickDispatch dispatch); // nullptr: the default
void DispatchMenuClick(TMenuItem* item);

class TMenuItem : public TTextControl, public IActionClient, public IItemsContainer {
  public:
    TK_CLASS(TMenuItem)
    explicit TMenuItem(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(120, IsSeparator() ? 7 : 22); }
    // "menuseparatorstyle" for a separator ("-"), else "menuitemstyle".
    std::string GetDefaultStyleLookupName() const override;

    bool IsSeparator() const { return Text() == "-"; }
    int ShortCutValue() const { return FShortCut; }
    void SetShortCutValue(int v);
    bool IsChecked() const { return FIsChecked; }
    void SetIsChecked(bool v);
    // Clicking toggles the check mark; a radio item checks itself and unchecks the other radio
    // items of its group among its siblings.
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool v) { FAutoCheck = v; }
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool v) { FRadioItem = v; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v) { FGroupIndex = v; }
    TCustomAction* Action() const { return FActionLink.Action(); }
    void SetAction(TCustomAction* action) { FActionLink.SetAction(action); }

    // The sub-items.
    int ItemsCount() const;
    TMenuItem* Items(int index) const;
    int GetItemsCount() const override { return ItemsCount(); }
    TFmxObject* GetItem(int index) const override { return Items(index); }
    TFmxObject* GetObject() override { return this; }
    // The width the item needs for its caption, check mark and shortcut.
    float PreferredWidth() const;

    // Runs the item: the check mark, then the action or OnClick.
    void Click() override;
    void MouseClick(TMouseButton button, TShiftState shift, float x, float y) override;
    void DoMouseEnter() override;
    void ActionChange(TCustomAction* action, bool checkDefaults) override;
    void ActionFreed(TCustomAction*) override {}

  protected:
    void ApplyStyle() override;
    void DoTextChanged() override;
    // Sub-items rest inside their item without size, so they neither paint nor take the mouse
    // until a menu shows them.
    void DoAddObject(TFmxObject* child) override;

  private:
    friend class TPopupMenu;
    void UpdateParts();
    int FShortCut = 0, FGroupIndex = 0;
    bool FIsChecked = false, FAutoCheck = false, FRadioItem = false;
    TActionLink FActionLink{*this};
    TPopupMenu* FShownBy = nullptr; // the popup menu showing the item
};

// A menu shown in a popup form at a screen point; its items are its children. An item with
// sub-items opens them in a further popup form beside it, when pointed at or clicked.
class TPopupMenu : public TFmxObject, public IItemsContainer {
  public:
    TK_CLASS(TPopupMenu)
    explicit TPopupMenu(TFmxObject* owner);
    ~TPopupMenu() override;
    int ItemsCount() const;
    TMenuItem* Items(int index) const;
    int GetItemsCount() const override { return ItemsCount(); }
    TFmxObject* GetItem(int index) const override { return Items(index); }
    TFmxObject* GetObject() override { return this; }

    // Shows the visible items below and right of the screen point; `closed` is told once when this
    // showing ends (the menu's level closed, an item chosen or a click elsewhere), not when the menu
    // is freed. Nothing happens while the menu is open already.
    void Popup(float x, float y, TNotifyEvent closed = nullptr);
    void CloseMenu();
    bool IsOpen() const { return !FViews.empty(); }
    TCustomPopupForm* PopupForm() const { return FViews.empty() ? nullptr : FViews.front().Form; }
    // The forms open now: the menu's, then each open sub-menu's.
    int OpenLevels() const { return int(FViews.size()); }
    TCustomPopupForm* LevelForm(int level) const;
    // The control the menu belongs to (set by the program).
    TFmxObject* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TFmxObject* c) { FPopupComponent = c; }
    TNotifyEvent OnPopup;

  private:
    friend class TMenuItem;
    // One open level: the items of `Source` shown in `Form`.
    struct TView {
        TFmxObject* Source;
        TCustomPopupForm* Form;
        std::vector<TMenuItem*> Shown;
    };
    void OpenView(TFmxObject& source, TControl* beside, const TPointF& at);
    void ItemChosen(TMenuItem* item);
    void ItemHovered(TMenuItem* item);
    // Closes the levels above `level` (the deepest first).
    void CloseLevelsAbove(size_t level);
    void ViewClosed(TCustomPopupForm* form);
    void RestoreView(TView& view);
    int LevelOf(const TMenuItem* item) const;
    std::vector<TView> FViews;
    TFmxObject* FPopupComponent = nullptr;
    TNotifyEvent FClosed;
};

} // namespace tk
