#pragma once
// Guards for calls that may free objects or re-enter: one that sees whether an object outlived the
// call, one that holds a re-entry flag set for a scope.

#include "toolkit/FMX.Types.h"

namespace tk {

// Watches an object across a call that may free it (an event handler): Alive turns false when the
// object is destroyed meanwhile.
class TObjectGuard final : private IFreeNotification {
  public:
    explicit TObjectGuard(TFmxObject* object);
    ~TObjectGuard() override;
    TObjectGuard(const TObjectGuard&) = delete;
    TObjectGuard& operator=(const TObjectGuard&) = delete;
    bool Alive() const { return FObject != nullptr; }

  private:
    void FreeNotification(TFmxObject* object) override;
    TFmxObject* FObject;
};

// Holds a re-entry flag set for a scope: true from construction, back to what it was when the scope
// ends (also by an exception), so that nested scopes keep it set. A flag that is a member of an object
// the scope's calls may free is given that object's guard: the flag is left alone once it is gone.
class TFlagGuard {
  public:
    explicit TFlagGuard(bool& flag) : FFlag(flag), FWas(flag) { FFlag = true; }
    TFlagGuard(bool& flag, const TObjectGuard& owner) : TFlagGuard(flag) { FOwner = &owner; }
    ~TFlagGuard() {
        if (!FOwner || FOwner->Alive()) FFlag = FWas;
    }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

  private:
    bool& FFlag;
    bool FWas;
    const TObjectGuard* FOwner = nullptr;
};
} // namespace tk
