/*
 * Builds, for one control type, a TvxStyleResourceAnimationInternal per trigger row, each of which
 * animates the parent's property to the selector's style resource in that row's state. Rows are
 * made lazily: default rows when the selector is in a form, others the first time their trigger
 * fires. FRows and FMade track which rows exist. The animations are owned by the selector but
 * stand in its parent, right after it. AniValues changes and PropertyName changes push timing into
 * every made animation through ApplyTiming.
 */
#include "uikit/VX.StyleResourceSelector.FMX.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

using namespace tk;

namespace {

// Relative comparison with a floor of 1. Example: 1.0 and 1.0 + 1e-8 are equal, and 1000 and
// 1000.0001 are too, because the tolerance scales to about 1.2e-4.
bool SameSingle(float a, float b) {
    return std::fabs(a - b) <=
           std::numeric_limits<float>::epsilon() * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

// The toolkit's names of the interpolation kinds, as its animations publish them.
std::vector<std::string> InterpolationNames() {
    // Taken from the toolkit's animation class, so AniValues publishes the same names its
    // animations use.
    return TAnimation::StaticClass().FindProperty("Interpolation")->EnumNames;
}

using S = TvxStyleState;
using C = TvxControlType;

const std::string ButtonPrefix = "IsButton=true;";
const std::string EditPrefix = "IsEdit=true;";

// Each row gives a control type, the state its animation goes to, whether it applies by default,
// and its trigger. A row's position within its type is the row number its animation keeps. Every
// type has a default Normal row, and ctAuto has two, one for buttons and one for edits.
const std::vector<TvxStateTrigger>& TriggerTable() {
    static const std::vector<TvxStateTrigger> table = {
        {C::ctAuto, S::Normal, true, ButtonPrefix + "IsNormal=true"},
        {C::ctAuto, S::Hot, false, ButtonPrefix + "IsHot=true"},
        {C::ctAuto, S::HotDown, false, ButtonPrefix + "IsHotDown=true"},
        {C::ctAuto, S::HotSelected, false, ButtonPrefix + "IsHotSelected=true"},
        {C::ctAuto, S::Selected, false, ButtonPrefix + "IsSelectedEx=true"},
        {C::ctAuto, S::Focused, false, ButtonPrefix + "IsFramed=true"},
        {C::ctAuto, S::Normal, false, "IsSelected=false"},
        {C::ctAuto, S::Selected, false, "IsSelected=true"},
        {C::ctAuto, S::Normal, true, EditPrefix + "IsFocused=false"},
        {C::ctAuto, S::Focused, false, EditPrefix + "IsFocused=true"},
        {C::ctButton, S::Normal, true, "IsMouseOver=false;IsPressed=false;IsFocused=false"},
        {C::ctButton, S::Hot, false, "IsMouseOver=true;IsPressed=false"},
        {C::ctButton, S::Selected, false, "IsPressed=true"},
        {C::ctButton, S::Focused, false, "IsFramed=true"},
        {C::ctEdit, S::Normal, true, "IsFocused=false"},
        {C::ctEdit, S::Focused, false, "IsFocused=true"},
        {C::ctMouseOver, S::Normal, true, "IsMouseOver=false;IsPressed=false"},
        {C::ctMouseOver, S::Hot, false, "IsMouseOver=true;IsPressed=false"},
        {C::ctMouseOver, S::Selected, false, "IsPressed=true"},
    };
    return table;
}

} // namespace

// Keeps the table order. Example: ctButton gives its 4 rows as rows 0 to 3.
std::vector<TvxStateTrigger> StateTriggersOf(TvxControlType controlType) {
    std::vector<TvxStateTrigger> rows;
    for (const TvxStateTrigger& row : TriggerTable())
        if (row.ControlType == controlType) rows.push_back(row);
    return rows;
}

// ---------------------------------------------------------------- TvxStyleResourceAniValues

const TMetaClass& TvxStyleResourceAniValues::StaticClass() {
    static const TMetaClass meta = [] {
        using V = TvxStyleResourceAniValues;
        TMetaClass m("TvxStyleResourceAniValues", &TPersistent::StaticClass());
        m.AddFloat<V>("Delay", &V::Delay, &V::SetDelay);
        m.AddFloat<V>("Duration", &V::Duration, &V::SetDuration);
        m.AddEnum<V, TInterpolationType>("Interpolation", &V::Interpolation, &V::SetInterpolation,
                                         InterpolationNames());
        return m;
    }();
    return meta;
}

TvxStyleResourceAniValues::TvxStyleResourceAniValues(TvxStyleResourceSelector* owner, float delay,
                                                     float duration)
    : FOwner(owner), FDelay(delay), FDuration(duration) {}

// Equal values, within SameSingle, change nothing. A real change reaches every made animation
// through the owner.
void TvxStyleResourceAniValues::SetDelay(float value) {
    if (SameSingle(value, FDelay)) return;
    FDelay = value;
    Changed();
}

void TvxStyleResourceAniValues::SetDuration(float value) {
    if (SameSingle(value, FDuration)) return;
    FDuration = value;
    Changed();
}

void TvxStyleResourceAniValues::SetInterpolation(TInterpolationType value) {
    if (value == FInterpolation) return;
    FInterpolation = value;
    Changed();
}

// All three values are copied before one Changed, so the owner applies the timing once.
void TvxStyleResourceAniValues::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TvxStyleResourceAniValues*>(source);
    if (!other) return TPersistent::Assign(source);
    FDelay = other->FDelay;
    FDuration = other->FDuration;
    FInterpolation = other->FInterpolation;
    Changed();
}

