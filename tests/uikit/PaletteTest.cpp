/*
 * Checks the palette section of the style book that the fixture loads. Each base colour is a
 * TLayout under "colors", which itself sits under "_vx.resources", and holds brush children styled
 * "light" and "dark". BaseColors fixes the exact values of the main colours, while OtherBaseColors
 * only requires both brushes to be opaque. The tests then read colours through
 * TvxStyleResource::GetColor and through TvxStyleResource objects that stay alive, switching the
 * interface colour to show that plain lookups, held resources and redirected state colours all
 * follow it. Single plain brushes such as red give the same colour in both looks.
 */
#include "uikit/VX.StyleBook.FMX.h"

#include "StyleBookTestSupport.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// Passed to LoadStyleBook in SetUp, so Book is filled from the palette section only.
constexpr TvxStyleBookSection PaletteSection[] = {TvxStyleBookSection::Palette};

// One base colour: its resource name and the brush colour it must have in the light look and in
// the dark look.
struct TBaseColor {
    const char* Name;
    TAlphaColor Light, Dark;
};

// The palette's base colours with given values, as RGB: the look the program must have.
const TBaseColor BaseColors[] = {
    {"vx.window.bk0.clr", 0xFFF9F9F9, 0xFF202020},
    {"vx.window.bk1.clr", 0xFFF9F9F9, 0xFF2C2C2C},
    {"vx.window.bk2.clr", 0xFFF0F0F0, 0xFF363636},
    {"vx.window.bk3.clr", 0xFFD0D0D0, 0xFF484848},
    {"vx.window.text.clr", 0xFF2A2A2A, 0xFFB9B9B9},
    {"vx.window.text.semibold.clr", TAlphaColors::Black, 0xFFF0F0F0},
    {"vx.window.border.clr", 0xFF646464, TAlphaColors::Black},
    {"vx.border.clr", 0xFFAAAAAA, TAlphaColors::Black},
    {"vx.border.bl.clr", 0xFFD4D4D4, 0xFF101010},
    {"vx.button.bk.clr", 0xFFE1E1E1, 0xFF2C2C2C},
    {"vx.highlight.clr", 0xFF529AEF, 0xFF3A6DCE},
    {"vx.highlight.hot.clr", 0xFF62AAFF, 0xFF4B8CE9},
    {"vx.highlight.text.clr", 0xFFF9F9F9, 0xFFF9F9F9},
    {"vx.highlight.text.inactive.clr", 0xFF2A2A2A, 0xFFC2C2C2},
    {"vx.highlight.inactive.clr", 0xFFCECECE, 0xFF626262},
    {"vx.highlight.inactive.hot.clr", TAlphaColors::Gainsboro, 0xFF707070},
    {"vx.highlight.2.clr", 0xFFCCE4F7, 0xFF395792},
    {"vx.highlight.2.hot.clr", 0xFFE5F1FB, 0xFF436AA2},
    {"vx.highlight.2.text.clr", 0xFF2A2A2A, 0xFFB9B9B9},
    {"vx.headercolumn.stroke.clr", 0xFFD0D0D0, TAlphaColors::Black},
};

// Base colours that must exist with both looks; their values are the book's own choice.
const char* const OtherBaseColors[] = {
    "vx.scrollbar.thumb.fill.clr",
    "vx.window.text.hyperlink.clr",
    "vx.window.text.hyperlink.semibold.clr",
    "vx.window.caret.clr",
    "vx.splitterbar.clr",
    "vx.hsplitterbarclosed.clr",
    "vx.vsplitterbarclosed.clr",
    "vx.toolbar.clr",
    "vx.toolbar.mini.fill.clr",
    "vx.toolbar.mini2.fill.clr",
    "vx.tabbar.1.fill.clr",
    "vx.tabbar.2.fill.clr",
    "vx.tabbardivider.fill.clr",
    "vx.tabbardivider.stroke.clr",
    "vx.selectorline.clr",
    "vx.border.tl.clr",
    "vx.divider.menu.clr",
    "vx.divider.button.leading.clr",
    "vx.divider.button.trailing.clr",
    "vx.divider.button.mini.leading.clr",
    "vx.divider.button.mini.trailing.clr",
    "vx.group.outer.clr",
    "vx.group.inner.clr",
    "vx.bevel.leading.clr",
    "vx.bevel.trailing.clr",
    "vx.gutter.fill.clr",
    "vx.gutter.fill.vert.clr",
    "vx.gutter.stroke.clr",
    "vx.gutter.stroke.vert.clr",
    "vx.gutter.progress.inactive.clr",
    "vx.gutter.progress.highlight.clr",
    "vx.button.player.fill.clr",
    "vx.button.player.border.clr",
    "vx.button.thumb.fill.clr",
    "vx.menugutter.fill.clr",
    "vx.menuview.fill.clr",
    "vx.menuview.stroke.clr",
    "vx.menuitem.fill.clr",
    "vx.spindial.fill.clr",
    "vx.spindial.fill.arc.clr",
    "vx.spindial.border.outer.clr",
    "vx.spindial.border.inner.clr",
    "vx.cancel.button.circle.norm.clr",
    "vx.cancel.button.circle.hot.clr",
    "vx.cancel.button.x.norm.clr",
    "vx.cancel.button.x.hot.clr",
};

