/*
 * Tests for the scroll box and its scroll bars. Children added to the box end up in its content,
 * and the bars appear only when that content overflows. The viewport position is clamped to the
 * content and moves with the bars and the mouse wheel, and the content paints clipped at its
 * scrolled place. Most tests share one fixture: a 300x300 form holding a 200x200 box at (10, 10),
 * so a point's form coordinate is its content coordinate plus 10, minus the viewport position.
 */
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.ScrollBox.h"
#include "toolkit/FMX.Styles.h"

#include <gtest/gtest.h>

using namespace tk;
using vx::test::AddChild;

namespace {

// Each test gets a newly initialized toolkit, a form it owns and a box the form holds, so no box
// state carries from one test to the next.
struct ScrollFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        Form->SetClientSize({300, 300});
        Box = AddChild<TScrollBox>(Form.get(), {10, 10, 200, 200});
    }
    // Makes a filled rectangle with no stroke, so only its colour reaches the pixels. The form
    // owns it and the box is its parent, which the box passes on to its content.
    TRectangle* AddRect(float x, float y, float w, float h, TAlphaColor color = 0xFFFF0000) {
        auto* r = new TRectangle(Form.get());
        r->SetBounds(x, y, w, h);
        r->Fill()->SetColor(color);
        r->Stroke()->SetKind(TBrushKind::None);
        r->SetParent(Box);
        return r;
    }
    // Paints the whole form into a new bitmap on each call, so every reading includes all state
    // changes made before it.
    TAlphaColor PixelAt(int x, int y) {
        TBitmap shot;
        Form->PaintTo(shot);
        return shot.Pixel(x, y);
    }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TScrollBox* Box = nullptr;
};

} // namespace

TEST_F(ScrollFixture, ChildrenGoIntoTheContentAndBarsShowOnlyForOverflow) {
    TRectangle* small = AddRect(0, 0, 50, 50);
    EXPECT_EQ(small->Parent(), Box->Content());
    Box->UpdateContent();
    EXPECT_EQ(Box->ContentBounds(), TRectF(0, 0, 50, 50));
    EXPECT_FALSE(Box->VScrollBar()->Visible());
    EXPECT_FALSE(Box->HScrollBar()->Visible());

    // With a bottom margin of 8, its extent is 100 + 300 + 8 = 408, and the margin counts toward
    // the content bounds.
    TRectangle* tall = AddRect(0, 100, 50, 300);
    tall->Margins()->SetBottom(8);
    Box->UpdateContent();
    EXPECT_EQ(Box->ContentBounds(), TRectF(0, 0, 50, 408));
    EXPECT_TRUE(Box->VScrollBar()->Visible());
    EXPECT_FALSE(Box->HScrollBar()->Visible());
    // The vertical bar takes BarSize from the width only, because the 50-wide content still fits
    // across.
    EXPECT_EQ(Box->ViewportSize(), TSizeF(200 - TScrollBox::BarSize, 200));

    // A content just as wide as the box overflows once the vertical bar takes its room.
    AddRect(0, 0, 195, 10);
    Box->UpdateContent();
    EXPECT_TRUE(Box->HScrollBar()->Visible());
    // 195 is wider than 200 - BarSize, so the horizontal bar shows and in turn takes BarSize from
    // the height. Both sides are then 190.
    EXPECT_EQ(Box->ViewportSize(), TSizeF(190, 190));

    // With the bars switched off, the viewport stays the whole box even though the content still
    // overflows.
    Box->SetShowScrollBars(false);
    Box->UpdateContent();
    EXPECT_FALSE(Box->VScrollBar()->Visible());
    EXPECT_EQ(Box->ViewportSize(), TSizeF(200, 200));
}

// A style that supplies its own bars must keep them hidden while the 50x50 content fits in the
// box.
TEST_F(ScrollFixture, BarsOfTheStyleStayHiddenWhenNothingOverflows) {
    TStyleBook book(nullptr);
    book.LoadFromText(R"(
object box: TLayout
  StyleName = 'barredbox'
  object hscrollbar: TScrollBar
    StyleName = 'hscrollbar'
    Align = Bottom
    Height = 10
  end
  object vscrollbar: TScrollBar
    StyleName = 'vscrollbar'
    Align = Right
    Width = 10
  end
end
)");
    Form->SetStyleBook(&book);
    Box->SetStyleLookup("barredbox");
    AddRect(0, 0, 50, 50, 0xFF00FF00);
    // Compares the pixel where an aligned bar would sit with a pixel deep inside the box, so the
    // test does not depend on any particular colour.
    EXPECT_EQ(PixelAt(10 + 195, 10 + 100), PixelAt(10 + 100, 10 + 100)) << "no bar drawn at the right";
    EXPECT_EQ(PixelAt(10 + 100, 10 + 195), PixelAt(10 + 100, 10 + 100)) << "nor at the bottom";
    TControl* bar = nullptr;
    ASSERT_TRUE(Box->FindStyleResource("vscrollbar", bar));
    EXPECT_FALSE(bar->Visible());
    Form->SetStyleBook(nullptr);
}

