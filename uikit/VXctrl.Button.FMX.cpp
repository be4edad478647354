/*
 * Implements the kit buttons. Each state query (IsHot, IsPressed and the rest) is computed from
 * the mouse position, the held-button flag, the pressed lock, the stored selection and the focus.
 * UpdateTriggers compares those states with FFired and starts a trigger animation for each one
 * that changed. Selection groups and mouse groups both use the default message manager: a button
 * sends its group name, and each other button with the same name and the same scene reacts. The
 * constructor registers the button in LiveButtons and subscribes it to both messages, and the
 * destructor undoes both. Triggers stay silent until PrepareStyleForPaint has set FPainted after a
 * style is applied.
 */
#include "uikit/VXctrl.Button.FMX.h"

#include "runtime/Utf.h"
#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace vx {

using namespace tk;

using TMsgType = TvxCustomButtonMouseGroupMessage::TMsgType;

namespace {

// The order in which state triggers fire.
constexpr const char* StateNames[] = {"IsNormal",  "IsSelected",    "IsChecked",    "IsHot",
                                      "IsHotDown", "IsHotSelected", "IsSelectedEx", "IsPressed",
                                      "IsFocused", "IsFramed",      "IsParentHot"};

// The kit buttons alive, by the address they send messages with: a message's sender is known to
// be a button (and so to have a scene) only when it is here.
std::unordered_map<const void*, TvxCustomButton*>& LiveButtons() {
    // A function-local static, so it is built on first use. The constructor adds an entry and the
    // destructor removes it, so an address maps to a button only while that button exists.
    static std::unordered_map<const void*, TvxCustomButton*> buttons;
    return buttons;
}

// Any sender that is not a live kit button, such as another toolkit control sending a speed-button
// group message, gives nullptr.
TvxCustomButton* ButtonOf(const void* sender) {
    auto it = LiveButtons().find(sender);
    return it == LiveButtons().end() ? nullptr : it->second;
}

// Every send and every map key goes through this one conversion to the TFmxObject base, so a
// received sender compares equal to the key its button was stored under.
const void* SenderOf(const TvxCustomButton* button) {
    return static_cast<const TFmxObject*>(button);
}

// Succeeds only when the whole text is an integer. "12" gives 12; "12a" fails because ptr stops
// before end; an empty text fails; std::from_chars also rejects a leading '+' or spaces.
bool ParseInteger(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Rounds to the device pixel grid. With scale 2, 10.3 becomes round(20.6)/2 = 10.5. A zero,
// negative, NaN or infinite scale is treated as 1.
float SnapToPixels(float v, float scale) {
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    return std::round(v * scale) / scale;
}

// Applies the pending styles of the styled controls inside a style copy (the button's background
// is one), so that the state triggers find their selectors.
void ApplyNestedStyles(TFmxObject* object) {
    // Loops over a copy of the child list, so applying a style that changes the children cannot
    // disturb the loop. It recurses into styled children as well.
    for (TFmxObject* child : std::vector<TFmxObject*>(object->Children())) {
        if (auto* styled = ClassCast<TStyledControl>(child)) styled->ApplyStyleLookup();
        ApplyNestedStyles(child);
    }
}

} // namespace

// For example, " A " names a group, while " 0 ", "-1" and "   " do not. SetGroupName and
// ActionChange use "0" as the empty group index.
bool NamesGroup(const std::string& name) {
    const std::string trimmed = Trim(name);
    return !trimmed.empty() && trimmed != "0" && trimmed != "-1";
}

// ---------------------------------------------------------------- TvxCustomButton

const TMetaClass& TvxCustomButton::StaticClass() {
    // Built once, on first call, by an immediately invoked lambda. Each property gets a getter
    // and, where it is writable, a setter.
    static const TMetaClass meta = [] {
        TMetaClass m("TvxCustomButton", &TCustomButton::StaticClass(),
                     [](TFmxObject* o) { return new TvxCustomButton(o); });
        using B = TvxCustomButton;
        m.AddBool<B>("AllowAllUnSelected", &B::AllowAllUnSelected, &B::SetAllowAllUnSelected);
        m.AddReference<B, TPopupMenu>("DropDownMenu", &B::DropDownMenu, &B::SetDropDownMenu);
        m.AddString<B>("GroupName", &B::GroupName, &B::SetGroupName);
        m.AddString<B>("MouseGroup", &B::MouseGroup, &B::SetMouseGroup);
        m.AddBool<B>("SelectOnMouseDown", &B::SelectOnMouseDown, &B::SetSelectOnMouseDown);
        m.AddBool<B>("RepeatClick", &B::RepeatClick, &B::SetRepeatClick);
        // Read before or after StaysSelected: the loaded notification settles it.
        m.AddBool<B>("IsSelected", &B::IsSelected, &B::SetIsSelected);
        m.AddBool<B>("StaysSelected", &B::StaysSelected, &B::SetStaysSelected);
        m.AddObject<B, TvxPictureHelperBS>("PictureHelper", &B::PictureHelper);
        m.AddEvent("OnSelect", &B::OnSelect);
        m.AddEvent("OnChange", &B::OnChange);
        // IsChecked writes through the no-check setter: setting it skips CanUnselect and raises no
        // OnChange. Like the state properties below, it is not stored.
        m.AddBool<B>("IsChecked", &B::IsChecked, &B::SetCheckedNoChange).Stored = false;
        m.AddBool<B>("StaysPressed", &B::StaysPressed, nullptr).Stored = false;
        // The read-only state properties are published without setters and not stored, so style
        // selectors and bindings can read them.
        for (auto [name, get] :
             {std::pair{"IsButton", &B::IsButton}, std::pair{"IsNormal", &B::IsNormal},
              std::pair{"IsHot", &B::IsHot}, std::pair{"IsHotDown", &B::IsHotDown},
              std::pair{"IsHotSelected", &B::IsHotSelected}, std::pair{"IsSelectedEx", &B::IsSelectedEx},
              std::pair{"IsFramed", &B::IsFramed}, std::pair{"IsPressed", &B::IsPressed},
              std::pair{"IsParentHot", &B::IsParentHot}})
            m.AddBool<B>(name, get, nullptr).Stored = false;
        return m;
    }();
    return meta;
}

TvxCustomButton::TvxCustomButton(TFmxObject* owner)
    : TCustomButton(owner), FPictureHelper(std::make_unique<TvxPictureHelperBS>()) {
    SetStyleLookup(GetDefaultStyleLookupName());
    // A picture change reapplies it to the style's glyph and realigns the main layout, whose size
    // may follow the glyph.
    FPictureHelper->OnChange = [this](TPersistent*) {
        UpdateGlyph();
        AlignLayoutMain();
    };
    // Registered before subscribing, so ButtonOf already knows this button when the first message
    // arrives.
    LiveButtons()[SenderOf(this)] = this;
    TMessageManager& manager = TMessageManager::DefaultManager();
    // The subscription ids are kept for Unsubscribe in the destructor. Each subscriber also
    // receives its own messages, so both handlers filter out their own sender.
    FGroupSubscription = manager.SubscribeToMessage<TSpeedButtonGroupMessage>(
        [this](const void* sender, TSpeedButtonGroupMessage& m) { GroupMessage(sender, m); });
    FMouseGroupSubscription = manager.SubscribeToMessage<TvxCustomButtonMouseGroupMessage>(
        [this](const void* sender, TvxCustomButtonMouseGroupMessage& m) { MouseGroupMessage(sender, m); });
    // The timer has no owner and is held by the unique_ptr. Its handler switches it off at the
    // first tick, so Enabled() is true for PressSuppressionMs after each restart. MouseDown reads
    // that window.
    FSuppressionTimer = std::make_unique<TTimer>(nullptr);
    FSuppressionTimer->SetEnabled(false);
    FSuppressionTimer->SetInterval(PressSuppressionMs);
    FSuppressionTimer->OnTimer = [](TTimer* timer) { timer->SetEnabled(false); };
}

TvxCustomButton::~TvxCustomButton() {
    // The timers go first and the picture hook is cleared next, so neither calls back into the
    // button while it is being torn down. After that the subscriptions end and the address leaves
    // LiveButtons.
    FRepeatTimer.reset();
    FSuppressionTimer.reset();
    FPictureHelper->OnChange = nullptr;
    TMessageManager& manager = TMessageManager::DefaultManager();
    manager.Unsubscribe<TSpeedButtonGroupMessage>(FGroupSubscription);
    manager.Unsubscribe<TvxCustomButtonMouseGroupMessage>(FMouseGroupSubscription);
    LiveButtons().erase(SenderOf(this));
    if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
}

// ---------------------------------------------------------------- states

bool TvxCustomButton::Inside() const {
    // Inside a form, hovering counts only within MouseGroupRect. For a mouse group that is the
    // union of all members, so hovering any member makes every member hot. Without a form root,
    // IsMouseOver alone decides.
    if (!IsMouseOver()) return false;
    auto* form = dynamic_cast<TCommonCustomForm*>(Root());
    if (!form) return true;
    return MouseGroupRect().Contains(form->LocalToScreen(form->MousePos()));
}

bool TvxCustomButton::IsPressed() const {
    // Dragging off while holding the button ends the pressed state. A held pressed lock shows
    // pressed regardless of the mouse.
    return (FIsPressed && Inside()) || FPressedLockedCount > 0;
}

bool TvxCustomButton::IsSelected() const {
    // A button that does not stay selected is selected exactly while it is pressed.
    return FStaysSelected ? FIsSelected : IsPressed();
}

bool TvxCustomButton::IsNormal() const {
    return !Inside() && !IsPressed() && !IsSelected() && !IsFocused();
}

// IsHot, IsHotDown and IsHotSelected split hovering by pressed and selected. While Inside()
// exactly one of them is true, and otherwise none is.
bool TvxCustomButton::IsHot() const {
    return Inside() && !IsPressed() && !IsSelected();
}

bool TvxCustomButton::IsHotDown() const {
    return Inside() && IsPressed() && !IsSelected();
}

bool TvxCustomButton::IsHotSelected() const {
    return Inside() && IsSelected();
}

bool TvxCustomButton::IsSelectedEx() const {
    // This reduces to selected and not hovered.
    return IsSelected() && !IsHotSelected();
}

bool TvxCustomButton::IsFramed() const {
    // The focus frame shows only while neither hovered nor pressed.
    return IsFocused() && !Inside() && !IsPressed();
}

bool TvxCustomButton::IsParentHot() const {
    for (TControl* p = ParentControl(); p; p = p->ParentControl())
        if (auto* button = dynamic_cast<TvxCustomButton*>(p)) {
            // A staying-selected ancestor counts when it is selected. Any other ancestor counts
            // when one of its three hot states holds, which equals its Inside(). An ancestor that
            // does not count does not stop the walk.
            const bool hot = button->StaysSelected()
                                 ? button->IsSelected()
                                 : button->IsHot() || button->IsHotDown() || button->IsHotSelected();
            if (hot) return true;
        }
    return false;
}

std::array<bool, TvxCustomButton::StateCount> TvxCustomButton::CurrentStates() const {
    // The order must match StateNames, because entry i fires the trigger StateNames[i].
    return {IsNormal(),     IsSelected(), IsChecked(), IsHot(),    IsHotDown(),  IsHotSelected(),
            IsSelectedEx(), IsPressed(),  IsFocused(), IsFramed(), IsParentHot()};
}

// ---------------------------------------------------------------- triggers

namespace {

// Buttons below follow, for their IsParentHot; each takes care of its own descendants.
void UpdateDescendantTriggers(TFmxObject* object) {
    for (TFmxObject* child : std::vector<TFmxObject*>(object->Children())) {
        // Descent stops at the first button on each path, because that button's UpdateTriggers
        // recurses into its own descendants.
        if (auto* button = ClassCast<TvxCustomButton>(child))
            button->UpdateTriggers();
        else
            UpdateDescendantTriggers(child);
    }
}

} // namespace

void TvxCustomButton::UpdateTriggers() {
    // Before a style is prepared nothing fires. Under the trigger lock the request is only
    // remembered, and TriggerLockLeave replays it.
    if (!FPainted) return;
    if (FTriggerLockedCount > 0) {
        FWantTrigger = true;
        return;
    }
    FWantTrigger = false;
    const std::array<bool, StateCount> now = CurrentStates();
    // Only the entries that changed fire. For example, when the mouse enters, "IsNormal" (true to
    // false) and "IsHot" (false to true) start, and Repaint runs once.
    if (now != FFired) {
        for (int i = 0; i < StateCount; ++i) {
            if (now[i] == FFired[i]) continue;
            FFired[i] = now[i];
            StartTriggerAnimation(StateNames[i]);
        }
        Repaint();
    }
    // Runs even when this button's own states did not change, so descendant buttons refresh their
    // IsParentHot.
    UpdateDescendantTriggers(this);
}

void TvxCustomButton::StartTriggerAnimation(const std::string& trigger) {
    if (trigger == "Pressed") return;
    tk::StartTriggerAnimation(this, this, trigger);
}

void TvxCustomButton::StateChanged(const std::string& property) {
    if (property == "IsPressed") return;
    TCustomButton::StateChanged(property);
}

void TvxCustomButton::TriggerLockLeave() {
    // Only the step that takes the count to zero with a deferred request updates. A call at zero
    // does nothing.
    if (FTriggerLockedCount > 0 && --FTriggerLockedCount == 0 && FWantTrigger) UpdateTriggers();
}

void TvxCustomButton::PressedLockEnter() {
    // Only the first enter updates, because that is when IsPressed becomes true.
    if (++FPressedLockedCount == 1) UpdateTriggers();
}

void TvxCustomButton::PressedLockLeave() {
    // A leave at zero is ignored, and only the last leave acts. It delivers the mouse leave that
    // DoMouseLeave deferred while locked. It restarts the suppression timer (off then on resets
    // its interval), so a press within PressSuppressionMs is swallowed.
    if (FPressedLockedCount <= 0 || --FPressedLockedCount > 0) return;
    if (!MouseUnderButton()) DoMouseLeave();
    FSuppressionTimer->SetEnabled(false);
    FSuppressionTimer->SetEnabled(true);
    UpdateTriggers();
}

bool TvxCustomButton::MouseUnderButton() const {
    auto* form = dynamic_cast<TCommonCustomForm*>(Root());
    // True only when the topmost object under the form's mouse position is this button itself, not
    // a child of it. It is false without a form root.
    return form && form->ObjectAtPoint(form->MousePos()) == this;
}

// ---------------------------------------------------------------- style

void TvxCustomButton::ApplyStyleLookup() {
    // PrepareStyleForPaint applies the nested styles, which can lead back here; the flag stops
    // that re-entry. A pending lookup clears FPainted, so the new style is prepared after the base
    // applies it.
    if (FInPrepareForPaint) return;
    if (IsStyleLookupPending()) FPainted = false;
    TCustomButton::ApplyStyleLookup();
    if (FPainted || !ResourceLink()) return;
    PrepareStyleForPaint();
}

void TvxCustomButton::PrepareStyleForPaint() {
    // The guard keeps FInPrepareForPaint set for this scope. FPainted must be set before
    // UpdateTriggers, which returns early otherwise. FreeStyle cleared FFired, so every true state
    // fires afresh.
    TFlagGuard guard(FInPrepareForPaint);
    ApplyNestedStyles(ResourceLink());
    FPainted = true;
    UpdateTriggers();
    // A style joining shows the present state at once rather than fading into it.
    SettleStyleTriggers(*this, {});
}

void TvxCustomButton::NeedStyleLookup() {
    // Marks the style unprepared, so the next ApplyStyleLookup prepares it again.
    FPainted = false;
    TCustomButton::NeedStyleLookup();
}

void TvxCustomButton::ApplyStyle() {
    // Calls TTextControl's ApplyStyle directly, then finds the glyph and the main layout in the
    // new style.
    TTextControl::ApplyStyle();
    UpdateGlyph();
    UpdateLayoutMain();
}

void TvxCustomButton::FreeStyle() {
    // Drops the pointers into the old style and clears FFired, so every state that is true fires
    // again once the next style is prepared.
    if (FGlyph) FGlyph->ClearCache();
    FGlyph = nullptr;
    FLayoutMain = nullptr;
    FFired.fill(false);
    TCustomButton::FreeStyle();
}

// Both wait for the style when it is not applied yet (its application runs them).
void TvxCustomButton::UpdateGlyph() {
    if (!ResourceLink()) return;
    // The lookup result is cached in FGlyph until FreeStyle. Without a glyph resource the picture
    // is not shown.
    if (!FGlyph) FindStyleResource("glyphstyle", FGlyph);
    if (!FGlyph) return;
    FGlyph->BeginUpdate();
    FGlyph->PictureHelper()->Assign(FPictureHelper.get());
    // When the picture helper does not scale, the glyph takes the picture's own width and height.
    if (!FPictureHelper->ScaleSize()) {
        FGlyph->SetWidth(float(FPictureHelper->Width()));
        FGlyph->SetHeight(float(FPictureHelper->Height()));
    }
    FGlyph->EndUpdate();
}

TPoint TvxCustomButton::GlyphDims() const {
    if (!FPictureHelper->Valid()) return {0, 0};
    return {FPictureHelper->Width(), FPictureHelper->Height()};
}

void TvxCustomButton::UpdateLayoutMain() {
    if (!ResourceLink()) return;
    if (!FLayoutMain) FindStyleResource("layoutmain", FLayoutMain);
    // The layout is left alone until it is placed in a parent. An empty text hides the text object
    // before alignment.
    if (!FLayoutMain || !FLayoutMain->ParentControl()) return;
    if (TText* text = TextObject()) text->SetVisible(!Text().empty());
    AlignLayoutMain();
}

void TvxCustomButton::AlignLayoutMain() {
    if (!FLayoutMain) return;
    TControl* parent = FLayoutMain->ParentControl();
    if (!parent) return;
    const TTextAlign horz = TextSettings()->HorzAlign(), vert = TextSettings()->VertAlign();
    // When centered both ways, the toolkit's Center align places the layout. Any other pair is
    // placed by hand below.
    if (horz == TTextAlign::Center && vert == TTextAlign::Center) {
        FLayoutMain->SetAlign(TAlignLayout::Center);
        return;
    }
    FLayoutMain->SetAlign(TAlignLayout::None);
    // The area is the parent's local rectangle less the parent's padding and the layout's margins.
    const TRectF area =
        FLayoutMain->Margins()->PaddingRect(parent->Padding()->PaddingRect(parent->LocalRect()));
    // Any align other than Leading and Trailing centers. For example, with area Left 4, Right 104
    // and width 30, Leading gives 4, Trailing 74 and Center 4 + (100 - 30) / 2 = 39.
    auto place = [](TTextAlign align, float low, float high, float length) {
        if (align == TTextAlign::Leading) return low;
        if (align == TTextAlign::Trailing) return high - length;
        return low + (high - low - length) / 2;
    };
    const float scale = Scene() ? Scene()->GetSceneScale() : 1;
    const float x = place(horz, area.Left, area.Right, FLayoutMain->Width());
    const float y = place(vert, area.Top, area.Bottom, FLayoutMain->Height());
    FLayoutMain->Position()->SetPoint({SnapToPixels(x, scale), SnapToPixels(y, scale)});
}

float TvxCustomButton::LayoutWidth() const {
    return FLayoutMain ? FLayoutMain->Width() : 0;
}

void TvxCustomButton::SetText(const std::string& text) {
    if (text == Text()) return;
    BeginUpdate();
    TCustomButton::SetText(text);
    EndUpdate();
}

void TvxCustomButton::DoTextChanged() {
    TCustomButton::DoTextChanged();
    // A text change may show or hide the text object, so the layout is realigned and the triggers
    // are refreshed.
    UpdateLayoutMain();
    UpdateTriggers();
}

void TvxCustomButton::TextSettingsChanged() {
    TCustomButton::TextSettingsChanged();
    // Text settings change the alignment of the main layout, and the glyph is reapplied as well.
    UpdateGlyph();
    AlignLayoutMain();
}

// ---------------------------------------------------------------- selection

bool TvxCustomButton::CanUnselect() const {
    // Refuses only when the button stays selected, all-unselected is not allowed and the group
    // name names a group. This keeps one button of the group selected. GroupName "0" or "-1" can
    // always unselect.
    if (!FStaysSelected || FAllowAllUnSelected) return true;
    return !NamesGroup(FGroupName);
}

void TvxCustomButton::StoreSelection(bool v) {
    FIsSelected = v;
    // SelectedChanged runs first and may broadcast to the group. The triggers follow.
    SelectedChanged();
    UpdateTriggers();
}

void TvxCustomButton::SetIsSelected(bool v) {
    // A button that does not stay selected parks the value, and Loaded replays a parked true. An
    // unchanged or refused value does nothing, including no OnChange.
    if (!FStaysSelected) {
        FWantIsSelected = v;
        return;
    }
    if (v == FIsSelected || (!v && !CanUnselect())) return;
    StoreSelection(v);
    if (OnChange) OnChange(this);
}

void TvxCustomButton::SetIsSelectedNoCheck(bool v) {
    if (!FStaysSelected) {
        FWantIsSelected = v;
        return;
    }
    if (v != FIsSelected) StoreSelection(v);
}

void TvxCustomButton::SelectedChanged() {
    // With an action linked, the checked state goes to the action and the button sends no group
    // message itself.
    if (TCustomAction* action = Action()) {
        action->SetChecked(FIsSelected);
        return;
    }
    // Only a selection broadcasts, not an unselection. The message carries the group name even
    // when it is empty, and receivers with an empty name ignore it.
    if (FIsSelected)
        TMessageManager::DefaultManager().SendMessage(SenderOf(this),
                                                      std::make_unique<TSpeedButtonGroupMessage>(FGroupName));
}

void TvxCustomButton::GroupMessage(const void* sender, const TSpeedButtonGroupMessage& message) {
    // Names match case-insensitively in ASCII. A button without a scene ignores the message.
    if (FGroupName.empty() || !SameTextAscii(FGroupName, message.Value())) return;
    if (!AcceptsGroupSender(sender) || !Scene()) return;
    // Written directly rather than through SetIsSelected, so there is no OnChange, no
    // SelectedChanged and no further broadcast.
    FIsSelected = false;
    UpdateTriggers();
}

bool TvxCustomButton::AcceptsGroupSender(const void* sender) const {
    if (sender == SenderOf(this)) return false;
    const TvxCustomButton* other = ButtonOf(sender);
    // A sender that is not a kit button is accepted whatever its scene. A kit button is accepted
    // only from the same scene.
    return !other || other->Scene() == Scene();
}

void TvxCustomButton::SetStaysSelected(bool v) {
    // Turning it off clears the stored selection without OnChange or a group message.
    FStaysSelected = v;
    if (!v) FIsSelected = false;
    UpdateTriggers();
}

void TvxCustomButton::SetGroupName(const std::string& name) {
    const std::string trimmed = Trim(name);
    if (trimmed == FGroupName) return;
    int index = 0;
    // An empty name counts as numeric, with index 0. With an action, a non-integer throws before
    // anything is stored. "3" stores "3" and gives the action group index 3.
    const bool numeric = trimmed.empty() || ParseInteger(trimmed, index);
    TCustomAction* action = Action();
    if (!numeric && action) throw EComponentError("Invalid property value");
    FGroupName = trimmed;
    if (action) action->SetGroupIndex(index);
}

void TvxCustomButton::ActionChange(TCustomAction* action, bool checkDefaults) {
    TCustomButton::ActionChange(action, checkDefaults);
    // The action's checked state is taken unless defaults are being checked and the button is
    // already selected.
    if (!checkDefaults || !IsSelected()) SetIsSelectedNoCheck(action->Checked());
    const std::string group = Trim(FGroupName);
    // A non-zero action group index replaces the name when defaults are not checked or the name is
    // empty or "0". For example, GroupIndex 2 with an empty name gives "2".
    if ((!checkDefaults || group.empty() || group == "0") && action->GroupIndex() != 0)
        FGroupName = std::to_string(action->GroupIndex());
}

void TvxCustomButton::Loaded() {
    TCustomButton::Loaded();
    // Replays an IsSelected of true that was read while StaysSelected was still false. If it is
    // still false, SetIsSelected parks the value again.
    if (!FWantIsSelected) return;
    FWantIsSelected = false;
    SetIsSelected(true);
}

// ---------------------------------------------------------------- mouse groups

void TvxCustomButton::SetMouseGroup(const std::string& name) {
    if (name == FMouseGroup) return;
    FMouseGroup = name;
    // Clearing the cached screen rectangle makes the next MouseGroupRect ask the group again.
    FLastScreenRect = TRectF();
}

TRectF TvxCustomButton::ScreenRect() const {
    const TPointF a = LocalToScreen({0, 0}), b = LocalToScreen({Width(), Height()});
    // Min and max keep Left at most Right and Top at most Bottom, even when the transform flips
    // the corners.
    return TRectF(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

TRectF TvxCustomButton::MouseGroupRect() const {
    const TRectF screen = ScreenRect();
    // Cached against the button's own screen rectangle; while that is unchanged there are no
    // messages.
    if (screen == FLastScreenRect) return FMouseGroupRect;
    FLastScreenRect = screen;
    FMouseGroupRect = screen;
    if (!NamesGroup(FMouseGroup)) return FMouseGroupRect;
    TMessageManager& manager = TMessageManager::DefaultManager();
    // The first message gathers the union of every member's screen rectangle, starting from this
    // one. For example, (0,0,50,20) and (50,0,100,20) give (0,0,100,20). The second message hands
    // that union to the members.
    TvxCustomButtonMouseGroupMessage want(FMouseGroup, TMsgType::mtWantMouseGroupRect, screen);
    manager.SendMessage(SenderOf(this), want);
    TvxCustomButtonMouseGroupMessage set(FMouseGroup, TMsgType::mtInMouseGroupRectSet, want.MouseGroupRect);
    manager.SendMessage(SenderOf(this), set);
    FMouseGroupRect = want.MouseGroupRect;
    return FMouseGroupRect;
}

void TvxCustomButton::SendMouseGroup(TMsgType type) {
    // Skipped while handling a group message, so an enter or leave relayed to the members does not
    // bounce back.
    if (FInMouseGroupMessage || !NamesGroup(FMouseGroup)) return;
    TvxCustomButtonMouseGroupMessage message(FMouseGroup, type);
    TMessageManager::DefaultManager().SendMessage(SenderOf(this), message);
}

void TvxCustomButton::MouseGroupMessage(const void* sender, TvxCustomButtonMouseGroupMessage& message) {
    if (FMouseGroup.empty() || !SameTextAscii(FMouseGroup, message.Value())) return;
    if (FInMouseGroupMessage || !AcceptsGroupSender(sender)) return;
    // The flag also stops a member's DoMouseEnter or DoMouseLeave, run below, from relaying again.
    TFlagGuard guard(FInMouseGroupMessage);
    switch (message.MsgType) {
    case TMsgType::mtWantMouseGroupRect:
        message.MouseGroupRect = TRectF::Union(message.MouseGroupRect, ScreenRect());
        break;
    case TMsgType::mtInMouseGroupRectSet:
        FMouseGroupRect = message.MouseGroupRect;
        // Caching against the member's current rectangle lets its own MouseGroupRect return the
        // shared union until it moves.
        FLastScreenRect = ScreenRect();
        break;
    case TMsgType::mtInMouseEnter:
        DoMouseEnter();
        break;
    case TMsgType::mtInMouseLeave:
        DoMouseLeave();
        break;
    }
}

void TvxCustomButton::DoMouseEnter() {
    TCustomButton::DoMouseEnter();
    SendMouseGroup(TMsgType::mtInMouseEnter);
    UpdateTriggers();
}

void TvxCustomButton::DoMouseLeave() {
    // While a pressed lock is held, the leave is deferred: the base leave and the group relay are
    // skipped. PressedLockLeave runs them later if the mouse is no longer over the button.
    if (FPressedLockedCount == 0) {
        TCustomButton::DoMouseLeave();
        SendMouseGroup(TMsgType::mtInMouseLeave);
    }
    UpdateTriggers();
}

// ---------------------------------------------------------------- input

void TvxCustomButton::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    // The guard detects a handler destroying the button. The base MouseDown runs first, for every
    // mouse button.
    TObjectGuard self(this);
    TTextControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !self.Alive()) return;
    // A press inside the suppression window closes the window and is swallowed. FClickArmed stays
    // false, so MouseClick drops the click as well.
    if (FSuppressionTimer->Enabled()) {
        FSuppressionTimer->SetEnabled(false);
        return;
    }
    const bool doubleClick = (shift & ssDouble) != 0;
    if (FPressedLockedCount > 0 || doubleClick) return;
    FWasSelected = IsSelected();
    FClickArmed = true;
    // The pressed lock shows pressed at once. The trigger lock then gathers the selection and
    // pressed changes into the single update at TriggerLockLeave.
    PressedLockEnter();
    ++FTriggerLockedCount;
    FIsPressed = true;
    if (FSelectOnMouseDown) SetIsSelected(!FIsSelected);
    // Only a button that does not stay selected repeats. Its first repeat comes after
    // RepeatFirstDelayMs.
    if (!FStaysSelected && FRepeatTimer) {
        FRepeatStarted = false;
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(RepeatFirstDelayMs);
        FRepeatTimer->SetEnabled(true);
    }
    UpdateTriggers();
    TriggerLockLeave();
    if (FSelectOnMouseDown) DoSelect();
    // The lock is held through DoSelect, so the button shows pressed while OnSelect or a menu
    // runs. Its release starts the suppression window.
    if (self.Alive()) PressedLockLeave();
}

void TvxCustomButton::MouseMove(TShiftState shift, float x, float y) {
    TCustomButton::MouseMove(shift, x, y);
    UpdateTriggers();
}

void TvxCustomButton::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    TObjectGuard self(this);
    if (button == TMouseButton::mbLeft && FIsPressed) {
        PressedLockEnter();
        ++FTriggerLockedCount;
        FIsPressed = false;
        if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
        // A release counts only when it is not a double click, selection did not already happen on
        // the press, and the release is inside the local rectangle.
        const bool counts =
            (shift & ssDouble) == 0 && !FSelectOnMouseDown && LocalRect().Contains(TPointF(x, y));
        if (counts && FStaysSelected) {
            // The toggle starts from the selection at press time. For example, a button that was
            // selected goes to SetIsSelected(false), which CanUnselect may refuse.
            FIsSelected = FWasSelected;
            SetIsSelected(!FWasSelected);
        }
        UpdateTriggers();
        TriggerLockLeave();
        PressedLockLeave();
        if (counts) DoSelect();
        if (!self.Alive()) return;
    }
    TTextControl::MouseUp(button, shift, x, y);
}

