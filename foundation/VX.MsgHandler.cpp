/*
 * A process-wide handler carries messages to handles made through it. A message holds either
 * numbers, a tagged value or a method, together with a weak reference to its handle. Direct posts
 * are delivered at once on the posting thread. Every other post is put into a bounded queue, and a
 * drain of that queue is then requested on the main thread through TThread Synchronize, ForceQueue
 * or Queue, chosen by the posting family. Until InitializeMsgHandler runs and after
 * FinalizeMsgHandler, posts do nothing and creating a handle answers null.
 */
#include "foundation/VX.MsgHandler.h"

#include "foundation/VX.BoundedQueue.h"
#include "runtime/Exceptions.h"
#include "runtime/SyncObjs.h"

#include <exception>
#include <optional>

namespace vx {

// --- the tagged value

namespace {

// get_if answers null when the value holds another alternative, so nothing is converted: an int64
// is not read as a double.
template <class T> const T& ValueAs(const auto& data, const char* kindName) {
    if (const T* value = std::get_if<T>(&data)) return *value;
    throw EConvertError(std::string("TOmniValue cannot be converted to ") + kindName);
}

} // namespace

int64_t TvxValue::AsInt64() const {
    return ValueAs<int64_t>(FData, "int64");
}

double TvxValue::AsDouble() const {
    return ValueAs<double>(FData, "double");
}

bool TvxValue::AsBoolean() const {
    return ValueAs<bool>(FData, "boolean");
}

const std::string& TvxValue::AsString() const {
    return ValueAs<std::string>(FData, "string");
}

std::shared_ptr<IvxInterface> TvxValue::AsInterface() const {
    return ValueAs<std::shared_ptr<IvxInterface>>(FData, "interface");
}

// --- the message object

TvxMsgHandleMsg::TvxMsgHandleMsg(const std::shared_ptr<IvxMsgHandle>& handle, int64_t msg, int64_t wParam,
                                 int64_t lParam)
    : FMsg(msg), FwParam(wParam), FlParam(lParam), FIHandle(handle) {}

// The 16-bit message number is widened into FMsg; wParam and lParam are 0.
TvxMsgHandleMsg::TvxMsgHandleMsg(const std::shared_ptr<IvxMsgHandle>& handle, uint16_t msg,
                                 TvxValue omniValue)
    : FMsg(msg), FwParam(0), FlParam(0), FOmniValue(std::move(omniValue)), FIHandle(handle) {}

TvxMsgHandleMsg::TvxMsgHandleMsg(const std::shared_ptr<IvxMsgHandle>& handle, TThreadMethod method)
    : FMsg(0), FwParam(0), FlParam(0), FMethod(std::move(method)), FIHandle(handle) {}

TvxValue TvxMsgHandleMsg::GetOmniValue() const {
    // A copy is returned while the lock is held, so a reader on another thread never sees a
    // half-written value.
    std::lock_guard<std::mutex> guard(FLock);
    return FOmniValue;
}

void TvxMsgHandleMsg::SetOmniValue(const TvxValue& value) {
    std::lock_guard<std::mutex> guard(FLock);
    FOmniValue = value;
}

std::shared_ptr<IvxMsgHandle> TvxMsgHandleMsg::GetIHandle() const {
    std::lock_guard<std::mutex> guard(FLock);
    // The message keeps its handle only weakly: once the handle is gone this answers null and the
    // message is dropped at delivery.
    return FIHandle.lock();
}

void TvxMsgHandleMsg::SetIHandle(const std::shared_ptr<IvxMsgHandle>& handle) {
    std::lock_guard<std::mutex> guard(FLock);
    FIHandle = handle;
}

TThreadMethod TvxMsgHandleMsg::GetMethod() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FMethod;
}

void TvxMsgHandleMsg::SetMethod(const TThreadMethod& method) {
    std::lock_guard<std::mutex> guard(FLock);
    FMethod = method;
}

namespace {

// --- the handle

class TvxMsgHandle final : public IvxMsgHandle, public std::enable_shared_from_this<TvxMsgHandle> {
  public:
    TvxMsgHandle() = default;
    // Disconnecting on destruction clears the event and the connected flag.
    ~TvxMsgHandle() override { Disconnect(); }
    TvxMsgHandle(const TvxMsgHandle&) = delete;
    TvxMsgHandle& operator=(const TvxMsgHandle&) = delete;

