#include "toolkit/FMX.Menus.h"

#include "toolkit/FMX.Children.h"

#include <algorithm>
#include <cmath>

namespace tk {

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
    static TMenuClickDispatch dispatch;
    return dispatch;
}

// The box a popup menu stacks its items in; its look is the popup style.
class TMenuBox : public TStyledControl {
    TK_CLASS(TMenuBox)
  public:
    using TStyledControl::TStyledControl;
    std::string GetDefaultStyleLookupName() const override { return "popupstyle"; }
};

const TMetaClass& TMenuBox::StaticClass() {
    static const TMetaClass meta("TMenuBox", &TStyledControl::StaticClass());
    return meta;
}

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
    UpdateParts();
    SettleStyleTriggers(*this, {"IsMouseOver", "IsChecked"});
}

void TMenuItem::UpdateParts() {
    if (TText* text = TextObject()) text->SetText(FilterMenuItemText(Text()));
    TText* shortcut = nullptr;
    if (FindStyleResource("shortcut", shortcut)) shortcut->SetText(ShortCutToText(TShortCut(FShortCut)));
    TControl* check = nullptr;
    if (FindStyleResource("checkmark", check)) check->SetVisible(FIsChecked);
    Repaint();
}

void TMenuItem::Click() {
    if (FAutoCheck) SetIsChecked(FRadioItem ? true : !FIsChecked);
    if (TCustomAction* action = Action())
        action->Execute();
    else
        TTextControl::Click();
}

void TMenuItem::MouseClick(TMouseButton button, TShiftState shift, float x, float y) {
    if (FShownBy && button == TMouseButton::mbLeft) {
        if (!IsSeparator()) FShownBy->ItemChosen(this);
        return;
    }
    TTextControl::MouseClick(button, shift, x, y);
}

void TMenuItem::ActionChange(TCustomAction* action, bool checkDefaults) {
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
    if (TCustomPopupForm* form = FForm) {
        form->OnAfterClose = nullptr;
        MenuClosed(); // the items come home before the form goes
        RemoveComponent(form);
        form->Release();
    }
}

// While open, the items sit in the popup form.
int TPopupMenu::ItemsCount() const {
    return FForm ? int(FShown.size()) : CountChildrenOfClass<TMenuItem>(*this);
}

TMenuItem* TPopupMenu::Items(int index) const {
    if (FForm) return index >= 0 && index < int(FShown.size()) ? FShown[size_t(index)] : nullptr;
    return ChildOfClass<TMenuItem>(*this, index);
}

void TPopupMenu::Popup(float x, float y) {
    if (FForm || IsDestroying()) return;
    if (OnPopup) OnPopup(this);
    FShown = ChildrenOfClass<TMenuItem>(*this);
    auto* form = new TCustomPopupForm(this, nullptr, nullptr, true);
    form->SetPlacement(TPlacement::Absolute);
    form->SetPlacementRectangle(TRectF(x, y, x, y));
    auto* box = new TMenuBox(form);
    box->SetStored(false);
    box->SetParent(form);
    box->SetAlign(TAlignLayout::Contents);
    box->Padding()->SetRect(MenuPadding, MenuPadding, MenuPadding, MenuPadding);
    float width = 120, height = 0;
    for (TMenuItem* item : FShown) {
        item->FShownBy = this;
        item->SetParent(box);
        item->SetAlign(TAlignLayout::Top);
        if (!item->Visible()) continue;
        item->SetHeight(item->GetDefaultSize().cy);
        width = std::max(width, item->PreferredWidth());
        height += item->Height();
    }
    FForm = form;
    form->OnAfterClose = [this](TFmxObject*) { MenuClosed(); };
    form->SetSize({width + 2 * MenuPadding, height + 2 * MenuPadding});
    form->ApplyPlacement();
    form->Show();
}

void TPopupMenu::CloseMenu() {
    if (FForm) FForm->Close();
}

void TPopupMenu::ItemChosen(TMenuItem* item) {
    CloseMenu();
    DispatchMenuClick(item);
}

void TPopupMenu::MenuClosed() {
    TCustomPopupForm* form = FForm;
    FForm = nullptr;
    if (form) form->OnAfterClose = nullptr;
    for (TMenuItem* item : FShown) {
        item->FShownBy = nullptr;
        item->SetAlign(TAlignLayout::None);
        item->SetParent(this);
    }
    FShown.clear();
}

} // namespace tk
