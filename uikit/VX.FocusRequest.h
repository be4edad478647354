#pragma once
// Deferred focusing through a message handle: the control is guarded by a free notification, so a
// control freed before the posted message arrives is skipped.

#include "foundation/VX.MsgHandler.h"
#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Guards.h"

#include <map>
#include <memory>

namespace vx {

class TvxFocusRequests {
  public:
    static constexpr int64_t MsgSetFocus = 0x9034;
    // Posts MsgSetFocus to the handle; its wParam names this request.
    void Post(const TvxMsgHandlePtr& handle, tk::TControl* control);
    // The posted message came back: focuses the control when it still exists.
    void Deliver(int64_t wParam);
    size_t Pending() const { return FPending.size(); }

  private:
    struct TRequest {
        tk::TControl* Control;
        std::unique_ptr<tk::TObjectGuard> Alive;
    };
    std::map<int64_t, TRequest> FPending;
    int64_t FNextId = 1;
};

} // namespace vx
