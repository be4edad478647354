// The main window on a real screen under xvfb-run (ctest: MainWindowRealWindowUnderXvfb): a result text
// shown whole, its paths too, at the window's smallest size; the focus frame of a check box standing
// clear of its box, in the colour that marks a focused button. Grabs land in VX_TEST_OUTPUT_DIR.

#include "tests/app/window/WindowFixture.h"
#include "tests/toolkit/RealWindowSupport.h"

#include "runtime/Paths.h"
#include "toolkit/FMX.TabControl.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.LabelCtrl.FMX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace vx;
using namespace vx::test;
using tk::testing::PumpUntil;

namespace {

constexpr tk::TAlphaColor PageColour = 0xFF363636; // the dark palette's page

int Channel(tk::TAlphaColor c, int shift) {
    return int((c >> shift) & 0xFF);
}

bool Near(tk::TAlphaColor a, tk::TAlphaColor b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    return true;
}

// The bands of rows with text ink inside a rectangle of the grab: one per line of text drawn.
int InkLines(const tk::TBitmap& shot, const tk::TRectF& r) {
    int lines = 0;
    bool inLine = false;
    for (int y = std::max(0, int(r.Top)); y < std::min(shot.Height(), int(std::ceil(r.Bottom))); ++y) {
        bool ink = false;
        for (int x = std::max(0, int(r.Left)); x < std::min(shot.Width(), int(r.Right)) && !ink; ++x)
            ink = !Near(shot.Pixel(x, y), PageColour, 40);
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    return lines;
}

// The pixels that differ between two grabs inside a rectangle.
int Differing(const tk::TBitmap& a, const tk::TBitmap& b, const tk::TRectF& r) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return int(r.Width() * r.Height());
    int count = 0;
    for (int y = std::max(0, int(r.Top)); y < std::min(a.Height(), int(std::ceil(r.Bottom))); ++y)
        for (int x = std::max(0, int(r.Left)); x < std::min(a.Width(), int(std::ceil(r.Right))); ++x)
            count += !Near(a.Pixel(x, y), b.Pixel(x, y), 8);
    return count;
}

// The lines with ink that a label's text takes, wrapped to the label's width: its paragraphs' lines,
// the empty ones apart.
int WrappedLines(const TvxLabel& label) {
    const tk::TFont& font = *label.TextSettings()->Font();
    const float line = tk::MeasureText("Wg", font, tk::TRectF(0, 0, 1e6f, 1e6f), false).Height();
    int lines = 0;
    std::istringstream text(label.Text());
    for (std::string paragraph; std::getline(text, paragraph);)
        if (!paragraph.empty())
            lines += int(std::lround(
                tk::MeasureText(paragraph, font, tk::TRectF(0, 0, label.Width(), 1e6f), true).Height() /
                line));
    return lines;
}

struct RealWindowMain : WindowFixture {
    void SetUp() override {
        if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
        WriteStore(FRoot, {{3, "Sunday", {{"notes.txt", "Amazing grace"}}}, {3, "Choir", {{"a.txt", "a"}}}});
        Open();
        ASSERT_TRUE(WaitForSizes());
    }
    // The window at a client size, once the screen shows it laid out at that size.
    bool ShowAt(float width, float height) {
        Form->SetClientSize({width, height});
        tk::TBitmap shot;
        return GrabSettled(shot, [&](const tk::TBitmap& s) {
            const tk::TRectF tabs = Form->TabControl_Main->AbsoluteRect();
            return s.Width() == int(width) && s.Height() == int(height) && tabs.Right == width &&
                   Near(s.Pixel(int(width) - 3, int(height) - 3), PageColour, 4);
        });
    }
    // What the screen shows of the window once it shows what `shows` waits for and two grabs in a row
    // agree (a frame is not caught half drawn); false when that never happens.
    bool GrabSettled(tk::TBitmap& shot, const std::function<bool(const tk::TBitmap&)>& shows) {
        tk::TBitmap before;
        return PumpUntil([&] {
            if (!Form->GrabWindow(shot) || !shows(shot)) return false;
            const bool same = before.Width() == shot.Width() && before.Height() == shot.Height() &&
                              before.Bits() == shot.Bits();
            before.Assign(&shot);
            return same;
        });
    }
    // Once the screen shows the result (its foot changed from `before`), every line of its text is
    // drawn, and the OK button below it inside the page. The text takes at least so many lines (the
    // old area held three).
    void ExpectWhole(const tk::TBitmap& before, const std::string& name, int atLeastLines) {
        SCOPED_TRACE(name);
        TvxLabel& label = *Form->Label_Result;
        tk::TBitmap shot;
        const bool shown = GrabSettled(shot, [&](const tk::TBitmap& s) {
            return Differing(s, before, Form->Layout_StatusResult->AbsoluteRect()) > 100 &&
                   InkLines(s, Form->Button_ResultOK->AbsoluteRect()) > 0;
        });
        Save(shot, "MainResult-" + name + ".png");
        ASSERT_TRUE(shown) << "the result never showed";
        const int lines = WrappedLines(label);
        EXPECT_GE(lines, atLeastLines) << "the case must not fit the old area";
        EXPECT_EQ(InkLines(shot, label.AbsoluteRect()), lines) << "lines on screen, of the text's";
        EXPECT_LE(label.FitSizeFor().cy, label.Height() + 0.5f) << "the text is cut";
        const tk::TRectF ok = Form->Button_ResultOK->AbsoluteRect();
        EXPECT_GE(ok.Top, label.AbsoluteRect().Bottom);
        EXPECT_LE(ok.Bottom, Form->TabControl_Main->AbsoluteRect().Bottom);
    }
    static void Save(const tk::TBitmap& shot, const std::string& name) {
        const std::filesystem::path folder = VX_TEST_OUTPUT_DIR;
        std::filesystem::create_directories(folder);
        shot.SaveToFile((folder / name).string());
    }
};

} // namespace

