/*
 * Exercises TvxScrollList, whose items sit stacked top to bottom in the content of an inner scroll
 * box: adding, counting, removing and clearing items, selection through IvxFrameListItem, height
 * and scroll-position queries, keyboard moves and tab order. An item counts only when its class is
 * exactly the list's item class and it is a child of the box's content, whether AddItem or the box
 * put it there. Removed and cleared rows are detached at once but freed only by
 * TFmxObject::FreeReleasedObjects, so each fixture's TearDown calls it and TObjectGuard shows when
 * a row really goes. ListFixture starts from an empty TRowList; KeyFixture builds twenty TFocusRow
 * rows whose focus sits on an inner control.
 */
#include "uikit/VXctrl.ScrollList.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Guards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace tk;
using namespace vx;

namespace {

constexpr float RowHeight = 20;

class TRow : public TControl {
  public:
    // Each row starts 100 by 20; its Y is set by the content's alignment once it is added.
    explicit TRow(TFmxObject* owner) : TControl(owner) { SetBounds(0, 0, 100, RowHeight); }
};

// A subclass with nothing of its own, to show that the list does not count rows of a derived
// class.
class TSubRow : public TRow {
  public:
    using TRow::TRow;
};

// Has a selected state through IvxFrameListItem, so ItemIndex can mark these rows; TRow has none,
// and selection stays at -1 for it.
class TSelectableRow : public TControl, public IvxFrameListItem {
  public:
    explicit TSelectableRow(TFmxObject* owner) : TControl(owner) { SetBounds(0, 0, 100, RowHeight); }
    bool GetSelected() const override { return FSelected; }
    void SetSelected(bool selected) override { FSelected = selected; }

  private:
    bool FSelected = false;
};

// A list that adds its rows itself, as the program's lists do.
class TRowList : public TvxScrollList<TRow> {
  public:
    // AddItems runs here and calls DoAddItems; a new count from SetRows takes effect only at the
    // next AddItems.
    TRowList(TFmxObject* owner, int rows) : TvxScrollList(owner), FRows(rows) { AddItems(); }
    void SetRows(int rows) { FRows = rows; }

  protected:
    void DoAddItems() override {
        for (int i = 0; i < FRows; ++i)
            AddItem(new TRow(this));
    }

  private:
    int FRows;
};

struct ListFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        Form->SetClientSize({300, 300});
        // Built with no rows, so each test adds its own through Add.
        List = new TRowList(Form.get(), 0);
        List->SetParent(Form.get());
        List->SetBounds(0, 0, 200, 200);
    }
    // Frees the rows that removal released but left pending, while the form and the list still
    // exist.
    void TearDown() override { TFmxObject::FreeReleasedObjects(); }
    TRow* Add(TBounds margins = {}) {
        auto* row = new TRow(List);
        // The margins are set before AddItem, so the content's top alignment already places the
        // row around them.
        row->Margins()->SetRect(margins.Left(), margins.Top(), margins.Right(), margins.Bottom());
        List->AddItem(row);
        return row;
    }
    void AddRows(int n) {
        for (int i = 0; i < n; ++i)
            Add();
        // Brings the content bounds up to date for the tests that read scroll positions.
        List->ScrollBox()->UpdateContent();
    }
    float Top() const { return List->ScrollBox()->ViewportPosition().Y; }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TRowList* List = nullptr;
};

} // namespace

