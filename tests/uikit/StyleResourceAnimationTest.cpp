/*
 * Tests TvxStyleResourceAnimation, which drives a property of its parent from one named style
 * resource to another. The tests cover the pure fade and gradient helpers, the default action that
 * fires when the target joins a form, timed runs in either direction, pictures fitted into the
 * target, re-applying on scale and colour messages, copying with Assign, and objects freed during
 * a run. The fixture keeps a white 300 by 20 rectangle that the form owns but that is not yet on
 * it. A test adds its animations first and then calls ShowRect, and joining the form is when a
 * default action fires. Animations are owned by the rectangle, so deleting the rectangle frees
 * them as well.
 */
#include "StyleResourceTestSupport.h"

#include "UikitTestSupport.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"
#include "uikit/VX.Forms.FMX.h"
#include "uikit/VX.PictureHelperObject.FMX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tk;
using namespace vx;
using namespace vx::test;

namespace {

struct AnimationFixture : StyleResourceFixture {
    void SetUp() override {
        StyleResourceFixture::SetUp();
        // Passes empty style text, so no test style is loaded on top of what the base fixture set
        // up.
        LoadStyles("");
        // Owned by the form but not yet its child; ShowRect parents it later, which is what fires
        // default actions.
        Rect = new TRectangle(Form.get());
        Rect->SetBounds(0, 0, 300, 20);
        Rect->Fill()->SetColor(TAlphaColors::White);
    }
    // An animation of the rectangle's property between two named resources (either may be empty).
    TvxStyleResourceAnimation* AddAnimation(const std::string& property, const std::string& start,
                                            const std::string& stop) {
        // The rectangle owns the animation as well as parenting it. Tests that loop delete each
        // animation themselves, so that only one animation drives the fill at a time.
        auto* animation = new TvxStyleResourceAnimation(Rect);
        animation->SetPropertyName(property);
        animation->StartValue()->SetStyleLookup(start);
        animation->StopValue()->SetStyleLookup(stop);
        animation->SetParent(Rect);
        return animation;
    }
    void ShowRect() { Rect->SetParent(Form.get()); }
    TRectangle* Rect = nullptr;
};

// A brush object holding a small solid-coloured bitmap brush.
std::unique_ptr<TBrushObject> BitmapBrush(TAlphaColor color) {
    // Has no owner and no parent, so an animation reaches it only through SetStyleResourceItem.
    auto object = std::make_unique<TBrushObject>(nullptr);
    object->Brush()->SetKind(TBrushKind::Bitmap);
    TBitmap* bitmap = object->Brush()->Bitmap()->Bitmap();
    // At 2 by 2 every pixel holds the one colour, so any pixel can be sampled.
    bitmap->SetSize(2, 2);
    bitmap->Clear(color);
    return object;
}

// A picture-helper object holding an SVG of its own.
std::unique_ptr<TvxPictureHelperObject> Picture(const std::string& svgText) {
    auto object = std::make_unique<TvxPictureHelperObject>(nullptr);
    TvxSVGImage svg;
    svg.SetSVG(svgText);
    object->PictureHelper()->Image()->SetSVGImage(&svg);
    return object;
}

// A 20 by 10 picture filled with a single colour, used as the stop picture of the cross-fade test.
const char* const GreenSVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 10\">"
                             "<rect width=\"20\" height=\"10\" fill=\"#00ff00\"/></svg>";

// A root with a scene of scale 2, as a form on a HiDPI screen.
class THiDpiScene : public TLayout, public IScene {
  public:
    using TLayout::TLayout;
    // As a root, it gives a rectangle parented to it a scene scale of 2. It has no canvas, and
    // screen coordinates equal local ones.
    bool IsRoot() const override { return true; }
    TCanvas* GetCanvas() const override { return nullptr; }
    float GetSceneScale() const override { return 2; }
    void AddUpdateRect(const TRectF&) override {}
    TPointF LocalToScreen(const TPointF& p) const override { return p; }
    TPointF ScreenToLocal(const TPointF& p) const override { return p; }
};

// Reads one 8-bit channel of a TAlphaColor: shift 24 is alpha, 16 red, 8 green and 0 blue.
uint8_t Channel(TAlphaColor color, int shift) {
    return uint8_t((color >> shift) & 0xFF);
}

} // namespace

