/*
 * Easing curves, a shared timer, the animation state machine, trigger matching and the float and
 * color property animations. Start registers an animation with the single TAnimator. Its timer
 * measures real elapsed time and calls ProcessTick on each running animation. ProcessTick advances
 * the time forwards or backwards and handles delay, auto-reverse, loop and finishing. DoProcess
 * calls ProcessAnimation, where subclasses write the interpolated value into the property resolved
 * on their parent. Property changes reach animations through StartTriggerAnimation, which calls
 * StartTrigger on each object, and StartTrigger tests cached parsed conditions.
 */
#include "toolkit/FMX.Ani.h"

#include "runtime/Utf.h"
#include "toolkit/FMX.Timers.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace tk {

// ---------------------------------------------------------------- interpolation

namespace {

// Maps t from 0 to 1 along an accelerating curve; InterpolateValue builds Out and InOut from it.
// Back dips below 0 early on. Elastic leaves the endpoints exact. Bounce is 1 minus the bounce-out
// curve at 1 - t.
float EaseIn(float t, TInterpolationType kind) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (kind) {
    case TInterpolationType::Linear:
        return t;
    case TInterpolationType::Quadratic:
        return t * t;
    case TInterpolationType::Cubic:
        return t * t * t;
    case TInterpolationType::Quartic:
        return t * t * t * t;
    case TInterpolationType::Quintic:
        return t * t * t * t * t;
    case TInterpolationType::Sinusoidal:
        return 1 - std::cos(t * pi / 2);
    case TInterpolationType::Exponential:
        return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case TInterpolationType::Circular:
        return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
    case TInterpolationType::Elastic:
        if (t <= 0 || t >= 1) return t;
        return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1.075f) * 2 * pi / 0.3f);
    case TInterpolationType::Back: {
        const float s = 1.70158f;
        return t * t * ((s + 1) * t - s);
    }
    case TInterpolationType::Bounce: {
        float u = 1 - t, out;
        if (u < 1 / 2.75f)
            out = 7.5625f * u * u;
        else if (u < 2 / 2.75f)
            u -= 1.5f / 2.75f, out = 7.5625f * u * u + 0.75f;
        else if (u < 2.5f / 2.75f)
            u -= 2.25f / 2.75f, out = 7.5625f * u * u + 0.9375f;
        else
            u -= 2.625f / 2.75f, out = 7.5625f * u * u + 0.984375f;
        return 1 - out;
    }
    }
    // Reached only for a value outside the named cases.
    return t;
}

} // namespace

// Example, Quadratic InOut: t = 0.25 gives EaseIn(0.5) / 2 = 0.125, and t = 0.75 gives 1 - 0.25 /
// 2 = 0.875. Only the input is clamped; Back and Elastic can return values outside 0 to 1.
float InterpolateValue(float t, TInterpolationType interpolation, TAnimationType type) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (type) {
    case TAnimationType::In:
        return EaseIn(t, interpolation);
    case TAnimationType::Out:
        return 1 - EaseIn(1 - t, interpolation);
    case TAnimationType::InOut:
        return t < 0.5f ? EaseIn(2 * t, interpolation) / 2 : 1 - EaseIn(2 * (1 - t), interpolation) / 2;
    }
    return t;
}

// ---------------------------------------------------------------- the animation timer

namespace {

// Holds every running animation and one timer, which is created on the first Add and reused
// afterwards.
class TAnimator {
  public:
    static TAnimator& Instance() {
        static TAnimator animator;
        return animator;
    }
    void Add(TAnimation* a) {
        // A duplicate is ignored so that an animation advances only once per tick.
        if (std::find(FRunning.begin(), FRunning.end(), a) != FRunning.end()) return;
        FRunning.push_back(a);
        if (!FTimer) {
            FTimer = std::make_unique<TTimer>(nullptr);
            FTimer->SetInterval(TAnimation::TimerInterval);
            FTimer->OnTimer = [this](TTimer*) { Tick(); };
        }
        // Resetting FLastTick when the timer restarts keeps the idle time since the last run out
        // of the first delta.
        if (!FTimer->Enabled() || FRunning.size() == 1) {
            FLastTick = ClockNowMs();
            FTimer->SetEnabled(true);
        }
    }
    void Remove(TAnimation* a) {
        std::erase(FRunning, a);
        if (FRunning.empty() && FTimer) FTimer->SetEnabled(false);
    }

