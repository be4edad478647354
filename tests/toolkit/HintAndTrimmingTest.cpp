// Offscreen: which hint the form shows under the pointer after keys, scrolls and resizes, a disabled
// control's hint, and text too long for its place ending in an ellipsis.

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Input.h"
#include "toolkit/FMX.Objects.h"

#include "tests/support/AddChild.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tk;
using vx::test::AddChild;

namespace {

struct HintForm {
    HintForm() {
        InitializeToolkit();
        Form.SetClientSize({300, 200});
        Row->SetHint("first row");
    }
    TForm Form{nullptr};
    TRectangle* Row = AddChild<TRectangle>(&Form, {10, 10, 200, 24});
};

} // namespace

// Under a resting pointer a key or a scroll moves what the pointer is over (a list's rows are reused
// for other names): the shown hint goes, the next one waits for the pointer to move.
TEST(Hint, AKeyAScrollOrAResizeHidesItUntilThePointerMoves) {
    const std::pair<const char*, std::function<void(TForm&)>> events[] = {
        {"a key",
         [](TForm& form) {
             uint16_t key = vk::Down;
             char32_t keyChar = 0;
             form.KeyDown(key, keyChar, 0);
         }},
        {"a wheel scroll",
         [](TForm& form) {
             bool handled = false;
             form.MouseWheel(0, -120, handled);
         }},
        {"a resize",
         [](TForm& form) {
             form.SetClientSize({320, 220});
         }},
    };
    for (const auto& [what, event] : events) {
        SCOPED_TRACE(what);
        HintForm f;
        f.Form.MouseMove(0, 50, 20);
        ASSERT_EQ(f.Form.ShownHint(), "first row");
        event(f.Form);
        f.Row->SetHint("other row");
        EXPECT_EQ(f.Form.ShownHint(), "");
        // The window system repeats the pointer's place: still no hint.
        f.Form.MouseMove(0, 50, 20);
        EXPECT_EQ(f.Form.ShownHint(), "");
        f.Form.MouseMove(0, 51, 20);
        EXPECT_EQ(f.Form.ShownHint(), "other row");
    }
}

// A disabled field takes no input, but the pointer on it shows its hint (its whole text), and its
// enabled parent's hint around it.
TEST(Hint, ADisabledControlShowsItsHint) {
    HintForm f;
    auto* field = AddChild<TRectangle>(f.Row, {100, 2, 80, 20});
    field->SetHint("/home/me/archives/a long folder name/Moved.vsprofile");
    field->SetEnabled(false);
    f.Form.MouseMove(0, 150, 20);
    EXPECT_EQ(f.Form.ShownHint(), field->Hint());
    f.Form.MouseMove(0, 50, 20);
    EXPECT_EQ(f.Form.ShownHint(), "first row");
    f.Form.MouseMove(0, 250, 150);
    EXPECT_EQ(f.Form.ShownHint(), "");
}

// Text wider than its place ends with an ellipsis: the text object paints what the canvas draws when
// told to trim, not the text cut at the edge.
TEST(TextTrimming, TextThatDoesNotFitEndsWithAnEllipsis) {
    InitializeToolkit();
    const std::string prompt = "Click Browse to choose export file name.";
    const TRectF place(0, 0, 150, 20);
    const auto canvasText = [&](TTextTrimming trimming) {
        auto bitmap = std::make_unique<TBitmap>(160, 20);
        bitmap->Clear(0xFFFFFFFF);
        TCanvas& canvas = bitmap->Canvas();
        EXPECT_TRUE(canvas.BeginScene());
        canvas.Fill().SetColor(0xFF000000);
        canvas.FillText(place, prompt, false, 1, TTextAlign::Leading, TTextAlign::Center, trimming);
        canvas.EndScene();
        return bitmap;
    };
    const auto textObject = [&](const std::string& text) {
        TForm form(nullptr);
        form.SetClientSize({160, 20});
        form.Fill()->SetColor(0xFFFFFFFF);
        auto* shown = AddChild<TText>(&form, {place.Left, place.Top, place.Width(), place.Height()});
        shown->TextSettings()->SetFontColor(0xFF000000);
        shown->TextSettings()->SetHorzAlign(TTextAlign::Leading);
        shown->SetText(text);
        auto bitmap = std::make_unique<TBitmap>();
        form.PaintTo(*bitmap);
        return bitmap;
    };
    const auto same = [](const std::unique_ptr<TBitmap>& first, const std::unique_ptr<TBitmap>& second) {
        const TBitmap &a = *first, &b = *second;
        if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if ((a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF)) return false;
        return true;
    };
    const auto trimmed = canvasText(TTextTrimming::Character);
    ASSERT_FALSE(same(trimmed, canvasText(TTextTrimming::None))) << "the prompt fits: no case";
    EXPECT_TRUE(same(textObject(prompt), trimmed)) << "the text is cut at the edge, not shortened";
    // A text that fits is drawn whole.
    EXPECT_FALSE(same(textObject("Click Browse"), trimmed));
}
