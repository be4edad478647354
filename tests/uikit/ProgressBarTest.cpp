// The kit's progress bar: its range on the kit's style, the marquee mode that hides the indicator's
// fill and gives it back, and the runner crossing the whole bar on the test clock.

#include "tests/uikit/StyledControlTestSupport.h"
#include "uikit/VXctrl.ProgressBar.FMX.h"

#include <cmath>
#include <limits>

namespace vx {
namespace {

using namespace tk;

// The kit's parts: tracks with their indicators, a 30-wide runner inside the horizontal indicator
// designed to cross 100 points in one second.
const char* const ProgressStyles = R"(object vxprogressbar: TLayout
  StyleName = 'vx.progressbar.style'
  object htrack: TRectangle
    StyleName = 'htrack'
    Align = Client
    Padding.Left = 1
    Padding.Top = 1
    Padding.Right = 1
    Padding.Bottom = 1
    Fill.Color = xFFE6E6E6
    Stroke.Color = xFFBCBCBC
    object hindicator: TRectangle
      StyleName = 'hindicator'
      Fill.Color = xFF06B025
      Stroke.Kind = None
      object hanimator: TEllipse
        StyleName = 'hanimator'
        Width = 30
        Height = 18
        Fill.Color = xFF00FF00
        Stroke.Kind = None
        object hanimation: TFloatAnimation
          StyleName = 'hanimation'
          PropertyName = 'Position.X'
          StartValue = 0
          StopValue = 100
          Duration = 1
          Loop = True
          Enabled = True
        end
      end
    end
  end
  object vtrack: TRectangle
    StyleName = 'vtrack'
    Align = Client
    Fill.Color = xFFE6E6E6
    object vindicator: TRectangle
      StyleName = 'vindicator'
      Fill.Color = xFF06B025
    end
  end
end
)";

class ProgressBarTest : public test::StyledControlTest {
  protected:
    std::string Styles() const override { return ProgressStyles; }
    void SetUp() override {
        StyledControlTest::SetUp();
        Bar = Add<TvxProgressBar>(10, 10, 202, 20); // a 200-wide track inside the padding
        Bar->ApplyStyleLookup();
        ASSERT_TRUE(Bar->FindStyleResource("hindicator", Indicator));
        ASSERT_TRUE(Bar->FindStyleResource("hanimator", Runner));
        ASSERT_TRUE(Bar->FindStyleResource("hanimation", Animation));
    }
    TvxProgressBar* Bar = nullptr;
    TRectangle* Indicator = nullptr;
    TControl* Runner = nullptr;
    TFloatAnimation* Animation = nullptr;
};

TEST_F(ProgressBarTest, TakesTheKitsStyleByDefault) {
    EXPECT_EQ(Bar->StyleLookup(), "vx.progressbar.style");
    EXPECT_EQ(Bar->GetDefaultStyleLookupName(), "vx.progressbar.style");
    EXPECT_EQ(Bar->Style(), TvxProgressBarStyle::pbstNormal);
    Bar->SetValue(50);
    EXPECT_EQ(PixelAt(60, 20), 0xFF06B025u);
    EXPECT_EQ(PixelAt(160, 20), 0xFFE6E6E6u);
}

// Empty, inverted and non-finite ranges and values never put NaN or infinity into the layout.
TEST_F(ProgressBarTest, RangesAreGuarded) {
    constexpr float Inf = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float Min, Max, Value, Width;
    };
    const Case cases[] = {
        {0, 100, 50, 100}, {0, 100, 0, 0},    {20, 20, 20, 0},    {20, 20, 30, 0},
        {100, 0, 50, 0},   {0, 100, NaN, 0},  {0, 100, Inf, 200}, {0, 100, -Inf, 0},
        {-Inf, Inf, 0, 0}, {NaN, 100, 50, 0}, {0, NaN, 50, 0},    {0, 1e-30f, 1, 200},
    };
    for (const Case& c : cases) {
        Bar->SetMin(c.Min);
        Bar->SetMax(c.Max);
        Bar->SetValue(c.Value);
        const std::string label =
            std::to_string(c.Min) + ".." + std::to_string(c.Max) + " at " + std::to_string(c.Value);
        EXPECT_TRUE(std::isfinite(Bar->Fraction())) << label;
        EXPECT_TRUE(std::isfinite(Indicator->Width())) << label;
        EXPECT_NEAR(Indicator->Width(), c.Width, 1e-3) << label;
        EXPECT_EQ(Indicator->Visible(), c.Width > 0) << label;
    }
}

