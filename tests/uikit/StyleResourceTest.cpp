/*
 * Tests how a style resource resolves its lookup to an item of the style resource pool. It goes
 * through state fall-backs, light and dark colour layouts, and redirection objects. The tests also
 * cover when the cached item is dropped and looked up again. The helper functions compose
 * style-book text nested under "_vx.resources"/"colors". StyleResourceTest initializes the toolkit
 * and the interface colour and resource object modules, owns the loaded book and counts
 * colour-changed messages. SelectorTest adds a form with a styled control whose pending style
 * lookup shows whether a colour change reached it.
 */
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Styles.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

// ---- style-book text of the tests: everything sits in "_vx.resources"/"colors"

std::string BrushObject(const std::string& styleName, const std::string& color) {
    // Every brush shares the component name "b" and is told apart only by its style name. The
    // colour text goes in unchanged, so callers write it in the style notation, such as xFF123456.
    return "object b: TBrushObject\n  StyleName = '" + styleName + "'\n  Brush.Color = " + color + "\nend\n";
}

std::string Redirection(const std::string& name, const std::string& styleLookup) {
    // The name given here is the component name, not a style name;
    // RedirectionTakesItsNameAsStyleNameAndState shows the object uses it as both style name and
    // state.
    return "object " + name + ": TvxStyleResourceObject\n  StyleLookup = '" + styleLookup + "'\nend\n";
}

std::string Layout(const std::string& styleName, const std::string& children) {
    // Children are pasted in whole, so each must end with its own "end\n" line, as every helper
    // here does.
    return "object l: TLayout\n  StyleName = '" + styleName + "'\n" + children + "end\n";
}

// A colour layout with a dark and a light brush.
std::string ColorLayout(const std::string& styleName, const std::string& dark, const std::string& light) {
    return Layout(styleName, BrushObject("dark", dark) + BrushObject("light", light));
}

std::string Resources(const std::string& colors) {
    // Items nested in this wrapper are still found by style name alone through
    // TStyleResourcePool::Find, as the tests below do.
    return "object resources: TLayout\n  StyleName = '_vx.resources'\n" + Layout("colors", colors) + "end\n";
}

// These match the dark and light brushes of the base and hot colour layouts in ButtonFillBook.
constexpr tk::TAlphaColor DarkNormal = 0xFF202020, LightNormal = 0xFFF0F0F0;
constexpr tk::TAlphaColor DarkHot = 0xFF303030, LightHot = 0xFFE0E0E0;

// The arrangement of the program's book: a state layout whose state children redirect to colour layouts.
std::string ButtonFillBook() {
    // The state layout has only normal and hot children, so every other state must fall back to
    // one of them. vx.plain.clr is a single brush with no state or colour level.
    return Resources(Layout("vx.button.fill.clr",
                            Redirection("normal", "vx.base.clr") + Redirection("hot", "vx.hot.clr")) +
                     ColorLayout("vx.base.clr", "xFF202020", "xFFF0F0F0") +
                     ColorLayout("vx.hot.clr", "xFF303030", "xFFE0E0E0") +
                     BrushObject("vx.plain.clr", "xFF123456"));
}

class StyleResourceTest : public testing::Test {
  protected:
    void SetUp() override {
        // Each test starts from freshly initialized modules. The subscription counts every
        // colour-changed message, so tests can tell whether one was sent.
        tk::InitializeToolkit();
        InitializeInterfaceColor();
        InitializeStyleResourceObject();
        FColorMessageId =
            tk::TMessageManager::DefaultManager().SubscribeToMessage<TvxInterfaceColorChangedMessage>(
                [this](const void*, TvxInterfaceColorChangedMessage&) { ++ColorMessages; });
    }
    void TearDown() override {
        tk::TMessageManager::DefaultManager().Unsubscribe<TvxInterfaceColorChangedMessage>(FColorMessageId);
        // The book is freed before the interface colour module is finalized.
        Book.reset();
        FinalizeInterfaceColor();
    }
    void Load(const std::string& text) {
        // The book is made on first use and reloaded from the new text on later calls.
        if (!Book) Book = std::make_unique<tk::TStyleBook>(nullptr);
        Book->LoadFromText(text);
    }
    // As the program's main window does it.
    static void SwitchColor(TvxInterfaceColorType color) {
        // Setting the colour alone sends no message, so the broadcast is what makes cached items
        // drop.
        SetInterfaceColor(color);
        BroadcastInterfaceColorChanged();
    }

