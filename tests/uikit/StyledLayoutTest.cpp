/*
 * Tests for the auto-sizing styled layout. The fixture puts a 200 x 100 layout at 10, 10 on a 400
 * x 300 form, with padding left 5, top 4, right 3 and bottom 2, so auto sizes add 8 across and 6
 * down. The tests cover a table of child alignments, unaligned children, re-alignment when a child
 * grows, wrapping labels, creation from a style book with hit testing, and the paint-preparation
 * event.
 */
#include "uikit/VXctrl.Layouts.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Graphics.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Styles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tk;
using namespace vx;

namespace {

struct LayoutFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        InitializeLayouts();
        Form->SetClientSize({400, 300});
        // The 8 and 6 in the expected sizes come from this padding.
        Layout = vx::test::AddChild<TvxStyledLayout>(Form.get(), {10, 10, 200, 100});
        Layout->Padding()->SetRect(5, 4, 3, 2);
    }
    // Size and margins are set before the align and the parent, so the child enters the layout
    // already sized.
    TControl* AddChild(TAlignLayout align, float w, float h, TBounds margins = {}) {
        auto* c = new TControl(Form.get());
        c->SetBounds(0, 0, w, h);
        c->Margins()->SetRect(margins.Left(), margins.Top(), margins.Right(), margins.Bottom());
        c->SetAlign(align);
        c->SetParent(Layout);
        return c;
    }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TvxStyledLayout* Layout = nullptr;
};

struct TChildSpec {
    TAlignLayout Align;
    float W, H;
    TBounds Margins;
};

struct TAutoSizeCase {
    const char* Name;
    TAlignLayout LayoutAlign;
    std::vector<TChildSpec> Children;
    TSizeF Expected; // padding 5, 4, 3, 2 on a 200 x 100 layout
};

} // namespace

TEST_F(LayoutFixture, AutoSizeFollowsTheChildrenByAlignment) {
    using A = TAlignLayout;
    // In the first case, the heights are 20 + 2 + 3 = 25 and then 30; padding 6 gives 61, and the
    // Top layout keeps the form's 400 width. In the second, the widths are 30 + 1 + 1 plus 40,
    // giving 72 + 8 = 80. In the last, 10.4 + 8 = 18.4 becomes 18 and 10.6 + 6 = 16.6 becomes 17.
    const std::vector<TAutoSizeCase> cases = {
        {"top children stack; the width of a Top layout stays",
         A::Top,
         {{A::Top, 50, 20, {0, 2, 0, 3}}, {A::Top, 80, 30, {}}},
         {400, 20 + 5 + 30 + 6}},
        {"left children side by side; stretched to the height, they keep it",
         A::None,
         {{A::Left, 30, 10, {1, 0, 1, 0}}, {A::Right, 40, 25, {}}},
         {72 + 8, 100}},
        {"a Left layout takes only the width",
         A::Left,
         {{A::Left, 30, 10, {}}, {A::MostLeft, 20, 10, {}}},
         {50 + 8, 300}},
        {"client, contents and fit children ask for nothing",
         A::None,
         {{A::Client, 90, 90, {}}, {A::Contents, 90, 90, {}}, {A::Fit, 90, 90, {}}, {A::None, 10, 10, {}}},
         {10 + 8, 10 + 6}},
        {"a centred child counts in both directions",
         A::None,
         {{A::Center, 30, 20, {}}, {A::None, 10, 5, {}}},
         {30 + 8, 20 + 6}},
        {"a Client layout keeps its size", A::Client, {{A::Top, 10, 10, {}}}, {400, 300}},
        {"whole device pixels", A::None, {{A::None, 10.4f, 10.6f, {}}}, {18, 17}},
    };
    for (const TAutoSizeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Auto-size goes off and the align goes to None before the bounds are restored, so no case
        // inherits the previous case's size.
        Layout->DeleteChildren();
        Layout->SetAutoSize(false);
        Layout->SetAlign(TAlignLayout::None);
        Layout->SetBounds(10, 10, 200, 100);
        Layout->SetAlign(c.LayoutAlign);
        for (const TChildSpec& child : c.Children)
            AddChild(child.Align, child.W, child.H, child.Margins);
        // Auto-size is switched on only after every child is in place.
        Layout->SetAutoSize(true);
        EXPECT_EQ(Layout->Size()->Size(), c.Expected);
    }
}

