#pragma once
// Class-level notifications: message objects delivered synchronously to the listeners of their class.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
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

using TMessageListener = std::function<void(const void* sender, const TMessageBase& message)>;

class TMessageManager {
  public:
    static TMessageManager& DefaultManager();

    // Listens to messages of exactly this class; answers the subscription id.
    int SubscribeToMessage(std::type_index messageClass, TMessageListener listener);
    template <class M> int SubscribeToMessage(std::function<void(const void*, const M&)> listener) {
        return SubscribeToMessage(typeid(M),
                                  [listener = std::move(listener)](const void* s, const TMessageBase& m) {
                                      listener(s, static_cast<const M&>(m));
                                  });
    }
    // Safe during a delivery: the listener is not called again, and is dropped once delivery ends.
    void Unsubscribe(std::type_index messageClass, int id);
    template <class M> void Unsubscribe(int id) { Unsubscribe(typeid(M), id); }

    // Delivers to the listeners subscribed when the delivery starts; with dispose the manager frees
    // the message afterwards (also when a listener raises).
    void SendMessage(const void* sender, TMessageBase* message, bool dispose = true);
    void SendMessage(const void* sender, std::unique_ptr<TMessageBase> message) {
        SendMessage(sender, message.release(), true);
    }
    // Number of live subscriptions for the class (for diagnostics and tests).
    int ListenerCount(std::type_index messageClass) const;

  private:
    struct TSubscription {
        int Id;
        TMessageListener Listener;
        bool Removed = false;
    };
    struct TListenerList {
        std::vector<std::shared_ptr<TSubscription>> Items;
        int Delivering = 0;
    };
    void Compact(TListenerList& list);

    std::map<std::type_index, TListenerList> FLists;
    int FNextId = 1;
};

} // namespace tk