void TvxStyleResourceAniValues::Changed() {
    if (FOwner) FOwner->ApplyTiming();
}

// ---------------------------------------------------------------- TvxStyleResourceAnimationInternal

const TMetaClass& TvxStyleResourceAnimationInternal::StaticClass() {
    static const TMetaClass meta("TvxStyleResourceAnimationInternal",
                                 &TvxStyleResourceAnimation::StaticClass());
    return meta;
}

// The selector is the owner; row is the index into the selector's FRows.
TvxStyleResourceAnimationInternal::TvxStyleResourceAnimationInternal(TvxStyleResourceSelector* owner,
                                                                     size_t row)
    : TvxStyleResourceAnimation(owner), FRow(row) {}

bool TvxStyleResourceAnimationInternal::StandsBesideSelector() const {
    const TFmxObject* selector = ClassCast<TvxStyleResourceSelector>(Owner());
    return selector && Parent() && selector->Parent() == Parent();
}

// Beside its selector, it leaves starting to the selector's StartTrigger, which calls
// StartOwnTrigger for each row. Moved anywhere else, it answers triggers itself.
void TvxStyleResourceAnimationInternal::StartTrigger(TFmxObject* instance,
                                                     const std::string& changedProperty) {
    if (!StandsBesideSelector()) StartOwnTrigger(instance, changedProperty);
}

// ---------------------------------------------------------------- TvxStyleResourceSelector

const TMetaClass& TvxStyleResourceSelector::StaticClass() {
    static const TMetaClass meta = [] {
        using R = TvxStyleResourceSelector;
        TMetaClass m("TvxStyleResourceSelector", &TFmxObject::StaticClass(),
                     [](TFmxObject* o) { return new TvxStyleResourceSelector(o); });
        m.AddObject<R, TvxStyleResourceAniValues>("AnimationHot", &R::AnimationHot);
        m.AddObject<R, TvxStyleResourceAniValues>("AnimationSelected", &R::AnimationSelected);
        // Before StyleLookup, whose setting builds the animations for the control type.
        m.AddEnum<R, TvxControlType>("ControlType", &R::ControlType, &R::SetControlType,
                                     {"ctAuto", "ctButton", "ctEdit", "ctMouseOver"});
        m.AddString<R>("PropertyName", &R::PropertyName, &R::SetPropertyName);
        m.AddString<R>("StyleLookup", &R::StyleLookup, &R::SetStyleLookup);
        return m;
    }();
    return meta;
}

// Hot runs take no time by default, while selected runs last 0.2. A change of the resource, such
// as a new StyleLookup, rebuilds the animations.
TvxStyleResourceSelector::TvxStyleResourceSelector(TFmxObject* owner)
    : TFmxObject(owner), FStyleResource(std::make_unique<TvxStyleResource>()),
      FAnimationHot(std::make_unique<TvxStyleResourceAniValues>(this, 0.0f, 0.0f)),
      FAnimationSelected(std::make_unique<TvxStyleResourceAniValues>(this, 0.0f, 0.2f)) {
    FStyleResource->OnChanged = [this](TPersistent*) { StyleResourceChanged(); };
}

