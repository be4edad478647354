/*
 * Declares the drawn primitives (rectangle, ellipse, path and text), plus a brush holder, a plain
 * layout and a shadow effect. Each class builds its published properties once, in a function-local
 * static metaclass. Brush, path and text-settings change callbacks lead to Repaint, and each Paint
 * draws into PaintingCanvas at the control's absolute opacity. Shapes inset their drawing rect by
 * half the stroke, and rectangles paint enabled shadow children beneath themselves.
 * TShape::PaintOverhang widens the repainted area to cover those shadows.
 */
#include "toolkit/FMX.Objects.h"

#include <cmath>
#include <numbers>

namespace tk {

namespace {

// Called before the owner's fill, so shadows end up beneath it; every enabled TShadowEffect child
// paints in child order, around the owner's LocalRect.
void PaintShadows(TControl& control, TCanvas& canvas) {
    for (TFmxObject* child : control.Children())
        if (auto* shadow = ClassCast<TShadowEffect>(child))
            if (shadow->Enabled())
                shadow->PaintShadow(canvas, control.LocalRect(), control.AbsoluteOpacity());
}

} // namespace

// ---------------------------------------------------------------- shapes

float TShape::PaintOverhang() const {
    // Each enabled shadow needs its reach plus one pixel; e.g. distance 3 and softness 0.5 give 5
    // rings, so reach is 8 and the overhang at least 9.
    float reach = TControl::PaintOverhang();
    // Asked at every repaint of a style part, whose children are mostly animations.
    for (TFmxObject* child : Children())
        if (auto* shadow = ClassCast<TShadowEffect>(child); shadow && shadow->Enabled())
            reach = std::max(reach, shadow->Reach() + 1);
    return reach;
}

const TMetaClass& TShape::StaticClass() {
    // Unlike the concrete shapes below, no factory is passed here; the metaclass only lists Fill
    // and Stroke for its descendants.
    static const TMetaClass meta = [] {
        TMetaClass m("TShape", &TControl::StaticClass());
        m.AddObject<TShape, TBrush>("Fill", &TShape::Fill);
        m.AddObject<TShape, TStrokeBrush>("Stroke", &TShape::Stroke);
        return m;
    }();
    return meta;
}

TShape::TShape(TFmxObject* owner)
    : TControl(owner), FFill(std::make_unique<TBrush>(TBrushKind::Solid, TAlphaColors::White)),
      FStroke(std::make_unique<TStrokeBrush>(TBrushKind::Solid, TAlphaColors::Black)) {
    // Any change to the fill or stroke brush, made through the property or by a style, repaints
    // the shape.
    FFill->OnChanged = [this] { Repaint(); };
    FStroke->OnChanged = [this] { Repaint(); };
    // A virtual call inside a constructor resolves to TShape's own GetDefaultSize or its base's,
    // never to a subclass override.
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

// Keeps a stroke centred on the outline inside LocalRect: a 100x50 control with a 2-pixel stroke
// gives a 98x48 rect inset by 1; with no stroke the whole rect is used.
TRectF TShape::ShapeRect() const {
    TRectF r = LocalRect();
    if (FStroke->Kind() != TBrushKind::None) {
        const float half = FStroke->Thickness() / 2;
        r.Inflate(-half, -half);
    }
    return r;
}

const TMetaClass& TRectangle::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TRectangle", &TShape::StaticClass(), [](TFmxObject* o) { return new TRectangle(o); });
        m.AddFloat<TRectangle>("XRadius", &TRectangle::XRadius, &TRectangle::SetXRadius);
        m.AddFloat<TRectangle>("YRadius", &TRectangle::YRadius, &TRectangle::SetYRadius);
        m.AddSet<TRectangle, TCorners>("Corners", &TRectangle::Corners, &TRectangle::SetCorners,
                                       {"TopLeft", "TopRight", "BottomLeft", "BottomRight"});
        m.AddEnum<TRectangle, TCornerType>("CornerType", &TRectangle::CornerType, &TRectangle::SetCornerType,
                                           {"Round", "Bevel", "InnerRound", "InnerLine"});
        m.AddSet<TRectangle, TSides>("Sides", &TRectangle::Sides, &TRectangle::SetSides,
                                     {"Top", "Left", "Bottom", "Right"});
        return m;
    }();
    return meta;
}

void TRectangle::SetXRadius(float v) {
    FXRadius = v;
    Repaint();
}
void TRectangle::SetYRadius(float v) {
    FYRadius = v;
    Repaint();
}
void TRectangle::SetCorners(TCorners c) {
    FCorners = c;
    Repaint();
}
void TRectangle::SetCornerType(TCornerType t) {
    FCornerType = t;
    Repaint();
}
void TRectangle::SetSides(TSides s) {
    FSides = s;
    Repaint();
}

