/*
 * Tests the message handler and its parts: TvxBoundedQueue, a fixed-size ring; TvxValue, a tagged
 * value a message can carry; and TvxMsgHandler with its handles, which pass a message either to a
 * handler function or, when the message carries a call, to that call. Posted and queued messages
 * wait in one queue of MsgQueueCapacity entries and are delivered on the main thread when
 * TThread::CheckSynchronize runs. Direct delivers on the calling thread, and SendMessage waits
 * until its message has been handled. Each test starts a handler in SetUp and ends it in TearDown,
 * and turns the main loop itself through the drain helpers.
 */
#include "foundation/VX.MsgHandler.h"

#include "foundation/VX.BoundedQueue.h"
#include "foundation/VX.Thread.h"
#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vx;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using Codes = std::vector<int64_t>;

// Runs the main loop until done() holds; false when it did not within the time.
template <class Done> bool DrainUntil(Done done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        // The deadline turns a message that never arrives into a failed assertion instead of a
        // test that hangs.
        if (Clock::now() > deadline) return false;
        // CheckSynchronize runs the main thread's pending work, and that is what delivers posted
        // messages, so DrainUntil must be called from the main thread.
        TThread::CheckSynchronize(5);
    }
    return true;
}

// Waits without turning the main loop.
template <class Done> bool WaitUntil(Done done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        // Sleeping instead of draining lets a test watch what a worker does while the main thread
        // delivers nothing.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void DrainIdle() {
    // Drains without waiting until a pass finds nothing left, so that leftovers from one step do
    // not reach the next.
    while (TThread::CheckSynchronize(0)) {
    }
}

// Runs work on a new thread while the main loop turns, until the work has returned.
void RunOnWorkerWhileDraining(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    // The main thread keeps draining meanwhile, which a worker needs in order to return from
    // SendMessage or from a post into a full queue.
    std::thread worker([&] {
        work();
        done = true;
    });
    EXPECT_TRUE(DrainUntil([&] { return done.load(); })) << "the worker did not finish";
    worker.join();
}

void RunOnWorkerAndJoin(const std::function<void()>& work) {
    // Joins at once without draining, so anything the work posted is still queued when this
    // returns.
    std::thread(work).join();
}

struct TDelivery {
    // One delivery as the handler saw it, plus whether it ran on the main thread.
    int64_t Msg = 0;
    int64_t WParam = 0;
    int64_t LParam = 0;
    TvxValue Value;
    bool OnMainThread = false;
};

// Records deliveries from any thread.
class DeliveryLog {
  public:
    void Add(const IvxMsgHandleMsg& msg) {
        // Copies the message's fields at delivery time and records which thread the delivery ran
        // on.
        Add(TDelivery{msg.GetMsg(), msg.GetwParam(), msg.GetlParam(), msg.GetOmniValue(), IsMainThread()});
    }
    void Add(const TDelivery& delivery) {
        // Locked because Direct delivers on worker threads while the main thread may be reading.
        std::lock_guard<std::mutex> guard(FLock);
        FDeliveries.push_back(delivery);
    }
    std::vector<TDelivery> Deliveries() {
        std::lock_guard<std::mutex> guard(FLock);
        // Returns a copy so that callers can go through it without holding the lock.
        return FDeliveries;
    }
    Codes MsgCodes() {
        Codes codes;
        for (const TDelivery& delivery : Deliveries())
            codes.push_back(delivery.Msg);
        return codes;
    }
    size_t Size() {
        std::lock_guard<std::mutex> guard(FLock);
        return FDeliveries.size();
    }

  private:
    std::mutex FLock;
    std::vector<TDelivery> FDeliveries;
};

Codes Sequence(int64_t count) {
    // The codes 0 to count-1, in the order the full-queue tests post them.
    Codes codes(count);
    for (int64_t index = 0; index < count; ++index)
        codes[index] = index;
    return codes;
}

class MsgHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(IsMainThread());
        // Pending main-thread work from before runs first, so it cannot mix with this test's
        // deliveries.
        DrainIdle();
        InitializeMsgHandler();
    }
    void TearDown() override {
        DrainIdle();
        // The exception handler is cleared because the function a test installs captures that
        // test's local objects.
        TThread::SetQueueExceptionHandler(nullptr);
        FinalizeMsgHandler();
    }

    TvxMsgHandlePtr MakeLoggingHandle() {
        // Every delivery through this handle is written to FLog.
        return TvxMsgHandler::CreateMsgHandle(
            [this](const std::shared_ptr<IvxMsgHandleMsg>& msg) { FLog.Add(*msg); });
    }

    DeliveryLog FLog;
};

} // namespace

// --- the bounded queue

TEST(BoundedQueueTest, KeepsOrderAcrossTheRingAndRefusesWhenFull) {
    TvxBoundedQueue<int> queue(3);
    EXPECT_EQ(queue.Capacity(), 3u);
    EXPECT_FALSE(queue.TryDequeue().has_value()) << "an empty queue answers at once";

    EXPECT_TRUE(queue.TryEnqueue(1));
    EXPECT_TRUE(queue.TryEnqueue(2));
    EXPECT_TRUE(queue.TryEnqueue(3));
    EXPECT_FALSE(queue.TryEnqueue(4)) << "full";
    EXPECT_EQ(queue.Count(), 3u);

    // Taking 1 frees the first slot, so 4 goes into it while 2 and 3 are still ahead, and the
    // order 2, 3, 4 still comes out.
    EXPECT_EQ(queue.TryDequeue(), 1);
    EXPECT_TRUE(queue.TryEnqueue(4)) << "the freed slot is reused at the ring's start";
    EXPECT_FALSE(queue.TryEnqueue(5));
    EXPECT_EQ(queue.TryDequeue(), 2);
    EXPECT_EQ(queue.TryDequeue(), 3);
    EXPECT_EQ(queue.TryDequeue(), 4);
    EXPECT_FALSE(queue.TryDequeue().has_value());
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(BoundedQueueTest, NeedsRoomForOneItem) {
    // A capacity of 0 is refused at construction.
    EXPECT_THROW(TvxBoundedQueue<int>(0), EArgumentException);
}

TEST(BoundedQueueTest, ADequeuedItemIsNoLongerHeldByTheQueue) {
    TvxBoundedQueue<std::shared_ptr<int>> queue(2);
    auto item = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = item;
    ASSERT_TRUE(queue.TryEnqueue(item));
    // Once the test's own reference is gone, the queue holds the only one left.
    item.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(*queue.TryDequeue().value(), 7);
    // TryDequeue moves the item out, so the returned optional is its last owner and the object
    // goes away with that temporary.
    EXPECT_TRUE(watch.expired());
}

TEST(BoundedQueueTest, ManyProducersLoseNothingAndKeepEachOnesOrder) {
    constexpr int Producers = 4;
    // 80,000 items through 64 slots force many rounds of a full queue and an empty one.
    constexpr int PerProducer = 20000;
    struct TItem {
        int Producer;
        int Index;
    };
    TvxBoundedQueue<TItem> queue(64);
    std::vector<std::thread> producers;
    for (int producer = 0; producer < Producers; ++producer)
        producers.emplace_back([&queue, producer] {
            for (int index = 0; index < PerProducer; ++index)
                while (!queue.TryEnqueue(TItem{producer, index}))
                    std::this_thread::yield();
        });

    std::vector<int> nextIndex(Producers, 0);
    bool inOrder = true;
    for (int received = 0; received < Producers * PerProducer;) {
        const std::optional<TItem> item = queue.TryDequeue();
        if (!item) {
            std::this_thread::yield();
            continue;
        }
        // Items from different producers may interleave, but each producer's indices must arrive
        // as 0, 1, 2 and so on.
        inOrder = inOrder && item->Index == nextIndex[item->Producer];
        nextIndex[item->Producer] = item->Index + 1;
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();

    EXPECT_TRUE(inOrder);
    // Every counter at 20,000 shows that every item arrived exactly once.
    EXPECT_EQ(nextIndex, std::vector<int>(Producers, PerProducer));
    EXPECT_FALSE(queue.TryDequeue().has_value());
}

// --- the tagged value

TEST(TaggedValueTest, HoldsOneKindAndConvertsOnlyToIt) {
    // A message object only to give the Interface case a value.
    const auto msg = std::make_shared<TvxMsgHandleMsg>(nullptr, int64_t{1}, int64_t{2}, int64_t{3});
    struct TCase {
        TvxValue Value;
        TvxValue::TKind Kind;
    };
    const std::vector<TCase> cases = {
        {TvxValue(), TvxValue::TKind::Empty},
        {TvxValue(-5), TvxValue::TKind::Integer},
        {TvxValue(int64_t{1} << 40), TvxValue::TKind::Integer},
        {TvxValue(2.5), TvxValue::TKind::Float},
        {TvxValue(true), TvxValue::TKind::Boolean},
        {TvxValue("text"), TvxValue::TKind::String},
        {TvxValue(msg), TvxValue::TKind::Interface},
    };
    for (const TCase& item : cases)
        EXPECT_EQ(item.Value.Kind(), item.Kind) << static_cast<int>(item.Kind);

    EXPECT_EQ(cases[1].Value.AsInt64(), -5);
    EXPECT_EQ(cases[2].Value.AsInt64(), int64_t{1} << 40);
    EXPECT_EQ(cases[3].Value.AsDouble(), 2.5);
    EXPECT_TRUE(cases[4].Value.AsBoolean());
    EXPECT_EQ(cases[5].Value.AsString(), "text");
    EXPECT_EQ(cases[6].Value.AsInterface(), msg);

    // No conversion between kinds: an integer does not become text, nor a boolean a number.
    EXPECT_THROW(cases[1].Value.AsString(), EConvertError);
    EXPECT_THROW(cases[4].Value.AsInt64(), EConvertError);
    EXPECT_THROW(cases[0].Value.AsBoolean(), EConvertError);
    // Every kind except the last one, Interface, must refuse AsInterface with the same message.
    for (size_t index = 0; index + 1 < cases.size(); ++index) {
        try {
            cases[index].Value.AsInterface();
            ADD_FAILURE() << "kind " << index << " converted to an interface";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), "TOmniValue cannot be converted to interface");
        }
    }
}

