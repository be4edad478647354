#include "toolkit/FMX.Messages.h"

namespace tk {

TMessageManager& TMessageManager::DefaultManager() {
    static TMessageManager manager;
    return manager;
}

// Subscriptions kept by their owners may outlive the manager: they are left detached.
TMessageManager::~TMessageManager() {
    for (auto& [messageClass, list] : FLists)
        for (TMessageSubscription* s = list.First; s;) {
            TMessageSubscription* next = s->FNext;
            s->FList = nullptr;
            s->FPrev = s->FNext = nullptr;
            s = next;
        }
}

void TMessageSubscription::Unsubscribe() {
    if (FList) TMessageManager::Unlink(*this);
}

void TMessageManager::Unlink(TMessageSubscription& s) {
    TMessageListenerList& list = *s.FList;
    for (TMessageSubscription** cursor : list.Cursors)
        if (*cursor == &s) *cursor = s.FNext;
    (s.FPrev ? s.FPrev->FNext : list.First) = s.FNext;
    (s.FNext ? s.FNext->FPrev : list.Last) = s.FPrev;
    --list.Count;
    s.FList = nullptr;
    s.FPrev = s.FNext = nullptr;
}

void TMessageManager::Subscribe(TMessageSubscription& s, std::type_index messageClass,
                                TMessageListener listener) {
    s.Unsubscribe();
    TMessageListenerList& list = ListOf(messageClass);
    s.FListener = std::move(listener);
    s.FList = &list;
    s.FSerial = ++FSerial;
    s.FPrev = list.Last;
    (list.Last ? list.Last->FNext : list.First) = &s;
    list.Last = &s;
    ++list.Count;
}

TMessageListenerList& TMessageManager::ListOf(std::type_index messageClass) {
    // Lists are never erased, so a list found once stays; one type has one name string.
    const char* name = messageClass.name();
    for (const TRecentList& recent : FRecentLists)
        if (recent.Name == name) return *recent.List;
    TMessageListenerList& list = FLists[messageClass];
    FRecentLists[FNextRecent++ % FRecentLists.size()] = {name, &list};
    return list;
}

int TMessageManager::SubscribeToMessage(std::type_index messageClass, TMessageListener listener) {
    const int id = FNextId++;
    auto subscription = std::make_unique<TMessageSubscription>();
    Subscribe(*subscription, messageClass, std::move(listener));
    FById[id] = std::move(subscription);
    return id;
}

void TMessageManager::Unsubscribe(std::type_index messageClass, int id) {
    const auto it = FById.find(id);
    if (it == FById.end()) return;
    const auto own = FLists.find(messageClass);
    if (own == FLists.end() || it->second->FList != &own->second) return; // the id belongs to another class
    std::unique_ptr<TMessageSubscription> subscription = std::move(it->second);
    FById.erase(it);
    subscription->Unsubscribe();
    if (FDelivering > 0) FLeftDuringDelivery.push_back(std::move(subscription));
}

void TMessageManager::SendMessage(const void* sender, TMessageBase& message) {
    const auto it = FLists.find(typeid(message));
    if (it == FLists.end()) return;
    TMessageListenerList& list = it->second;
    // Subscriptions are appended with rising serials: the first one past this started later.
    const uint64_t last = FSerial;
    TMessageSubscription* next = list.First;
    // What the delivery sets for its duration (its cursor in the list, one more delivery running) is put
    // back also when a listener raises; the last delivery to end frees what was left during them.
    // A count and a list, not a re-entry flag: nested deliveries are allowed.
    struct TDeliveryScope {
        TMessageManager& Manager;
        TMessageListenerList& List;
        ~TDeliveryScope() {
            List.Cursors.pop_back();
            if (--Manager.FDelivering == 0) Manager.FLeftDuringDelivery.clear();
        }
    };
    list.Cursors.push_back(&next);
    ++FDelivering;
    TDeliveryScope scope{*this, list};
    while (next && next->FSerial <= last) {
        TMessageSubscription* s = next;
        next = s->FNext;
        s->FListener(sender, message);
    }
}

int TMessageManager::ListenerCount(std::type_index messageClass) const {
    const auto it = FLists.find(messageClass);
    return it == FLists.end() ? 0 : it->second.Count;
}

} // namespace tk
