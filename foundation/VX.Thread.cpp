#include "foundation/VX.Thread.h"

#include "runtime/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

// Times delayed calls; kept at full resolution so that a delay never ends early.
using TStopwatch = std::chrono::steady_clock;

// One posted call. Queued calls are owned by the queue; a synchronous call is shared with the thread
// that waits on Waiter for it.
struct TSyncEntry {
    TThread* Thread = nullptr;
    TThreadMethod Method;
    std::exception_ptr Error;
    TStopwatch::time_point RunAt{}; // the stopwatch's zero runs at once
    bool Queued = true;
    std::unique_ptr<TEvent> Waiter;     // synchronous calls only
    std::shared_ptr<IvxEventObj> Event; // set except while the call runs
};

using TSyncEntryPtr = std::shared_ptr<TSyncEntry>;
using TSyncList = std::vector<TSyncEntryPtr>;

// Everything under the queue lock. Draining holds the lists that running drains took out of Queue
// (more than one when a call drains again inside itself): removal must see their entries too, both
// those waiting for their turn and the one that runs.
struct TQueueState {
    std::mutex Lock;
    TSyncList Queue;
    std::vector<TSyncList*> Draining;
    std::function<void()> WakeHook;
    std::function<void(std::exception_ptr)> ExceptionHandler;
};

// The wake-up pipe and SyncEventObj, under their own lock so that the pipe's byte count and the event
// change together.
struct TWakeState {
    std::mutex Lock;
    int ReadEnd = -1;
    int WriteEnd = -1;
    std::shared_ptr<IvxEventObj> SyncEvent;
};

// Never destroyed: threads may still post while the process exits.
TQueueState& QueueState() {
    static TQueueState& state = *new TQueueState;
    return state;
}

TWakeState& WakeState() {
    static TWakeState& state = *new TWakeState;
    return state;
}

std::atomic<TThreadID> GMainThreadID{0};
thread_local TThread* GCurrentThread = nullptr;

bool IsDue(const TSyncEntry& entry) {
    return entry.RunAt == TStopwatch::time_point{} || TStopwatch::now() >= entry.RunAt;
}

TSyncEntryPtr MakeEntry(TThread* thread, const TThreadMethod& method, bool queued) {
    auto entry = std::make_shared<TSyncEntry>();
    entry->Thread = thread;
    entry->Method = method;
    entry->Queued = queued;
    if (!queued) entry->Waiter = std::make_unique<TEvent>(true, false);
    entry->Event = TvxEventObj::Create(true);
    return entry;
}

void Post(const TSyncEntryPtr& entry) {
    TQueueState& state = QueueState();
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(state.Lock);
        state.Queue.push_back(entry);
        TThread::SignalSyncEvent();
        hook = state.WakeHook;
    }
    if (hook) hook();
}

std::exception_ptr Invoke(const TThreadMethod& method) {
    try {
        method.Call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void WaitForWakeUp(int readEnd, uint32_t timeoutMs) {
    pollfd wakeUp{readEnd, POLLIN, 0};
    const int timeout = timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
    if (poll(&wakeUp, 1, timeout) > 0 && (wakeUp.revents & POLLIN) != 0) TThread::ResetSyncEvent();
}

// One pass of the main loop over the posted calls. The calls posted so far are taken out, so that calls
// posted while they run wait for the next pass; the ones that were not due go back behind those.
class TDrain {
  public:
    TDrain() {
        TQueueState& state = QueueState();
        std::lock_guard<std::mutex> guard(state.Lock);
        FTaken.swap(state.Queue);
        state.Draining.push_back(&FTaken);
    }

    ~TDrain() {
        TQueueState& state = QueueState();
        std::lock_guard<std::mutex> guard(state.Lock);
        std::erase(state.Draining, &FTaken);
        for (TSyncEntryPtr& entry : FTaken)
            if (entry) state.Queue.push_back(std::move(entry));
    }

    TDrain(const TDrain&) = delete;
    TDrain& operator=(const TDrain&) = delete;

    bool RunDueEntries() {
        bool ran = false;
        for (size_t index = 0; index < FTaken.size(); ++index)
            ran = RunIfDue(index) || ran;
        return ran;
    }

  private:
    // The entry is released after the lock is left: its call may own objects that post again.
    bool RunIfDue(size_t index) {
        TQueueState& state = QueueState();
        TSyncEntryPtr entry;
        std::unique_lock<std::mutex> lock(state.Lock);
        entry = FTaken[index];
        if (!entry || !IsDue(*entry) || !entry->Event->IsSet()) return false;
        entry->Event->ResetEvent();
        lock.unlock();

        std::exception_ptr error = Invoke(entry->Method);

        lock.lock();
        entry->Event->SetEvent();
        if (!entry->Queued) {
            // From here on the waiting thread alone owns the exception.
            entry->Error = std::move(error);
            entry->Waiter->SetEvent();
        }
        FTaken[index].reset();
        const auto handler = state.ExceptionHandler;
        lock.unlock();
        if (entry->Queued && error && handler) handler(error);
        return true;
    }

    TSyncList FTaken;
};

using TEntryMatch = std::function<bool(const TSyncEntry&)>;

// Under the queue lock: moves the matching queued calls of the list, scanned from its end, into
// removed. Off the main thread it stops at a matching call that is running and answers its Event.
std::shared_ptr<IvxEventObj> TakeMatching(TSyncList& list, const TEntryMatch& matches, bool onMainThread,
                                          TSyncList& removed) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TSyncEntryPtr& entry = *it;
        if (!entry || entry->Waiter || !entry->Queued || !matches(*entry)) continue;
        if (entry->Event->IsSet())
            removed.push_back(std::move(entry));
        else if (!onMainThread)
            return entry->Event;
    }
    return nullptr;
}