  private:
    // Uses real elapsed seconds rather than the interval, so a late tick advances the right
    // amount. It walks a copy because ProcessTick and its handlers can remove animations. An
    // animation removed earlier in the same tick is skipped.
    void Tick() {
        const double now = ClockNowMs();
        const float delta = float((now - FLastTick) / 1000.0);
        FLastTick = now;
        for (TAnimation* a : std::vector<TAnimation*>(FRunning))
            if (std::find(FRunning.begin(), FRunning.end(), a) != FRunning.end()) a->ProcessTick(delta);
    }
    std::vector<TAnimation*> FRunning;
    std::unique_ptr<TTimer> FTimer;
    double FLastTick = 0;
};

// Listed in TInterpolationType's order for the AddEnum below.
const std::vector<std::string> InterpolationNames = {"Linear",  "Quadratic",  "Cubic",       "Quartic",
                                                     "Quintic", "Sinusoidal", "Exponential", "Circular",
                                                     "Elastic", "Back",       "Bounce"};

} // namespace

// ---------------------------------------------------------------- TAnimation

const TMetaClass& TAnimation::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TAnimation", &TFmxObject::StaticClass());
        m.AddFloat<TAnimation>("Duration", &TAnimation::Duration, &TAnimation::SetDuration);
        m.AddFloat<TAnimation>("Delay", &TAnimation::Delay, &TAnimation::SetDelay);
        m.AddBool<TAnimation>("AutoReverse", &TAnimation::AutoReverse, &TAnimation::SetAutoReverse);
        m.AddBool<TAnimation>("Loop", &TAnimation::Loop, &TAnimation::SetLoop);
        m.AddBool<TAnimation>("Inverse", &TAnimation::Inverse, &TAnimation::SetInverse);
        m.AddBool<TAnimation>("Enabled", &TAnimation::Enabled, &TAnimation::SetEnabled);
        m.AddEvent("OnProcess", &TAnimation::OnProcess);
        m.AddEvent("OnFinish", &TAnimation::OnFinish);
        m.AddEnum<TAnimation, TAnimationType>("AnimationType", &TAnimation::AnimationType,
                                              &TAnimation::SetAnimationType, {"In", "Out", "InOut"});
        m.AddEnum<TAnimation, TInterpolationType>("Interpolation", &TAnimation::Interpolation,
                                                  &TAnimation::SetInterpolation, InterpolationNames);
        m.AddString<TAnimation>("Trigger", &TAnimation::Trigger, &TAnimation::SetTrigger);
        m.AddString<TAnimation>("TriggerInverse", &TAnimation::TriggerInverse,
                                &TAnimation::SetTriggerInverse);
        return m;
    }();
    return meta;
}

TAnimation::TAnimation(TFmxObject* owner) : TFmxObject(owner) {}

TAnimation::~TAnimation() {
    TAnimator::Instance().Remove(this);
}

// While loading, only the flag is stored; Loaded starts the animation once the object has been
// read.
void TAnimation::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    if (IsLoading()) return;
    if (v)
        Start();
    else
        Stop();
}

void TAnimation::Loaded() {
    TFmxObject::Loaded();
    if (FEnabled) Start();
}

float TAnimation::NormalizedTime() const {
    // Also avoids dividing by a zero duration.
    if (!(FDuration > 0)) return FInverse ? 0.0f : 1.0f; // an instant run lands on its end
    return InterpolateValue(FTime / FDuration, FInterpolation, FAnimationType);
}

