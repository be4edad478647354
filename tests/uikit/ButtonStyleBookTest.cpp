/*
 * Checks the program's style book together with the kit's button classes. SetUp initialises each
 * kit unit, points the animation clock at the fixture's Now, and loads the book once per test.
 * Advance moves that clock in timer-sized steps, so animations run only when a test asks. One test
 * checks that named style parts exist and that every book section has text. The other renders
 * buttons offscreen in each state and look, and compares one background pixel with the palette
 * colour blended over the form's grey.
 */
#include "uikit/VX.StyleBook.FMX.h"

#include "StyleBookTestSupport.h"
#include "uikit/VX.ImageList.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.PictureHelperObject.FMX.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"
#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// Compares all four channels, alpha included, and allows each to differ by up to 3. For example,
// 0x80 against 0x83 passes and 0x80 against 0x84 fails.
bool NearColor(TAlphaColor a, TAlphaColor b) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
    return true;
}

// `color` at `opacity` over an opaque `background`.
TAlphaColor Over(TAlphaColor color, float opacity, TAlphaColor background) {
    // The result is always opaque, and the alpha of `color` is ignored. Each RGB channel is c ×
    // opacity + b × (1 − opacity), rounded. For example, 255 at 0.6 over 128 gives 153 + 51.2,
    // which rounds to 204.
    TAlphaColor out = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const float c = float((color >> shift) & 0xFF), b = float((background >> shift) & 0xFF);
        out |= TAlphaColor(std::lround(c * opacity + b * (1 - opacity))) << shift;
    }
    return out;
}

// The whole book of the program on a form, with the kit's classes and the test clock.
struct WholeBookFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        InitializeImageList();
        InitializeLayouts();
        InitializeInterfaceColor();
        InitializeStyleResourceObject();
        InitializePictureHelperObject();
        InitializeStyleResourceAnimation();
        InitializeStyleResourceSelector();
        InitializeGlyph();
        InitializeButtons();
        // Animations read the fixture's Now, which changes only through Advance. TearDown clears
        // the clock again.
        SetClock([this] { return Now; });
        LoadStyleBook(Book);
    }
    void TearDown() override {
        // The form goes first, then released objects are freed. The clock and the interface colour
        // are restored only after that; the light look is restored because the state test switches
        // to dark. The units are finalized last.
        Form.reset();
        TFmxObject::FreeReleasedObjects();
        SetClock(nullptr);
        SetInterfaceColor(TvxInterfaceColorType::icLight);
        FinalizeInterfaceColor();
        FinalizeImageList();
    }
    // Each case gets a fresh 200 by 60 form that uses the shared book, so no hover, focus or state
    // carries over from earlier cases.
    void NewForm() {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize({200, 60});
        Form->SetStyleBook(&Book);
    }
    void Advance(double ms) {
        // Runs one timer pass per interval while the elapsed time is below ms. A duration that is
        // not a multiple of the interval therefore rounds up to the next whole step.
        for (double done = 0; done < ms; done += TAnimation::TimerInterval) {
            Now += TAnimation::TimerInterval;
            TTimer::ProcessTimers();
        }
    }
    double Now = 50000;
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form;
};

} // namespace

TEST_F(WholeBookFixture, EveryStyleLoadsWithTheGlyphsInTheirMainLayouts) {
    // Each row names a style, a resource in it, the part it is expected under where one is given,
    // and its class. CheckPart verifies each row against the loaded book.
    const TStylePart parts[] = {
        {"vx.button.style", "background", nullptr, "TvxStyledLayout"},
        {"vx.button.style", "layoutmain", nullptr, "TvxStyledLayout"},
        {"vx.button.style", "glyphstyle", "layoutmain", "TvxGlyph"},
        {"vx.button.style", "text", "layoutmain", "TText"},
        {"vx.combobox.style", "layoutmain", "content", "TvxStyledLayout"},
        {"vx.combobox.style", "glyphstyle", "layoutmain", "TvxGlyph"},
    };
    for (const TStylePart& part : parts) {
        SCOPED_TRACE(std::string(part.Style) + " " + part.Part);
        CheckPart(Book, part);
    }
    // The button's background resource draws through its own style lookup rather than inline
    // content.
    EXPECT_EQ(StyleLookupOf(Book.FindStyle("vx.button.style")->FindStyleResource("background")),
              "vx.buttonbk.style");
    for (TvxStyleBookSection section : AllStyleBookSections)
        EXPECT_FALSE(std::string(StyleBookSectionText(section)).empty());
}

