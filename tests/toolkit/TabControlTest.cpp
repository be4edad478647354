/*
 * Tests the tab control against a three-page layout loaded into a form. SetUp registers two named
 * click handlers before loading the layout, so the layout's OnClick names resolve, and each
 * handler appends a word to Clicks. SetUp then finds the control by its component name. Tests
 * reach pages through Page(), which looks them up by name on the form. The tests check which page
 * is shown, how index changes are limited and reported, and how tab headers select their pages.
 */
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.TabControl.h"

#include <gtest/gtest.h>

using namespace tk;

namespace {

const char* const PagesLayout = R"(object F: TForm
  ClientWidth = 300
  ClientHeight = 200
  object Tabs: TTabControl
    Align = Client
    TabPosition = None
    TabIndex = 1
    object Page_Export: TTabItem
      Text = 'Export'
      object Button_Export: TButton
        Default = True
        OnClick = ExportClick
      end
    end
    object Page_Import: TTabItem
      Text = 'Import'
      object Button_Import: TButton
        Default = True
        OnClick = ImportClick
      end
    end
    object Page_Progress: TTabItem
      Text = 'Progress'
    end
  end
end
)";

struct TabFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        Form->EventHandlers().Register("ExportClick",
                                       TNotifyEvent([this](TFmxObject*) { Clicks.push_back("export"); }));
        Form->EventHandlers().Register("ImportClick",
                                       TNotifyEvent([this](TFmxObject*) { Clicks.push_back("import"); }));
        Form->LoadLayout(PagesLayout);
        // dynamic_cast yields null when the name is missing or names another class, and the ASSERT
        // then ends SetUp before any test body runs.
        Tabs = dynamic_cast<TTabControl*>(Form->FindComponent("Tabs"));
        ASSERT_TRUE(Tabs);
    }
    // Yields null for a name that is not a TTabItem, so callers that dereference the result depend
    // on the layout's exact page names.
    TTabItem* Page(const char* name) { return dynamic_cast<TTabItem*>(Form->FindComponent(name)); }
    // The form has no owner and is destroyed with the fixture, together with the components it
    // owns.
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TTabControl* Tabs = nullptr;
    std::vector<std::string> Clicks;
};

} // namespace

TEST_F(TabFixture, OnlyTheCurrentPageShowsAndOthersAreHiddenNotDisabled) {
    EXPECT_EQ(Tabs->TabCount(), 3);
    EXPECT_EQ(Tabs->TabIndex(), 1); // from the layout, read before the pages
    EXPECT_EQ(Tabs->ActiveTab(), Page("Page_Import"));
    for (const char* name : {"Page_Export", "Page_Import", "Page_Progress"}) {
        const bool current = std::string(name) == "Page_Import";
        EXPECT_EQ(Page(name)->Visible(), current) << name;
        EXPECT_EQ(Page(name)->IsSelected(), current) << name;
        // Pages that are not current are only hidden, so their enabled state still reads true.
        EXPECT_TRUE(Page(name)->AbsoluteEnabled()) << name;
        // No tabs shown: each page takes the whole control.
        EXPECT_EQ(Page(name)->BoundsRect(), TRectF(0, 0, 300, 200)) << name;
    }
    uint16_t key = vk::Return;
    char32_t ch = 0;
    Form->KeyDown(key, ch, 0); // only the current page's default button answers
    // Switching to page 0 makes the export page current, so the second Return reaches its default
    // button and Clicks ends as "import" then "export".
    Tabs->SetTabIndex(0);
    key = vk::Return;
    Form->KeyDown(key, ch, 0);
    EXPECT_EQ(Clicks, (std::vector<std::string>{"import", "export"}));
}

TEST_F(TabFixture, IndexChangesFireOnChangeAndStayInRange) {
    int changes = 0;
    Tabs->OnChange = [&](TFmxObject*) { ++changes; };
    // Only this call changes the index. Repeating 2 is no change, and 7 and -1 lie outside 0..2
    // and are ignored, so OnChange counts one.
    Tabs->SetTabIndex(2);
    Tabs->SetTabIndex(2);
    Tabs->SetTabIndex(7);
    Tabs->SetTabIndex(-1);
    EXPECT_EQ(Tabs->TabIndex(), 2);
    EXPECT_EQ(changes, 1);
    // Deleting the current page at index 2 leaves two pages, and the index moves to 1, the last
    // remaining page.
    delete Page("Page_Progress"); // the current page goes: the last one left becomes current
    EXPECT_EQ(Tabs->TabCount(), 2);
    EXPECT_EQ(Tabs->TabIndex(), 1);
    EXPECT_TRUE(Page("Page_Import")->Visible());
    auto* extra = new TTabItem(Form.get());
    // A page parented to the control is appended at index 2 and starts hidden because it is not
    // current.
    extra->SetParent(Tabs);
    EXPECT_FALSE(extra->Visible());
    EXPECT_EQ(Tabs->Tabs(2), extra);
    EXPECT_EQ(dynamic_cast<IItemsContainer*>(Tabs)->GetItem(2), extra);
}

TEST_F(TabFixture, TabHeadersSelectTheirPageAndShowTheSelection) {
    // With headers on top, each page starts 24 pixels down and keeps the rest of the 300 by 200
    // client area.
    Tabs->SetTabPosition(TTabPosition::Top);
    EXPECT_EQ(Page("Page_Export")->BoundsRect(), TRectF(0, 24, 300, 200));
    TTextControl* exportTab = Tabs->TabHeader(0);
    ASSERT_TRUE(exportTab);
    EXPECT_EQ(exportTab->Text(), "Export");
    EXPECT_GT(exportTab->Width(), 30);
    TBitmap shot;
    Form->PaintTo(shot);
    // Maps a point inside the first header to form coordinates. The mouse events and the pixel
    // samples both use it.
    const TPointF inExport = exportTab->LocalToAbsolute({10, 12});
    EXPECT_EQ(shot.Pixel(int(inExport.X), 4), 0xFFF0F0F0u); // not selected
    // Pressing and releasing over the header selects its page. The pixel near the top of the
    // header then changes from the unselected colour to the selected one.
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, inExport.X, inExport.Y);
    Form->MouseUp(TMouseButton::mbLeft, ssLeft, inExport.X, inExport.Y);
    EXPECT_EQ(Tabs->TabIndex(), 0);
    Form->PaintTo(shot);
    EXPECT_EQ(shot.Pixel(int(inExport.X), 4), 0xFFFFFFFFu); // selected
    // The header's text follows the page's text.
    Page("Page_Export")->SetText("Out");
    EXPECT_EQ(Tabs->TabHeader(0)->Text(), "Out");
}