// --- delivery

TEST_F(MsgHandlerTest, PostsFromAWorkerArriveOnTheMainThreadInPostingOrderAcrossHandles) {
    TvxMsgHandlePtr first = MakeLoggingHandle();
    TvxMsgHandlePtr second = MakeLoggingHandle();
    RunOnWorkerAndJoin([&] {
        first->PostMessage(1, 10, 100);
        TvxMsgHandler::PostMessage(second, 2, 20, 200);
        first->PostMessage(3, 30, 300);
    });
    EXPECT_EQ(FLog.Size(), 0u) << "nothing is delivered before the main loop runs";

    // The three posts share one queue, so the codes arrive as 1, 2, 3 even though they alternate
    // between two handles.
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == 3; }));
    const std::vector<TDelivery> deliveries = FLog.Deliveries();
    EXPECT_EQ(FLog.MsgCodes(), (Codes{1, 2, 3}));
    for (const TDelivery& delivery : deliveries) {
        EXPECT_EQ(delivery.WParam, delivery.Msg * 10);
        EXPECT_EQ(delivery.LParam, delivery.Msg * 100);
        EXPECT_TRUE(delivery.OnMainThread);
    }
}

TEST_F(MsgHandlerTest, QueueOnTheMainThreadDeliversBeforeItReturnsAndPostMessageOnlyLater) {
    TvxMsgHandlePtr handle = MakeLoggingHandle();
    handle->Queue(1, 0, 0);
    EXPECT_EQ(FLog.MsgCodes(), (Codes{1}));

    handle->PostMessage(2, 0, 0);
    EXPECT_EQ(FLog.MsgCodes(), (Codes{1})) << "posted for a later turn of the main loop";
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == 2; }));

    handle->PostMessage(3, 0, 0);
    handle->Queue(4, 0, 0);
    EXPECT_EQ(FLog.MsgCodes(), (Codes{1, 2, 3, 4})) << "the drain takes everything queued before";
    DrainIdle();
    EXPECT_EQ(FLog.Size(), 4u) << "the requested drains find the queue empty";
}

