/*
 * Defers focusing. Each posted focus message is paired with a pending entry under a fresh id.
 * Deliver removes that entry, and it focuses the control only while the entry's guard reports the
 * control alive.
 */
#include "uikit/VX.FocusRequest.h"

#include "toolkit/FMX.Guards.h"

namespace vx {

void TvxFocusRequests::Post(const TvxMsgHandlePtr& handle, tk::TControl* control) {
    if (!handle || !control) return;
    const int64_t id = FNextId++;
    FPending.emplace(id, TRequest{control, std::make_unique<tk::TObjectGuard>(control)});
    TvxMsgHandler::PostMessage(handle, MsgSetFocus, id, 0);
}

void TvxFocusRequests::Deliver(int64_t wParam) {
    auto it = FPending.find(wParam);
    if (it == FPending.end()) return;
    // An unknown or already delivered id returns above, and a control is focused at most once per
    // Post.
    TRequest request = std::move(it->second);
    FPending.erase(it);
    if (request.Alive->Alive()) request.Control->SetFocus();
}

} // namespace vx
