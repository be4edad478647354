// The cursor a form shows for its controls, the context-menu road of a right-button release, and
// the position-change hook.

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tk;

namespace {

// A control that answers the context-menu question as told and records that it was asked.
class TMenuControl : public TLayout {
  public:
    TMenuControl(TFmxObject* owner, std::string name, bool answers, std::vector<std::string>& asked)
        : TLayout(owner), FName(std::move(name)), FAnswers(answers), FAsked(asked) {
        // Hit testing is switched on so that the form can find this control under the pointer.
        SetHitTest(true);
    }
    bool ShowContextMenu(const TPointF& screen) override {
        // Records the point it was given, which is in screen coordinates. With the form at (100,
        // 50), a click at form point (30, 30) is recorded as 130,80.
        FAsked.push_back(FName + " at " + std::to_string(int(screen.X)) + "," +
                         std::to_string(int(screen.Y)));
        return FAnswers;
    }
    int Moves = 0;

  protected:
    void PositionChanged() override { ++Moves; }

  private:
    std::string FName;
    bool FAnswers;
    // Refers to the fixture's Asked vector, which outlives every control made by Add.
    std::vector<std::string>& FAsked;
};

struct ControlHooksTest : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        Form.SetBoundsF(100, 50, 300, 200);
    }
    // `bounds` in the parent, left, top, right, bottom.
    TMenuControl* Add(TFmxObject* parent, const char* name, bool answers, TRectF bounds) {
        auto* control = new TMenuControl(&Form, name, answers, Asked);
        control->SetParent(parent);
        // Turns left, top, right, bottom into the position and size that SetBounds takes; {10, 10,
        // 150, 80} becomes 140 by 70 at (10, 10).
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        return control;
    }
    void RightClick(float x, float y) {
        // The move comes first so that the press and release land on a form that already tracks
        // the control under the pointer.
        Form.MouseMove(0, x, y);
        Form.MouseDown(TMouseButton::mbRight, ssRight, x, y);
        Form.MouseUp(TMouseButton::mbRight, 0, x, y);
    }
    TForm Form{nullptr};
    std::vector<std::string> Asked;
};

} // namespace

TEST_F(ControlHooksTest, ARightReleaseAsksTheControlUnderThePointerThenItsParentsUntilOneAnswers) {
    TMenuControl* outer = Add(&Form, "outer", true, {0, 0, 200, 100});
    TMenuControl* middle = Add(outer, "middle", false, {10, 10, 150, 80});
    Add(middle, "inner", false, {10, 10, 50, 40});
    // In form points, inner covers (20, 20) to (60, 50), middle (10, 10) to (150, 80) and outer
    // (0, 0) to (200, 100). Outer answers true, so every list ends with outer. The point (100, 30)
    // misses inner and starts at middle.
    const struct {
        float X, Y;
        std::vector<std::string> Asked;
    } cases[] = {
        {30, 30, {"inner at 130,80", "middle at 130,80", "outer at 130,80"}},
        {100, 30, {"middle at 200,80", "outer at 200,80"}},
        {250, 150, {}}, // over the bare form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        Asked.clear();
        RightClick(c.X, c.Y);
        EXPECT_EQ(Asked, c.Asked);
    }
    Asked.clear();
    // A separate control that answers true, with a child that does not: the release asks the
    // child, then stops at stops, whose own parent is the form.
    auto* stops = Add(&Form, "stops", true, {220, 0, 270, 50});
    Add(stops, "child", false, {0, 0, 20, 20});
    RightClick(225, 5);
    EXPECT_EQ(Asked, (std::vector<std::string>{"child at 325,55", "stops at 325,55"}));
    Asked.clear();
    Form.MouseDown(TMouseButton::mbLeft, ssLeft, 30, 30);
    Form.MouseUp(TMouseButton::mbLeft, 0, 30, 30);
    EXPECT_TRUE(Asked.empty()) << "only the right button";
}