TEST_F(ListFixture, AddedItemsStackTopToBottomInCallOrder) {
    TRow* a = Add({0, 2, 0, 3});
    TRow* b = Add({0, 4, 0, 0});
    TRow* c = Add();
    ASSERT_EQ(List->Count(), 3);
    EXPECT_EQ(List->GetItem(0), a);
    EXPECT_EQ(List->GetItem(2), c);
    EXPECT_EQ(a->Parent(), List->ScrollBox()->Content());
    // a's top margin puts it at 2; b follows a's height 20 and bottom margin 3 plus its own top
    // margin 4, at 29; c follows b's height with no margins, at 49.
    EXPECT_EQ(a->Position()->Y(), 2);
    EXPECT_EQ(b->Position()->Y(), 2 + RowHeight + 3 + 4);
    EXPECT_EQ(c->Position()->Y(), 2 + RowHeight + 3 + 4 + RowHeight);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(List->GetItem(i)->TabOrder(), i);
        EXPECT_EQ(List->GetItem(i)->Align(), TAlignLayout::Top);
    }
    // The next item takes the tab order after the last one's, 10 + 1, not the count of items.
    c->SetTabOrder(10);
    EXPECT_EQ(Add()->TabOrder(), 11) << "next after the last in tab order";
    // The list gives its inner box a style name of its own, distinct from a plain box's.
    EXPECT_EQ(List->ScrollBox()->StyleLookup(), "vx.scrollbox.empty.style");
}

TEST_F(ListFixture, OnlyItemsOfExactlyTheItemClassCount) {
    Add();
    auto* sub = new TSubRow(List);
    // The sub-row is parented into the content like any item but is not counted, so index 1 is the
    // last row and index 2 is past the end.
    List->AddItem(sub);
    TRow* last = Add();
    EXPECT_EQ(sub->Parent(), List->ScrollBox()->Content()) << "placed";
    EXPECT_EQ(last->TabOrder(), 2);
    EXPECT_EQ(List->Count(), 2);
    EXPECT_EQ(List->GetItem(1), last);
    EXPECT_EQ(List->GetItem(2), nullptr);
    // Both ends out of range give null rather than failing.
    EXPECT_EQ(List->GetItem(-1), nullptr);
}

TEST_F(ListFixture, ChildrenAddedOrRemovedOnTheBoxItselfShowInTheItems) {
    AddRows(2);
    ASSERT_EQ(List->Count(), 2);
    auto* direct = new TRow(List);
    // Added straight to the box, bypassing AddItem, the row still becomes the third item.
    List->ScrollBox()->AddObject(direct);
    EXPECT_EQ(List->Count(), 3);
    EXPECT_EQ(List->GetItem(2), direct);
    // Deleting a row removes it from the items at once; the added one moves to index 1.
    delete List->GetItem(0);
    EXPECT_EQ(List->Count(), 2);
    EXPECT_EQ(List->GetItem(1), direct);
    // Taken off the content, the row stops counting; it has no parent any more and is deleted
    // here.
    List->ScrollBox()->Content()->RemoveObject(direct);
    EXPECT_EQ(List->Count(), 1);
    delete direct;
}

TEST_F(ListFixture, AddItemsReplacesTheItemsAndClearLeavesNone) {
    auto* list = new TRowList(Form.get(), 4);
    list->SetParent(Form.get());
    EXPECT_EQ(list->Count(), 4);
    // Watches the first of the four rows the constructor added, to see when it is freed.
    TObjectGuard first(list->GetItem(0));
    list->SetRows(6);
    // AddItems replaces the four rows with six, the first new one back at Y 0 rather than after
    // the old ones.
    list->AddItems();
    EXPECT_EQ(list->Count(), 6);
    EXPECT_EQ(list->GetItem(0)->Position()->Y(), 0);
    list->ClearItems();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->GetItem(0), nullptr);
    // Cleared rows are only released; they stay alive until FreeReleasedObjects runs.
    EXPECT_TRUE(first.Alive()) << "freed after the current event";
    TFmxObject::FreeReleasedObjects();
    EXPECT_FALSE(first.Alive());
}

