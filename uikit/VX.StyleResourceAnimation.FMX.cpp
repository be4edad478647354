/*
 * Animates a property of the parent element between two style resources, as a colour, a gradient
 * or a picture. PrepareType resolves the property and picks the kind from the property's kind and
 * the ends' brush kinds. UpdateValues then reads both ends into the start and stop fields. After
 * that, either ApplyAction sets one end at once or ProcessAnimation draws each frame between the
 * ends. ClearValues drops the resolved target and the buffers after a default action, an idle
 * update action, Stop and finish, so each later use reads the resources afresh. The end applied
 * last is kept so that scale and interface-colour messages can apply it again.
 */
#include "uikit/VX.StyleResourceAnimation.FMX.h"

#include "graphics/VX.Graphics.h"
#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Messages.h"
#include "uikit/VX.Forms.FMX.h"
#include "uikit/VX.Messages.FMX.h"
#include "uikit/VX.WindowUtils.FMX.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace vx {

using namespace tk;

namespace {

// Gradients are rendered this small and stretched by the brush.
constexpr int MaxGradientBitmapSide = 50;

TBrush* AsBrush(TPersistent* object) {
    return dynamic_cast<TBrush*>(object);
}

// Properties of these kinds take the colour as an integer in SetTargetColor and are read back as
// one in CopyCurrentIntoEnd.
bool IsOrdinal(TPropKind kind) {
    return kind == TPropKind::Color || kind == TPropKind::Int || kind == TPropKind::Enum;
}

std::unique_ptr<TvxBitmap> MakeGuiBitmap() {
    return TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
}

// The rectangle of a picture of the given size, centred on a bitmap of the given size and scale.
TRectF CentredRect(const TBitmap& picture, const TBitmap& on) {
    // A missing or non-positive scale counts as 1. Example: a 40 x 40 picture on a 60 x 60 bitmap
    // at scale 2 gives w = 20 and left = (30 - 20) / 2 = 5, so the rectangle is (5, 5, 25, 25).
    const float scale = on.BitmapScale() > 0 ? on.BitmapScale() : 1.0f;
    const float w = float(picture.Width()) / scale, h = float(picture.Height()) / scale;
    const float left = (float(on.Width()) / scale - w) / 2, top = (float(on.Height()) / scale - h) / 2;
    return TRectF(left, top, left + w, top + h);
}

// Pixels for a length at a scale: 0 for sizes that are no length, at most the largest bitmap side.
int PixelSide(float length, float scale) {
    // Example: 24.4 at scale 1.5 is 36.6 and rounds to 37. NaN, infinity, zero and negative
    // lengths give 0, and anything above the codec's largest side is cut to it.
    const float pixels = length * scale;
    if (!std::isfinite(pixels) || pixels <= 0) return 0;
    return int(std::lround(std::min(pixels, float(TBitmapCodecManager::MaxBitmapSize))));
}

} // namespace

// Blending fades the picture underneath linearly. Example without blending, not inverse, t = 0.95:
// First = 10 * 0.05 = 0.5 and Second = 0.95. Inverse at t = 0.05: First = 0.5 and Second = 0.95.
TvxFadeOpacities BitmapFadeOpacities(float t, bool inverse, bool blend) {
    // Without blending the picture underneath stays opaque until the last tenth of the run.
    if (inverse) return {blend ? t : (t > 0.1f ? 1.0f : 10 * t), 1 - t};
    return {blend ? 1 - t : (t < 0.9f ? 1.0f : 10 * (1 - t)), t};
}

void RenderGradient(const TGradient& gradient, TBitmap& bitmap, const TRectF& rect) {
    if (gradient.Points.empty()) {
        bitmap.SetSize(0, 0);
        return;
    }
    // Rounds each side, treats a non-finite length as 0 and clamps to 0..50. Example: a 120 x 30
    // rectangle gives a 50 x 30 bitmap.
    const auto side = [](float length) {
        return std::clamp(int(std::lround(std::isfinite(length) ? length : 0)), 0, MaxGradientBitmapSide);
    };
    bitmap.SetSize(side(rect.Width()), side(rect.Height()));
    if (bitmap.IsEmpty()) return;
    TCanvas& canvas = bitmap.Canvas();
    // When the scene cannot begin, the bitmap keeps its new size but is left unpainted.
    if (!canvas.BeginScene()) return;
    canvas.Fill().SetKind(TBrushKind::Gradient);
    canvas.Fill().Gradient()->Assign(&gradient);
    canvas.FillRect(bitmap.BoundsF(), 1);
    canvas.EndScene();
}