// ---------------------------------------------------------------- pure pieces

struct FadeCase {
    // Progress of the run, from 0 to 1.
    float T;
    bool Inverse, Blend;
    // Expected opacities of the start picture and of the stop picture drawn over it.
    float First, Second;
};

TEST(BitmapFade, OpacitiesOfTheTwoPicturesFollowDirectionAndBlending) {
    // Forward without blend, the stop picture follows t while the start picture stays at 1 until
    // the last tenth: at 0.95, 0.05 of that tenth is left, which gives 0.5. With blend the two are
    // 1 - t and t, so 0.7 and 0.3 at t 0.3. Inverse rows mirror t: inverse 0.05 expects what
    // forward 0.95 does, and inverse blended 0.3 gives 0.3 and 0.7.
    const FadeCase cases[] = {
        {0.95f, false, false, 0.5f, 0.95f}, // the picture underneath fades only in the last tenth
        {0.50f, false, false, 1.0f, 0.5f},  {0.30f, false, true, 0.7f, 0.3f},
        {0.05f, true, false, 0.5f, 0.95f},  {0.50f, true, false, 1.0f, 0.5f},
        {0.30f, true, true, 0.3f, 0.7f},    {1.00f, false, false, 0.0f, 1.0f},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.T << " inverse=" << c.Inverse << " blend=" << c.Blend);
        const TvxFadeOpacities o = BitmapFadeOpacities(c.T, c.Inverse, c.Blend);
        EXPECT_NEAR(o.First, c.First, 1e-5);
        EXPECT_NEAR(o.Second, c.Second, 1e-5);
    }
}

struct GradientSizeCase {
    float Width, Height;
    int PixelsWide, PixelsHigh;
};

TEST(RenderGradient, BitmapsAreAtMostFiftyPixelsAndNeverFromBadSizes) {
    // The toolkit is set up before any bitmap is made.
    InitializeToolkit();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each side is capped at 50 pixels, rounded to the nearest pixel and floored at 0. So 300 by
    // 20 gives 50 by 20, 10 by 80 gives 10 by 50, and 12.6 by 3.4 gives 13 by 3. A negative or NaN
    // width gives 0 while the height is still kept.
    const GradientSizeCase cases[] = {
        {300, 20, 50, 20}, {10, 80, 10, 50}, {0, 20, 0, 20},
        {-5, 10, 0, 10},   {nan, 10, 0, 10}, {12.6f, 3.4f, 13, 3},
    };
    TGradient gradient;
    for (const GradientSizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        TBitmap bitmap;
        RenderGradient(gradient, bitmap, TRectF(0, 0, c.Width, c.Height));
        EXPECT_EQ(bitmap.Width(), c.PixelsWide);
        EXPECT_EQ(bitmap.Height(), c.PixelsHigh);
    }
    TBitmap filled;
    RenderGradient(gradient, filled, TRectF(0, 0, 300, 20));
    EXPECT_NE(filled.Pixel(0, 0), filled.Pixel(49, 19)); // the gradient, black to white
    // The top byte is alpha, and the rendered gradient is opaque.
    EXPECT_EQ(filled.Pixel(0, 0) >> 24, 0xFFu);

    // A gradient with no points leaves the bitmap empty even for a target with room.
    gradient.Points.clear();
    RenderGradient(gradient, filled, TRectF(0, 0, 300, 20));
    EXPECT_TRUE(filled.IsEmpty());
}

// ---------------------------------------------------------------- default actions

struct NoneBrushCase {
    // Property path the animation drives.
    const char* Property;
    // Whether the brush kind ends up solid: assigning the whole Fill brush replaces its kind,
    // while Fill.Color sets only the colour and leaves the gradient kind in place.
    bool SolidAfterwards;
};

