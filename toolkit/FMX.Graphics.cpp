/*
 * Implements the persistent paint settings: gradient, brush bitmap, brush, stroke brush, font and
 * text settings. Each one registers its published properties in a metaclass and runs its OnChanged
 * only when a setter alters a value. Owners subscribe to what they own: a gradient to its two
 * positions, a brush to its gradient and bitmap, text settings to their font. An edit inside a
 * child therefore reaches the owner's OnChanged. The Assign methods set the owner's handler aside
 * while they copy, so a copy gives one notification. Layouts deliver gradient points as a
 * collection of temporary items, which are sorted by offset when stored.
 */
#include "toolkit/FMX.Graphics.h"

#include "runtime/Utf.h"
#include "toolkit/FMX.Bounds.h"

namespace tk {

namespace {
// Names in the order of the enum values they stand for: TBrushKind and TTextAlign.
const std::vector<std::string> BrushKindNames = {"None", "Solid", "Gradient", "Bitmap", "Resource"};
const std::vector<std::string> TextAlignNames = {"Center", "Leading", "Trailing"};
} // namespace

// ---------------------------------------------------------------- gradient

namespace {

// One point of a gradient while a layout's collection is read.
class TGradientPointItem : public TPersistent {
  public:
    TK_CLASS(TGradientPointItem)
    TGradientPoint Point;
    // Accessor pairs so that the metaclass can read and write the wrapped point's colour and
    // offset.
    TAlphaColor Color() const { return Point.Color; }
    void SetColor(TAlphaColor c) { Point.Color = c; }
    float Offset() const { return Point.Offset; }
    void SetOffset(float v) { Point.Offset = v; }
};

const TMetaClass& TGradientPointItem::StaticClass() {
    static const TMetaClass meta = [] {
        // Registered under the name TGradientPoint, the name layouts use for these items.
        TMetaClass m("TGradientPoint", &TPersistent::StaticClass());
        m.AddColor<TGradientPointItem>("Color", &TGradientPointItem::Color, &TGradientPointItem::SetColor);
        m.AddFloat<TGradientPointItem>("Offset", &TGradientPointItem::Offset, &TGradientPointItem::SetOffset);
        return m;
    }();
    return meta;
}

TPropertyInfo GradientPointsProperty() {
    TPropertyInfo info;
    info.Name = "Points";
    info.Kind = TPropKind::Collection;
    // Reading gives an empty value; the points move between gradients through Copy, and from
    // layouts through SetItems.
    info.Get = [](const TPersistent&) { return TValue(); };
    info.NewItem = [] { return std::make_unique<TGradientPointItem>(); };
    info.SetItems = [](TPersistent& o, std::vector<std::unique_ptr<TPersistent>>& items) {
        auto& gradient = static_cast<TGradient&>(o);
        gradient.Points.clear();
        for (const auto& item : items)
            gradient.Points.push_back(static_cast<const TGradientPointItem&>(*item).Point);
        // Stable, so points with equal offsets keep their layout order, while InterpolateColor
        // gets the offset order it needs.
        std::stable_sort(
            gradient.Points.begin(), gradient.Points.end(),
            [](const TGradientPoint& a, const TGradientPoint& b) { return a.Offset < b.Offset; });
        // One notification after all items are stored.
        gradient.Change();
    };
    info.Copy = [](const TPersistent& from, TPersistent& to) {
        static_cast<TGradient&>(to).Points = static_cast<const TGradient&>(from).Points;
        static_cast<TGradient&>(to).Change();
    };
    return info;
}

} // namespace

const TMetaClass& TGradient::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TGradient", &TPersistent::StaticClass());
        m.AddEnum<TGradient, TGradientStyle>("Style", &TGradient::Style, &TGradient::SetStyle,
                                             {"Linear", "Radial"});
        m.AddObject<TGradient, TPosition>("StartPosition", &TGradient::StartPosition);
        m.AddObject<TGradient, TPosition>("StopPosition", &TGradient::StopPosition);
        m.Add(GradientPointsProperty());
        return m;
    }();
    return meta;
}

TGradient::TGradient()
    : FStartPosition(std::make_unique<TPosition>()), FStopPosition(std::make_unique<TPosition>()) {
    // The stop defaults to (0,1), the bottom-left corner in the gradient's relative coordinates.
    FStopPosition->SetPoint({0, 1});
    // The positions are owned by the gradient, so capturing this cannot outlive it; moving either
    // one notifies the gradient.
    FStartPosition->OnChange = [this] { Change(); };
    FStopPosition->OnChange = [this] { Change(); };
}

