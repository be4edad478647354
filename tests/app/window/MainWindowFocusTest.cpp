// Where the main window's focus goes and how it shows: a focused row is framed in the focus colour
// also when the key that focused it scrolled it into view first, a page switch takes the focus to the
// shown page and back, a list is one Tab stop, and the result page's OK button takes the focus.

#include "tests/app/window/WindowFixture.h"

#include "toolkit/FMX.TabControl.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace vx;
using namespace vx::test;

namespace {

constexpr tk::TAlphaColor FocusColour = 0xFF3A6DCE; // the dark palette's focus mark
constexpr int Rows = 120;

struct FocusTest : WindowFixture {
    void SetUp() override {
        std::vector<StoreProfile> profiles;
        for (int i = 0; i < Rows; ++i)
            profiles.push_back({3, "Profile " + std::to_string(1000 + i), {{"a.txt", "a"}}});
        WriteStore(FRoot, profiles);
        Open();
        ASSERT_TRUE(RunUntil([this] { return Form->ExportList()->Count() == Rows; }));
        ASSERT_TRUE(WaitForSizes());
    }
    TvxCheckBox& RowBox(int index) { return *Form->ExportList()->GetItem(index)->CheckBox_Profile; }
    bool Press(uint16_t key, tk::TShiftState shift = 0, char32_t ch = 0) {
        Form->KeyDown(key, ch, shift);
        return key == 0;
    }
    // The pixels of the focus colour within the control's rectangle and a few points round it.
    int FocusPixels(const tk::TControl& control) {
        tk::TBitmap shot;
        Form->PaintTo(shot);
        const tk::TRectF r = control.AbsoluteRect();
        int count = 0;
        for (int y = std::max(0, int(r.Top) - 2); y < std::min(shot.Height(), int(r.Bottom) + 2); ++y)
            for (int x = std::max(0, int(r.Left) - 6); x < std::min(shot.Width(), int(r.Right) + 2); ++x) {
                const tk::TAlphaColor p = shot.Pixel(x, y);
                const auto channel = [](tk::TAlphaColor c, int shift) { return int((c >> shift) & 0xFF); };
                bool near = true;
                for (int s : {0, 8, 16})
                    near = near && std::abs(channel(p, s) - channel(FocusColour, s)) <= 24;
                count += near;
            }
        return count;
    }
    // The names of the controls Tab visits from nothing focused, once round.
    std::vector<std::string> TabRound() {
        std::vector<std::string> names;
        Form->SetFocused(nullptr);
        for (int i = 0; i < 30; ++i) {
            Press(tk::vk::Tab);
            const tk::TControl* focused = Form->Focused();
            if (!focused || (!names.empty() && focused->Name() == names.front())) break;
            names.push_back(focused->Name());
        }
        return names;
    }
};

// A frame round the row, glyph and text, at least its two long sides drawn.
constexpr int PlainMark = 2 * 400;

} // namespace

TEST_F(FocusTest, TheRowThatEndReachesShowsItsFocusAtOnce) {
    Click(RowBox(0));
    ASSERT_TRUE(RowBox(0).IsFocused());
    EXPECT_GT(FocusPixels(RowBox(0)), PlainMark) << "the focused row is not plainly marked";
    EXPECT_EQ(FocusPixels(RowBox(1)), 0);
    ASSERT_TRUE(Press(tk::vk::End));
    TvxCheckBox& last = RowBox(Rows - 1);
    ASSERT_TRUE(last.IsFocused());
    Paint();
    const tk::TRectF list = Form->ExportList()->AbsoluteRect(), row = last.AbsoluteRect();
    ASSERT_TRUE(row.Top >= list.Top && row.Bottom <= list.Bottom) << "the last row is not in view";
    EXPECT_GT(FocusPixels(last), PlainMark) << "the row End focused shows no focus";
    EXPECT_EQ(FocusPixels(RowBox(0)), 0) << "the row left still looks focused";
    Press(tk::vk::Up);
    EXPECT_GT(FocusPixels(RowBox(Rows - 2)), PlainMark);
    EXPECT_EQ(FocusPixels(last), 0);
}

