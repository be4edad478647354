#pragma once
// Class-level notifications: message objects delivered synchronously to the listeners of their class.

#include <cstdint>
#include <functional>
#include <unordered_map>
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

// Listeners may change the message (a hook event marked handled); the sender sees it afterwards.
using TMessageListener = std::function<void(const void* sender, TMessageBase& message)>;

class TMessageManager {
  public:
    static TMessageManager& DefaultManager();

    // Listens to messages of exactly this class; answers the subscription id.
    int SubscribeToMessage(std::type_index messageClass, TMessageListener listener);
    template <class M> int SubscribeToMessage(std::function<void(const void*, M&)> listener) {
        return SubscribeToMessage(typeid(M), [listener = std::move(listener)](const void* s, TMessageBase& m) {
            listener(s, static_cast<M&>(m));
        });
    }
    // Constant time; safe during a delivery: the listener is not called again, and its entry goes
    // with a later compaction.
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
        size_t Removed = 0; // entries of Items marked removed
        int Delivering = 0;
    };
    struct TEntry {
        TListenerList* List;
        TSubscription* Subscription;
    };
    // Drops the removed entries once they are half the list, so removal stays amortised O(1).
    void Compact(TListenerList& list);

    std::unordered_map<std::type_index, TListenerList> FLists; // node-based: TEntry keeps pointers
    std::unordered_map<int, TEntry> FById;
    int FNextId = 1;
};

} // namespace tk