void TGradient::SetStyle(TGradientStyle s) {
    if (s == FStyle) return;
    FStyle = s;
    Change();
}

TAlphaColor TGradient::InterpolateColor(float offset) const {
    // No points: the colour value 0.
    if (Points.empty()) return 0;
    // Offsets at or before the first point clamp to its colour.
    if (offset <= Points.front().Offset) return Points.front().Color;
    for (size_t i = 1; i < Points.size(); ++i) {
        const TGradientPoint& a = Points[i - 1];
        const TGradientPoint& b = Points[i];
        if (offset <= b.Offset) {
            const float span = b.Offset - a.Offset;
            // Linear between neighbours: points at 0 and 1 with offset 0.25 give fraction 0.25.
            // Two points at the same offset give span 0 and fraction 1, the later point's colour.
            return tk::InterpolateColor(a.Color, b.Color, span > 0 ? (offset - a.Offset) / span : 1);
        }
    }
    // Offsets beyond the last point clamp to its colour.
    return Points.back().Color;
}

void TGradient::Assign(const TPersistent* source) {
    if (auto* g = AssignSourceCast<TGradient>(source)) {
        // Any notification that the position setters raise finds no handler, so listeners see a
        // single Change after every field is copied.
        auto handler = std::move(OnChanged);
        Points = g->Points;
        FStyle = g->FStyle;
        FStartPosition->SetPoint(g->FStartPosition->Point());
        FStopPosition->SetPoint(g->FStopPosition->Point());
        OnChanged = std::move(handler);
        Change();
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------- brushes

const TMetaClass& TBrushBitmap::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TBrushBitmap", &TPersistent::StaticClass());
        m.AddEnum<TBrushBitmap, TWrapMode>("WrapMode", &TBrushBitmap::WrapMode, &TBrushBitmap::SetWrapMode,
                                           {"Tile", "TileOriginal", "TileStretch"});
        m.AddObject<TBrushBitmap, TBitmap>("Bitmap", &TBrushBitmap::Bitmap);
        return m;
    }();
    return meta;
}

TBrushBitmap::TBrushBitmap() : FBitmap(std::make_unique<TBitmap>()) {
    // Bitmap edits are forwarded with the bitmap argument dropped, so a brush sees one kind of
    // change.
    FBitmap->OnChange = [this](TBitmap*) {
        if (OnChanged) OnChanged();
    };
}

// Defined here, since the header declares TBrushBitmap while TBitmap is still incomplete, and the
// unique_ptr needs a complete type to delete it.
TBrushBitmap::~TBrushBitmap() = default;

void TBrushBitmap::SetWrapMode(TWrapMode m) {
    if (m == FWrapMode) return;
    FWrapMode = m;
    if (OnChanged) OnChanged();
}

void TBrushBitmap::Assign(const TPersistent* source) {
    if (auto* b = AssignSourceCast<TBrushBitmap>(source)) {
        FWrapMode = b->FWrapMode;
        // No Change of its own; TBrush::Assign calls this with its handler set aside and follows
        // with one notification.
        FBitmap->Assign(b->FBitmap.get());
        return;
    }
    TPersistent::Assign(source);
}

const TMetaClass& TBrush::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TBrush", &TPersistent::StaticClass());
        m.AddEnum<TBrush, TBrushKind>("Kind", &TBrush::Kind, &TBrush::SetKind, BrushKindNames);
        m.AddColor<TBrush>("Color", &TBrush::Color, &TBrush::SetColor);
        m.AddObject<TBrush, TGradient>("Gradient", &TBrush::Gradient);
        m.AddObject<TBrush, TBrushBitmap>("Bitmap", &TBrush::Bitmap);
        return m;
    }();
    return meta;
}

TBrush::TBrush(TBrushKind kind, TAlphaColor color)
    : FKind(kind), FColor(color), FGradient(std::make_unique<TGradient>()),
      FBitmap(std::make_unique<TBrushBitmap>()) {
    // Gradient and bitmap edits go through the brush's Change to its OnChanged.
    FGradient->OnChanged = [this] { Change(); };
    FBitmap->OnChanged = [this] { Change(); };
}

