#pragma once
// The kit's cell edit on the kit edit's test form (EditTestSupport.h): the edit under test after the
// two plain edits in the tab order, lookups of common masks, and the state a case ends in.

#include "EditTestSupport.h"

#include "tests/support/AddChild.h"
#include "uikit/VX.IncEdit.Style.FMX.h"
#include "uikit/VXctrl.IncEdit.FMX.h"

#include "runtime/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::test {

// Refuses a cell value longer than `length` characters (code points), as a time or a code does.
inline TvxIncEditLookupEvent AtMostPerCell(size_t length) {
    return [length](int, std::string& text, int&) { return Utf8ToUtf32(text).size() <= length; };
}

struct IncEditFixture : KitEditFixture {
    void SetUp() override {
        KitEditFixture::SetUp();
        tk::InitializeToolkit();
        InitializeIncEdit();
        Inc = AddChild<TvxIncEdit>(Form.get(), {10, 80, 200, 24});
        Inc->TextSettings()->Font()->SetSize(16);
        Paint();
    }
    void TearDown() override {
        KitEditFixture::TearDown();
        FinalizeIncEdit();
    }
    TvxStyledIncEdit& IncPresentation() {
        auto* p = dynamic_cast<TvxStyledIncEdit*>(Inc->EnsurePresentation());
        EXPECT_TRUE(p) << "the cell edit shows its own presentation";
        return *p;
    }
    TvxTextEditor& IncEditor() { return IncPresentation().TextEditor(); }
    // The edit focused on `format`, empty, without events or limits.
    void Start(const std::string& format) {
        Inc->SetFormat(format);
        Inc->SetText("");
        Inc->SetMaxLength(0);
        Inc->SetAllowEditing(false);
        Inc->Model()->OnLookupValue = nullptr;
        Inc->Model()->OnValidateData = nullptr;
        Inc->SetFocus();
    }
    // The form point of the boundary before `position` of the cell edit's text.
    tk::TPointF IncPointAt(int position) {
        Paint();
        return Inc->LocalToAbsolute({IncEditor().PositionToX(position), 12});
    }
    // Text, selection and current cell in one line for the failure messages.
    std::string State() const {
        return "\"" + Inc->Text() + "\" map \"" + Inc->Model()->FormatMap() + "\" sel " +
               std::to_string(Inc->SelStart()) + "+" + std::to_string(Inc->SelLength()) + " cell " +
               std::to_string(Inc->CurrentCell());
    }
    // One letter per UTF-16 unit; no map at all in a plain edit.
    void ExpectMapMatchesText() const {
        const size_t letters = Inc->Model()->FormatCellCount() == 0 ? 0 : Utf16Length(Inc->Text());
        EXPECT_EQ(Inc->Model()->FormatMap().size(), letters) << State();
    }

    TvxIncEdit* Inc = nullptr;
};

} // namespace vx::test
