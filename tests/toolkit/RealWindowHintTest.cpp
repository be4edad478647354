// Hints in a real window under Xvfb, with the pointer and keys of the X test extension: what the tip
// on the screen shows, how large it gets, and when it goes. ctest runs these in RealWindowUnderXvfb.

#include "tests/toolkit/RealWindowSupport.h"

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Objects.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using vx::test::AddChild;
using namespace tk::testing;

namespace {

constexpr uint32_t FormColour = 0x3A6DCE;

struct TTipBounds {
    int Left = 0, Top = 0, Right = -1, Bottom = -1; // Right and Bottom inclusive; empty: none
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
    bool Empty() const { return Right < Left; }
};

// A form over the whole screen, so that its grab shows every tip over it, with one row that has a hint.
class RealWindowHint : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = RealInputMissing(); !missing.empty()) GTEST_SKIP() << missing;
        Application().Initialize();
        const TSizeF screen = TScreen::Size();
        Form.SetBoundsF(0, 0, screen.cx, screen.cy);
        Form.Fill()->SetColor(0xFF000000 | FormColour);
        Row = AddChild<TRectangle>(&Form, {100, 100, 400, 30});
        Row->Fill()->SetColor(0xFF303030);
        Row->Stroke()->SetKind(TBrushKind::None);
        ASSERT_TRUE(ShowAndWaitForColour(Form, 10, 10, FormColour));
        ASSERT_TRUE(InjectMouseMove(int(screen.cx) - 10, int(screen.cy) - 10));
        PumpUntil([&] { return Grab(); });
        Plain = std::move(Shot);
    }

    bool Grab() {
        Shot = std::make_unique<TBitmap>();
        return Form.GrabWindow(*Shot) && Shot->Width() > 0;
    }

    // Where the last grab differs from the form without a tip.
    TTipBounds Tip() const {
        TTipBounds tip{Shot->Width(), Shot->Height(), -1, -1};
        for (int y = 0; y < std::min(Shot->Height(), Plain->Height()); ++y)
            for (int x = 0; x < std::min(Shot->Width(), Plain->Width()); ++x)
                if ((Shot->Pixel(x, y) & 0xFFFFFF) != (Plain->Pixel(x, y) & 0xFFFFFF)) {
                    tip.Left = std::min(tip.Left, x);
                    tip.Right = std::max(tip.Right, x);
                    tip.Top = std::min(tip.Top, y);
                    tip.Bottom = std::max(tip.Bottom, y);
                }
        return tip.Right < 0 ? TTipBounds{} : tip;
    }

    // Grabs until a tip shows (or until none does, with shown false); answers whether that came.
    bool WaitForTip(bool shown) {
        return PumpUntil([&] { return Grab() && Tip().Empty() != shown; });
    }

    int RedPixels(const TTipBounds& tip) const {
        int red = 0;
        for (int y = tip.Top; y <= tip.Bottom; ++y)
            for (int x = tip.Left; x <= tip.Right; ++x) {
                const TAlphaColor c = Shot->Pixel(x, y);
                red += RedOf(c) > 150 && GreenOf(c) < 90 && BlueOf(c) < 90;
            }
        return red;
    }

    void PointAtTheRow(int dx = 0) {
        const TPointF p = Row->LocalToScreen({60 + float(dx), 15});
        ASSERT_TRUE(InjectMouseMove(int(p.X), int(p.Y)));
    }

    TForm Form{nullptr};
    TRectangle* Row = nullptr;
    std::unique_ptr<TBitmap> Plain, Shot;
};

std::string Repeated(const std::string& part, size_t length) {
    std::string text;
    while (text.size() < length)
        text += part;
    return text.substr(0, length);
}

} // namespace

// A hint is the control's text, not markup: a name written as rich text shows its tags in the tip's
// own small font, not large and red; a long name wraps within the screen, also without spaces.
TEST_F(RealWindowHint, ATipShowsPlainTextWithinTheScreen) {
    const int screenWidth = int(TScreen::Size().cx);
    const struct {
        const char* What;
        std::string Hint;
        bool Long;
    } cases[] = {
        {"markup", "<font color=red size=6>Sunday Service</font>", false},
        {"a long name", Repeated("Aa Sunday Service ", 240), true},
        {"a long word", Repeated("W", 240), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Row->SetHint(c.Hint);
        PointAtTheRow();
        ASSERT_TRUE(WaitForTip(true)) << "no tip came";
        // The tip's own paint may take a frame after it appeared.
        PumpFor(0.3);
        ASSERT_TRUE(Grab());
        const TTipBounds tip = Tip();
        const std::string bounds = std::to_string(tip.Left) + "," + std::to_string(tip.Top) + " " +
                                   std::to_string(tip.Width()) + " x " + std::to_string(tip.Height());
        if (!c.Long) {
            EXPECT_EQ(RedPixels(tip), 0) << "the tip shows the markup's colour";
            EXPECT_LT(tip.Height(), 30) << "the tip is larger than one line of its font: " << bounds;
        } else {
            EXPECT_GT(tip.Left, 0) << bounds;
            EXPECT_LT(tip.Right, screenWidth - 1) << bounds;
            EXPECT_LT(tip.Width(), screenWidth * 3 / 4) << bounds;
            EXPECT_GT(tip.Height(), 40) << "a long hint is not wrapped: " << bounds;
        }
        ASSERT_TRUE(InjectMouseMove(screenWidth - 10, 10));
        ASSERT_TRUE(WaitForTip(false)) << "the tip stayed after the pointer left the row";
    }
}

// The pointer rests on a row while a key scrolls the list: the row under it now shows another name.
// The tip goes at the key and stays away until the pointer moves.
TEST_F(RealWindowHint, AKeyUnderARestingPointerHidesTheTipUntilThePointerMoves) {
    Row->SetHint("Sunday Service");
    // Without a window manager the keys go to the window under the pointer.
    PointAtTheRow();
    ASSERT_TRUE(WaitForTip(true)) << "no tip came";
    int keys = 0;
    Form.OnKeyDown = [&](TFmxObject*, uint16_t&, char32_t&, TShiftState) {
        ++keys;
        Row->SetHint("Youth " + std::to_string(keys));
    };
    ASSERT_TRUE(Xdotool("key Down"));
    ASSERT_TRUE(PumpUntil([&] { return keys > 0; }));
    EXPECT_TRUE(WaitForTip(false)) << "the tip stayed after the key";
    EXPECT_EQ(Form.ShownHint(), "");
    PointAtTheRow(8);
    EXPECT_TRUE(WaitForTip(true)) << "no tip after the pointer moved";
    EXPECT_EQ(Form.ShownHint(), "Youth 1");
}