void TBrush::Change() {
    if (OnChanged) OnChanged();
}

void TBrush::SetKind(TBrushKind k) {
    if (k == FKind) return;
    FKind = k;
    Change();
}

void TBrush::SetColor(TAlphaColor c) {
    if (c == FColor) return;
    FColor = c;
    Change();
}

void TBrush::Assign(const TPersistent* source) {
    if (auto* b = AssignSourceCast<TBrush>(source)) {
        // Set aside because the gradient and bitmap copies reach Change through the lambdas above;
        // listeners see one notification once kind, colour, gradient and bitmap are all copied.
        auto handler = std::move(OnChanged);
        FKind = b->FKind;
        FColor = b->FColor;
        FGradient->Assign(b->FGradient.get());
        FBitmap->Assign(b->FBitmap.get());
        OnChanged = std::move(handler);
        Change();
        return;
    }
    TPersistent::Assign(source);
}

bool TBrush::Equals(const TBrush& other) const {
    // Compares kind, colour and the gradient's points, style and positions.
    return FKind == other.FKind && FColor == other.FColor && *FGradient == *other.FGradient;
}

const TMetaClass& TStrokeBrush::StaticClass() {
    static const TMetaClass meta = [] {
        // The parent metaclass is TBrush's, so Kind, Color, Gradient and Bitmap are published for
        // strokes too.
        TMetaClass m("TStrokeBrush", &TBrush::StaticClass());
        m.AddFloat<TStrokeBrush>("Thickness", &TStrokeBrush::Thickness, &TStrokeBrush::SetThickness);
        m.AddEnum<TStrokeBrush, TStrokeCap>("Cap", &TStrokeBrush::Cap, &TStrokeBrush::SetCap,
                                            {"Flat", "Round"});
        m.AddEnum<TStrokeBrush, TStrokeJoin>("Join", &TStrokeBrush::Join, &TStrokeBrush::SetJoin,
                                             {"Miter", "Round", "Bevel"});
        m.AddEnum<TStrokeBrush, TStrokeDash>("Dash", &TStrokeBrush::Dash, &TStrokeBrush::SetDash,
                                             {"Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Custom"});
        return m;
    }();
    return meta;
}

TStrokeBrush::TStrokeBrush(TBrushKind kind, TAlphaColor color) : TBrush(kind, color) {}

void TStrokeBrush::SetThickness(float v) {
    if (v == FThickness) return;
    FThickness = v;
    Change();
}
void TStrokeBrush::SetCap(TStrokeCap v) {
    if (v == FCap) return;
    FCap = v;
    Change();
}
void TStrokeBrush::SetJoin(TStrokeJoin v) {
    if (v == FJoin) return;
    FJoin = v;
    Change();
}
void TStrokeBrush::SetDash(TStrokeDash v) {
    if (v == FDash) return;
    FDash = v;
    Change();
}

void TStrokeBrush::Assign(const TPersistent* source) {
    if (auto* s = AssignSourceCast<TStrokeBrush>(source)) {
        // Copied silently: TBrush::Assign below then copies the base fields and raises the one
        // Change. For a plain TBrush source only that call runs, and for anything else it falls
        // back to TPersistent::Assign.
        FThickness = s->FThickness;
        FCap = s->FCap;
        FJoin = s->FJoin;
        FDash = s->FDash;
        DashArray = s->DashArray;
    }
    TBrush::Assign(source);
}

// ---------------------------------------------------------------- fonts and text settings

const TMetaClass& TFont::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TFont", &TPersistent::StaticClass());
        m.AddString<TFont>("Family", &TFont::Family, &TFont::SetFamily);
        m.AddFloat<TFont>("Size", &TFont::Size, &TFont::SetSize);
        // Names in flag-bit order: fsBold is bit 1, fsStrikeOut bit 8.
        m.AddSet<TFont, TFontStyles>("Style", &TFont::Style, &TFont::SetStyle,
                                     {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
        return m;
    }();
    return meta;
}

void TFont::SetFamily(const std::string& f) {
    if (f == FFamily) return;
    FFamily = f;
    Change();
}
void TFont::SetSize(float s) {
    if (s == FSize) return;
    FSize = s;
    Change();
}
void TFont::SetStyle(TFontStyles s) {
    if (s == FStyle) return;
    FStyle = s;
    Change();
}