void TAnimation::Start() {
    if (!Parent() || IsDestroying()) return;
    // Stopping first jumps a running animation to its end and fires OnFinish before the new run.
    if (FRunning) Stop();
    // Remembered so a finished run restores Inverse, which StartTrigger may have forced on.
    FSavedInverse = FInverse;
    FReversing = false;
    if (!(FDuration > 0.001f) && !(FDelay > 0)) {
        // Too short to animate: jump to the end.
        FTime = FInverse ? 0 : FDuration;
        // Set during the synchronous frame so handlers see a running animation. It never joins the
        // timer.
        FRunning = true;
        FirstFrame();
        DoProcess();
        FRunning = false;
        DoFinish();
        return;
    }
    FTime = FInverse ? FDuration : 0;
    FDelayLeft = FDelay;
    FRunning = true;
    FPause = false;
    TAnimator::Instance().Add(this);
    // Without a delay, the first frame is shown at once; with one, ProcessTick calls FirstFrame
    // when the delay runs out.
    if (FDelayLeft <= 0) {
        FirstFrame();
        DoProcess();
    }
}

void TAnimation::Stop() {
    if (!FRunning) return;
    TAnimator::Instance().Remove(this);
    // Jump to the end of the current direction, as a finished run would.
    FTime = FInverse ? 0 : FDuration;
    DoProcess();
    FRunning = false;
    FInverse = FSavedInverse;
    DoFinish();
}

// Unlike Stop, leaves the property at its current value but still fires OnFinish.
void TAnimation::StopAtCurrent() {
    if (!FRunning) return;
    TAnimator::Instance().Remove(this);
    FRunning = false;
    FInverse = FSavedInverse;
    DoFinish();
}

void TAnimation::DoProcess() {
    ProcessAnimation();
    if (OnProcess) OnProcess(this);
}

void TAnimation::DoFinish() {
    if (OnFinish) OnFinish(this);
}

void TAnimation::ProcessTick(float delta) {
    if (!FRunning || FPause) return;
    if (FDelayLeft > 0) {
        FDelayLeft -= delta;
        if (FDelayLeft > 0) return;
        // The part of the tick past the delay still moves the animation. Example: 0.01 s of delay
        // left and a delta of 0.016 leaves -0.006, so time advances 0.006 s.
        delta = -FDelayLeft;
        FDelayLeft = 0;
        FirstFrame();
    }
    // The animation runs backward when exactly one of Inverse and reversing is set, so an inverse
    // run's reverse leg runs forward.
    const bool backward = FInverse != FReversing;
    FTime += backward ? -delta : delta;
    const bool atEnd = backward ? FTime <= 0 : FTime >= FDuration;
    if (!atEnd) {
        DoProcess();
        return;
    }
    // Clamping puts the last frame exactly on the end value.
    FTime = std::clamp(FTime, 0.0f, FDuration);
    // The first arrival turns around. The second arrival, with FReversing already set, goes on to
    // loop or finish.
    if (FAutoReverse && !FReversing) {
        FReversing = true;
        DoProcess();
        return;
    }
    if (FLoop) {
        // Cleared so auto-reverse repeats in each cycle.
        FReversing = false;
        FTime = FInverse ? FDuration : 0;
        DoProcess();
        return;
    }
    DoProcess();
    TAnimator::Instance().Remove(this);
    FRunning = false;
    FInverse = FSavedInverse;
    DoFinish();
}

// ---------------------------------------------------------------- triggers

