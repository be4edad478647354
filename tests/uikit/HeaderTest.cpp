// The column header through the form's mouse dispatch on the test clock: sorting clicks, options,
// dragging with the drop index and the slide, resizing, the column menu and the layout.

#include "HeaderTestSupport.h"

#include "uikit/VX.Messages.FMX.h"

#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Menus.h"
#include "toolkit/FMX.Popup.h"

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// Records what each header event reported; tests reset it with Seen = {} before an action and
// compare afterwards. Sorts entries read like "Name asc" and Tracks entries like "resize 120".
struct Events {
    std::vector<std::string> Sorts;         // the column's text and its order
    std::vector<std::pair<int, int>> Drags; // from, to
    std::vector<std::string> Tracks;        // the state and the width
    std::vector<std::string> Visibility, Options;
    int Resizes = 0, Clicks = 0;
};

// Any order other than soAscending reads as "desc".
const char* OrderName(TvxSortOrder order) {
    return order == TvxSortOrder::soAscending ? "asc" : "desc";
}

// Every state other than begin and resize reads as "end".
const char* TrackName(TvxHeaderColumnTrackState state) {
    switch (state) {
    case TvxHeaderColumnTrackState::ctsTrackBegin:
        return "begin";
    case TvxHeaderColumnTrackState::ctsTrackResize:
        return "resize";
    default:
        return "end";
    }
}

// SetUp wires every header event except OnColumnTrack into Seen. The track handler is only
// installed by TrackEvents, because the splitter test installs its own.
struct HeaderTest : HeaderFixture {
    void SetUp() override {
        HeaderFixture::SetUp();
        Header->OnColumnSort = [this](TvxHeader*, TvxHeaderColumn* c) {
            Seen.Sorts.push_back(c->Text() + " " + OrderName(c->SortOrder()));
        };
        Header->OnColumnDrag = [this](TvxHeader*, int from, int to) { Seen.Drags.push_back({from, to}); };
        Header->OnColumnResize = [this](TvxHeader*, TvxHeaderColumn*) { ++Seen.Resizes; };
        Header->OnColumnVisibility = [this](TvxHeader*, TvxHeaderColumn* c) {
            Seen.Visibility.push_back(c->Text());
        };
        Header->OnColumnOptions = [this](TvxHeader*, TvxHeaderColumn* c) {
            Seen.Options.push_back(c->Text());
        };
        // Only the four columns present now get an OnClick counter; columns added later are not
        // counted.
        for (int i = 0; i < Header->Count(); ++i)
            Column(i)->OnClick = [this](TFmxObject*) { ++Seen.Clicks; };
    }
    // The selected column's text, "" when none.
    std::string Selected() const {
        // Every selected column is joined with "+", so comparing against a single name also checks
        // that exactly one column is selected.
        std::string out;
        for (int i = 0; i < Header->Count(); ++i)
            if (Column(i)->IsSelected()) out += (out.empty() ? "" : "+") + Column(i)->Text();
        return out;
    }
    void TrackEvents() {
        Header->OnColumnTrack = [this](TvxHeader*, TvxHeaderColumn*, float& width,
                                       TvxHeaderColumnTrackState state, bool&) {
            // The width is truncated to int, so a width of 120.0 is recorded as "resize 120".
            Seen.Tracks.push_back(std::string(TrackName(state)) + " " + std::to_string(int(width)));
        };
    }
    Events Seen;
};

} // namespace

TEST_F(HeaderTest, AClickSortsBySelectingTheColumnAndAClickOnTheSelectedOneFlipsItsOrder) {
    // Gives Size a kept descending order before any click; clearing Sorts afterwards leaves only
    // what the clicks report.
    Column(1)->SetSortOrder(TvxSortOrder::soDescending); // not selectable from here: Size is not selected
    Seen.Sorts.clear();
    // Size starts unselected, so the first click on it selects it rather than flipping its order.
    Column(1)->SetIsSelected(false);
    // Trace: Name is clicked three times (asc, desc, asc). Size's first click selects it with its
    // kept "desc" and the second flips it to asc. Name then comes back with the asc it was left
    // at.
    const struct {
        int Click;
        const char* Selected;
        const char* Sort; // what OnColumnSort heard
    } steps[] = {
        {0, "Name", "Name asc"},  // the first click selects, with the order the column had
        {0, "Name", "Name desc"}, // a click on the selected column flips
        {0, "Name", "Name asc"},  {1, "Size", "Size desc"}, // another column: selected with its kept order
        {1, "Size", "Size asc"},  {0, "Name", "Name asc"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string("click ") + Column(step.Click)->Text());
        Seen.Sorts.clear();
        ClickColumn(step.Click);
        EXPECT_EQ(Selected(), step.Selected);
        EXPECT_EQ(Seen.Sorts, std::vector<std::string>{step.Sort});
        EXPECT_TRUE(Column(step.Click)->IsSorting());
    }
    // Six steps, and every one of them fires the column's OnClick once.
    EXPECT_EQ(Seen.Clicks, 6) << "each of them clicks too";
}