TEST_F(RealWindowMain, AResultTextIsShownWholeAlsoAtTheSmallestWidth) {
    const std::string deep = FRoot.MakeDir("backups/office computer/Vesperan/exports of the choir");
    struct TCase {
        const char* Name;
        std::string Text;
    };
    const TCase cases[] = {
        {"export-path", "Profiles exported successfully to:\n" + deep +
                            "All profiles from the office computer of the church.vsprofile"},
        {"import-stopped", "Import failed: Could not copy the file \"" + deep +
                               "Resources/song of the evening.mp3\": No space left on device\n\n4 of the 5 "
                               "profiles were imported before the import stopped and stay installed."},
    };
    // Shown at the designed width, then narrowed to the smallest while it is on screen; the other
    // case starts at the smallest width.
    for (const TCase& c : cases) {
        ASSERT_TRUE(ShowAt(500, 450));
        tk::TBitmap before;
        ASSERT_TRUE(Form->GrabWindow(before));
        Form->ShowResult(c.Text);
        ExpectWhole(before, std::string(c.Name) + "-500", 3);
        ASSERT_TRUE(Form->GrabWindow(before));
        ASSERT_TRUE(ShowAt(400, 450));
        ExpectWhole(before, std::string(c.Name) + "-narrowed-400", 4);
        Form->SetMode(TvxMode::modeExport);
    }
    ASSERT_TRUE(ShowAt(400, 450));
    tk::TBitmap before;
    ASSERT_TRUE(Form->GrabWindow(before));
    Form->ShowResult(cases[0].Text);
    ExpectWhole(before, std::string(cases[0].Name) + "-400", 4);
}

TEST_F(RealWindowMain, ACheckBoxFocusFrameStandsClearOfTheBoxInTheButtonsFocusColour) {
    ASSERT_TRUE(ShowAt(500, 452));
    // A focused button's border, left edge, half way down.
    TvxButton& button = *Form->Button_DoExport;
    button.SetFocus();
    const tk::TRectF b = button.AbsoluteRect();
    tk::TAlphaColor buttonFocus = 0;
    ASSERT_TRUE(PumpUntil([&] {
        tk::TBitmap shot;
        if (!Form->GrabWindow(shot)) return false;
        buttonFocus = shot.Pixel(int(b.Left), int(b.Top + b.Height() / 2)) | 0xFF000000;
        return !Near(buttonFocus, PageColour, 40) && !Near(buttonFocus, 0xFF000000, 40);
    })) << "no focused border on the button";

    for (TvxCheckBox* box : {Form->CheckBox_SelectAllExport, Form->CheckBox_IncludeResources}) {
        SCOPED_TRACE(box->Name());
        box->SetFocus();
        tk::TControl* glyph = nullptr;
        ASSERT_TRUE(box->FindStyleResource("background", glyph));
        const tk::TRectF r = box->AbsoluteRect(), g = glyph->AbsoluteRect();
        const auto frame = [&](const tk::TBitmap& s, int x, int y) {
            return Near(s.Pixel(x, y), buttonFocus, 24);
        };
        // The frame's rows: those where the focus colour runs along most of the box's width.
        const auto frameRows = [&](const tk::TBitmap& s) {
            std::vector<int> rows;
            for (int y = std::max(0, int(r.Top) - 6); y < std::min(s.Height(), int(r.Bottom) + 6); ++y) {
                int run = 0;
                for (int x = int(r.Left); x < int(r.Right); ++x)
                    run += frame(s, x, y);
                if (run > r.Width() / 2) rows.push_back(y);
            }
            return rows;
        };
        tk::TBitmap shot;
        const bool framed = GrabSettled(shot, [&](const tk::TBitmap& s) { return frameRows(s).size() >= 2; });
        Save(shot, "MainFocus-" + box->Name() + ".png");
        ASSERT_TRUE(framed) << "no frame in the focused button's colour";
        const std::vector<int> rows = frameRows(shot);
        EXPECT_LT(rows.front(), int(g.Top) - 1) << "the top of the frame touches the box";
        EXPECT_GT(rows.back(), int(std::ceil(g.Bottom))) << "the bottom of the frame touches the box";
        // A gap of the page's colour between the frame and the box (whose own border may take the
        // focus colour too): the two rows above and below the box and the two columns left of it.
        const int top = int(g.Top), bottom = int(std::ceil(g.Bottom)), left = int(g.Left),
                  right = int(std::ceil(g.Right));
        int inGap = 0;
        for (int x = left; x < right; ++x)
            for (int y : {top - 2, top - 1, bottom, bottom + 1})
                inGap += !Near(shot.Pixel(x, y), PageColour, 8);
        for (int y = top; y < bottom; ++y)
            for (int x : {left - 2, left - 1})
                inGap += !Near(shot.Pixel(x, y), PageColour, 8);
        EXPECT_EQ(inGap, 0) << "the frame touches the box";
    }
}
