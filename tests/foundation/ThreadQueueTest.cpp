/*
 * Checks the queue through which other threads hand calls to the main thread, and the TThread
 * class built on it. Initialisation records the main thread and opens a wake-up handle and a sync
 * event. Queue, Synchronize and ForceQueue post calls. Each post calls the wake hook and signals
 * the event, which leaves at most one byte readable on the handle. CheckSynchronize, which is
 * allowed only on the main thread, drains the calls that are due, clears the byte and the event,
 * and may wait for a post. RemoveQueuedEvents drops calls by owner or by method. One global
 * environment starts the queue for the whole program, and the fixture drains it before and after
 * each test so that no call carries over.
 */
#include "foundation/VX.Thread.h"

#include "runtime/Exceptions.h"
#include "tests/support/Elapsed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

using namespace vx;
using namespace std::chrono_literals;

namespace {

// The whole test program has the queue, with the thread that runs the tests as its main thread.
class ThreadQueueEnvironment : public ::testing::Environment {
  public:
    // The thread that runs SetUp becomes the main thread for every test; TearDown closes the queue
    // after the last test.
    void SetUp() override { InitializeThreadQueue(); }
    void TearDown() override { FinalizeThreadQueue(); }
};

// Registering at static initialisation adds the environment before any test runs; gtest owns the
// object from then on.
[[maybe_unused]] auto* const threadQueueEnvironment =
    ::testing::AddGlobalTestEnvironment(new ThreadQueueEnvironment);

using test::Clock;
using test::MillisecondsSince;

// FIONREAD reports how many bytes are unread on the handle; the value stays -1 when the ioctl
// fails.
int PendingWakeBytes() {
    int pending = -1;
    ioctl(TThread::WakeUpHandle(), FIONREAD, &pending);
    return pending;
}

// Runs the main loop until done() holds; false when it did not within the time.
template <class Done> bool DrainUntil(Done done, std::chrono::milliseconds limit = 10s) {
    // Each round waits at most 5 ms for a wake-up, so the deadline is checked about every 5 ms
    // plus the time the drained calls take.
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        TThread::CheckSynchronize(5);
    }
    return true;
}

// A thread that never starts: an identity for posted calls.
class TIdleThread : public TThread {
  protected:
    // The thread is never started; its address only serves as an owner that posts and removals can
    // match.
    void Execute() override {}
};

// Records the order in which calls ran, from any thread.
class CallLog {
  public:
    // The name is captured by value, so the entry stays valid after the caller's string is gone;
    // the log itself must outlive the call.
    std::function<void()> Entry(std::string name) {
        return [this, name] { Add(name); };
    }
    void Add(const std::string& name) {
        std::lock_guard<std::mutex> guard(FLock);
        FNames.push_back(name);
    }
    // Returns a copy taken under the lock, so a comparison cannot race a worker that is still
    // adding.
    std::vector<std::string> Names() {
        std::lock_guard<std::mutex> guard(FLock);
        return FNames;
    }

  private:
    std::mutex FLock;
    std::vector<std::string> FNames;
};

using Names = std::vector<std::string>;

class ThreadQueueTest : public ::testing::Test {
  protected:
    // Draining leftovers first means that wake counts and logs start empty. The hook then counts
    // every wake-up.
    void SetUp() override {
        ASSERT_TRUE(IsMainThread());
        while (TThread::CheckSynchronize(0)) {
        }
        TThread::SetWakeMainThreadHook([this] { ++FWakeCalls; });
    }
    // Both hooks capture this fixture, so they are cleared before it goes. The last drain runs
    // anything a test left queued while FLog still exists.
    void TearDown() override {
        TThread::SetWakeMainThreadHook(nullptr);
        TThread::SetQueueExceptionHandler(nullptr);
        while (TThread::CheckSynchronize(0)) {
        }
    }

    std::atomic<int> FWakeCalls{0};
    CallLog FLog;
};

} // namespace