// SetDestroying makes a late resource change only clear, never rebuild.
TvxStyleResourceSelector::~TvxStyleResourceSelector() {
    SetDestroying();
    ClearAnimations();
    FStyleResource->OnChanged = nullptr;
}

// Only timing and property name are pushed again. FRows keeps the old type's rows until the next
// Rebuild.
void TvxStyleResourceSelector::SetControlType(TvxControlType value) {
    if (value == FControlType) return;
    FControlType = value;
    ApplyTiming();
}

void TvxStyleResourceSelector::SetPropertyName(const std::string& value) {
    if (value == FPropertyName) return;
    FPropertyName = value;
    ApplyTiming();
}

void TvxStyleResourceSelector::StyleResourceChanged() {
    if (IsDestroying())
        ClearAnimations();
    else
        Rebuild();
}

// Built once, with trigger strings parsed once. The index relies on the control type values
// following the order of the loop, ctAuto to ctMouseOver.
const std::vector<TvxStyleResourceSelector::TRow>&
TvxStyleResourceSelector::RowsOf(TvxControlType controlType) {
    static const std::vector<std::vector<TRow>> rows = [] {
        std::vector<std::vector<TRow>> all;
        for (const TvxControlType type : {C::ctAuto, C::ctButton, C::ctEdit, C::ctMouseOver}) {
            std::vector<TRow>& ofType = all.emplace_back();
            for (const TvxStateTrigger& row : StateTriggersOf(type))
                ofType.push_back({row, ParseTrigger(row.Trigger)});
        }
        return all;
    }();
    return rows[size_t(controlType)];
}

// FMade starts all false, one flag per row. Outside a form, RootChanged makes the default rows
// later.
void TvxStyleResourceSelector::Rebuild() {
    ClearAnimations();
    // Without a parent the animations would have no element to act on and nobody to free them by.
    if (!Parent()) return;
    FRows = &RowsOf(FControlType);
    FMade.assign(FRows->size(), false);
    if (Root()) MakeDefaultAnimations();
}

// Iterates a copy, because each delete changes the owned list.
void TvxStyleResourceSelector::ClearAnimations() {
    FRows = nullptr;
    FMade.clear();
    // Owned ones, wherever they went since.
    const std::vector<TFmxObject*> owned = Components();
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        if (ClassCast<TvxStyleResourceAnimationInternal>(*it)) delete *it;
}

// The animation takes the selector's style name, which ApplyTimingTo uses to pick its timing. Its
// stop end is the selector's lookup in the row's state, and its start end is filled from the
// current value at the first frame. Example of the index: with the selector at 3 and rows 0 and 2
// at 4 and 5, row 1 goes to 5, ahead of row 2.
TvxStyleResourceAnimationInternal* TvxStyleResourceSelector::MakeAnimation(size_t row) {
    FMade[row] = true;
    const TvxStateTrigger& trigger = (*FRows)[row].Trigger;
    auto* animation = new TvxStyleResourceAnimationInternal(this, row);
    animation->SetStyleName(StyleName());
    animation->SetDefaultStyle(trigger.DefaultStyle);
    animation->SetStored(false);
    animation->SetBlend(false);
    animation->SetStartFromCurrent(true);
    animation->SetTrigger(trigger.Trigger);
    animation->StopValue()->SetStyleState(StyleStateName(trigger.State));
    animation->StopValue()->SetStyleLookup(StyleLookup());
    animation->SetLoaded(true);
    ApplyTimingTo(*animation);
    // Beside the selector in row order, where the whole set would stand had it been made at once;
    // last, so that joining a form already shown applies the default state with everything set.
    int index = Index() + 1;
    for (TvxStyleResourceAnimationInternal* made : MadeAnimations())
        if (made->Row() < row) index = std::max(index, made->Index() + 1);
    Parent()->InsertObject(index, animation);
    return animation;
}

// Rows already made, or made and since deleted, are not made again.
void TvxStyleResourceSelector::MakeDefaultAnimations() {
    for (size_t row = 0; row < FMade.size(); ++row)
        if (!FMade[row] && (*FRows)[row].Trigger.DefaultStyle) MakeAnimation(row);
}