TEST_F(AnimationFixture, AStopBrushOfKindNoneSetsColourZero) {
    const NoneBrushCase cases[] = {{"Fill", true}, {"Fill.Color", false}};
    for (const NoneBrushCase& c : cases) {
        SCOPED_TRACE(c.Property);
        // Takes the rectangle off the form, so ShowRect makes it join again on each pass.
        Rect->SetParent(nullptr);
        // A gradient kind shows whether the action replaced the whole brush or only its colour.
        Rect->Fill()->SetKind(TBrushKind::Gradient);
        Rect->Fill()->SetColor(TAlphaColors::White);
        // test.none.clr is expected to give a brush of kind None, which the action applies as
        // colour 0.
        TvxStyleResourceAnimation* animation = AddAnimation(c.Property, "", "test.none.clr");
        animation->SetDefaultStyle(true);
        ShowRect(); // joining the form applies the default: the start end is empty, so the stop end
        EXPECT_EQ(Rect->Fill()->Color(), 0u);
        EXPECT_EQ(Rect->Fill()->Kind() == TBrushKind::Solid, c.SolidAfterwards);
        EXPECT_EQ(animation->LastAction(), adDst);
        EXPECT_TRUE(animation->IsLoaded());
        // After a default action the animation keeps no values, so its type is back to None.
        EXPECT_EQ(animation->Type(), TvxAniType::None); // the values live only for the action
        delete animation;
    }
}

TEST_F(AnimationFixture, WithoutDefaultStyleJoiningTheFormChangesNothing) {
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "test.red.clr", "test.blue.clr");
    ShowRect();
    EXPECT_EQ(Rect->Fill()->Color(), TAlphaColors::White);
    EXPECT_TRUE(animation->IsLoaded());
    // Joining the form loads both ends, but without DefaultStyle neither end is applied.
    EXPECT_EQ(animation->LastAction(), adNone);
    animation->SetDefaultStyle(true);
    animation->DoDefaultAction();
    // With both ends named, the default action uses the start end. In the first test an empty
    // start left only the stop end.
    EXPECT_EQ(Rect->Fill()->Color(), 0xFFFF0000u); // the start end first
    EXPECT_EQ(animation->LastAction(), adSrc);
}

TEST_F(AnimationFixture, AGradientOfAWideTargetIsRenderedSmallAndStretched) {
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "", "test.gradient.clr");
    animation->SetDefaultStyle(true);
    ShowRect();
    // A gradient resource becomes a bitmap brush: the 300 width is rendered as 50 pixels and
    // stretched back over the target, and the height of 20 stays 20.
    EXPECT_EQ(Rect->Fill()->Kind(), TBrushKind::Bitmap);
    EXPECT_EQ(Rect->Fill()->Bitmap()->WrapMode(), TWrapMode::TileStretch);
    const TBitmap* bitmap = Rect->Fill()->Bitmap()->Bitmap();
    EXPECT_EQ(bitmap->Width(), 50);
    EXPECT_EQ(bitmap->Height(), 20);
    EXPECT_EQ(animation->LastAction(), adDst);
}

TEST_F(AnimationFixture, AGradientNeedsATargetWithRoom) {
    // Zero width leaves no room, so no gradient bitmap is made, nothing is applied, and the last
    // action stays adNone.
    Rect->SetBounds(0, 0, 0, 20);
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "", "test.gradient.clr");
    animation->SetDefaultStyle(true);
    ShowRect();
    EXPECT_EQ(Rect->Fill()->Kind(), TBrushKind::Solid); // untouched
    EXPECT_EQ(animation->LastAction(), adNone);
}

TEST_F(AnimationFixture, PropertiesThatCannotTakeAResourceAreLeftAlone) {
    // An unknown property, a string property, an unknown sub-property and a point property. None
    // of them takes a brush or colour, so neither the default action nor the update action may
    // change the white fill, and both report adNone.
    for (const char* property : {"NoSuchProperty", "StyleName", "Fill.NoSuch", "Position"}) {
        SCOPED_TRACE(property);
        TvxStyleResourceAnimation* animation = AddAnimation(property, "test.red.clr", "test.blue.clr");
        animation->SetDefaultStyle(true);
        animation->SetDuration(0);
        ShowRect();
        animation->Start();
        animation->DoUpdateAction();
        EXPECT_EQ(Rect->Fill()->Color(), TAlphaColors::White);
        EXPECT_EQ(animation->LastAction(), adNone);
        // Off the form again, so the next property's animation starts from a fresh join.
        Rect->SetParent(nullptr);
        delete animation;
    }
}

// ---------------------------------------------------------------- runs on the clock

struct RunCase {
    // When true, the run goes backwards and ends on the start end.
    bool Inverse;
    TAlphaColor End;
    TvxAnimationDesignator Last;
};