// Offscreen renders of a kit button in its states, in both looks: the background shows the
// palette's colour for the state, a disabled button draws at 0.6 over the form.
TEST_F(WholeBookFixture, ButtonStatesPaintThePaletteColoursInBothLooks) {
    // Fill names the palette state whose colour the background should show. Opacity is the factor
    // the whole button is drawn at.
    struct TCase {
        const char* Name;
        std::function<void(WholeBookFixture&, TvxButton&)> Steps;
        TvxStyleState Fill;
        float Opacity;
    };
    const std::vector<TCase> cases = {
        {"normal", [](WholeBookFixture&, TvxButton&) {}, TvxStyleState::Normal, 1},
        {"hot", [](WholeBookFixture& f, TvxButton&) { f.Form->MouseMove(0, 60, 25); }, TvxStyleState::Hot, 1},
        {"pressed",
         [](WholeBookFixture& f, TvxButton&) {
             f.Form->MouseMove(0, 60, 25);
             // The move first makes the button hot, and the press inside it at (60, 25) then
             // selects it.
             f.Form->MouseDown(TMouseButton::mbLeft, ssLeft, 60, 25);
         },
         TvxStyleState::Selected, 1},
        {"focused", [](WholeBookFixture&, TvxButton& b) { b.SetFocus(); }, TvxStyleState::Normal, 1},
        {"checked (stays selected)",
         [](WholeBookFixture&, TvxButton& b) {
             b.SetStaysSelected(true);
             b.SetIsSelected(true);
         },
         TvxStyleState::Selected, 1},
        {"disabled", [](WholeBookFixture&, TvxButton& b) { b.SetEnabled(false); }, TvxStyleState::Normal,
         DisabledOpacity},
    };
    // The look is global, so it is set before the cases run. TearDown sets it back to light.
    for (TvxInterfaceColorType look : {TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark}) {
        SetInterfaceColor(look);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (look == TvxInterfaceColorType::icDark ? " dark" : " light"));
            NewForm();
            // A mid-grey form makes the disabled button's partial opacity visible as a blend.
            Form->Fill()->SetColor(0xFF808080);
            auto* button = new TvxButton(Form.get());
            button->SetParent(Form.get());
            button->SetBounds(10, 10, 100, 30);
            button->SetText("Export");
            // The style is applied before the steps, so state changes reach a prepared style.
            button->ApplyStyleLookup();
            c.Steps(*this, *button);
            // 500 ms lets any state animation finish before the paint.
            Advance(500);
            TBitmap shot;
            Form->PaintTo(shot);
            const TAlphaColor fill = TvxStyleResource::GetColor("vx.button.fill.clr", c.Fill);
            // The expected colour must be opaque, because Over ignores its alpha.
            ASSERT_EQ(fill >> 24, 0xFFu);
            // The pixel at (16, 25) lies inside the button at 10..110 by 10..40, and just clear of
            // its left edge.
            EXPECT_PRED2(NearColor, shot.Pixel(16, 25), Over(fill, c.Opacity, 0xFF808080))
                << std::hex << shot.Pixel(16, 25) << " want " << fill;
            if (std::string(c.Name) == "focused") {
                // Focus shows only in the stroke, which is sampled on the button's left edge at x
                // = 10.
                const TAlphaColor stroke = TvxStyleResource::GetColor("vx.button.stroke.clr", TvxStyleState::Focused);
                EXPECT_PRED2(NearColor, shot.Pixel(10, 25), stroke) << std::hex << shot.Pixel(10, 25);
            }
        }
    }
}
