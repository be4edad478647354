#pragma once
// The kit's part of a modal show and of the menu-click dispatch: before a modal window shows, the
// form and then its popup owner may keep the loop waiting through their modal callbacks; a menu
// item chosen closes the popups before it runs, unless a key was pressed just before.

#include "toolkit/FMX.Menus.h"

namespace vx {

// Pumps the loop while the form's, then its popup owner's, modal callback asks to wait.
void WaitForModalCallBacks(tk::TCommonCustomForm& form);
// Runs a chosen menu item; a choice within 100 ms of a key press is ignored.
void DispatchKitMenuClick(tk::TMenuItem* item);

// Installs both in the toolkit; Finalize restores the toolkit's defaults.
void InitializeModalLoop();
void FinalizeModalLoop();

} // namespace vx