TEST_F(ListFixture, ARowRemovedFromItsOwnClickIsDetachedAtOnceAndFreedAfterwards) {
    AddRows(3);
    TRow* second = List->GetItem(1);
    TRow* third = List->GetItem(2);
    int countInside = -1;
    TControl* itemInside = nullptr;
    // Removes the clicked row from its own click handler, then reads the list while that click is
    // still running.
    second->OnClick = [&](TFmxObject* sender) {
        List->RemoveItem(1);
        countInside = List->Count();
        itemInside = List->GetItem(1);
        // The row is still whole here: its own handler goes on touching it.
        static_cast<TControl*>(sender)->SetTag(7);
    };
    TObjectGuard alive(second);
    const TPointF at = second->LocalToAbsolute({10, 10});
    Form->MouseMove({}, at.X, at.Y);
    // The click goes through the form as the user's would, so the form's hover and capture state
    // are involved.
    Form->MouseDown(TMouseButton::mbLeft, {ssLeft}, at.X, at.Y);
    Form->MouseUp(TMouseButton::mbLeft, {}, at.X, at.Y);
    EXPECT_EQ(countInside, 2);
    EXPECT_EQ(itemInside, third);
    // The third row moved up into row 1's place, 1 * 20, before the click ended.
    EXPECT_EQ(third->Position()->Y(), RowHeight) << "moved up into the room at once";
    ASSERT_TRUE(alive.Alive());
    // Detached from the content at once, though not yet freed.
    EXPECT_EQ(second->Parent(), nullptr);
    EXPECT_NE(Form->GetHovered(), second) << "the form keeps no reference to it";
    TFmxObject::FreeReleasedObjects();
    EXPECT_FALSE(alive.Alive());
    EXPECT_EQ(List->Count(), 2);

    // With two items left, indexes 2 and -1 are out of range and remove nothing.
    List->RemoveItem(2);
    List->RemoveItem(-1);
    EXPECT_EQ(List->Count(), 2);
}

namespace {

// Each item directly below the one before it, margins included, as the content's alignment puts
// them; the order is that of `expected`.
void ExpectStacked(TRowList& list, const std::vector<TRow*>& expected) {
    ASSERT_EQ(list.Count(), int(expected.size()));
    float top = 0;
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        TRow* row = list.GetItem(i);
        ASSERT_EQ(row, expected[size_t(i)]);
        // A hidden row takes no room and has no place to check; top is not advanced for it.
        if (!row->Visible()) continue;
        // Each visible row sits its own top margin below the previous row's bottom margin.
        EXPECT_EQ(row->Position()->Y(), top + row->Margins()->Top());
        top += row->Margins()->Top() + row->Height() + row->Margins()->Bottom();
    }
}

struct TRemovalCase {
    const char* Name;
    std::vector<int> Removed; // indexes, one after the other
};

} // namespace

TEST_F(ListFixture, RemovedRowsLeaveTheOthersInOrderAndStacked) {
    // Each index applies to the list as the previous removal left it, so {0, 0, 0} takes the first
    // three rows, and after removing 2 the hidden row, once at 3, is the next index 2. Every index
    // in the last case is within the shrinking count: 11 of 12, 0 of 11, 5 of 10, and so on down
    // to 0 of 1.
    const TRemovalCase cases[] = {
        {"the first", {0}},
        {"the first three", {0, 0, 0}},
        {"in the middle", {5}},
        {"the middle ones", {5, 5, 4, 6}},
        {"the last", {11}},
        {"from the end", {11, 10, 9}},
        {"start, middle and end", {0, 5, 9, 4}},
        {"a hidden row", {3}},
        {"beside a hidden row", {2, 2}},
        {"all of them", {11, 0, 5, 0, 0, 0, 0, 0, 3, 0, 1, 0}},
    };
    for (const TRemovalCase& c : cases) {
        SCOPED_TRACE(c.Name);
        List->ClearItems();
        std::vector<TRow*> rows;
        for (int i = 0; i < 12; ++i) {
            // Rows of different heights and margins, one hidden.
            rows.push_back(Add({0, float(i % 3), 0, float(i % 2)}));
            rows.back()->SetHeight(RowHeight + float(i % 4));
        }
        rows[3]->SetVisible(false);
        List->ScrollBox()->UpdateContent();
        for (int index : c.Removed) {
            List->RemoveItem(index);
            // Mirrors the removal in the expected order, by the same index.
            rows.erase(rows.begin() + index);
            ExpectStacked(*List, rows);
        }
        // As a whole new alignment of the content would place them.
        List->ScrollBox()->Content()->Realign();
        ExpectStacked(*List, rows);
        List->ScrollBox()->UpdateContent();
        // With the bounds updated, CalcHeight over all items equals the bottom of the content
        // bounds.
        EXPECT_EQ(List->CalcHeight(-1), List->ScrollBox()->ContentBounds().Bottom);
    }
}