// Both header and column options must allow an action. "column not sortable" still fires OnClick
// but neither sorts nor selects, which is why IsSelected is checked against Sorts.
TEST_F(HeaderTest, OptionsOfTheHeaderAndOfAColumnSwitchClickingAndDragging) {
    const struct {
        const char* Name;
        TvxHeaderOptions Header;
        TvxHeaderColumnOptions Column;
        bool Sorts, Clicks, Drags;
    } cases[] = {
        {"everything allowed", AllHeaderOptions, DefaultHeaderColumnOptions, true, true, true},
        {"header not clickable", hoMovable | hoResizable, DefaultHeaderColumnOptions, false, false, true},
        {"header not movable", hoClickable | hoResizable, DefaultHeaderColumnOptions, true, true, false},
        {"column not clickable", AllHeaderOptions, DefaultHeaderColumnOptions & ~hcoClickable, false, false,
         true},
        {"column not movable", AllHeaderOptions, DefaultHeaderColumnOptions & ~hcoMovable, true, true, false},
        {"column not sortable", AllHeaderOptions, DefaultHeaderColumnOptions & ~hcoSortable, false, true,
         true},
        {"neither", 0, DefaultHeaderColumnOptions, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Header->SetOptions(c.Header);
        Column(0)->SetOptions(c.Column);
        Header->Realign();
        // Fresh counts for each case, since the previous case's click and drag would otherwise
        // show up here.
        Seen = {};
        ClickColumn(0);
        EXPECT_EQ(!Seen.Sorts.empty(), c.Sorts);
        EXPECT_EQ(Seen.Clicks > 0, c.Clicks);
        EXPECT_EQ(Column(0)->IsSelected(), c.Sorts);
        // Moving Name's centre onto Type's centre (160 pixels) is far enough to pass Size, so any
        // allowed drag changes the order.
        Drag(CentreOf(Column(0)), CentreOf(Column(2)));
        EXPECT_EQ(Order() != "Name,Size,Type,Date", c.Drags) << Order();
        EXPECT_EQ(Seen.Drags.size(), c.Drags ? 1u : 0u);
        EXPECT_EQ(Seen.Sorts.size(), c.Sorts ? 1u : 0u) << "a drag never sorts";
        // Puts back the order, options and selection so the next case starts from the same state.
        RestoreOrder();
        Column(0)->SetOptions(DefaultHeaderColumnOptions);
        Column(0)->SetIsSelected(false);
    }
}

// The threshold follows the straight-line distance. (6,0) and (4,4), about 5.7, stay clicks, while
// (5,5), about 7.1, becomes a drag even though neither step alone exceeds 6.
TEST_F(HeaderTest, APressMovedUpToSixPixelsIsAClickAndFurtherADragThatNeverSorts) {
    const struct {
        float Dx, Dy;
        bool Drags;
    } cases[] = {{3, 0, false}, {6, 0, false}, {4, 4, false}, {7, 0, true}, {-7, 0, true}, {5, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dx << ", " << c.Dy);
        Column(1)->SetIsSelected(false);
        Seen = {};
        const TPointF from = CentreOf(Column(1));
        Move(from.X, from.Y);
        Down(from.X, from.Y);
        Move(from.X + c.Dx, from.Y + c.Dy, ssLeft);
        EXPECT_EQ(Header->Dragging(), c.Drags);
        Up(from.X + c.Dx, from.Y + c.Dy);
        // Lets any slide finish and spaces this press from the next one, so the next press counts
        // as a new click.
        Advance(400);
        EXPECT_EQ(Seen.Sorts.size(), c.Drags ? 0u : 1u);
        EXPECT_EQ(Seen.Clicks, c.Drags ? 0 : 1);
        EXPECT_EQ(Seen.Drags.size(), c.Drags ? 1u : 0u);
        // A move of at most 7 pixels never overlaps a neighbour by the 20 pixels needed, so the
        // order stays.
        EXPECT_EQ(Order(), "Name,Size,Type,Date") << "nothing overlapped a quarter";
    }
}

// Trace: dragging Name right by 25 puts its right edge at 105, 25 into Size (80 to 160), so it
// passes Size. By 95 its edge is at 175, only 15 into Type, so it stays at 1. Date moved left by
// 25 reaches 215, 25 into Type from Type's right edge at 240.
TEST_F(HeaderTest, TheDropIndexComesFromQuarterWidthOverlapsAndADragPastEitherEndStopsThere) {
    // Columns are 80 wide: a quarter is 20. Moving right, a column is passed once the dragged
    // column's right edge is more than 20 into it; moving left, once its left edge is.
    const struct {
        int Column;
        float Dx;
        const char* Order;
        int From, To;
    } cases[] = {
        {0, 15, "Name,Size,Type,Date", 0, 0},   {0, 25, "Size,Name,Type,Date", 0, 1},
        {0, 95, "Size,Name,Type,Date", 0, 1},   {0, 105, "Size,Type,Name,Date", 0, 2},
        {0, 600, "Size,Type,Date,Name", 0, 3}, // past the right end: last
        {3, -15, "Name,Size,Type,Date", 3, 3},  {3, -25, "Name,Size,Date,Type", 3, 2},
        {3, -600, "Date,Name,Size,Type", 3, 0}, // past the left end: first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.Column << " by " << c.Dx);
        Seen = {};
        const TPointF from = CentreOf(Column(c.Column));
        Drag(from, {from.X + c.Dx, from.Y});
        EXPECT_EQ(Order(), c.Order);
        ASSERT_EQ(Seen.Drags.size(), 1u);
        EXPECT_EQ(Seen.Drags[0], std::make_pair(c.From, c.To));
        // After the drop the drag placeholder is gone and only the four real columns remain, each
        // back at a multiple of 80.
        EXPECT_EQ(Header->EmptyColumn(), nullptr);
        EXPECT_EQ(Header->Count(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(Column(i)->Position()->X(), 80.0f * float(i)) << "laid out again";
            EXPECT_EQ(Column(i)->ColumnIndex(), i);
        }
        // Moves the column back to its start; in the cases where From equals To this changes
        // nothing.
        Header->MoveColumn(c.To, c.From);
        ASSERT_EQ(Order(), "Name,Size,Type,Date");
    }
}

TEST_F(HeaderTest, TheDraggedColumnFollowsThePointerButNotIntoLeadingFixedColumnsAndKeepsTheSortColumn) {
    // Name cannot move, so positions before its right edge at 80 are closed to a dragged column.
    Column(0)->SetOptions(DefaultHeaderColumnOptions & ~hcoMovable);
    ClickColumn(3); // Date is the sort column
    const TPointF from = CentreOf(Column(2));
    // Type's centre is at 200, so the pointer ends at x = 0. The dragged column still stops at 80,
    // and Name keeps its place in the drop order.
    Drag(from, {from.X - 200, from.Y}, false);
    ASSERT_TRUE(Header->Dragging());
    TvxHeaderColumn* dragged = Header->DragColumn();
    EXPECT_EQ(dragged->Text(), "Type");
    EXPECT_FLOAT_EQ(dragged->Position()->X(), 80) << "stops at the end of the fixed Name";
    EXPECT_TRUE(dragged->IsDragging());
    Up(from.X - 200, from.Y);
    EXPECT_EQ(Order(), "Name,Type,Size,Date");
    // The drop leaves the earlier selection of Date as it was instead of selecting the dragged
    // Type.
    EXPECT_EQ(Selected(), "Date") << "the drop selects nothing the data is not sorted by";
    EXPECT_FALSE(dragged->IsDragging());
}

TEST_F(HeaderTest, TheColumnsADragPassesSlideToTheirPlaceOverAFifthOfASecond) {
    // Trace: the press at 40 is in Name, and the move to 50 is 10 away, past the click threshold.
    // At 70 Name has moved 30, putting its right edge at 110, 30 into Size, so Size slides from 80
    // towards 0.
    TvxHeaderColumn* size = Column(1);
    Move(40, 12);
    Down(40, 12);
    Move(50, 12, ssLeft); // the drag begins
    ASSERT_TRUE(Header->Dragging());
    Move(70, 12, ssLeft); // 30 right: Size gives way
    EXPECT_EQ(Header->DragColumn()->Position()->X(), 30);
    EXPECT_TRUE(size->IsAnimating());
    EXPECT_FLOAT_EQ(size->NewX(), 0);
    EXPECT_EQ(size->Sides() & sdLeft, sdLeft) << "a sliding column shows both its edges";
    std::vector<float> xs;
    // 240 ms of timer steps covers the fifth of a second the slide takes, with room to spare.
    for (int t = 0; t < 240; t += TAnimation::TimerInterval) {
        Advance(TAnimation::TimerInterval);
        xs.push_back(size->Position()->X());
    }
    EXPECT_GT(xs[5], 0);
    EXPECT_LT(xs[5], 80);
    // Reverse order sorted means the recorded x never increases from one step to the next.
    EXPECT_TRUE(std::is_sorted(xs.rbegin(), xs.rend())) << "it only moves left";
    // Sinusoidal easing in: slow at first.
    EXPECT_LT(80 - xs[1], xs[5] - xs[7]);
    EXPECT_FLOAT_EQ(xs.back(), 0);
    EXPECT_FALSE(size->IsAnimating()) << "arrived";
    // The extra left edge shown while sliding is dropped on arrival.
    EXPECT_EQ(size->Sides() & sdLeft, 0u);
    // Further moves in the same place start nothing again.
    Move(72, 12, ssLeft);
    EXPECT_FALSE(size->IsAnimating());
    Up(72, 12);
    EXPECT_EQ(Order(), "Size,Name,Type,Date");
}

TEST_F(HeaderTest, ADragOrResizeWhoseReleaseWentElsewhereEndsCleanly) {
    // A popup or a dialog took the release: the next move comes without the button.
    Move(40, 12);
    Down(40, 12);
    // The button stays down and the drag runs. The move to 150 arrives without ssLeft, which is
    // how a release lost elsewhere shows up.
    Drag({40, 12}, {140, 12}, false);
    ASSERT_TRUE(Header->Dragging());
    Move(150, 12);
    EXPECT_FALSE(Header->Dragging());
    EXPECT_EQ(Header->EmptyColumn(), nullptr);
    EXPECT_EQ(Header->Count(), 4);
    // The cancelled drag puts every column back where it was and fires no OnColumnDrag.
    EXPECT_EQ(Order(), "Name,Size,Type,Date") << "called off where it started";
    EXPECT_TRUE(Seen.Drags.empty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Column(i)->IsAnimating());
        EXPECT_FLOAT_EQ(Column(i)->Position()->X(), 80.0f * float(i));
    }
    // Moves after the cancel start no slides, and the later release neither sorts nor drags.
    for (float x : {160.0f, 170.0f, 180.0f}) {
        Move(x, 12);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(Column(i)->IsAnimating());
    }
    Up(180, 12);
    EXPECT_TRUE(Seen.Sorts.empty());

    TrackEvents();
    // x = 79 is on Name's right splitter. Here the width follows the pointer to 120 because Name
    // starts at 0. A move without the button then ends the resize with a single end event.
    Move(79, 12);
    Down(79, 12);
    Move(120, 12, ssLeft);
    EXPECT_TRUE(Column(0)->Resizing());
    Move(130, 12);
    EXPECT_FALSE(Column(0)->Resizing());
    EXPECT_EQ(Seen.Tracks, (std::vector<std::string>{"begin 80", "resize 120", "end 120"}));
    // With no press active, a move with ssLeft set resizes nothing.
    Move(160, 12, ssLeft);
    EXPECT_FLOAT_EQ(Column(0)->Width(), 120);
}

// The clamped cases stop at 25, the lowest width these cases reach. x = 81 hits Size's left
// splitter, which resizes Name. The last case grabs Date (240 to 320) at the filler's edge and
// drags to 380, giving 140. Refused and NaN widths leave 80.
TEST_F(HeaderTest, ASplitterResizesDownToMinWidthAndOnColumnTrackMayChangeOrRefuse) {
    int begins = 0, ends = 0;
    auto& manager = TMessageManager::DefaultManager();
    const int beginId =
        manager.SubscribeToMessage<TvxMessageSizeBegin>([&](const void*, TvxMessageSizeBegin&) { ++begins; });
    const int endId =
        manager.SubscribeToMessage<TvxMessageSizeEnd>([&](const void*, TvxMessageSizeEnd&) { ++ends; });
    const struct {
        const char* Name;
        float PressX, ToX;
        std::function<void(float&, bool&)> Track; // nullptr: no handler
        int Column;
        float Width;
    } cases[] = {
        {"right splitter wider", 79, 130, nullptr, 0, 130},
        {"below MinWidth", 79, 10, nullptr, 0, 25},
        {"past the left edge", 79, -40, nullptr, 0, 25},
        {"left splitter of the next column", 81, 110, nullptr, 0, 110},
        {"refused", 79, 130, [](float&, bool& allow) { allow = false; }, 0, 80},
        {"changed", 79, 130, [](float& w, bool&) { w = 100; }, 0, 100},
        {"changed below MinWidth", 79, 130, [](float& w, bool&) { w = 5; }, 0, 25},
        {"changed to nonsense", 79, 130, [](float& w, bool&) { w = std::nanf(""); }, 0, 80},
        {"the last column from the filler's edge", 321, 380, nullptr, 3, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Header->OnColumnTrack = nullptr;
        if (c.Track)
            Header->OnColumnTrack = [&c](TvxHeader*, TvxHeaderColumn*, float& w, TvxHeaderColumnTrackState s,
                                         bool& a) {
                // Only calls in the resize state reach the case's lambda; begin and end pass
                // through unchanged.
                if (s == TvxHeaderColumnTrackState::ctsTrackResize) c.Track(w, a);
            };
        begins = ends = 0;
        Seen = {};
        Drag({c.PressX, 12}, {c.ToX, 12});
        EXPECT_FLOAT_EQ(Column(c.Column)->Width(), c.Width);
        EXPECT_FALSE(Column(c.Column)->Resizing());
        // Begin and end messages are expected once per resize only in the cases that set a track
        // handler, and not at all otherwise.
        EXPECT_EQ(begins, c.Track ? 1 : 0);
        EXPECT_EQ(ends, begins);
        EXPECT_TRUE(Seen.Sorts.empty() && Seen.Drags.empty()) << "a splitter neither sorts nor drags";
        // The next column must start right where the resized one now ends.
        if (c.Column + 1 < Header->Count()) {
            EXPECT_FLOAT_EQ(Column(c.Column + 1)->Position()->X(),
                            Column(c.Column)->Position()->X() + c.Width);
        }
        // Resets Name or Date to 80 so each case starts from the same layout.
        Column(c.Column)->SetWidth(80);
        Header->Realign();
    }
    manager.Unsubscribe<TvxMessageSizeBegin>(beginId);
    manager.Unsubscribe<TvxMessageSizeEnd>(endId);
    // A column that may not be resized has deaf splitters: the press drags the column instead.
    Column(0)->SetOptions(DefaultHeaderColumnOptions & ~hcoResizable);
    Header->Realign();
    EXPECT_FALSE(Column(0)->Splitter()->HitTest());
    EXPECT_FALSE(Column(1)->LeftSplitter()->HitTest());
    Drag({79, 12}, {130, 12});
    EXPECT_FLOAT_EQ(Column(0)->Width(), 80);
}

TEST_F(HeaderTest, TheSplittersAreNotLockedAndShowTheResizeCursor) {
    for (TControl* splitter : {Column(0)->Splitter(), Column(1)->LeftSplitter()}) {
        // The streamed message explains why Locked must stay false.
        EXPECT_FALSE(splitter->Locked()) << "a locked control is never a mouse target";
        EXPECT_EQ(splitter->InheritedCursor(), tk::TCursor::SizeWE);
    }
    Move(40, 12);
    EXPECT_EQ(Form->Cursor(), tk::TCursor::Default);
    Move(79, 12);
    EXPECT_EQ(Form->Cursor(), tk::TCursor::SizeWE);
    Down(79, 12);
    Move(150, 12, ssLeft); // held: the splitter keeps the capture and its cursor
    EXPECT_EQ(Form->Cursor(), tk::TCursor::SizeWE);
    Up(150, 12);
    // After the release Name is 150 wide, so its right splitter lies under the pointer again.
    EXPECT_EQ(Form->Cursor(), tk::TCursor::SizeWE) << "the pointer is over the moved splitter again";
    Move(100, 12);
    EXPECT_EQ(Form->Cursor(), tk::TCursor::Default);
}

TEST_F(HeaderTest, TheContextMenuListsTheColumnsAndItsItemsShowAndHideThem) {
    // Size is hidden and Type cannot be hidden. "R&D" tests ampersand handling, and the extra
    // column is kept out of the menu.
    Column(1)->SetOptions(DefaultHeaderColumnOptions | hcoHidden);
    Column(2)->SetOptions(DefaultHeaderColumnOptions & ~hcoHidable);
    Column(3)->SetText("R&D");
    auto* extra = Header->AddColumn("Hidden from the menu", 80);
    extra->SetOptions(DefaultHeaderColumnOptions | hcoNotMenuable);
    EXPECT_FLOAT_EQ(Column(2)->Position()->X(), 80) << "Size is hidden";
    Seen = {};
    RightClickAt({100, 12}); // over Type, which is not hidable: the menu comes from the header
    TPopupMenu* menu = Header->ColumnMenu();
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_EQ(menu->PopupComponent(), Header);
    const struct {
        const char* Text;
        bool Enabled, Checked;
    } items[] = {{"Name", true, true}, {"Size", true, false}, {"Type", false, true}, {"R&&D", true, true}};
    ASSERT_EQ(menu->ItemsCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(items[i].Text);
        EXPECT_EQ(menu->Items(i)->Text(), items[i].Text);
        EXPECT_EQ(menu->Items(i)->Enabled(), items[i].Enabled);
        EXPECT_EQ(menu->Items(i)->IsChecked(), items[i].Checked);
    }
    // Showing Size fires both OnColumnOptions and OnColumnVisibility once and pushes Type back to
    // 160.
    DispatchMenuClick(menu->Items(1)); // shows Size again
    menu->CloseMenu();
    EXPECT_TRUE(Column(1)->Visible());
    EXPECT_EQ(Seen.Options, std::vector<std::string>{"Size"});
    EXPECT_EQ(Seen.Visibility, std::vector<std::string>{"Size"});
    EXPECT_FLOAT_EQ(Column(2)->Position()->X(), 160);

    // From a column the same header menu opens; hiding Name sets hcoHidden on it and moves Size to
    // 0.
    RightClickAt({20, 12}); // from a column: it asks its header
    ASSERT_TRUE(menu->IsOpen());
    TMenuItem* name = menu->Items(0);
    DispatchMenuClick(name);
    menu->CloseMenu();
    EXPECT_FALSE(Column(0)->Visible());
    EXPECT_TRUE(Column(0)->Options() & hcoHidden);
    EXPECT_FLOAT_EQ(Column(1)->Position()->X(), 0);
    // A menu item naming a column that is gone does nothing.
    RightClickAt({380, 12});
    ASSERT_TRUE(menu->IsOpen());
    // The guard checks that the item itself is still alive after its column is deleted.
    TObjectGuard lastItem(menu->Items(3));
    TMenuItem* rd = menu->Items(3);
    menu->CloseMenu();
    delete Column(3);
    Seen = {};
    ASSERT_TRUE(lastItem.Alive());
    DispatchMenuClick(rd);
    EXPECT_TRUE(Seen.Options.empty() && Seen.Visibility.empty());
    // The stale item did not act on the column that moved into index 3 after the delete.
    EXPECT_TRUE(extra->Visible());
}

TEST_F(HeaderTest, NoMenuWhenNoColumnCanBeHiddenOrWhileADragRuns) {
    for (int i = 0; i < Header->Count(); ++i)
        Column(i)->SetOptions(DefaultHeaderColumnOptions & ~hcoHidable);
    // With every column unhidable there is nothing to offer, so no menu opens by call or by right
    // click.
    EXPECT_FALSE(Header->ShowContextMenu({10, 10}));
    RightClickAt({20, 12});
    EXPECT_FALSE(Header->ColumnMenu()->IsOpen());
    Column(0)->SetOptions(DefaultHeaderColumnOptions);
    // The drag is held without release, and even with Name hidable again the menu is refused while
    // it runs.
    Drag({120, 12}, {180, 12}, false);
    ASSERT_TRUE(Header->Dragging());
    EXPECT_FALSE(Header->ShowContextMenu({10, 10}));
    EXPECT_FALSE(Header->ColumnMenu()->IsOpen());
}

TEST_F(HeaderTest, TheFillerTakesTheRestAndNothingInANarrowHeader) {
    const struct {
        float Width, FillerX, FillerWidth;
    } cases[] = {{400, 320, 80}, {320, 320, 0}, {200, 320, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        Header->SetWidth(c.Width);
        TvxHeaderColumn* filler = Header->FillerColumn();
        EXPECT_FLOAT_EQ(filler->Position()->X(), c.FillerX);
        EXPECT_FLOAT_EQ(filler->Width(), c.FillerWidth);
        EXPECT_FLOAT_EQ(Header->BackgroundColumn()->Width(), c.Width);
    }
}

TEST_F(HeaderTest, SidesFollowTheDividersAndTheHeader) {
    // Columns and the filler take the header's top and bottom plus a right divider; the background
    // takes every side.
    Header->SetSides(sdTop | sdBottom | sdLeft | sdRight);
    EXPECT_EQ(Header->BackgroundColumn()->Sides(), AllSides);
    EXPECT_EQ(Column(0)->Sides(), sdTop | sdBottom | sdRight);
    EXPECT_EQ(Header->FillerColumn()->Sides(), sdTop | sdBottom | sdRight);
    Header->SetShowColumnDividers(false);
    // Without dividers the column keeps only top and bottom.
    EXPECT_EQ(Column(0)->Sides(), sdTop | sdBottom);
}

TEST_F(HeaderTest, MoveColumnTakesOnlyIndexesOfColumns) {
    const struct {
        int From, To;
        const char* Order;
    } cases[] = {{0, 3, "Size,Type,Date,Name"}, {3, 0, "Date,Name,Size,Type"},  {1, 2, "Name,Type,Size,Date"},
                 {0, 4, "Name,Size,Type,Date"}, {-1, 2, "Name,Size,Type,Date"}, {2, 2, "Name,Size,Type,Date"},
                 {4, 0, "Name,Size,Type,Date"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.To);
        Header->MoveColumn(c.From, c.To);
        EXPECT_EQ(Order(), c.Order);
        // The background column stays the first child whatever the columns do.
        EXPECT_EQ(Header->BackgroundColumn()->Index(), 0) << "the internal columns stay";
        RestoreOrder();
    }
}

TEST_F(HeaderTest, EachHeaderKeepsItsOwnSortColumnWhateverTheHeadersAreCalled) {
    TvxHeader* other = AddHeader(Form.get(), 0, 30, 400);
    for (const char* text : {"A", "B"})
        other->AddColumn(text, 80);
    EXPECT_EQ(other->GroupName(), Header->GroupName()) << "both unnamed";
    // Paints once so the new header's columns get their styles before being clicked.
    Paint();
    ClickColumn(1);
    ClickAt(CentreOf(other->GetHeaderColumn(0)));
    EXPECT_TRUE(Column(1)->IsSelected()) << "a click in the other header leaves this one's";
    EXPECT_TRUE(other->GetHeaderColumn(0)->IsSelected());
    Header->SetName("Files");
    // Naming the header changes the column group name to the prefix shown plus the header's name.
    EXPECT_EQ(Column(0)->GroupName(), "hig_Files");
}

TEST_F(HeaderTest, InternalColumnsAreFreedOnlyByTheirHeader) {
    // Release on either internal column throws EComponentError and leaves the header unchanged.
    EXPECT_THROW(Header->FillerColumn()->Release(), EComponentError);
    EXPECT_THROW(Header->BackgroundColumn()->Release(), EComponentError);
    EXPECT_EQ(Header->Count(), 4);
    Header->ClearColumns();
    EXPECT_EQ(Header->Count(), 0);
    EXPECT_NE(Header->FillerColumn(), nullptr);
    // After ClearColumns the filler spans the whole 400-pixel header.
    EXPECT_FLOAT_EQ(Header->FillerColumn()->Width(), 400);
    // A plain delete cannot be refused: the header goes on without the column.
    delete Header->FillerColumn();
    // Deleting the filler directly leaves the header without one, yet adding a column and painting
    // still work.
    EXPECT_EQ(Header->FillerColumn(), nullptr);
    Header->AddColumn("After", 50);
    EXPECT_EQ(Header->Count(), 1);
    Paint();
}
