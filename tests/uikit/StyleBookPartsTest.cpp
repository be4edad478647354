/*
 * Checks the full style book against its expected layout: which named parts each style holds, the
 * class of each part and where it sits, design sizes and margins, which palette resource each
 * colour property follows, the stroke-thickening animations, and that every style the program asks
 * for exists. Each test walks a table of expected values through the shared helpers, so a failure
 * names the style and part that differ. The fixture registers the classes the book is made of and
 * only then loads the book, so every test starts from a freshly loaded book.
 */
#include "uikit/VX.StyleBook.FMX.h"

#include "StyleBookTestSupport.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// The whole book, as the main window's style book holds it.
struct BookPartsFixture : ::testing::Test {
    // Runs before each test, so no test sees another's changes to the book; the classes are
    // registered first because the book is made of them.
    void SetUp() override {
        InitializeBookClasses();
        LoadStyleBook(Book);
    }
    // Looks up a top-level style by name. A missing style is recorded as a non-fatal failure
    // naming it and comes back null, so callers still assert before they use it.
    TFmxObject* Style(const char* name) {
        TFmxObject* style = Book.FindStyle(name);
        EXPECT_TRUE(style) << name;
        return style;
    }
    // Built with no owner; the fixture holds it for the length of one test.
    TStyleBook Book{nullptr};
};

} // namespace

TEST_F(BookPartsFixture, NamedPartsSitInPlace) {
    // Each row gives style, part, the named part it must sit in directly (nullptr for the style's
    // root) and the part's exact class name. CheckPart reports a missing style or part and stops
    // on that row only.
    const TStylePart parts[] = {
        {"vx.buttonbk.style", "background", nullptr, "TRectangle"},
        {"vx.checkbox.style", "checklayout", nullptr, "TLayout"},
        {"vx.checkbox.style", "background", "checklayout", "TvxStyledLayout"},
        {"vx.checkbox.style", "checkmark", "background", "TvxStyledLayout"},
        {"vx.checkbox.style", "grayed", "background", "TRectangle"},
        {"vx.checkbox.style", "textlayout", nullptr, "TLayout"},
        {"vx.checkbox.style", "text", "textlayout", "TText"},
        {"vx.checkbox.bk.style", "background", nullptr, "TRectangle"},
        {"vx.edit.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.edit.style", "foreground", nullptr, "TBrushObject"},
        {"vx.edit.style", "selection", nullptr, "TBrushObject"},
        {"vx.edit.style", "content", nullptr, "TLayout"},
        {"vx.edit.style", "buttons", nullptr, "TLayout"},
        {"vx.edit.style", "textprompt", "content", "TText"},
        {"vx.edit.bk.style", "background", nullptr, "TRectangle"},
        {"vx.label.style", "text", nullptr, "TText"},
        {"vx.label.semibold.style", "text", nullptr, "TText"},
        {"vx.headercolumn.style", "background", nullptr, "TRectangle"},
        {"vx.headercolumn.style", "text", "background", "TText"},
        {"vx.headercolumn.style", "Sorting", nullptr, "TLayout"},
        {"vx.headercolumn.style", "arrow", "Sorting", "TPath"},
        {"vx.headercolumn.style", "Rotation", "arrow", "TFloatAnimation"},
        {"vx.listbox.popup.style", "brushes", nullptr, "TLayout"},
        {"vx.listbox.popup.style", "foreground.selection", "brushes", "TBrushObject"},
        {"vx.listbox.popup.style", "foreground.selection.inactive", "brushes", "TBrushObject"},
        {"vx.listbox.popup.style", "foreground", "brushes", "TBrushObject"},
        {"vx.listbox.popup.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.listbox.popup.style", "vscrollbar", "background", "TScrollBar"},
        {"vx.listbox.popup.style", "hscrollbar", "background", "TScrollBar"},
        {"vx.window.bk1.style", "background", nullptr, "TRectangle"},
        {"vx.window.bk2.style", "background", nullptr, "TRectangle"},
        {"vx.border.style", "fill", nullptr, "TRectangle"},
        {"vx.buttonbar.style", "background", nullptr, "TRectangle"},
        {"vx.buttonbar.style", "topline", "background", "TvxStyledLayout"},
        {"vx.tabbar.3.style", "background", nullptr, "TRectangle"},
        {"vx.tabbar.3.style", "divider", nullptr, "TRectangle"},
        {"vx.tabbarbutton.3.style", "background", nullptr, "TLayout"},
        {"vx.tabbarbutton.3.style", "separator", "background", "TRectangle"},
        {"vx.tabbarbutton.3.style", "dividerblack", "background", "TRectangle"},
    };
    for (const TStylePart& part : parts) {
        // Names the row in any failure CheckPart records, since its own messages name only the
        // style or only the part.
        SCOPED_TRACE(std::string(part.Style) + " " + part.Part);
        CheckPart(Book, part);
    }
    // Each pair is a style and part joined by a slash, with the StyleLookup that part must carry,
    // so a part such as the checkbox background takes its look from another style in the book.
    const std::pair<const char*, const char*> lookups[] = {
        {"vx.checkbox.style/background", "vx.checkbox.bk.style"},
        {"vx.checkbox.style/checkmark", "vx.checkmark.style"},
        {"vx.edit.style/background", "vx.edit.bk.style"},
        {"vx.listbox.popup.style/background", "vx.window.bk1.style"},
        {"vx.buttonbar.style/topline", "vx.border.style"},
    };
    for (const auto& [path, lookup] : lookups) {
        const std::string p = path;
        // Splits at the first slash: vx.checkbox.style/checkmark gives the style vx.checkbox.style
        // and the part checkmark.
        const size_t slash = p.find('/');
        TFmxObject* style = Style(p.substr(0, slash).c_str());
        ASSERT_TRUE(style);
        // StyleLookupOf gives (not styled) for a part that is not a styled control, so a part of
        // the wrong class also fails here with a readable value.
        EXPECT_EQ(StyleLookupOf(style->FindStyleResource(p.substr(slash + 1))), lookup) << path;
    }
}