    void Connect(TvxMsgHandlerEvent onMsgEvent) {
        TCriticalSectionGuard guard(FLock);
        // An empty event leaves FOnMsgEvent unset, which makes a handle that only runs methods.
        if (onMsgEvent) FOnMsgEvent = std::make_shared<const TvxMsgHandlerEvent>(std::move(onMsgEvent));
        FConnected = true;
    }

    // The handler is called through a reference of its own, so that it survives its handle being
    // disconnected while it runs.
    void Deliver(const std::shared_ptr<IvxMsgHandleMsg>& msg) {
        // The lock is held through the whole call, and a disconnected handle drops the message.
        TCriticalSectionGuard guard(FLock);
        if (!FConnected) return;
        // A message that carries a method runs it, and the event is not called.
        if (const TThreadMethod method = msg->GetMethod(); method.Call) {
            method.Call();
        } else if (const std::shared_ptr<const TvxMsgHandlerEvent> handler = FOnMsgEvent) {
            (*handler)(msg);
        }
    }

    void Disconnect() override {
        TCriticalSectionGuard guard(FLock);
        FOnMsgEvent.reset();
        FConnected = false;
    }

    // Each forwarding method passes Self(), and shared_from_this needs the handle to be owned by a
    // shared_ptr, which MakeHandle provides.
    void Queue(int64_t msg, int64_t wParam, int64_t lParam) override {
        TvxMsgHandler::Queue(Self(), msg, wParam, lParam);
    }
    void Queue(uint16_t msg, const TvxValue& omniValue) override {
        TvxMsgHandler::Queue(Self(), msg, omniValue);
    }
    void Queue(const TThreadMethod& method) override { TvxMsgHandler::Queue(Self(), method); }
    void Direct(int64_t msg, int64_t wParam, int64_t lParam) override {
        TvxMsgHandler::Direct(Self(), msg, wParam, lParam);
    }
    void Direct(uint16_t msg, const TvxValue& omniValue) override {
        TvxMsgHandler::Direct(Self(), msg, omniValue);
    }
    void Direct(const TThreadMethod& method) override { TvxMsgHandler::Direct(Self(), method); }
    void PostMessage(int64_t msg, int64_t wParam, int64_t lParam) override {
        TvxMsgHandler::PostMessage(Self(), msg, wParam, lParam);
    }
    void PostMessage(uint16_t msg, const TvxValue& omniValue) override {
        TvxMsgHandler::PostMessage(Self(), msg, omniValue);
    }
    void PostMessage(const TThreadMethod& method) override { TvxMsgHandler::PostMessage(Self(), method); }
    void SendMessage(int64_t msg, int64_t wParam, int64_t lParam) override {
        TvxMsgHandler::SendMessage(Self(), msg, wParam, lParam);
    }
    void SendMessage(uint16_t msg, const TvxValue& omniValue) override {
        TvxMsgHandler::SendMessage(Self(), msg, omniValue);
    }
    void SendMessage(const TThreadMethod& method) override { TvxMsgHandler::SendMessage(Self(), method); }

  private:
    TvxMsgHandlePtr Self() { return shared_from_this(); }