// ---------------------------------------------------------------- TvxStyleResourceAnimation

const TMetaClass& TvxStyleResourceAnimation::StaticClass() {
    // Built once on first use. StartValue and StopValue are published without setters, so loading
    // fills the owned resources instead of replacing them.
    static const TMetaClass meta = [] {
        using A = TvxStyleResourceAnimation;
        TMetaClass m("TvxStyleResourceAnimation", &TCustomPropertyAnimation::StaticClass(),
                     [](TFmxObject* o) { return new TvxStyleResourceAnimation(o); });
        m.AddBool<A>("Blend", &A::Blend, &A::SetBlend);
        m.AddBool<A>("DefaultStyle", &A::DefaultStyle, &A::SetDefaultStyle);
        m.AddBool<A>("StartFromCurrent", &A::StartFromCurrent, &A::SetStartFromCurrent);
        m.AddObject<A, TvxStyleResource>("StartValue", &A::StartValue);
        m.AddObject<A, TvxStyleResource>("StopValue", &A::StopValue);
        return m;
    }();
    return meta;
}

// Either end changing empties FTarget. PrepareType then no longer returns early, so it clears the
// buffers and resolves the type again.
TvxStyleResourceAnimation::TvxStyleResourceAnimation(TFmxObject* owner)
    : TCustomPropertyAnimation(owner), FStartValue(std::make_unique<TvxStyleResource>()),
      FStopValue(std::make_unique<TvxStyleResource>()) {
    SetDuration(0.2f);
    FStartValue->OnChanged = [this](TPersistent*) { FTarget = {}; };
    FStopValue->OnChanged = [this](TPersistent*) { FTarget = {}; };
    TMessageManager& manager = TMessageManager::DefaultManager();
    manager.Subscribe<TvxScaleChangedMessage>(
        FScaleChanged, [this](const void*, TvxScaleChangedMessage&) { DoUpdateAction(); });
    manager.Subscribe<TvxInterfaceColorChangedMessage>(
        FColorChanged, [this](const void*, TvxInterfaceColorChangedMessage&) { DoUpdateAction(); });
}

// SetDestroying comes first so a late DoUpdateAction returns at once. The callbacks are cleared
// because the two resources are destroyed after this body and must not call back into this object.
TvxStyleResourceAnimation::~TvxStyleResourceAnimation() {
    SetDestroying();
    FScaleChanged.Unsubscribe();
    FColorChanged.Unsubscribe();
    ClearValues();
    FStartValue->OnChanged = nullptr;
    FStopValue->OnChanged = nullptr;
}

// ---------------------------------------------------------------- the target and its ends

tk::TBrushKind TvxStyleResourceAnimation::BrushKindOfEnds() const {
    // An end without a brush or with a None brush takes the other end's kind, and two different
    // non-None kinds give None. Example: Solid at the start and Gradient at the stop give None,
    // which TypeOfTarget treats as a colour. None at the start and Bitmap at the stop give Bitmap.
    TBrush* start = FStartValue->Brush();
    TBrush* stop = FStopValue->Brush();
    TBrushKind kind = start ? start->Kind() : TBrushKind::None;
    if (stop) {
        if (kind == TBrushKind::None)
            kind = stop->Kind();
        else if (stop->Kind() != kind && stop->Kind() != TBrushKind::None)
            kind = TBrushKind::None;
    }
    return kind;
}

// Needs a resolved FTarget, because Info is dereferenced; PrepareType calls it only after
// FindProperty succeeds. Brush kinds outside the four listed give None, and so does an object that
// is neither a brush, a gradient nor a bitmap.
TvxAniType TvxStyleResourceAnimation::TypeOfTarget() const {
    if (IsOrdinal(FTarget.Info->Kind)) return TvxAniType::Color;
    if (FTarget.Info->Kind != TPropKind::Object) return TvxAniType::None;
    TPersistent* object = TargetObject();
    if (AsBrush(object)) {
        switch (BrushKindOfEnds()) {
        case TBrushKind::None:
        case TBrushKind::Solid:
            return TvxAniType::Color;
        case TBrushKind::Gradient:
            return TvxAniType::Gradient;
        case TBrushKind::Bitmap:
            return TvxAniType::Bitmap;
        default:
            return TvxAniType::None;
        }
    }
    if (dynamic_cast<TGradient*>(object)) return TvxAniType::Gradient;
    if (dynamic_cast<TBitmap*>(object)) return TvxAniType::Bitmap;
    return TvxAniType::None;
}