TEST_F(ThreadQueueTest, TheStartingThreadIsTheMainThread) {
    EXPECT_EQ(MainThreadID(), CurrentThreadID());
    EXPECT_EQ(TThread::CurrentThread(), nullptr) << "no TThread runs the main thread";

    bool workerIsMain = true;
    TThreadID workerID = 0;
    std::thread worker([&] {
        workerIsMain = IsMainThread();
        workerID = CurrentThreadID();
    });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_NE(workerID, MainThreadID());

    // A second initialisation on a running queue keeps the handle, the event and the main thread.
    const int handle = TThread::WakeUpHandle();
    const auto syncEvent = SyncEventObj();
    InitializeThreadQueue();
    EXPECT_EQ(TThread::WakeUpHandle(), handle) << "a second start changes nothing";
    EXPECT_EQ(SyncEventObj(), syncEvent);
    EXPECT_EQ(MainThreadID(), CurrentThreadID());
}

// On the main thread, Queue and Synchronize run the call at once and post nothing. Only ForceQueue
// posts, which is why the hook is called just once.
TEST_F(ThreadQueueTest, OnTheMainThreadOnlyForceQueuePosts) {
    TIdleThread owner;
    TThread::Queue(&owner, FLog.Entry("queued"));
    TThread::Synchronize(&owner, FLog.Entry("synchronized"));
    TThread::ForceQueue(&owner, [this] { FLog.Add("forced"); });
    EXPECT_EQ(FLog.Names(), (Names{"queued", "synchronized"}));
    EXPECT_EQ(FWakeCalls, 1);

    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"queued", "synchronized", "forced"}));
    // A direct run lets the call's exception reach the caller of Synchronize.
    EXPECT_THROW(TThread::Synchronize(nullptr, TThreadMethod([] { throw EConvertError("direct"); })),
                 EConvertError);
}

// The single byte only marks that the event is set; two posts do not leave two bytes.
TEST_F(ThreadQueueTest, TwoPostsLeaveOneWakeUpByteAndOneDrainRunsBothInOrder) {
    std::thread worker([this] {
        TThread::Queue(nullptr, FLog.Entry("first"));
        TThread::Queue(nullptr, FLog.Entry("second"));
    });
    worker.join();
    EXPECT_EQ(PendingWakeBytes(), 1);
    EXPECT_TRUE(SyncEventObj()->IsSet());
    EXPECT_EQ(FWakeCalls, 2) << "the hook is called for every post";
    EXPECT_TRUE(FLog.Names().empty()) << "nothing runs before the drain";

    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"first", "second"}));
    EXPECT_EQ(PendingWakeBytes(), 0);
    EXPECT_FALSE(SyncEventObj()->IsSet());
    EXPECT_FALSE(TThread::CheckSynchronize(0)) << "nothing left to run";
}

// Repeated signals still leave one byte. Resetting reads it away, and a reset with nothing set
// returns with no wait.
TEST_F(ThreadQueueTest, SignalAndResetKeepAtMostOneByte) {
    TThread::SignalSyncEvent();
    TThread::SignalSyncEvent();
    TThread::SignalSyncEvent();
    EXPECT_EQ(PendingWakeBytes(), 1);
    EXPECT_TRUE(SyncEventObj()->IsSet());
    TThread::ResetSyncEvent();
    EXPECT_EQ(PendingWakeBytes(), 0);
    EXPECT_FALSE(SyncEventObj()->IsSet());
    TThread::ResetSyncEvent();
    EXPECT_EQ(PendingWakeBytes(), 0);
}

// The call sleeps 50 ms before it writes 42. The worker still reads 42, so Synchronize returned
// only after the call finished on the main thread.
TEST_F(ThreadQueueTest, SynchronizeRunsOnTheMainThreadAndWaitsForTheCall) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> workerDone{false};
    int value = 0;
    int valueSeenByWorker = -1;
    std::thread worker([&] {
        TThread::Synchronize(nullptr, TThreadMethod([&] {
                                 ranOnMain = IsMainThread();
                                 std::this_thread::sleep_for(50ms);
                                 value = 42;
                             }));
        valueSeenByWorker = value;
        workerDone = true;
    });
    EXPECT_TRUE(DrainUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(valueSeenByWorker, 42);
}

