// The application's event loop on Qt: the Qt loop, woken by the calls queued for the main thread.

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Platform.Qt.h"
#include "toolkit/FMX.PlatformHook.h"
#include "toolkit/FMX.Timers.h"

#include "foundation/VX.Thread.h"

#include <QGuiApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace tk {

using namespace qt;

TApplication& TApplication::Instance() {
    static TApplication application;
    return application;
}

void TApplication::Initialize() {
    // Later calls return at once until Finalize clears the flag.
    if (FInitialized) return;
    FInitialized = true;
    EnsureGuiApplication();
    InitializeToolkit();
    vx::InitializeThreadQueue();
    // Posting to the Qt loop is thread-safe; the call runs on the main thread and drains the queue.
    vx::TThread::SetWakeMainThreadHook([] {
        // With no Qt application the wake-up is dropped; the queue is still drained by
        // CheckSynchronize in the next RunToolkitWork.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { vx::TThread::CheckSynchronize(0); }, Qt::QueuedConnection);
    });
    vx::TThread::SetQueueExceptionHandler([](std::exception_ptr e) { Application().HandleException(e); });
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        CallPlatformHook(
            TPlatformEvent(active ? TPlatformEvent::AppActivate : TPlatformEvent::AppDeactivate, nullptr));
    });
}

void TApplication::Finalize() {
    if (!FInitialized) return;
    vx::TThread::SetWakeMainThreadHook(nullptr);
    vx::TThread::SetQueueExceptionHandler(nullptr);
    FInitialized = false;
}

void TApplication::RunToolkitWork() {
    try {
        vx::TThread::CheckSynchronize(0);
        TTimer::ProcessTimers();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TApplication::DispatchPending(int maxWaitMs) {
    EnsureGuiApplication();
    // processEvents with WaitForMoreEvents blocks until some event arrives; this single-shot timer
    // supplies one after maxWaitMs, capping the wait. A negative maxWaitMs leaves it unstarted, so
    // only a real event or a wake-up ends the wait, and 0 does not wait at all.
    QTimer cap;
    cap.setSingleShot(true);
    cap.setTimerType(Qt::PreciseTimer);
    if (maxWaitMs >= 0) cap.start(maxWaitMs);
    QCoreApplication::processEvents(maxWaitMs != 0 ? QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents
                                                   : QEventLoop::AllEvents);
    cap.stop();
    // Queued calls and toolkit timers run after Qt's events on every pass, so they are served even
    // when no wake-up was posted.
    RunToolkitWork();
}

void TApplication::HandleMessage() {
    DispatchPending(1);
    DoIdle();
}

void TApplication::ProcessMessages() {
    DispatchPending(0);
}

void TApplication::PumpOnce() {
    DoIdle();
    DispatchPending(1);
}

void TApplication::DoIdle() {
    bool done = true;
    try {
        if (OnIdle) OnIdle(nullptr, done);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TApplication::Run() {
    Initialize();
    if (FMainForm) FMainForm->Show();
    FTerminated = false;
    while (!FTerminated) {
        const double nextTimer = TTimer::ProcessTimers();
        // A negative timer result means an unbounded wait; otherwise it is rounded up, e.g. 2.3
        // becomes 3 ms, so the loop does not wake before the timer is due.
        DispatchPending(nextTimer < 0 ? -1 : int(std::ceil(nextTimer)));
        DoIdle();
    }
    while (!TScreen::Forms().empty())
        delete TScreen::Forms().back();
}

void TApplication::HandleException(std::exception_ptr error) {
    if (OnException) {
        // A set OnException takes over entirely: nothing is printed.
        OnException(nullptr, error);
        return;
    }
    try {
        // Rethrown only to read the message: a std::exception prints what(), anything else prints
        // a fixed line.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

} // namespace tk