TEST_F(MsgHandlerTest, QueueFromAWorkerDeliversOnTheMainThread) {
    TvxMsgHandlePtr handle = MakeLoggingHandle();
    // Queue from a worker waits for the main loop, as PostMessage does.
    RunOnWorkerAndJoin([&] { TvxMsgHandler::Queue(handle, 5, 6, 7); });
    EXPECT_EQ(FLog.Size(), 0u);
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == 1; }));
    EXPECT_TRUE(FLog.Deliveries()[0].OnMainThread);
}

TEST_F(MsgHandlerTest, SendMessageFromAWorkerReturnsAfterItAndEverythingBeforeWasDelivered) {
    TvxMsgHandlePtr handle = MakeLoggingHandle();
    Codes seenOnReturn;
    // The main loop must turn here, because SendMessage blocks the worker until the main thread
    // has handled the message.
    RunOnWorkerWhileDraining([&] {
        handle->PostMessage(1, 0, 0);
        handle->Queue(2, 0, 0);
        handle->SendMessage(3, 0, 0);
        seenOnReturn = FLog.MsgCodes();
    });
    // Messages 1 and 2 were queued ahead of 3 in the same queue, so they are delivered first.
    EXPECT_EQ(seenOnReturn, (Codes{1, 2, 3}));
    for (const TDelivery& delivery : FLog.Deliveries())
        EXPECT_TRUE(delivery.OnMainThread);
}

