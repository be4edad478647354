/*
 * Keyboard shortcut encoding and text, actions, action lists and links. A shortcut packs a key's
 * low byte with modifier flag bits. Each setter on an action that changes a value notifies the
 * registered clients through Changed. Execute and Update ask the parent action list's handler
 * first and fall back to the action's own. IsShortCut finds the first action with the pressed
 * shortcut and runs it, and TActionLink registers itself as a client, forwarding changes and the
 * action's destruction to its owner.
 */
#include "toolkit/FMX.ActnList.h"

#include "toolkit/FMX.Children.h"

#include <algorithm>

namespace tk {

// Only the key's low byte is kept. For example, ShortCut('S', ssCtrl) equals 'S' | scCtrl.
TShortCut ShortCut(uint16_t key, TShiftState shift) {
    TShortCut s = TShortCut(key & 0xFF);
    if (shift & ssShift) s |= scShift;
    if (shift & ssCtrl) s |= scCtrl;
    if (shift & ssAlt) s |= scAlt;
    if (shift & ssCommand) s |= scCommand;
    return s;
}

// Modifiers always come in the order Cmd, Ctrl, Alt, Shift; for example, 'S' with scCtrl | scShift
// gives "Ctrl+Shift+S". A zero key gives an empty string, whatever modifiers it has.
std::string ShortCutToText(TShortCut shortCut) {
    const uint16_t key = shortCut & 0xFF;
    if (key == 0) return "";
    std::string text;
    if (shortCut & scCommand) text += "Cmd+";
    if (shortCut & scCtrl) text += "Ctrl+";
    if (shortCut & scAlt) text += "Alt+";
    if (shortCut & scShift) text += "Shift+";
    // Function keys are taken as 24 consecutive codes from vk::F1, so vk::F1 + 4 reads "F5".
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        text += char(key);
    else if (key >= vk::F1 && key < vk::F1 + 24)
        text += "F" + std::to_string(key - vk::F1 + 1);
    else {
        switch (key) {
        case vk::Back:
            text += "BkSp";
            break;
        case vk::Tab:
            text += "Tab";
            break;
        case vk::Return:
            text += "Enter";
            break;
        case vk::Escape:
            text += "Esc";
            break;
        case vk::Space:
            text += "Space";
            break;
        case vk::Prior:
            text += "PgUp";
            break;
        case vk::Next:
            text += "PgDn";
            break;
        case vk::End:
            text += "End";
            break;
        case vk::Home:
            text += "Home";
            break;
        case vk::Left:
            text += "Left";
            break;
        case vk::Up:
            text += "Up";
            break;
        case vk::Right:
            text += "Right";
            break;
        case vk::Down:
            text += "Down";
            break;
        case vk::Insert:
            text += "Ins";
            break;
        case vk::Delete:
            text += "Del";
            break;
        default:
            // Any other key is written as '#' followed by its decimal code.
            text += "#" + std::to_string(key);
            break;
        }
    }
    return text;
}

// ---------------------------------------------------------------- actions

const TMetaClass& TCustomAction::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TCustomAction", &TFmxObject::StaticClass());
        using A = TCustomAction;
        m.AddString<A>("Text", &A::Text, &A::SetText);
        m.AddBool<A>("Checked", &A::Checked, &A::SetChecked);
        m.AddBool<A>("Enabled", &A::Enabled, &A::SetEnabled);
        m.AddBool<A>("Visible", &A::Visible, &A::SetVisible);
        m.AddBool<A>("AutoCheck", &A::AutoCheck, &A::SetAutoCheck);
        m.AddInt<A>("GroupIndex", &A::GroupIndex, &A::SetGroupIndex);
        m.AddInt<A>("ShortCut", &A::ShortCutValue, &A::SetShortCutValue);
        m.AddString<A>("Category", &A::Category, &A::SetCategory);
        m.AddEvent("OnExecute", &A::OnExecute);
        m.AddEvent("OnUpdate", &A::OnUpdate);
        return m;
    }();
    return meta;
}

const TMetaClass& TAction::StaticClass() {
    static const TMetaClass meta("TAction", &TCustomAction::StaticClass(),
                                 [](TFmxObject* o) { return new TAction(o); });
    return meta;
}

TCustomAction::TCustomAction(TFmxObject* owner) : TFmxObject(owner) {}

TCustomAction::~TCustomAction() {
    // The loop runs over a copy, because a client's ActionFreed may unregister it and change
    // FClients mid-loop.
    for (IActionClient* client : std::vector<IActionClient*>(FClients))
        client->ActionFreed(this);
}

