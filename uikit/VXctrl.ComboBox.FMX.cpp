/*
 * Keeps a string list with a current index and shows it as a combo button whose popup list is
 * built on each drop-down and dropped on close. Dropping down runs CreatePopup, FillList and
 * UpdatePopupSize, then opens the popup. The list's own index moves with hovering and keys while
 * it is open. On close, DoClosePopup compares it with FItemIndex and posts MsgChoose to the box's
 * own message handle, so SetItemIndex runs through HandleMessage only after the close has
 * finished. Keys reach KeyDown either directly or forwarded from the list, and move the index by
 * arrows, paging or type-ahead.
 */
#include "uikit/VXctrl.ComboBox.FMX.h"

#include "runtime/Exceptions.h"
#include "runtime/Utf.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"

#include <algorithm>
#include <cmath>

namespace vx {

using namespace tk;

namespace {

// Drops the last UTF-8 character.
void RemoveLastCharacter(std::string& text) {
    // Pops bytes until one that is not a UTF-8 continuation byte (10xxxxxx) has gone. For "né",
    // ending C3 A9, A9 is popped and then C3 ends the loop. An empty string stays empty.
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) return;
    }
}

TRectF MarginsOf(const TFmxObject* part) {
    // A part that is not a control has no margins and counts as zero on every side.
    const auto* control = dynamic_cast<const TControl*>(part);
    if (!control) return TRectF();
    const TBounds& m = *control->Margins();
    // The rectangle carries four side widths, not a position and size.
    return TRectF(m.Left(), m.Top(), m.Right(), m.Bottom());
}

// How far the popup's frame reaches in from each side: its inset, then its line.
TRectF FrameReach(TvxPopup& popup) {
    auto* frame = dynamic_cast<TStyledControl*>(popup.FindStyleResource("border"));
    if (!frame) return TRectF();
    // The frame's own style is applied first, so that its inner "border" shape can be found.
    frame->ApplyStyleLookup();
    const auto* shape = dynamic_cast<const TShape*>(frame->FindStyleResource("border"));
    const float line = shape ? shape->Stroke()->Thickness() : 0;
    const TRectF inset = MarginsOf(frame);
    // For example, an inset of 2 with a 1-wide line reaches 3 in from each side.
    return TRectF(inset.Left + line, inset.Top + line, inset.Right + line, inset.Bottom + line);
}

} // namespace

// ---------------------------------------------------------------- TvxComboBoxListBox

const TMetaClass& TvxComboBoxListBox::StaticClass() {
    static const TMetaClass meta("TvxComboBoxListBox", &TvxComboListBox::StaticClass(),
                                 [](TFmxObject* o) { return new TvxComboBoxListBox(o); });
    return meta;
}

// ---------------------------------------------------------------- TvxCustomComboBox

const TMetaClass& TvxCustomComboBox::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxCustomComboBox", &TvxCustomCombo::StaticClass(),
                     [](TFmxObject* o) { return new TvxCustomComboBox(o); });
        using C = TvxCustomComboBox;
        // Only these six are published; Items, Placement and PlacementRectangle are left out of
        // the meta class.
        m.AddInt<C>("DropDownCount", &C::DropDownCount, &C::SetDropDownCount);
        m.AddInt<C>("ItemIndex", &C::ItemIndex, &C::SetItemIndex);
        m.AddFloat<C>("ItemWidth", &C::ItemWidth, &C::SetItemWidth);
        m.AddFloat<C>("ItemHeight", &C::ItemHeight, &C::SetItemHeight);
        m.AddString<C>("ListBoxResource", &C::ListBoxResource, &C::SetListBoxResource);
        m.AddBool<C>("CanDropDown", &C::CanDropDown, &C::SetCanDropDown);
        return m;
    }();
    return meta;
}

TvxCustomComboBox::TvxCustomComboBox(TFmxObject* owner) : TvxCustomCombo(owner) {
    // A list drop-down is not modal; DoPopup sets the flag to true only for the fallback path.
    FModalPopup = false;
    const TSizeF size = GetDefaultSize();
    SetBounds(0, 0, size.cx, size.cy);
    // The handle routes posted messages back to this box and is removed in the destructor.
    FMsgHandle = TvxMsgHandler::CreateMsgHandle(
        [this](const std::shared_ptr<IvxMsgHandleMsg>& msg) { HandleMessage(msg); });
}