TEST_F(ListFixture, RemovalAmongOtherAlignmentsPlacesEverythingAgain) {
    AddRows(4);
    // A control filling the rest of the content: the rows are not the only aligned ones.
    auto* bar = new TControl(List);
    bar->SetBounds(0, 0, 100, 10);
    // Client alignment makes bar fill whatever the top-aligned rows leave, so its place depends on
    // them too.
    bar->SetAlign(TAlignLayout::Client);
    List->ScrollBox()->AddObject(bar);
    std::vector<TRow*> rows = {List->GetItem(0), List->GetItem(1), List->GetItem(2), List->GetItem(3)};
    List->RemoveItem(1);
    rows.erase(rows.begin() + 1);
    ExpectStacked(*List, rows);
    // Three rows of 20 remain above it, so the client area starts at 60.
    EXPECT_EQ(bar->Position()->Y(), 3 * RowHeight) << "the client area grew by the row";
}

TEST_F(ListFixture, ItemIndexSelectsAmongItemsThatCanShowIt) {
    AddRows(2);
    List->SetItemIndex(1);
    // SetItemIndex is ignored for rows without a selected state.
    EXPECT_EQ(List->ItemIndex(), -1) << "rows without a selected state";

    auto* list = new TvxScrollList<TSelectableRow>(Form.get());
    list->SetParent(Form.get());
    std::vector<TSelectableRow*> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(new TSelectableRow(list));
        list->AddItem(rows.back());
    }
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetItemIndex(2);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_TRUE(rows[2]->GetSelected());
    // Selecting by item clears the row selected before.
    list->SetSelectedItem(rows[0]);
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_FALSE(rows[2]->GetSelected());
    // An out-of-range index selects nothing and ItemIndex reads -1.
    list->SetItemIndex(5);
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetSelectedItem(nullptr);
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(ListFixture, CalcHeightCoversTheFirstItems) {
    EXPECT_EQ(List->CalcHeight(-1), 0) << "empty";
    Add({0, 2, 0, 3});
    Add();
    Add();
    List->ScrollBox()->UpdateContent();
    // Each pair is an item count and its height: the first row's 2 + 20 + 3 gives 25, each later
    // row adds 20, and -1 or a count past the end covers all three, 65.
    const std::vector<std::pair<int, float>> cases = {{0, 0}, {1, 25}, {2, 45}, {3, 65}, {-1, 65}, {100, 65}};
    for (const auto& [count, height] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(List->CalcHeight(count), height);
    }
}

TEST_F(ListFixture, ScrollPositionAndItsEventFollowTheWheel) {
    AddRows(3);
    // Sixty pixels in 200 leave no scroll range, so the position reads 0.
    EXPECT_EQ(List->ScrollPos(), 0) << "nothing to scroll: no division by an empty range";
    // Twenty rows make 400 pixels in a 200-pixel viewport, a range of 200.
    AddRows(17); // 400 pixels in 200
    int scrolled = 0;
    List->OnScroll = [&](TFmxObject* sender) {
        EXPECT_EQ(sender, List);
        ++scrolled;
    };
    Form->MouseMove({}, 50, 50);
    bool handled = false;
    Form->MouseWheel({}, -120, handled);
    EXPECT_EQ(scrolled, 1);
    // The position is the fraction of the range scrolled: one WheelStep over 200.
    EXPECT_FLOAT_EQ(List->ScrollPos(), TScrollBox::WheelStep / 200);
    List->ScrollIntoView(19);
    // Bringing row 19 in reaches the end of the range, position 1, and fires OnScroll a second
    // time.
    EXPECT_EQ(List->ScrollPos(), 1);
    EXPECT_EQ(scrolled, 2);
    // Row 5 at 100 lies above the viewport at 200, so its top goes to the top.
    List->ScrollIntoView(5);
    EXPECT_EQ(Top(), 5 * RowHeight);
    List->ScrollIntoView(20);
    // Indexes outside the twenty rows leave the viewport where it was.
    List->ScrollIntoView(-1);
    EXPECT_EQ(Top(), 5 * RowHeight);
    EXPECT_TRUE(std::isfinite(List->ScrollPos()));
}