TEST_F(AnimationFixture, AColourRunReachesItsEndExactlyInEitherDirection) {
    // Forward ends on the stop end, test.blue.clr, and records adDst; inverse ends on the start
    // end, test.red.clr, and records adSrc.
    const RunCase cases[] = {{false, 0xFF0000FF, adDst}, {true, 0xFFFF0000, adSrc}};
    ShowRect();
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.Inverse ? "inverse" : "forward");
        TvxStyleResourceAnimation* animation = AddAnimation("Fill.Color", "test.red.clr", "test.blue.clr");
        animation->SetInverse(c.Inverse);
        animation->Start();
        // 96 is about half of the default 0.2 duration, so both the red and blue channels must be
        // clearly present. The further 160 carries the run past its end.
        Advance(96);
        const TAlphaColor middle = Rect->Fill()->Color();
        EXPECT_GT(Channel(middle, 16), 0x40);
        EXPECT_GT(Channel(middle, 0), 0x40);
        Advance(160);
        EXPECT_FALSE(animation->Running());
        EXPECT_EQ(Rect->Fill()->Color(), c.End);
        EXPECT_EQ(animation->LastAction(), c.Last);
        delete animation;
    }
}

TEST_F(AnimationFixture, DurationsThatAreNoTimeLandOnTheEndAtOnce) {
    ShowRect();
    // Zero, negative and NaN durations all count as no time: Start lands on the stop end at once
    // and the animation is not left running.
    for (const float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(duration);
        // Reset on each pass, so the stop colour can only come from this pass's animation.
        Rect->Fill()->SetColor(TAlphaColors::White);
        TvxStyleResourceAnimation* animation = AddAnimation("Fill", "test.red.clr", "test.blue.clr");
        animation->SetDuration(duration);
        animation->Start();
        EXPECT_FALSE(animation->Running());
        EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
        delete animation;
    }
}

TEST_F(AnimationFixture, StartingARunningAnimationRunsItAgainFromItsStart) {
    ShowRect();
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "test.red.clr", "test.blue.clr");
    animation->Start();
    Advance(48);
    // Starting again at 48 puts the run back at its beginning; 96 later it must still be mixed
    // rather than jumped to the stop colour.
    animation->Start(); // a trigger firing again
    Advance(96);
    const TAlphaColor middle = Rect->Fill()->Color();
    EXPECT_GT(Channel(middle, 16), 0x40) << std::hex << middle; // on its way again, not parked at the end
    EXPECT_GT(Channel(middle, 0), 0x40) << std::hex << middle;
    Advance(160);
    EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
}

TEST_F(AnimationFixture, StartFromCurrentTakesTheTargetsColourAsTheStart) {
    ShowRect();
    Rect->Fill()->SetColor(0xFF00FF00);
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "", "test.blue.clr");
    // With the start end empty, the fill's current colour set above becomes the start, so mid-run
    // the green channel is still high.
    animation->SetStartFromCurrent(true);
    animation->Start();
    Advance(96);
    const TAlphaColor middle = Rect->Fill()->Color();
    EXPECT_GT(Channel(middle, 8), 0x40); // still partly green
    EXPECT_GT(Channel(middle, 0), 0x40);
    Advance(160);
    EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
}

TEST_F(AnimationFixture, ABitmapFadeWithoutBlendDrawsTheStartHalfAndTheStopNearlyFullAtNinetyFivePercent) {
    auto red = BitmapBrush(0xFFFF0000), blue = BitmapBrush(0xFF0000FF);
    ShowRect();
    // Empty lookups, because both ends are given as resource objects directly.
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "", "");
    animation->StartValue()->SetStyleResourceItem(red.get());
    animation->StopValue()->SetStyleResourceItem(blue.get());
    animation->SetDuration(1);
    animation->Start();
    // Two bitmap brushes make this a bitmap run.
    EXPECT_EQ(animation->Type(), TvxAniType::Bitmap);
    // Moving the clock by 950 and then firing the timers puts the one-second run at 0.95, the
    // point the pixel check describes.
    Now += 950;
    TTimer::ProcessTimers();
    const TBitmap* faded = Rect->Fill()->Bitmap()->Bitmap();
    ASSERT_EQ(Rect->Fill()->Kind(), TBrushKind::Bitmap);
    ASSERT_EQ(faded->Width(), 2);
    // Red at 0.5 under blue at 0.95: alpha 0.975, red 0.025 of it, blue 0.95.
    const TAlphaColor pixel = faded->Pixel(1, 1);
    // The alpha is 0.95 + 0.5 × 0.05 = 0.975, about 249. The colour channels are expected
    // un-premultiplied: red 0.025 and blue 0.95, each divided by 0.975, give about 7 and 248.
    EXPECT_NEAR(Channel(pixel, 24), 249, 3);
    EXPECT_NEAR(Channel(pixel, 16), 7, 4);
    EXPECT_NEAR(Channel(pixel, 0), 248, 4);
    Advance(100);
    EXPECT_EQ(faded->Pixel(0, 0), 0xFF0000FFu);
    // Finishing drops the values, just as a default action does.
    EXPECT_EQ(animation->Type(), TvxAniType::None); // finished: the values are gone
}

