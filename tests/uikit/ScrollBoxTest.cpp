/*
 * Drives a TvxScrollBox on a 300 by 300 form through scrolling a rectangle or a control into view,
 * following keyboard focus, look-ahead scrolling, the scroll-bar margin, the wheel, parent lookup
 * and painting. BoxFixture gives each test a fresh 200 by 200 box and stacks 20-pixel top-aligned
 * rows in it. AddRows ends with UpdateContent, so the content bounds, and with them the scroll
 * range, are current before a test scrolls. Top reads the vertical viewport position that every
 * expectation checks.
 */
#include "uikit/VXctrl.ScrollBox.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tk;
using vx::test::AddChild;
using namespace vx;

namespace {

// With this height, 50 rows make 1,000 pixels of content against the 200-pixel viewport, a scroll
// range of 1000 - 200 = 800.
constexpr float RowHeight = 20;

struct BoxFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        Form->SetClientSize({300, 300});
        Box = AddChild<TvxScrollBox>(Form.get(), {0, 0, 200, 200});
    }
    // A focusable row aligned to the top of the content.
    TControl* AddRow(float height = RowHeight) {
        // The form owns the row; the box is only its parent.
        auto* row = new TControl(Form.get());
        row->SetCanFocus(true);
        // Rows.size() is the new row's index, so both its starting Y and its tab order follow the
        // order rows are added in.
        row->SetBounds(0, Rows.size() * RowHeight, 50, height);
        row->SetTabOrder(int(Rows.size()));
        row->SetAlign(TAlignLayout::Top);
        row->SetParent(Box);
        Rows.push_back(row);
        return row;
    }
    void AddRows(int n) {
        for (int i = 0; i < n; ++i)
            AddRow();
        // Recomputes the content bounds once for the whole batch; the scroll range the tests rely
        // on comes from it.
        Box->UpdateContent();
    }
    float Top() const { return Box->ViewportPosition().Y; }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TvxScrollBox* Box = nullptr;
    std::vector<TControl*> Rows;
};

struct TRectCase {
    const char* Name;
    float StartTop;
    TRectF Rect; // viewport coordinates
    bool ToTop;
    float ExpectedTop;
};

} // namespace

TEST_F(BoxFixture, ScrollsRectanglesIntoViewTheLeastOrToTheTop) {
    AddRows(50); // 1,000 pixels
    // Rectangles are in viewport coordinates, so one at 300 with the viewport at 0 lies 100 below
    // the 200-pixel bottom. Traced: bottom to bottom gives 340 - 200 = 140; -100 from 500 gives
    // 400; the 300-pixel rectangle is taller than the viewport, so its top wins at 300; an in-view
    // rectangle at 50 asked to the top from 100 gives 150; 2000 is clamped to 800.
    const std::vector<TRectCase> cases = {
        {"below, to the top", 0, {0, 300, 50, 340}, true, 300},
        {"below, bottom to the bottom", 0, {0, 300, 50, 340}, false, 140},
        {"above: its top to the top", 500, {0, -100, 50, -60}, false, 400},
        {"taller than the viewport: its top part", 0, {0, 300, 50, 600}, false, 300},
        {"already in view", 100, {0, 50, 50, 100}, false, 100},
        {"in view but asked to the top", 100, {0, 50, 50, 100}, true, 150},
        {"past the end: as far as the content goes", 0, {0, 2000, 50, 2020}, true, 800},
    };
    for (const TRectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Box->SetViewportPosition({0, c.StartTop});
        Box->ScrollIntoView(c.Rect, c.ToTop);
        EXPECT_EQ(Top(), c.ExpectedTop);
    }
    // A null control leaves the position where the last case put it, at the end of the range.
    Box->ScrollIntoView(static_cast<TControl*>(nullptr), true);
    EXPECT_EQ(Top(), 800);
    Box->ResetToTop();
    EXPECT_EQ(Top(), 0);
}

TEST_F(BoxFixture, ScrollsControlsIntoViewThroughTheirAbsolutePlace) {
    // Ten pixels of top padding leave 190 of the box's 200 pixels for the viewport, which the last
    // expectation uses.
    Box->Padding()->SetRect(0, 10, 0, 0);
    AddRows(50);
    Box->ScrollIntoView(Rows[20], true);
    EXPECT_EQ(Top(), 20 * RowHeight);
    // Row 5 at 100 lies above the viewport at 400, so its top is brought to the top.
    Box->ScrollInView(Rows[5]);
    EXPECT_EQ(Top(), 5 * RowHeight);
    Box->ScrollInView(Rows[30]);
    // 190 pixels of viewport under the padding: row 30's bottom at its bottom.
    EXPECT_EQ(Top(), 31 * RowHeight - 190);
}

