// Offscreen renders of the kit's combo box on the program's book in its states, in both looks, each
// state reached through the forms' own mouse and key dispatch.

#include "ComboBoxTestSupport.h"
#include "StyleBookTestSupport.h"

#include "uikit/VX.StyleResource.FMX.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Timers.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

constexpr TAlphaColor FormColor = 0xFF808080;
// The combo lies at (10, 10), 120 x 22: its fill left of the text, its left edge, the text
// ("Charlie") and the arrow.
constexpr TPoint FillPoint(13, 14), StrokePoint(10, 21);
const TRect TextArea(16, 12, 70, 30), ArrowArea(110, 16, 126, 26);

bool Shows(const TBitmap& shot, const TRect& area, TAlphaColor color) {
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (Near(shot.Pixel(x, y), color, 24)) return true;
    return false;
}

struct ComboLooksFixture : ComboBoxFixture {
    void SetUp() override {
        ComboBoxFixture::SetUp();
        Form->Fill()->SetColor(FormColor);
        Combo->SetItemIndex(3);
    }
    void TearDown() override {
        ComboBoxFixture::TearDown();
        SwitchTo(TvxInterfaceColorType::icLight);
    }
    // A combo that has never been hovered, pressed or focused.
    void FreshCombo() {
        TvxPopupForm::CloseActivePopups(nullptr, false, false);
        Drain();
        MouseAway();
        delete Combo;
        AddCombo();
        Combo->SetItemIndex(3);
    }
    void Advance(double ms) {
        for (double done = 0; done < ms; done += TAnimation::TimerInterval) {
            Now += TAnimation::TimerInterval;
            TTimer::ProcessTimers();
        }
    }
    void MouseAway() { Mouse(Form.get(), TPlatformEvent::MouseMove, {250, 200}); }
    void MouseOnCombo() { Mouse(Form.get(), TPlatformEvent::MouseMove, {70, 21}); }
    void Shoot(TCommonCustomForm& form) {
        Advance(500);
        form.PaintTo(Shot);
    }
    TBitmap Shot;
};

const char* LookName(TvxInterfaceColorType look) {
    return look == TvxInterfaceColorType::icDark ? "dark" : "light";
}

} // namespace

// Fill, stroke and text take the palette's colours of the state; a disabled combo draws at 0.6 over
// the form and hides its text; the list shows only while dropped down.
TEST_F(ComboLooksFixture, StatesPaintThePaletteColoursInBothLooks) {
    using F = ComboLooksFixture;
    struct TCase {
        const char* Name;
        std::function<void(F&)> Steps;
        TvxStyleState State;
        float Opacity;
        bool TextShown, DroppedDown;
    };
    const std::vector<TCase> cases = {
        {"normal", [](F&) {}, TvxStyleState::Normal, 1, true, false},
        {"hot", [](F& f) { f.MouseOnCombo(); }, TvxStyleState::Hot, 1, true, false},
        {"focused", [](F& f) { f.Combo->SetFocus(); }, TvxStyleState::Focused, 1, true, false},
        {"pressed (held: the list drops down)",
         [](F& f) {
             f.MouseOnCombo();
             f.Mouse(f.Form.get(), TPlatformEvent::MouseDown, {70, 21});
         },
         TvxStyleState::HotSelected, 1, true, true},
        {"dropped down by the Down key",
         [](F& f) {
             f.Combo->SetFocus();
             f.Key(vk::Down);
         },
         TvxStyleState::Selected, 1, true, true},
        {"disabled", [](F& f) { f.Combo->SetEnabled(false); }, TvxStyleState::Normal, DisabledOpacity, false,
         false},
        {"disabled while hot, enabled with the mouse away",
         [](F& f) {
             f.MouseOnCombo();
             f.Combo->SetEnabled(false);
             f.MouseAway();
             f.Combo->SetEnabled(true);
         },
         TvxStyleState::Normal, 1, true, false},
        {"enabled after a style applied while disabled",
         [](F& f) {
             f.Combo->SetEnabled(false);
             f.Combo->NeedStyleLookup();
             f.Shoot(*f.Form);
             f.Combo->SetEnabled(true);
         },
         TvxStyleState::Normal, 1, true, false},
    };
    for (TvxInterfaceColorType look : {TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark}) {
        SwitchTo(look);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " " + LookName(look));
            FreshCombo();
            c.Steps(*this);
            Shoot(*Form);
            auto seen = [&](const char* resource, TvxStyleState state) {
                return Over(TvxStyleResource::GetColor(resource, state), c.Opacity, FormColor);
            };
            const TAlphaColor fill = seen("vx.button.fill.clr", c.State);
            const TAlphaColor stroke = seen("vx.button.stroke.clr", c.State);
            const TAlphaColor text = seen("vx.button.text.clr", c.State);
            EXPECT_TRUE(Near(Shot.Pixel(FillPoint.X, FillPoint.Y), fill, 3))
                << std::hex << Shot.Pixel(FillPoint.X, FillPoint.Y) << " want " << fill;
            if (c.Opacity == 1) { // at 0.6 the one-point edge blends with the form unevenly
                EXPECT_TRUE(Near(Shot.Pixel(StrokePoint.X, StrokePoint.Y), stroke, 3))
                    << std::hex << Shot.Pixel(StrokePoint.X, StrokePoint.Y) << " want " << stroke;
            }
            EXPECT_EQ(Shows(Shot, TextArea, text), c.TextShown) << std::hex << text;
            EXPECT_TRUE(Shows(Shot, ArrowArea, seen("vx.window.text.clr", TvxStyleState::Normal)));
            EXPECT_EQ(Combo->DroppedDown(), c.DroppedDown);
            EXPECT_EQ(PopupForm() != nullptr, c.DroppedDown);
        }
    }
}

