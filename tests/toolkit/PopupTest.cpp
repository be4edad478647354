/*
 * Tests popups. First come the pure placement function PlacePopup and the size constraints, then a
 * fixture form with a button as the target and a TPopup holding a green rectangle. Popup() moves
 * the popup into a borderless popup form beside its target. Closing returns it to its form with
 * its old bounds. A closed popup form is freed only when Application().ProcessMessages runs, so
 * tests pump messages before they end. Further cases cover close queries, Escape, style books and
 * padding, freeing an open popup, and modal popups ended by a button's modal result.
 */
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Popup.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tk;
using vx::test::AddChild;

// Work area 800x600, popup 100x50. For "no room below: above", 582 + 50 exceeds 600, so the top
// becomes 560 - 50 = 510. For "off the right edge", 760 + 100 exceeds 800, so the left becomes
// 700. For "centre", y is 100 + (100 - 50) / 2 = 125. For "mouse centred", the point 300,300 less
// half the size gives 250,275. The offset is added to the placed corner.
TEST(PopupPlacement, BesideTheTargetFlippedOrMovedToStayOnTheWorkArea) {
    using P = TPlacement;
    const TRectF work(0, 0, 800, 600);
    const TSizeF size(100, 50);
    struct TCase {
        const char* Name;
        P Placement;
        TRectF Target;
        TPointF Offset;
        TPointF Expected;
    };
    const TCase cases[] = {
        {"below", P::Bottom, {100, 100, 180, 122}, {0, 0}, {100, 122}},
        {"below with offset", P::Bottom, {100, 100, 180, 122}, {5, 2}, {105, 124}},
        {"no room below: above", P::Bottom, {100, 560, 180, 582}, {0, 0}, {100, 510}},
        {"no room either side: kept on screen", P::Bottom, {100, 20, 180, 580}, {0, 0}, {100, 550}},
        {"off the right edge", P::Bottom, {760, 100, 790, 122}, {0, 0}, {700, 122}},
        {"off the left edge", P::Bottom, {-40, 100, 10, 122}, {0, 0}, {0, 122}},
        {"above", P::Top, {100, 100, 180, 122}, {0, 0}, {100, 50}},
        {"no room above: below", P::Top, {100, 10, 180, 32}, {0, 0}, {100, 32}},
        {"right", P::Right, {100, 100, 180, 122}, {0, 0}, {180, 100}},
        {"no room right: left", P::Right, {700, 100, 780, 122}, {0, 0}, {600, 100}},
        {"left", P::Left, {300, 100, 380, 122}, {0, 0}, {200, 100}},
        {"centre", P::Center, {100, 100, 200, 200}, {0, 0}, {100, 125}},
        {"below, centred", P::BottomCenter, {100, 100, 200, 122}, {0, 0}, {100, 122}},
        {"absolute", P::Absolute, {300, 300, 300, 300}, {0, 0}, {300, 300}},
        {"mouse centred", P::MouseCenter, {300, 300, 300, 300}, {0, 0}, {250, 275}},
    };
    for (const TCase& c : cases) {
        const TRectF r = PlacePopup(c.Placement, c.Target, size, c.Offset, work);
        EXPECT_EQ(r.TopLeft(), c.Expected) << c.Name;
        EXPECT_EQ(r.Size(), size) << c.Name;
    }
    // Larger than the work area: its top left stays on the screen.
    EXPECT_EQ(PlacePopup(P::Bottom, {10, 10, 20, 20}, {900, 700}, {0, 0}, work).TopLeft(), TPointF(0, 0));
}

// A limit of zero leaves that side free. MinWidth 20 raises the width from 5, and MaxHeight 100
// lowers the height from 500. A size inside the limits is left as it is.
TEST(SizeConstraints, ZeroLeavesASideFree) {
    TSizeConstraints c;
    EXPECT_EQ(c.Apply({5, 500}), TSizeF(5, 500));
    c.SetMinWidth(20);
    c.SetMaxHeight(100);
    EXPECT_EQ(c.Apply({5, 500}), TSizeF(20, 100));
    EXPECT_EQ(c.Apply({50, 50}), TSizeF(50, 50));
}

