/*
 * Turns off mouse input on the other native windows for the life of one object. The constructor
 * marks each eligible form and records it, and the destructor unmarks only recorded forms that are
 * still on the screen.
 */
#include "uikit/VX.DisableTaskWindows.Posix.h"

#include <algorithm>

namespace vx {

using namespace tk;

TvxDisableTaskWindows::TvxDisableTaskWindows(TCommonCustomForm* activeForm) {
    for (TCommonCustomForm* form : TScreen::Forms()) {
        if (form == activeForm || form->WorksWhenModal()) continue;
        // Forms that already ignore the mouse are not recorded, so the destructor never turns
        // input back on for a window that other code had turned off.
        if (!form->HasNativeWindow() || form->IgnoresMouseEvents()) continue;
        form->SetIgnoresMouseEvents(true);
        FDisabledForms.push_back(form);
    }
}

// A form freed meanwhile has left the screen's list and is skipped.
TvxDisableTaskWindows::~TvxDisableTaskWindows() {
    const std::vector<TCommonCustomForm*>& alive = TScreen::Forms();
    for (TCommonCustomForm* form : FDisabledForms)
        if (std::find(alive.begin(), alive.end(), form) != alive.end()) form->SetIgnoresMouseEvents(false);
}

} // namespace vx