// ---------------------------------------------------------------- pictures

struct PictureCase {
    float Width, Height;
    int PixelsWide, PixelsHigh;
};

TEST_F(AnimationFixture, APictureResourceIsDrawnFittedIntoTheTarget) {
    auto redBlue = Picture(RedBlueSVG()); // 20 x 10
    // The 20 by 10 picture is fitted keeping its 2:1 shape. 40 by 20 fits exactly; 60 by 20 is
    // limited by its height to 40 by 20; 20 by 40 is limited by its width to 20 by 10; a 0 by 0
    // target gets the picture at its own size.
    const PictureCase cases[] = {{40, 20, 40, 20}, {60, 20, 40, 20}, {20, 40, 20, 10}, {0, 0, 20, 10}};
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        Rect->SetParent(nullptr);
        Rect->SetBounds(0, 0, c.Width, c.Height);
        TvxStyleResourceAnimation* animation = AddAnimation("Fill.Bitmap.Bitmap", "", "");
        animation->StopValue()->SetStyleResourceItem(redBlue.get());
        animation->SetDefaultStyle(true);
        ShowRect();
        const TBitmap* bitmap = Rect->Fill()->Bitmap()->Bitmap();
        ASSERT_EQ(bitmap->Width(), c.PixelsWide);
        ASSERT_EQ(bitmap->Height(), c.PixelsHigh);
        // Samples on the middle row, one pixel in from each side: the left must be Red and the
        // right Blue.
        EXPECT_EQ(bitmap->Pixel(1, c.PixelsHigh / 2), Red);
        EXPECT_EQ(bitmap->Pixel(c.PixelsWide - 2, c.PixelsHigh / 2), Blue);
        EXPECT_EQ(animation->LastAction(), adDst);
        delete animation;
    }
}

TEST_F(AnimationFixture, APictureWithoutSizeGivesNoBitmap) {
    auto empty = Picture("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0 0\"/>");
    ShowRect();
    TvxStyleResourceAnimation* animation = AddAnimation("Fill.Bitmap.Bitmap", "", "");
    animation->StopValue()->SetStyleResourceItem(empty.get());
    animation->SetDefaultStyle(true);
    animation->DoDefaultAction();
    const TBitmap* bitmap = Rect->Fill()->Bitmap()->Bitmap();
    EXPECT_TRUE(bitmap->IsEmpty()); // nothing sized from a division by the picture's 0 x 0
}

TEST_F(AnimationFixture, PicturesAreDrawnAtTheScenesPixelScale) {
    auto redBlue = Picture(RedBlueSVG());
    // A scene of scale 2 on the stack; the rectangle is taken off it at the end, before the scene
    // is destroyed.
    THiDpiScene scene(nullptr);
    Rect->SetBounds(0, 0, 40, 20);
    TvxStyleResourceAnimation* animation = AddAnimation("Fill.Bitmap.Bitmap", "", "");
    animation->StopValue()->SetStyleResourceItem(redBlue.get());
    animation->SetDefaultStyle(true);
    Rect->SetParent(&scene);
    const TBitmap* bitmap = Rect->Fill()->Bitmap()->Bitmap();
    // 40 by 20 at scale 2 gives 80 by 40 pixels, and x 70 on row 20 lies far enough right to be
    // Blue.
    EXPECT_EQ(bitmap->Width(), 80);
    EXPECT_EQ(bitmap->Height(), 40);
    EXPECT_EQ(bitmap->Pixel(70, 20), Blue);
    Rect->SetParent(nullptr);
}

