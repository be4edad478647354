/*
 * These tests drive a list box with ten items 20 high, placed at (10,10) with a size of 150x100 in
 * a 300x300 form. They cover selection by clicking, keyboard navigation with scrolling into view,
 * item removal and loading items from a layout. The fixture's `Changes` counts OnChange calls, so
 * the tests can check that the event fires only when the selection actually changes.
 */
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.ListBox.h"

#include <gtest/gtest.h>

using namespace tk;
using vx::test::AddChild;

namespace {

struct ListFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        // With 20-pixel rows, the 100-pixel-high list shows five rows of the 200 pixels of
        // content, so the viewport can scroll at most 100.
        Form->SetClientSize({300, 300});
        List = AddChild<TListBox>(Form.get(), {10, 10, 150, 100});
        List->SetItemHeight(20);
        for (int i = 0; i < 10; ++i)
            List->AddItem("Item " + std::to_string(i));
        List->OnChange = [this](TFmxObject*) { ++Changes; };
    }
    void ClickAt(float x, float y) {
        Form->MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
        Form->MouseUp(TMouseButton::mbLeft, ssLeft, x, y);
    }
    void Key(uint16_t key) {
        char32_t ch = 0;
        // The key is sent with no character and an empty shift state.
        Form->KeyDown(key, ch, 0);
    }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TListBox* List = nullptr;
    int Changes = 0;
};

} // namespace

TEST_F(ListFixture, ItemsStackAndAClickSelectsExactlyOne) {
    EXPECT_EQ(List->Count(), 10);
    List->UpdateContent();                                                 // painting would do it
    // Row 3 spans 3*20=60 to 80, and its width is 150 minus the 10 the scroll bar takes.
    EXPECT_EQ(List->ItemByIndex(3)->BoundsRect(), TRectF(0, 60, 140, 80)); // the bar takes 10
    EXPECT_EQ(List->ItemByIndex(3)->Index(), 3);
    EXPECT_EQ(List->ItemIndex(), -1);
    TListBoxItem* clicked = nullptr;
    List->OnItemClick = [&](TListBox*, TListBoxItem* item) { clicked = item; };
    // Form y 55 is 45 inside the list, and 45/20 gives row 2.
    ClickAt(50, 10 + 45); // the third row
    EXPECT_EQ(List->ItemIndex(), 2);
    EXPECT_EQ(clicked, List->ItemByIndex(2));
    EXPECT_TRUE(List->IsFocused());
    ClickAt(50, 10 + 5);
    EXPECT_EQ(List->ItemIndex(), 0);
    EXPECT_FALSE(List->ItemByIndex(2)->IsSelected());
    ClickAt(50, 10 + 5); // again: no change
    // Only the two clicks that moved the selection count as changes; the repeated click on row 0
    // does not.
    EXPECT_EQ(Changes, 2);

    TBitmap shot;
    Form->PaintTo(shot);
    // Form y 15 falls in row 0, the selected one, and y 35 falls in row 1.
    EXPECT_EQ(shot.Pixel(100, 15), 0xFFCCE8FFu); // the selected row's colour
    EXPECT_EQ(shot.Pixel(100, 35), 0xFFFFFFFFu); // an unselected row on the list's background
}

TEST_F(ListFixture, KeysMoveTheSelectionAndScrollItIntoView) {
    ASSERT_TRUE(List->SetFocus());
    struct TCase {
        uint16_t Key;
        int Index;
        float ViewportY;
    };
    // Trace: the first Down selects 0 from none, and End selects 9, scrolling to 200-100=100.
    // Prior moves back five rows to 4, whose top at 80 sets the viewport. Next from 0 selects 5,
    // whose bottom at 120 needs Y=20. Down at the last row and Up at the first row stay put.
    const TCase cases[] = {{vk::Down, 0, 0},   {vk::Down, 1, 0}, {vk::End, 9, 100}, {vk::Down, 9, 100},
                           {vk::Prior, 4, 80}, {vk::Home, 0, 0}, {vk::Up, 0, 0},    {vk::Next, 5, 20}};
    for (const TCase& c : cases) {
        Key(c.Key);
        EXPECT_EQ(List->ItemIndex(), c.Index) << c.Key;
        EXPECT_EQ(List->ViewportPosition().Y, c.ViewportY) << c.Key;
    }
    List->SetItemIndex(42); // out of range: nothing selected
    EXPECT_EQ(List->ItemIndex(), -1);
}

TEST_F(ListFixture, RemovingItemsKeepsTheListConsistent) {
    List->SetItemIndex(4);
    // Deleting the selected item clears the selection, and the items after it renumber and move up
    // one row (Item 5 is now index 4 at y 4*20=80).
    delete List->ItemByIndex(4);
    EXPECT_EQ(List->Count(), 9);
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(List->ItemByIndex(4)->Text(), "Item 5");
    EXPECT_EQ(List->ItemByIndex(4)->Position()->Y(), 80); // the rest moved up
    List->SetItemIndex(1);
    const int before = Changes;
    // Clear fires OnChange once, because a selection existed.
    List->Clear();
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(Changes, before + 1);
    List->UpdateContent();
    EXPECT_FALSE(List->VScrollBar()->Visible());
    EXPECT_EQ(dynamic_cast<IItemsContainer*>(List)->GetItemsCount(), 0);
}

TEST(ListBox, ItemsFromALayout) {
    InitializeToolkit();
    TForm form(nullptr);
    // IsSelected = True on the second item sets the list's ItemIndex to 1 once the layout is
    // loaded.
    form.LoadLayout(R"(object F: TForm
  object List: TListBox
    Width = 100
    Height = 80
    object First: TListBoxItem
      Text = 'One'
    end
    object Second: TListBoxItem
      Text = 'Two'
      IsSelected = True
    end
  end
end
)");
    auto* list = dynamic_cast<TListBox*>(form.FindComponent("List"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->ItemByIndex(0)->Text(), "One");
}
