/*
 * Counts nested BeginUpdate calls; while any is open, Changed only sets FWantChange.
 */
#include "uikit/VX.Persistent.h"

namespace vx {

void TvxPersistent::Notification(tk::TFmxObject*, tk::TOperation) {}

void TvxPersistent::BeginUpdate() {
    ++FLockCount;
}

void TvxPersistent::EndUpdate() {
    --FLockCount;
    if (FLockCount < 0) throw EInvalidOperation("LockCount < 0");
    // Only the outermost EndUpdate reports a deferred change, once.
    if (FLockCount == 0 && FWantChange) Changed();
}

void TvxPersistent::Changed(tk::TPersistent*) {
    Changed();
}

void TvxPersistent::Changed() {
    if (!OnChange) return;
    if (FLockCount > 0) {
        FWantChange = true;
        return;
    }
    FWantChange = false;
    OnChange(this);
}

} // namespace vx