    TCriticalSection FLock;
    std::shared_ptr<const TvxMsgHandlerEvent> FOnMsgEvent; // under FLock
    bool FConnected = false;                               // under FLock
};

// --- the handler

constexpr char ENotInterface[] = "TOmniValue cannot be converted to interface";

// What the bounded queue holds: the message as a tagged value, under an id that is always 0.
struct TvxQueueMessage {
    int32_t MsgID = 0;
    TvxValue MsgData;
};

class TvxMsgHandlerObject final : public IvxMsgHandler,
                                  public std::enable_shared_from_this<TvxMsgHandlerObject> {
  public:
    // The capacity is fixed when the handler is made; a full queue makes posters drain it before
    // they add more.
    TvxMsgHandlerObject() : FMsgQueue(TvxMsgHandler::MsgQueueCapacity) {}

    TvxMsgHandlePtr CreateMethodHandle() override { return MakeHandle(nullptr); }
    TvxMsgHandlePtr CreateMsgHandle(TvxMsgHandlerEvent onMsgEvent) override {
        return MakeHandle(std::move(onMsgEvent));
    }

    void PostMsg(const std::shared_ptr<IvxMsgHandleMsg>& msg, bool send, bool direct, bool force) override {
        // A null message is ignored.
        if (!msg) return;
        // Direct delivery bypasses the queue and runs on the posting thread.
        if (direct) {
            Deliver(msg);
            return;
        }
        // The message object is wrapped as an interface value so the queue holds it like any
        // other.
        const TvxQueueMessage entry{0, TvxValue(msg)};
        const std::exception_ptr drainError = EnqueueDrainingWhileFull(entry);
        // The drain is requested even when a drain made for room raised, so the message just
        // queued still goes out; the error is rethrown only afterwards.
        RequestDrain(send, force);
        if (drainError) std::rethrow_exception(drainError);
    }

    void PostMsg(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam, bool send,
                 bool direct, bool force) override {
        // A null handle is ignored without an error.
        if (handle)
            PostMsg(std::make_shared<TvxMsgHandleMsg>(handle, msg, wParam, lParam), send, direct, force);
    }

    void PostMsg(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue, bool send,
                 bool direct, bool force) override {
        if (handle) PostMsg(std::make_shared<TvxMsgHandleMsg>(handle, msg, omniValue), send, direct, force);
    }

    void PostMsg(const TvxMsgHandlePtr& handle, const TThreadMethod& method, bool send, bool direct,
                 bool force) override {
        if (handle) PostMsg(std::make_shared<TvxMsgHandleMsg>(handle, method), send, direct, force);
    }

  private:
    static TvxMsgHandlePtr MakeHandle(TvxMsgHandlerEvent onMsgEvent) {
        const auto handle = std::make_shared<TvxMsgHandle>();
        handle->Connect(std::move(onMsgEvent));
        return handle;
    }

    static void Deliver(const std::shared_ptr<IvxMsgHandleMsg>& msg) {
        // A handle of another class, or one already released, yields null here and the message is
        // dropped.
        if (const auto handle = std::dynamic_pointer_cast<TvxMsgHandle>(msg->GetIHandle()))
            handle->Deliver(msg);
    }

    static std::shared_ptr<IvxMsgHandleMsg> AsMessage(const TvxValue& value) {
        // A value that holds no interface raises inside AsInterface; an interface that is not a
        // message raises the same text here.
        auto msg = std::dynamic_pointer_cast<IvxMsgHandleMsg>(value.AsInterface());
        if (!msg) throw EConvertError(ENotInterface);
        return msg;
    }

    // Main thread only. Messages posted by the handlers it calls are delivered by the same pass.
    void Drain() {
        // An exception from AsMessage or from a handler leaves this loop, and the entries still
        // queued wait for the next drain.
        while (std::optional<TvxQueueMessage> entry = FMsgQueue.TryDequeue())
            Deliver(AsMessage(entry->MsgData));
    }

    // A drain that was requested but runs after the handler is gone does nothing.
    TThreadMethod DrainMethod() {
        // The capture is weak, so a pending request does not keep the handler alive.
        return TThreadMethod([self = weak_from_this()] {
            if (const auto handler = self.lock()) handler->Drain();
        });
    }

    // A handler that raises during a drain made room for the message: the message is queued all the
    // same, and the first such exception is answered for the poster to raise.
    std::exception_ptr EnqueueDrainingWhileFull(const TvxQueueMessage& entry) {
        std::exception_ptr firstError;
        // Each failed enqueue runs a drain on the main thread and tries again, until there is
        // room.
        while (!FMsgQueue.TryEnqueue(entry)) {
            try {
                TThread::Synchronize(nullptr, DrainMethod());
            } catch (...) {
                // Only the first exception is kept; later ones are discarded.
                if (!firstError) firstError = std::current_exception();
            }
        }
        return firstError;
    }

    void RequestDrain(bool send, bool force) {
        // With send, Synchronize makes the poster wait until the drain has run. Otherwise the
        // drain is queued, through ForceQueue when force is set.
        if (send)
            TThread::Synchronize(nullptr, DrainMethod());
        else if (force)
            TThread::ForceQueue(nullptr, DrainMethod(), 0);
        else
            TThread::Queue(nullptr, DrainMethod());
    }

    TvxBoundedQueue<TvxQueueMessage> FMsgQueue;
};

// The process-wide handler. Never destroyed: threads may still post while the process exits.
struct THandlerSlot {
    std::mutex Lock;
    std::shared_ptr<TvxMsgHandlerObject> Handler;
};

THandlerSlot& HandlerSlot() {
    // The slot is allocated on the heap and never deleted, so it outlives static destruction.
    static THandlerSlot& slot = *new THandlerSlot;
    return slot;
}

std::shared_ptr<TvxMsgHandlerObject> CurrentHandler() {
    THandlerSlot& slot = HandlerSlot();
    std::lock_guard<std::mutex> guard(slot.Lock);
    // The caller gets its own reference, which keeps the handler alive even if FinalizeMsgHandler
    // empties the slot meanwhile.
    return slot.Handler;
}

// The flags that tell the four posting families apart.
struct TPostFlags {
    bool Send;
    bool Direct;
    bool Force;
};

// Queue posts asynchronously, PostMessage forces the drain into the queue, SendMessage waits for
// the drain, and Direct delivers at once.
constexpr TPostFlags QueueFlags{false, false, false};
constexpr TPostFlags PostMessageFlags{false, false, true};
constexpr TPostFlags SendMessageFlags{true, false, false};
constexpr TPostFlags DirectFlags{false, true, false};

template <class... Content>
void Post(const TPostFlags& flags, const TvxMsgHandlePtr& handle, const Content&... content) {
    const auto handler = CurrentHandler();
    // With no handler, or with a null handle, the post does nothing.
    if (handler && handle) handler->PostMsg(handle, content..., flags.Send, flags.Direct, flags.Force);
}

} // namespace

