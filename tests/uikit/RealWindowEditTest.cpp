// The kit's edit in a real window under xvfb-run (ctest: UikitRealWindowUnderXvfb), typed into with
// xdotool.

#include "RealWindowEditSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace tk;
using namespace vx;
using tk::testing::PumpUntil;
using tk::testing::ScreenPoint;

TEST(RealWindowKitEdit, AFocusingClickSelectsAllAndTypingReplacesIt) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    vx::test::TRealEditWindow<TvxEdit> window("Kit edit");
    TForm& form = window.Form;
    TvxEdit* edit = window.Edit;
    edit->SetAutoSelectAll(true);
    edit->SetTextPrompt("Type here");
    int changes = 0;
    edit->OnChange = [&](TFmxObject*) { ++changes; };
    ASSERT_TRUE(window.Show()) << "the edit never showed";

    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*edit, {130, 14}) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return edit->IsFocused(); })) << "the click did not focus the edit";
    ASSERT_TRUE(tk::testing::Xdotool("type --delay 30 'Hello'"));
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "Hello"; })) << "read back: " << edit->Text();
    ASSERT_TRUE(tk::testing::Xdotool("key Return"));
    EXPECT_TRUE(PumpUntil([&] { return changes == 1; }));

    // Focus leaves by Tab-less means (a click on the form), then a focusing click selects all.
    edit->ResetFocus();
    ASSERT_TRUE(tk::testing::Xdotool("mousemove " + ScreenPoint(*edit, {30, 14}) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return edit->SelLength() == 5; })) << "selected: " << edit->SelText();
    ASSERT_TRUE(tk::testing::Xdotool("type --delay 30 'Bye'"));
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "Bye"; })) << "read back: " << edit->Text();
    ASSERT_TRUE(tk::testing::Xdotool("key BackSpace BackSpace BackSpace"));
    EXPECT_TRUE(PumpUntil([&] { return edit->Text().empty(); }));
    // Emptied, the prompt is back on screen in its colour.
    EXPECT_TRUE(PumpUntil([&] {
        TBitmap shot;
        if (!form.GrabWindow(shot)) return false;
        for (int y = 24; y < 44; ++y)
            for (int x = 26; x < 120; ++x)
                if (vx::test::IsGreenish(shot.Pixel(x, y))) return true;
        return false;
    })) << "the prompt did not come back";
}