tk::TPersistent* TvxStyleResourceAnimation::TargetObject() const {
    if (!FTarget || FTarget.Info->Kind != TPropKind::Object) return nullptr;
    return ValueAsObject(FTarget.Get());
}

// Returns early while a target and a type are still held. Otherwise it wipes everything and
// resolves again. Colour needs no buffers; gradients are also drawn through the two bitmaps, so
// both gradient and bitmap types get them. On failure FTarget stays empty.
bool TvxStyleResourceAnimation::PrepareType() {
    if (FTarget && FType != TvxAniType::None) return true;
    ClearValues();
    if (!FindProperty()) return false;
    FType = TypeOfTarget();
    if (FType == TvxAniType::None) {
        FTarget = {};
        return false;
    }
    if (FType == TvxAniType::Gradient) {
        FStartGradient = std::make_unique<TGradient>();
        FStopGradient = std::make_unique<TGradient>();
    }
    if (FType == TvxAniType::Gradient || FType == TvxAniType::Bitmap) {
        FStartBitmap = MakeGuiBitmap();
        FStopBitmap = MakeGuiBitmap();
    }
    return true;
}

// The resolved property again after something made it forget (a resource change): the type and
// the values read stay.
bool TvxStyleResourceAnimation::TargetReady() {
    return FType != TvxAniType::None && FindProperty();
}

// FStartColor and FStopColor are not reset; UpdateValues or CopyCurrentIntoEnd overwrite them
// before use.
void TvxStyleResourceAnimation::ClearValues() {
    FTarget = {};
    FType = TvxAniType::None;
    FStartGradient.reset();
    FStopGradient.reset();
    FStartBitmap.reset();
    FStopBitmap.reset();
    FStartBitmapCache.Clear();
    FStopBitmapCache.Clear();
}

// Any designator other than adSrc, adNone included, picks the stop resource. EndBitmapCache below
// follows the same rule.
TvxStyleResource& TvxStyleResourceAnimation::EndResource(TvxAnimationDesignator end) const {
    return end == adSrc ? *FStartValue : *FStopValue;
}

TvxPictureCache& TvxStyleResourceAnimation::EndBitmapCache(TvxAnimationDesignator end) {
    return end == adSrc ? FStartBitmapCache : FStopBitmapCache;
}

// Needs the buffers PrepareType made for FType. An end without a brush keeps its previous colour
// or gradient. A brush of another kind gives colour 0 or a gradient without points, which
// RenderGradient turns into a 0 x 0 bitmap.
void TvxStyleResourceAnimation::UpdateValues() {
    for (const TvxAnimationDesignator end : {adSrc, adDst}) {
        TBrush* brush = EndResource(end).Brush();
        switch (FType) {
        case TvxAniType::Color:
            if (brush)
                (end == adSrc ? FStartColor : FStopColor) =
                    brush->Kind() == TBrushKind::Solid ? brush->Color() : 0;
            break;
        case TvxAniType::Gradient:
            if (brush) {
                TGradient& gradient = end == adSrc ? *FStartGradient : *FStopGradient;
                if (brush->Kind() == TBrushKind::Gradient)
                    gradient.Assign(brush->Gradient());
                else
                    gradient.Points.clear();
            }
            break;
        case TvxAniType::Bitmap: {
            TvxBitmap& bitmap = end == adSrc ? *FStartBitmap : *FStopBitmap;
            if (const TBitmap* picture = RenderPicture(end))
                bitmap.Assign(picture);
            else
                bitmap.SetSize(0, 0);
            break;
        }
        case TvxAniType::None:
            break;
        }
    }
}

// Without a parent that reports a container size, the rectangle stays empty and the scale stays 1.
// The scale comes from the control's scene when it has one, else from the form.
void TvxStyleResourceAnimation::GetTargetRect(TRectF& rect, float& scale) const {
    rect = TRectF();
    scale = 1.0f;
    const auto* room = dynamic_cast<const IContainerSize*>(Parent());
    if (!room) return;
    const TSizeF size = room->GetContainerSize();
    rect = TRectF(0, 0, size.cx, size.cy);
    const auto* control = dynamic_cast<const TControl*>(Parent());
    if (IScene* scene = control ? control->Scene() : nullptr)
        scale = scene->GetSceneScale();
    else
        scale = GetFormScale(Parent());
}