// --- the operations on the process-wide handler

std::shared_ptr<IvxMsgHandler> TvxMsgHandler::Handler() {
    return CurrentHandler();
}

TvxMsgHandlePtr TvxMsgHandler::CreateMethodHandle() {
    const auto handler = CurrentHandler();
    return handler ? handler->CreateMethodHandle() : nullptr;
}

TvxMsgHandlePtr TvxMsgHandler::CreateMsgHandle(TvxMsgHandlerEvent onMsgEvent) {
    const auto handler = CurrentHandler();
    return handler ? handler->CreateMsgHandle(std::move(onMsgEvent)) : nullptr;
}

void TvxMsgHandler::RemoveHandle(TvxMsgHandlePtr& handle) {
    // Without a handler the handle stays connected and the caller keeps its reference; otherwise
    // other copies of the pointer are left disconnected.
    if (!CurrentHandler() || !handle) return;
    handle->Disconnect();
    handle.reset();
}

void TvxMsgHandler::Queue(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam) {
    Post(QueueFlags, handle, msg, wParam, lParam);
}

void TvxMsgHandler::Queue(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue) {
    Post(QueueFlags, handle, msg, omniValue);
}

void TvxMsgHandler::Queue(const TvxMsgHandlePtr& handle, const TThreadMethod& method) {
    Post(QueueFlags, handle, method);
}

void TvxMsgHandler::PostMessage(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam) {
    Post(PostMessageFlags, handle, msg, wParam, lParam);
}

void TvxMsgHandler::PostMessage(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue) {
    Post(PostMessageFlags, handle, msg, omniValue);
}

void TvxMsgHandler::PostMessage(const TvxMsgHandlePtr& handle, const TThreadMethod& method) {
    Post(PostMessageFlags, handle, method);
}

void TvxMsgHandler::SendMessage(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam) {
    Post(SendMessageFlags, handle, msg, wParam, lParam);
}

void TvxMsgHandler::SendMessage(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue) {
    Post(SendMessageFlags, handle, msg, omniValue);
}

void TvxMsgHandler::SendMessage(const TvxMsgHandlePtr& handle, const TThreadMethod& method) {
    Post(SendMessageFlags, handle, method);
}

void TvxMsgHandler::Direct(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam) {
    Post(DirectFlags, handle, msg, wParam, lParam);
}

void TvxMsgHandler::Direct(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue) {
    Post(DirectFlags, handle, msg, omniValue);
}

void TvxMsgHandler::Direct(const TvxMsgHandlePtr& handle, const TThreadMethod& method) {
    Post(DirectFlags, handle, method);
}

// --- the unit's start and end

void InitializeMsgHandler() {
    THandlerSlot& slot = HandlerSlot();
    std::lock_guard<std::mutex> guard(slot.Lock);
    // A repeated call keeps the existing handler and its queue.
    if (!slot.Handler) slot.Handler = std::make_shared<TvxMsgHandlerObject>();
}

void FinalizeMsgHandler() {
    std::shared_ptr<TvxMsgHandlerObject> handler;
    {
        THandlerSlot& slot = HandlerSlot();
        std::lock_guard<std::mutex> guard(slot.Lock);
        // After the swap, CurrentHandler answers null, so later posts and new handles do nothing;
        // threads that already hold a reference keep the handler alive until they release it.
        handler.swap(slot.Handler);
    }
    // The queued messages are released here, outside the lock: their values may own anything.
}

} // namespace vx