TvxCustomComboBox::~TvxCustomComboBox() {
    TvxMsgHandler::RemoveHandle(FMsgHandle);
}

void TvxCustomComboBox::HandleMessage(const std::shared_ptr<IvxMsgHandleMsg>& msg) {
    // MsgChoose carries the chosen index in wParam and applies it with the change event.
    if (msg->GetMsg() == MsgChoose) SetItemIndex(int(msg->GetwParam()));
}

// ---------------------------------------------------------------- items and index

const TStringList& TvxCustomComboBox::Items() {
    // The list is created on first use; Count reads 0 until then.
    if (!FItems) FItems = std::make_unique<TStringList>();
    return *FItems;
}

void TvxCustomComboBox::SetItems(const TStringList& items) {
    // Makes sure FItems exists before assigning into it.
    Items();
    *FItems = items;
    ItemsChanged();
}

void TvxCustomComboBox::AddItem(const std::string& text) {
    Items();
    FItems->Add(text);
    ItemsChanged();
}

// The current index applies again to the new strings, which refreshes the shown text.
void TvxCustomComboBox::ItemsChanged() {
    // Resetting to -1 forces SetIndex past its "no change" test. For example, index 2 on a new
    // list of 5 picks up the new third string without a change event; on a list of 1 the index
    // stays 2 and the text becomes empty.
    const int index = FItemIndex;
    FItemIndex = -1;
    SetItemIndexNoChange(index);
}

void TvxCustomComboBox::Clear() {
    if (FListBox) FListBox->Clear();
    if (FItems) FItems->Clear();
    FItemIndex = -1;
    Repaint();
}

void TvxCustomComboBox::SetItemIndex(int index) {
    // RefreshShownText stays inert until the first SetItemIndex call, so an early style
    // application leaves the text alone.
    FPreItemIndexChanged = true;
    SetIndex(index, true);
}

void TvxCustomComboBox::SetIndex(int index, bool changed) {
    if (index == FItemIndex) {
        // The open list may highlight a hovered row: the current one shows there again.
        if (FListBox && FListBox->ItemIndex() != index) FListBox->SetItemIndex(index);
        return;
    }
    FItemIndex = index;
    if (FListBox) {
        FListBox->SetItemIndex(index);
        // If the open list settles on another index, the box adopts that one.
        if (FListBox->ItemIndex() != index) {
            FItemIndex = FListBox->ItemIndex();
            RefreshShownText(changed);
        }
    }
    // Out-of-range indices, including -1, show an empty text.
    const std::string text = FItemIndex >= 0 && FItemIndex < Count() ? (*FItems)[FItemIndex] : std::string();
    if (changed)
        SetText(text);
    else
        SetTextNoChange(text);
    Repaint();
}

void TvxCustomComboBox::RefreshShownText(bool changed) {
    if (!FPreItemIndexChanged) return;
    // FindStyleResource fills FArrow as well, so SetCanDropDown can reach it later.
    if (FindStyleResource("Arrow", FArrow)) FArrow->SetEnabled(FCanDropDown);
    if (!FindStyleResource("Content")) return;
    std::string text;
    // While the list is open, the item's own text is used, after its row height and style are
    // settled; otherwise the string is used.
    if (TListBoxItem* item = FListBox ? FListBox->ItemByIndex(FItemIndex) : nullptr) {
        item->SetHeight(RowHeightOf(*item));
        item->ApplyStyleLookup();
        text = item->Text();
    } else if (FItemIndex >= 0 && FItemIndex < Count()) {
        text = (*FItems)[FItemIndex];
    }
    if (changed)
        SetText(text);
    else
        SetTextNoChange(text);
}

void TvxCustomComboBox::SyncItemToText() {
    int match = -1;
    // The first equal string wins, and the loop stops once match is set.
    for (int i = 0; i < Count() && match < 0; ++i)
        if ((*FItems)[i] == Text()) match = i;
    // A match moves only the open list's index; FItemIndex is cleared only when nothing matches.
    if (match < 0) FItemIndex = -1;
    if (FListBox) FListBox->SetItemIndex(match);
}

void TvxCustomComboBox::SetCanDropDown(bool v) {
    FCanDropDown = v;
    if (FArrow) FArrow->SetEnabled(v);
}

