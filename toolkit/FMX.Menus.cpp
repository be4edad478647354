/*
 * Menu items form a tree of TMenuItem children. A popup moves the items of a source, the menu or a
 * submenu item, into a padded box on a popup form, recording each open level as a TView in FViews,
 * level 0 holding the menu's own items. Hovering a shown item swaps the deeper levels; clicking a
 * leaf closes the menu and dispatches the item. When a form closes, ViewClosed returns its items
 * to their source and, after the last level, calls Popup's callback.
 */
#include "toolkit/FMX.Menus.h"

#include "toolkit/FMX.Children.h"

#include <algorithm>
#include <cmath>

namespace tk {

// A lone '&' is dropped and '&&' becomes '&': "Save && &Exit" gives "Save & Exit"; a trailing '&'
// is dropped.
std::string FilterMenuItemText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

namespace {

TMenuClickDispatch& Dispatch() {
    // Empty until set; then DispatchMenuClick falls back to the item's own Click.
    static TMenuClickDispatch dispatch;
    return dispatch;
}

// The box a popup menu stacks its items in; its look is the popup style.
class TMenuBox : public TStyledControl {
  public:
    TK_CLASS(TMenuBox)
    using TStyledControl::TStyledControl;
    std::string GetDefaultStyleLookupName() const override { return "popupstyle"; }
};

const TMetaClass& TMenuBox::StaticClass() {
    static const TMetaClass meta("TMenuBox", &TStyledControl::StaticClass());
    return meta;
}

// Added twice to each dimension of the form.
constexpr float MenuPadding = 2;

} // namespace

void SetMenuClickDispatch(TMenuClickDispatch dispatch) {
    Dispatch() = std::move(dispatch);
}

void DispatchMenuClick(TMenuItem* item) {
    if (!item) return;
    if (Dispatch())
        Dispatch()(item);
    else
        item->Click();
}

// ---------------------------------------------------------------- TMenuItem

const TMetaClass& TMenuItem::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TMenuItem", &TTextControl::StaticClass(),
                     [](TFmxObject* o) { return new TMenuItem(o); });
        using M = TMenuItem;
        m.AddInt<M>("ShortCut", &M::ShortCutValue, &M::SetShortCutValue);
        m.AddBool<M>("IsChecked", &M::IsChecked, &M::SetIsChecked);
        m.AddBool<M>("AutoCheck", &M::AutoCheck, &M::SetAutoCheck);
        m.AddBool<M>("RadioItem", &M::RadioItem, &M::SetRadioItem);
        m.AddInt<M>("GroupIndex", &M::GroupIndex, &M::SetGroupIndex);
        return m;
    }();
    return meta;
}