// The exception of a Synchronize call travels back to the waiting worker, and the queue handler
// never sees it.
TEST_F(ThreadQueueTest, ASynchronousCallsExceptionIsRaisedInItsThread) {
    int handlerCalls = 0;
    TThread::SetQueueExceptionHandler([&](std::exception_ptr) { ++handlerCalls; });
    std::atomic<bool> workerDone{false};
    std::string caught;
    std::thread worker([&] {
        try {
            TThread::Synchronize(nullptr, TThreadMethod([] { throw EConvertError("not a number"); }));
        } catch (const EConvertError& error) {
            caught = error.Message();
        }
        workerDone = true;
    });
    EXPECT_TRUE(DrainUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(caught, "not a number");
    EXPECT_EQ(handlerCalls, 0);
}

// In the second half, with no handler, the failing call's exception is dropped, and the call
// behind it still runs in the same drain.
TEST_F(ThreadQueueTest, AQueuedCallsExceptionGoesToTheHandlerAndTheDrainGoesOn) {
    std::vector<std::string> handled;
    TThread::SetQueueExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            handled.push_back(e.Message());
        }
    });
    TThread::ForceQueue(nullptr, TThreadMethod([] { throw EConvertError("handled"); }));
    TThread::ForceQueue(nullptr, FLog.Entry("after the handled one"));
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(handled, (std::vector<std::string>{"handled"}));

    TThread::SetQueueExceptionHandler(nullptr);
    TThread::ForceQueue(nullptr, TThreadMethod([] { throw EConvertError("dropped"); }));
    TThread::ForceQueue(nullptr, FLog.Entry("after the dropped one"));
    EXPECT_NO_THROW(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"after the handled one", "after the dropped one"}));
    EXPECT_EQ(handled.size(), 1u);
}

// The call posted after the delayed one runs in the first drain, while the delayed call stays
// queued until 500 ms have passed.
TEST_F(ThreadQueueTest, DelayedForceQueueRunsAtTheFirstDrainAfterItsDelay) {
    const auto posted = Clock::now();
    long long ranAfterMs = -1;
    TThread::ForceQueue(nullptr, TThreadMethod([&] { ranAfterMs = MillisecondsSince(posted); }), 500);
    TThread::ForceQueue(nullptr, FLog.Entry("at once"));

    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"at once"}));
    int drainsBeforeIt = 0;
    EXPECT_TRUE(DrainUntil([&] {
        ++drainsBeforeIt;
        return ranAfterMs >= 0;
    }));
    EXPECT_GE(ranAfterMs, 500);
    EXPECT_GT(drainsBeforeIt, 2) << "the delayed call stayed queued through earlier drains";
}

// A drain runs only the calls that are due when it starts. "delayed" becomes due during "running",
// so the next drain runs it, and it comes after the call posted in the meantime.
TEST_F(ThreadQueueTest, CallsThatWereNotDueGoBehindThosePostedDuringTheDrain) {
    TThread::ForceQueue(nullptr, FLog.Entry("delayed"), 200);
    TThread::ForceQueue(nullptr, TThreadMethod([this] {
                            FLog.Add("running");
                            TThread::ForceQueue(nullptr, FLog.Entry("posted meanwhile"));
                            std::this_thread::sleep_for(250ms); // the delayed call becomes due
                        }));
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"running"}));
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"running", "posted meanwhile", "delayed"}));
}

