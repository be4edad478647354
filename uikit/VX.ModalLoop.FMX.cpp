/*
 * Supplies the kit's two toolkit hooks, installed by InitializeModalLoop and removed by
 * FinalizeModalLoop: a modal show first waits out pending modal callbacks, and a chosen menu item
 * closes the open popups before it runs.
 */
#include "uikit/VX.ModalLoop.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Timers.h"
#include "uikit/VX.Forms.FMX.h"
#include "uikit/VX.MessageHook.FMX.h"
#include "uikit/VXctrl.Popup.FMX.h"

namespace vx {

using namespace tk;

namespace {

constexpr double KeyPressQuietMs = 100;

} // namespace

void WaitForModalCallBacks(TCommonCustomForm& form) {
    // The guard stops both loops once pumping has destroyed the form, so no further queries reach
    // it.
    TObjectGuard alive(&form);
    while (alive.Alive() && TvxForm::InModalCallBack(&form))
        Application().PumpOnce();
    while (alive.Alive() && TvxPopupForm::InModalCallBack(&form))
        Application().PumpOnce();
}

void DispatchKitMenuClick(TMenuItem* item) {
    if (!item) return;
    const double lastKey = TvxMessageHook::LastKeyPressMs();
    // For example, a key pressed at 5000 ms and a choice at 5080 ms drops the choice; 0 means no
    // key yet.
    if (lastKey != 0 && ClockNowMs() - lastKey <= KeyPressQuietMs) return;
    try {
        TScreen::ClosePopupForms();
        TvxPopupForm::CloseActivePopups(nullptr, false, false);
        item->Click();
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
}

void InitializeModalLoop() {
    SetModalShowHook(WaitForModalCallBacks);
    SetMenuClickDispatch(DispatchKitMenuClick);
}

void FinalizeModalLoop() {
    SetModalShowHook(nullptr);
    SetMenuClickDispatch(nullptr);
}

} // namespace vx
