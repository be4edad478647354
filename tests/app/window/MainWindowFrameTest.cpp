// The main window as a frame on the desktop: it resizes down to its minimum with its layout following,
// the page keys reach both pages and leave the progress page, and the list's scroll bar wears the
// palette.

#include "app/MainWindow.h"
#include "tests/app/window/WindowFixture.h"

#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.ScrollBox.h"
#include "toolkit/FMX.TabControl.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vx;
using vx::test::ShownOnScreen;

namespace {

// Each test opens the window itself with Open(), after staging a store with WriteStore when it
// needs rows.
struct MainWindowFrameFixture : vx::test::WindowFixture {
    // A key as the window gets it from the platform.
    void Press(uint16_t key, tk::TShiftState shift) {
        // No character comes with these keys; key is a copy and ch a local, so whatever KeyDown
        // does to them stays inside Press.
        char32_t ch = 0;
        Form->KeyDown(key, ch, shift);
    }
    // Four views of one page must agree: the mode, the tab index equal to the mode's integer
    // value, and exactly one tab button selected, the one for that mode.
    void ExpectPage(TvxMode mode) {
        EXPECT_EQ(Form->Mode(), mode);
        EXPECT_EQ(Form->TabControl_Main->TabIndex(), int(mode));
        EXPECT_EQ(Form->Button_Export->IsSelected(), mode == TvxMode::modeExport);
        EXPECT_EQ(Form->Button_Import->IsSelected(), mode == TvxMode::modeImport);
    }
};

constexpr tk::TShiftState Ctrl = tk::ssCtrl, CtrlShift = tk::ssCtrl | tk::ssShift;

} // namespace

TEST_F(MainWindowFrameFixture, ResizesDownToItsMinimumAndItsLayoutFollows) {
    WriteStore(FRoot, {{3, "Choir", {{"a.txt", "a"}}}});
    Open();
    ASSERT_TRUE(WaitForSizes());
    EXPECT_EQ(Form->BorderStyle(), tk::TFmxFormBorderStyle::Sizeable) << "the window manager may resize it";
    // Frame sizes below 400 x 450 must be clamped to this minimum, which the third entry of sizes
    // below relies on.
    EXPECT_EQ(Form->MinSize(), tk::TSizeF(400, 450));
    // Where the controls stand at the designed size; every size keeps their distances to the edges
    // they hold on to, and the lists take what is left.
    const tk::TControl* const controls[] = {Form->ExportList(), Form->Button_DoExport,
                                            Form->Button_BrowseExport, Form->Button_Import};
    // Taken once, at the size the window opens with; the loop measures every size against these
    // rectangles.
    std::vector<tk::TRectF> designed;
    for (const tk::TControl* control : controls)
        designed.push_back(control->AbsoluteRect());
    const struct {
        float Width, Height, ExpectedWidth, ExpectedHeight;
    } sizes[] = {{760, 640, 760, 640}, {400, 450, 400, 450}, {300, 200, 400, 450}, {500, 452, 500, 452}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(int(size.Width)) + " x " + std::to_string(int(size.Height)));
        // The road of a size the user dragged the frame to.
        Form->SetBoundsF(Form->Left(), Form->Top(), size.Width, size.Height);
        Paint();
        ASSERT_EQ(Form->ClientWidth(), size.ExpectedWidth);
        ASSERT_EQ(Form->ClientHeight(), size.ExpectedHeight);
        // The growth relative to 500 x 452, the opening size the designed rectangles were taken
        // at; for example 760 x 640 gives dx = 260 and dy = 188, so the list must be 260 wider and
        // 188 taller. The last entry returns to 500 x 452, where both are 0.
        const float dx = size.ExpectedWidth - 500, dy = size.ExpectedHeight - 452;
        const tk::TRectF list = Form->ExportList()->AbsoluteRect(),
                         doExport = Form->Button_DoExport->AbsoluteRect(),
                         browse = Form->Button_BrowseExport->AbsoluteRect(),
                         path = Form->Edit_ExportPath->AbsoluteRect(),
                         importTab = Form->Button_Import->AbsoluteRect();
        EXPECT_EQ(list.Width(), designed[0].Width() + dx) << "the list grows with the window";
        EXPECT_EQ(list.Height(), designed[0].Height() + dy);
        EXPECT_EQ(list.TopLeft(), designed[0].TopLeft());
        EXPECT_EQ(doExport.Bottom, designed[1].Bottom + dy) << "Export stays at the bottom edge";
        EXPECT_EQ(doExport.Right, designed[1].Right + dx);
        EXPECT_EQ(browse.Right, designed[2].Right + dx) << "Browse... stays at the right edge";
        EXPECT_EQ(browse.Width(), designed[2].Width());
        EXPECT_EQ(browse.Bottom, designed[2].Bottom + dy);
        // Only the path field's right edge is checked; it must end 6 pixels left of Browse...,
        // whatever the width.
        EXPECT_EQ(path.Right, browse.Left - 6) << "the path field fills up to Browse...";
        EXPECT_EQ(importTab, designed[3]) << "the tab buttons stay at the left";
        // At 400 x 450 the list must still be over 80 high and end above the "Include media
        // resources" box.
        EXPECT_GT(list.Bottom, list.Top + 80) << "rows still fit at the smallest size";
        EXPECT_LT(list.Bottom, Form->CheckBox_IncludeResources->AbsoluteRect().Top + 1);
    }
    // The progress page's result and its OK button below it span the page at any width.
    Form->SetBoundsF(Form->Left(), Form->Top(), 760, 640);
    Form->ShowResult("Profiles imported successfully.");
    Paint();
    EXPECT_EQ(Form->Label_Result->AbsoluteRect().Right, 760 - 20);
    EXPECT_EQ(Form->Button_ResultOK->AbsoluteRect().Right, 760 - 20);
    EXPECT_EQ(Form->Button_ResultOK->AbsoluteRect().Bottom, 640 - 16);
    EXPECT_EQ(Form->Label_Result->AbsoluteRect().Bottom, Form->Button_ResultOK->AbsoluteRect().Top - 8);
}