bool TvxStyleResourceAnimation::PictureStretches() const {
    // A glyph fits its picture only when its own helper says so; any other element always does.
    const TMetaClass* glyph = FindFmxClass("TvxGlyph");
    if (!glyph || !Parent() || !Parent()->InheritsFrom(*glyph)) return true;
    const TValue scaleSize = GetPropertyValue(Parent(), "PictureHelper.ScaleSize");
    return !std::holds_alternative<bool>(scaleSize) || std::get<bool>(scaleSize);
}

// The picture helper comes first. With no room known, its own size stands in for the rectangle.
// Example: a placed size of 32 x 32 at scale 2 asks the end's cache for a 64 x 64 bitmap. The
// end's brush bitmap is used only when the helper is missing, invalid or yields no bitmap.
const tk::TBitmap* TvxStyleResourceAnimation::RenderPicture(TvxAnimationDesignator end) {
    TvxStyleResource& resource = EndResource(end);
    TvxPictureHelper* picture = resource.PictureHelper();
    if (picture && picture->Valid()) {
        TRectF rect;
        float scale;
        GetTargetRect(rect, scale);
        if (rect.IsEmpty()) rect = TRectF(0, 0, float(picture->Width()), float(picture->Height()));
        const TRectF placed =
            TvxPictureHelperBS::GetBitmapRect(rect, PictureStretches(), picture->Width(), picture->Height());
        if (TvxBitmap* bitmap = picture->GetCachedBitmap(
                EndBitmapCache(end), PixelSide(placed.Width(), scale), PixelSide(placed.Height(), scale)))
            return bitmap;
    }
    TBrush* brush = resource.Brush();
    if (brush && !brush->Bitmap()->Bitmap()->IsEmpty()) return brush->Bitmap()->Bitmap();
    return nullptr;
}

// ---------------------------------------------------------------- applying one end

bool TvxStyleResourceAnimation::ApplyAction(TvxAnimationDesignator end) {
    // Only a successful apply is recorded as the last action; callers try the other end when this
    // returns false.
    bool applied = false;
    switch (FType) {
    case TvxAniType::Color:
        applied = ApplyColor(end);
        break;
    case TvxAniType::Gradient:
        applied = ApplyGradient(end);
        break;
    case TvxAniType::Bitmap:
        applied = ApplyBitmap(RenderPicture(end));
        break;
    case TvxAniType::None:
        break;
    }
    if (applied) SetLastAction(end);
    return applied;
}

// A brush of kind None gives colour 0. Any other kind gives its Color(), including gradient and
// bitmap brushes.
bool TvxStyleResourceAnimation::ApplyColor(TvxAnimationDesignator end) {
    TBrush* brush = EndResource(end).Brush();
    if (!brush || !FTarget) return false;
    const TAlphaColor color = brush->Kind() == TBrushKind::None ? 0 : brush->Color();
    if (!AsBrush(TargetObject()) && !IsOrdinal(FTarget.Info->Kind)) return false;
    SetTargetColor(color);
    return true;
}

// A brush target is forced to a solid brush. A read-only ordinal property is silently left as it
// is.
void TvxStyleResourceAnimation::SetTargetColor(TAlphaColor color) {
    if (TBrush* brush = AsBrush(TargetObject())) {
        brush->SetKind(TBrushKind::Solid);
        brush->SetColor(color);
    } else if (IsOrdinal(FTarget.Info->Kind) && !FTarget.Info->ReadOnly()) {
        FTarget.Set(int64_t(color));
    }
}

// Needs a non-empty room and a brush on the chosen end. The end's gradient is drawn into
// FStopBitmap at no more than 50 px a side and then copied to the target.
bool TvxStyleResourceAnimation::ApplyGradient(TvxAnimationDesignator end) {
    TRectF rect;
    float scale;
    GetTargetRect(rect, scale);
    if (rect.IsEmpty() || !FTarget || !EndResource(end).Brush()) return false;
    RenderGradient(end == adSrc ? *FStartGradient : *FStopGradient, *FStopBitmap, rect);
    return ApplyBitmap(FStopBitmap.get());
}

// Any target object that is neither a brush nor a bitmap gives nullptr, and the apply fails. A
// gradient is stretched over the whole brush.
tk::TBitmap* TvxStyleResourceAnimation::BitmapDestination() {
    TPersistent* object = TargetObject();
    if (TBrush* brush = AsBrush(object)) {
        brush->SetKind(TBrushKind::Bitmap);
        if (FType == TvxAniType::Gradient) brush->Bitmap()->SetWrapMode(TWrapMode::TileStretch);
        return brush->Bitmap()->Bitmap();
    }
    return dynamic_cast<TBitmap*>(object);
}

