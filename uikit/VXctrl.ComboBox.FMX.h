#pragma once
// The combo box: a list of strings with a current item, shown as a kit combo button that drops down
// a popup list. Arrow keys, Home, End, Page Up and Down move the current item, typed letters search
// (type-ahead), Return opens or closes, Escape closes and restores the item the list opened with.
// A mouse choice reaches ItemIndex through a posted message, after the popup has gone.

#include "uikit/VXctrl.ComboListBox.FMX.h"
#include "uikit/VXctrl.CustomCombo.FMX.h"
#include "uikit/VXctrl.Popup.FMX.h"

#include "foundation/VX.MsgHandler.h"
#include "runtime/Exceptions.h"
#include "runtime/StringList.h"

#include <memory>
#include <string>

namespace vx {

VX_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException)

// The combo box's own popup list.
class TvxComboBoxListBox : public TvxComboListBox {
  public:
    TK_CLASS(TvxComboBoxListBox)
    using TvxComboListBox::TvxComboListBox;
};

class TvxCustomComboBox : public TvxCustomCombo, public IvxComboListBoxCombo {
  public:
    TK_CLASS(TvxCustomComboBox)
    static constexpr int64_t MsgChoose = 1;
    static constexpr double TypeAheadPauseMs = 750;

    explicit TvxCustomComboBox(tk::TFmxObject* owner);
    ~TvxCustomComboBox() override;
    tk::TSizeF GetDefaultSize() const override { return tk::TSizeF(100, 22); }

    // The list exists only while dropped down.
    TvxComboBoxListBox* ListBox() const { return FListBox; }
    TvxPopup* Popup() const { return FPopup; }
    int Count() const { return FItems ? FItems->Count() : 0; }
    const TStringList& Items();
    void SetItems(const TStringList& items);
    void AddItem(const std::string& text);
    virtual void Clear();

    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index) override;
    void SetItemIndexNoChange(int index) { SetIndex(index, false); }
    int GetItemIndex() const override { return FItemIndex; }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int v) { FDropDownCount = v; }
    float ItemWidth() const { return FItemWidth; }
    void SetItemWidth(float v);
    float ItemHeight() const { return FItemHeight; }
    void SetItemHeight(float v) { FItemHeight = v; }
    std::string ListBoxResource() const { return FListBoxResource; }
    void SetListBoxResource(const std::string& v) { FListBoxResource = v; }
    tk::TPlacement Placement() const { return FPlacement; }
    void SetPlacement(tk::TPlacement v) { FPlacement = v; }
    tk::TRectF PlacementRectangle() const { return FPlacementRectangle; }
    void SetPlacementRectangle(const tk::TRectF& v) { FPlacementRectangle = v; }
    bool CanDropDown() const { return FCanDropDown; }
    void SetCanDropDown(bool v);

    // Forgets the list first, then closes, so that no choice is applied.
    void CancelPopup();

    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void DialogKey(uint16_t& key, tk::TShiftState shift) override;

  protected:
    virtual TvxComboBoxListBox* CreateListBox();
    virtual void UpdatePopupSize();
    virtual void InitListItem(tk::TListBoxItem*) {}
    void DoAddObject(tk::TFmxObject* child) override;
    void DoExit() override;
    void DoRealign() override;
    void ApplyStyle() override;
    void FreeStyle() override;
    void DoPopup() override;
    void DoClosePopup() override;
    void SyncItemToText() override;

  private:
    void FitListInsideFrame();
    void SetIndex(int index, bool changed);
    void RefreshShownText(bool changed);
    void ItemsChanged();
    void CreatePopup();
    void FillList();
    // Escape, Return, focus loss and a second drop-down: the popup goes after the current event.
    void ClosePopup();
    void PopupClosed();
    float RowHeightOf(const tk::TListBoxItem& item) const;
    int TypeAhead(uint16_t key, char32_t keyChar, int index);
    void HandleMessage(const std::shared_ptr<IvxMsgHandleMsg>& msg);

    int FDropDownCount = 8;
    int FOldItemIndex = -1;
    float FItemWidth = 0;
    TvxPopup* FPopup = nullptr;
    TvxComboBoxListBox* FListBox = nullptr;
    int FItemIndex = -1;
    double FLastTime = 0;
    std::string FFilter;
    std::unique_ptr<TStringList> FItems;
    float FItemHeight = 0;
    std::string FListBoxResource;
    tk::TPlacement FPlacement = tk::TPlacement::Bottom;
    tk::TRectF FPlacementRectangle;
    tk::TControl* FArrow = nullptr;
    bool FCanDropDown = true;
    TvxMsgHandlePtr FMsgHandle;
    bool FPreItemIndexChanged = false;
};

class TvxComboBox : public TvxCustomComboBox {
  public:
    TK_CLASS(TvxComboBox)
    using TvxCustomComboBox::TvxCustomComboBox;
};

// Registers the combo classes so that layouts can create them.
void InitializeComboBox();

} // namespace vx