// A click follows only a press that was taken (not one ignored as too quick or locked).
void TvxCustomButton::MouseClick(TMouseButton button, TShiftState shift, float x, float y) {
    // The flag is consumed by the first click after the press. A double click passes either way.
    const bool armed = FClickArmed;
    FClickArmed = false;
    if (armed || (shift & ssDouble)) TCustomButton::MouseClick(button, shift, x, y);
}

void TvxCustomButton::RepeatTimer(TTimer* timer) {
    // The first tick switches from RepeatFirstDelayMs to RepeatIntervalMs. Clicks repeat only
    // while the button itself is under the mouse, and otherwise the timer stops.
    if (!FRepeatStarted) {
        FRepeatStarted = true;
        timer->SetInterval(RepeatIntervalMs);
    }
    if (MouseUnderButton())
        Click();
    else
        timer->SetEnabled(false);
}

void TvxCustomButton::SetRepeatClick(bool v) {
    // The property is the timer's existence. Turning it off destroys the timer, and MouseDown
    // starts it.
    if (v == RepeatClick()) return;
    if (!v) {
        FRepeatTimer.reset();
        return;
    }
    FRepeatTimer = std::make_unique<TTimer>(nullptr);
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->OnTimer = [this](TTimer* timer) { RepeatTimer(timer); };
}

