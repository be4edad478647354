// The column header drawn from the kit's whole style book in the dark and the light look: sorted
// ascending, sorted descending and in the middle of a drag, saved for a person to look at.

#include "HeaderTestSupport.h"

#include "uikit/VXctrl.Layouts.FMX.h"

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

struct HeaderLooksTest : HeaderFixture {
    void SetUp() override {
        HeaderFixture::SetUp();
        Form->SetClientSize({420, 100});
        auto* window = new TvxStyledLayout(Form.get());
        window->SetParent(Form.get());
        window->SetAlign(TAlignLayout::Client);
        window->SetStyleLookup("vx.window.bk2.style");
        window->SetIndex(0);
        Header->SetBounds(10, 8, 400, 24);
        Descending = AddFour(38);
        Dragging = AddFour(68);
        Paint();
        ClickColumn(0);                                    // Name, ascending
        ClickAt(CentreOf(Descending->GetHeaderColumn(1))); // Size ...
        ClickAt(CentreOf(Descending->GetHeaderColumn(1))); // ... descending
        const TPointF from = CentreOf(Dragging->GetHeaderColumn(0));
        Drag(from, {from.X + 100, from.Y}, false); // Name past Size
        Advance(400);                              // the slides and the arrow's turn are over
    }
    TvxHeader* AddFour(float top) {
        TvxHeader* header = AddHeader(Form.get(), 10, top, 400);
        for (const char* text : {"Name", "Size", "Type", "Date"})
            header->AddColumn(text, 80);
        return header;
    }
    // Pixels near `colour` in a rectangle of the form.
    int CountNear(const TRectF& r, TAlphaColor colour) const {
        int count = 0;
        for (int y = int(r.Top); y < int(r.Bottom); ++y)
            for (int x = int(r.Left); x < int(r.Right); ++x)
                if (Near(Shot.Pixel(x, y), colour, 24)) ++count;
        return count;
    }
    // The sort arrow's box in a column (the style's "Sorting" part), upper and lower half.
    std::pair<TRectF, TRectF> ArrowHalves(const TvxHeaderColumn* column) const {
        const TPointF a = column->LocalToAbsolute({column->Width() - 12, column->Height() / 2 - 3});
        return {TRectF(a.X, a.Y, a.X + 8, a.Y + 3), TRectF(a.X, a.Y + 3, a.X + 8, a.Y + 6)};
    }
    void Save(const std::string& name) { SaveForAPerson(*Form, name); }
    TvxHeader *Descending = nullptr, *Dragging = nullptr;
    TBitmap Shot;
};

} // namespace

TEST_F(HeaderLooksTest, RendersSortedAndDraggedHeadersInTheDarkAndTheLightLook) {
    ASSERT_TRUE(Column(0)->IsSortingAsc());
    ASSERT_TRUE(Descending->GetHeaderColumn(1)->IsSortingDes());
    ASSERT_TRUE(Dragging->Dragging());
    TvxHeaderColumn* dragged = Dragging->DragColumn();
    // The palette's colours: column background, its divider and its text.
    const struct {
        TvxInterfaceColorType Color;
        const char* File;
        TAlphaColor Background, Stroke, Text;
    } looks[] = {{TvxInterfaceColorType::icDark, "HeaderDark.png", 0xFF2C2C2C, 0xFF000000, 0xFFB9B9B9},
                 {TvxInterfaceColorType::icLight, "HeaderLight.png", 0xFFF9F9F9, 0xFFD0D0D0, 0xFF2A2A2A}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.File);
        SwitchTo(look.Color);
        Form->PaintTo(Shot);
        Save(look.File);
        for (TvxHeader* header : {Header, Descending}) {
            const TvxHeaderColumn* type = header->GetHeaderColumn(2);
            const TPointF inside = type->LocalToAbsolute({60, 12});
            EXPECT_TRUE(Near(Shot.Pixel(int(inside.X), int(inside.Y)), look.Background, 8))
                << std::hex << Shot.Pixel(int(inside.X), int(inside.Y));
            const TPointF divider = type->LocalToAbsolute({type->Width() - 1, 12});
            EXPECT_TRUE(Near(Shot.Pixel(int(divider.X), int(divider.Y)), look.Stroke, 24))
                << std::hex << Shot.Pixel(int(divider.X), int(divider.Y));
            EXPECT_GT(CountNear(type->AbsoluteRect(), look.Text), 10) << "its text";
            EXPECT_EQ(CountNear(ArrowHalves(type).first, look.Text) +
                          CountNear(ArrowHalves(type).second, look.Text),
                      0)
                << "no arrow on an unsorted column";
        }
        // Ascending, the arrow points up: wide at the bottom; descending it has turned over.
        const auto [upAsc, lowAsc] = ArrowHalves(Column(0));
        EXPECT_GT(CountNear(lowAsc, look.Text), CountNear(upAsc, look.Text) + 3);
        const auto [upDes, lowDes] = ArrowHalves(Descending->GetHeaderColumn(1));
        EXPECT_GT(CountNear(upDes, look.Text), CountNear(lowDes, look.Text) + 3);
        // Mid-drag: the dragged column where the pointer took it, with both edges drawn; Size slid
        // left into its place.
        EXPECT_FLOAT_EQ(dragged->Position()->X(), 100);
        const TPointF left = dragged->LocalToAbsolute({0, 12});
        EXPECT_TRUE(Near(Shot.Pixel(int(left.X), int(left.Y)), look.Stroke, 24))
            << std::hex << Shot.Pixel(int(left.X), int(left.Y));
        EXPECT_FLOAT_EQ(Dragging->GetHeaderColumn(0)->Position()->X(), 0);
        EXPECT_EQ(Dragging->GetHeaderColumn(0)->Text(), "Size");
        EXPECT_GT(CountNear(dragged->AbsoluteRect(), look.Text), 10);
    }
}