TEST_F(MainWindowFrameFixture, PageKeysSwitchPagesAsTheTabButtonsDo) {
    Open();
    ASSERT_TRUE(WaitForSizes());
    // Without this, a page key could move the focus onto a tab button rather than onto a page.
    EXPECT_FALSE(Form->Button_Export->CanFocus()) << "the tab buttons never take the focus";
    EXPECT_FALSE(Form->Button_Import->CanFocus());
    // With two pages, every forward key (Ctrl+Tab, Ctrl+Next) and every backward key
    // (Ctrl+Shift+Tab, Ctrl+Prior) flips the page. The last four entries (plain Tab, plain Next,
    // Ctrl+Alt+Tab, Ctrl+Shift+Next) must leave the export page shown.
    const struct {
        uint16_t Key;
        tk::TShiftState Shift;
        TvxMode Then;
    } presses[] = {
        {tk::vk::Tab, Ctrl, TvxMode::modeImport},
        {tk::vk::Tab, Ctrl, TvxMode::modeExport},
        {tk::vk::Tab, CtrlShift, TvxMode::modeImport},
        {tk::vk::Tab, CtrlShift, TvxMode::modeExport},
        {tk::vk::Next, Ctrl, TvxMode::modeImport},
        {tk::vk::Next, Ctrl, TvxMode::modeExport},
        {tk::vk::Prior, Ctrl, TvxMode::modeImport},
        {tk::vk::Prior, Ctrl, TvxMode::modeExport},
        {tk::vk::Tab, 0, TvxMode::modeExport},
        {tk::vk::Next, 0, TvxMode::modeExport},
        {tk::vk::Tab, Ctrl | tk::ssAlt, TvxMode::modeExport},
        {tk::vk::Next, CtrlShift, TvxMode::modeExport},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(std::to_string(press.Key) + " with shift state " + std::to_string(press.Shift));
        // The focus on the page that goes, as after the user tabbed to Export.
        if (Form->Mode() == TvxMode::modeExport) Form->SetFocused(Form->Button_DoExport);
        Press(press.Key, press.Shift);
        ExpectPage(press.Then);
        // The focus may be empty after a switch; only a focused control is checked for being on
        // screen.
        if (Form->Focused()) {
            EXPECT_TRUE(ShownOnScreen(Form->Focused())) << "the focus stays on screen";
        }
    }
}

