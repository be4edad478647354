#pragma once
// Message handles: any thread hands a message or a call to an object that lives on the main thread.
// A receiver takes a handle from the process-wide handler; posts to it travel through one bounded
// queue and are delivered on the main thread by a drain that runs through the main-thread call queue.

#include "foundation/VX.Thread.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace vx {

// The root of the interfaces that a TvxValue can carry.
class IvxInterface {
  public:
    virtual ~IvxInterface() = default;
};

// A tagged value: empty, or one integer, float, Boolean, string or interface.
class TvxValue {
  public:
    // In the order of the alternatives.
    enum class TKind { Empty, Integer, Float, Boolean, String, Interface };

    TvxValue() = default;
    template <std::integral T>
    requires(!std::same_as<T, bool>) TvxValue(T value) : FData(static_cast<int64_t>(value)) {}
    TvxValue(bool value) : FData(value) {}
    TvxValue(double value) : FData(value) {}
    TvxValue(std::string value) : FData(std::move(value)) {}
    TvxValue(const char* value) : FData(std::string(value)) {}
    template <std::derived_from<IvxInterface> T>
    TvxValue(std::shared_ptr<T> value) : FData(std::shared_ptr<IvxInterface>(std::move(value))) {}

    TKind Kind() const { return static_cast<TKind>(FData.index()); }
    bool IsEmpty() const { return Kind() == TKind::Empty; }
    bool IsInterface() const { return Kind() == TKind::Interface; }

    // Each answers a value of its own kind only and raises EConvertError for any other.
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    const std::string& AsString() const;
    std::shared_ptr<IvxInterface> AsInterface() const;

  private:
    std::variant<std::monostate, int64_t, double, bool, std::string, std::shared_ptr<IvxInterface>> FData;
};

class IvxMsgHandle;

// One posted message: a code with two parameters, a code with a tagged value, or a call.
class IvxMsgHandleMsg : public IvxInterface {
  public:
    virtual int64_t GetMsg() const = 0;
    virtual int64_t GetwParam() const = 0;
    virtual int64_t GetlParam() const = 0;
    virtual int64_t GetMsgResult() const = 0;
    virtual void SetMsgResult(int64_t result) = 0;
    virtual TvxValue GetOmniValue() const = 0;
    virtual void SetOmniValue(const TvxValue& value) = 0;
    // The target; nullptr once nobody holds it any more.
    virtual std::shared_ptr<IvxMsgHandle> GetIHandle() const = 0;
    virtual void SetIHandle(const std::shared_ptr<IvxMsgHandle>& handle) = 0;
    // Without Call unless the message carries a call.
    virtual TThreadMethod GetMethod() const = 0;
    virtual void SetMethod(const TThreadMethod& method) = 0;
};

using TvxMsgHandlerEvent = std::function<void(const std::shared_ptr<IvxMsgHandleMsg>& msg)>;

// The message object. Every member may be read and changed from any thread. It refers to its target
// weakly: a handle that its holders have released is gone, and its messages are dropped.
class TvxMsgHandleMsg final : public IvxMsgHandleMsg {
  public:
    TvxMsgHandleMsg(const std::shared_ptr<IvxMsgHandle>& handle, int64_t msg, int64_t wParam, int64_t lParam);
    // The code is widened; the parameters are 0.
    TvxMsgHandleMsg(const std::shared_ptr<IvxMsgHandle>& handle, uint16_t msg, TvxValue omniValue);
    // Code and parameters are 0.
    TvxMsgHandleMsg(const std::shared_ptr<IvxMsgHandle>& handle, TThreadMethod method);

    int64_t GetMsg() const override { return FMsg; }
    int64_t GetwParam() const override { return FwParam; }
    int64_t GetlParam() const override { return FlParam; }
    int64_t GetMsgResult() const override { return FMsgResult.load(); }
    void SetMsgResult(int64_t result) override { FMsgResult.exchange(result); }
    TvxValue GetOmniValue() const override;
    void SetOmniValue(const TvxValue& value) override;
    std::shared_ptr<IvxMsgHandle> GetIHandle() const override;
    void SetIHandle(const std::shared_ptr<IvxMsgHandle>& handle) override;
    TThreadMethod GetMethod() const override;
    void SetMethod(const TThreadMethod& method) override;

  private:
    const int64_t FMsg;
    const int64_t FwParam;
    const int64_t FlParam;
    mutable std::mutex FLock; // guards the value, the call and the target
    TvxValue FOmniValue;
    TThreadMethod FMethod;
    std::weak_ptr<IvxMsgHandle> FIHandle;
    std::atomic<int64_t> FMsgResult{0};
};

