#pragma once
// Actions: named commands with a caption, checked, enabled and visible state and a shortcut, that
// buttons and menu items link to; action lists hold them.

#include "toolkit/FMX.Controls.h"

#include <vector>

namespace tk {

class TCustomAction;

// A shortcut: the virtual key in the low byte and modifier bits.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scCommand = 0x1000;
TShortCut ShortCut(uint16_t key, TShiftState shift);
// "Ctrl+Shift+S", "F1", "" for 0.
std::string ShortCutToText(TShortCut shortCut);

// What links to an action (buttons, menu items): told when the action changes or goes.
class IActionClient {
  public:
    virtual ~IActionClient() = default;
    // The action's state changed (or was just linked: checkDefaults).
    virtual void ActionChange(TCustomAction* action, bool checkDefaults) = 0;
    virtual void ActionFreed(TCustomAction* action) = 0;
};

class TActionList;

class TCustomAction : public TFmxObject {
  public:
    TK_CLASS(TCustomAction)
    explicit TCustomAction(TFmxObject* owner);
    ~TCustomAction() override;

    std::string Text() const { return FText; }
    void SetText(const std::string& text);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool v) { FAutoCheck = v; }
    // Checking one action of a non-zero group unchecks the others of the group in the same list.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v) { FGroupIndex = v; }
    int ShortCutValue() const { return FShortCut; }
    void SetShortCutValue(int v);
    std::string Category() const { return FCategory; }
    void SetCategory(const std::string& c) { FCategory = c; }
    TActionList* ActionList() const;

    // Runs OnExecute (or the list's) when enabled; answers whether something ran.
    virtual bool Execute();
    // Asks OnUpdate (or the list's) to bring the state up to date.
    virtual bool Update();
    TNotifyEvent OnExecute, OnUpdate;

    void RegisterClient(IActionClient* client);
    void UnregisterClient(IActionClient* client);

  protected:
    void Changed();

  private:
    std::string FText, FCategory;
    bool FChecked = false, FEnabled = true, FVisible = true, FAutoCheck = false;
    int FGroupIndex = 0, FShortCut = 0;
    std::vector<IActionClient*> FClients;
};

class TAction : public TCustomAction {
  public:
    TK_CLASS(TAction)
    using TCustomAction::TCustomAction;
};

using TActionEvent = std::function<void(TCustomAction* action, bool& handled)>;

// Holds actions as children.
class TActionList : public TFmxObject {
  public:
    TK_CLASS(TActionList)
    explicit TActionList(TFmxObject* owner);
    int ActionCount() const;
    TCustomAction* Actions(int index) const; // nullptr out of range
    // Runs the first enabled action whose shortcut matches; answers whether one ran.
    bool IsShortCut(uint16_t key, TShiftState shift);
    // Updates every action.
    void UpdateActions();
    // Asked before an action's own handler; handled stops it.
    TActionEvent OnExecute, OnUpdate;
};

// An object that links to one action (keeps the link both ways and follows the action's state).
class TActionLink : public IActionClient {
  public:
    explicit TActionLink(IActionClient& owner) : FOwner(owner) {}
    ~TActionLink() override { SetAction(nullptr); }
    TActionLink(const TActionLink&) = delete;
    TActionLink& operator=(const TActionLink&) = delete;
    TCustomAction* Action() const { return FAction; }
    void SetAction(TCustomAction* action);
    void ActionChange(TCustomAction* action, bool checkDefaults) override {
        FOwner.ActionChange(action, checkDefaults);
    }
    void ActionFreed(TCustomAction* action) override;

  private:
    IActionClient& FOwner;
    TCustomAction* FAction = nullptr;
};

} // namespace tk