TEST_F(ListFixture, ForwardsContentBoundsAndTheScrollMargin) {
    int asked = 0;
    // The handler gets the computed bounds by reference; adding 1000 to the bottom makes a single
    // row overflow.
    List->OnCalcContentBounds = [&](TFmxObject* sender, TRectF& bounds) {
        EXPECT_EQ(sender, List);
        bounds.Bottom += 1000;
        ++asked;
    };
    AddRows(1);
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(List->ScrollBox()->VScrollBar()->Visible()) << "the taller bounds overflow";
    EXPECT_EQ(List->GetVScrollBarSize(), TScrollBox::BarSize);
    // The list forwards the setting to its scroll box.
    List->SetAutoScrollMargin(true);
    EXPECT_TRUE(List->ScrollBox()->AutoScrollMargin());
    EXPECT_TRUE(List->AutoScrollMargin());
}

TEST_F(ListFixture, AListFreedBeforeItsRemovedRowsGoTakesThemAlong) {
    auto* list = new TRowList(Form.get(), 3);
    list->SetParent(Form.get());
    TObjectGuard removed(list->GetItem(1));
    list->RemoveItem(1);
    // ClearItems releases the other two rows; the removed one is still only pending.
    list->ClearItems();
    ASSERT_TRUE(removed.Alive());
    delete list; // the rows' owner: their pending release is dropped, not run on freed memory
    EXPECT_FALSE(removed.Alive());
    TFmxObject::FreeReleasedObjects();
}

namespace {

// A row as the program's are: the row itself takes no focus, a control on it does.
class TFocusRow : public TControl {
  public:
    // The row owns and parents its Box; only the Box takes focus, so the list works from the row
    // that holds the focused control.
    explicit TFocusRow(TFmxObject* owner) : TControl(owner), Box(new TControl(this)) {
        SetBounds(0, 0, 100, RowHeight);
        Box->SetParent(this);
        Box->SetBounds(4, 2, 16, 16);
        Box->SetCanFocus(true);
    }
    TControl* Box;
};

struct KeyFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        Form->SetClientSize({300, 300});
        List = new TvxScrollList<TFocusRow>(Form.get());
        List->SetParent(Form.get());
        // Ten 20-pixel rows fit in the 200-pixel height; twenty give a range of 200.
        List->SetBounds(0, 0, 200, 200); // ten rows in view
        for (int i = 0; i < 20; ++i)
            List->AddItem(new TFocusRow(List));
        List->ScrollBox()->UpdateContent();
    }
    void TearDown() override { TFmxObject::FreeReleasedObjects(); }
    // The key through the form, as the user presses it; answers whether something took it.
    bool Press(uint16_t key, TShiftState shift = 0) {
        char32_t ch = 0;
        Form->KeyDown(key, ch, shift);
        // KeyDown sets the key to 0 when a control handles it, so a zero key means the press was
        // taken.
        return key == 0;
    }
    // Index of the row whose Box has focus, or -1 when none does.
    int Focused() const {
        for (int i = 0; i < List->Count(); ++i)
            if (List->GetItem(i)->Box->IsFocused()) return i;
        return -1;
    }
    float Top() const { return List->ScrollBox()->ViewportPosition().Y; }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TvxScrollList<TFocusRow>* List = nullptr;
};

} // namespace