bool TvxStyleResourceAnimation::ApplyBitmap(const TBitmap* bitmap) {
    if (!bitmap || !FTarget) return false;
    TBitmap* destination = BitmapDestination();
    if (!destination) return false;
    destination->Assign(bitmap);
    return true;
}

// Only one animation among those under the same parent with the same owner keeps a last action, so
// a scale or colour change re-applies only the latest one. adNone, or no parent, clears nothing
// else.
void TvxStyleResourceAnimation::SetLastAction(TvxAnimationDesignator action) {
    FLastAction = action;
    if (action == adNone || !Parent()) return;
    for (TFmxObject* sibling : Parent()->Children())
        if (auto* other = ClassCast<TvxStyleResourceAnimation>(sibling);
            other && other != this && other->Owner() == Owner())
            other->FLastAction = adNone;
}

// ---------------------------------------------------------------- default and update actions

void TvxStyleResourceAnimation::DoDefaultAction() {
    // FLoaded is set even when DefaultStyle is off, which lets DoUpdateAction work once an end has
    // been applied. The values are cleared afterwards so later runs read the resources again.
    if (IsDestroying() || !Root() || !Parent()) return;
    FLoaded = true;
    if (FDefaultStyle && PrepareType()) {
        UpdateValues();
        if (!ApplyAction(adSrc)) ApplyAction(adDst);
    }
    ClearValues();
}

// Does nothing before loading or before any end was applied. When idle it applies the last end
// again, falling back to another designator. Example: adDst (2) falls back to (2 + 1) % 2 = 1,
// which is adSrc.
void TvxStyleResourceAnimation::DoUpdateAction() {
    if (IsDestroying() || !FLoaded || FLastAction == adNone) return;
    if (Running()) {
        // A run in progress takes the new ends and goes on to them.
        if (PrepareType()) UpdateValues();
        return;
    }
    if (PrepareType()) {
        UpdateValues();
        const TvxAnimationDesignator last = FLastAction;
        if (!ApplyAction(last)) ApplyAction(TvxAnimationDesignator((int(last) + 1) % 2));
    }
    ClearValues();
}

// Joining a form applies the default end.
void TvxStyleResourceAnimation::RootChanged(TFmxObject* root) {
    TCustomPropertyAnimation::RootChanged(root);
    if (root) DoDefaultAction();
}

// Drops the resolved target so PrepareType resolves it again for the new parent.
void TvxStyleResourceAnimation::ParentChanged() {
    TCustomPropertyAnimation::ParentChanged();
    ClearValues();
}

// ---------------------------------------------------------------- running

void TvxStyleResourceAnimation::Start() {
    // Stopping a run ends with ClearValues, so it must come before the ends are read.
    if (Running()) Stop();
    // The ends are read before the base run starts, so the first frame already has both values.
    if (PrepareType()) UpdateValues();
    TCustomPropertyAnimation::Start();
}

// After ClearValues, TargetReady fails, so frames that arrive late draw nothing.
void TvxStyleResourceAnimation::Stop() {
    TCustomPropertyAnimation::Stop();
    ClearValues();
}

void TvxStyleResourceAnimation::DoFinish() {
    TCustomPropertyAnimation::DoFinish();
    ClearValues();
}

// With StartFromCurrent, the end the run starts from (the stop end when inverse) takes what the
// target shows now, so the run starts without a jump.
void TvxStyleResourceAnimation::FirstFrame() {
    if (FStartFromCurrent && TargetReady()) CopyCurrentIntoEnd(Inverse());
}

// A target that does not fit the type leaves that end unchanged.
void TvxStyleResourceAnimation::CopyCurrentIntoEnd(bool intoStop) {
    TPersistent* object = TargetObject();
    TBrush* brush = AsBrush(object);
    switch (FType) {
    case TvxAniType::Color:
        if (brush)
            (intoStop ? FStopColor : FStartColor) = brush->Color();
        else if (IsOrdinal(FTarget.Info->Kind))
            (intoStop ? FStopColor : FStartColor) = TAlphaColor(ValueAsInt(FTarget.Get()));
        break;
    case TvxAniType::Gradient: {
        const TGradient* current = brush ? brush->Gradient() : dynamic_cast<TGradient*>(object);
        if (current) (intoStop ? FStopGradient : FStartGradient)->Assign(current);
        break;
    }
    case TvxAniType::Bitmap: {
        const TBitmap* current = brush ? brush->Bitmap()->Bitmap() : dynamic_cast<TBitmap*>(object);
        if (current) (intoStop ? FStopBitmap : FStartBitmap)->Assign(current);
        break;
    }
    case TvxAniType::None:
        break;
    }
}