TEST_F(MsgHandlerTest, SendMessageBringsBackTheResultAndTheHandlersException) {
    TvxMsgHandlePtr handle = TvxMsgHandler::CreateMsgHandle([](const std::shared_ptr<IvxMsgHandleMsg>& msg) {
        if (msg->GetMsg() == 2) throw std::runtime_error("refused");
        msg->SetMsgResult(msg->GetwParam() * msg->GetlParam());
    });
    int64_t result = 0;
    std::string error;
    RunOnWorkerWhileDraining([&] {
        const auto msg = std::make_shared<TvxMsgHandleMsg>(handle, int64_t{1}, int64_t{6}, int64_t{7});
        // This call waits for its delivery like SendMessage, so the result the handler set can be
        // read back: 6 × 7 = 42.
        TvxMsgHandler::Handler()->PostMsg(msg, true, false, false);
        result = msg->GetMsgResult();
        try {
            // The handler's exception is rethrown on the waiting worker.
            handle->SendMessage(2, 0, 0);
        } catch (const std::runtime_error& raised) {
            error = raised.what();
        }
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(error, "refused");
}

TEST_F(MsgHandlerTest, DirectDeliversAtOnceOnThePostingThread) {
    TvxMsgHandlePtr handle = MakeLoggingHandle();
    TvxMsgHandlePtr methodHandle = TvxMsgHandler::CreateMethodHandle();
    std::vector<size_t> sizeAfterEachPost;
    bool methodOnMainThread = true;
    RunOnWorkerAndJoin([&] {
        // Direct runs the handler before it returns, so the log grows by one after each call.
        TvxMsgHandler::Direct(handle, 1, 2, 3);
        sizeAfterEachPost.push_back(FLog.Size());
        handle->Direct(uint16_t{4}, TvxValue("four"));
        sizeAfterEachPost.push_back(FLog.Size());
        // A method handle runs the call itself, here on the worker.
        methodHandle->Direct([&] {
            methodOnMainThread = IsMainThread();
            FLog.Add(TDelivery{5, 0, 0, {}, IsMainThread()});
        });
        sizeAfterEachPost.push_back(FLog.Size());
    });
    EXPECT_EQ(sizeAfterEachPost, (std::vector<size_t>{1, 2, 3}));
    EXPECT_FALSE(methodOnMainThread);
    for (const TDelivery& delivery : FLog.Deliveries())
        EXPECT_FALSE(delivery.OnMainThread);
}

TEST_F(MsgHandlerTest, QueuedCallsRunOnTheMainThreadInsteadOfTheHandler) {
    TvxMsgHandlePtr methodHandle = TvxMsgHandler::CreateMethodHandle();
    std::atomic<int> mainThreadCalls{0};
    // A call adds 1 on the main thread and 100 anywhere else, so a total of 1 shows a single call
    // on the right thread.
    RunOnWorkerAndJoin([&] { methodHandle->Queue([&] { mainThreadCalls += IsMainThread() ? 1 : 100; }); });
    EXPECT_EQ(mainThreadCalls, 0);
    ASSERT_TRUE(DrainUntil([&] { return mainThreadCalls > 0; }));
    EXPECT_EQ(mainThreadCalls, 1);

    TvxMsgHandlePtr handle = MakeLoggingHandle();
    bool called = false;
    // On the main thread Queue runs the carried call before it returns, as it does for plain
    // messages.
    TvxMsgHandler::Queue(handle, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(FLog.Size(), 0u) << "a message that carries a call does not reach the handler";
}

TEST_F(MsgHandlerTest, EachFormCarriesItsContent) {
    std::vector<std::shared_ptr<IvxMsgHandleMsg>> received;
    TvxMsgHandlePtr handle = TvxMsgHandler::CreateMsgHandle(
        [&](const std::shared_ptr<IvxMsgHandleMsg>& msg) { received.push_back(msg); });
    // 2^32 + 1, which a 32-bit code would cut down to 1.
    const int64_t wideCode = (int64_t{1} << 32) + 1;
    handle->PostMessage(wideCode, -1, int64_t{1} << 62);
    // The 16-bit form carries a TvxValue in place of wParam and lParam, which read back as 0.
    handle->PostMessage(uint16_t{0xFFFF}, TvxValue("sixteen bits"));
    ASSERT_TRUE(DrainUntil([&] { return received.size() == 2; }));

    EXPECT_EQ(received[0]->GetMsg(), wideCode) << "the 64-bit form keeps every bit of the code";
    EXPECT_EQ(received[0]->GetwParam(), -1);
    EXPECT_EQ(received[0]->GetlParam(), int64_t{1} << 62);
    EXPECT_TRUE(received[0]->GetOmniValue().IsEmpty());
    // 0xFFFF comes back as 65535, not -1, so the code is not sign-extended.
    EXPECT_EQ(received[1]->GetMsg(), 65535);
    EXPECT_EQ(received[1]->GetwParam(), 0);
    EXPECT_EQ(received[1]->GetOmniValue().AsString(), "sixteen bits");
    EXPECT_EQ(received[1]->GetIHandle(), handle);
    EXPECT_FALSE(received[1]->GetMethod().Call);

    // A message built from a call has code 0 and a callable Method.
    const TvxMsgHandleMsg call(handle, TThreadMethod([] {}));
    EXPECT_EQ(call.GetMsg(), 0);
    EXPECT_TRUE(call.GetMethod().Call);
}

TEST_F(MsgHandlerTest, TheHandlesOwnMethodsPostToItInTheirFamilysWay) {
    std::vector<std::pair<int64_t, bool>> delivered; // code, on the main thread
    std::mutex lock;
    const auto record = [&](int64_t code) {
        std::lock_guard<std::mutex> guard(lock);
        delivered.emplace_back(code, IsMainThread());
    };
    TvxMsgHandlePtr handle = TvxMsgHandler::CreateMsgHandle(
        [&](const std::shared_ptr<IvxMsgHandleMsg>& msg) { record(msg->GetMsg()); });
    // From a worker, Queue, PostMessage and SendMessage deliver on the main thread and Direct on
    // the caller; carried calls follow the same rule as codes.
    RunOnWorkerWhileDraining([&] {
        handle->Queue(11, 0, 0);
        handle->Queue(uint16_t{12}, TvxValue(1));
        handle->Queue([&] { record(13); });
        handle->Direct(21, 0, 0);
        handle->Direct(uint16_t{22}, TvxValue(1));
        handle->Direct([&] { record(23); });
        handle->PostMessage(31, 0, 0);
        handle->PostMessage(uint16_t{32}, TvxValue(1));
        handle->PostMessage([&] { record(33); });
        handle->SendMessage(41, 0, 0);
        handle->SendMessage(uint16_t{42}, TvxValue(1));
        handle->SendMessage([&] { record(43); });
    });
    // Sorted because Direct deliveries run on the worker while the others wait for the main loop,
    // so arrival order is not the order of the calls.
    std::sort(delivered.begin(), delivered.end());
    const std::vector<std::pair<int64_t, bool>> expected = {
        {11, true}, {12, true}, {13, true}, {21, false}, {22, false}, {23, false},
        {31, true}, {32, true}, {33, true}, {41, true},  {42, true},  {43, true},
    };
    EXPECT_EQ(delivered, expected);
}

// --- the full queue

TEST_F(MsgHandlerTest, APostIntoTheFullQueueOnTheMainThreadDrainsItFirst) {
    TvxMsgHandlePtr handle = MakeLoggingHandle();
    const int64_t capacity = static_cast<int64_t>(TvxMsgHandler::MsgQueueCapacity);
    // The tests below rely on this exact size to fill the queue.
    ASSERT_EQ(capacity, 10000);
    // Posted on the main thread itself, so nothing is delivered until the 10,001st post.
    for (int64_t code = 0; code < capacity; ++code)
        handle->PostMessage(code, 0, 0);
    EXPECT_EQ(FLog.Size(), 0u);

    // The queue is full, so this post on the main thread first delivers the 10,000 waiting
    // messages and then queues its own.
    handle->PostMessage(capacity, 0, 0);
    EXPECT_EQ(FLog.MsgCodes(), Sequence(capacity)) << "the poster drained the full queue";

    // Message 10000 is still queued and arrives with the next drain.
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == static_cast<size_t>(capacity + 1); }));
    EXPECT_EQ(FLog.MsgCodes(), Sequence(capacity + 1));
}