TEST_F(BookPartsFixture, DesignSizesAndMargins) {
    struct TSizeCase {
        const char* Style;
        const char* Part; // nullptr: the style's root
        float Width, Height;
    };
    // Width and height are compared with EXPECT_FLOAT_EQ, which allows only a few units in the
    // last place, so a design value such as the arrow's 4.57 has to match at float precision.
    const TSizeCase sizes[] = {
        {"vx.checkbox.style", nullptr, 120, 20},      {"vx.checkbox.style", "checklayout", 18, 20},
        {"vx.checkbox.style", "background", 14, 14},  {"vx.checkbox.style", "checkmark", 10, 10},
        {"vx.checkbox.style", "grayed", 8, 8},        {"vx.checkbox.bk.style", nullptr, 16, 16},
        {"vx.checkmark.style", nullptr, 11, 11},      {"vx.edit.style", nullptr, 100, 22},
        {"vx.headercolumn.style", nullptr, 73, 26},   {"vx.headercolumn.style", "arrow", 8, 4.57f},
        {"vx.border.style", nullptr, 50, 1},          {"vx.tabbar.3.style", nullptr, 107, 30},
        {"vx.tabbarbutton.3.style", nullptr, 80, 30},
    };
    for (const TSizeCase& c : sizes) {
        SCOPED_TRACE(std::string(c.Style) + " " + (c.Part ? c.Part : "root"));
        TFmxObject* style = Style(c.Style);
        ASSERT_TRUE(style);
        // A null Part means the style's root. Parts that are not controls, such as brush objects,
        // would fail this cast, so none are listed.
        auto* control = dynamic_cast<TControl*>(c.Part ? style->FindStyleResource(c.Part) : style);
        ASSERT_TRUE(control);
        EXPECT_FLOAT_EQ(control->Width(), c.Width);
        EXPECT_FLOAT_EQ(control->Height(), c.Height);
    }
    struct TMarginCase {
        const char* Style;
        const char* Part;
        TRectF Margins; // left, top, right, bottom
    };
    // TRectF holds left, top, right and bottom here, so the checkbox text's (3, 0, 0, 0) is a gap
    // of 3 on its left only.
    const TMarginCase margins[] = {
        {"vx.checkbox.style", "checkmark", TRectF(2, 2, 2, 2)},
        {"vx.checkbox.style", "grayed", TRectF(3, 3, 3, 3)},
        {"vx.checkbox.style", "text", TRectF(3, 0, 0, 0)},
        {"vx.edit.style", "content", TRectF(4, 3, 3, 3)},
        {"vx.headercolumn.style", "text", TRectF(4, 2, 4, 2)},
        {"vx.listbox.popup.style", "background", TRectF(2, 2, 2, 2)},
        {"vx.tabbarbutton.3.style", "tab", TRectF(0, 0, 0, 2)},
    };
    for (const TMarginCase& c : margins) {
        auto* control = dynamic_cast<TControl*>(Style(c.Style)->FindStyleResource(c.Part));
        ASSERT_TRUE(control) << c.Style << " " << c.Part;
        EXPECT_EQ(control->Margins()->Rect(), c.Margins) << c.Style << " " << c.Part;
    }
    // Single values checked outside the tables: the edit's buttons area is 50 wide, the header
    // column's Sorting area is 8 wide, and the semibold label's text uses font size 14.
    auto* buttons = dynamic_cast<TControl*>(Style("vx.edit.style")->FindStyleResource("buttons"));
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->Width(), 50);
    auto* sorting = dynamic_cast<TControl*>(Style("vx.headercolumn.style")->FindStyleResource("Sorting"));
    ASSERT_TRUE(sorting);
    EXPECT_EQ(sorting->Width(), 8);
    auto* semibold = dynamic_cast<TText*>(Style("vx.label.semibold.style")->FindStyleResource("text"));
    ASSERT_TRUE(semibold);
    EXPECT_EQ(semibold->TextSettings()->Font()->Size(), 14);
}

