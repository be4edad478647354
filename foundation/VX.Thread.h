#pragma once
// The thread class and the main-thread call queue: worker threads post calls that the main loop runs.
// Every queued entry carries its own IvxEventObj, reset while its call runs, so that a worker removing
// its calls can wait for one that is running.

#include "foundation/VX.EventObj.h"
#include "runtime/SyncObjs.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace vx {

using TThreadID = uint32_t;

// A call for the main thread. Data and Code identify it as a method (an object and an operation of
// it) for RemoveQueuedEvents; a call without Code has no identity and is never matched by a method.
struct TThreadMethod {
    TThreadMethod() = default;
    // Any callable, so that a lambda can be posted as it stands.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TThreadMethod> &&
             std::is_constructible_v<std::function<void()>, F>) TThreadMethod(F&& call)
        : Call(std::forward<F>(call)) {}
    TThreadMethod(std::function<void()> call, const void* data, const void* code)
        : Call(std::move(call)), Data(data), Code(code) {}

    bool HasIdentity() const { return Code != nullptr; }
    bool SameMethod(const TThreadMethod& other) const {
        return HasIdentity() && Code == other.Code && Data == other.Data;
    }

    std::function<void()> Call;
    const void* Data = nullptr;
    const void* Code = nullptr;
};

class TThread {
  public:
    TThread();
    // Removes the calls this thread still has queued. A subclass whose Execute uses its own members
    // must be waited for (WaitFor) before it is destroyed.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Runs Execute on a new thread; ThreadID is known when Start returns.
    void Start();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    // Waits until Execute has ended and OnTerminate has been delivered; on the main thread it drains
    // the queue meanwhile, so the thread's Synchronize calls do not dead-lock. Answers at once when
    // the thread never started.
    void WaitFor();
    TThreadID ThreadID() const { return FThreadID; }
    // The exception that ended Execute, if any; read it after WaitFor.
    std::exception_ptr FatalException() const { return FFatalException; }

    // Called on the main thread after Execute has ended. Set it before Start.
    const std::function<void(TThread*)>& OnTerminate() const { return FOnTerminate; }
    void SetOnTerminate(std::function<void(TThread*)> handler) { FOnTerminate = std::move(handler); }

    // The TThread running the calling thread; nullptr on threads that no TThread started.
    static TThread* CurrentThread();

    // Runs the call on the main thread and waits for it; an exception it raised is raised again here.
    // On the main thread the call runs directly. Until InitializeThreadQueue no thread is the main
    // thread, and nothing drains what is posted.
    static void Synchronize(TThread* thread, const TThreadMethod& method);
    // Posts the call and returns; on the main thread the call runs directly.
    static void Queue(TThread* thread, const TThreadMethod& method);
    // Always posts, from the main thread too; a delayed call runs at the first drain after the delay.
    static void ForceQueue(TThread* thread, const TThreadMethod& method, uint32_t delayMs = 0);
    // Called by the main loop: waits up to timeoutMs for the wake-up (0: not at all), then runs the
    // posted calls that are due. Answers whether any call ran; False when the queue is not initialised.
    // Raises EThread on any thread but the main thread.
    static bool CheckSynchronize(uint32_t timeoutMs = 0);
    // Removes posted calls of the thread, of the method, or of either; synchronous calls stay. Off the
    // main thread it waits for a matching call that is running to return.
    static void RemoveQueuedEvents(TThread* thread);
    static void RemoveQueuedEvents(TThread* thread, const TThreadMethod& method);
    static void RemoveQueuedEvents(const TThreadMethod& method);

    // The wake-up signalling: at most one byte waits in the wake-up pipe; SyncEventObj follows it.
    static void SignalSyncEvent();
    static void ResetSyncEvent();
    // The read end of the wake-up pipe, for a main loop that watches it for readiness; -1 when the
    // queue is not initialised.
    static int WakeUpHandle();

    // Called after every post so that the toolkit's event loop wakes and drains the queue.
    static void SetWakeMainThreadHook(std::function<void()> hook);
    // Receives the exceptions of queued calls; without it they are dropped.
    static void SetQueueExceptionHandler(std::function<void(std::exception_ptr)> handler);

  protected:
    virtual void Execute() = 0;

  private:
    void Run();
    void DeliverOnTerminate();

    std::thread FHandle;
    std::mutex FJoinLock;
    TEvent FStarted{true, false};
    TEvent FDone{true, false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<TThreadID> FThreadID{0};
    std::exception_ptr FFatalException;
    std::function<void(TThread*)> FOnTerminate;
};

// The queue's start and end: InitializeThreadQueue records the calling thread as the main thread and
// makes the wake-up pipe and SyncEventObj (a second call changes nothing); FinalizeThreadQueue closes
// them and disposes the queued calls that never ran.
void InitializeThreadQueue();
void FinalizeThreadQueue();

// A new thread running body; a system short of threads or memory raises EThread naming why.
std::thread StartThread(std::function<void()> body);

TThreadID CurrentThreadID();
// 0 before InitializeThreadQueue.
TThreadID MainThreadID();
bool IsMainThread();

// Set with every post to the main thread and reset when the main loop drains the wake-up; nullptr
// while the queue is not initialised.
std::shared_ptr<IvxEventObj> SyncEventObj();

} // namespace vx