TEST_F(FocusTest, APageSwitchTakesTheFocusToTheShownPageAndBackToTheRow) {
    const struct {
        const char* How;
        std::function<void()> ToImport, ToExport;
    } switches[] = {
        {"page keys", [this] { Press(tk::vk::Tab, tk::ssCtrl); },
         [this] { Press(tk::vk::Tab, tk::ssCtrl | tk::ssShift); }},
        {"tab buttons", [this] { Click(*Form->Button_Import); }, [this] { Click(*Form->Button_Export); }},
    };
    Click(RowBox(1)); // focused, and unticked
    ASSERT_TRUE(RowBox(1).IsFocused());
    for (const auto& s : switches) {
        SCOPED_TRACE(s.How);
        s.ToImport();
        ASSERT_EQ(Form->Mode(), TvxMode::modeImport);
        EXPECT_FALSE(RowBox(1).IsFocused());
        EXPECT_EQ(Form->Focused(), Form->Button_BrowseImport) << "the shown page's first control";
        Paint();
        EXPECT_EQ(FocusPixels(RowBox(1)), 0) << "the hidden row keeps its focus mark";
        s.ToExport();
        ASSERT_EQ(Form->Mode(), TvxMode::modeExport);
        EXPECT_EQ(Form->Focused(), &RowBox(1)) << "the control the page had";
        EXPECT_GT(FocusPixels(RowBox(1)), PlainMark);
        // The keys reach it again: Space ticks it and Down moves on.
        const bool ticked = RowBox(1).IsChecked();
        Press(tk::vk::Space, 0, U' ');
        EXPECT_NE(RowBox(1).IsChecked(), ticked);
        Press(tk::vk::Down);
        EXPECT_TRUE(RowBox(2).IsFocused());
        Press(tk::vk::Up);
    }
}

TEST_F(FocusTest, AListIsOneTabStopEnteredAtItsFocusedRow) {
    const std::vector<std::string> expected = {"CheckBox_SelectAllExport", "CheckBox_Profile",
                                               "CheckBox_IncludeResources", "Button_DoExport",
                                               "Button_BrowseExport"};
    EXPECT_EQ(TabRound(), expected);
    ASSERT_TRUE(RowBox(60).SetFocus());
    Press(tk::vk::Tab);
    EXPECT_EQ(Form->Focused(), Form->CheckBox_IncludeResources) << "one Tab leaves the list";
    Press(tk::vk::Tab, tk::ssShift);
    EXPECT_EQ(Form->Focused(), &RowBox(60)) << "Shift+Tab enters it at the row it left";
    EXPECT_EQ(TabRound(), expected) << "still one stop";
}

TEST_F(FocusTest, TheResultPageGivesTheFocusToItsOKButtonWhichLeadsBack) {
    Click(*Form->CheckBox_IncludeResources);
    // A result given on another page, and one after a run on the progress page.
    Form->ShowResult("Nothing to export.");
    EXPECT_EQ(Form->Focused(), Form->Button_ResultOK);
    EXPECT_TRUE(ShownOnScreen(Form->Button_ResultOK));
    Press(tk::vk::Tab);
    EXPECT_EQ(Form->Focused(), Form->Button_ResultOK) << "Tab stays on the page's one control";
    Press(tk::vk::Return);
    EXPECT_EQ(Form->TabControl_Main->TabIndex(), 0) << "OK leads back to the export page";
    EXPECT_EQ(Form->Focused(), Form->CheckBox_IncludeResources) << "to the control it had";

    Form->SetBusy(true);
    EXPECT_EQ(Form->Focused(), Form->Button_Cancel) << "the running transfer's page";
    Form->SetBusy(false);
    Form->ShowResult("Profiles exported successfully.");
    EXPECT_EQ(Form->Focused(), Form->Button_ResultOK);
    ClockJumpMs += 1000; // not a bounce of the press before
    tk::TTimer::ProcessTimers();
    Press(tk::vk::Space, 0, U' ');
    EXPECT_EQ(Form->TabControl_Main->TabIndex(), 0);
    EXPECT_FALSE(Form->Layout_StatusResult->Visible());
}