TEST_F(AnimationFixture, ABlendedPictureRunCrossFadesOnTheClockAndEndsOnTheStopPicture) {
    auto redBlue = Picture(RedBlueSVG()), green = Picture(GreenSVG);
    Rect->SetBounds(0, 0, 40, 20);
    ShowRect();
    TvxStyleResourceAnimation* animation = AddAnimation("Fill.Bitmap.Bitmap", "", "");
    animation->StartValue()->SetStyleResourceItem(redBlue.get());
    animation->StopValue()->SetStyleResourceItem(green.get());
    // With blend on, both pictures fade at once, so mid-run a single pixel holds both colours.
    animation->SetBlend(true);
    animation->Start();
    Advance(96);
    const TBitmap* bitmap = Rect->Fill()->Bitmap()->Bitmap();
    ASSERT_EQ(bitmap->Width(), 40);
    const TAlphaColor middle = bitmap->Pixel(2, 10);
    EXPECT_GT(Channel(middle, 16), 0x30) << std::hex << middle; // red going
    EXPECT_GT(Channel(middle, 8), 0x30) << std::hex << middle;  // green coming
    Advance(160);
    // At the end, both sample points show the stop picture alone.
    EXPECT_EQ(bitmap->Pixel(2, 10), 0xFF00FF00u);
    EXPECT_EQ(bitmap->Pixel(37, 10), 0xFF00FF00u);
    EXPECT_EQ(animation->LastAction(), adDst);
}

// ---------------------------------------------------------------- re-applying

TEST_F(AnimationFixture, UpdateActionFallsBackToTheOtherEndAndFollowsScaleAndColourMessages) {
    ShowRect();
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "test.red.clr", "test.blue.clr");
    // Duration 0 lands on the stop end at Start, which gives a known last action of adDst.
    animation->SetDuration(0);
    animation->Start();
    ASSERT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
    ASSERT_EQ(animation->LastAction(), adDst);

    // The fill is reset to white before each message, so only a re-application can bring the stop
    // colour back.
    Rect->Fill()->SetColor(TAlphaColors::White);
    // A scale-changed message makes the animation apply its last end again.
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  std::make_unique<TvxScaleChangedMessage>(nullptr, 2));
    EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
    Rect->Fill()->SetColor(TAlphaColors::White);
    SwitchInterfaceColor(TvxInterfaceColorType::icDark);
    EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);

    animation->StopValue()->SetStyleLookup("no.such.clr"); // the stop end has nothing now
    // The stop end now yields nothing, so the update action falls back to the start end and
    // records adSrc.
    animation->DoUpdateAction();
    EXPECT_EQ(Rect->Fill()->Color(), 0xFFFF0000u);
    EXPECT_EQ(animation->LastAction(), adSrc);
}

TEST_F(AnimationFixture, AssigningCopiesTheEndsAndTheRunButNotBlendOrDefaultStyle) {
    TvxStyleResourceAnimation* source = AddAnimation("Fill", "test.red.clr", "test.blue.clr");
    source->SetStartFromCurrent(true);
    source->SetBlend(true);
    source->SetDefaultStyle(true);
    source->SetDuration(0.7f);
    source->SetTrigger("IsMouseOver=true");
    // An unowned copy on the stack.
    TvxStyleResourceAnimation copy(nullptr);
    // Assign carries over the ends, StartFromCurrent, the property, the duration and the trigger,
    // while the copy keeps its own Blend and DefaultStyle of false.
    copy.Assign(source);
    EXPECT_EQ(copy.StartValue()->StyleLookup(), "test.red.clr");
    EXPECT_EQ(copy.StopValue()->StyleLookup(), "test.blue.clr");
    EXPECT_TRUE(copy.StartFromCurrent());
    EXPECT_EQ(copy.PropertyName(), "Fill");
    EXPECT_FLOAT_EQ(copy.Duration(), 0.7f);
    EXPECT_EQ(copy.Trigger(), "IsMouseOver=true");
    EXPECT_FALSE(copy.Blend());
    EXPECT_FALSE(copy.DefaultStyle());
    // A fresh animation's duration is 0.2.
    EXPECT_FLOAT_EQ(TvxStyleResourceAnimation(nullptr).Duration(), 0.2f);
}

// ---------------------------------------------------------------- targets that go away (ASan)

