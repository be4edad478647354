// The column header in a real window under xvfb-run (ctest: UikitRealWindowUnderXvfb), driven by
// xdotool: a column dragged to a new place, a splitter dragged wider under the resize cursor, and
// the right-click menu hiding a column.

#include "StyleBookTestSupport.h"
#include "tests/support/AddChild.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.Header.FMX.h"

#include "tests/toolkit/RealWindowSupport.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Menus.h"
#include "toolkit/FMX.Popup.h"

#include <gtest/gtest.h>

#include <string>

using namespace tk;
using vx::test::AddChild;
using namespace vx;
using tk::testing::PumpUntil;
using tk::testing::ScreenPoint;
using tk::testing::Xdotool;

namespace {

// Joins the column texts in index order with commas; after Name is dragged past Size this gives
// "Size,Name,Type,Date".
std::string OrderOf(const TvxHeader& header) {
    std::string out;
    for (int i = 0; i < header.Count(); ++i)
        out += (i ? "," : "") + header.GetHeaderColumn(i)->Text();
    return out;
}

// A press at `from`, the pointer moved with the button held in steps of 10 pixels, the release.
std::string DragCommand(const TControl& control, TPointF from, float dx) {
    // All steps go into one xdotool command. For dx = 60 the pointer moves at offsets 10, 20 … 60,
    // six moves each after a 0.02 s pause; a dx below 10 makes no move between press and release.
    std::string command = "mousemove " + ScreenPoint(control, from) + " mousedown 1";
    // Only X changes, and points are taken in the control's own coordinates.
    for (float moved = 10; moved <= dx; moved += 10)
        command += " sleep 0.02 mousemove " + ScreenPoint(control, {from.X + moved, from.Y});
    return command + " sleep 0.05 mouseup 1";
}

} // namespace

// Three gestures run in order on one header: a column drag, a splitter drag and a right-click
// menu. Each later step finds its columns by index and position as the earlier step left them.
TEST(RealWindowHeader, AColumnDraggedASplitterWidenedUnderTheResizeCursorAndAColumnHiddenFromTheMenu) {
    if (const std::string why = tk::testing::RealInputMissing(); !why.empty()) GTEST_SKIP() << why;
    Application().Initialize();
    test::InitializeBookClasses();
    InitializeButtons();
    InitializeHeader();
    TStyleBook book(nullptr);
    LoadStyleBook(book);
    TForm form(nullptr);
    form.SetStyleBook(&book);
    form.SetCaption("Column header");
    form.SetBoundsF(60, 60, 440, 120);
    form.Fill()->SetColor(0xFF3A6DCE);
    // Four columns of 80 each fill 320 of the header's 400.
    auto* header = AddChild<TvxHeader>(&form, {10, 10, 400, 24});
    for (const char* text : {"Name", "Size", "Type", "Date"})
        header->AddColumn(text, 80);
    int drags = 0;
    header->OnColumnDrag = [&](TvxHeader*, int, int) { ++drags; };
    // The colour is checked at (420, 100), right of and below the header.
    ASSERT_TRUE(tk::testing::ShowAndWaitForColour(form, 420, 100, 0x3A6DCE));
    form.BringToFront();

    TvxHeaderColumn* name = header->GetHeaderColumn(0);
    ASSERT_TRUE(Xdotool(DragCommand(*name, {40, 12}, 60)));
    EXPECT_TRUE(PumpUntil([&] { return drags == 1; })) << "the drag did not end";
    EXPECT_EQ(OrderOf(*header), "Size,Name,Type,Date");
    EXPECT_FALSE(name->IsSelected()) << "a drag does not sort";

    // After the drag, index 0 holds Size.
    TvxHeaderColumn* size = header->GetHeaderColumn(0);
    // 1.5 pixels inside Size's right edge, where the splitter is and the cursor should turn to
    // resize.
    const TPointF edge{size->Width() - 1.5f, 12};
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPoint(*size, edge)));
    EXPECT_TRUE(PumpUntil([&] { return form.WindowCursor() == tk::TCursor::SizeWE; }))
        << "the window's cursor over a splitter is not the resize one";
    ASSERT_TRUE(Xdotool(DragCommand(*size, edge, 40)));
    // 80 plus the 40-pixel drag gives 120; 118 leaves two pixels of slack, and the resize must
    // also be over.
    EXPECT_TRUE(PumpUntil([&] { return size->Width() >= 118 && !size->Resizing(); })) << size->Width();
    // Name begins exactly where Size now ends.
    EXPECT_FLOAT_EQ(name->Position()->X(), size->Width());
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPoint(*name, {40, 12})));
    EXPECT_TRUE(PumpUntil([&] { return form.WindowCursor() != tk::TCursor::SizeWE; }));

    TvxHeaderColumn* type = header->GetHeaderColumn(2);
    // Button 3 is the right button, which opens the column menu.
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPoint(*type, {40, 12}) + " click 3"));
    TPopupMenu* menu = header->ColumnMenu();
    ASSERT_TRUE(PumpUntil([&] { return menu->IsOpen() && menu->PopupForm()->WindowExposed(); }))
        << "the right click opened no menu";
    // The menu has one item per column, four here.
    ASSERT_EQ(menu->ItemsCount(), 4);
    TMenuItem* typeItem = menu->Items(2);
    EXPECT_EQ(typeItem->Text(), "Type");
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPoint(*typeItem, {20, typeItem->Height() / 2}) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return !type->Visible(); })) << "the menu item did not hide the column";
    EXPECT_TRUE(PumpUntil([&] { return !menu->IsOpen(); }));
    // Before hiding, Date was at Size's width plus 160 (Name's 80 and Type's 80); with Type hidden
    // it moves left to Size's width plus Name's 80.
    EXPECT_FLOAT_EQ(header->GetHeaderColumn(3)->Position()->X(), size->Width() + 80) << "Date closed the gap";
    // Hiding the form and processing messages lets the window go before the form and book are
    // destroyed.
    form.Hide();
    Application().ProcessMessages();
}