TEST_F(MsgHandlerTest, APostIntoTheFullQueueFromAWorkerWaitsForTheMainThread) {
    TvxMsgHandlePtr handle = MakeLoggingHandle();
    const int64_t capacity = static_cast<int64_t>(TvxMsgHandler::MsgQueueCapacity);
    std::atomic<int64_t> posted{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int64_t code = 0; code <= capacity; ++code) {
            TvxMsgHandler::PostMessage(handle, code, 0, 0);
            posted = code + 1;
        }
        done = true;
    });

    // All 10,000 fit, and the next post blocks until the main thread makes room.
    ASSERT_TRUE(WaitUntil([&] { return posted == capacity; }));
    // Gives a post that did not block time to finish before checking that it has not.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(done) << "the post beyond the capacity must wait for a drain on the main thread";
    EXPECT_EQ(posted, capacity);
    EXPECT_EQ(FLog.Size(), 0u);

    // Draining makes room, the waiting post completes and the worker ends.
    EXPECT_TRUE(DrainUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == static_cast<size_t>(capacity + 1); }));
    EXPECT_EQ(FLog.MsgCodes(), Sequence(capacity + 1)) << "none lost, none reordered";
}

TEST_F(MsgHandlerTest, AHandlerRaisingInTheFullQueueDrainCostsThePosterNoMessage) {
    TvxMsgHandlePtr handle =
        TvxMsgHandler::CreateMsgHandle([this](const std::shared_ptr<IvxMsgHandleMsg>& msg) {
            // Fails only for message 0, the first one delivered when the full queue is drained.
            if (msg->GetMsg() == 0) throw std::runtime_error("first fails");
            FLog.Add(*msg);
        });
    const int64_t capacity = static_cast<int64_t>(TvxMsgHandler::MsgQueueCapacity);
    for (int64_t code = 0; code < capacity; ++code)
        handle->PostMessage(code, 0, 0);

    try {
        // The drain forced by this post stops at the failing message 0 and passes the exception to
        // the poster, and the slot that message freed still takes message 10000.
        handle->PostMessage(capacity, 0, 0);
        ADD_FAILURE() << "the handler's exception did not reach the poster";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first fails");
    }
    EXPECT_EQ(FLog.Size(), 0u) << "the failed delivery alone made the room";
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == static_cast<size_t>(capacity); }));
    Codes expected = Sequence(capacity + 1);
    // The expected codes run from 1 to 10000; message 0 was lost to the exception.
    expected.erase(expected.begin());
    EXPECT_EQ(FLog.MsgCodes(), expected);
}