// Found among the parent's children by owner, so an animation moved to another parent is not
// listed.
std::vector<TvxStyleResourceAnimationInternal*> TvxStyleResourceSelector::MadeAnimations() const {
    std::vector<TvxStyleResourceAnimationInternal*> animations;
    if (!Parent()) return animations;
    for (TFmxObject* child : Parent()->Children())
        if (auto* animation = ClassCast<TvxStyleResourceAnimationInternal>(child);
            animation && animation->Owner() == this)
            animations.push_back(animation);
    return animations;
}

// Makes every row still missing, so the list covers all rows while a parent exists.
std::vector<TvxStyleResourceAnimationInternal*> TvxStyleResourceSelector::Animations() {
    if (Parent())
        for (size_t row = 0; row < FMade.size(); ++row)
            if (!FMade[row]) MakeAnimation(row);
    return MadeAnimations();
}

// Because each animation carries the selector's style name, a selector named "selected" gives all
// its animations the selected timing, and any other name gives them the hot timing.
void TvxStyleResourceSelector::ApplyTimingTo(TvxStyleResourceAnimationInternal& animation) const {
    const TvxStyleResourceAniValues& values =
        animation.StyleName() == "selected" ? *FAnimationSelected : *FAnimationHot;
    animation.SetDelay(values.Delay());
    animation.SetDuration(values.Duration());
    animation.SetInterpolation(values.Interpolation());
    animation.SetPropertyName(FPropertyName);
}

void TvxStyleResourceSelector::ApplyTiming() {
    for (TvxStyleResourceAnimationInternal* animation : MadeAnimations())
        ApplyTimingTo(*animation);
}

// A row not made yet has applied nothing and runs nothing, so only the made ones have work here.
void TvxStyleResourceSelector::DoDefaultAction() {
    for (TvxStyleResourceAnimationInternal* animation : MadeAnimations())
        animation->DoDefaultAction();
}

void TvxStyleResourceSelector::DoUpdateAction() {
    for (TvxStyleResourceAnimationInternal* animation : MadeAnimations())
        animation->DoUpdateAction();
}

// A made row is started every time. A row not made yet is made only when its trigger names the
// changed property and holds for instance now, and it then starts at once.
void TvxStyleResourceSelector::StartTrigger(TFmxObject* instance, const std::string& changedProperty) {
    if (!FRows || !Parent()) return;
    const std::vector<TvxStyleResourceAnimationInternal*> made = MadeAnimations();
    for (size_t row = 0; row < FRows->size(); ++row) {
        const auto found =
            std::find_if(made.begin(), made.end(),
                         [row](const TvxStyleResourceAnimationInternal* a) { return a->Row() == row; });
        TvxStyleResourceAnimationInternal* animation = found == made.end() ? nullptr : *found;
        if (!animation) {
            // A row whose animation went since stays without one, as it would have.
            const TTriggerConditions& conditions = (*FRows)[row].Conditions;
            if (FMade[row] || !TriggerNamesProperty(conditions, changedProperty) ||
                !TriggerHolds(instance, conditions))
                continue;
            animation = MakeAnimation(row);
        }
        animation->StartOwnTrigger(instance, changedProperty);
    }
}

// FRows set means Rebuild ran while outside a form, so the default rows are made now.
void TvxStyleResourceSelector::RootChanged(TFmxObject* root) {
    TFmxObject::RootChanged(root);
    if (root && FRows && !IsDestroying()) MakeDefaultAnimations();
}

void TvxStyleResourceSelector::ParentChanged() {
    TFmxObject::ParentChanged();
    // Without a lookup, nothing is rebuilt.
    if (!IsDestroying() && !StyleLookup().empty()) Rebuild();
}

// Only the style resource is copied.
bool TvxStyleResourceSelector::AssignTo(TPersistent* dest) const {
    auto* other = dynamic_cast<TvxStyleResourceSelector*>(dest);
    if (!other) return TFmxObject::AssignTo(dest);
    other->FStyleResource->Assign(FStyleResource.get());
    return true;
}

void InitializeStyleResourceSelector() {
    RegisterFmxClass(TvxStyleResourceSelector::StaticClass());
}

void FinalizeStyleResourceSelector() {
    UnregisterFmxClass(TvxStyleResourceSelector::StaticClass());
}

} // namespace vx