namespace {

struct PopupFixture : ::testing::Test {
    void SetUp() override {
        Application().Initialize();
        Form->SetBoundsF(100, 100, 300, 200);
        Target = AddChild<TButton>(Form.get(), {20, 30, 80, 22});
        Popup = new TPopup(Form.get());
        Popup->SetParent(Form.get());
        Popup->SetPlacementTarget(Target);
        Popup->SetBounds(0, 0, 120, 60);
        Content = AddChild<TRectangle>(Popup, {10, 10, 20, 20}, Form.get());
        Content->Fill()->SetColor(0xFF00AA00);
        Content->Stroke()->SetKind(TBrushKind::None);
    }
    // Counts the screen's popup forms, to show when a closed popup form has actually been freed.
    size_t PopupFormsAlive() const {
        return size_t(std::count_if(TScreen::Forms().begin(), TScreen::Forms().end(),
                                    [](TCommonCustomForm* f) { return f->IsPopupForm(); }));
    }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TButton* Target = nullptr;
    TPopup* Popup = nullptr;
    TRectangle* Content = nullptr;
};

} // namespace

// The expected bounds come from the form at 100,100 and the button at 20,30 with height 22. That
// gives left 120 and top 100 + 30 + 22 = 152. The popup's size 120x60 then gives right 240 and
// bottom 212.
TEST_F(PopupFixture, OpensBesideItsTargetInABorderlessFormAndComesBackWhenClosed) {
    std::vector<std::string> events;
    Popup->OnPopup = [&](TFmxObject*) { events.push_back("popup"); };
    Popup->OnClosePopup = [&](TFmxObject*) { events.push_back("close"); };
    EXPECT_FALSE(Popup->Visible());
    Form->Show();
    Popup->Popup();
    ASSERT_TRUE(Popup->IsOpen());
    TCustomPopupForm* popupForm = Popup->PopupForm();
    EXPECT_EQ(Popup->Parent(), popupForm);
    EXPECT_TRUE(Popup->Visible());
    EXPECT_TRUE(popupForm->Visible());
    EXPECT_TRUE(popupForm->IsPopupForm());
    EXPECT_EQ(popupForm->BorderStyle(), TFmxFormBorderStyle::None);
    EXPECT_EQ(TScreen::ActiveForm(), Form.get());                // the popup never takes the focus
    EXPECT_EQ(popupForm->BoundsF(), TRectF(120, 152, 240, 212)); // below the button
    // The popup now lives in another form, so hit testing on the owner form finds the button under
    // it.
    EXPECT_EQ(Form->ObjectAtPoint({40, 40}), Target);            // the popup left the form's tree

    TBitmap shot;
    popupForm->PaintTo(shot);
    EXPECT_EQ(shot.Pixel(15, 15), 0xFF00AA00u); // its content
    EXPECT_EQ(shot.Pixel(60, 40), 0xFFFFFFFFu); // on the popup style's background
    EXPECT_EQ(shot.Pixel(0, 30), 0xFF999999u);  // and frame

    EXPECT_TRUE(popupForm->Close());
    EXPECT_FALSE(Popup->IsOpen());
    EXPECT_EQ(Popup->Parent(), Form.get());
    EXPECT_FALSE(Popup->Visible());
    // Closing puts back the bounds the popup had before it opened, not the popup form's screen
    // position.
    EXPECT_EQ(Popup->BoundsRect(), TRectF(0, 0, 120, 60));
    EXPECT_EQ(events, (std::vector<std::string>{"popup", "close"}));
    // The closed popup form still exists until messages are processed.
    EXPECT_EQ(PopupFormsAlive(), 1u);
    Application().ProcessMessages(); // the closed form frees itself
    EXPECT_EQ(PopupFormsAlive(), 0u);
    Form->Hide();
}