// With nothing posted, the full 100 ms passes and the answer is false. A post ends the 20 s wait
// after about 100 ms.
TEST_F(ThreadQueueTest, CheckSynchronizeWaitsForTheWakeUp) {
    auto start = Clock::now();
    EXPECT_FALSE(TThread::CheckSynchronize(100));
    EXPECT_GE(MillisecondsSince(start), 100);

    start = Clock::now();
    std::thread worker([this] {
        std::this_thread::sleep_for(100ms);
        TThread::Queue(nullptr, FLog.Entry("woke"));
    });
    EXPECT_TRUE(TThread::CheckSynchronize(20000));
    const auto elapsed = MillisecondsSince(start);
    worker.join();
    EXPECT_GE(elapsed, 100);
    EXPECT_LT(elapsed, 10000) << "woken by the post, not by the time-out";
    EXPECT_EQ(PendingWakeBytes(), 0);
    EXPECT_FALSE(SyncEventObj()->IsSet());
}

// The message names the calling thread's id in hex after a '$'.
TEST_F(ThreadQueueTest, CheckSynchronizeOffTheMainThreadRaises) {
    std::string message;
    TThreadID workerID = 0;
    std::thread worker([&] {
        workerID = CurrentThreadID();
        try {
            TThread::CheckSynchronize(0);
        } catch (const EThread& error) {
            message = error.Message();
        }
    });
    worker.join();
    EXPECT_EQ(message,
              Format("CheckSynchronize called from thread $%x, which is NOT the main thread", workerID));
}

// Three Queue posts plus the Synchronize post make four hook calls, so the synchronous call is
// queued before the removal. The removal drops the Queue calls of "removed" but keeps its
// Synchronize call, whose thread is still waiting.
TEST_F(ThreadQueueTest, RemovingAThreadsCallsKeepsItsSynchronousCall) {
    TIdleThread removed, kept;
    std::thread poster([&] {
        TThread::Queue(&removed, FLog.Entry("removed 1"));
        TThread::Queue(&kept, FLog.Entry("kept"));
        TThread::Queue(&removed, FLog.Entry("removed 2"));
    });
    poster.join();
    std::atomic<bool> synchronousDone{false};
    std::thread synchronous([&] {
        TThread::Synchronize(&removed, FLog.Entry("synchronous"));
        synchronousDone = true;
    });
    while (FWakeCalls < 4)
        std::this_thread::sleep_for(1ms);

    TThread::RemoveQueuedEvents(&removed);
    EXPECT_TRUE(DrainUntil([&] { return synchronousDone.load(); }));
    synchronous.join();
    EXPECT_EQ(FLog.Names(), (Names{"kept", "synchronous"}));
}

// codeA and codeB serve only as distinct addresses for code identity, and dataA and dataB for
// data. A method matches only when both data and code are equal. A method without identity matches
// nothing. A thread-or-method removal drops "owner's" and "B of a". A null thread drops no
// anonymous call.
TEST_F(ThreadQueueTest, RemovingByMethodComparesDataAndCode) {
    static const char codeA = 0, codeB = 0;
    int dataA = 0, dataB = 0;
    TIdleThread owner;
    struct Case {
        const char* name;
        std::function<void()> remove;
        Names left;
    };
    const Case cases[] = {
        {"method",
         [&] { TThread::RemoveQueuedEvents(TThreadMethod({}, &dataA, &codeA)); },
         {"A of b", "B of a", "owner's", "anonymous"}},
        {"method without identity",
         [&] { TThread::RemoveQueuedEvents(TThreadMethod([] {})); },
         {"A of a", "A of b", "B of a", "owner's", "anonymous"}},
        {"thread or method",
         [&] { TThread::RemoveQueuedEvents(&owner, TThreadMethod({}, &dataA, &codeB)); },
         {"A of a", "A of b", "anonymous"}},
        {"no thread",
         [&] { TThread::RemoveQueuedEvents(nullptr); },
         {"A of a", "A of b", "B of a", "owner's", "anonymous"}},
    };
    // Each case posts fresh calls into its own log, and the drain empties the queue before the
    // next case.
    for (const Case& c : cases) {
        CallLog log;
        TThread::ForceQueue(nullptr, TThreadMethod(log.Entry("A of a"), &dataA, &codeA));
        TThread::ForceQueue(nullptr, TThreadMethod(log.Entry("A of b"), &dataB, &codeA));
        TThread::ForceQueue(nullptr, TThreadMethod(log.Entry("B of a"), &dataA, &codeB));
        TThread::ForceQueue(&owner, log.Entry("owner's"));
        TThread::ForceQueue(nullptr, log.Entry("anonymous"));
        c.remove();
        TThread::CheckSynchronize(0);
        EXPECT_EQ(log.Names(), c.left) << c.name;
    }
}

