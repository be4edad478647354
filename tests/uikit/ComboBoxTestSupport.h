#pragma once
// A kit combo box on the program's style book in a shown form, with five items, driven by mouse and
// keys through the forms' own dispatch; clicks outside a popup go through the kit's event hook.

#include "tests/support/AddChild.h"
#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.ComboBox.FMX.h"
#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "foundation/VX.MsgHandler.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vx::test {

struct ComboBoxFixture : ::testing::Test {
    void SetUp() override {
        tk::Application().Initialize();
        InitializeMsgHandler();
        InitializeMessageHook();
        InitializeLayouts();
        InitializeGlyph();
        InitializeStyleResourceObject();
        InitializeStyleResourceAnimation();
        InitializeStyleResourceSelector();
        InitializeButtons();
        InitializeComboBox();
        tk::SetClock([this] { return Now; });
        LoadStyleBook(Book);
        Form->SetStyleBook(&Book);
        Form->SetBoundsF(100, 100, 300, 240);
        Form->Show();
        AddCombo();
        Combo->SetFocus();
    }
    void AddCombo() {
        Combo = AddChild<TvxComboBox>(Form.get(), {10, 10, 120, 22});
        for (const char* item : {"Alpha", "beta", "Bravo", "Charlie", "delta"})
            Combo->AddItem(item);
        Combo->ApplyStyleLookup();
        Combo->OnChange = [this](tk::TFmxObject*) { ++Changes; };
    }
    void TearDown() override {
        TvxPopupForm::CloseActivePopups(nullptr, false, false);
        Form->Hide();
        tk::Application().ProcessMessages();
        Form.reset();
        tk::TFmxObject::FreeReleasedObjects();
        FinalizeMessageHook();
        tk::SetClock(nullptr);
    }

    tk::TCustomPopupForm* PopupForm() const { return Combo->Popup() ? Combo->Popup()->PopupForm() : nullptr; }
    // Delivers what the native window would: the kit's hook first, then the form's handling unless
    // the form ignores the mouse (another window runs modal).
    void Mouse(tk::TCommonCustomForm* form, tk::TPlatformEvent::TKind kind, tk::TPointF at) {
        tk::TPlatformEvent e(kind, form);
        e.Point = at;
        e.Shift = kind == tk::TPlatformEvent::MouseMove ? tk::TShiftState(0) : tk::TShiftState(tk::ssLeft);
        if (!tk::CallPlatformHook(e) || form->IgnoresMouse()) return;
        if (kind == tk::TPlatformEvent::MouseDown)
            form->MouseDown(tk::TMouseButton::mbLeft, tk::ssLeft, at.X, at.Y);
        if (kind == tk::TPlatformEvent::MouseUp) form->MouseUp(tk::TMouseButton::mbLeft, 0, at.X, at.Y);
        if (kind == tk::TPlatformEvent::MouseMove) form->MouseMove(0, at.X, at.Y);
    }
    void Click(tk::TCommonCustomForm* form, tk::TPointF at) {
        Mouse(form, tk::TPlatformEvent::MouseMove, at);
        Mouse(form, tk::TPlatformEvent::MouseDown, at);
        Mouse(form, tk::TPlatformEvent::MouseUp, at);
        Now += 400; // past the button's press suppression
    }
    void ClickCombo() { Click(Form.get(), {70, 21}); }
    // The centre of a row of the open list, in the popup form's coordinates.
    tk::TPointF RowPoint(int index) const {
        const tk::TListBoxItem* item = Combo->ListBox()->ItemByIndex(index);
        return item->LocalToAbsolute({item->Width() / 2, item->Height() / 2});
    }
    void Key(uint16_t key, char32_t keyChar = 0, tk::TShiftState shift = 0) {
        Form->KeyDown(key, keyChar, shift);
    }
    // The turn of the main loop that delivers posted messages and frees released objects.
    static void Drain() {
        tk::Application().ProcessMessages();
        tk::TFmxObject::FreeReleasedObjects();
    }

    double Now = 10000;
    tk::TStyleBook Book{nullptr};
    std::unique_ptr<tk::TForm> Form{new tk::TForm(nullptr)};
    TvxComboBox* Combo = nullptr;
    int Changes = 0;
};

} // namespace vx::test
