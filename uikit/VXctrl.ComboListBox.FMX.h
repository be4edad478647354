#pragma once
// The toolkit's list box restyled as the popup list of a combo: the item under the mouse becomes
// current, a release closes the popup, keys go to the owning combo, and the item texts take their
// colours from the style's "foreground" and "foreground.selection" brushes.

#include "toolkit/FMX.ListBox.h"
#include "toolkit/FMX.Objects.h"

namespace vx {

// What a popup list needs from the combo that owns it.
class IvxComboListBoxCombo {
  public:
    virtual int GetItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
    virtual void DialogKey(uint16_t& key, tk::TShiftState shift) = 0;
    virtual void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) = 0;

  protected:
    ~IvxComboListBoxCombo() = default;
};

class TvxComboListBox : public tk::TListBox {
  public:
    TK_CLASS(TvxComboListBox)
    explicit TvxComboListBox(tk::TFmxObject* owner);
    std::string GetDefaultStyleLookupName() const override { return "vx.listbox.popup.style"; }

    // The item at a point of the list, nullptr when none.
    tk::TListBoxItem* ItemAt(float x, float y) const;

    void MouseMove(tk::TShiftState shift, float x, float y) override;
    void MouseUp(tk::TMouseButton button, tk::TShiftState shift, float x, float y) override;
    void KeyDown(uint16_t& key, char32_t& keyChar, tk::TShiftState shift) override;
    void DialogKey(uint16_t& key, tk::TShiftState shift) override;

  protected:
    void DoAddObject(tk::TFmxObject* child) override;
    void ApplyStyle() override;
    void FreeStyle() override;
    void Painting() override;

  private:
    bool ShowsAtLeastPartly(const tk::TListBoxItem& item) const;
    tk::TBrushObject* FTextBrush = nullptr;
    tk::TBrushObject* FSelectionTextBrush = nullptr;
    IvxComboListBoxCombo* FComboBox = nullptr;
    bool FInKey = false;
};

void InitializeComboListBox();

} // namespace vx