void TFont::Assign(const TPersistent* source) {
    if (auto* f = AssignSourceCast<TFont>(source)) {
        FFamily = f->FFamily;
        FSize = f->FSize;
        FStyle = f->FStyle;
        // One notification for all three fields.
        Change();
        return;
    }
    TPersistent::Assign(source);
}

const TMetaClass& TTextSettings::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TTextSettings", &TPersistent::StaticClass());
        m.AddObject<TTextSettings, TFont>("Font", &TTextSettings::Font);
        m.AddColor<TTextSettings>("FontColor", &TTextSettings::FontColor, &TTextSettings::SetFontColor);
        m.AddEnum<TTextSettings, TTextAlign>("HorzAlign", &TTextSettings::HorzAlign,
                                             &TTextSettings::SetHorzAlign, TextAlignNames);
        m.AddEnum<TTextSettings, TTextAlign>("VertAlign", &TTextSettings::VertAlign,
                                             &TTextSettings::SetVertAlign, TextAlignNames);
        m.AddBool<TTextSettings>("WordWrap", &TTextSettings::WordWrap, &TTextSettings::SetWordWrap);
        m.AddEnum<TTextSettings, TTextTrimming>("Trimming", &TTextSettings::Trimming,
                                                &TTextSettings::SetTrimming, {"None", "Character", "Word"});
        return m;
    }();
    return meta;
}

TTextSettings::TTextSettings() : FFont(std::make_unique<TFont>()) {
    // Font edits notify the settings that own the font.
    FFont->OnChanged = [this] { Change(); };
}

void TTextSettings::SetFontColor(TAlphaColor c) {
    if (c == FFontColor) return;
    FFontColor = c;
    Change();
}
void TTextSettings::SetHorzAlign(TTextAlign a) {
    if (a == FHorzAlign) return;
    FHorzAlign = a;
    Change();
}
void TTextSettings::SetVertAlign(TTextAlign a) {
    if (a == FVertAlign) return;
    FVertAlign = a;
    Change();
}
void TTextSettings::SetWordWrap(bool w) {
    if (w == FWordWrap) return;
    FWordWrap = w;
    Change();
}
void TTextSettings::SetTrimming(TTextTrimming t) {
    if (t == FTrimming) return;
    FTrimming = t;
    Change();
}

void TTextSettings::AssignChanges(const TTextSettings& base, const TTextSettings& changed) {
    // Builds the result in a copy that has no handler, so the field edits below are silent and
    // this object changes once through Assign.
    TTextSettings merged;
    merged.Assign(this);
    // Takes a value only where `changed` differs from `base`: this size 10, base 12, changed 14
    // gives 14, while an equal family in both keeps this object's own family.
    const auto take = [](auto& into, const auto& baseValue, const auto& changedValue) {
        if (changedValue != baseValue) into = changedValue;
    };
    TFont& font = *merged.FFont;
    // Written field by field through the friendship with TFont, so none of the font's setters
    // runs.
    take(font.FFamily, base.FFont->FFamily, changed.FFont->FFamily);
    take(font.FSize, base.FFont->FSize, changed.FFont->FSize);
    take(font.FStyle, base.FFont->FStyle, changed.FFont->FStyle);
    take(merged.FFontColor, base.FFontColor, changed.FFontColor);
    take(merged.FHorzAlign, base.FHorzAlign, changed.FHorzAlign);
    take(merged.FVertAlign, base.FVertAlign, changed.FVertAlign);
    take(merged.FWordWrap, base.FWordWrap, changed.FWordWrap);
    take(merged.FTrimming, base.FTrimming, changed.FTrimming);
    Assign(&merged);
}

void TTextSettings::Assign(const TPersistent* source) {
    if (auto* t = AssignSourceCast<TTextSettings>(source)) {
        // The font copy reaches Change through the lambda set in the constructor; with the handler
        // away, one notification follows the full copy.
        auto handler = std::move(OnChanged);
        FFont->Assign(t->FFont.get());
        FFontColor = t->FFontColor;
        FHorzAlign = t->FHorzAlign;
        FVertAlign = t->FVertAlign;
        FWordWrap = t->FWordWrap;
        FTrimming = t->FTrimming;
        OnChanged = std::move(handler);
        Change();
        return;
    }
    TPersistent::Assign(source);
}

} // namespace tk