// Each frame draws by type and then records the end being approached (adSrc when inverse) as the
// last action.
void TvxStyleResourceAnimation::ProcessAnimation() {
    if (!TargetReady()) return;
    const float t = NormalizedTime();
    switch (FType) {
    case TvxAniType::Color:
        ProcessColor(t);
        break;
    case TvxAniType::Gradient:
        ProcessGradient();
        break;
    case TvxAniType::Bitmap:
        ProcessBitmap(t);
        break;
    case TvxAniType::None:
        return;
    }
    SetLastAction(Inverse() ? adSrc : adDst);
}

void TvxStyleResourceAnimation::ProcessColor(float t) {
    // The blend of the start end is one step short of it: the inverse run ends on the start exactly.
    SetTargetColor(t <= 0 ? FStartColor : BlendColors(FStopColor, FStartColor, t));
}

// Both gradients are drawn again each frame at the current room, then faded like pictures. An
// empty room draws nothing.
void TvxStyleResourceAnimation::ProcessGradient() {
    TRectF rect;
    float scale;
    GetTargetRect(rect, scale);
    if (rect.IsEmpty()) return;
    RenderGradient(*FStartGradient, *FStartBitmap, rect);
    RenderGradient(*FStopGradient, *FStopBitmap, rect);
    ProcessBitmap(NormalizedTime());
}

// The fade bitmap takes the larger width and the larger height, for example 40 x 20 and 30 x 30
// give 40 x 30. It is cleared, then each non-empty picture is drawn centred with its opacity. If
// the scene cannot begin, the unpainted bitmap is still copied.
void TvxStyleResourceAnimation::ProcessBitmap(float t) {
    const TBitmap& first = Inverse() ? *FStopBitmap : *FStartBitmap;
    const TBitmap& second = Inverse() ? *FStartBitmap : *FStopBitmap;
    const TvxFadeOpacities opacity = BitmapFadeOpacities(t, Inverse(), FBlend);
    TBitmap* destination = BitmapDestination();
    if (!destination) return;
    std::unique_ptr<TvxBitmap> fade = MakeGuiBitmap();
    fade->SetSize(std::max(first.Width(), second.Width()), std::max(first.Height(), second.Height()));
    if (!fade->IsEmpty() && fade->Canvas().BeginScene()) {
        TCanvas& canvas = fade->Canvas();
        canvas.Clear(0);
        for (const auto& [source, alpha] :
             {std::pair{&first, opacity.First}, std::pair{&second, opacity.Second}})
            if (!source->IsEmpty())
                canvas.DrawBitmap(*source, source->BoundsF(), CentredRect(*source, *fade), alpha);
        canvas.EndScene();
    }
    destination->Assign(fade.get());
}

// Copies both ends, StartFromCurrent and the base timing settings. Blend and DefaultStyle keep
// dest's values. A destination of another class goes to the base class.
bool TvxStyleResourceAnimation::AssignTo(TPersistent* dest) const {
    auto* other = dynamic_cast<TvxStyleResourceAnimation*>(dest);
    if (!other) return TCustomPropertyAnimation::AssignTo(dest);
    other->FStartValue->Assign(FStartValue.get());
    other->FStopValue->Assign(FStopValue.get());
    other->FStartFromCurrent = FStartFromCurrent;
    other->SetPropertyName(PropertyName());
    other->SetAnimationType(AnimationType());
    other->SetAutoReverse(AutoReverse());
    other->SetDelay(Delay());
    other->SetDuration(Duration());
    other->SetInterpolation(Interpolation());
    other->SetInverse(Inverse());
    other->SetLoop(Loop());
    other->SetTrigger(Trigger());
    other->SetTriggerInverse(TriggerInverse());
    return true;
}

// Registers the class so that style books can create it by name.
void InitializeStyleResourceAnimation() {
    RegisterFmxClass(TvxStyleResourceAnimation::StaticClass());
}

void FinalizeStyleResourceAnimation() {
    UnregisterFmxClass(TvxStyleResourceAnimation::StaticClass());
}

} // namespace vx
