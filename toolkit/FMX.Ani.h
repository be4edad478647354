#pragma once
// Animations: property animations driven by the toolkit's animation timer (a TTimer on the
// toolkit clock, so tests drive it), with interpolations, delay, auto-reverse, loop and triggers.

#include "toolkit/FMX.Types.h"

#include <functional>
#include <string>
#include <vector>

namespace tk {

enum class TAnimationType { In, Out, InOut };
enum class TInterpolationType {
    Linear,
    Quadratic,
    Cubic,
    Quartic,
    Quintic,
    Sinusoidal,
    Exponential,
    Circular,
    Elastic,
    Back,
    Bounce
};

// t in [0, 1] eased by the interpolation kind and direction.
float InterpolateValue(float t, TInterpolationType interpolation, TAnimationType type);

// One "Name=value" term of a trigger string; the value is true when it reads "true" in any case.
struct TTriggerCondition {
    std::string Name;
    bool Value;
};
using TTriggerConditions = std::vector<TTriggerCondition>;
TTriggerConditions ParseTrigger(const std::string& trigger);

class TAnimation : public TFmxObject {
  public:
    TK_CLASS(TAnimation)
    explicit TAnimation(TFmxObject* owner);
    ~TAnimation() override;

    float Duration() const { return FDuration; } // seconds
    void SetDuration(float s) { FDuration = s; }
    float Delay() const { return FDelay; }
    void SetDelay(float s) { FDelay = s; }
    bool AutoReverse() const { return FAutoReverse; }
    void SetAutoReverse(bool v) { FAutoReverse = v; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool v) { FLoop = v; }
    bool Inverse() const { return FInverse; }
    void SetInverse(bool v) { FInverse = v; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TAnimationType AnimationType() const { return FAnimationType; }
    void SetAnimationType(TAnimationType t) { FAnimationType = t; }
    TInterpolationType Interpolation() const { return FInterpolation; }
    void SetInterpolation(TInterpolationType t) { FInterpolation = t; }
    std::string Trigger() const { return FTrigger; }
    void SetTrigger(const std::string& t);
    std::string TriggerInverse() const { return FTriggerInverse; }
    void SetTriggerInverse(const std::string& t);
    bool Running() const { return FRunning; }
    bool Pause() const { return FPause; }
    void SetPause(bool p) { FPause = p; }
    float CurrentTime() const { return FTime; }
    // The interpolated position between the start value (0) and the stop value (1).
    float NormalizedTime() const;

    virtual void Start();
    virtual void Stop();
    void StopAtCurrent();
    // Starts this animation when `changedProperty` is named by its Trigger (forward) or
    // TriggerInverse (inverse) and every condition of that string holds on `instance`.
    void StartTrigger(TFmxObject* instance, const std::string& changedProperty) override;
    // Advances by deltaSeconds (the animation timer calls it).
    void ProcessTick(float deltaSeconds);

    std::function<void(TAnimation*)> OnProcess, OnFinish;

    // The animation timer's tick interval in milliseconds.
    static constexpr int TimerInterval = 16;

  protected:
    virtual void FirstFrame() {}
    virtual void ProcessAnimation() {}
    virtual void DoProcess();
    virtual void DoFinish();
    void Loaded() override;

  private:
    float FDuration = 0.2f, FDelay = 0, FTime = 0, FDelayLeft = 0;
    bool FAutoReverse = false, FLoop = false, FInverse = false, FEnabled = false;
    bool FRunning = false, FPause = false, FReversing = false, FSavedInverse = false;
    TAnimationType FAnimationType = TAnimationType::In;
    TInterpolationType FInterpolation = TInterpolationType::Linear;
    std::string FTrigger, FTriggerInverse;
    // Parsed at the first test, not when set (most animations of a style never see their trigger
    // named); then kept, as triggers are tested at every state change of every control.
    TTriggerConditions FTriggerConditions, FTriggerInverseConditions;
    bool FTriggersParsed = false;
};

// True when every "Name=value" condition of the trigger holds on the instance's Boolean properties;
// a property the instance lacks makes it false. NamesProperty: the trigger names the property
// (whole names only).
bool TriggerHolds(TPersistent* instance, const std::string& trigger);
bool TriggerNamesProperty(const std::string& trigger, const std::string& property);
bool TriggerHolds(TPersistent* instance, const TTriggerConditions& trigger);
bool TriggerNamesProperty(const TTriggerConditions& trigger, const std::string& property);

// Starts every animation below `target` (depth first) that a change of `property` triggers on
// `instance`: tells every object below through StartTrigger.
void StartTriggerAnimation(TFmxObject* target, TFmxObject* instance, const std::string& property);

// Resolves PropertyName on the parent (dotted paths).
class TCustomPropertyAnimation : public TAnimation {
  public:
    TK_CLASS(TCustomPropertyAnimation)
    using TAnimation::TAnimation;
    std::string PropertyName() const { return FPropertyName; }
    void SetPropertyName(const std::string& name);
    void Stop() override;

  protected:
    // Finds the target; false when the parent lacks the property.
    bool FindProperty();
    void ParentChanged() override { FTarget = {}; }
    TPropertyRef FTarget;

  private:
    std::string FPropertyName;
};

// A property animated from StartValue to StopValue, or from the value the property has when it starts.
template <class TValue> class TRangeAnimation : public TCustomPropertyAnimation {
  public:
    using TCustomPropertyAnimation::TCustomPropertyAnimation;
    TValue StartValue() const { return FStartValue; }
    void SetStartValue(TValue v) { FStartValue = v; }
    TValue StopValue() const { return FStopValue; }
    void SetStopValue(TValue v) { FStopValue = v; }
    bool StartFromCurrent() const { return FStartFromCurrent; }
    void SetStartFromCurrent(bool v) { FStartFromCurrent = v; }

  protected:
    TValue FStartValue = 0, FStopValue = 0;
    bool FStartFromCurrent = false;
};

class TFloatAnimation : public TRangeAnimation<float> {
  public:
    TK_CLASS(TFloatAnimation)
    using TRangeAnimation::TRangeAnimation;

  protected:
    void FirstFrame() override;
    void ProcessAnimation() override;
};

class TColorAnimation : public TRangeAnimation<TAlphaColor> {
  public:
    TK_CLASS(TColorAnimation)
    using TRangeAnimation::TRangeAnimation;

  protected:
    void FirstFrame() override;
    void ProcessAnimation() override;
};

} // namespace tk