TEST_F(ControlHooksTest, TheFormShowsTheCursorOfTheControlUnderThePointerOrHoldingTheCapture) {
    TMenuControl* panel = Add(&Form, "panel", false, {0, 0, 100, 100});
    TMenuControl* edge = Add(panel, "edge", false, {90, 0, 100, 100});
    TMenuControl* plain = Add(panel, "plain", false, {0, 0, 40, 40});
    panel->SetCursor(TCursor::HandPoint);
    edge->SetCursor(TCursor::SizeWE);
    EXPECT_EQ(plain->InheritedCursor(), TCursor::HandPoint) << "Default takes the parent's";
    // The steps run in order and share the pointer, capture and hover state left by the step
    // before. After plain is deleted the form shows Default, even though panel with HandPoint lies
    // under (20, 20), because no move has come since.
    const struct {
        const char* Step;
        std::function<void()> Do;
        TCursor Shown;
    } steps[] = {
        {"over the bare form", [&] { Form.MouseMove(0, 200, 150); }, TCursor::Default},
        {"over a child without its own", [&] { Form.MouseMove(0, 20, 20); }, TCursor::HandPoint},
        {"over the edge", [&] { Form.MouseMove(0, 95, 50); }, TCursor::SizeWE},
        {"pressed on the edge", [&] { Form.MouseDown(TMouseButton::mbLeft, ssLeft, 95, 50); },
         TCursor::SizeWE},
        {"held, off the edge: the capture's", [&] { Form.MouseMove(ssLeft, 200, 150); }, TCursor::SizeWE},
        {"released there", [&] { Form.MouseUp(TMouseButton::mbLeft, 0, 200, 150); }, TCursor::Default},
        {"the hovered control changes its cursor",
         [&] {
             // Moves back over plain first, so that plain is the hovered control when its cursor
             // changes.
             Form.MouseMove(0, 20, 20);
             plain->SetCursor(TCursor::IBeam);
         },
         TCursor::IBeam},
        {"the hovered control goes", [&] { delete plain; }, TCursor::Default},
    };
    for (const auto& step : steps) {
        step.Do();
        EXPECT_EQ(Form.Cursor(), step.Shown) << step.Step;
    }
    EXPECT_EQ(Form.WindowCursor(), TCursor::Default) << "no native window here";
}

TEST_F(ControlHooksTest, ThePositionHookHearsMovesByCodeBoundsAndAnimationButNotSizeChanges) {
    TMenuControl* c = Add(&Form, "c", false, {0, 0, 50, 20});
    // Zeroed after Add, whose SetBounds placed the control, so only the moves below are counted.
    c->Moves = 0;
    c->Position()->SetX(10);
    EXPECT_EQ(c->Moves, 1);
    // The position (10, 0) stays the same, and only the width grows from 50 to 80.
    c->SetBounds(10, 0, 80, 20);
    EXPECT_EQ(c->Moves, 1) << "only the size changed";
    c->SetBounds(20, 5, 80, 20);
    EXPECT_EQ(c->Moves, 2);
    double now = 1000;
    // The clock reads now by reference, so each loop step below advances the time the animation
    // sees by one timer interval.
    SetClock([&] { return now; });
    auto* slide = new TFloatAnimation(c);
    slide->SetParent(c);
    slide->SetPropertyName("Position.X");
    slide->SetStartValue(20);
    slide->SetStopValue(60);
    slide->SetDuration(0.1f);
    slide->Start();
    for (int i = 0; i < 10; ++i) {
        now += TAnimation::TimerInterval;
        TTimer::ProcessTimers();
    }
    SetClock(nullptr);
    // Ten ticks of TimerInterval are expected to carry the 0.1 second slide to its stop value of
    // 60.
    EXPECT_FLOAT_EQ(c->Position()->X(), 60);
    EXPECT_GE(c->Moves, 5) << "each frame of the slide";
}