TEST_F(BoxFixture, KeyboardFocusBringsTheRowOrTheRowOfTheControlIntoView) {
    AddRows(30);
    auto* inner = new TControl(Form.get());
    inner->SetCanFocus(true);
    inner->SetBounds(5, 2, 10, 10);
    inner->SetParent(Rows[25]);
    auto* deep = new TControl(Form.get());
    deep->SetCanFocus(true);
    deep->SetBounds(0, 0, 5, 5);
    auto* holder = new TControl(Form.get());
    holder->SetParent(Rows[28]);
    deep->SetParent(holder);

    // Tab from row 9 to row 10 through the form: row 10 is below the viewport.
    ASSERT_TRUE(Rows[9]->SetFocus());
    // Row 9 spans 180 to 200 and already fits, so focusing it does not scroll.
    EXPECT_EQ(Top(), 0);
    uint16_t key = vk::Tab;
    char32_t ch = 0;
    // The Tab goes through the form, so the box follows the focus change itself; row 10 ends at
    // 220, so the least scroll is 220 - 200 = 20.
    Form->KeyDown(key, ch, {});
    ASSERT_EQ(Form->Focused(), Rows[10]);
    EXPECT_EQ(Top(), 11 * RowHeight - 200);

    // inner is a direct child of row 25, so row 25's bottom, 520, is brought into view: 520 - 200
    // = 320.
    ASSERT_TRUE(inner->SetFocus());
    EXPECT_EQ(Top(), 26 * RowHeight - 200) << "the row of a focused control";
    Box->ResetToTop();
    // deep is a child of holder, which is a child of row 28, so the box does not follow it.
    ASSERT_TRUE(deep->SetFocus());
    EXPECT_EQ(Top(), 0) << "a control two levels inside a row is not the box's to follow";

    // With focus following off, row 29 does not scroll; turned back on, row 20's bottom at 420
    // gives 220.
    Box->SetAutoScrollFocus(false);
    ASSERT_TRUE(Rows[29]->SetFocus());
    EXPECT_EQ(Top(), 0);
    Box->SetAutoScrollFocus(true);
    ASSERT_TRUE(Rows[20]->SetFocus());
    EXPECT_EQ(Top(), 21 * RowHeight - 200);
}

TEST_F(BoxFixture, AFreedBoxNoLongerFollowsTheFocus) {
    AddRows(3);
    auto* other = new TControl(Form.get());
    other->SetCanFocus(true);
    other->SetParent(Form.get());
    // The form and the rows outlive the box; focus changes after this must not reach it.
    delete Box;
    ASSERT_TRUE(other->SetFocus()); // would reach a freed listener under ASan
    EXPECT_EQ(Form->Focused(), other);
}

struct TLookAheadStep {
    float RectTop, RectHeight, PrevDiff, NextDiff;
    float ExpectedTop;
};

TEST_F(BoxFixture, LookAheadKeepsTheNextRowInViewInTheDirectionOfTravel) {
    AddRows(50);
    // The two diffs are room kept before and after the rectangle in the direction of travel.
    // Traced: 180..200 moving down needs 220 in view, top 20; 10..30 from 20 moving up needs
    // content 10 in view, top 10; the fifth rectangle is at the same viewport place as the fourth,
    // but the viewport moved to 40, so in the content it lies lower, at 230, and 230 + 20 + 20 -
    // 200 = 70; the 300-pixel one is placed by its top, 70 + 250 = 320.
    const std::vector<TLookAheadStep> steps = {
        {180, 20, 20, 20, 20},   // moving down: the row and one more below
        {100, 20, 20, 20, 20},   // moving up, still in view with the one above
        {10, 20, 20, 20, 10},    // moving up: the row and one more above
        {190, 20, 20, 20, 40},   // down again
        {190, 20, 20, 20, 70},   // the next row down, in the same place: down, though scrolled already
        {250, 300, 20, 20, 320}, // down, too tall for the viewport: its top
        {150, 20, 0, 0, 320},    // up and in view
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const TLookAheadStep& s = steps[i];
        Box->ScrollIntoView(TRectF(0, s.RectTop, 50, s.RectTop + s.RectHeight), s.PrevDiff, s.NextDiff);
        EXPECT_EQ(Top(), s.ExpectedTop);
    }
}