void TvxCustomComboBox::SetItemWidth(float v) {
    // Negative values become 0, and 0 makes UpdatePopupSize use the box's width plus 20.
    FItemWidth = std::max(0.0f, v);
    if (FPopup) FPopup->SetWidth(FItemWidth);
}

// ---------------------------------------------------------------- style and layout

void TvxCustomComboBox::ApplyStyle() {
    TvxCustomCombo::ApplyStyle();
    RefreshShownText(false);
}

void TvxCustomComboBox::FreeStyle() {
    // FArrow points into the style, so it is cleared before the base frees it.
    FArrow = nullptr;
    TvxCustomCombo::FreeStyle();
}

void TvxCustomComboBox::DoRealign() {
    TvxCustomCombo::DoRealign();
    // An open popup stays 20 wider than the box as the box realigns.
    if (FPopup) FPopup->SetWidth(Width() + 20);
}

void TvxCustomComboBox::DoAddObject(TFmxObject* child) {
    if (auto* item = dynamic_cast<TListBoxItem*>(child)) {
        // Items live in the list, which exists only while dropped down.
        if (!FListBox) throw EArgumentException("A list item needs the open list of the combo box");
        item->SetParent(FListBox);
        return;
    }
    TvxCustomCombo::DoAddObject(child);
}

// ---------------------------------------------------------------- the popup

TvxComboBoxListBox* TvxCustomComboBox::CreateListBox() {
    // This is a virtual factory: subclasses may supply their own list; a null result is rejected
    // in CreatePopup.
    return new TvxComboBoxListBox(this);
}

void TvxCustomComboBox::CreatePopup() {
    FPopup = new TvxPopup(this);
    FPopup->SetVisible(false);
    FPopup->SetStyleLookup("vx.window.popup.style");
    FPopup->SetPlacementTarget(this);
    // The popup and the list are built at run time, so neither is written out with the layout.
    FPopup->SetStored(false);
    FPopup->SetParent(this);
    // A close from any source ends in PopupClosed.
    FPopup->OnClosePopup = [this](TFmxObject*) { PopupClosed(); };
    FPopup->SetPlacement(FPlacement);
    FPopup->SetPlacementRectangle(FPlacementRectangle);
    FListBox = CreateListBox();
    if (!FListBox) throw EArgumentNilException("The function 'CreateListBox' must not return nil value");
    FListBox->SetParent(FPopup);
    FListBox->SetStored(false);
    FListBox->SetAlign(TAlignLayout::Client);
    // An empty resource name keeps the list's default style.
    if (!FListBoxResource.empty()) FListBox->SetStyleLookup(FListBoxResource);
    FListBox->SetItemHeight(FItemHeight);
    FillList();
}

void TvxCustomComboBox::FillList() {
    for (const std::string& text : Items())
        FListBox->AddItem(text);
    FListBox->SetItemIndex(FItemIndex);
    // The InitListItem hook runs only after all items exist and the index is set.
    for (int i = 0; i < FListBox->Count(); ++i)
        InitListItem(FListBox->ItemByIndex(i));
}

float TvxCustomComboBox::RowHeightOf(const TListBoxItem& item) const {
    // The row height is the item's own height, else ItemHeight, else the height of the list
    // style's Content part, else 0.
    if (item.Height() != 0) return item.Height();
    if (FItemHeight != 0) return FItemHeight;
    const auto* content =
        dynamic_cast<const TControl*>(FListBox ? FListBox->FindStyleResource("Content") : nullptr);
    return content ? content->Height() : 0;
}

