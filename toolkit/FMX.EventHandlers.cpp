/*
 * Keeps named handlers in the order they were added and finds them by name, comparing ASCII
 * letters without regard to case.
 */
#include "toolkit/FMX.EventHandlers.h"

#include "runtime/Utf.h"

namespace tk {

// ---------------------------------------------------------------- named event handlers

void TEventHandlers::Add(const std::string& name, std::any handler) {
    for (auto& [existing, value] : FHandlers)
        if (vx::SameTextAscii(existing, name)) {
            // A name already present in any letter case keeps its first spelling and takes the new
            // handler.
            value = std::move(handler);
            return;
        }
    FHandlers.emplace_back(name, std::move(handler));
}

const std::any* TEventHandlers::Find(const std::string& name) const {
    for (const auto& [existing, value] : FHandlers)
        if (vx::SameTextAscii(existing, name)) return &value;
    return nullptr;
}

} // namespace tk
