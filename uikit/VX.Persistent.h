#pragma once
// A persistent object that tells its owner about changes, with updates that batch them: changes
// made between BeginUpdate and EndUpdate are told once, at the end.

#include "toolkit/FMX.Types.h"

#include <functional>

namespace vx {

VX_DECLARE_EXCEPTION(EInvalidOperation, Exception)

using TvxNotifyEvent = std::function<void(tk::TPersistent* sender)>;

class TvxPersistent : public tk::TPersistent {
  public:
    virtual void Notification(tk::TFmxObject* component, tk::TOperation operation);
    virtual void BeginUpdate();
    // Raises EInvalidOperation "LockCount < 0" without a matching BeginUpdate.
    virtual void EndUpdate();
    virtual void Changed(tk::TPersistent* sender);
    // Only with an OnChange handler: deferred while updating, else OnChange(this).
    virtual void Changed();

    int LockCount() const { return FLockCount; }
    TvxNotifyEvent OnChange;

  private:
    int FLockCount = 0;
    bool FWantChange = false;
};

} // namespace vx