TEST_F(LayoutFixture, AutoSizeOfUnalignedChildrenReachesTheirFarEdges) {
    // The right edge is 10 + 20 + 3 = 33, plus 8 gives 41. The bottom is 5 + 20 + 4 = 29, plus 6
    // gives 35. The hidden child at the origin adds nothing.
    TControl* child = AddChild(TAlignLayout::None, 20, 20, {2, 1, 3, 4});
    child->Position()->SetPoint({10, 5});
    AddChild(TAlignLayout::None, 0, 0)->SetVisible(false);
    Layout->SetAutoSize(true);
    // The margin rectangle's right and bottom, with the layout's padding on both sides.
    EXPECT_EQ(Layout->Size()->Size(), TSizeF(10 + 20 + 3 + 8, 5 + 20 + 4 + 6));
}

TEST_F(LayoutFixture, ChildrenAreAlignedInTheSizeTheLayoutTook) {
    Layout->SetAlign(TAlignLayout::Top);
    AddChild(TAlignLayout::Top, 10, 30);
    TControl* bottom = AddChild(TAlignLayout::Bottom, 10, 20);
    Layout->SetAutoSize(true);
    // The Top and Bottom children give 30 + 20, plus 6 padding, making 56. The bottom child sits
    // under the top padding of 4 and the 30-high child.
    ASSERT_EQ(Layout->Height(), 30 + 20 + 6);
    EXPECT_EQ(bottom->Position()->Y(), 4 + 30);

    // A child that grows later makes the layout grow with it.
    bottom->SetHeight(40);
    // Growing to 40 gives 30 + 40 + 6 = 76, and the bottom child's Y stays at 34.
    EXPECT_EQ(Layout->Height(), 30 + 40 + 6);
    EXPECT_EQ(bottom->Position()->Y(), 4 + 30);
}

TEST_F(LayoutFixture, AutoSizedLabelsWrapOnlyWhenStackedTopToBottom) {
    auto addLabel = [&](TAlignLayout align) {
        auto* label = new TLabel(Form.get());
        label->SetText("several words that need more than one line at this width");
        label->SetAutoSize(true);
        label->SetAlign(align);
        label->SetWidth(60);
        label->SetParent(Layout);
        return label;
    };
    // The huge rectangle keeps the text on one line, giving the height of a single line in the
    // default font.
    const float oneLine = MeasureText("Wg", TFont(), TRectF(0, 0, 1e6f, 1e6f), false).Height();
    ASSERT_GT(oneLine, 0) << "no font resolved";

    Layout->SetAlign(TAlignLayout::None);
    addLabel(TAlignLayout::Left);
    Layout->SetAutoSize(true);
    EXPECT_GT(Layout->Width(), 200) << "a left label takes its whole line";
    EXPECT_LT(Layout->Height(), 2 * oneLine + 6);

    // Auto-size goes off before the width is set, so the 120 is not replaced while the children
    // change.
    Layout->SetAutoSize(false);
    Layout->DeleteChildren();
    Layout->SetWidth(120);
    addLabel(TAlignLayout::Top);
    Layout->SetAutoSize(true);
    EXPECT_LE(Layout->Width(), 120);
    EXPECT_GT(Layout->Height(), 2 * oneLine + 6) << "a top label wraps to its width";
}

TEST_F(LayoutFixture, IsCreatedByNameFromAStyleBookAndLetsTheMouseThrough) {
    TStyleBook book(nullptr);
    // The layout is streamed by class name. Its height of 15 is the 12-high Top part plus the top
    // padding of 3.
    book.LoadFromText(R"(
object panel: TvxStyledLayout
  StyleName = 'test.panel.style'
  AutoSize = True
  Padding.Top = 3
  object part: TLayout
    Align = Top
    Height = 12
  end
end
)");
    auto* style = dynamic_cast<TvxStyledLayout*>(book.FindStyle("test.panel.style"));
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->AutoSize());
    EXPECT_EQ(style->Height(), 15);

    // No HitTest: a click on the layout reaches the control below it.
    auto* below = vx::test::AddChild<TControl>(Form.get(), {0, 0, 400, 300});
    // Index 0 puts it first among the form's children, under the layout.
    below->SetIndex(0);
    // The point 50, 50 lies inside the layout, which covers 10 to 210 across and 10 to 110 down,
    // yet the hit goes to the control under it.
    EXPECT_EQ(Form->ObjectAtPoint({50, 50}), below);
}

TEST_F(LayoutFixture, PrepareForPaintEventRunsWhenTheLayoutIsPainted) {
    int prepared = 0;
    Layout->OnPrepareForPaint = [&](TFmxObject* sender) {
        EXPECT_EQ(sender, Layout);
        ++prepared;
    };
    TBitmap shot;
    Form->PaintTo(shot);
    EXPECT_EQ(prepared, 1);
    // A hidden layout is not painted, so the count must stay at 1.
    Layout->SetVisible(false);
    Form->PaintTo(shot);
    EXPECT_EQ(prepared, 1);
}