// Null when the parent is missing or is not an action list.
TActionList* TCustomAction::ActionList() const {
    return dynamic_cast<TActionList*>(Parent());
}

void TCustomAction::Changed() {
    for (IActionClient* client : std::vector<IActionClient*>(FClients))
        client->ActionChange(this, false);
}

void TCustomAction::SetText(const std::string& text) {
    if (text == FText) return;
    FText = text;
    Changed();
}

void TCustomAction::SetChecked(bool v) {
    if (v == FChecked) return;
    FChecked = v;
    // Checking an action in a non-zero group unchecks every other action of that group in the same
    // list. The recursive call passes false, so it never walks the group again; clients hear of
    // this action's change last.
    if (v && FGroupIndex != 0)
        if (TActionList* list = ActionList())
            for (int i = 0; i < list->ActionCount(); ++i) {
                TCustomAction* other = list->Actions(i);
                if (other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
            }
    Changed();
}

void TCustomAction::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    Changed();
}

void TCustomAction::SetVisible(bool v) {
    if (v == FVisible) return;
    FVisible = v;
    Changed();
}

void TCustomAction::SetShortCutValue(int v) {
    if (v == FShortCut) return;
    FShortCut = v;
    Changed();
}

// Update runs first, so its handlers can still change Enabled; a disabled action returns false
// without running anything.
bool TCustomAction::Execute() {
    Update();
    if (!FEnabled) return false;
    // With AutoCheck, an action in a group is always checked, like a radio item, while one with
    // group 0 toggles. For example, a checked action in group 2 stays checked.
    if (FAutoCheck) SetChecked(!FChecked || FGroupIndex != 0);
    // A list handler that sets handled stops the action's own OnExecute from running. The result
    // is true only when some handler ran.
    if (TActionList* list = ActionList(); list && list->OnExecute) {
        bool handled = false;
        list->OnExecute(this, handled);
        if (handled) return true;
    }
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TCustomAction::Update() {
    // Update uses the same order: the list's handler first, then the action's own.
    if (TActionList* list = ActionList(); list && list->OnUpdate) {
        bool handled = false;
        list->OnUpdate(this, handled);
        if (handled) return true;
    }
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

void TCustomAction::RegisterClient(IActionClient* client) {
    // Registering the same client twice keeps a single entry.
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TCustomAction::UnregisterClient(IActionClient* client) {
    std::erase(FClients, client);
}

// ---------------------------------------------------------------- action list

const TMetaClass& TActionList::StaticClass() {
    static const TMetaClass meta("TActionList", &TFmxObject::StaticClass(),
                                 [](TFmxObject* o) { return new TActionList(o); });
    return meta;
}

TActionList::TActionList(TFmxObject* owner) : TFmxObject(owner) {}

int TActionList::ActionCount() const {
    return CountChildrenOfClass<TCustomAction>(*this);
}

TCustomAction* TActionList::Actions(int index) const {
    return ChildOfClass<TCustomAction>(*this, index);
}

// Actions are searched in child order. A match that is still disabled after Update is skipped, and
// the search goes on to the next action with the same shortcut.
bool TActionList::IsShortCut(uint16_t key, TShiftState shift) {
    const TShortCut wanted = ShortCut(key, shift);
    for (int i = 0; i < ActionCount(); ++i) {
        TCustomAction* action = Actions(i);
        if (action->ShortCutValue() != 0 && TShortCut(action->ShortCutValue()) == wanted) {
            action->Update();
            if (action->Enabled()) return action->Execute();
        }
    }
    return false;
}

void TActionList::UpdateActions() {
    for (int i = 0; i < ActionCount(); ++i)
        Actions(i)->Update();
}

// ---------------------------------------------------------------- link

void TActionLink::SetAction(TCustomAction* action) {
    // The old action is unregistered before the new one is registered. A null action only
    // detaches, and the owner hears ActionChange with true only on attach.
    if (action == FAction) return;
    if (FAction) FAction->UnregisterClient(this);
    FAction = action;
    if (FAction) {
        FAction->RegisterClient(this);
        FOwner.ActionChange(FAction, true);
    }
}

// A notice from any action other than the current one is ignored. The link clears its pointer
// before telling its owner, so the owner never reaches the freed action through the link.
void TActionLink::ActionFreed(TCustomAction* action) {
    if (action != FAction) return;
    FAction = nullptr;
    FOwner.ActionFreed(action);
}

} // namespace tk
