#pragma once
// The object that styles mostly use to take a colour or picture from a named style resource: from
// one resource name, one property name and a control type it stands for one style-resource
// animation per state trigger of that control type, as siblings in the style element it sits in.
// A row's animation is made when it is first needed: a default row's when the element joins a form,
// any other's when its trigger first fires (or when Animations is asked), so that the many copies of
// a style that never see most of their states do not make them.

#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleState.FMX.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

class TvxStyleResourceSelector;

enum class TvxControlType { ctAuto, ctButton, ctEdit, ctMouseOver };

// The animations the selector makes: it recognises its own by this class. One that stands beside its
// selector takes its triggers from the selector, in the order of the selector's rows.
class TvxStyleResourceAnimationInternal : public TvxStyleResourceAnimation {
  public:
    TK_CLASS(TvxStyleResourceAnimationInternal)
    TvxStyleResourceAnimationInternal(TvxStyleResourceSelector* owner, size_t row);

    // The selector's trigger row it was made for.
    size_t Row() const { return FRow; }
    void StartTrigger(tk::TFmxObject* instance, const std::string& changedProperty) override;
    void StartOwnTrigger(tk::TFmxObject* instance, const std::string& changedProperty) {
        TvxStyleResourceAnimation::StartTrigger(instance, changedProperty);
    }

  private:
    bool StandsBesideSelector() const;

    size_t FRow;
};

// Delay, duration and interpolation of one group of the selector's animations.
class TvxStyleResourceAniValues : public tk::TPersistent {
  public:
    TK_CLASS(TvxStyleResourceAniValues)
    TvxStyleResourceAniValues(TvxStyleResourceSelector* owner, float delay, float duration);

    TvxStyleResourceSelector* Owner() const { return FOwner; }
    float Delay() const { return FDelay; } // seconds
    void SetDelay(float value);
    float Duration() const { return FDuration; } // seconds
    void SetDuration(float value);
    tk::TInterpolationType Interpolation() const { return FInterpolation; }
    void SetInterpolation(tk::TInterpolationType value);
    void Assign(const tk::TPersistent* source) override;

  private:
    void Changed();

    TvxStyleResourceSelector* FOwner;
    float FDelay, FDuration;
    tk::TInterpolationType FInterpolation = tk::TInterpolationType::Linear;
};

// One row of the trigger table: the state whose resource a trigger applies, whether that state is
// the one applied when the style joins a form, and the trigger string.
struct TvxStateTrigger {
    TvxControlType ControlType;
    TvxStyleState State;
    bool DefaultStyle;
    std::string Trigger;
};
// The rows for a control type, in the order the animations are built.
std::vector<TvxStateTrigger> StateTriggersOf(TvxControlType controlType);

class TvxStyleResourceSelector : public tk::TFmxObject {
  public:
    TK_CLASS(TvxStyleResourceSelector)
    explicit TvxStyleResourceSelector(tk::TFmxObject* owner);
    ~TvxStyleResourceSelector() override;

    TvxControlType ControlType() const { return FControlType; }
    void SetControlType(TvxControlType value);
    std::string PropertyName() const { return FPropertyName; }
    void SetPropertyName(const std::string& value);
    std::string StyleLookup() const { return FStyleResource->StyleLookup(); }
    void SetStyleLookup(const std::string& value) { FStyleResource->SetStyleLookup(value); }
    TvxStyleResource* StyleResource() const { return FStyleResource.get(); }
    void SetStyleResource(const TvxStyleResource* value) { FStyleResource->Assign(value); }
    TvxStyleResourceAniValues* AnimationHot() const { return FAnimationHot.get(); }
    void SetAnimationHot(const TvxStyleResourceAniValues* value) { FAnimationHot->Assign(value); }
    TvxStyleResourceAniValues* AnimationSelected() const { return FAnimationSelected.get(); }
    void SetAnimationSelected(const TvxStyleResourceAniValues* value) { FAnimationSelected->Assign(value); }

    // Every row's animation (those not made yet are made now), in child order of its parent.
    std::vector<TvxStyleResourceAnimationInternal*> Animations();
    void DoDefaultAction();
    void DoUpdateAction();
    // Copies the timing of the matching group and the property name into every animation.
    void ApplyTiming();
    // Passes a trigger change to the rows' animations in row order, making those it fires first.
    void StartTrigger(tk::TFmxObject* instance, const std::string& changedProperty) override;

  protected:
    bool AssignTo(tk::TPersistent* dest) const override;
    void ParentChanged() override;
    void RootChanged(tk::TFmxObject* root) override;

  private:
    struct TRow {
        TvxStateTrigger Trigger;
        tk::TTriggerConditions Conditions;
    };
    static const std::vector<TRow>& RowsOf(TvxControlType controlType);

    void StyleResourceChanged();
    void Rebuild();
    void ClearAnimations();
    // The animations made so far, in child order of the parent.
    std::vector<TvxStyleResourceAnimationInternal*> MadeAnimations() const;
    TvxStyleResourceAnimationInternal* MakeAnimation(size_t row);
    void MakeDefaultAnimations();
    void ApplyTimingTo(TvxStyleResourceAnimationInternal& animation) const;

    // The rows of the last rebuild (none before one) and which of them got their animation.
    const std::vector<TRow>* FRows = nullptr;
    std::vector<bool> FMade;

    TvxControlType FControlType = TvxControlType::ctAuto;
    std::string FPropertyName;
    std::unique_ptr<TvxStyleResource> FStyleResource;
    std::unique_ptr<TvxStyleResourceAniValues> FAnimationHot, FAnimationSelected;
};

void InitializeStyleResourceSelector();
void FinalizeStyleResourceSelector();

} // namespace vx