// OnCloseQuery can veto Close, which then returns false and leaves the popup open.
// TScreen::ClosePopupForms runs only after the veto is lifted.
TEST_F(PopupFixture, CloseAnswersWhetherItClosedAndScreenClosesAllPopups) {
    Popup->Popup();
    bool allow = false;
    Popup->PopupForm()->OnCloseQuery = [&](TFmxObject*, bool& canClose) { canClose = allow; };
    EXPECT_FALSE(Popup->PopupForm()->Close());
    EXPECT_TRUE(Popup->IsOpen());
    allow = true;
    TScreen::ClosePopupForms();
    EXPECT_FALSE(Popup->IsOpen());

    Popup->SetVisible(true); // visibility opens and closes
    EXPECT_TRUE(Popup->IsOpen());
    uint16_t key = vk::Escape;
    char32_t ch = 0;
    Popup->PopupForm()->KeyDown(key, ch, 0); // Escape in the popup closes it
    EXPECT_FALSE(Popup->IsOpen());
    // Frees the popup forms closed above.
    Application().ProcessMessages();
}

// MaxWidth 100 clamps the popup's width from 120 to 100. Padding adds its sides to the form, so
// 100 + 2 + 2 gives 104 and 60 + 3 + 3 gives 66. The style book's popupstyle background shows at
// 50,50.
TEST_F(PopupFixture, SizePaddingConstraintsAndStyleBookReachTheForm) {
    TStyleBook book(nullptr);
    book.LoadFromText(
        "object popupstyle: TRectangle\n  StyleName = 'popupstyle'\n  Fill.Color = xFF202020\nend\n");
    Popup->SetStyleBook(&book);
    Popup->Constraints()->SetMaxWidth(100);
    Popup->Popup();
    TCustomPopupForm* popupForm = Popup->PopupForm();
    EXPECT_EQ(popupForm->StyleBook(), &book);
    EXPECT_EQ(popupForm->Size(), TSizeF(100, 60));
    popupForm->Padding()->SetRect(2, 3, 2, 3);
    EXPECT_EQ(popupForm->ClientWidth(), 104);
    EXPECT_EQ(popupForm->ClientHeight(), 66);
    TBitmap shot;
    popupForm->PaintTo(shot);
    EXPECT_EQ(shot.Pixel(50, 50), 0xFF202020u);
    Popup->ClosePopup();
    Application().ProcessMessages();
}

// Deleting an open popup defers freeing its form until messages are processed.
TEST_F(PopupFixture, PopupFreedWhileOpenTakesItsFormAlong) {
    Popup->Popup();
    TCustomPopupForm* popupForm = Popup->PopupForm();
    ASSERT_TRUE(popupForm);
    delete Popup;
    EXPECT_EQ(PopupFormsAlive(), 1u); // freed once events return
    Application().ProcessMessages();
    EXPECT_EQ(PopupFormsAlive(), 0u);
    // Deleting the target must not touch the freed popup, which had it as its placement target.
    delete Target; // the free notification dropped the target everywhere
}

// Popup(true) blocks while it runs messages. The 5 ms timer checks on its second tick that the
// popup form is modal, then clicks the OK button, whose modal result ends the modal loop. The
// button stays a child of the popup once it returns to the form.
TEST_F(PopupFixture, AModalPopupRunsUntilAButtonInItGivesAResult) {
    auto* ok = new TButton(Form.get());
    ok->SetParent(Popup);
    ok->SetModalResult(mrOk);
    TTimer timer(nullptr);
    timer.SetInterval(5);
    int ticks = 0;
    bool wasModal = false;
    timer.OnTimer = [&](TTimer*) {
        if (++ticks != 2) return;
        wasModal = Popup->IsOpen() && Popup->PopupForm()->IsModal();
        ok->Click();
    };
    Popup->Popup(true);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(Popup->ModalResult(), mrOk);
    EXPECT_FALSE(Popup->IsOpen());
    EXPECT_EQ(ok->Parent(), Popup);
    EXPECT_EQ(Popup->Parent(), Form.get());
    Application().ProcessMessages();
    EXPECT_EQ(PopupFormsAlive(), 0u);
}