TTriggerConditions ParseTrigger(const std::string& trigger) {
    // Splits on ';' and trims each term, and drops any term without '='. Example: "A=true; B=no"
    // gives (A, true) and (B, false).
    TTriggerConditions out;
    size_t start = 0;
    while (start < trigger.size()) {
        // find gives npos for the last term; capping it at size takes that term and ends the loop.
        const size_t end = std::min(trigger.find(';', start), trigger.size());
        const std::string part = vx::Trim(trigger.substr(start, end - start));
        const size_t eq = part.find('=');
        if (eq != std::string::npos)
            out.push_back(
                {vx::Trim(part.substr(0, eq)), vx::AsciiLower(vx::Trim(part.substr(eq + 1))) == "true"});
        start = end + 1;
    }
    return out;
}

bool TriggerNamesProperty(const TTriggerConditions& trigger, const std::string& property) {
    for (const TTriggerCondition& c : trigger)
        if (vx::SameTextAscii(c.Name, property)) return true;
    return false;
}

bool TriggerHolds(TPersistent* instance, const TTriggerConditions& trigger) {
    // An empty trigger never holds. A missing or non-Boolean property fails the whole trigger.
    if (trigger.empty() || !instance) return false;
    for (const TTriggerCondition& c : trigger) {
        const TPropertyInfo* info = instance->ClassType().FindProperty(c.Name);
        if (!info || info->Kind != TPropKind::Bool) return false;
        if (ValueAsBool(info->Get(*instance)) != c.Value) return false;
    }
    return true;
}

bool TriggerNamesProperty(const std::string& trigger, const std::string& property) {
    return TriggerNamesProperty(ParseTrigger(trigger), property);
}

bool TriggerHolds(TPersistent* instance, const std::string& trigger) {
    return TriggerHolds(instance, ParseTrigger(trigger));
}

void TAnimation::SetTrigger(const std::string& t) {
    FTrigger = t;
    // StartTrigger reparses on its next call.
    FTriggersParsed = false;
}

void TAnimation::SetTriggerInverse(const std::string& t) {
    FTriggerInverse = t;
    FTriggersParsed = false;
}

void TAnimation::StartTrigger(TFmxObject* instance, const std::string& changedProperty) {
    if (FTrigger.empty() && FTriggerInverse.empty()) return;
    if (!FTriggersParsed) {
        FTriggerConditions = ParseTrigger(FTrigger);
        FTriggerInverseConditions = ParseTrigger(FTriggerInverse);
        FTriggersParsed = true;
    }
    // The inverse trigger is tested first and wins when both match.
    if (!FTriggerInverse.empty() && TriggerNamesProperty(FTriggerInverseConditions, changedProperty) &&
        TriggerHolds(instance, FTriggerInverseConditions)) {
        Stop();
        const bool saved = FInverse;
        FInverse = true;
        Start();
        // Overrides what Start saved, so the run's end restores the original Inverse. If Start did
        // not leave it running (no parent, or an instant run), the original is restored at once.
        FSavedInverse = saved;
        if (!FRunning) FInverse = saved;
        return;
    }
    if (!FTrigger.empty() && TriggerNamesProperty(FTriggerConditions, changedProperty) &&
        TriggerHolds(instance, FTriggerConditions)) {
        if (!FTriggerInverse.empty()) Stop();
        Start();
    }
}

void StartTriggerAnimation(TFmxObject* target, TFmxObject* instance, const std::string& property) {
    // Each level walks a copy of its children, as a trigger may change the tree; the copies are kept
    // from walk to walk (one per depth, also for walks started inside a walk) so a walk allocates nothing.
    thread_local std::deque<std::vector<TFmxObject*>> levels;
    // A deque keeps references to shallower levels valid when a nested walk appends a deeper one.
    thread_local size_t depth = 0;
    if (depth == levels.size()) levels.emplace_back();
    std::vector<TFmxObject*>& children = levels[depth];
    children.assign(target->Children().begin(), target->Children().end());
    ++depth;
    // Its destructor lowers depth on every way out of this call, including exceptions.
    const struct TLeave {
        ~TLeave() { --depth; }
    } leave;
    for (TFmxObject* child : children) {
        child->StartTrigger(instance, property);
        if (child->ChildrenCount() > 0) StartTriggerAnimation(child, instance, property);
    }
}