TMenuItem::TMenuItem(TFmxObject* owner) : TTextControl(owner) {
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

std::string TMenuItem::GetDefaultStyleLookupName() const {
    return IsSeparator() ? "menuseparatorstyle" : "menuitemstyle";
}

void TMenuItem::SetShortCutValue(int v) {
    if (v == FShortCut) return;
    FShortCut = v;
    UpdateParts();
}

void TMenuItem::SetIsChecked(bool v) {
    if (v == FIsChecked) return;
    FIsChecked = v;
    // Checking a radio item unchecks the radio siblings with the same GroupIndex; the nested calls
    // pass false, so they do not loop. Unchecking checks nothing else.
    if (v && FRadioItem && Parent())
        for (TFmxObject* sibling : Parent()->Children())
            if (auto* other = dynamic_cast<TMenuItem*>(sibling);
                other && other != this && other->FRadioItem && other->FGroupIndex == FGroupIndex)
                other->SetIsChecked(false);
    UpdateParts();
    StateChanged("IsChecked");
}

int TMenuItem::ItemsCount() const {
    return CountChildrenOfClass<TMenuItem>(*this);
}

TMenuItem* TMenuItem::Items(int index) const {
    return ChildOfClass<TMenuItem>(*this, index);
}

float TMenuItem::PreferredWidth() const {
    // Separators ask for no width. Otherwise, with a caption 50.3 wide and empty shortcut text,
    // the width is ceil(24+50.3+24+0+8) = 107.
    if (IsSeparator()) return 0;
    const TFont& font = *TextSettings()->Font();
    auto width = [&](const std::string& s) {
        return s.empty() ? 0.0f : MeasureText(s, font, TRectF(0, 0, 1e6f, 1e6f), false).Width();
    };
    // Check column, caption, a gap and the shortcut column.
    return std::ceil(24 + width(FilterMenuItemText(Text())) + 24 +
                     width(ShortCutToText(TShortCut(FShortCut))) + 8);
}

void TMenuItem::DoTextChanged() {
    TTextControl::DoTextChanged();
    NeedStyleLookup(); // a separator and an item look different
    UpdateParts();
}

void TMenuItem::ApplyStyle() {
    TTextControl::ApplyStyle();
    // UpdateParts looks its parts up in the style, so it reruns once one is applied.
    UpdateParts();
    SettleStyleTriggers(*this, {"IsMouseOver", "IsChecked"});
}

void TMenuItem::UpdateParts() {
    // The shown caption drops accelerator marks; parts the style lacks are skipped.
    if (TText* text = TextObject()) text->SetText(FilterMenuItemText(Text()));
    TText* shortcut = nullptr;
    if (FindStyleResource("shortcut", shortcut)) shortcut->SetText(ShortCutToText(TShortCut(FShortCut)));
    TControl* check = nullptr;
    if (FindStyleResource("checkmark", check)) check->SetVisible(FIsChecked);
    Repaint();
}

void TMenuItem::Click() {
    // Runs before the action or click handlers, so they see the new state; with AutoCheck a
    // clicked radio item stays checked, any other toggles.
    if (FAutoCheck) SetIsChecked(FRadioItem ? true : !FIsChecked);
    if (TCustomAction* action = Action())
        action->Execute();
    else
        TTextControl::Click();
}

void TMenuItem::MouseClick(TMouseButton button, TShiftState shift, float x, float y) {
    // While shown in a popup, a left click goes to the menu, not the base class; separators do
    // nothing.
    if (FShownBy && button == TMouseButton::mbLeft) {
        if (!IsSeparator()) FShownBy->ItemChosen(this);
        return;
    }
    TTextControl::MouseClick(button, shift, x, y);
}

void TMenuItem::DoAddObject(TFmxObject* child) {
    TTextControl::DoAddObject(child);
    // A submenu item starts with zero bounds; OpenView sizes it when its level opens.
    if (auto* item = dynamic_cast<TMenuItem*>(child)) item->SetBounds(0, 0, 0, 0);
}

void TMenuItem::DoMouseEnter() {
    TTextControl::DoMouseEnter();
    if (FShownBy) FShownBy->ItemHovered(this);
}

void TMenuItem::ActionChange(TCustomAction* action, bool checkDefaults) {
    // With checkDefaults, only values still at their defaults are replaced: empty text, unchecked,
    // enabled, visible, shortcut 0.
    if (!checkDefaults || Text().empty()) SetText(action->Text());
    if (!checkDefaults || !FIsChecked) SetIsChecked(action->Checked());
    if (!checkDefaults || Enabled()) SetEnabled(action->Enabled());
    if (!checkDefaults || Visible()) SetVisible(action->Visible());
    if (!checkDefaults || FShortCut == 0) SetShortCutValue(action->ShortCutValue());
}

// ---------------------------------------------------------------- TPopupMenu

const TMetaClass& TPopupMenu::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TPopupMenu", &TFmxObject::StaticClass(),
                     [](TFmxObject* o) { return new TPopupMenu(o); });
        m.AddEvent("OnPopup", &TPopupMenu::OnPopup);
        return m;
    }();
    return meta;
}

TPopupMenu::TPopupMenu(TFmxObject* owner) : TFmxObject(owner) {}

TPopupMenu::~TPopupMenu() {
    SetDestroying();
    // The items come home before their forms go (once events return).
    while (!FViews.empty()) {
        TView& view = FViews.back();
        TCustomPopupForm* form = view.Form;
        // Cleared so the form's close does not call back ViewClosed during teardown; levels unwind
        // innermost first.
        form->OnAfterClose = nullptr;
        RestoreView(view);
        FViews.pop_back();
        RemoveComponent(form);
        form->Release();
    }
}

// While open, the menu's items sit in its popup form.
int TPopupMenu::ItemsCount() const {
    return IsOpen() ? int(FViews.front().Shown.size()) : CountChildrenOfClass<TMenuItem>(*this);
}

TMenuItem* TPopupMenu::Items(int index) const {
    if (!IsOpen()) return ChildOfClass<TMenuItem>(*this, index);
    const std::vector<TMenuItem*>& shown = FViews.front().Shown;
    return index >= 0 && index < int(shown.size()) ? shown[size_t(index)] : nullptr;
}

TCustomPopupForm* TPopupMenu::LevelForm(int level) const {
    return level >= 0 && level < int(FViews.size()) ? FViews[size_t(level)].Form : nullptr;
}

void TPopupMenu::Popup(float x, float y, TNotifyEvent closed) {
    // One open instance at a time; OnPopup runs before the items are gathered, so it can still
    // change them.
    if (IsOpen() || IsDestroying()) return;
    if (OnPopup) OnPopup(this);
    FClosed = std::move(closed);
    OpenView(*this, nullptr, {x, y});
}