void TvxCustomButton::DoSelect() {
    TObjectGuard self(this);
    if (OnSelect) OnSelect(this);
    if (!self.Alive() || !FDropDownMenu) return;
    // A held press is released at (-1,-1), outside the local rectangle, so that release selects
    // nothing and does not run DoSelect again.
    if (FIsPressed) MouseUp(TMouseButton::mbLeft, 0, -1, -1);
    if (!self.Alive()) return;
    const TRectF area = MouseGroupRect();
    // The menu opens at the bottom left of the mouse-group rectangle, in screen coordinates.
    FDropDownMenu->Popup(area.Left, area.Bottom);
}

void TvxCustomButton::SetDropDownMenu(TPopupMenu* menu) {
    if (menu == FDropDownMenu) return;
    if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
    FDropDownMenu = menu;
    // The free notification makes Notification clear the pointer when the menu is destroyed.
    if (menu) menu->FreeNotification(this);
}

void TvxCustomButton::Notification(TFmxObject* component, TOperation operation) {
    TCustomButton::Notification(component, operation);
    if (operation == TOperation::Remove && component == FDropDownMenu) FDropDownMenu = nullptr;
}

void TvxCustomButton::PressButton() {
    TObjectGuard self(this);
    // Each step runs only while the button is alive. The release at (0,0) lies inside a non-empty
    // local rectangle, so it counts, and the click follows only if the press was taken.
    MouseDown(TMouseButton::mbLeft, ssLeft, 0, 0);
    if (self.Alive()) MouseUp(TMouseButton::mbLeft, 0, 0, 0);
    if (self.Alive()) MouseClick(TMouseButton::mbLeft, 0, 0, 0);
}

