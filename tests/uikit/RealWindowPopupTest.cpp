// A kit popup in a real window under xvfb-run (ctest: UikitRealWindowUnderXvfb), driven by xdotool.

#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VXctrl.Popup.FMX.h"

#include "tests/support/AddChild.h"
#include "tests/toolkit/RealWindowSupport.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <string>

using namespace tk;
using vx::test::AddChild;
using namespace vx;
using tk::testing::PumpUntil;
using tk::testing::ScreenPoint;

// The click outside closes the popup and, delivered afresh, still clicks the button it fell on.
TEST(RealWindowKitPopup, AClickOutsideClosesThePopupAndStillReachesItsTarget) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    Application().Initialize();
    // The message hook set up here is finalized before the form is hidden at the end.
    InitializeMsgHandler();
    InitializeMessageHook();
    TForm form(nullptr);
    form.SetCaption("Kit popup");
    form.SetBoundsF(60, 60, 320, 240);
    form.Fill()->SetColor(0xFF3A6DCE);
    auto* opener = AddChild<TButton>(&form, {20, 20, 100, 26});
    auto* other = AddChild<TButton>(&form, {180, 180, 100, 26});
    // Created with the form as owner and never deleted by the test.
    auto* popup = new TvxPopup(&form);
    popup->SetParent(&form);
    // The popup is placed relative to the opener button.
    popup->SetPlacementTarget(opener);
    popup->SetBounds(0, 0, 150, 80);
    auto* swatch = AddChild<TRectangle>(popup, {20, 20, 60, 30}, &form);
    // The swatch colour is what the check below looks for inside the popup form, at (40, 30),
    // within the swatch's 20..80 by 20..50.
    swatch->Fill()->SetColor(0xFFE0A000);
    swatch->Stroke()->SetKind(TBrushKind::None);
    int otherClicks = 0;
    opener->OnClick = [&](TFmxObject*) { popup->Popup(); };
    other->OnClick = [&](TFmxObject*) { ++otherClicks; };
    form.Show();
    form.BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return tk::testing::ScreenColourAt(form, 150, 120) == 0x3A6DCE; }));

    // Clicks the opener at its centre, and its OnClick calls Popup.
    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*opener, {50, 13}) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return popup->IsOpen(); })) << "the click did not open the popup";
    // Exactly one popup is registered while it is open.
    EXPECT_EQ(ActivePopups().size(), 1u);
    TCustomPopupForm* popupForm = popup->PopupForm();
    EXPECT_TRUE(PumpUntil([&] { return tk::testing::ScreenColourAt(*popupForm, 40, 30) == 0xE0A000; }));

    // The second button, at (180, 180), is outside the popup, so this click must close the popup
    // and still be delivered to that button.
    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*other, {50, 13}) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return !popup->IsOpen(); })) << "the click outside did not close the popup";
    // otherClicks reaching 1 shows the outside click was delivered again after closing the popup.
    EXPECT_TRUE(PumpUntil([&] { return otherClicks == 1; })) << "the re-posted click was lost";
    EXPECT_TRUE(ActivePopups().empty());
    FinalizeMessageHook();
    form.Hide();
    Application().ProcessMessages();
}