TEST_F(ProgressBarTest, MarqueeHidesTheIndicatorFillAndGivesItBack) {
    Bar->SetValue(25);
    Indicator->Fill()->SetKind(TBrushKind::Gradient); // whatever the style had
    for (int round = 0; round < 3; ++round) {
        Bar->SetStyle(TvxProgressBarStyle::pbstMarquee);
        EXPECT_EQ(Indicator->Fill()->Kind(), TBrushKind::None) << round;
        // The indicator spans the track so that the runner inside it can cross the whole bar.
        EXPECT_NEAR(Indicator->Width(), 200, 1e-3) << round;
        EXPECT_TRUE(Indicator->Visible());
        Bar->SetValue(Bar->Value() + 1); // values go on arriving
        EXPECT_NEAR(Indicator->Width(), 200, 1e-3) << round;
        Bar->SetStyle(TvxProgressBarStyle::pbstNormal);
        EXPECT_EQ(Indicator->Fill()->Kind(), TBrushKind::Gradient) << round;
        EXPECT_NEAR(Indicator->Width(), 2 * Bar->Value(), 1e-3) << round;
    }
}

// The runner travels from wholly left of the bar (-30) to wholly right of it (202 + 30) at the
// designed 100 points a second: 2.62 s, whatever the bar's width.
TEST_F(ProgressBarTest, MarqueeRunnerCrossesTheWholeBarOnTheTestClock) {
    EXPECT_FALSE(Runner->Visible()); // a normal bar shows no runner
    EXPECT_FALSE(Animation->Running());
    EXPECT_FLOAT_EQ(Animation->StartValue(), -30);
    EXPECT_FLOAT_EQ(Animation->StopValue(), 232);
    EXPECT_NEAR(Animation->Duration(), 2.62, 1e-4);

    Bar->SetStyle(TvxProgressBarStyle::pbstMarquee);
    EXPECT_TRUE(Runner->Visible());
    ASSERT_TRUE(Animation->Running());
    const struct {
        double AtMs;
        float X;
    } path[] = {{16, -28.4f}, {1312, 101.2f}, {2608, 230.8f}}; // whole timer steps
    double elapsed = 0;
    for (const auto& point : path) {
        RunClock(point.AtMs - elapsed);
        elapsed = point.AtMs;
        EXPECT_NEAR(Runner->Position()->X(), point.X, 1) << point.AtMs << " ms";
    }
    RunClock(100); // looping: back at the left
    EXPECT_LT(Runner->Position()->X(), 0);

    Bar->SetStyle(TvxProgressBarStyle::pbstNormal);
    EXPECT_FALSE(Animation->Running());
    EXPECT_FALSE(Runner->Visible());
}

TEST_F(ProgressBarTest, TheRunnerIsFittedToTheWidthAtTheNextStyleApplication) {
    Bar->SetWidth(402);
    Bar->NeedStyleLookup();
    Bar->ApplyStyleLookup();
    ASSERT_TRUE(Bar->FindStyleResource("hanimation", Animation));
    EXPECT_FLOAT_EQ(Animation->StopValue(), 432);
    EXPECT_NEAR(Animation->Duration(), 4.62, 1e-4);
}

// Styles without the parts, or with a runner that goes nowhere, are taken as they are.
TEST_F(ProgressBarTest, MissingOrDegenerateMarqueePartsAreLeftAlone) {
    std::string flat = ProgressStyles;
    flat.replace(flat.find("StopValue = 100"), 15, "StopValue = 0");
    Book->LoadFromText(flat);
    auto* bar = Add<TvxProgressBar>(10, 40, 202, 20);
    bar->ApplyStyleLookup();
    TFloatAnimation* animation = nullptr;
    ASSERT_TRUE(bar->FindStyleResource("hanimation", animation));
    EXPECT_FLOAT_EQ(animation->Duration(), 1);
    EXPECT_FLOAT_EQ(animation->StopValue(), 232);

    Book->LoadFromText("object vxprogressbar: TLayout\n  StyleName = 'vx.progressbar.style'\nend\n");
    auto* bare = Add<TvxProgressBar>(10, 70, 202, 20);
    bare->ApplyStyleLookup();
    bare->SetStyle(TvxProgressBarStyle::pbstMarquee);
    bare->SetValue(30);
    EXPECT_EQ(bare->Style(), TvxProgressBarStyle::pbstMarquee);
}

TEST_F(ProgressBarTest, VerticalBarsUseTheVerticalParts) {
    Bar->SetOrientation(TOrientation::Vertical);
    Bar->SetBounds(10, 10, 20, 100);
    Bar->SetValue(50);
    Bar->ApplyStyleLookup();
    TRectangle* vertical = nullptr;
    ASSERT_TRUE(Bar->FindStyleResource("vindicator", vertical));
    Bar->SetStyle(TvxProgressBarStyle::pbstMarquee);
    EXPECT_EQ(vertical->Fill()->Kind(), TBrushKind::None);
    EXPECT_NEAR(vertical->Height(), 100, 1e-3);
    Bar->SetStyle(TvxProgressBarStyle::pbstNormal);
    EXPECT_EQ(vertical->Fill()->Kind(), TBrushKind::Solid);
    EXPECT_NEAR(vertical->Height(), 50, 1e-3);
}

} // namespace
} // namespace vx
