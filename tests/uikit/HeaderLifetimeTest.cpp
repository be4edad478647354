// A column or the header released from its own events (run under AddressSanitizer in the
// sanitizer build): the deferred release frees it once the event is over, and the form goes on.

#include "HeaderTestSupport.h"

#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Menus.h"

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// The user inputs a case can trigger its handler with.
enum class Act { Click, Drag, Menu, Resize };

struct HeaderLifetimeTest : HeaderFixture {
    // Click hits column 1. Drag moves column 0's centre 100 to the right. Menu right-clicks at x
    // 120, inside column 1's 80..160, and picks menu item 1. Resize grabs x 79, just left of the
    // 80 boundary, and drags it to 120. A failed menu assertion returns only from `Do`.
    void Do(Act act) {
        switch (act) {
        case Act::Click:
            ClickColumn(1);
            break;
        case Act::Drag:
            Drag(CentreOf(Column(0)), {CentreOf(Column(0)).X + 100, 12});
            break;
        case Act::Menu:
            RightClickAt({120, 12});
            ASSERT_TRUE(Header->ColumnMenu()->IsOpen());
            DispatchMenuClick(Header->ColumnMenu()->Items(1));
            break;
        case Act::Resize:
            Drag({79, 12}, {120, 12});
            break;
        }
    }
    // Mouse input all over the header's place, as a user would go on.
    void Wander() {
        // Eleven stops from x 5 to 394, each doing a move, click, right-click and a short drag, so
        // that any dangling pointer left by the release is touched.
        for (float x = 5; x < 400; x += 37) {
            Move(x, 12);
            ClickAt({x, 12});
            RightClickAt({x, 12});
            Drag({x, 12}, {x + 30, 12});
        }
        Paint();
    }
};

} // namespace

// Each case builds a header of four 80-wide columns, installs one handler that releases from
// inside the event, acts, and checks that the header survives the event. After freeing released
// objects, only the header cases lose the header, and a column case loses exactly one column. The
// column cases then clear their handlers so wandering releases nothing more. The header is deleted
// at the end of each case, so every case starts fresh.
TEST_F(HeaderLifetimeTest, AColumnOrTheHeaderReleasedFromItsOwnEventIsFreedAfterIt) {
    const struct {
        const char* Name;
        Act Action;
        bool FreesHeader;
        std::function<void(TvxHeader*, TvxHeaderColumn*)> Install; // releases from the event
    } cases[] = {
        {"OnColumnSort, the column", Act::Click, false,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnSort = [](TvxHeader*, TvxHeaderColumn* c) { c->Release(); };
         }},
        {"OnColumnSort, the header", Act::Click, true,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnSort = [](TvxHeader* x, TvxHeaderColumn*) { x->Release(); };
         }},
        {"OnClick of the column, the column", Act::Click, false,
         [](TvxHeader*, TvxHeaderColumn* c) { c->OnClick = [c](TFmxObject*) { c->Release(); }; }},
        {"OnColumnDrag, the dragged column", Act::Drag, false,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnDrag = [](TvxHeader* x, int, int to) { x->GetHeaderColumn(to)->Release(); };
         }},
        {"OnColumnDrag, the header", Act::Drag, true,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnDrag = [](TvxHeader* x, int, int) { x->Release(); };
         }},
        {"OnColumnVisibility from the menu, the header", Act::Menu, true,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnVisibility = [](TvxHeader* x, TvxHeaderColumn*) { x->Release(); };
         }},
        {"OnColumnOptions from the menu, the column", Act::Menu, false,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnOptions = [](TvxHeader*, TvxHeaderColumn* c) { c->Release(); };
         }},
        {"OnColumnResize, the column", Act::Resize, false,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnResize = [](TvxHeader*, TvxHeaderColumn* c) { c->Release(); };
         }},
        {"OnColumnTrack at the end, the header", Act::Resize, true,
         [](TvxHeader* h, TvxHeaderColumn*) {
             h->OnColumnTrack = [](TvxHeader* x, TvxHeaderColumn*, float&, TvxHeaderColumnTrackState s,
                                   bool&) {
                 if (s == TvxHeaderColumnTrackState::ctsTrackEnd) x->Release();
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!Header) {
            Header = AddHeader(Form.get(), 0, 0, 400);
            for (const char* text : {"Name", "Size", "Type", "Date"})
                Header->AddColumn(text, 80);
            Paint();
        }
        // Column 1 is the column the click and menu reach, and it is the one the `OnClick` case
        // binds.
        c.Install(Header, Column(1));
        // Watches whether the header object still exists, without keeping it alive.
        TObjectGuard header(Header);
        const int count = Header->Count();
        Do(c.Action);
        ASSERT_TRUE(header.Alive()) << "freed only after the event";
        // Frees what was released during the event; before this call the header must still be
        // alive.
        TFmxObject::FreeReleasedObjects();
        EXPECT_EQ(header.Alive(), !c.FreesHeader);
        if (c.FreesHeader) {
            Header = nullptr;
        } else {
            EXPECT_EQ(Header->Count(), count - 1);
            EXPECT_EQ(Header->EmptyColumn(), nullptr);
            Header->OnColumnSort = nullptr;
            Header->OnColumnDrag = nullptr;
            Header->OnColumnOptions = nullptr;
            Header->OnColumnResize = nullptr;
        }
        Wander();
        if (Header) {
            delete Header;
            Header = nullptr;
        }
    }
}
