#pragma once
// A real window with one kit edit on the edit tests' styles (EditTestSupport.h), for the tests that
// type into it with xdotool under xvfb-run.

#include "EditTestSupport.h"

#include "tests/support/AddChild.h"
#include "tests/toolkit/RealWindowSupport.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"

#include <string>

namespace vx::test {

template <class TEditClass> struct TRealEditWindow {
    explicit TRealEditWindow(const std::string& caption) {
        tk::Application().Initialize();
        InitializeEdit();
        Book.LoadFromText(EditStyles());
        Form.SetStyleBook(&Book);
        Form.SetCaption(caption);
        Form.SetBoundsF(60, 60, 320, 120);
        Form.Fill()->SetColor(FormFill);
        Edit = AddChild<TEditClass>(&Form, {20, 20, 260, 28});
    }
    ~TRealEditWindow() {
        Form.Hide();
        tk::Application().ProcessMessages();
    }
    // Shows the window; false when the edit never appeared on the screen.
    bool Show() {
        Form.Show();
        Form.BringToFront();
        const tk::TPointF inEdit = Edit->LocalToAbsolute({250, 14});
        return tk::testing::PumpUntil([&] {
            return tk::testing::ScreenColourAt(Form, int(inEdit.X), int(inEdit.Y)) == (EditFill & 0xFFFFFF);
        });
    }
    tk::TStyleBook Book{nullptr};
    tk::TForm Form{nullptr};
    TEditClass* Edit = nullptr;
};

} // namespace vx::test