// --- removed handles

TEST_F(MsgHandlerTest, AMessageToARemovedHandleIsNotDelivered) {
    TvxMsgHandlePtr handle = MakeLoggingHandle();
    TvxMsgHandlePtr other = MakeLoggingHandle();
    RunOnWorkerAndJoin([&] {
        handle->PostMessage(1, 0, 0);
        other->PostMessage(2, 0, 0);
        handle->Queue(3, 0, 0);
    });
    // RemoveHandle also sets the caller's pointer to null, and messages still queued for the
    // handle are dropped.
    TvxMsgHandler::RemoveHandle(handle);
    EXPECT_EQ(handle, nullptr);
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == 1; }));
    DrainIdle();
    // Only the other handle's message arrives.
    EXPECT_EQ(FLog.MsgCodes(), (Codes{2}));

    TvxMsgHandler::RemoveHandle(handle); // already cleared: nothing happens
    EXPECT_EQ(handle, nullptr);
}

TEST_F(MsgHandlerTest, ReleasingTheLastReferenceEndsTheHandleAndItsQueuedMessages) {
    auto receiver = std::make_unique<DeliveryLog>();
    std::atomic<int> calls{0};
    TvxMsgHandlePtr handle = TvxMsgHandler::CreateMsgHandle(
        [&calls, log = receiver.get()](const std::shared_ptr<IvxMsgHandleMsg>& msg) {
            ++calls;
            log->Add(*msg);
        });
    const std::weak_ptr<IvxMsgHandle> watch = handle;
    // One message posted from the main thread and one queued from a worker are still waiting when
    // the last reference goes.
    handle->PostMessage(1, 0, 0);
    RunOnWorkerAndJoin([&] { handle->Queue(2, 0, 0); });

    handle.reset();
    EXPECT_TRUE(watch.expired()) << "queued messages do not keep the handle alive";
    receiver.reset(); // what the handler reached is gone as well
    DrainIdle();
    // No delivery at all: both waiting messages went with the handle.
    EXPECT_EQ(calls, 0);
}

TEST_F(MsgHandlerTest, DisconnectOnAnotherThreadWaitsForTheDeliveryInProgress) {
    std::atomic<bool> entered{false};
    std::atomic<bool> disconnecting{false};
    std::atomic<bool> handlerReturned{false};
    std::atomic<int> calls{0};
    TvxMsgHandlePtr handle = TvxMsgHandler::CreateMsgHandle([&](const std::shared_ptr<IvxMsgHandleMsg>&) {
        ++calls;
        entered = true;
        // Keeps the delivery open until the worker has started to disconnect.
        WaitUntil([&] { return disconnecting.load(); });
        // The extra 50 ms keeps the handler running after Disconnect has been entered, so
        // Disconnect returning after the handler shows that it waited.
        std::this_thread::sleep_for(50ms);
        handlerReturned = true;
    });
    handle->PostMessage(1, 0, 0);

    bool returnedBeforeDisconnect = false;
    std::thread worker([&] {
        WaitUntil([&] { return entered.load(); });
        disconnecting = true;
        // Called from the worker while the main thread is still inside the handler.
        handle->Disconnect();
        returnedBeforeDisconnect = handlerReturned;
        // Posted after Disconnect returned, so it must never reach the handler.
        handle->PostMessage(2, 0, 0);
    });
    ASSERT_TRUE(DrainUntil([&] { return handlerReturned.load(); }));
    worker.join();
    DrainIdle();
    EXPECT_TRUE(returnedBeforeDisconnect);
    EXPECT_EQ(calls, 1) << "nothing is delivered after Disconnect returned";
}