TEST_F(ScrollFixture, ViewportMovesTheContentAndStaysInsideIt) {
    TRectangle* tall = AddRect(0, 0, 50, 500);
    std::vector<std::pair<float, float>> moves;
    // Records only the Y part of each move, which is enough to check both the order and the
    // clamping.
    Box->OnViewportPositionChange = [&](TFmxObject*, const TPointF& from, const TPointF& to) {
        moves.emplace_back(from.Y, to.Y);
    };
    Box->ScrollBy(0, -120);
    EXPECT_EQ(Box->ViewportPosition(), TPointF(0, 120));
    EXPECT_EQ(Box->VScrollBar()->Value(), 120);
    // The child's form position is the box's offset (10, 10) minus the viewport's 120.
    EXPECT_EQ(tall->LocalToAbsolute({0, 0}), TPointF(10, 10 - 120));
    Box->ScrollBy(0, -1000); // clamped at the bottom: 500 - 200
    EXPECT_EQ(Box->ViewportPosition().Y, 300);
    Box->SetViewportPosition({-5, -5});
    EXPECT_EQ(Box->ViewportPosition(), TPointF(0, 0));
    Box->SetViewportPosition({0, 0}); // no move, no event
    // Three moves are recorded: to 120, clamped to 300, and clamped back to 0. Setting the
    // position it already has records nothing.
    EXPECT_EQ(moves, (std::vector<std::pair<float, float>>{{0, 120}, {120, 300}, {300, 0}}));

    Box->VScrollBar()->SetValue(50); // the bar drives the viewport
    EXPECT_EQ(Box->ViewportPosition().Y, 50);

    // Content 100 high inside a 200-high viewport leaves no room to scroll, so the position falls
    // back to 0 and the bar hides.
    tall->SetHeight(100); // shrinking content pulls the viewport back
    Box->ContentChanged();
    Box->UpdateContent();
    EXPECT_EQ(Box->ViewportPosition().Y, 0);
    EXPECT_FALSE(Box->VScrollBar()->Visible());
}

TEST_F(ScrollFixture, WheelScrollsUntilTheEndThenPassesOn) {
    AddRect(0, 0, 50, 300);
    Box->UpdateContent();
    bool handled = false;
    Form->MouseMove(0, 30, 30);
    // A negative delta scrolls toward the end of the content, so the position grows by WheelStep.
    Form->MouseWheel(0, -120, handled); // over a child: the box scrolls
    EXPECT_TRUE(handled);
    EXPECT_EQ(Box->ViewportPosition().Y, TScrollBox::WheelStep);
    for (int i = 0; i < 5; ++i) {
        handled = false;
        Form->MouseWheel(0, -120, handled);
    }
    // The most it can scroll is 300 - 200 = 100. Once that is reached, a further notch changes
    // nothing and reports unhandled.
    EXPECT_EQ(Box->ViewportPosition().Y, 100);
    EXPECT_FALSE(handled); // at the end: left to the parents
}

TEST_F(ScrollFixture, TopAlignedRowsStackAndTakeTheViewportWidth) {
    std::vector<TRectangle*> rows;
    for (int i = 0; i < 20; ++i) {
        // Top-aligned rows stack in order: 20 rows of 30 give 600. Each row takes the viewport
        // width, 200 - 10 for the vertical bar, so the last row spans 570..600 by 190.
        TRectangle* row = AddRect(0, 0, 10, 30);
        row->SetAlign(TAlignLayout::Top);
        rows.push_back(row);
    }
    Box->UpdateContent();
    EXPECT_EQ(Box->ContentBounds().Bottom, 600);
    EXPECT_EQ(rows[19]->BoundsRect(), TRectF(0, 570, 190, 600));
    bool extended = false;
    // The handler runs at each content measurement and adds 40, making the bottom 640.
    Box->OnCalcContentBounds = [&](TFmxObject*, TRectF& bounds) {
        bounds.Bottom += 40;
        extended = true;
    };
    Box->ContentChanged();
    Box->ScrollBy(0, -10000);
    EXPECT_TRUE(extended);
    // The scroll is clamped at 640 - 200, which proves the enlarged bounds were used.
    EXPECT_EQ(Box->ViewportPosition().Y, 640 - 200);
}

TEST_F(ScrollFixture, ContentIsClippedToTheViewportAndPaintsWhereItScrolled) {
    AddRect(0, 0, 100, 100, 0xFFFF0000);
    AddRect(0, 300, 100, 100, 0xFF0000FF);
    EXPECT_EQ(PixelAt(50, 50), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(50, 250), 0xFFF0F0F0u); // below the box: clipped away
    Box->ScrollBy(0, -250);                   // clamped at 400 - 200: the blue one sits at 300 - 200 + 10
    EXPECT_EQ(Box->ViewportPosition().Y, 200);
    // The blue rectangle now covers form rows 110..210, so row 150 lies inside it.
    EXPECT_EQ(PixelAt(50, 150), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(50, 100), 0xFFF0F0F0u); // between them the form shows (the box's style is empty)
    // The bar is drawn over the content and takes the mouse there.
    const TRectF thumb = Box->VScrollBar()->ThumbRect();
    // Takes a point 5 pixels inside the thumb and turns it into form coordinates for hit testing
    // and reading the pixel.
    const TPointF onThumb = Box->VScrollBar()->LocalToAbsolute({thumb.Left + 5, thumb.Top + 5});
    EXPECT_EQ(Form->ObjectAtPoint(onThumb), Box->VScrollBar());
    EXPECT_EQ(PixelAt(int(onThumb.X), int(onThumb.Y)), 0xFFC2C2C2u);
}