// A worker that removes its calls while one of them runs on the main thread must wait for that call,
// and the calls behind it in the same drain must not run any more.
TEST_F(ThreadQueueTest, WorkerRemovalWaitsForTheRunningCall) {
    // The slow call signals started and waits for removerReady, so the removal begins while the
    // call runs. The 200 ms sleep makes it visible whether the removal waited.
    TIdleThread owner;
    TEvent started, removerReady;
    std::atomic<bool> slowFinished{false};
    bool finishedWhenRemovalReturned = false;
    TThread::ForceQueue(&owner, TThreadMethod([&] {
        FLog.Add("slow");
        started.SetEvent();
        removerReady.WaitFor(10000);
        std::this_thread::sleep_for(200ms);
        slowFinished = true;
    }));
    TThread::ForceQueue(&owner, FLog.Entry("behind it"));
    TThread::ForceQueue(nullptr, FLog.Entry("someone else's"));

    std::thread remover([&] {
        started.WaitFor(10000);
        removerReady.SetEvent();
        TThread::RemoveQueuedEvents(&owner);
        finishedWhenRemovalReturned = slowFinished;
    });
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    remover.join();
    EXPECT_TRUE(finishedWhenRemovalReturned);
    EXPECT_EQ(FLog.Names(), (Names{"slow", "someone else's"}));
    EXPECT_FALSE(TThread::CheckSynchronize(0));
}

// The call removes its own owner's calls from inside the drain; "behind it" is dropped, and the
// running call is not waited for.
TEST_F(ThreadQueueTest, MainThreadRemovalSkipsTheRunningCall) {
    TIdleThread owner;
    TThread::ForceQueue(&owner, TThreadMethod([&] {
        FLog.Add("running");
        TThread::RemoveQueuedEvents(&owner); // must not wait for itself
    }));
    TThread::ForceQueue(&owner, FLog.Entry("behind it"));
    TThread::ForceQueue(nullptr, FLog.Entry("someone else's"));
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"running", "someone else's"}));
}

// The outer call was taken together with "taken by the outer drain", so the inner drain finds only
// "posted inside", and the outer drain's remaining call runs after it.
TEST_F(ThreadQueueTest, ADrainInsideACallRunsOnlyWhatWasPostedMeanwhile) {
    TThread::ForceQueue(nullptr, TThreadMethod([this] {
                            FLog.Add("outer");
                            TThread::ForceQueue(nullptr, FLog.Entry("posted inside"));
                            EXPECT_TRUE(TThread::CheckSynchronize(0));
                        }));
    TThread::ForceQueue(nullptr, FLog.Entry("taken by the outer drain"));
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"outer", "posted inside", "taken by the outer drain"}));
}

