// The kit's cell edit in a real window under xvfb-run (ctest: UikitRealWindowUnderXvfb), typed into
// with xdotool: the keys as the window system delivers them, with their key codes and texts.

#include "IncEditTestSupport.h"
#include "RealWindowEditSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace tk;
using namespace vx;
using tk::testing::PumpUntil;
using tk::testing::ScreenPoint;

TEST(RealWindowKitIncEdit, ATimeTypedWithRealKeysFillsItsCells) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    vx::test::TRealEditWindow<TvxIncEdit> window("Kit cell edit");
    InitializeIncEdit(); // before the first paint makes the presentation
    TvxIncEdit* edit = window.Edit;
    edit->SetFormat("NN:NN");
    edit->Model()->OnLookupValue = vx::test::AtMostPerCell(2);
    ASSERT_TRUE(window.Show()) << "the edit never showed";

    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*edit, {130, 14}) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return edit->IsFocused(); })) << "the click did not focus the edit";
    ASSERT_TRUE(tk::testing::Xdotool("type --delay 30 '0930'"));
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "09:30"; })) << "read back: " << edit->Text();
    // Home, then a separator typed after one digit moves on; Tab walks back to the hours.
    ASSERT_TRUE(tk::testing::Xdotool("key Home type --delay 30 '7:45'"));
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "7:45"; })) << "read back: " << edit->Text();
    ASSERT_TRUE(tk::testing::Xdotool("key shift+Tab"));
    EXPECT_TRUE(PumpUntil([&] { return edit->SelText() == "7" && edit->IsFocused(); }))
        << "selected: " << edit->SelText();
}