TEST_F(MsgHandlerTest, AHandlerMayDisconnectItsOwnHandle) {
    // The captured text lives on the heap; it is read after the disconnect, while the handler runs.
    TvxMsgHandlePtr handle = TvxMsgHandler::CreateMsgHandle(
        [this, tag = std::string(64, 'x')](const std::shared_ptr<IvxMsgHandleMsg>& msg) {
            // Disconnecting from inside the handle's own delivery returns without waiting for that
            // delivery, and message 2, still queued, is dropped.
            msg->GetIHandle()->Disconnect();
            FLog.Add(TDelivery{msg->GetMsg(), static_cast<int64_t>(tag.size()), 0, {}, IsMainThread()});
        });
    handle->PostMessage(1, 0, 0);
    handle->PostMessage(2, 0, 0);
    DrainIdle();
    ASSERT_EQ(FLog.MsgCodes(), (Codes{1}));
    // WParam holds the captured string's length, 64, so the capture was still readable after the
    // disconnect.
    EXPECT_EQ(FLog.Deliveries()[0].WParam, 64);
}

// --- failures and the handler's lifetime

TEST_F(MsgHandlerTest, AnExceptionOfAQueuedDeliveryGoesToTheQueueHandlerAndTheRestFollows) {
    std::vector<std::string> errors;
    // Exceptions from queued deliveries go to this handler instead of to the code that drains.
    TThread::SetQueueExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& raised) {
            errors.emplace_back(raised.what());
        }
    });
    TvxMsgHandlePtr handle =
        TvxMsgHandler::CreateMsgHandle([this](const std::shared_ptr<IvxMsgHandleMsg>& msg) {
            if (msg->GetMsg() == 1) throw std::runtime_error("first fails");
            FLog.Add(*msg);
        });
    handle->PostMessage(1, 0, 0);
    handle->PostMessage(2, 0, 0);
    // Message 2 still arrives after the handler for message 1 threw.
    ASSERT_TRUE(DrainUntil([&] { return FLog.Size() == 1; }));
    EXPECT_EQ(FLog.MsgCodes(), (Codes{2}));
    EXPECT_EQ(errors, (std::vector<std::string>{"first fails"}));
}

TEST_F(MsgHandlerTest, NothingHappensWithoutAHandleOrAfterTheHandlerHasGone) {
    // Every form ignores a null handle.
    TvxMsgHandler::Queue(nullptr, 1, 0, 0);
    TvxMsgHandler::Direct(nullptr, uint16_t{1}, TvxValue(1));
    TvxMsgHandler::SendMessage(nullptr, [] { ADD_FAILURE() << "a call without a handle ran"; });
    TvxMsgHandler::Handler()->PostMsg(nullptr, 1, 0, 0, false, true, false);

    TvxMsgHandlePtr handle = MakeLoggingHandle();
    handle->PostMessage(1, 0, 0);
    // Ends the handler while message 1 is still queued.
    FinalizeMsgHandler();
    EXPECT_EQ(TvxMsgHandler::Handler(), nullptr);
    // Without a handler no new handle can be made.
    EXPECT_EQ(TvxMsgHandler::CreateMsgHandle([](const std::shared_ptr<IvxMsgHandleMsg>&) {}), nullptr);
    EXPECT_EQ(TvxMsgHandler::CreateMethodHandle(), nullptr);
    // The old handle can still be called but delivers nothing.
    handle->Direct(2, 0, 0);
    handle->Queue(3, 0, 0);
    handle->SendMessage(4, 0, 0);
    DrainIdle();
    EXPECT_EQ(FLog.Size(), 0u) << "the queued message went with the handler";

    InitializeMsgHandler();
    handle->Direct(5, 0, 0);
    EXPECT_EQ(FLog.MsgCodes(), (Codes{5})) << "a new handler serves the handles made before";
}