// One receiver. Each posting method posts to the handle itself, like the TvxMsgHandler operation of
// the same name. Disconnect waits for a delivery in progress on another thread; after it returns the
// handle delivers nothing. A handler may disconnect its own handle.
class IvxMsgHandle : public IvxInterface {
  public:
    virtual void Queue(int64_t msg, int64_t wParam, int64_t lParam) = 0;
    virtual void Queue(uint16_t msg, const TvxValue& omniValue) = 0;
    virtual void Queue(const TThreadMethod& method) = 0;
    virtual void Direct(int64_t msg, int64_t wParam, int64_t lParam) = 0;
    virtual void Direct(uint16_t msg, const TvxValue& omniValue) = 0;
    virtual void Direct(const TThreadMethod& method) = 0;
    virtual void PostMessage(int64_t msg, int64_t wParam, int64_t lParam) = 0;
    virtual void PostMessage(uint16_t msg, const TvxValue& omniValue) = 0;
    virtual void PostMessage(const TThreadMethod& method) = 0;
    virtual void SendMessage(int64_t msg, int64_t wParam, int64_t lParam) = 0;
    virtual void SendMessage(uint16_t msg, const TvxValue& omniValue) = 0;
    virtual void SendMessage(const TThreadMethod& method) = 0;
    virtual void Disconnect() = 0;
};

using TvxMsgHandlePtr = std::shared_ptr<IvxMsgHandle>;

// The process-wide handler. PostMsg with Direct delivers on the calling thread at once; otherwise
// the message is queued and one drain is requested: with Send through Synchronize (the caller waits),
// with Force through ForceQueue (always later), else through Queue (at once on the main thread).
class IvxMsgHandler : public IvxInterface {
  public:
    virtual TvxMsgHandlePtr CreateMethodHandle() = 0;
    virtual TvxMsgHandlePtr CreateMsgHandle(TvxMsgHandlerEvent onMsgEvent) = 0;
    virtual void PostMsg(const std::shared_ptr<IvxMsgHandleMsg>& msg, bool send, bool direct, bool force) = 0;
    virtual void PostMsg(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam,
                         bool send, bool direct, bool force) = 0;
    virtual void PostMsg(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue, bool send,
                         bool direct, bool force) = 0;
    virtual void PostMsg(const TvxMsgHandlePtr& handle, const TThreadMethod& method, bool send, bool direct,
                         bool force) = 0;
};

// The operations on the process-wide handler. Each does nothing (or answers nullptr) before
// InitializeMsgHandler and after FinalizeMsgHandler, and posting to a missing handle does nothing.
//   Queue        queued; delivered at once when called on the main thread
//   PostMessage  queued; delivered on a later turn of the main loop, also when posted there
//   SendMessage  queued; returns when the queue has been drained on the main thread, raising what a
//                handler raised
//   Direct       delivered at once on the calling thread
// A drain delivers every queued message in posting order, whichever handle it targets. A post into
// the full queue first drains it through the main thread (and waits for that off the main thread);
// its message is queued even when a handler raised in that drain, and the exception is raised to the
// poster afterwards. Otherwise an exception of a queued delivery goes where the main-thread queue
// sends those of its calls (the queue's exception handler, or the caller of a call that ran at once);
// the messages behind it wait for the next drain.
class TvxMsgHandler {
  public:
    static constexpr size_t MsgQueueCapacity = 10000;

    TvxMsgHandler() = delete;

    static std::shared_ptr<IvxMsgHandler> Handler();

    // A connected handle for posting calls.
    static TvxMsgHandlePtr CreateMethodHandle();
    // A connected handle whose messages go to onMsgEvent. A handle is delivered to only while
    // someone holds it: releasing the last reference disconnects it.
    static TvxMsgHandlePtr CreateMsgHandle(TvxMsgHandlerEvent onMsgEvent);
    // Disconnects the handle and clears the variable.
    static void RemoveHandle(TvxMsgHandlePtr& handle);

    static void Queue(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam);
    static void Queue(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue);
    static void Queue(const TvxMsgHandlePtr& handle, const TThreadMethod& method);
    static void PostMessage(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam);
    static void PostMessage(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue);
    static void PostMessage(const TvxMsgHandlePtr& handle, const TThreadMethod& method);
    static void SendMessage(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam);
    static void SendMessage(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue);
    static void SendMessage(const TvxMsgHandlePtr& handle, const TThreadMethod& method);
    static void Direct(const TvxMsgHandlePtr& handle, int64_t msg, int64_t wParam, int64_t lParam);
    static void Direct(const TvxMsgHandlePtr& handle, uint16_t msg, const TvxValue& omniValue);
    static void Direct(const TvxMsgHandlePtr& handle, const TThreadMethod& method);
};

// The unit's start and end: InitializeMsgHandler makes the process-wide handler (a second call
// changes nothing); FinalizeMsgHandler releases it with the messages still queued, undelivered.
void InitializeMsgHandler();
void FinalizeMsgHandler();

} // namespace vx