// ---------------------------------------------------------------- property animations

const TMetaClass& TCustomPropertyAnimation::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TCustomPropertyAnimation", &TAnimation::StaticClass());
        m.AddString<TCustomPropertyAnimation>("PropertyName", &TCustomPropertyAnimation::PropertyName,
                                              &TCustomPropertyAnimation::SetPropertyName);
        return m;
    }();
    return meta;
}

void TCustomPropertyAnimation::SetPropertyName(const std::string& name) {
    FPropertyName = name;
    // Drops the cached target so the next FindProperty resolves the new path.
    FTarget = {};
}

bool TCustomPropertyAnimation::FindProperty() {
    // Resolved lazily and cached; SetPropertyName, ParentChanged and Stop clear the cache.
    if (!FTarget && Parent()) FTarget = FindPropertyPath(Parent(), FPropertyName);
    return bool(FTarget);
}

void TCustomPropertyAnimation::Stop() {
    TAnimation::Stop();
    // Cleared after Stop's final frame has already written the end value through the old target.
    FTarget = {};
}

const TMetaClass& TFloatAnimation::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TFloatAnimation", &TCustomPropertyAnimation::StaticClass(),
                     [](TFmxObject* o) { return new TFloatAnimation(o); });
        m.AddFloat<TFloatAnimation>("StartValue", &TFloatAnimation::StartValue,
                                    &TFloatAnimation::SetStartValue);
        m.AddFloat<TFloatAnimation>("StopValue", &TFloatAnimation::StopValue, &TFloatAnimation::SetStopValue);
        m.AddBool<TFloatAnimation>("StartFromCurrent", &TFloatAnimation::StartFromCurrent,
                                   &TFloatAnimation::SetStartFromCurrent);
        return m;
    }();
    return meta;
}

void TFloatAnimation::FirstFrame() {
    // Read at the first frame, after any delay; a non-float property keeps the set StartValue.
    if (FStartFromCurrent && FindProperty() && FTarget.Info->Kind == TPropKind::Float)
        FStartValue = float(ValueAsFloat(FTarget.Get()));
}

void TFloatAnimation::ProcessAnimation() {
    // Example: start 0, stop 100, Quadratic In at half the duration gives t = 0.25, so the
    // property is set to 25. Read-only properties are left alone.
    if (!FindProperty() || FTarget.Info->ReadOnly()) return;
    const float t = NormalizedTime();
    FTarget.Set(double(FStartValue + (FStopValue - FStartValue) * t));
}

const TMetaClass& TColorAnimation::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TColorAnimation", &TCustomPropertyAnimation::StaticClass(),
                     [](TFmxObject* o) { return new TColorAnimation(o); });
        m.AddColor<TColorAnimation>("StartValue", &TColorAnimation::StartValue,
                                    &TColorAnimation::SetStartValue);
        m.AddColor<TColorAnimation>("StopValue", &TColorAnimation::StopValue, &TColorAnimation::SetStopValue);
        m.AddBool<TColorAnimation>("StartFromCurrent", &TColorAnimation::StartFromCurrent,
                                   &TColorAnimation::SetStartFromCurrent);
        return m;
    }();
    return meta;
}

void TColorAnimation::FirstFrame() {
    // Color properties are read as integers and cast to TAlphaColor.
    if (FStartFromCurrent && FindProperty() && FTarget.Info->Kind == TPropKind::Color)
        FStartValue = TAlphaColor(ValueAsInt(FTarget.Get()));
}

void TColorAnimation::ProcessAnimation() {
    if (!FindProperty() || FTarget.Info->ReadOnly()) return;
    // The color is written back as an integer, as FirstFrame reads it.
    FTarget.Set(int64_t(InterpolateColor(FStartValue, FStopValue, NormalizedTime())));
}

} // namespace tk