// Linear search of BaseColors; an unknown name throws, so a misspelt Expected entry in a case
// table fails the test instead of being compared with an arbitrary colour.
const TBaseColor& BaseColor(const std::string& name) {
    for (const TBaseColor& c : BaseColors)
        if (name == c.Name) return c;
    throw std::runtime_error("no base colour " + name);
}

// The child with this style name, found under its parent as the colour lookup does.
TFmxObject* ChildStyled(TFmxObject* parent, const std::string& styleName) {
    // Only direct children are searched and the first match wins; returns nullptr when no child
    // carries the name.
    for (TFmxObject* child : parent->Children())
        if (child->StyleName() == styleName) return child;
    return nullptr;
}

// Returns 0 for a null object and for one that is not a TBrushObject, so a missing "light" or
// "dark" child fails the comparison with any opaque expected colour.
TAlphaColor BrushColorOf(TFmxObject* object) {
    auto* brush = dynamic_cast<TBrushObject*>(object);
    return brush ? brush->Brush()->Color() : 0;
}

struct PaletteFixture : ::testing::Test {
    void SetUp() override {
        // The toolkit and the style resource object are initialised before the book is loaded from
        // its section.
        InitializeToolkit();
        InitializeStyleResourceObject();
        LoadStyleBook(Book, PaletteSection);
    }
    // Switches back to the light look, so a test that ended in dark does not pass that look on to
    // the next test.
    void TearDown() override { SwitchTo(TvxInterfaceColorType::icLight); }
    TStyleBook Book{nullptr};
};

} // namespace

TEST_F(PaletteFixture, BaseColoursHoldTheirLightAndDarkBrushesUnderTheResources) {
    // The "colors" layout must exist and hang directly under the "_vx.resources" root.
    TFmxObject* colors = TStyleResourcePool::Find("colors");
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->Parent(), TStyleResourcePool::Find("_vx.resources"));
    for (const TBaseColor& c : BaseColors) {
        SCOPED_TRACE(c.Name);
        // Each base colour must be found in the pool by its name as a TLayout directly under
        // "colors"; its light and dark brushes must match the table exactly.
        auto* layout = dynamic_cast<TLayout*>(TStyleResourcePool::Find(c.Name));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->Parent(), colors);
        EXPECT_EQ(BrushColorOf(ChildStyled(layout, "light")), c.Light);
        EXPECT_EQ(BrushColorOf(ChildStyled(layout, "dark")), c.Dark);
    }
}

TEST_F(PaletteFixture, EveryOtherBaseColourHasOpaqueLightAndDarkValues) {
    for (const char* name : OtherBaseColors) {
        SCOPED_TRACE(name);
        auto* layout = dynamic_cast<TLayout*>(TStyleResourcePool::Find(name));
        ASSERT_TRUE(layout);
        // Only the top byte, the alpha, is checked: the book may pick any colour but must make it
        // fully opaque in both looks, and a missing brush reads 0 and fails.
        for (const char* look : {"light", "dark"})
            EXPECT_EQ(AlphaOf(BrushColorOf(ChildStyled(layout, look))), 0xFF) << look;
    }
}

TEST_F(PaletteFixture, PlainBrushesAreSingleBrushObjects) {
    // "vx.empty.clr" must be a single brush object whose brush kind is None, not a layout with
    // light and dark children.
    auto* empty = dynamic_cast<TBrushObject*>(TStyleResourcePool::Find("vx.empty.clr"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Brush()->Kind(), TBrushKind::None);
    EXPECT_EQ(BrushColorOf(TStyleResourcePool::Find("vx.white.clr")), TAlphaColors::White);
    EXPECT_EQ(BrushColorOf(TStyleResourcePool::Find("vx.red.clr")), TAlphaColors::Red);
    // Called with an empty state; the single red brush gives red before and after the switch to
    // dark, as it has no per-look children.
    EXPECT_EQ(TvxStyleResource::GetColor("vx.red.clr", ""), TAlphaColors::Red); // the same in both looks
    SetInterfaceColor(TvxInterfaceColorType::icDark);
    EXPECT_EQ(TvxStyleResource::GetColor("vx.red.clr", ""), TAlphaColors::Red);
}

TEST_F(PaletteFixture, ColourLookupGivesEachBaseColourForTheInterfaceColour) {
    // Dark, then light, then dark again: the lookup must follow the switch in both directions, not
    // only away from the starting look.
    for (TvxInterfaceColorType look :
         {TvxInterfaceColorType::icDark, TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark}) {
        SetInterfaceColor(look);
        for (const TBaseColor& c : BaseColors)
            EXPECT_EQ(TvxStyleResource::GetColor(c.Name, ""),
                      look == TvxInterfaceColorType::icDark ? c.Dark : c.Light)
                << c.Name << (look == TvxInterfaceColorType::icDark ? " dark" : " light");
    }
}

TEST_F(PaletteFixture, HeldResourcesRecolourInOnePassWhenTheColourChanges) {
    // Each resource is created and given its lookup while the look is light; after each SwitchTo
    // it must report the new look's value without its lookup being set again.
    std::vector<std::unique_ptr<TvxStyleResource>> held;
    for (const TBaseColor& c : BaseColors) {
        held.push_back(std::make_unique<TvxStyleResource>());
        held.back()->SetStyleLookup(c.Name);
        EXPECT_EQ(held.back()->Color(), c.Light) << c.Name;
    }
    SwitchTo(TvxInterfaceColorType::icDark);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i]->Color(), BaseColors[i].Dark) << BaseColors[i].Name;
    SwitchTo(TvxInterfaceColorType::icLight);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i]->Color(), BaseColors[i].Light) << BaseColors[i].Name;
}