void RemoveMatching(const TEntryMatch& matches) {
    TQueueState& state = QueueState();
    const bool onMainThread = IsMainThread();
    for (;;) {
        TSyncList removed;
        std::shared_ptr<IvxEventObj> running;
        {
            std::lock_guard<std::mutex> guard(state.Lock);
            running = TakeMatching(state.Queue, matches, onMainThread, removed);
            std::erase(state.Queue, nullptr);
            for (auto it = state.Draining.rbegin(); !running && it != state.Draining.rend(); ++it)
                running = TakeMatching(**it, matches, onMainThread, removed);
        }
        if (!running) return;
        running->WaitForSet(INFINITE);
    }
}

} // namespace

std::thread StartThread(std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error& error) {
        throw EThread("Cannot start a thread: " + SysErrorMessage(error.code().value()));
    }
}

// --- the thread class

TThread::TThread() = default;

TThread::~TThread() {
    Terminate();
    WaitFor();
    RemoveQueuedEvents(this);
}

void TThread::Start() {
    std::lock_guard<std::mutex> guard(FJoinLock);
    if (FHandle.joinable() || FFinished) throw EThread("Cannot call Start on a running or terminated thread");
    FHandle = StartThread([this] { Run(); });
    FStarted.WaitFor(INFINITE);
}

void TThread::WaitFor() {
    std::lock_guard<std::mutex> guard(FJoinLock);
    if (!FHandle.joinable()) return;
    if (IsMainThread())
        while (FDone.WaitFor(5) != TWaitResult::wrSignaled)
            CheckSynchronize(0);
    else
        FDone.WaitFor(INFINITE);
    FHandle.join();
}

TThread* TThread::CurrentThread() {
    return GCurrentThread;
}

void TThread::Run() {
    GCurrentThread = this;
    FThreadID = CurrentThreadID();
    FStarted.SetEvent();
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    DeliverOnTerminate();
    FFinished = true;
    FDone.SetEvent();
}

void TThread::DeliverOnTerminate() {
    if (!FOnTerminate) return;
    try {
        Synchronize(this, TThreadMethod([this] { FOnTerminate(this); }));
    } catch (...) {
        if (!FFatalException) FFatalException = std::current_exception();
    }
}

// --- posting and draining

void TThread::Synchronize(TThread* thread, const TThreadMethod& method) {
    if (IsMainThread()) {
        method.Call();
        return;
    }
    const TSyncEntryPtr entry = MakeEntry(thread, method, false);
    Post(entry);
    entry->Waiter->WaitFor(INFINITE);
    if (std::exception_ptr error = std::move(entry->Error)) std::rethrow_exception(error);
}

void TThread::Queue(TThread* thread, const TThreadMethod& method) {
    if (IsMainThread()) {
        method.Call();
        return;
    }
    Post(MakeEntry(thread, method, true));
}

void TThread::ForceQueue(TThread* thread, const TThreadMethod& method, uint32_t delayMs) {
    const TSyncEntryPtr entry = MakeEntry(thread, method, true);
    if (delayMs > 0) entry->RunAt = TStopwatch::now() + std::chrono::milliseconds(delayMs);
    Post(entry);
}

