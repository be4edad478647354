#pragma once
// Class-level notifications: message objects delivered synchronously to the listeners of their class.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tk {

class TMessageBase {
  public:
    virtual ~TMessageBase() = default;
};

// A message that carries one value.
template <class T> class TMessage : public TMessageBase {
  public:
    explicit TMessage(T value) : FValue(std::move(value)) {}
    const T& Value() const { return FValue; }

  private:
    T FValue;
};

// Listeners may change the message (a hook event marked handled); the sender sees it afterwards.
using TMessageListener = std::function<void(const void* sender, TMessageBase& message)>;

class TMessageManager;
struct TMessageListenerList;

// A subscription kept inside its subscriber, for subscribers made by the thousand (the parts of every
// style): subscribing and leaving allocate nothing, and it leaves when it is destroyed.
class TMessageSubscription {
  public:
    TMessageSubscription() = default;
    ~TMessageSubscription() { Unsubscribe(); }
    TMessageSubscription(const TMessageSubscription&) = delete;
    TMessageSubscription& operator=(const TMessageSubscription&) = delete;

    bool Subscribed() const { return FList != nullptr; }
    // Safe during a delivery: the listener is not called again.
    void Unsubscribe();

  private:
    friend class TMessageManager;
    TMessageListener FListener;
    TMessageListenerList* FList = nullptr;
    TMessageSubscription *FPrev = nullptr, *FNext = nullptr;
    uint64_t FSerial = 0; // order of subscribing, for "subscribed when the delivery started"
};

// The listeners of one message class in the order they subscribed.
struct TMessageListenerList {
    TMessageSubscription *First = nullptr, *Last = nullptr;
    int Count = 0;
    // Of each delivery under way on this list: the listener it calls next.
    std::vector<TMessageSubscription**> Cursors;
};

class TMessageManager {
  public:
    static TMessageManager& DefaultManager();
    TMessageManager() = default;
    ~TMessageManager();
    TMessageManager(const TMessageManager&) = delete;
    TMessageManager& operator=(const TMessageManager&) = delete;

    // Listens to messages of exactly this class; answers the subscription id.
    int SubscribeToMessage(std::type_index messageClass, TMessageListener listener);
    template <class M> int SubscribeToMessage(std::function<void(const void*, M&)> listener) {
        return SubscribeToMessage(typeid(M),
                                  [listener = std::move(listener)](const void* s, TMessageBase& m) {
                                      listener(s, static_cast<M&>(m));
                                  });
    }
    // The same into a subscription the caller keeps (leaving an earlier one first).
    void Subscribe(TMessageSubscription& subscription, std::type_index messageClass,
                   TMessageListener listener);
    template <class M, class F> void Subscribe(TMessageSubscription& subscription, F listener) {
        Subscribe(subscription, typeid(M),
                  [listener](const void* s, TMessageBase& m) { listener(s, static_cast<M&>(m)); });
    }
    // Constant time; safe during a delivery: the listener is not called again.
    void Unsubscribe(std::type_index messageClass, int id);
    template <class M> void Unsubscribe(int id) { Unsubscribe(typeid(M), id); }

    // Delivers to the listeners subscribed when the delivery starts. An owned message is freed
    // afterwards (also when a listener raises); a borrowed one stays the sender's, who reads what the
    // listeners changed in it.
    void SendMessage(const void* sender, std::unique_ptr<TMessageBase> message) {
        if (message) SendMessage(sender, *message);
    }
    void SendMessage(const void* sender, TMessageBase& message);
    // Number of live subscriptions for the class (for diagnostics and tests).
    int ListenerCount(std::type_index messageClass) const;

  private:
    friend class TMessageSubscription;
    static void Unlink(TMessageSubscription& subscription);

    // The list of a class, made on first need; the last few found are kept by name, as style parts
    // made by the thousand subscribe to the same few classes.
    TMessageListenerList& ListOf(std::type_index messageClass);

    std::unordered_map<std::type_index, TMessageListenerList> FLists; // node-based: lists stay put
    struct TRecentList {
        const char* Name = nullptr;
        TMessageListenerList* List = nullptr;
    };
    std::array<TRecentList, 4> FRecentLists;
    size_t FNextRecent = 0;
    std::unordered_map<int, std::unique_ptr<TMessageSubscription>> FById;
    // Left by id while a delivery runs: perhaps the very listener being called, so freed afterwards.
    std::vector<std::unique_ptr<TMessageSubscription>> FLeftDuringDelivery;
    int FDelivering = 0;
    int FNextId = 1;
    uint64_t FSerial = 0;
};

} // namespace tk