// The dropped-down list: rows on the list's background in the window text colour, the current row
// on the highlight colour in the highlight text colour, and nothing standing over the rows (the
// style's scroll-bar parts once covered the last row and the right edge). The 2-point margin
// around the list, where the shadow falls, shows the popup's own background, not a light frame.
TEST_F(ComboLooksFixture, TheOpenListDrawsItsRowsOnThePaletteBackgroundInBothLooks) {
    for (TvxInterfaceColorType look : {TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark}) {
        SCOPED_TRACE(LookName(look));
        SwitchTo(look);
        FreshCombo();
        ClickCombo();
        ASSERT_NE(PopupForm(), nullptr);
        Shoot(*PopupForm());
        const TAlphaColor background = TvxStyleResource::GetColor("vx.window.bk1.clr", TvxStyleState::Normal);
        const TAlphaColor text = TvxStyleResource::GetColor("vx.window.text.clr", TvxStyleState::Normal);
        const TAlphaColor highlight = TvxStyleResource::GetColor("vx.highlight.clr", TvxStyleState::Normal);
        const TAlphaColor margin = TvxStyleResource::GetColor("vx.window.bk2.clr", TvxStyleState::Normal);
        const int width = Shot.Width(), height = Shot.Height();
        // The top and side margins; the shadow darkens the bottom one.
        for (const TPoint at : {TPoint(width / 2, 0), TPoint(0, height / 2), TPoint(width - 1, height / 2)})
            EXPECT_TRUE(Near(Shot.Pixel(at.X, at.Y), margin, 12))
                << at.X << "," << at.Y << ": " << std::hex << Shot.Pixel(at.X, at.Y) << " want " << margin;
        TvxComboBoxListBox* list = Combo->ListBox();
        ASSERT_EQ(list->Count(), 5);
        for (int i = 0; i < list->Count(); ++i) {
            SCOPED_TRACE(list->ItemByIndex(i)->Text());
            const TRectF row = list->ItemByIndex(i)->AbsoluteRect();
            ASSERT_LE(row.Bottom, PopupForm()->ClientHeight() + 0.5f) << "the row lies inside the list";
            const int middle = int(row.Top + row.Height() / 2), right = int(row.Right) - 3;
            if (i == 3) {
                EXPECT_EQ(list->ItemByIndex(i)->TextSettings()->FontColor(),
                          TvxStyleResource::GetColor("vx.highlight.text.clr", TvxStyleState::Normal));
                EXPECT_TRUE(Near(Shot.Pixel(right, middle), highlight))
                    << std::hex << Shot.Pixel(right, middle);
                continue;
            }
            EXPECT_TRUE(Shows(Shot, TRect(2, int(row.Top), 60, int(row.Bottom)), text));
            // The list's background lies 2 points inside the popup on every side.
            for (int y : {middle, int(row.Bottom) - 3})
                EXPECT_TRUE(Near(Shot.Pixel(right, y), background)) << std::hex << Shot.Pixel(right, y);
        }
    }
}

// The highlighted row lies inside the popup's frame: the frame shows beside it and below it.
TEST_F(ComboLooksFixture, TheHighlightedRowLeavesThePopupsFrameVisible) {
    for (TvxInterfaceColorType look : {TvxInterfaceColorType::icLight, TvxInterfaceColorType::icDark}) {
        SCOPED_TRACE(LookName(look));
        SwitchTo(look);
        FreshCombo();
        Combo->SetItemIndex(4); // the last row: its highlight reaches the bottom of the list
        ClickCombo();
        ASSERT_NE(PopupForm(), nullptr);
        Shoot(*PopupForm());
        const std::filesystem::path folder = VX_TEST_OUTPUT_DIR;
        std::filesystem::create_directories(folder);
        Shot.SaveToFile((folder / (std::string("ComboListFrame-") + LookName(look) + ".png")).string());
        const TAlphaColor frame = TvxStyleResource::GetColor("vx.window.border.clr", TvxStyleState::Normal);
        const TRectF row = Combo->ListBox()->ItemByIndex(4)->AbsoluteRect();
        const int middle = int(row.Top + row.Height() / 2), width = Shot.Width(), height = Shot.Height();
        const auto frameNear = [&](int x0, int y0, int dx, int dy) {
            for (int i = 0; i < 4; ++i)
                if (Near(Shot.Pixel(x0 + i * dx, y0 + i * dy), frame, 12)) return true;
            return false;
        };
        EXPECT_TRUE(frameNear(0, middle, 1, 0)) << "left of the row";
        EXPECT_TRUE(frameNear(width - 1, middle, -1, 0)) << "right of the row";
        EXPECT_TRUE(frameNear(width / 2, height - 1, 0, -1)) << "below the row";
        EXPECT_TRUE(frameNear(width / 2, 0, 0, 1)) << "above the list";
    }
}
