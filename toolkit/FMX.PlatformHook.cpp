/*
 * Keeps one process-wide hook in a function-local static; installing replaces it, and calling with
 * none installed answers true.
 */
#include "toolkit/FMX.PlatformHook.h"

namespace tk {

namespace {

TPlatformHook& Hook() {
    static TPlatformHook hook;
    return hook;
}

} // namespace

void SetPlatformHook(TPlatformHook hook) {
    Hook() = std::move(hook);
}

bool CallPlatformHook(const TPlatformEvent& event) {
    return Hook() ? Hook()(event) : true;
}

} // namespace tk