// Each case names a state resource, a state and the base colour the lookup must end on. States
// without an entry of their own end like "normal": on the button fill, "focused" and "pressed"
// give vx.button.bk.clr.
TEST_F(PaletteFixture, StateColoursRedirectEachStateAndFallBackTowardsNormal) {
    struct TCase {
        const char* Resource;
        const char* State;
        const char* Expected; // the base colour the state ends on
    };
    const TCase cases[] = {
        {"vx.button.fill.clr", "normal", "vx.button.bk.clr"},
        {"vx.button.fill.clr", "hot", "vx.highlight.2.hot.clr"},
        {"vx.button.fill.clr", "hotdown", "vx.highlight.2.hot.clr"},
        {"vx.button.fill.clr", "hotselected", "vx.highlight.2.clr"},
        {"vx.button.fill.clr", "selected", "vx.highlight.2.clr"},
        {"vx.button.fill.clr", "focused", "vx.button.bk.clr"},
        {"vx.button.fill.clr", "pressed", "vx.button.bk.clr"},
        {"vx.button.stroke.clr", "normal", "vx.window.border.clr"},
        {"vx.button.stroke.clr", "hot", "vx.highlight.hot.clr"},
        {"vx.button.stroke.clr", "hotdown", "vx.highlight.hot.clr"},
        {"vx.button.stroke.clr", "selected", "vx.highlight.clr"},
        {"vx.button.stroke.clr", "focused", "vx.highlight.clr"},
        {"vx.button.text.clr", "normal", "vx.window.text.clr"},
        {"vx.button.text.clr", "hot", "vx.highlight.2.text.clr"},
        {"vx.button.text.clr", "selected", "vx.highlight.2.text.clr"},
        {"vx.button.text.clr", "focused", "vx.window.text.clr"},
        {"vx.edit.stroke.clr", "normal", "vx.window.border.clr"},
        {"vx.edit.stroke.clr", "hot", "vx.window.border.clr"},
        {"vx.edit.stroke.clr", "hotselected", "vx.window.border.clr"},
        {"vx.edit.stroke.clr", "focused", "vx.highlight.clr"},
        {"vx.tabbarbutton.3.fill.clr", "normal", "vx.window.bk1.clr"},
        {"vx.tabbarbutton.3.fill.clr", "hot", "vx.window.bk1.clr"},
        {"vx.tabbarbutton.3.fill.clr", "hotdown", "vx.window.bk1.clr"},
        {"vx.tabbarbutton.3.fill.clr", "selected", "vx.highlight.inactive.clr"},
        {"vx.tabbarbutton.3.fill.clr", "hotselected", "vx.highlight.inactive.hot.clr"},
        {"vx.toolbutton.text.clr", "normal", "vx.window.text.clr"},
        {"vx.toolbutton.text.clr", "hot", "vx.highlight.2.text.clr"},
        {"vx.toolbutton.text.clr", "hotselected", "vx.highlight.2.text.clr"},
        {"vx.toolbutton.text.clr", "selected", "vx.highlight.2.text.clr"},
    };
    // The redirections hold what they resolved: the colour message makes them look again.
    for (TvxInterfaceColorType look :
         {TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark, TvxInterfaceColorType::icLight}) {
        // Switching the look before each pass makes the redirections resolve again; the second
        // light pass fails if a dark value was kept.
        SwitchTo(look);
        for (const TCase& c : cases) {
            // The expected value is looked up by name in BaseColors, so the table names only base
            // colours and an unlisted name throws.
            const TBaseColor& expected = BaseColor(c.Expected);
            EXPECT_EQ(TvxStyleResource::GetColor(c.Resource, c.State),
                      look == TvxInterfaceColorType::icDark ? expected.Dark : expected.Light)
                << c.Resource << " " << c.State
                << (look == TvxInterfaceColorType::icDark ? " dark" : " light");
        }
    }
}