void TPopupMenu::OpenView(TFmxObject& source, TControl* beside, const TPointF& at) {
    // A submenu opens right of its item; the root at the point, as a zero-size rectangle.
    auto* form = new TCustomPopupForm(this, nullptr, beside, true);
    form->SetPlacement(beside ? TPlacement::Right : TPlacement::Absolute);
    if (!beside) form->SetPlacementRectangle(TRectF(at.X, at.Y, at.X, at.Y));
    auto* box = new TMenuBox(form);
    box->SetStored(false);
    box->SetParent(form);
    box->SetAlign(TAlignLayout::Contents);
    box->Padding()->SetRect(MenuPadding, MenuPadding, MenuPadding, MenuPadding);
    // Shown captures every TMenuItem child, hidden ones too, before they are moved; hidden items
    // move but add no size.
    TView view{&source, form, ChildrenOfClass<TMenuItem>(source)};
    // Two visible items of default height 20, all narrower than 120, give a 124 by 44 form.
    float width = 120, height = 0;
    for (TMenuItem* item : view.Shown) {
        // Routes the item's clicks and hover to this menu until RestoreView clears it.
        item->FShownBy = this;
        item->SetParent(box);
        item->SetAlign(TAlignLayout::Top);
        if (!item->Visible()) continue;
        item->SetHeight(item->GetDefaultSize().cy);
        width = std::max(width, item->PreferredWidth());
        height += item->Height();
    }
    FViews.push_back(std::move(view));
    form->OnAfterClose = [this, form](TFmxObject*) { ViewClosed(form); };
    form->SetSize({width + 2 * MenuPadding, height + 2 * MenuPadding});
    form->ApplyPlacement();
    form->Show();
}

void TPopupMenu::CloseMenu() {
    if (IsOpen()) FViews.front().Form->Close();
}

int TPopupMenu::LevelOf(const TMenuItem* item) const {
    for (size_t level = 0; level < FViews.size(); ++level) {
        const std::vector<TMenuItem*>& shown = FViews[level].Shown;
        if (std::find(shown.begin(), shown.end(), item) != shown.end()) return int(level);
    }
    return -1;
}

void TPopupMenu::ItemHovered(TMenuItem* item) {
    const int level = LevelOf(item);
    if (level < 0) return;
    // If this item's submenu is already the next level, nothing changes; otherwise deeper levels
    // close and an enabled item with children opens its own.
    const bool open = size_t(level) + 1 < FViews.size() && FViews[size_t(level) + 1].Source == item;
    if (open) return;
    CloseLevelsAbove(size_t(level));
    if (item->ItemsCount() > 0 && item->AbsoluteEnabled()) OpenView(*item, item, {});
}

void TPopupMenu::ItemChosen(TMenuItem* item) {
    // An item with children, or one whose items a level shows, opens its submenu instead of being
    // chosen.
    const bool showingItsItems =
        std::any_of(FViews.begin(), FViews.end(), [item](const TView& view) { return view.Source == item; });
    if (item->ItemsCount() > 0 || showingItsItems) {
        ItemHovered(item);
        return;
    }
    // Closing is requested before the click is dispatched.
    CloseMenu();
    DispatchMenuClick(item);
}

void TPopupMenu::CloseLevelsAbove(size_t level) {
    while (FViews.size() > level + 1) {
        const size_t before = FViews.size();
        FViews.back().Form->Close();
        if (FViews.size() == before) { // the form refused: take its items back all the same
            FViews.back().Form->OnAfterClose = nullptr;
            RestoreView(FViews.back());
            FViews.pop_back();
        }
    }
}

void TPopupMenu::ViewClosed(TCustomPopupForm* form) {
    const auto it =
        std::find_if(FViews.begin(), FViews.end(), [form](const TView& view) { return view.Form == form; });
    if (it == FViews.end()) return;
    const size_t level = size_t(it - FViews.begin());
    // Deeper levels close first, so the closed form's view is then the last one.
    CloseLevelsAbove(level);
    form->OnAfterClose = nullptr;
    RestoreView(FViews.back());
    FViews.pop_back();
    if (!FViews.empty() || !FClosed) return;
    // Moved out and cleared before the call, so a Popup from the callback can store a new one; a
    // moved-from std::function is not guaranteed empty.
    const TNotifyEvent closed = std::move(FClosed);
    FClosed = nullptr;
    closed(this);
}

void TPopupMenu::RestoreView(TView& view) {
    // Items return under their source, unaligned and unlinked from the menu; clearing Shown makes
    // a repeat call do nothing.
    for (TMenuItem* item : view.Shown) {
        item->FShownBy = nullptr;
        item->SetAlign(TAlignLayout::None);
        item->SetParent(view.Source);
    }
    view.Shown.clear();
}

} // namespace tk