// Finalising disposes of the queued call without running it, which frees the shared_ptr it
// captured. The test then starts the queue again for the tests that follow.
TEST_F(ThreadQueueTest, FinalizingClosesTheQueueAndStartingAgainReopensIt) {
    auto resource = std::make_shared<int>(0);
    std::weak_ptr<int> watch = resource;
    TThread::ForceQueue(nullptr, TThreadMethod([resource] {}));
    resource.reset();

    FinalizeThreadQueue();
    EXPECT_TRUE(watch.expired()) << "the queued call was disposed";
    EXPECT_EQ(TThread::WakeUpHandle(), -1);
    EXPECT_EQ(SyncEventObj(), nullptr);
    EXPECT_EQ(MainThreadID(), 0u);
    EXPECT_FALSE(TThread::CheckSynchronize(0));
    EXPECT_NO_THROW(TThread::SignalSyncEvent()) << "without the pipe only the event would change";

    InitializeThreadQueue();
    EXPECT_GE(TThread::WakeUpHandle(), 0);
    EXPECT_TRUE(IsMainThread());
    ASSERT_NE(SyncEventObj(), nullptr);
    EXPECT_FALSE(SyncEventObj()->IsSet());
    EXPECT_EQ(PendingWakeBytes(), 0);
}

// --- the thread class

namespace {

// The destructor waits, so Execute and Body never outlive the object or what Body captured.
class RecordingThread : public TThread {
  public:
    std::function<void(RecordingThread&)> Body;
    std::atomic<bool> SawItself{false};
    std::atomic<TThreadID> SeenID{0};

    ~RecordingThread() override { WaitFor(); }

  protected:
    void Execute() override {
        SawItself = CurrentThread() == this;
        SeenID = CurrentThreadID();
        if (Body) Body(*this);
    }
};

} // namespace

// A second Start on the same object throws EThread.
TEST_F(ThreadQueueTest, ExecuteRunsOnItsOwnThread) {
    RecordingThread thread;
    thread.Start();
    EXPECT_NE(thread.ThreadID(), 0u) << "known when Start returns";
    EXPECT_NE(thread.ThreadID(), MainThreadID());
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(thread.SawItself);
    EXPECT_EQ(thread.SeenID, thread.ThreadID());
    EXPECT_THROW(thread.Start(), EThread);
}

// Each Synchronize from the thread needs a drain on the main thread. WaitFor drains while it
// waits, so the three calls and OnTerminate run there rather than blocking.
TEST_F(ThreadQueueTest, OnTerminateArrivesOnTheMainThreadWhileWaitForDrains) {
    RecordingThread thread;
    int synchronizedCalls = 0;
    thread.Body = [&](RecordingThread& self) {
        for (int i = 0; i < 3; ++i)
            TThread::Synchronize(&self, TThreadMethod([&] { ++synchronizedCalls; }));
    };
    TThread* sender = nullptr;
    bool onMain = false;
    thread.SetOnTerminate([&](TThread* terminated) {
        sender = terminated;
        onMain = IsMainThread();
    });
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(synchronizedCalls, 3);
    EXPECT_EQ(sender, &thread);
    EXPECT_TRUE(onMain);
}

// Body polls Terminated, so Terminate only sets the flag. The exception that leaves Execute is
// kept as FatalException for the owner to rethrow.
TEST_F(ThreadQueueTest, TerminateAndFatalException) {
    RecordingThread thread;
    thread.Body = [](RecordingThread& self) {
        while (!self.Terminated())
            std::this_thread::sleep_for(1ms);
        throw EConvertError("stopped");
    };
    thread.Start();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(thread.Finished());
    thread.Terminate();
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException());
    try {
        std::rethrow_exception(thread.FatalException());
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "stopped");
    }
}

// The loop polls Finished instead of calling WaitFor, since WaitFor drains and would run the
// queued calls. Destroying the thread then removes its own call, and only the anonymous one stays.
TEST_F(ThreadQueueTest, DestroyingAThreadRemovesItsQueuedCalls) {
    auto thread = std::make_unique<RecordingThread>();
    thread->Body = [this](RecordingThread& self) {
        TThread::Queue(&self, FLog.Entry("of the destroyed thread"));
        TThread::Queue(nullptr, FLog.Entry("anonymous"));
    };
    thread->Start();
    while (!thread->Finished())
        std::this_thread::sleep_for(1ms);
    thread.reset();
    EXPECT_TRUE(TThread::CheckSynchronize(0));
    EXPECT_EQ(FLog.Names(), (Names{"anonymous"}));
}
