#pragma once
// Class operations on the toolkit's menus: finding items and actions, adapting a main menu to the
// platform, showing items by tag flags, appending menus, a recent-entries list, hiding superfluous
// separators and disabling the application's menu while a modal window runs.

#include "toolkit/FMX.Menus.h"

#include <functional>

namespace vx {

class TvxMenuUtils {
  public:
    TvxMenuUtils() = delete;
    // Written into the tag of each menu item the modal-time disabling switched off.
    static constexpr int64_t DisabledMarkerTag = 1222002;
    static constexpr int MaxRecentEntries = 10;

    static tk::TCustomAction* FindActionItem(const tk::TActionList* actionList, const std::string& name);
    static tk::TFmxObject* FindMenuItem(tk::TFmxObject* menuItem, const std::string& name);
    static void FixMenuForOS(tk::TFmxObject* mainMenu, tk::TControl* menuBar);
    static void SetInitialMenuItems(tk::TFmxObject* topMenu, int flags);
    static void AppendMenus(tk::TFmxObject* dst, tk::TFmxObject* src);
    static void InsertSubMenuItem(tk::TMenuItem* menuItem, const std::string& fileName, int offset,
                                  tk::TNotifyEvent onClick);
    static void AutoLineReduction(tk::TFmxObject* menuItem);
    // Runs proc with the application menu's leaf items disabled (the main form's menu items);
    // only the end of the outermost call enables them again.
    static void DisableAppMenuForMacDuring(const std::function<void()>& proc);
    static int DisableNesting();
};

} // namespace vx