TEST_F(BookPartsFixture, ShapesReadTheirColoursFromThePalette) {
    struct TColourCase {
        const char* Style;
        const char* Part;
        const char* Property;
        const char* Resource;
    };
    // Each row names a part, the property that a TvxStyleResourceSelector child of that part
    // drives, and the palette resource the selector reads. ResourceOf returns an empty string when
    // no selector matches and (no part) when the part is missing, so each case shows up in the
    // message.
    const TColourCase cases[] = {
        {"vx.buttonbk.style", "background", "Fill", "vx.button.fill.clr"},
        {"vx.buttonbk.style", "background", "Stroke", "vx.button.stroke.clr"},
        {"vx.checkbox.bk.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.checkbox.bk.style", "background", "Stroke", "vx.edit.stroke.clr"},
        {"vx.checkbox.style", "text", "TextSettings.FontColor", "vx.window.text.clr"},
        {"vx.edit.bk.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.edit.bk.style", "background", "Stroke", "vx.edit.stroke.clr"},
        {"vx.edit.style", "foreground", "Brush", "vx.window.text.clr"},
        {"vx.edit.style", "selection", "Brush", "vx.highlight.clr"},
        {"vx.label.style", "text", "TextSettings.FontColor", "vx.window.text.clr"},
        {"vx.label.semibold.style", "text", "TextSettings.FontColor", "vx.window.text.semibold.clr"},
        {"vx.headercolumn.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.headercolumn.style", "background", "Stroke", "vx.headercolumn.stroke.clr"},
        {"vx.headercolumn.style", "text", "TextSettings.FontColor", "vx.window.text.clr"},
        {"vx.listbox.popup.style", "foreground.selection", "Brush", "vx.highlight.text.clr"},
        {"vx.listbox.popup.style", "foreground.selection.inactive", "Brush", "vx.highlight.text.clr"},
        {"vx.listbox.popup.style", "foreground", "Brush", "vx.window.text.clr"},
        {"vx.window.bk1.style", "background", "Fill", "vx.window.bk1.clr"},
        {"vx.window.bk2.style", "background", "Fill", "vx.window.bk2.clr"},
        {"vx.border.style", "fill", "Fill", "vx.border.clr"},
        {"vx.buttonbar.style", "background", "Fill", "vx.window.bk2.clr"},
        {"vx.tabbar.3.style", "background", "Fill", "vx.window.bk2.clr"},
        {"vx.tabbar.3.style", "divider", "Fill", "vx.highlight.inactive.clr"},
        {"vx.tabbar.3.style", "divider", "Stroke", "vx.border.bl.clr"},
        {"vx.tabbarbutton.3.style", "tab", "Fill", "vx.tabbarbutton.3.fill.clr"},
        {"vx.tabbarbutton.3.style", "separator", "Fill", "vx.window.bk0.clr"},
    };
    for (const TColourCase& c : cases) {
        TFmxObject* style = Style(c.Style);
        ASSERT_TRUE(style);
        EXPECT_EQ(ResourceOf(style->FindStyleResource(c.Part), c.Property), c.Resource)
            << c.Style << " " << c.Part << " " << c.Property;
    }
    // The checkmark style carries its selector on its root rather than on a named part.
    EXPECT_EQ(ResourceOf(Style("vx.checkmark.style"), "Fill"), "vx.toolbutton.text.clr");
}

