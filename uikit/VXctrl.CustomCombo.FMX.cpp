#include "uikit/VXctrl.CustomCombo.FMX.h"

#include "toolkit/FMX.Guards.h"

#include <memory>

namespace vx {

using namespace tk;

const TMetaClass& TvxCustomCombo::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TvxCustomCombo", &TvxCustomButton::StaticClass(),
                     [](TFmxObject* o) { return new TvxCustomCombo(o); });
        using C = TvxCustomCombo;
        m.AddEvent("OnPopup", &C::OnPopup);
        m.AddEvent("OnClosePopup", &C::OnClosePopup);
        m.AddEvent("OnChange", &C::OnChange);
        return m;
    }();
    return meta;
}

TvxCustomCombo::TvxCustomCombo(TFmxObject* owner) : TvxCustomButton(owner) {
    SetStyleLookup(GetDefaultStyleLookupName());
    SetBounds(0, 0, 60, 22);
    SetCanFocus(true);
    SetSelectOnMouseDown(true);
}

void TvxCustomCombo::DropDown() {
    TObjectGuard self(this);
    FMenuEndsPopup = false;
    DoPopup();
    if (self.Alive() && FModalPopup && !FMenuEndsPopup) DoClosePopup();
}

void TvxCustomCombo::DoPopup() {
    TObjectGuard self(this);
    PressedLockEnter();
    FDroppedDown = true;
    try {
        if (OnPopup) {
            OnPopup(this);
        } else if (TPopupMenu* menu = DropDownMenu()) {
            ShowDropDownMenu(*menu);
        }
    } catch (...) {
        if (self.Alive()) PressedLockLeave();
        throw;
    }
    if (self.Alive()) PressedLockLeave();
}

// The menu stays open after Popup returns; its close (or a failure to open) ends the popup, once.
void TvxCustomCombo::ShowDropDownMenu(TPopupMenu& menu) {
    FMenuEndsPopup = true;
    const auto self = std::make_shared<TObjectGuard>(this);
    const auto ended = std::make_shared<bool>(false);
    const auto end = [this, self, ended] {
        if (*ended || !self->Alive()) return;
        *ended = true;
        DoClosePopup();
    };
    const TPointF at = LocalToScreen(TPointF(-2, -2));
    try {
        menu.Popup(at.X, at.Y + Height(), [end](TFmxObject*) { end(); });
    } catch (...) {
        end();
        throw;
    }
    if (!menu.IsOpen()) end();
}

void TvxCustomCombo::DoClosePopup() {
    TObjectGuard self(this);
    if (OnClosePopup) OnClosePopup(this);
    if (self.Alive()) FDroppedDown = false;
}

void TvxCustomCombo::DoSelect() {
    TObjectGuard self(this);
    // The button's own select step would show the menu as well: the popup step shows it here.
    if (OnSelect) OnSelect(this);
    if (!self.Alive()) return;
    // The popup takes the mouse: the release of this press goes elsewhere, so end the press now.
    if (TControl::IsPressed()) {
        MouseUp(TMouseButton::mbLeft, 0, -1, -1);
        if (!self.Alive()) return;
        ReleaseCapture();
    }
    DropDown();
}

void TvxCustomCombo::ApplyStyle() {
    TvxCustomButton::ApplyStyle();
    UpdateLayoutMain();
}

void TvxCustomCombo::UpdateLayoutMain() {
    TvxCustomButton::UpdateLayoutMain();
    if (TvxStyledLayout* layout = LayoutMain()) layout->SetVisible(GetLayoutMainVisible());
}

// The text fills the row beside the glyph, cut at the arrow: the main layout spans its parent
// instead of fitting its parts (a text filling its layout gives that layout no size of its own).
void TvxCustomCombo::AlignLayoutMain() {
    if (TvxStyledLayout* layout = LayoutMain()) layout->SetAlign(TAlignLayout::Client);
}

// Disabling hides the text as a style applied while disabled does, and enabling shows it again.
void TvxCustomCombo::EnabledChanged() {
    TvxCustomButton::EnabledChanged();
    UpdateLayoutMain();
}

void TvxCustomCombo::SetText(const std::string& text) {
    TvxCustomButton::SetText(text);
    CheckTextChanged();
}

void TvxCustomCombo::SetTextNoChange(const std::string& text) {
    FLastText = text;
    SetText(FLastText);
    SyncItemToText();
    DoTextApplied();
}

void TvxCustomCombo::CheckTextChanged() {
    if (Text() == FLastText) return;
    FLastText = Text();
    TObjectGuard self(this);
    SyncItemToText();
    if (self.Alive()) DoTextApplied();
    if (self.Alive()) DoChange();
}

void TvxCustomCombo::DoChange() {
    if (!IsLoading() && OnChange) OnChange(this);
}

void TvxCustomCombo::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    const bool space = key == vk::Space || keyChar == U' ';
    if ((space || key == vk::Down) && !FDroppedDown) {
        key = 0;
        keyChar = 0;
        TObjectGuard self(this);
        DropDown();
        if (!self.Alive()) return;
    }
    TvxCustomButton::KeyDown(key, keyChar, shift);
}

void InitializeCustomCombo() {
    RegisterFmxClasses({&TvxCustomCombo::StaticClass()});
}

} // namespace vx