TEST_F(KeyFixture, MovingKeysTakeTheFocusThroughTheRowsAndScrollItIntoView) {
    ASSERT_TRUE(List->GetItem(0)->Box->SetFocus());
    struct Step {
        uint16_t Key;
        int Row;
        float Top;
    };
    // Traced: End goes to row 19 and scrolls to 400 - 200 = 200; Up at row 0 stays there but is
    // still taken; Next moves nine rows, 0 to 9 with no scroll, then to 18 whose bottom 380 gives
    // 180, then is clamped at 19; Prior moves nine back, to 10 already in view at 200, then to 1
    // at 20, then is clamped at 0.
    const Step steps[] = {{vk::Down, 1, 0},     {vk::End, 19, 200}, {vk::Up, 18, 200},   {vk::Home, 0, 0},
                          {vk::Up, 0, 0},       {vk::Next, 9, 0},   {vk::Next, 18, 180}, {vk::Next, 19, 200},
                          {vk::Prior, 10, 200}, {vk::Prior, 1, 20}, {vk::Prior, 0, 0},   {vk::Down, 1, 0}};
    for (const Step& step : steps) {
        EXPECT_TRUE(Press(step.Key)) << "key " << step.Key << " was not taken";
        EXPECT_EQ(Focused(), step.Row) << "after key " << step.Key;
        EXPECT_EQ(Top(), step.Top) << "after key " << step.Key;
    }
}

TEST_F(KeyFixture, KeysPassByWhenNoRowHoldsTheFocusOrAModifierIsHeld) {
    auto* outside = new TControl(Form.get());
    outside->SetParent(Form.get());
    outside->SetBounds(210, 0, 20, 20);
    outside->SetCanFocus(true);
    ASSERT_TRUE(outside->SetFocus());
    // With focus outside every row, Down is not taken and focus stays where it was.
    EXPECT_FALSE(Press(vk::Down));
    EXPECT_TRUE(outside->IsFocused());
    ASSERT_TRUE(List->GetItem(3)->Box->SetFocus());
    // Down with Ctrl held and a plain Left are not taken either, and row 3 keeps the focus.
    EXPECT_FALSE(Press(vk::Down, ssCtrl));
    EXPECT_FALSE(Press(vk::Left));
    EXPECT_EQ(Focused(), 3);
}

// Tab meets the list once, at its current row, however many rows it has; the row that takes the focus
// (by a key or a click) is the current one, and when it leaves the first row is.
TEST_F(KeyFixture, TheListIsOneTabStopEnteredAtItsCurrentRow) {
    // A focusable control after the list, for leaving it and coming back with Tab.
    auto* after = new TControl(Form.get());
    after->SetParent(Form.get());
    after->SetBounds(210, 250, 20, 20);
    after->SetCanFocus(true);
    const auto tab = [this](TShiftState shift = 0) {
        Press(vk::Tab, shift);
        return Form->Focused();
    };
    const auto box = [this](int row) { return List->GetItem(row)->Box; };
    // The twenty-row list adds one stop to the form's tab list, beside the control after it.
    EXPECT_EQ(TabListOf(Form->Controls()).size(), 2u) << "one row and the control after the list";
    // With nothing focused, the first Tab starts at the list.
    Form->SetFocused(nullptr);
    EXPECT_EQ(tab(), box(0)) << "entered at its first row";
    EXPECT_EQ(tab(), after) << "one Tab leaves the list";
    EXPECT_EQ(tab(), box(0)) << "round again";
    for (int i = 0; i < 3; ++i)
        Press(vk::Down);
    ASSERT_EQ(Focused(), 3);
    EXPECT_EQ(tab(), after);
    // Shift+Tab comes back to row 3, the row the Down keys left current.
    EXPECT_EQ(tab(ssShift), box(3)) << "back at the row it left";
    const TPointF p = box(7)->LocalToAbsolute({8, 8});
    // A click on row 7's Box makes row 7 the current row.
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
    Form->MouseUp(TMouseButton::mbLeft, 0, p.X, p.Y);
    ASSERT_EQ(Focused(), 7);
    EXPECT_EQ(tab(), after);
    EXPECT_EQ(tab(ssShift), box(7)) << "at the row clicked";
    EXPECT_EQ(TabListOf(Form->Controls()).size(), 2u);
    // Removing and freeing the current row leaves row 0 as the one Shift+Tab enters.
    List->RemoveItem(7);
    TFmxObject::FreeReleasedObjects();
    Form->SetFocused(after);
    EXPECT_EQ(tab(ssShift), box(0)) << "the current row gone, the first is current";
    EXPECT_EQ(TabListOf(Form->Controls()).size(), 2u);
}
