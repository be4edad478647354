/*
 * Tests the toolkit's event loop: a call queued by a worker thread runs on the main thread once
 * the loop handles messages, and ShowModal runs a nested loop that ends when a timer sets a modal
 * result, blocks input to other forms while it runs, and lets OnCloseQuery refuse an end.
 */
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"

#include "foundation/VX.Thread.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tk;

namespace {

class TQueueingWorker : public vx::TThread {
  public:
    // Zero until the queued call stores the ID of the thread it ran on.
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
    // The deadline bounds the pumping, so a call that never arrives fails the check instead of
    // hanging the test.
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
        // The third 5 ms tick ends the modal loop; each tick first records whether only the other
        // form was blocked.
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
    // The first query sets asked to 1 and refuses, so the loop goes on; the next tick's query sets
    // it to 2 and allows the end.
    dialog.OnCloseQuery = [&](TFmxObject*, bool& canClose) { canClose = ++asked > 1; };
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.OnTimer = [&](TTimer*) { dialog.SetModalResult(mrCancel); };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2); // the first end was refused and the loop went on
}