bool TThread::CheckSynchronize(uint32_t timeoutMs) {
    const int readEnd = WakeUpHandle();
    if (readEnd < 0) return false;
    if (!IsMainThread())
        throw EThread(Format("CheckSynchronize called from thread $%x, which is NOT the main thread",
                             static_cast<unsigned>(CurrentThreadID())));
    if (timeoutMs < 1)
        ResetSyncEvent();
    else
        WaitForWakeUp(readEnd, timeoutMs);
    TDrain drain;
    return drain.RunDueEntries();
}

void TThread::RemoveQueuedEvents(TThread* thread) {
    RemoveMatching([thread](const TSyncEntry& entry) { return thread && entry.Thread == thread; });
}

void TThread::RemoveQueuedEvents(TThread* thread, const TThreadMethod& method) {
    RemoveMatching([thread, &method](const TSyncEntry& entry) {
        return (thread && entry.Thread == thread) || entry.Method.SameMethod(method);
    });
}

void TThread::RemoveQueuedEvents(const TThreadMethod& method) {
    RemoveMatching([&method](const TSyncEntry& entry) { return entry.Method.SameMethod(method); });
}

// --- wake-up signalling

void TThread::SignalSyncEvent() {
    TWakeState& wake = WakeState();
    std::lock_guard<std::mutex> guard(wake.Lock);
    int pending = 0;
    if (ioctl(wake.ReadEnd, FIONREAD, &pending) == 0 && pending == 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(wake.WriteEnd, &byte, 1);
    }
    TvxEventObj::SetEvent(wake.SyncEvent);
}

void TThread::ResetSyncEvent() {
    TWakeState& wake = WakeState();
    std::lock_guard<std::mutex> guard(wake.Lock);
    int pending = 0;
    if (ioctl(wake.ReadEnd, FIONREAD, &pending) == 0 && pending > 0) {
        char byte;
        [[maybe_unused]] const ssize_t got = read(wake.ReadEnd, &byte, 1);
    }
    TvxEventObj::ResetEvent(wake.SyncEvent);
}

int TThread::WakeUpHandle() {
    TWakeState& wake = WakeState();
    std::lock_guard<std::mutex> guard(wake.Lock);
    return wake.ReadEnd;
}

void TThread::SetWakeMainThreadHook(std::function<void()> hook) {
    TQueueState& state = QueueState();
    std::lock_guard<std::mutex> guard(state.Lock);
    state.WakeHook = std::move(hook);
}

void TThread::SetQueueExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    TQueueState& state = QueueState();
    std::lock_guard<std::mutex> guard(state.Lock);
    state.ExceptionHandler = std::move(handler);
}

// --- the unit's start and end

void InitializeThreadQueue() {
    TWakeState& wake = WakeState();
    std::lock_guard<std::mutex> guard(wake.Lock);
    if (wake.ReadEnd >= 0) return;
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) throw EOSError(SysErrorMessage(errno));
    wake.ReadEnd = ends[0];
    wake.WriteEnd = ends[1];
    wake.SyncEvent = TvxEventObj::Create(false);
    GMainThreadID = CurrentThreadID();
}

void FinalizeThreadQueue() {
    TSyncList disposed;
    {
        TQueueState& state = QueueState();
        std::lock_guard<std::mutex> guard(state.Lock);
        for (TSyncEntryPtr& entry : state.Queue)
            if (entry->Queued) disposed.push_back(std::move(entry));
        std::erase(state.Queue, nullptr);
        state.WakeHook = nullptr;
        state.ExceptionHandler = nullptr;
    }
    TWakeState& wake = WakeState();
    std::lock_guard<std::mutex> guard(wake.Lock);
    if (wake.ReadEnd >= 0) {
        close(wake.ReadEnd);
        close(wake.WriteEnd);
    }
    wake.ReadEnd = wake.WriteEnd = -1;
    wake.SyncEvent.reset();
    GMainThreadID = 0;
}

TThreadID CurrentThreadID() {
    thread_local const TThreadID id = static_cast<TThreadID>(gettid());
    return id;
}

TThreadID MainThreadID() {
    return GMainThreadID;
}

bool IsMainThread() {
    const TThreadID main = GMainThreadID;
    return main != 0 && main == CurrentThreadID();
}

std::shared_ptr<IvxEventObj> SyncEventObj() {
    TWakeState& wake = WakeState();
    std::lock_guard<std::mutex> guard(wake.Lock);
    return wake.SyncEvent;
}

} // namespace vx