TEST_F(BookPartsFixture, FramedAndFocusedStrokesThickenToTwo) {
    // The two backgrounds share one kind of animation and differ only in its trigger: the button
    // background thickens when framed, the edit background when focused.
    for (const auto& [style, trigger] :
         {std::pair{"vx.buttonbk.style", "IsFramed=true"}, std::pair{"vx.edit.bk.style", "IsFocused=true"}}) {
        SCOPED_TRACE(style);
        TFmxObject* background = Style(style)->FindStyleResource("background");
        ASSERT_TRUE(background);
        TFloatAnimation* framed = nullptr;
        // Scans direct children only and keeps the float animation named framed; if several
        // matched, the last one would be the one checked.
        for (TFmxObject* child : background->Children())
            if (auto* a = dynamic_cast<TFloatAnimation*>(child); a && child->Name() == "framed") framed = a;
        ASSERT_TRUE(framed);
        // The animation runs the stroke thickness from 1 to 2 while its trigger holds.
        EXPECT_EQ(framed->PropertyName(), "Stroke.Thickness");
        EXPECT_EQ(framed->StartValue(), 1);
        EXPECT_EQ(framed->StopValue(), 2);
        EXPECT_EQ(framed->Trigger(), trigger);
    }
}

TEST_F(BookPartsFixture, ButtonAndComboBoxStylesHoldTheirGlyphAndText) {
    // Both styles nest glyphstyle and text inside layoutmain, and the combobox also puts
    // layoutmain inside content, so a part's direct parent is checked rather than only whether it
    // is there.
    const TStylePart parts[] = {
        {"vx.button.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.button.style", "layoutmain", nullptr, "TvxStyledLayout"},
        {"vx.button.style", "glyphstyle", "layoutmain", "TvxGlyph"},
        {"vx.button.style", "text", "layoutmain", "TText"},
        {"vx.button.style", "height_fix", "layoutmain", "TLayout"},
        {"vx.combobox.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.combobox.style", "arrow", nullptr, "TLayout"},
        {"vx.combobox.style", "content", nullptr, "TLayout"},
        {"vx.combobox.style", "layoutmain", "content", "TvxStyledLayout"},
        {"vx.combobox.style", "glyphstyle", "layoutmain", "TvxGlyph"},
        {"vx.combobox.style", "text", "layoutmain", "TText"},
    };
    for (const TStylePart& part : parts) {
        SCOPED_TRACE(std::string(part.Style) + " " + part.Part);
        CheckPart(Book, part);
    }
    TFmxObject* button = Book.FindStyle("vx.button.style");
    auto* buttonRoot = dynamic_cast<TControl*>(button);
    ASSERT_TRUE(buttonRoot);
    // The button's design size is 75 by 24; the combobox below is 123 by 44.
    EXPECT_EQ(buttonRoot->Size()->Size(), TSizeF(75, 24));
    EXPECT_EQ(StyleLookupOf(button->FindStyleResource("background")), "vx.buttonbk.style");
    auto* layoutMain = dynamic_cast<TControl*>(button->FindStyleResource("layoutmain"));
    ASSERT_TRUE(layoutMain);
    // Padding of 2 on the left and right only, so the glyph and text sit 2 in from each side.
    EXPECT_EQ(layoutMain->Padding()->Rect(), TRectF(2, 0, 2, 0));
    auto* glyph = dynamic_cast<TControl*>(button->FindStyleResource("glyphstyle"));
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->Size()->Size(), TSizeF(16, 16));
    EXPECT_EQ(glyph->Margins()->Rect(), TRectF(2, 2, 2, 2));
    auto* text = dynamic_cast<TControl*>(button->FindStyleResource("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Margins()->Rect(), TRectF(2, 2, 2, 2));
    EXPECT_EQ(ResourceOf(text, "TextSettings.FontColor"), "vx.button.text.clr");
    auto* heightFix = dynamic_cast<TControl*>(button->FindStyleResource("height_fix"));
    ASSERT_TRUE(heightFix);
    EXPECT_EQ(heightFix->Width(), 1);

    TFmxObject* combo = Book.FindStyle("vx.combobox.style");
    auto* comboRoot = dynamic_cast<TControl*>(combo);
    ASSERT_TRUE(comboRoot);
    EXPECT_EQ(comboRoot->Size()->Size(), TSizeF(123, 44));
    EXPECT_EQ(StyleLookupOf(combo->FindStyleResource("background")), "vx.buttonbk.style");
    auto* arrow = dynamic_cast<TControl*>(combo->FindStyleResource("arrow"));
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->Width(), 16);
    // ASSERT_EQ stops the test if the arrow holds anything other than exactly one child, because
    // the next line reads Children()[0].
    ASSERT_EQ(arrow->ChildrenCount(), 1);
    auto* arrowDown = dynamic_cast<TControl*>(arrow->Children()[0]);
    ASSERT_TRUE(arrowDown);
    EXPECT_EQ(arrowDown->Size()->Size(), TSizeF(10, 5));
    // That single child takes its look from vx.arrow.down.style, which the last test also requires
    // to be a top-level style.
    EXPECT_EQ(StyleLookupOf(arrowDown), "vx.arrow.down.style");
}

TEST_F(BookPartsFixture, EveryStyleTheProgramNamesIsInTheBook) {
    // Every name the program looks up, including _vx.resources. EXPECT_TRUE lets the loop report
    // every missing name instead of stopping at the first.
    const char* const names[] = {
        "vx.button.style",         "vx.buttonbk.style",     "vx.checkbox.style",
        "vx.checkbox.bk.style",    "vx.checkmark.style",    "vx.combobox.style",
        "vx.edit.style",           "vx.edit.bk.style",      "vx.label.style",
        "vx.label.semibold.style", "vx.headercolumn.style", "vx.listbox.popup.style",
        "vx.progressbar.style",    "vx.scrollbox.style",    "vx.scrollbox.empty.style",
        "vx.window.bk1.style",     "vx.window.bk2.style",   "vx.window.popup.style",
        "vx.border.style",         "vx.buttonbar.style",    "vx.tabbar.3.style",
        "vx.tabbarbutton.3.style", "vx.empty.style",        "vx.arrow.down.style",
        "vx.border.popup.style",   "vx.window.1.style",     "_vx.resources",
    };
    for (const char* name : names)
        EXPECT_TRUE(Book.FindStyle(name)) << name;
}
