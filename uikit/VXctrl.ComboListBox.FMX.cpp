/*
 * Serves as the popup list of a combo box: it finds its combo through the owner's
 * IvxComboListBoxCombo interface and hands that combo its key events. Items take no hits, so the
 * list tracks the mouse itself. Moving over a partly visible, enabled, unselected item selects it,
 * and a release closes the enclosing open popup, leaving the combo to read the selection. Painting
 * recolours the rows about to be drawn from two brushes that ApplyStyle finds and FreeStyle
 * clears.
 */
#include "uikit/VXctrl.ComboListBox.FMX.h"

#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Popup.h"

namespace vx {

using namespace tk;

const TMetaClass& TvxComboListBox::StaticClass() {
    static const TMetaClass meta("TvxComboListBox", &TListBox::StaticClass(),
                                 [](TFmxObject* o) { return new TvxComboListBox(o); });
    return meta;
}

TvxComboListBox::TvxComboListBox(TFmxObject* owner)
    : TListBox(owner), FComboBox(dynamic_cast<IvxComboListBoxCombo*>(owner)) {
    SetStyleLookup(GetDefaultStyleLookupName());
    // Rows default to 20 high unless the combo sets another height.
    SetItemHeight(20);
}

// The list takes the mouse itself: hovering chooses, a release closes.
void TvxComboListBox::DoAddObject(TFmxObject* child) {
    TListBox::DoAddObject(child);
    if (auto* item = dynamic_cast<TListBoxItem*>(child)) item->SetHitTest(false);
}

TListBoxItem* TvxComboListBox::ItemAt(float x, float y) const {
    // Items are hit-tested in absolute coordinates, and the first visible item containing the
    // point is returned.
    const TPointF absolute = LocalToAbsolute(TPointF(x, y));
    for (int i = 0; i < Count(); ++i) {
        TListBoxItem* item = ItemByIndex(i);
        if (item->ParentedVisible() && item->AbsoluteRect().Contains(absolute)) return item;
    }
    return nullptr;
}

bool TvxComboListBox::ShowsAtLeastPartly(const TListBoxItem& item) const {
    const TRectF r = item.AbsoluteRect();
    const float top = AbsoluteToLocal(r.TopLeft()).Y, bottom = AbsoluteToLocal(r.BottomRight()).Y;
    // An item counts as shown if its bottom lies at least 1 below the list's top and its top is
    // not below the list's height. With height 160, an item spanning 150–170 counts, while one
    // starting at 165 does not.
    return bottom >= 1 && top - Height() <= 0;
}

void TvxComboListBox::MouseMove(TShiftState shift, float x, float y) {
    TListBox::MouseMove(shift, x, y);
    TListBoxItem* item = ItemAt(x, y);
    // Selecting only changes the list's index; the combo picks it up when the popup closes.
    if (!item || !item->AbsoluteEnabled() || item->IsSelected() || !ShowsAtLeastPartly(*item)) return;
    SetItemIndex(item->Index());
}

void TvxComboListBox::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TObjectGuard self(this);
    TListBox::MouseUp(button, shift, x, y);
    // The inherited MouseUp may destroy the list.
    if (!self.Alive() || !FComboBox) return;
    auto* popup = dynamic_cast<TPopup*>(Parent());
    if (!popup || !popup->IsOpen()) return;
    // A release on a disabled item keeps the popup open; a release over no item still closes it.
    if (const TListBoxItem* item = ItemAt(x, y); item && !item->AbsoluteEnabled()) return;
    // The combo takes the current (hovered) item as its choice when the popup reports its close.
    popup->ClosePopup();
}

void TvxComboListBox::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    // A key that comes back into the list while it is being forwarded is dropped rather than
    // handled twice.
    if (FInKey) return;
    TFlagGuard guard(FInKey);
    if (FComboBox)
        FComboBox->KeyDown(key, keyChar, shift);
    else
        TListBox::KeyDown(key, keyChar, shift);
}

void TvxComboListBox::DialogKey(uint16_t& key, TShiftState shift) {
    if (FInKey) return;
    TFlagGuard guard(FInKey);
    if (FComboBox)
        FComboBox->DialogKey(key, shift);
    else
        TListBox::DialogKey(key, shift);
}

void TvxComboListBox::ApplyStyle() {
    TListBox::ApplyStyle();
    // Either brush stays null when the style lacks that part.
    FindStyleResource("foreground", FTextBrush);
    FindStyleResource("foreground.selection", FSelectionTextBrush);
}

void TvxComboListBox::FreeStyle() {
    // The brushes belong to the style, so they are cleared before the base frees it.
    FTextBrush = nullptr;
    FSelectionTextBrush = nullptr;
    TListBox::FreeStyle();
}

// The rows about to be drawn take their text colour from the style, selected rows the selection's.
void TvxComboListBox::Painting() {
    TListBox::Painting();
    // Without either brush, the rows keep their own colours.
    if (!FTextBrush && !FSelectionTextBrush) return;
    for (int i = 0; i < Count(); ++i) {
        TListBoxItem* item = ItemByIndex(i);
        if (!ShowsAtLeastPartly(*item)) continue;
        TBrushObject* brush = item->IsSelected() && FSelectionTextBrush ? FSelectionTextBrush : FTextBrush;
        if (!brush) continue;
        const TAlphaColor colour = brush->Brush()->Color();
        // The colour is written only when it differs, so unchanged rows are not touched on each
        // paint.
        if (item->TextSettings()->FontColor() != colour) item->TextSettings()->SetFontColor(colour);
    }
}

void InitializeComboListBox() {
    RegisterFmxClasses({&TvxComboListBox::StaticClass()});
}

} // namespace vx
