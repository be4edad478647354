// Real windows driven by real input: xdotool injects pointer and key events through the X server.
// ctest runs these as RealWindowUnderXvfb (xvfb-run, Qt's xcb platform).

#include "RealWindowSupport.h"
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Edit.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Popup.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tk;
using vx::test::AddChild;

namespace {

using tk::testing::PumpUntil;
using tk::testing::ScreenPoint;

void Xdotool(const std::string& arguments) {
    ASSERT_TRUE(tk::testing::Xdotool(arguments)) << arguments;
}

bool ShowsColour(const TCommonCustomForm& form, const TPointF& client, TAlphaColor colour) {
    return tk::testing::ScreenColourAt(form, int(client.X), int(client.Y)) == int64_t(colour & 0xFFFFFF);
}

} // namespace

TEST(RealWindowInput, TypesIntoAnEditAndReadsTheTextBack) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    Application().Initialize();
    TForm form(nullptr);
    form.SetCaption("Typing");
    form.SetBoundsF(60, 60, 320, 120);
    auto* edit = AddChild<TEdit>(&form, {20, 20, 260, 28});
    form.Show();
    form.BringToFront();
    const TPointF inEdit = edit->LocalToAbsolute({130, 14});
    ASSERT_TRUE(PumpUntil([&] { return ShowsColour(form, inEdit, 0xFFFFFFFF); })) << "the edit never showed";
    auto darkPixels = [&] {
        TBitmap shot;
        if (!form.GrabWindow(shot)) return -1;
        int dark = 0;
        for (int y = 24; y < 46; ++y)
            for (int x = 25; x < 275; ++x)
                if ((shot.Pixel(x, y) & 0xFF) < 0x60) ++dark;
        return dark;
    };
    const int before = darkPixels();

    Xdotool("mousemove " + ScreenPoint(*edit, {130, 14}) + " click 1");
    ASSERT_TRUE(PumpUntil([&] { return edit->IsFocused(); })) << "the click did not focus the edit";
    Xdotool("type --delay 30 'Hello 42'");
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "Hello 42"; })) << "read back: " << edit->Text();
    Xdotool("key BackSpace BackSpace");
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "Hello "; })) << "read back: " << edit->Text();
    // A real double click selects the word under the pointer; typing replaces it.
    Xdotool("mousemove " + ScreenPoint(*edit, {12, 14}) + " click --repeat 2 --delay 60 1");
    EXPECT_TRUE(PumpUntil([&] { return edit->SelText() == "Hello"; })) << "selected: " << edit->SelText();
    Xdotool("type --delay 30 'Bye'");
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == "Bye "; })) << "read back: " << edit->Text();
    // The typed text reaches the screen of the window that stayed mapped.
    EXPECT_TRUE(PumpUntil([&] { return darkPixels() > before + 40; }));
    form.Hide();
}

TEST(RealWindowInput, OpensAPopupAndClosesItByAClickOutside) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    Application().Initialize();
    TForm form(nullptr);
    form.SetCaption("Popup");
    form.SetBoundsF(60, 60, 320, 240);
    form.Fill()->SetColor(0xFF3A6DCE);
    auto* button = AddChild<TButton>(&form, {20, 20, 100, 26});
    auto* popup = new TPopup(&form);
    popup->SetParent(&form);
    popup->SetPlacementTarget(button);
    popup->SetBounds(0, 0, 150, 80);
    auto* swatch = AddChild<TRectangle>(popup, {20, 20, 60, 30}, &form);
    swatch->Fill()->SetColor(0xFFE0A000);
    swatch->Stroke()->SetKind(TBrushKind::None);
    button->OnClick = [&](TFmxObject*) { popup->Popup(); };
    // The toolkit closes no popup by itself: like the kit, a hook closes popups on a click elsewhere.
    SetPlatformHook([](const TPlatformEvent& e) {
        if (e.Kind == TPlatformEvent::MouseDown && e.Form && !e.Form->IsPopupForm())
            TScreen::ClosePopupForms();
        return true;
    });
    form.Show();
    form.BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return ShowsColour(form, {200, 200}, 0xFF3A6DCE); }));

    Xdotool("mousemove " + ScreenPoint(*button, {50, 13}) + " click 1");
    ASSERT_TRUE(PumpUntil([&] { return popup->IsOpen(); })) << "the click did not open the popup";
    TCustomPopupForm* popupForm = popup->PopupForm();
    EXPECT_TRUE(PumpUntil([&] {
        return ShowsColour(*popupForm, {40, 30}, 0xFFE0A000);
    })) << "popup not on screen";
    const TPointF underPopup = form.ScreenToLocal(popupForm->BoundsF().TopLeft() + TPointF(40, 30));

    Xdotool("mousemove " + ScreenPoint(*button, {250, 180}) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return !popup->IsOpen(); })) << "the click outside did not close the popup";
    EXPECT_TRUE(PumpUntil([&] { return ShowsColour(form, underPopup, 0xFF3A6DCE); }));
    SetPlatformHook(nullptr);
    form.Hide();
    Application().ProcessMessages();
}

// One press is one MouseDown: the second of a double click carries the double flag (Qt follows it
// with a double-click event of its own), and a third press starts anew.
TEST(RealWindowInput, EachPressOfADoubleClickIsOneMouseDown) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    Application().Initialize();
    TForm form(nullptr);
    form.SetCaption("Double click");
    form.SetBoundsF(60, 60, 320, 160);
    form.Fill()->SetColor(0xFF3A6DCE);
    std::vector<bool> downs; // whether each MouseDown came with ssDouble
    int ups = 0;
    form.OnMouseDown = [&](TFmxObject*, TMouseButton, TShiftState shift, float, float) {
        downs.push_back((shift & ssDouble) != 0);
    };
    form.OnMouseUp = [&](TFmxObject*, TMouseButton, TShiftState, float, float) { ++ups; };
    form.Show();
    form.BringToFront();
    ASSERT_TRUE(PumpUntil([&] { return ShowsColour(form, {300, 140}, 0xFF3A6DCE); }));
    const TPointF origin = form.BoundsF().TopLeft();
    auto at = [&](int x, int y) {
        return std::to_string(int(origin.X) + x) + " " + std::to_string(int(origin.Y) + y);
    };

    Xdotool("mousemove " + at(40, 40) + " click --repeat 2 --delay 60 1");
    ASSERT_TRUE(PumpUntil([&] { return ups == 2; })) << "the double click did not arrive";
    EXPECT_EQ(downs, (std::vector<bool>{false, true}));

    // Far from the first place (not a double click with it): single, double, then single again.
    downs.clear();
    ups = 0;
    Xdotool("mousemove " + at(260, 120) + " click --repeat 3 --delay 60 1");
    ASSERT_TRUE(PumpUntil([&] { return ups == 3; })) << "the triple click did not arrive";
    EXPECT_EQ(downs, (std::vector<bool>{false, true, false}));
    form.Hide();
    Application().ProcessMessages();
}
