#pragma once
// The kit's cell edit on the kit edit's test form (EditTestSupport.h): the edit under test after the
// two plain edits in the tab order; lookups and the state a case ends in are the model's
// (IncEditModelTestSupport.h).

#include "EditTestSupport.h"
#include "IncEditModelTestSupport.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "uikit/VX.IncEdit.Style.FMX.h"
#include "uikit/VXctrl.IncEdit.FMX.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::test {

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
    std::string State() const { return IncEditState(*Inc->Model()); }
    void ExpectMapMatchesText() const { test::ExpectMapMatchesText(*Inc->Model()); }

    TvxIncEdit* Inc = nullptr;
};

} // namespace vx::test