TEST_F(BoxFixture, AutoScrollMarginKeepsRoomForTheBarWhileItIsHidden) {
    AddRows(3);
    // Three rows make 60 pixels, no overflow: the bar is hidden, the rows take the full width, and
    // the margin the box would keep equals the bar's size.
    EXPECT_FALSE(Box->VScrollBar()->Visible());
    EXPECT_EQ(Rows[0]->Width(), 200);
    EXPECT_EQ(Box->GetAutoMarginSize(), TScrollBox::BarSize);

    Box->SetAutoScrollMargin(true);
    Box->UpdateContent();
    // The hidden bar's room is now kept free, narrowing the top-aligned rows.
    EXPECT_EQ(Rows[0]->Width(), 200 - TScrollBox::BarSize);
    EXPECT_EQ(Box->GetVScrollBarSize(), TScrollBox::BarSize);

    // Twenty more rows overflow, so the bar itself takes that room and the extra margin drops to
    // 0.
    AddRows(20);
    ASSERT_TRUE(Box->VScrollBar()->Visible());
    EXPECT_EQ(Box->GetAutoMarginSize(), 0);
    EXPECT_EQ(Rows[0]->Width(), 200 - TScrollBox::BarSize) << "not reduced again beside the bar";
    EXPECT_FALSE(Box->HScrollBar()->Visible());

    // Without scroll bars the platform's margin stays free.
    Box->SetShowScrollBars(false);
    Box->UpdateContent();
    EXPECT_EQ(Box->GetVScrollBarSize(), 0);
    // With scroll bars off, no bar size is reserved and the margin falls back to the platform's
    // fixed size.
    EXPECT_EQ(Box->GetAutoMarginSize(), TvxScrollBox::PlatformMarginSize);
    EXPECT_EQ(Box->GetAutoMarginSize(), 7);
    EXPECT_EQ(Rows[0]->Width(), 200 - 7);

    Box->SetAutoScrollMargin(false);
    Box->UpdateContent();
    EXPECT_EQ(Rows[0]->Width(), 200);
}

TEST_F(BoxFixture, TheWheelScrollsAndTheBarIsHitFirst) {
    AddRows(50);
    // The wheel reaches the control under the mouse, so the pointer is moved over the box first;
    // the negative delta scrolls down by one WheelStep.
    Form->MouseMove({}, 50, 50);
    bool handled = false;
    Form->MouseWheel({}, -120, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Top(), TScrollBox::WheelStep);

    // A row reaching under the bar does not take the bar's clicks.
    Rows[2]->SetAlign(TAlignLayout::None);
    // Unaligned and 200 wide, row 2 reaches under the vertical bar and, with hit testing on, could
    // take its clicks.
    Rows[2]->SetBounds(0, 40, 200, 20);
    Rows[2]->SetHitTest(true);
    const TRectF bar = Box->VScrollBar()->AbsoluteRect();
    TControl* hit = Form->ObjectAtPoint({bar.Left + 2, bar.Top + 2});
    EXPECT_TRUE(hit == Box->VScrollBar() || (hit && hit->IsChildOf(Box->VScrollBar())));
}

TEST_F(BoxFixture, FindsTheNearestKitScrollBoxAmongTheParents) {
    AddRows(1);
    auto* inner = new TControl(Form.get());
    inner->SetParent(Rows[0]);
    auto* outside = new TControl(Form.get());
    outside->SetParent(Form.get());
    EXPECT_EQ(TvxScrollBox::GetParentScrollBox(inner), Box);
    EXPECT_EQ(TvxScrollBox::GetParentScrollBox(Rows[0]), Box);
    EXPECT_EQ(TvxScrollBox::GetParentScrollBox(outside), nullptr);
    // The lookup starts above the given control, so the box is not its own parent box and none
    // lies above it.
    EXPECT_EQ(TvxScrollBox::GetParentScrollBox(Box), nullptr);
    EXPECT_EQ(TvxScrollBox::GetParentScrollBox(nullptr), nullptr);
}

TEST_F(BoxFixture, TakesItsKitStyleNameAndTellsWhenItIsPainted) {
    EXPECT_EQ(Box->StyleLookup(), "vx.scrollbox.style");
    EXPECT_TRUE(Box->AutoScrollFocus());
    EXPECT_FALSE(Box->AutoScrollMargin());
    int prepared = 0;
    // PaintTo draws the form into the bitmap; the box reports exactly once for that one paint.
    Box->OnPrepareForPaint = [&](TFmxObject*) { ++prepared; };
    TBitmap shot;
    Form->PaintTo(shot);
    EXPECT_EQ(prepared, 1);
}
