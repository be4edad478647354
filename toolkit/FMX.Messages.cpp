#include "toolkit/FMX.Messages.h"

#include <algorithm>

namespace tk {

TMessageManager& TMessageManager::DefaultManager() {
    static TMessageManager manager;
    return manager;
}

int TMessageManager::SubscribeToMessage(std::type_index messageClass, TMessageListener listener) {
    const int id = FNextId++;
    FLists[messageClass].Items.push_back(
        std::make_shared<TSubscription>(TSubscription{id, std::move(listener)}));
    return id;
}

void TMessageManager::Unsubscribe(std::type_index messageClass, int id) {
    const auto it = FLists.find(messageClass);
    if (it == FLists.end()) return;
    for (auto& s : it->second.Items)
        if (s->Id == id) s->Removed = true;
    Compact(it->second);
}

void TMessageManager::Compact(TListenerList& list) {
    if (list.Delivering > 0) return;
    std::erase_if(list.Items, [](const std::shared_ptr<TSubscription>& s) { return s->Removed; });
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
    return int(std::count_if(it->second.Items.begin(), it->second.Items.end(),
                             [](const auto& s) { return !s->Removed; }));
}

} // namespace tk