    std::unique_ptr<tk::TStyleBook> Book;
    int ColorMessages = 0;

  private:
    int FColorMessageId = 0;
};

// ---- state fall-backs

struct StateCase {
    std::vector<std::string> Children;
    std::string Requested;
    std::string Expected; // style name of the child found; empty: the layout itself
};

class StateFallbackTest : public StyleResourceTest, public testing::WithParamInterface<StateCase> {};

TEST_P(StateFallbackTest, FindsTheNearestStateChildOrTheLayout) {
    const StateCase& c = GetParam();
    std::string children;
    for (const std::string& name : c.Children)
        children += BrushObject(name, "xFF000001");
    Load(Resources(Layout("vx.case.clr", children)));
    tk::TFmxObject* layout = tk::TStyleResourcePool::Find("vx.case.clr");
    ASSERT_TRUE(layout);
    tk::TFmxObject* found = TvxStyleResource::FindResourceForState("vx.case.clr", c.Requested);
    ASSERT_TRUE(found);
    if (c.Expected.empty()) {
        EXPECT_EQ(found, layout);
    } else {
        EXPECT_EQ(found->Parent(), layout);
        EXPECT_EQ(found->StyleName(), c.Expected);
    }
}

// Trace for children hot, selected, normal asked for "hotselected": the chain is hotselected,
// selected, hot, normal, and selected is the first one present. For pressed asked for "hotdown",
// nothing in the chain exists, so the layout itself comes back. Selected never falls back to hot.
INSTANTIATE_TEST_SUITE_P(
    Table, StateFallbackTest,
    testing::Values(StateCase{{"hot", "normal"}, "hotdown", "hot"},
                    StateCase{{"normal"}, "hotdown", "normal"}, StateCase{{"pressed"}, "hotdown", ""},
                    StateCase{{}, "hot", ""},
                    StateCase{{"hot", "selected", "normal"}, "hotselected", "selected"},
                    StateCase{{"hot", "normal"}, "hotselected", "hot"},
                    StateCase{{"hotselected", "selected"}, "hotselected", "hotselected"},
                    StateCase{{"hot", "normal"}, "selected", "normal"},
                    StateCase{{"focused", "normal"}, "focused", "focused"},
                    StateCase{{"hot", "normal"}, "normal", "normal"},
                    StateCase{{"pressed", "normal"}, "pressed", "pressed"},
                    StateCase{{"normal"}, "pressed", "normal"},
                    StateCase{{"Hot", "normal"}, "hot", "normal"}, // state names match case-sensitively
                    StateCase{{"hot", "normal"}, "", ""}));        // no state asked: no state level

TEST(StyleStateTest, FallbacksAndNames) {
    EXPECT_EQ(StyleStateFallbacks("hotselected"),
              (std::vector<std::string>{"hotselected", "selected", "hot", "normal"}));
    // A state with no fall-back gives a one-element list holding only itself.
    EXPECT_EQ(StyleStateFallbacks("normal"), std::vector<std::string>{"normal"});
    EXPECT_EQ(StyleStateName(TvxStyleState::HotDown), "hotdown");
    EXPECT_EQ(StyleStateName(TvxStyleState::Focused), "focused");
}

TEST_F(StyleResourceTest, MissingNamesAndItemsThatAreNoLayoutEndTheSearch) {
    Load(Resources(BrushObject("vx.plain.clr", "xFF123456")));
    // Empty and unknown names give null. An item that is not a layout ends the search and is
    // returned whatever the state, and GetColor reads its brush.
    EXPECT_EQ(TvxStyleResource::FindResourceForState("", "hot"), nullptr);
    EXPECT_EQ(TvxStyleResource::FindResourceForState("vx.nothing.clr", "hot"), nullptr);
    EXPECT_EQ(TvxStyleResource::FindResourceForState("vx.plain.clr", "hot"),
              tk::TStyleResourcePool::Find("vx.plain.clr"));
    EXPECT_EQ(TvxStyleResource::GetColor("vx.plain.clr", TvxStyleState::Hot), 0xFF123456u);
}