void TRectangle::Paint() {
    TCanvas& canvas = *PaintingCanvas();
    PaintShadows(*this, canvas);
    const TRectF r = ShapeRect();
    const float opacity = AbsoluteOpacity();
    canvas.FillPath(TCanvas::RoundRectPath(r, FXRadius, FYRadius, FCorners, FCornerType), opacity, *Fill());
    // With all sides set, the full rounded outline is stroked as one path; the fill above always
    // covers the whole rounded shape, whatever Sides holds.
    if (FSides == AllSides) {
        canvas.DrawPath(TCanvas::RoundRectPath(r, FXRadius, FYRadius, FCorners, FCornerType), opacity,
                        *Stroke());
        return;
    }
    // DrawRectSides strokes with the canvas's own stroke, so the shape's stroke brush is copied
    // into it first.
    canvas.Stroke().Assign(Stroke());
    canvas.DrawRectSides(r, FXRadius, FYRadius, FCorners, opacity, FSides, FCornerType);
}

const TMetaClass& TEllipse::StaticClass() {
    static const TMetaClass meta("TEllipse", &TShape::StaticClass(),
                                 [](TFmxObject* o) { return new TEllipse(o); });
    return meta;
}

void TEllipse::Paint() {
    TCanvas& canvas = *PaintingCanvas();
    TPathData path;
    // The ellipse is inscribed in ShapeRect, so the stroke stays inside the control.
    path.AddEllipse(ShapeRect());
    canvas.FillPath(path, AbsoluteOpacity(), *Fill());
    canvas.DrawPath(path, AbsoluteOpacity(), *Stroke());
}

const TMetaClass& TPath::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TPath", &TShape::StaticClass(), [](TFmxObject* o) { return new TPath(o); });
        m.AddObject<TPath, TPathData>("Data", &TPath::Data);
        m.AddEnum<TPath, TPathWrapMode>("WrapMode", &TPath::WrapMode, &TPath::SetWrapMode,
                                        {"Original", "Fit", "Stretch", "Tile"});
        return m;
    }();
    return meta;
}

TPath::TPath(TFmxObject* owner) : TShape(owner), FData(std::make_unique<TPathData>()) {
    FData->OnChanged = [this] { Repaint(); };
}

void TPath::SetWrapMode(TPathWrapMode m) {
    FWrapMode = m;
    Repaint();
}

void TPath::Paint() {
    // An empty path paints nothing at all, neither fill nor stroke.
    if (FData->IsEmpty()) return;
    TPathData path;
    // Works on a copy, so fitting never changes the stored Data.
    path.Assign(FData.get());
    const TRectF area = ShapeRect();
    const TRectF b = path.GetBounds();
    if (FWrapMode == TPathWrapMode::Stretch) {
        // Stretch scales each axis separately, so the path's aspect ratio is lost.
        path.FitToRect(area);
    } else if (FWrapMode == TPathWrapMode::Fit && b.Width() > 0 && b.Height() > 0) {
        // Fit scales both axes by the smaller ratio and centres the result: an area of 100x50 and
        // bounds of 20x20 give k = 2.5 and a 50x50 rect centred in the area. Paths with zero width
        // or height, and the other modes, keep their stored coordinates.
        const float k = std::min(area.Width() / b.Width(), area.Height() / b.Height());
        const TRectF fitted = TRectF(0, 0, b.Width() * k, b.Height() * k).CenterAt(area);
        path.FitToRect(fitted);
    }
    TCanvas& canvas = *PaintingCanvas();
    canvas.FillPath(path, AbsoluteOpacity(), *Fill());
    canvas.DrawPath(path, AbsoluteOpacity(), *Stroke());
}

// ---------------------------------------------------------------- text

const TMetaClass& TText::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TText", &TControl::StaticClass(), [](TFmxObject* o) { return new TText(o); });
        m.AddString<TText>("Text", &TText::Text, &TText::SetText);
        m.AddObject<TText, TTextSettings>("TextSettings", &TText::TextSettings);
        m.AddBool<TText>("AutoSize", &TText::AutoSize, &TText::SetAutoSize);
        return m;
    }();
    return meta;
}