TEST_F(MainWindowFrameFixture, APageKeyLeavesTheProgressPageOnceTheTransferEnded) {
    Open();
    ASSERT_TRUE(WaitForSizes());
    for (const TvxMode mode : {TvxMode::modeExport, TvxMode::modeImport}) {
        SCOPED_TRACE(int(mode));
        Form->SetMode(mode);
        // Busy shows the progress page, index 2, and Ctrl+Tab must leave it there.
        Form->SetBusy(true);
        Press(tk::vk::Tab, Ctrl);
        EXPECT_EQ(Form->TabControl_Main->TabIndex(), 2) << "not while the transfer runs";
        Form->SetBusy(false);
        Form->ShowResult("Export cancelled.");
        ASSERT_EQ(Form->TabControl_Main->TabIndex(), 2);
        // From the result page Ctrl+Next goes to the page of the other mode, not back to the one
        // the transfer started from.
        Press(tk::vk::Next, Ctrl);
        const TvxMode other = mode == TvxMode::modeExport ? TvxMode::modeImport : TvxMode::modeExport;
        ExpectPage(other);
        EXPECT_FALSE(ShownOnScreen(Form->Label_Result));
    }
}

TEST_F(MainWindowFrameFixture, TheListsScrollBarWearsThePaletteInBothLooks) {
    // Thirty rows are more than the list shows, so it has a vertical scroll bar to inspect.
    std::vector<vx::test::StoreProfile> many;
    for (int i = 0; i < 30; ++i)
        many.push_back({3, "Profile " + std::to_string(i), {{"a.txt", "a"}}});
    WriteStore(FRoot, many);
    Open();
    ASSERT_TRUE(WaitForSizes());
    tk::TScrollBar* bar = Form->ExportList()->ScrollBox()->VScrollBar();
    ASSERT_NE(bar, nullptr);
    const struct {
        TvxInterfaceColorType Look;
        tk::TAlphaColor Track, Thumb;
    } looks[] = {{TvxInterfaceColorType::icDark, 0xFF363636, 0xFF5A5A5A},
                 {TvxInterfaceColorType::icLight, 0xFFF0F0F0, 0xFFC2C2C2}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.Look == TvxInterfaceColorType::icDark ? "dark" : "light");
        SetInterfaceColor(look.Look);
        // Setting the colour alone is not checked; the broadcast is what tells the form's controls
        // to take the new palette before the shot.
        BroadcastInterfaceColorChanged(Form.get());
        tk::TBitmap shot;
        Form->PaintTo(shot);
        ASSERT_TRUE(ShownOnScreen(bar));
        const tk::TRectF thumb = bar->ThumbRect();
        // Leaving more than 10 pixels of track below the thumb means the sample 4 pixels above the
        // bar's bottom falls on track, not thumb.
        ASSERT_LT(thumb.Bottom, bar->Height() - 10) << "the thumb leaves track below it";
        const tk::TPointF inThumb = bar->LocalToAbsolute({bar->Width() / 2, (thumb.Top + thumb.Bottom) / 2}),
                          belowThumb = bar->LocalToAbsolute({bar->Width() / 2, bar->Height() - 4});
        // On failure the actual pixel is printed in hex, to compare with the expected ARGB value.
        EXPECT_EQ(shot.Pixel(int(inThumb.X), int(inThumb.Y)), look.Thumb)
            << std::hex << shot.Pixel(int(inThumb.X), int(inThumb.Y));
        EXPECT_EQ(shot.Pixel(int(belowThumb.X), int(belowThumb.Y)), look.Track)
            << std::hex << shot.Pixel(int(belowThumb.X), int(belowThumb.Y));
    }
}
