/*
 * Renders a kit button offscreen in six states under both the light and the dark look, and checks
 * one pixel of each render against the palette's fill colour for that state, blended over the grey
 * form. The fixture loads the program's whole style book and replaces the clock with its own Now.
 * Advance then moves that clock in timer steps, so state animations finish on a schedule the test
 * controls. Each case builds a fresh form and button, runs its steps, advances 500 ms and paints.
 */
#include "uikit/VX.StyleBook.FMX.h"

#include "StyleBookTestSupport.h"
#include "uikit/VX.StyleResource.FMX.h"
#include "uikit/VXctrl.Button.FMX.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

// The program's whole book, the kit's buttons on a form, and the test clock.
struct BookButtonFixture : ::testing::Test {
    void SetUp() override {
        InitializeBookClasses();
        InitializeButtons();
        // Animations read time from Now from here on, so they move only when Advance moves it.
        SetClock([this] { return Now; });
        LoadStyleBook(Book);
    }
    void TearDown() override {
        // The form and its controls are released before the deferred objects are freed, and the
        // clock is unhooked after that.
        Form.reset();
        TFmxObject::FreeReleasedObjects();
        SetClock(nullptr);
        // Resets to the light look so the next test does not start in the dark look left by the
        // loop.
        SwitchTo(TvxInterfaceColorType::icLight);
    }
    void NewForm() {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize({200, 60});
        Form->SetStyleBook(&Book);
    }
    void Advance(double ms) {
        // Takes ceil(ms / TimerInterval) steps and fires due timers at each one.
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

// Offscreen renders of a kit button in its states, in both looks: the background shows the
// palette's colour for the state, a disabled button draws at 0.6 over the form.
TEST_F(BookButtonFixture, ButtonStatesPaintThePaletteColoursInBothLooks) {
    struct TCase {
        const char* Name;
        std::function<void(BookButtonFixture&, TvxButton&)> Steps;
        TvxStyleState Fill;
        float Opacity;
    };
    const std::vector<TCase> cases = {
        {"normal", [](BookButtonFixture&, TvxButton&) {}, TvxStyleState::Normal, 1},
        {"hot", [](BookButtonFixture& f, TvxButton&) { f.Form->MouseMove(0, 60, 25); }, TvxStyleState::Hot,
         1},
        {"pressed",
         [](BookButtonFixture& f, TvxButton&) {
             // The mouse enters first and then presses at the same point, (60, 25), which lies
             // inside the button's bounds of 10..110 by 10..40.
             f.Form->MouseMove(0, 60, 25);
             f.Form->MouseDown(TMouseButton::mbLeft, ssLeft, 60, 25);
         },
         TvxStyleState::Selected, 1},
        {"focused", [](BookButtonFixture&, TvxButton& b) { b.SetFocus(); }, TvxStyleState::Normal, 1},
        {"checked (stays selected)",
         [](BookButtonFixture&, TvxButton& b) {
             // The button is made to keep its selection before it is selected, and this case
             // expects the Selected fill.
             b.SetStaysSelected(true);
             b.SetIsSelected(true);
         },
         TvxStyleState::Selected, 1},
        {"disabled", [](BookButtonFixture&, TvxButton& b) { b.SetEnabled(false); }, TvxStyleState::Normal,
         DisabledOpacity},
    };
    for (TvxInterfaceColorType look : {TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark}) {
        SwitchTo(look);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (look == TvxInterfaceColorType::icDark ? " dark" : " light"));
            NewForm();
            // The known grey background gives the 0.6 disabled blend an exact expected value.
            Form->Fill()->SetColor(0xFF808080);
            auto* button = AddChild<TvxButton>(Form.get(), {10, 10, 100, 30});
            button->SetText("Export");
            button->ApplyStyleLookup();
            c.Steps(*this, *button);
            // Lets the transition animations of the state change finish before the paint.
            Advance(500);
            TBitmap shot;
            Form->PaintTo(shot);
            const TAlphaColor fill = TvxStyleResource::GetColor("vx.button.fill.clr", c.Fill);
            // The palette fill must be opaque so that Over with the case's opacity predicts the
            // painted pixel.
            ASSERT_EQ(fill >> 24, 0xFFu);
            // (16, 25) lies 6 points inside the button's left edge, on the fill and left of the
            // text.
            EXPECT_TRUE(Near(shot.Pixel(16, 25), Over(fill, c.Opacity, 0xFF808080), 3))
                << std::hex << shot.Pixel(16, 25) << " want " << fill;
            // The focused case also checks (10, 25), on the button's left edge, against the
            // focused stroke colour.
            if (std::string(c.Name) == "focused") {
                const TAlphaColor stroke =
                    TvxStyleResource::GetColor("vx.button.stroke.clr", TvxStyleState::Focused);
                EXPECT_TRUE(Near(shot.Pixel(10, 25), stroke, 3)) << std::hex << shot.Pixel(10, 25);
            }
        }
    }
}
