#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"

#include "foundation/VX.Thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace tk;

namespace {

class TQueueingWorker : public vx::TThread {
  public:
    std::atomic<vx::TThreadID> RanOn{0};

  protected:
    void Execute() override {
        Queue(this, vx::TThreadMethod([this] { RanOn = vx::CurrentThreadID(); }));
    }
};

} // namespace

TEST(EventLoop, AWorkersQueuedCallRunsOnTheMainThreadThroughTheLoop) {
    Application().Initialize();
    TQueueingWorker worker;
    worker.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (worker.RanOn == 0 && std::chrono::steady_clock::now() < deadline)
        Application().HandleMessage();
    EXPECT_EQ(worker.RanOn, vx::MainThreadID());
    worker.WaitFor();
}

TEST(EventLoop, ModalFormsNestedLoopEndsByModalResultAndBlocksOtherForms) {
    Application().Initialize();
    TForm other(nullptr);
    TForm dialog(nullptr);
    dialog.SetClientSize({100, 60});
    bool otherBlockedDuringModal = false;
    int ticks = 0;
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.OnTimer = [&](TTimer*) {
        otherBlockedDuringModal = other.InputBlocked() && !dialog.InputBlocked();
        if (++ticks == 3) dialog.SetModalResult(mrOk);
    };
    std::vector<std::string> events;
    dialog.OnClose = [&](TFmxObject*, TCloseAction& action) {
        events.push_back("close");
        EXPECT_EQ(action, TCloseAction::caHide);
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(otherBlockedDuringModal);
    EXPECT_EQ(events, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(dialog.Visible());
    EXPECT_FALSE(other.InputBlocked());
}

TEST(EventLoop, CloseQueryCanRefuseTheModalEnd) {
    Application().Initialize();
    TForm dialog(nullptr);
    int asked = 0;
    dialog.OnCloseQuery = [&](TFmxObject*, bool& canClose) { canClose = ++asked > 1; };
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.OnTimer = [&](TTimer*) { dialog.SetModalResult(mrCancel); };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2); // the first end was refused and the loop went on
}

// Needs a real display: ctest runs it as RealWindowUnderXvfb, under xvfb-run with Qt's xcb platform.
TEST(RealWindow, ShowsUnderXvfbAndItsScreenshotHasTheFormsColour) {
    if (!std::getenv("VX_UNDER_XVFB"))
        GTEST_SKIP() << "runs only under xvfb-run (ctest: RealWindowUnderXvfb)";
    Application().Initialize();
    TForm form(nullptr);
    form.SetCaption("Screenshot");
    form.SetBoundsF(20, 20, 160, 100);
    form.Fill()->SetColor(0xFF3A6DCE);
    auto* box = new TRectangle(&form);
    box->SetParent(&form);
    box->SetBounds(100, 50, 40, 30);
    box->Fill()->SetColor(0xFFFF0000);
    box->Stroke()->SetKind(TBrushKind::None);
    form.Show();
    ASSERT_TRUE(form.HasNativeWindow());
    // The window maps and paints asynchronously: grab until the form's colour shows or time runs out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    TBitmap shot;
    bool grabbed = false;
    while (std::chrono::steady_clock::now() < deadline) {
        Application().HandleMessage();
        grabbed = form.GrabWindow(shot);
        if (grabbed && shot.Width() >= 160 && shot.Height() >= 100 &&
            (shot.Pixel(10, 10) & 0xFFFFFF) == 0x3A6DCE)
            break;
    }
    ASSERT_TRUE(grabbed);
    ASSERT_GE(shot.Width(), 160);
    ASSERT_GE(shot.Height(), 100);
    EXPECT_EQ(shot.Pixel(10, 10) & 0xFFFFFF, 0x3A6DCEu);
    EXPECT_EQ(shot.Pixel(120, 65) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.Pixel(10, 10) >> 24, 0xFFu);
    form.Hide();
}