TEST_F(AnimationFixture, ATargetFreedMidRunTakesItsAnimationAlong) {
    ShowRect();
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "test.red.clr", "test.blue.clr");
    animation->SetDuration(1);
    animation->Start();
    Advance(300);
    ASSERT_TRUE(animation->Running());
    // Deleting the rectangle frees the running animation it owns. The next clock step and the
    // colour switch must not reach it, which AddressSanitizer would report.
    delete Rect;
    Advance(1000); // the timer must not reach the freed animation
    SwitchInterfaceColor(TvxInterfaceColorType::icDark);
}

TEST_F(AnimationFixture, AResourceFreedMidRunLeavesTheRunToEndOnTheValuesRead) {
    auto red = std::make_unique<TBrushObject>(nullptr);
    red->Brush()->SetColor(0xFFFF0000);
    auto blue = std::make_unique<TBrushObject>(nullptr);
    blue->Brush()->SetColor(0xFF0000FF);
    ShowRect();
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "", "");
    animation->StartValue()->SetStyleResourceItem(red.get());
    animation->StopValue()->SetStyleResourceItem(blue.get());
    animation->SetDuration(0.5f);
    animation->Start();
    Advance(200);
    // Both resources are freed mid-run, and the stop end's item pointer goes back to nullptr.
    blue.reset();
    red.reset();
    EXPECT_EQ(animation->StopValue()->StyleResourceItem(), nullptr);
    // The run still ends on the stop colour it read when it started.
    Advance(400);
    EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
    animation->DoUpdateAction(); // nothing to apply any more: no change, no crash
    EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
}

TEST_F(AnimationFixture, ATargetReleasedFromItsAnimationsOwnEventsIsFreedAfterwards) {
    ShowRect();
    TvxStyleResourceAnimation* animation = AddAnimation("Fill", "test.red.clr", "test.blue.clr");
    int frames = 0;
    // Releases the rectangle on the third frame and again on finish. Release defers the free, so
    // the animation keeps running through its own events and reaches the stop colour.
    animation->OnProcess = [&](TAnimation*) {
        if (++frames == 3) Rect->Release();
    };
    animation->OnFinish = [&](TAnimation*) { Rect->Release(); };
    animation->Start();
    Advance(300);
    EXPECT_FALSE(animation->Running());
    EXPECT_EQ(Rect->Fill()->Color(), 0xFF0000FFu);
    // The guard tracks whether the rectangle survives FreeReleasedObjects.
    TObjectGuard guard(Rect);
    TFmxObject::FreeReleasedObjects();
    EXPECT_FALSE(guard.Alive());
}

// ---------------------------------------------------------------- in a style book

TEST_F(StyleResourceFixture, StylesCreateAnimationsByClassNameAndTheirCopiesFollowTheTriggers) {
    // Two animations on one background. over drives Fill to test.blue.clr while the mouse is over
    // the control, and out drives it to test.red.clr when it is not. out is the default applied
    // when the control joins the form, and both have Duration 0, so each change lands at once.
    LoadStyles(R"(
object testanimstyle: TLayout
  StyleName = 'testanimstyle'
  object background: TRectangle
    StyleName = 'background'
    Align = Client
    object over: TvxStyleResourceAnimation
      PropertyName = 'Fill'
      Duration = 0
      Trigger = 'IsMouseOver=true'
      StopValue.StyleLookup = 'test.blue.clr'
    end
    object out: TvxStyleResourceAnimation
      PropertyName = 'Fill'
      Duration = 0
      DefaultStyle = True
      Trigger = 'IsMouseOver=false'
      StopValue.StyleLookup = 'test.red.clr'
    end
  end
end
)");
    TStateControl* control = AddStateControl("testanimstyle");
    TRectangle* background = nullptr;
    ASSERT_TRUE(control->FindStyleResource("background", background));
    EXPECT_EQ(background->Fill()->Color(), 0xFFFF0000u); // the default end, on joining the form
    // Moving the mouse over the control fires the over trigger; MouseLeave then fires out, which
    // brings the default end back.
    Form->MouseMove(0, 10, 10);
    EXPECT_EQ(background->Fill()->Color(), 0xFF0000FFu);
    Form->MouseLeave();
    EXPECT_EQ(background->Fill()->Color(), 0xFFFF0000u);
}