void TvxCustomComboBox::UpdatePopupSize() {
    // For example, 20 items with DropDownCount 8 show 8 rows.
    const int shown = std::min(FListBox->Count(), FDropDownCount);
    for (int i = 0; i < FListBox->Count(); ++i) {
        TListBoxItem* item = FListBox->ItemByIndex(i);
        item->SetHeight(RowHeightOf(*item));
        item->ApplyStyleLookup();
    }
    FPopup->ApplyStyleLookup();
    FitListInsideFrame();
    // With ItemWidth at 0, a box 100 wide gives a popup 120 wide.
    const float width = std::fabs(FItemWidth) < 0.001f ? Width() + 20 : FItemWidth;
    float rows = 0;
    // A fixed item height multiplies: 8 rows of 20 make 160. Otherwise the first shown items' own
    // heights are summed.
    if (FListBox->ItemHeight() > 0) {
        rows = float(shown) * FListBox->ItemHeight();
    } else {
        for (int i = 0; i < shown; ++i)
            rows += FListBox->ItemByIndex(i)->Height();
    }
    const TBounds& frame = *FPopup->Padding();
    const TBounds& border = *FListBox->Padding();
    // For example, a frame padding of 3 and a list padding of 1 on each side around 160 of rows
    // gives 3+1+160+1+3 = 168.
    const float height = frame.Top() + border.Top() + rows + border.Bottom() + frame.Bottom();
    FPopup->SetBounds(0, 0, width, height);
}

// The rows lie inside the list's border (its style's background) and the list's background inside
// the popup's frame, so that the highlighted row never covers the frame.
void TvxCustomComboBox::FitListInsideFrame() {
    FListBox->ApplyStyleLookup();
    const TRectF border = MarginsOf(FListBox->FindStyleResource("background"));
    const TRectF frame = FrameReach(*FPopup);
    FListBox->Padding()->SetRect(border.Left, border.Top, border.Right, border.Bottom);
    // The list keeps its border as padding, and the popup pads only the rest of the frame's reach.
    // A reach of 3 over a border of 1 gives popup padding 2. Negative differences clamp to 0.
    FPopup->Padding()->SetRect(
        std::max(0.0f, frame.Left - border.Left), std::max(0.0f, frame.Top - border.Top),
        std::max(0.0f, frame.Right - border.Right), std::max(0.0f, frame.Bottom - border.Bottom));
}

void TvxCustomComboBox::DoPopup() {
    // With nothing to list, or dropping down turned off, the inherited drop-down runs instead,
    // marked modal.
    if (Count() == 0 || !FCanDropDown) {
        FModalPopup = true;
        TvxCustomCombo::DoPopup();
        return;
    }
    FModalPopup = false;
    // A second drop-down while open closes instead.
    if (FPopup) {
        ClosePopup();
        return;
    }
    // The inherited DoPopup and Popup() may destroy the box or close the popup, so both are
    // checked after each call.
    TObjectGuard self(this);
    CreatePopup();
    TvxCustomCombo::DoPopup();
    if (!self.Alive() || !FPopup) return;
    // Escape restores this index.
    FOldItemIndex = FItemIndex;
    UpdatePopupSize();
    FListBox->UpdateContent();
    if (TListBoxItem* item = FListBox->Selected())
        FListBox->ScrollToItem(item);
    else
        FListBox->SetViewportPosition(TPointF(0, 0));
    FPopup->Popup();
    if (!self.Alive() || !FPopup) return;
    // The keys of the combo's form go to its popup form, which never takes the focus: there the
    // list takes them and hands them to the combo.
    if (TCustomPopupForm* form = FPopup->PopupForm()) form->SetFocused(FListBox);
    // Paired with PressedLockLeave in PopupClosed.
    PressedLockEnter();
}

void TvxCustomComboBox::PopupClosed() {
    // Kept before DoClosePopup clears FPopup, so it can still be released.
    TvxPopup* popup = FPopup;
    if (DroppedDown()) PressedLockLeave();
    DoClosePopup();
    // Closed from outside (a release in the list, a click elsewhere): the list may still be in
    // its own event, so the popup goes after it.
    if (popup) popup->Release();
}

void TvxCustomComboBox::DoClosePopup() {
    const int chosen = FListBox ? FListBox->ItemIndex() : FItemIndex;
    FPopup = nullptr;
    FListBox = nullptr;
    // Posting, not setting, lets the index change after the popup's handlers return. Opened at 2
    // and hovered to 5, the popup posts 5, and HandleMessage then calls SetItemIndex(5).
    if (chosen != FItemIndex) TvxMsgHandler::PostMessage(FMsgHandle, MsgChoose, chosen, 0);
    TvxCustomCombo::DoClosePopup();
}

void TvxCustomComboBox::ClosePopup() {
    TvxPopup* popup = FPopup;
    if (!popup) return;
    // With FPopup already null, the close callback's PopupClosed finds no popup and leaves the
    // release to this method.
    FPopup = nullptr;
    popup->ClosePopup();
    // The key or focus change that closes it may run inside the list's own handler.
    popup->Release();
}

