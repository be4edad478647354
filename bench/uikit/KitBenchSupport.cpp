/*
 * Starts the kit offscreen in a fixed order, and builds forms that draw from the whole style book.
 */
#include "bench/uikit/KitBenchSupport.h"

#include "foundation/VX.MsgHandler.h"
#include "foundation/VX.Thread.h"
#include "toolkit/FMX.Application.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VX.UIKit.h"

#include <cstdlib>

namespace vx::bench {

void StartKit() {
    // The last argument 0 keeps any platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitializeThreadQueue();
    tk::InitializeToolkit();
    tk::Application().Initialize();
    InitializeMsgHandler();
    InitializeUIKit();
}

TKitForm::TKitForm(float width, float height) {
    LoadStyleBook(FBook);
    FForm.SetStyleBook(&FBook);
    FForm.SetClientSize({width, height});
}

} // namespace vx::bench
