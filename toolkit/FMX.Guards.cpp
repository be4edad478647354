/*
 * The object's free notification nulls the pointer, so the destructor unsubscribes only while the
 * object still lives.
 */
#include "toolkit/FMX.Guards.h"

namespace tk {

TObjectGuard::TObjectGuard(TFmxObject* object) : FObject(object) {
    if (FObject) FObject->AddFreeNotify(this);
}

TObjectGuard::~TObjectGuard() {
    if (FObject) FObject->RemoveFreeNotify(this);
}

void TObjectGuard::FreeNotification(TFmxObject*) {
    FObject = nullptr;
}

} // namespace tk