void TvxCustomComboBox::CancelPopup() {
    // With the list forgotten, DoClosePopup reads FItemIndex as the choice, so no message is
    // posted.
    FListBox = nullptr;
    ClosePopup();
}

// ---------------------------------------------------------------- keyboard and focus

int TvxCustomComboBox::TypeAhead(uint16_t key, char32_t keyChar, int index) {
    const double now = ClockNowMs();
    // A pause of 750 ms or more starts a new search. "b" then "e" in quick succession search for
    // "be".
    if (now - FLastTime >= TypeAheadPauseMs) FFilter.clear();
    FLastTime = now;
    if (key == vk::Back)
        RemoveLastCharacter(FFilter);
    else
        AppendUtf8(FFilter, keyChar);
    // Backspacing the filter to empty jumps to the first item.
    if (FFilter.empty()) return 0;
    for (int i = 0; i < Count(); ++i)
        if (StartsWithTextAscii((*FItems)[i], FFilter)) return i;
    // With no match, the index stays where it was.
    return index;
}

void TvxCustomComboBox::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    // While open, the list's index is current, since hovering may have moved it.
    const int index = DroppedDown() && FListBox ? FListBox->ItemIndex() : FItemIndex;
    TObjectGuard self(this);
    TvxCustomCombo::KeyDown(key, keyChar, shift);
    // The inherited handler may destroy the box.
    if (!self.Alive() || Count() == 0) return;
    const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl | ssCommand);
    const bool anyModifiers = key == vk::Escape || key == vk::End || key == vk::Home;
    // Escape, End and Home act with any modifiers; other keys act only unmodified or as Alt+Down.
    // Ctrl+Down is ignored.
    if (!anyModifiers && modifiers != 0 && !(modifiers == ssAlt && key == vk::Down)) return;
    const int last = Count() - 1;
    int next = index;
    if (keyChar != 0 || key == vk::Back) {
        next = TypeAhead(key, keyChar, index);
        // A typed character is consumed so no one else inserts it.
        keyChar = 0;
    } else if (key == vk::Escape) {
        if (!FPopup) return;
        // The hovered item must not win over the restored one.
        CancelPopup();
        // The popup is cancelled first, so no posted choice overrides the restore; an index no
        // longer in range becomes -1.
        next = FOldItemIndex >= 0 && FOldItemIndex <= last ? FOldItemIndex : -1;
    } else if (key == vk::Prior || key == vk::Home) {
        next = 0;
    } else if (key == vk::Next || key == vk::End) {
        next = last;
    } else if (key == vk::Up) {
        // The clamp keeps moves inside the list: Down from -1 gives 0, and Up from 0 stays 0.
        next = std::clamp(index - 1, 0, last);
    } else if (key == vk::Down) {
        next = std::clamp(index + 1, 0, last);
    } else {
        return;
    }
    key = 0;
    // This goes through SetItemIndex, so the move fires the change event.
    SetItemIndex(next);
}

void TvxCustomComboBox::DialogKey(uint16_t& key, TShiftState shift) {
    // Return on the focused box toggles the popup and is consumed.
    if (key == vk::Return && IsFocused()) {
        key = 0;
        if (FPopup)
            ClosePopup();
        else
            DropDown();
        return;
    }
    TvxCustomCombo::DialogKey(key, shift);
}

void TvxCustomComboBox::DoExit() {
    TvxCustomCombo::DoExit();
    // Losing focus closes an open popup.
    ClosePopup();
}

// ---------------------------------------------------------------- TvxComboBox

const TMetaClass& TvxComboBox::StaticClass() {
    static const TMetaClass meta("TvxComboBox", &TvxCustomComboBox::StaticClass(),
                                 [](TFmxObject* o) { return new TvxComboBox(o); });
    return meta;
}

void InitializeComboBox() {
    // The base classes are registered before the combo classes that derive from them.
    InitializeCustomCombo();
    InitializeComboListBox();
    RegisterFmxClasses(
        {&TvxComboBoxListBox::StaticClass(), &TvxCustomComboBox::StaticClass(), &TvxComboBox::StaticClass()});
}

} // namespace vx
