#pragma once
// The object that styles mostly use to take a colour or picture from a named style resource: from
// one resource name, one property name and a control type it builds one style-resource animation
// per state trigger of that control type, as siblings in the style element it sits in.

#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleState.FMX.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

class TvxStyleResourceSelector;

enum class TvxControlType { ctAuto, ctButton, ctEdit, ctMouseOver };

// The animations the selector makes: it recognises its own by this class.
class TvxStyleResourceAnimationInternal : public TvxStyleResourceAnimation {
    TK_CLASS(TvxStyleResourceAnimationInternal)
  public:
    using TvxStyleResourceAnimation::TvxStyleResourceAnimation;
};

// Delay, duration and interpolation of one group of the selector's animations.
class TvxStyleResourceAniValues : public tk::TPersistent {
    TK_CLASS(TvxStyleResourceAniValues)
  public:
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
    TK_CLASS(TvxStyleResourceSelector)
  public:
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

    // The animations this selector made, in child order of its parent.
    std::vector<TvxStyleResourceAnimationInternal*> Animations() const;
    void DoDefaultAction();
    void DoUpdateAction();
    // Copies the timing of the matching group and the property name into every animation.
    void ApplyTiming();

  protected:
    bool AssignTo(tk::TPersistent* dest) const override;
    void ParentChanged() override;

  private:
    void StyleResourceChanged();
    void Rebuild();
    void ClearAnimations();
    void AddAnimation(const TvxStateTrigger& row);

    TvxControlType FControlType = TvxControlType::ctAuto;
    std::string FPropertyName;
    std::unique_ptr<TvxStyleResource> FStyleResource;
    std::unique_ptr<TvxStyleResourceAniValues> FAnimationHot, FAnimationSelected;
};

void InitializeStyleResourceSelector();
void FinalizeStyleResourceSelector();

} // namespace vx