TText::TText(TFmxObject* owner) : TControl(owner), FTextSettings(std::make_unique<TTextSettings>()) {
    // Text is centred horizontally by default, and a settings change refits the size before
    // repainting.
    FTextSettings->SetHorzAlign(TTextAlign::Center);
    FTextSettings->OnChanged = [this] {
        FitSize();
        Repaint();
    };
    // Hit testing is off, so clicks pass through the text to whatever lies below it.
    SetHitTest(false);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

void TText::SetText(const std::string& text) {
    // Setting the same text again skips both the refit and the repaint.
    if (text == FText) return;
    FText = text;
    FitSize();
    Repaint();
}

void TText::SetAutoSize(bool v) {
    FAutoSize = v;
    FitSize();
}

void TText::FitSize() {
    // Nothing is resized unless AutoSize is on or while the control is loading.
    if (!FAutoSize || IsLoading()) return;
    // With word wrap the current width limits the lines and only the height follows the text;
    // without it the width is unbounded and both sizes come from the measurement.
    const float maxWidth = FTextSettings->WordWrap() ? Width() : 1e6f;
    const TRectF r =
        MeasureText(FText, *FTextSettings->Font(), TRectF(0, 0, maxWidth, 1e6f), FTextSettings->WordWrap());
    // Position stays put; only the width and height change.
    SetBounds(Position()->X(), Position()->Y(), FTextSettings->WordWrap() ? Width() : r.Width(), r.Height());
}

void TText::Paint() {
    TCanvas& canvas = *PaintingCanvas();
    canvas.Font().Assign(FTextSettings->Font());
    // The text is drawn with a solid brush in FontColor, replacing any brush left on the canvas.
    canvas.Fill().SetKind(TBrushKind::Solid);
    canvas.Fill().SetColor(FTextSettings->FontColor());
    canvas.FillText(LocalRect(), FText, FTextSettings->WordWrap(), AbsoluteOpacity(),
                    FTextSettings->HorzAlign(), FTextSettings->VertAlign(), FTextSettings->Trimming());
}

// ---------------------------------------------------------------- brush object, layout, shadow

const TMetaClass& TBrushObject::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TBrushObject", &TFmxObject::StaticClass(),
                     [](TFmxObject* o) { return new TBrushObject(o); });
        m.AddObject<TBrushObject, TBrush>("Brush", &TBrushObject::Brush);
        return m;
    }();
    return meta;
}

// The brush starts solid white and has no change callback here.
TBrushObject::TBrushObject(TFmxObject* owner)
    : TFmxObject(owner), FBrush(std::make_unique<TBrush>(TBrushKind::Solid, TAlphaColors::White)) {}

const TMetaClass& TLayout::StaticClass() {
    static const TMetaClass meta("TLayout", &TControl::StaticClass(),
                                 [](TFmxObject* o) { return new TLayout(o); });
    return meta;
}

TLayout::TLayout(TFmxObject* owner) : TControl(owner) {
    // A layout takes no mouse input of its own and starts at its default size.
    SetHitTest(false);
    const TSizeF s = GetDefaultSize();
    SetBounds(0, 0, s.cx, s.cy);
}

const TMetaClass& TShadowEffect::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TShadowEffect", &TFmxObject::StaticClass(),
                     [](TFmxObject* o) { return new TShadowEffect(o); });
        m.AddFloat<TShadowEffect>("Distance", &TShadowEffect::Distance, &TShadowEffect::SetDistance);
        m.AddFloat<TShadowEffect>("Direction", &TShadowEffect::Direction, &TShadowEffect::SetDirection);
        m.AddFloat<TShadowEffect>("Softness", &TShadowEffect::Softness, &TShadowEffect::SetSoftness);
        m.AddFloat<TShadowEffect>("Opacity", &TShadowEffect::Opacity, &TShadowEffect::SetOpacity);
        m.AddColor<TShadowEffect>("ShadowColor", &TShadowEffect::ShadowColor, &TShadowEffect::SetShadowColor);
        m.AddBool<TShadowEffect>("Enabled", &TShadowEffect::Enabled, &TShadowEffect::SetEnabled);
        return m;
    }();
    return meta;
}

namespace {

// A few widening rings of falling opacity stand in for a blur.
int ShadowRings(float softness) {
    // Softness 0.25 gives lround(2.5) = 3 rings, while softness 0 or below still gives one ring.
    return std::max(1, int(std::lround(softness * 10)));
}

} // namespace

float TShadowEffect::Reach() const {
    // Direction does not matter here: the offset along either axis never exceeds |distance|, and
    // the widest ring adds its ring count.
    return std::abs(FDistance) + float(ShadowRings(FSoftness));
}

void TShadowEffect::PaintShadow(TCanvas& canvas, const TRectF& rect, float opacity) const {
    // Direction is in degrees; cos and sin split the distance into x and y offsets.
    const float radians = FDirection * std::numbers::pi_v<float> / 180;
    const float dx = std::cos(radians) * FDistance, dy = std::sin(radians) * FDistance;
    const int rings = ShadowRings(FSoftness);
    TBrush brush(TBrushKind::Solid, FShadowColor);
    // Rings go from widest to narrowest, each inflated by i with corner radius i. As they overlap,
    // the alpha builds up toward the rect: with 3 rings each adds opacity*FOpacity/4, and the rect
    // itself is covered three times.
    for (int i = rings; i >= 1; --i) {
        TRectF r = rect;
        r.Offset(dx, dy);
        r.Inflate(float(i), float(i));
        canvas.FillPath(TCanvas::RoundRectPath(r, float(i), float(i), AllCorners, TCornerType::Round),
                        opacity * FOpacity / float(rings + 1), brush);
    }
}

} // namespace tk
