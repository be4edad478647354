/*
 * Adjusts the toolkit's menu trees through SubItems, which takes a snapshot of a node's TMenuItem
 * children. Callers can therefore delete or move items while they walk the list. AutoLineReduction
 * finishes most operations by hiding leading, trailing and doubled separators.
 * DisableAppMenuForMacDuring shares a nesting counter with DisableNesting. It marks the main
 * form's leaf items it disabled with DisabledMarkerTag, and only the outermost call clears that
 * tag and enables those items again.
 */
#include "uikit/VX.MenuUtils.FMX.h"

#include "runtime/Exceptions.h"
#include "toolkit/FMX.Application.h"
#include "uikit/VX.HotKeyUtils.h"

#include <array>
#include <strings.h>
#include <vector>

namespace vx {

using namespace tk;

namespace {

// Paired with ssCommand, this forms the shortcut given to the item named MItem_Settings.
constexpr uint16_t KeyComma = 188;

// Depth of DisableAppMenuForMacDuring calls that are still running.
int& Nesting() {
    static int nesting = 0;
    return nesting;
}

// Returns a copy, so a deletion during the loop does not disturb it. A node that is not an items
// container yields an empty list, and non-item children are skipped.
std::vector<TMenuItem*> SubItems(TFmxObject* menu) {
    std::vector<TMenuItem*> items;
    if (auto* container = dynamic_cast<IItemsContainer*>(menu))
        for (int i = 0; i < container->GetItemsCount(); ++i)
            if (auto* item = dynamic_cast<TMenuItem*>(container->GetItem(i))) items.push_back(item);
    return items;
}

// For example, "A&B.txt" becomes "A&&B.txt". InsertSubMenuItem compares captions in this doubled
// form.
std::string DoubledAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// Comparison ignores case, so "mitem_exit" matches "MItem_Exit".
bool SameTextName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

bool RemovedOnThisPlatform(const TMenuItem& item) {
    static const std::array<const char*, 3> names{"MItem_Options", "MItem_About", "MItem_Exit"};
    for (const char* name : names)
        if (SameTextName(item.Name(), name)) return true;
    return false;
}

// Recurses only into items that were kept. The Settings name is compared case-sensitively, and its
// Command-plus-comma shortcut replaces any earlier one. Any other non-zero shortcut is passed
// through CtrlToCommandShortCut.
void AdaptItems(TFmxObject* parent) {
    for (TMenuItem* item : SubItems(parent)) {
        if (RemovedOnThisPlatform(*item)) {
            delete item;
            continue;
        }
        item->SetText(FilterMenuItemText(item->Text()));
        if (item->Name() == "MItem_Settings")
            item->SetShortCutValue(MakeShortCut(KeyComma, ssCommand));
        else if (item->ShortCutValue() != 0)
            item->SetShortCutValue(CtrlToCommandShortCut(TShortCut(item->ShortCutValue())));
        AdaptItems(item);
    }
}

// Flags 255 shows every item. Otherwise an item is visible when its tag shares a bit with flags.
// For example, flags 6 shows tag 4, hides tag 8, and hides tag 0. Items tagged 1 keep their
// visibility, and every subtree is still visited.
void ShowByFlags(TFmxObject* parent, int flags) {
    for (TMenuItem* item : SubItems(parent)) {
        if (item->Tag() != 1) item->SetVisible(flags == 255 || (flags & item->Tag()) != 0);
        ShowByFlags(item, flags);
    }
}

// Leaf items of the application menu, depth first through every menu of the main form.
void CollectLeafItems(TFmxObject* object, std::vector<TMenuItem*>& out) {
    // A menu item without sub-items is collected. Anything else, including non-item children, is
    // searched further.
    for (TFmxObject* child : object->Children()) {
        auto* item = dynamic_cast<TMenuItem*>(child);
        if (item && item->ItemsCount() == 0)
            out.push_back(item);
        else
            CollectLeafItems(child, out);
    }
}

std::vector<TMenuItem*> AppMenuLeafItems() {
    std::vector<TMenuItem*> items;
    if (TCommonCustomForm* main = Application().MainForm()) CollectLeafItems(main, items);
    return items;
}

// Only items that are currently enabled get the marker, so an item that was already disabled stays
// disabled afterwards. The item's previous tag is overwritten.
void DisableMenuItems() {
    for (TMenuItem* item : AppMenuLeafItems()) {
        if (!item->Enabled()) continue;
        item->SetTag(TvxMenuUtils::DisabledMarkerTag);
        item->SetEnabled(false);
    }
}

// Every marked item is enabled; the first error is raised afterwards, with the count when several.
void EnableMarkedItems() {
    // The loop goes on after a failure, so every marked item gets its attempt.
    std::exception_ptr first;
    int errors = 0;
    for (TMenuItem* item : AppMenuLeafItems()) {
        if (item->Tag() != TvxMenuUtils::DisabledMarkerTag) continue;
        try {
            item->SetEnabled(true);
            item->SetTag(0);
        } catch (...) {
            if (!first) first = std::current_exception();
            ++errors;
        }
    }
    if (!first) return;
    // With one failure, the exception is rethrown unchanged. With several, an Exception gets the
    // count appended: "Boom" becomes "Boom (3)". Any other exception type leaves the try block as
    // it is.
    if (errors == 1) std::rethrow_exception(first);
    try {
        std::rethrow_exception(first);
    } catch (Exception& e) {
        e.SetMessage(e.Message() + " (" + std::to_string(errors) + ")");
        throw;
    }
}

} // namespace

// A null list gives nullptr. Null actions are skipped, and names must match exactly.
TCustomAction* TvxMenuUtils::FindActionItem(const TActionList* actionList, const std::string& name) {
    if (!actionList) return nullptr;
    for (int i = 0; i < actionList->ActionCount(); ++i)
        if (TCustomAction* action = actionList->Actions(i); action && action->Name() == name) return action;
    return nullptr;
}

TFmxObject* TvxMenuUtils::FindMenuItem(TFmxObject* menuItem, const std::string& name) {
    if (!menuItem) return nullptr;
    // Depth-first search, so the node itself is checked before its sub-items, and the first match
    // wins.
    if (menuItem->Name() == name) return menuItem;
    for (TMenuItem* item : SubItems(menuItem))
        if (TFmxObject* found = FindMenuItem(item, name)) return found;
    return nullptr;
}

void TvxMenuUtils::FixMenuForOS(TFmxObject* mainMenu, TControl* menuBar) {
    // The bar is hidden even when no menu is given.
    if (menuBar) menuBar->SetVisible(false);
    if (!mainMenu) return;
    for (TMenuItem* top : SubItems(mainMenu))
        AdaptItems(top);
    AutoLineReduction(mainMenu);
}

void TvxMenuUtils::SetInitialMenuItems(TFmxObject* topMenu, int flags) {
    if (!topMenu) return;
    ShowByFlags(topMenu, flags);
    AutoLineReduction(topMenu);
}

void TvxMenuUtils::AppendMenus(TFmxObject* dst, TFmxObject* src) {
    auto* target = dynamic_cast<TPopupMenu*>(dst);
    auto* source = dynamic_cast<TPopupMenu*>(src);
    // Both menus must be popup menus, and the source must have items. Otherwise nothing changes.
    if (!target || !source || source->ItemsCount() == 0) return;
    // A separator is added only between existing and appended items, never at the top.
    if (target->ItemsCount() > 0) {
        auto* separator = new TMenuItem(target);
        separator->SetText("-");
        target->AddObject(separator);
    }
    for (TMenuItem* item : SubItems(source))
        target->AddObject(item->Clone(target));
    AutoLineReduction(target);
}

void TvxMenuUtils::InsertSubMenuItem(TMenuItem* menuItem, const std::string& fileName, int offset,
                                     TNotifyEvent onClick) {
    // offset is the sub-item position where the recent entries start. Items before it are never
    // touched, and a negative offset does nothing.
    if (!menuItem || offset < 0) return;
    const std::string caption = DoubledAmpersands(fileName);
    const std::vector<TMenuItem*> items = SubItems(menuItem);
    for (size_t i = size_t(offset); i < items.size(); ++i) {
        if (items[i]->Text() != caption) continue;
        // If the entry already sits first in the list, the order stays unchanged.
        if (int(i) == offset) return;
        // The child index is used because the children can include objects that SubItems filters
        // out.
        items[i]->SetIndex(items[size_t(offset)]->Index());
        AutoLineReduction(menuItem);
        return;
    }
    auto* item = new TMenuItem(menuItem);
    item->SetText(caption);
    item->OnClick = std::move(onClick);
    // When offset is past the last sub-item, the new entry is appended after every child.
    const int at = offset < int(items.size()) ? items[size_t(offset)]->Index() : menuItem->ChildrenCount();
    menuItem->InsertObject(at, item);
    // Deletes the sub-item at position offset+MaxRecentEntries until at most that many remain. For
    // example, with offset 2, thirteen sub-items become twelve.
    for (std::vector<TMenuItem*> now = SubItems(menuItem); int(now.size()) > offset + MaxRecentEntries;
         now = SubItems(menuItem))
        delete now[size_t(offset + MaxRecentEntries)];
    AutoLineReduction(menuItem);
}

// afterSeparator starts true, so leading separators and a separator that follows another are
// hidden. Hidden non-separators are skipped. remembered is the last item where the state flipped.
// Trace [Sep, A, Sep, Sep, B, Sep]: the first Sep is hidden, A flips the state, the second Sep
// stays visible, the third is hidden, B flips again, and the last Sep is remembered and then
// hidden, leaving A Sep B.
void TvxMenuUtils::AutoLineReduction(TFmxObject* menuItem) {
    bool afterSeparator = true;
    TMenuItem* remembered = nullptr;
    for (TMenuItem* item : SubItems(menuItem)) {
        const bool separator = item->IsSeparator();
        if (!separator && !item->Visible()) continue;
        if (separator) item->SetVisible(!afterSeparator);
        if (separator != afterSeparator) {
            afterSeparator = separator;
            remembered = item;
        }
        AutoLineReduction(item);
    }
    if (afterSeparator && remembered) remembered->SetVisible(false);
}

void TvxMenuUtils::DisableAppMenuForMacDuring(const std::function<void()>& proc) {
    // The counter is raised before disabling, so nested calls never enable items early.
    ++Nesting();
    try {
        // A nested call finds items already marked and disabled. Because they are not enabled, it
        // skips them.
        DisableMenuItems();
        proc();
    } catch (...) {
        if (--Nesting() == 0) {
            try {
                // Errors from re-enabling are swallowed here so that proc's exception is the one
                // that propagates.
                EnableMarkedItems();
            } catch (...) {
                // the first error goes on
            }
        }
        throw;
    }
    // On the normal path, errors from re-enabling do propagate.
    if (--Nesting() == 0) EnableMarkedItems();
}

int TvxMenuUtils::DisableNesting() {
    return Nesting();
}

} // namespace vx