TEST(ScrollBar, ThumbShowsTheViewportsShareAndPlace) {
    InitializeToolkit();
    TForm form(nullptr);
    auto* bar = new TScrollBar(&form);
    bar->SetParent(&form);
    bar->SetOrientation(TOrientation::Vertical);
    bar->SetBounds(0, 0, 10, 100);
    struct TCase {
        float Max, Viewport, Value, ThumbTop, ThumbHeight;
    };
    // On a 100-pixel track, the thumb height is 100 * Viewport / Max, never less than 12. The top
    // is (100 - height) * Value / (Max - Viewport). For example 1000/10 at 990 gives height 12 and
    // top 88. When Viewport >= Max, or Max is 0, the thumb fills the track and Value is held at
    // its lowest.
    const TCase cases[] = {
        {100, 50, 0, 0, 50},     {100, 50, 50, 50, 50}, {100, 50, 25, 25, 50},  {1000, 10, 0, 0, 12},
        {1000, 10, 990, 88, 12}, {100, 100, 0, 0, 100}, {100, 200, 50, 0, 100}, {0, 0, 0, 0, 100},
    };
    for (const TCase& c : cases) {
        bar->SetMax(c.Max);
        bar->SetViewportSize(c.Viewport);
        bar->SetValue(c.Value);
        const TRectF thumb = bar->ThumbRect();
        EXPECT_NEAR(thumb.Top, c.ThumbTop, 1e-3) << c.Max << "/" << c.Viewport << " at " << c.Value;
        EXPECT_NEAR(thumb.Height(), c.ThumbHeight, 1e-3) << c.Max << "/" << c.Viewport << " at " << c.Value;
        EXPECT_GE(bar->Value(), bar->Min());
        EXPECT_LE(bar->Value(), bar->MaxValue());
    }
}

TEST(ScrollBar, DraggingTheThumbAndClickingTheTrackMoveTheValue) {
    InitializeToolkit();
    TForm form(nullptr);
    auto* bar = AddChild<TScrollBar>(&form, {0, 0, 100, 10});
    bar->SetMax(200);
    // A thumb of 100 * 50 / 200 = 25 pixels leaves 75 pixels of travel for values 0..150.
    bar->SetViewportSize(50); // thumb 25 wide, 75 px of travel for 150 of value
    int changes = 0;
    bar->OnChange = [&](TFmxObject*) { ++changes; };
    form.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 5);
    form.MouseMove(ssLeft, 40, 5); // 30 px
    // 30 pixels * 150 / 75 = 60.
    EXPECT_NEAR(bar->Value(), 60, 1e-3);
    form.MouseMove(ssLeft, 500, 5);
    EXPECT_EQ(bar->Value(), 150);
    form.MouseUp(TMouseButton::mbLeft, ssLeft, 500, 5);
    form.MouseMove(0, 10, 5); // released: no drag
    EXPECT_EQ(bar->Value(), 150);
    // A page is the viewport size, so 150 - 50 = 100.
    form.MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5); // the track before the thumb: one page back
    form.MouseUp(TMouseButton::mbLeft, ssLeft, 5, 5);
    EXPECT_EQ(bar->Value(), 100);
    bar->SetValue(100);
    // The value changed to 60, 150 and 100. Setting 100 again fires no change.
    EXPECT_EQ(changes, 3);
}

namespace {

// Counts each content measurement so the test can see when the box measures its content again.
class TCountingBox : public TScrollBox {
  public:
    using TScrollBox::TScrollBox;
    int Updates = 0;

  protected:
    void DoCalcContentBounds(TRectF& bounds) override {
        ++Updates;
        TScrollBox::DoCalcContentBounds(bounds);
    }
};

} // namespace

TEST_F(ScrollFixture, AScrollStepOfASettledBoxDoesNotMeasureTheContentAgain) {
    auto* box = AddChild<TCountingBox>(Form.get(), {0, 0, 100, 100});
    for (int i = 0; i < 20; ++i) {
        auto* row = new TControl(Form.get());
        row->SetBounds(0, i * 20, 50, 20);
        row->SetAlign(TAlignLayout::Top);
        row->SetParent(box);
    }
    TBitmap shot;
    Form->PaintTo(shot);
    // The first paint measures the content at least once.
    ASSERT_GT(box->Updates, 0);
    // Sizing the content inside the update realigns it; that must not leave the box owing another.
    const int settled = box->Updates;
    box->ScrollBy(0, -20);
    Form->PaintTo(shot);
    EXPECT_EQ(box->ViewportPosition().Y, 20);
    // The scroll step moves the viewport without one more call to DoCalcContentBounds.
    EXPECT_EQ(box->Updates, settled);
}