void TvxCustomButton::DoEnter() {
    TCustomButton::DoEnter();
    // Focus changes IsNormal and IsFramed.
    UpdateTriggers();
}

void TvxCustomButton::DoExit() {
    TCustomButton::DoExit();
    UpdateTriggers();
}

void TvxCustomButton::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    TTextControl::KeyDown(key, keyChar, shift);
}

void TvxCustomButton::DialogKey(uint16_t& key, TShiftState shift) {
    TTextControl::DialogKey(key, shift);
}

// ---------------------------------------------------------------- TvxButton, TvxSpeedButton

const TMetaClass& TvxButton::StaticClass() {
    static const TMetaClass meta("TvxButton", &TvxCustomButton::StaticClass(),
                                 [](TFmxObject* o) { return new TvxButton(o); });
    return meta;
}

TvxButton::TvxButton(TFmxObject* owner) : TvxCustomButton(owner) {
    SetCanFocus(true);
}

void TvxButton::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    // Return or space with no modifier presses the button as the mouse would. Return on a Default
    // button is left for DialogKey. Zeroing the key and character keeps the base from handling
    // them again.
    const bool plain = (shift & (ssShift | ssCtrl | ssAlt | ssCommand)) == 0;
    const bool dialogKey = (key == vk::Return && Default()) || (key == vk::Escape && Cancel());
    if (plain && (key == vk::Return || keyChar == U' ') && !dialogKey) {
        key = 0;
        keyChar = 0;
        TObjectGuard self(this);
        PressButton();
        if (!self.Alive()) return;
    }
    TvxCustomButton::KeyDown(key, keyChar, shift);
}

void TvxButton::DialogKey(uint16_t& key, TShiftState shift) {
    TvxCustomButton::DialogKey(key, shift);
    // The key is consumed and Click runs directly, without a simulated press and release.
    if ((key == vk::Return && Default()) || (key == vk::Escape && Cancel())) {
        key = 0;
        Click();
    }
}

const TMetaClass& TvxSpeedButton::StaticClass() {
    static const TMetaClass meta("TvxSpeedButton", &TvxCustomButton::StaticClass(),
                                 [](TFmxObject* o) { return new TvxSpeedButton(o); });
    return meta;
}

TvxSpeedButton::TvxSpeedButton(TFmxObject* owner) : TvxCustomButton(owner) {
    // Never takes the focus, so keyboard input goes elsewhere.
    SetCanFocus(false);
}

void InitializeButtons() {
    // All three metaclasses are registered, the abstract custom button included.
    RegisterFmxClasses(
        {&TvxCustomButton::StaticClass(), &TvxButton::StaticClass(), &TvxSpeedButton::StaticClass()});
}

} // namespace vx