// ---- colour layouts

struct ColorLayoutCase {
    TvxInterfaceColorType Color;
    std::vector<std::string> Children; // brushes: "dark" xFF000002, "light" xFF000003
    tk::TAlphaColor Expected;
};

class ColorLayoutTest : public StyleResourceTest, public testing::WithParamInterface<ColorLayoutCase> {};

TEST_P(ColorLayoutTest, TheChildOfTheInterfaceColorElseTheLayout) {
    const ColorLayoutCase& c = GetParam();
    std::string children;
    for (const std::string& name : c.Children)
        children += BrushObject(name, name == "dark" ? "xFF000002" : "xFF000003");
    Load(Resources(Layout("vx.case.clr", children)));
    // The colour is set before the resource exists and looks anything up, so no message is needed
    // for it to see the colour.
    SetInterfaceColor(c.Color);
    TvxStyleResource resource;
    resource.SetStyleLookup("vx.case.clr");
    EXPECT_EQ(resource.Color(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColorLayoutTest,
    testing::Values(ColorLayoutCase{TvxInterfaceColorType::icDark, {"dark", "light"}, 0xFF000002},
                    ColorLayoutCase{TvxInterfaceColorType::icLight, {"dark", "light"}, 0xFF000003},
                    ColorLayoutCase{TvxInterfaceColorType::icLight, {"light", "dark"}, 0xFF000003},
                    // no child of the colour: the layout itself, which is no colour item
                    ColorLayoutCase{TvxInterfaceColorType::icDark, {"light"}, 0},
                    ColorLayoutCase{TvxInterfaceColorType::icLight, {}, 0}));

TEST_F(StyleResourceTest, ColorSwitchReachesAResourceOnceTheMessageDropsItsItem) {
    Load(ButtonFillBook());
    TvxStyleResource resource;
    resource.SetStyleLookup("vx.base.clr");
    // This first read caches the light item. Setting the colour alone keeps it, and only the
    // broadcast clears the item, so the next read looks up again under dark.
    EXPECT_EQ(resource.Color(), LightNormal);
    SetInterfaceColor(TvxInterfaceColorType::icDark);
    EXPECT_EQ(resource.Color(), LightNormal); // still the item found before
    BroadcastInterfaceColorChanged();
    EXPECT_EQ(resource.StyleResourceItem(), nullptr);
    EXPECT_EQ(resource.Color(), DarkNormal);
}

TEST_F(StyleResourceTest, StateLayoutRedirectsToColorLayouts) {
    Load(ButtonFillBook());
    struct Case {
        TvxInterfaceColorType Color;
        std::string State;
        tk::TAlphaColor Expected;
    };
    // Trace of the dark hotselected case: with only normal and hot children, the chain
    // hotselected, selected, hot, normal stops at hot. Its redirection points at vx.hot.clr,
    // giving DarkHot. Hotdown likewise reaches hot, and selected reaches normal.
    const Case cases[] = {{TvxInterfaceColorType::icLight, "normal", LightNormal},
                          {TvxInterfaceColorType::icLight, "hot", LightHot},
                          {TvxInterfaceColorType::icLight, "hotdown", LightHot},
                          {TvxInterfaceColorType::icDark, "hotselected", DarkHot},
                          {TvxInterfaceColorType::icDark, "selected", DarkNormal},
                          {TvxInterfaceColorType::icDark, "", 0}}; // the state layout itself: no colour
    for (const Case& c : cases) {
        SCOPED_TRACE(c.State);
        SwitchColor(c.Color); // the redirections hold the items of the colour before
        TvxStyleResource resource;
        resource.SetStyleLookup("vx.button.fill.clr");
        resource.SetStyleState(c.State);
        EXPECT_EQ(resource.Color(), c.Expected);
        // The static GetColor takes the same route as a resource's Color.
        EXPECT_EQ(TvxStyleResource::GetColor("vx.button.fill.clr", c.State), c.Expected);
    }
}

TEST_F(StyleResourceTest, RedirectionTakesItsNameAsStyleNameAndState) {
    Load(ButtonFillBook());
    auto* hot = dynamic_cast<TvxStyleResourceObject*>(
        TvxStyleResource::FindChild(tk::TStyleResourcePool::Find("vx.button.fill.clr"), "hot"));
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->StyleName(), "hot");
    EXPECT_EQ(hot->StyleResource()->StyleState(), "hot");
    EXPECT_EQ(hot->StyleLookup(), "vx.hot.clr");
    EXPECT_EQ(tk::TStyleResourcePool::Find("hot"), nullptr); // found under its parent only

    TvxStyleResourceObject named(nullptr);
    // The style name is set before the component name, and the later name does not replace it.
    named.SetStyleName("kept");
    named.SetName("other");
    EXPECT_EQ(named.StyleName(), "kept");
    EXPECT_EQ(named.StyleResource()->StyleState(), "kept");
}

// ---- the colour state and the selector

TEST_F(StyleResourceTest, SettingTheColorDirectlyRenamesAndSetsTheAppearanceWithoutMessage) {
    // After SetUp the colour is light.
    EXPECT_EQ(ActiveColorName(), "light");
    SetInterfaceColor(TvxInterfaceColorType::icDark);
    EXPECT_EQ(GetInterfaceColor(), TvxInterfaceColorType::icDark);
    EXPECT_EQ(ActiveColorName(), "dark");
    EXPECT_EQ(GetInterfaceColorName(), "dark");
    EXPECT_EQ(TvxInterfaceColor::Appearance(), "NSAppearanceNameDarkAqua");
    EXPECT_TRUE(tk::PlatformAppearanceDark()) << "the file dialogs stay light beside the dark window";
    // Setting the colour directly sends no message.
    EXPECT_EQ(ColorMessages, 0);
    SetInterfaceColor(TvxInterfaceColorType::icLight);
    EXPECT_EQ(ActiveColorName(), "light");
    EXPECT_EQ(TvxInterfaceColor::Appearance(), "NSAppearanceNameAqua");
    EXPECT_FALSE(tk::PlatformAppearanceDark());
}

class SelectorTest : public StyleResourceTest {
  protected:
    void SetUp() override {
        StyleResourceTest::SetUp();
        Control = new tk::TStyledControl(Form.get());
        Control->SetParent(Form.get());
        // The control is styled once here, so a pending style lookup later can only come from a
        // colour change or a reapply.
        Control->ApplyStyleLookup();
        ASSERT_FALSE(Control->IsStyleLookupPending());
    }
    void TearDown() override {
        // The form and its controls are freed before the base tear-down frees the book and
        // finalizes the colour module.
        Form.reset();
        StyleResourceTest::TearDown();
    }
    std::unique_ptr<tk::TForm> Form{new tk::TForm(nullptr)};
    tk::TStyledControl* Control = nullptr;
};

TEST_F(SelectorTest, ChangeBroadcastsOnceAndRestylesTheForm) {
    auto* selector = new TvxInterfaceColorSelector(Form.get());
    selector->SetParent(Form.get());
    // Setting the value already active sends nothing and restyles nothing.
    selector->SetActiveColor(TvxInterfaceColorType::icLight); // the current value
    EXPECT_EQ(ColorMessages, 0);
    EXPECT_FALSE(Control->IsStyleLookupPending());

    // A real change sends exactly one message and marks the form's styled control for a new style
    // lookup.
    selector->SetActiveColor(TvxInterfaceColorType::icDark);
    EXPECT_EQ(ColorMessages, 1);
    EXPECT_EQ(selector->ActiveColor(), TvxInterfaceColorType::icDark);
    EXPECT_EQ(ActiveColorName(), "dark");
    EXPECT_TRUE(Control->IsStyleLookupPending());
}

TEST_F(SelectorTest, WhileLoadingTheColorChangesQuietly) {
    // Streaming the selector in from text sets the colour and appearance, but sends no message and
    // leaves the control's style alone.
    const auto read = tk::ReadObjects(
        "object Selector: TvxInterfaceColorSelector\n  ActiveColor = icDark\nend\n", Form.get(), Form.get());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(GetInterfaceColor(), TvxInterfaceColorType::icDark);
    EXPECT_EQ(TvxInterfaceColor::Appearance(), "NSAppearanceNameDarkAqua");
    EXPECT_EQ(ActiveColorName(), "dark");
    EXPECT_EQ(ColorMessages, 0);
    EXPECT_FALSE(Control->IsStyleLookupPending());
}

TEST_F(SelectorTest, ReapplyStylesLeavesTheRootAlone) {
    auto* inner = new tk::TStyledControl(Form.get());
    inner->SetParent(Control);
    inner->ApplyStyleLookup();
    // ReapplyStyles marks the descendants of the given control, but not the control itself.
    ReapplyStyles(Control);
    EXPECT_FALSE(Control->IsStyleLookupPending());
    EXPECT_TRUE(inner->IsStyleLookupPending());
}

// ---- the resource's item

TEST_F(StyleResourceTest, UnknownNameIsNotRetriedUntilTheLookupChanges) {
    Load(ButtonFillBook());
    TvxStyleResource resource;
    resource.SetStyleLookup("vx.late.clr");
    // A failed lookup is remembered: adding the name to the pool later does not help until the
    // lookup is changed and set back.
    EXPECT_EQ(resource.Color(), 0u);
    // The name enters the pool without a style-book change.
    tk::TStyleContainer container(nullptr);
    auto* late = new tk::TBrushObject(&container);
    late->SetParent(&container);
    late->Brush()->SetColor(0xFF445566);
    // The brush enters the pool once its style name is set as a child of a style container,
    // without any style-book change.
    late->SetStyleName("vx.late.clr");
    EXPECT_EQ(resource.Color(), 0u);
    resource.SetStyleLookup("vx.plain.clr");
    EXPECT_EQ(resource.Color(), 0xFF123456u);
    resource.SetStyleLookup("vx.late.clr");
    EXPECT_EQ(resource.Color(), 0xFF445566u);
}

TEST_F(StyleResourceTest, NewStyleBookGivesAFailedLookupAnotherTry) {
    TvxStyleResource resource;
    resource.SetStyleLookup("vx.plain.clr");
    EXPECT_EQ(resource.Color(), 0u); // read before any book is loaded
    // Loading a book gives a lookup that failed earlier another try.
    Load(ButtonFillBook());
    EXPECT_EQ(resource.Color(), 0xFF123456u);
}

TEST_F(StyleResourceTest, ItemsOfOtherClassesAreRefused) {
    Load(Resources("object r: TRectangle\n  StyleName = 'vx.rect.clr'\nend\n" +
                   BrushObject("vx.plain.clr", "xFF123456")));
    TvxStyleResource resource;
    // A rectangle is not a colour item: the resource refuses it, gives no colour, brush or picture
    // helper, and holds no item.
    resource.SetStyleLookup("vx.rect.clr");
    EXPECT_EQ(resource.Color(), 0u);
    EXPECT_EQ(resource.Brush(), nullptr);
    EXPECT_EQ(resource.PictureHelper(), nullptr);
    EXPECT_EQ(resource.StyleResourceItem(), nullptr);

    TvxStyleResource unnamed;
    // Setting the item directly fills in the lookup from the item's style name.
    unnamed.SetStyleResourceItem(tk::TStyleResourcePool::Find("vx.plain.clr"));
    EXPECT_EQ(unnamed.StyleLookup(), "vx.plain.clr"); // taken from the item
    EXPECT_EQ(unnamed.Color(), 0xFF123456u);
}

TEST_F(StyleResourceTest, NewLookupDropsTheItemAndTellsTheOwner) {
    Load(ButtonFillBook());
    TvxStyleResource resource;
    int changes = 0;
    resource.OnChanged = [&](tk::TPersistent* sender) {
        EXPECT_EQ(sender, &resource);
        ++changes;
    };
    resource.SetStyleLookup("vx.plain.clr");
    EXPECT_EQ(resource.Color(), 0xFF123456u);
    // Setting the same lookup again raises no change. A different one raises one and drops the
    // item, which is found again on the next read.
    resource.SetStyleLookup("vx.plain.clr");
    EXPECT_EQ(changes, 1);
    resource.SetStyleLookup("vx.base.clr");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(resource.StyleResourceItem(), nullptr);
    EXPECT_EQ(resource.Color(), LightNormal);
}

TEST_F(StyleResourceTest, ValidStatesAreCachedPerLookup) {
    Load(ButtonFillBook());
    TvxStyleResource resource;
    resource.SetStyleLookup("vx.button.fill.clr");
    // The set lists the states that have children in the state layout: normal and hot.
    const TvxStyleStates expected{TvxStyleState::Normal, TvxStyleState::Hot};
    EXPECT_EQ(resource.ValidStates(), expected);
    resource.SetStyleLookup("");
    EXPECT_EQ(resource.ValidStates(), expected); // empty lookup: the last set unchanged
    // A lookup with no state children gives an empty set.
    resource.SetStyleLookup("vx.plain.clr");
    EXPECT_TRUE(resource.ValidStates().Empty());
}

TEST_F(StyleResourceTest, AssignCopiesItemAndLookupButNotTheState) {
    Load(ButtonFillBook());
    TvxStyleResource plain;
    plain.SetStyleLookup("vx.plain.clr");
    ASSERT_EQ(plain.Color(), 0xFF123456u);
    TvxStyleResource plainCopy;
    // Copying a resource that has no state carries both the lookup and the cached item.
    plainCopy.Assign(&plain);
    EXPECT_EQ(plainCopy.StyleLookup(), "vx.plain.clr");
    EXPECT_EQ(plainCopy.StyleResourceItem(), plain.StyleResourceItem());

    TvxStyleResource hot;
    hot.SetStyleLookup("vx.button.fill.clr");
    hot.SetStyleState("hot");
    ASSERT_EQ(hot.Color(), LightHot);
    TvxStyleResource hotCopy;
    hotCopy.Assign(&hot);
    EXPECT_EQ(hotCopy.StyleLookup(), "vx.button.fill.clr");
    EXPECT_EQ(hotCopy.StyleState(), "");
    // The item came with the style name "hot", so taking the lookup dropped it again: the copy looks
    // up under its own (empty) state and finds the state layout, which is no colour.
    EXPECT_EQ(hotCopy.StyleResourceItem(), nullptr);
    EXPECT_EQ(hotCopy.Color(), 0u);

    tk::TBrush foreign;
    // Assigning from a class that is not a style resource throws a conversion error.
    EXPECT_THROW(hotCopy.Assign(&foreign), EConvertError);
}

TEST_F(StyleResourceTest, RedirectionsInACircleGiveNothing) {
    // Each layout's normal child redirects to the other, so following them would never end. The
    // resource gives no colour and no brush instead.
    Load(Resources(Layout("vx.a.clr", Redirection("normal", "vx.b.clr")) +
                   Layout("vx.b.clr", Redirection("normal", "vx.a.clr"))));
    TvxStyleResource resource;
    resource.SetStyleLookup("vx.a.clr");
    resource.SetStyleState("normal");
    EXPECT_EQ(resource.Color(), 0u);
    EXPECT_EQ(resource.Brush(), nullptr);
}

// ---- lifetime (the sanitizer build watches these)

TEST_F(StyleResourceTest, HeldItemFreedUnderTheResource) {
    Load(ButtonFillBook());
    TvxStyleResource resource;
    resource.SetStyleLookup("vx.plain.clr");
    ASSERT_EQ(resource.Color(), 0xFF123456u);
    int changes = 0;
    resource.OnChanged = [&](tk::TPersistent*) { ++changes; };
    // Freeing the held item notifies the resource once and clears its item. The next read looks up
    // again and finds nothing.
    delete tk::TStyleResourcePool::Find("vx.plain.clr");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(resource.StyleResourceItem(), nullptr);
    EXPECT_EQ(resource.Color(), 0u); // looked up again: gone
    Book.reset();                    // frees the redirections that hold items too
    EXPECT_EQ(resource.Color(), 0u);
}

TEST_F(StyleResourceTest, ResourceFreedBeforeItsItem) {
    Load(ButtonFillBook());
    {
        TvxStyleResource resource;
        resource.SetStyleLookup("vx.button.fill.clr");
        // The resource is freed while it holds the item reached through the hot redirection.
        resource.SetStyleState("hot");
        ASSERT_EQ(resource.Color(), LightHot);
    }
    Book.reset(); // the item no longer knows the resource
    // The colour message is sent after both the resource and the book are gone.
    BroadcastInterfaceColorChanged();
}

} // namespace
} // namespace vx
