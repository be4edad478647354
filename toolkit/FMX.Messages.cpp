#include "toolkit/FMX.Messages.h"

#include <algorithm>

namespace tk {

TMessageManager& TMessageManager::DefaultManager() {
    static TMessageManager manager;
    return manager;
}

int TMessageManager::SubscribeToMessage(std::type_index messageClass, TMessageListener listener) {
    const int id = FNextId++;
    TListenerList& list = FLists[messageClass];
    list.Items.push_back(std::make_shared<TSubscription>(TSubscription{id, std::move(listener)}));
    FById[id] = TEntry{&list, list.Items.back().get()};
    return id;
}

void TMessageManager::Unsubscribe(std::type_index messageClass, int id) {
    const auto it = FById.find(id);
    if (it == FById.end()) return;
    TListenerList& list = *it->second.List;
    const auto own = FLists.find(messageClass);
    if (own == FLists.end() || &own->second != &list) return; // the id belongs to another class
    it->second.Subscription->Removed = true;
    FById.erase(it);
    ++list.Removed;
    Compact(list);
}

void TMessageManager::Compact(TListenerList& list) {
    if (list.Delivering > 0 || list.Removed * 2 < list.Items.size()) return;
    std::erase_if(list.Items, [](const std::shared_ptr<TSubscription>& s) { return s->Removed; });
    list.Removed = 0;
}

void TMessageManager::SendMessage(const void* sender, TMessageBase* message, bool dispose) {
    std::unique_ptr<TMessageBase> owned(dispose ? message : nullptr);
    if (!message) return;
    const auto it = FLists.find(typeid(*message));
    if (it == FLists.end()) return;
    TListenerList& list = it->second;
    const std::vector<std::shared_ptr<TSubscription>> snapshot = list.Items;
    struct TDeliveryGuard {
        TMessageManager& Manager;
        TListenerList& List;
        ~TDeliveryGuard() {
            --List.Delivering;
            Manager.Compact(List);
        }
    };
    ++list.Delivering;
    TDeliveryGuard guard{*this, list};
    for (const auto& subscription : snapshot)
        if (!subscription->Removed) subscription->Listener(sender, *message);
}

int TMessageManager::ListenerCount(std::type_index messageClass) const {
    const auto it = FLists.find(messageClass);
    if (it == FLists.end()) return 0;
    return int(it->second.Items.size() - it->second.Removed);
}

} // namespace tk
