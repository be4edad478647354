#include "toolkit/FMX.Graphics.h"

#include "runtime/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

namespace tk {

namespace {
const std::vector<std::string> BrushKindNames = {"None", "Solid", "Gradient", "Bitmap", "Resource"};
const std::vector<std::string> TextAlignNames = {"Center", "Leading", "Trailing"};
} // namespace

// ---------------------------------------------------------------- gradient

namespace {

// One point of a gradient while a layout's collection is read.
class TGradientPointItem : public TPersistent {
    TK_CLASS(TGradientPointItem)
  public:
    TGradientPoint Point;
    TAlphaColor Color() const { return Point.Color; }
    void SetColor(TAlphaColor c) { Point.Color = c; }
    float Offset() const { return Point.Offset; }
    void SetOffset(float v) { Point.Offset = v; }
};

const TMetaClass& TGradientPointItem::StaticClass() {
    static const TMetaClass meta = [] {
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
    info.Get = [](const TPersistent&) { return TValue(); };
    info.NewItem = [] { return std::make_unique<TGradientPointItem>(); };
    info.SetItems = [](TPersistent& o, std::vector<std::unique_ptr<TPersistent>>& items) {
        auto& gradient = static_cast<TGradient&>(o);
        gradient.Points.clear();
        for (const auto& item : items)
            gradient.Points.push_back(static_cast<const TGradientPointItem&>(*item).Point);
        std::stable_sort(
            gradient.Points.begin(), gradient.Points.end(),
            [](const TGradientPoint& a, const TGradientPoint& b) { return a.Offset < b.Offset; });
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
    FStopPosition->SetPoint({0, 1});
    FStartPosition->OnChange = [this] { Change(); };
    FStopPosition->OnChange = [this] { Change(); };
}

void TGradient::SetStyle(TGradientStyle s) {
    if (s == FStyle) return;
    FStyle = s;
    Change();
}

TAlphaColor TGradient::InterpolateColor(float offset) const {
    if (Points.empty()) return 0;
    if (offset <= Points.front().Offset) return Points.front().Color;
    for (size_t i = 1; i < Points.size(); ++i) {
        const TGradientPoint& a = Points[i - 1];
        const TGradientPoint& b = Points[i];
        if (offset <= b.Offset) {
            const float span = b.Offset - a.Offset;
            return tk::InterpolateColor(a.Color, b.Color, span > 0 ? (offset - a.Offset) / span : 1);
        }
    }
    return Points.back().Color;
}

void TGradient::Assign(const TPersistent* source) {
    if (auto* g = AssignSourceCast<TGradient>(source)) {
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
    FBitmap->OnChange = [this](TBitmap*) {
        if (OnChanged) OnChanged();
    };
}

TBrushBitmap::~TBrushBitmap() = default;

void TBrushBitmap::SetWrapMode(TWrapMode m) {
    if (m == FWrapMode) return;
    FWrapMode = m;
    if (OnChanged) OnChanged();
}

void TBrushBitmap::Assign(const TPersistent* source) {
    if (auto* b = AssignSourceCast<TBrushBitmap>(source)) {
        FWrapMode = b->FWrapMode;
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
    return FKind == other.FKind && FColor == other.FColor && *FGradient == *other.FGradient;
}

const TMetaClass& TStrokeBrush::StaticClass() {
    static const TMetaClass meta = [] {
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
    TTextSettings merged;
    merged.Assign(this);
    const auto take = [](auto& into, const auto& baseValue, const auto& changedValue) {
        if (changedValue != baseValue) into = changedValue;
    };
    TFont& font = *merged.FFont;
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

// ---------------------------------------------------------------- paths

const TMetaClass& TPathData::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TPathData", &TPersistent::StaticClass());
        m.AddString<TPathData>("Data", &TPathData::Data, &TPathData::SetData);
        return m;
    }();
    return meta;
}

void TPathData::MoveTo(const TPointF& p) {
    FPoints.push_back({TPathPointKind::MoveTo, p});
    FStart = p;
    Change();
}

void TPathData::LineTo(const TPointF& p) {
    if (FPoints.empty()) return MoveTo(p);
    FPoints.push_back({TPathPointKind::LineTo, p});
    Change();
}

void TPathData::CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& end) {
    if (FPoints.empty()) MoveTo(c1);
    FPoints.push_back({TPathPointKind::CurveTo, c1});
    FPoints.push_back({TPathPointKind::CurveTo, c2});
    FPoints.push_back({TPathPointKind::CurveTo, end});
    Change();
}

void TPathData::QuadCurveTo(const TPointF& control, const TPointF& end) {
    const TPointF start = LastPoint();
    const TPointF c1 = start + (control - start) * (2.0f / 3);
    const TPointF c2 = end + (control - end) * (2.0f / 3);
    CurveTo(c1, c2, end);
}

void TPathData::ClosePath() {
    if (FPoints.empty()) return;
    FPoints.push_back({TPathPointKind::Close, FStart});
    Change();
}

void TPathData::AddEllipse(const TRectF& r) {
    const float k = 0.5522847498f;
    const float cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const float rx = r.Width() / 2, ry = r.Height() / 2;
    MoveTo({cx + rx, cy});
    CurveTo({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
    CurveTo({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
    CurveTo({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
    CurveTo({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
    ClosePath();
}

void TPathData::AddRectangle(const TRectF& r) {
    MoveTo(r.TopLeft());
    LineTo({r.Right, r.Top});
    LineTo(r.BottomRight());
    LineTo({r.Left, r.Bottom});
    ClosePath();
}

void TPathData::Clear() {
    FPoints.clear();
    Change();
}

TPointF TPathData::LastPoint() const {
    return FPoints.empty() ? TPointF() : FPoints.back().Point;
}

TRectF TPathData::GetBounds() const {
    if (FPoints.empty()) return TRectF();
    TRectF b(FPoints[0].Point.X, FPoints[0].Point.Y, FPoints[0].Point.X, FPoints[0].Point.Y);
    for (const TPathPoint& p : FPoints) {
        b.Left = std::min(b.Left, p.Point.X);
        b.Top = std::min(b.Top, p.Point.Y);
        b.Right = std::max(b.Right, p.Point.X);
        b.Bottom = std::max(b.Bottom, p.Point.Y);
    }
    return b;
}

void TPathData::ApplyMatrix(const TMatrix& m) {
    for (TPathPoint& p : FPoints)
        p.Point = m.Transform(p.Point);
    FStart = m.Transform(FStart);
    Change();
}

void TPathData::FitToRect(const TRectF& r) {
    const TRectF b = GetBounds();
    const float sx = b.Width() > 0 ? r.Width() / b.Width() : 1;
    const float sy = b.Height() > 0 ? r.Height() / b.Height() : 1;
    ApplyMatrix(TMatrix::CreateTranslation(-b.Left, -b.Top) * TMatrix::CreateScaling(sx, sy) *
                TMatrix::CreateTranslation(r.Left, r.Top));
}

TPolygon TPathData::FlattenToPolygon(float flatness) const {
    TPolygon out;
    if (!(flatness > 0)) flatness = 0.25f;
    TPointF current, start;
    for (size_t i = 0; i < FPoints.size(); ++i) {
        const TPathPoint& p = FPoints[i];
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            if (!out.empty() && !(out.back() == PolygonPointBreak)) out.push_back(PolygonPointBreak);
            out.push_back(p.Point);
            current = start = p.Point;
            break;
        case TPathPointKind::LineTo:
            out.push_back(p.Point);
            current = p.Point;
            break;
        case TPathPointKind::CurveTo: {
            if (i + 2 >= FPoints.size()) break;
            const TPointF c1 = p.Point, c2 = FPoints[i + 1].Point, end = FPoints[i + 2].Point;
            const float length = (c1 - current).Length() + (c2 - c1).Length() + (end - c2).Length();
            const int steps = std::clamp(int(std::ceil(length / (flatness * 8))), 1, 256);
            for (int s = 1; s <= steps; ++s) {
                const float t = float(s) / steps, u = 1 - t;
                out.push_back(current * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) +
                              end * (t * t * t));
            }
            current = end;
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            out.push_back(start);
            current = start;
            break;
        }
    }
    return out;
}

std::string TPathData::Data() const {
    std::ostringstream s;
    s.precision(9); // enough digits that the text reads back to the same floats
    for (size_t i = 0; i < FPoints.size(); ++i) {
        const TPathPoint& p = FPoints[i];
        if (i) s << ' ';
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            s << "M " << p.Point.X << ' ' << p.Point.Y;
            break;
        case TPathPointKind::LineTo:
            s << "L " << p.Point.X << ' ' << p.Point.Y;
            break;
        case TPathPointKind::Close:
            s << 'Z';
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < FPoints.size()) {
                s << "C " << p.Point.X << ' ' << p.Point.Y << ' ' << FPoints[i + 1].Point.X << ' '
                  << FPoints[i + 1].Point.Y << ' ' << FPoints[i + 2].Point.X << ' ' << FPoints[i + 2].Point.Y;
                i += 2;
            }
            break;
        }
    }
    return s.str();
}

void TPathData::SetData(const std::string& text) {
    std::vector<TPathPoint> saved = FPoints;
    auto handler = std::move(OnChanged);
    FPoints.clear();
    size_t pos = 0;
    char command = 0;
    auto skip = [&] {
        while (pos < text.size() && (std::isspace((unsigned char)text[pos]) || text[pos] == ','))
            ++pos;
    };
    auto number = [&]() -> float {
        skip();
        const char* begin = text.c_str() + pos;
        char* end = nullptr;
        const float v = std::strtof(begin, &end);
        if (end == begin) {
            FPoints = saved;
            OnChanged = std::move(handler);
            throw EPropertyError(vx::Format("Invalid path data at offset %zu", pos));
        }
        pos += size_t(end - begin);
        return v;
    };
    auto point = [&] {
        const float x = number();
        return TPointF(x, number());
    };
    for (skip(); pos < text.size(); skip()) {
        if (std::isalpha((unsigned char)text[pos])) command = text[pos++];
        switch (std::toupper(command)) {
        case 'M':
            MoveTo(point());
            command = 'L';
            break;
        case 'L':
            LineTo(point());
            break;
        case 'C': {
            const TPointF a = point(), b = point();
            CurveTo(a, b, point());
            break;
        }
        case 'Q': {
            const TPointF a = point();
            QuadCurveTo(a, point());
            break;
        }
        case 'Z':
            ClosePath();
            command = 0;
            break;
        default:
            FPoints = saved;
            OnChanged = std::move(handler);
            throw EPropertyError(vx::Format("Invalid path command at offset %zu", pos));
        }
    }
    OnChanged = std::move(handler);
    Change();
}

void TPathData::Assign(const TPersistent* source) {
    if (auto* p = dynamic_cast<const TPathData*>(source)) {
        FPoints = p->FPoints;
        FStart = p->FStart;
        Change();
        return;
    }
    TPersistent::Assign(source);
}

// ---------------------------------------------------------------- bitmaps

int PixelFormatBytes(TPixelFormat f) {
    static const int bytes[] = {0, 4, 4, 4, 4, 8, 2, 2, 2, 2, 2, 4, 4, 1, 2, 1, 2, 1, 2, 4, 8, 4, 8, 16};
    return bytes[int(f)];
}

TAlphaColor TBitmapData::GetPixel(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, GetScanline(y) + x * 4, 4);
    return v;
}

void TBitmapData::SetPixel(int x, int y, TAlphaColor premultiplied) {
    std::memcpy(GetScanline(y) + x * 4, &premultiplied, 4);
}

const TMetaClass& TBitmap::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TBitmap", &TPersistent::StaticClass());
        // Copies keep the exact pixels rather than a PNG round trip.
        m.AddBinary<TBitmap>("PNG", &TBitmap::PngData, &TBitmap::SetPngData).Copy =
            [](const TPersistent& from, TPersistent& to) { to.Assign(&from); };
        return m;
    }();
    return meta;
}

TBitmap::TBitmap(int width, int height) {
    SetSize(width, height);
}

TBitmap::~TBitmap() {
    FCanvas.reset();
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (width == FWidth && height == FHeight) return;
    FCanvas.reset(); // a canvas draws into the old pixel buffer
    FWidth = width;
    FHeight = height;
    FBits.assign(size_t(width) * height * 4, 0);
    BitmapChanged();
}

void TBitmap::SetBitmapScale(float s) {
    if (s > 0) FScale = s;
}

bool TBitmap::Map(TMapAccess, TBitmapData& data) {
    if (IsEmpty()) return false;
    FLock.lock();
    ++FMapCount;
    data.Data = FBits.data();
    data.Pitch = FWidth * 4;
    data.Width = FWidth;
    data.Height = FHeight;
    data.PixelFormat = TPixelFormat::BGRA;
    return true;
}

void TBitmap::Unmap(TBitmapData& data) {
    if (!data.Data) return;
    data = TBitmapData();
    --FMapCount;
    FLock.unlock();
    BitmapChanged();
}

void TBitmap::Clear(TAlphaColor color) {
    const uint32_t a = AlphaOf(color);
    const uint32_t premultiplied = (a << 24) | ((RedOf(color) * a / 255) << 16) |
                                   ((GreenOf(color) * a / 255) << 8) | (BlueOf(color) * a / 255);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    for (size_t i = 0; i + 4 <= FBits.size(); i += 4)
        std::memcpy(&FBits[i], &premultiplied, 4);
    BitmapChanged();
}

TAlphaColor TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
    uint32_t v;
    std::memcpy(&v, &FBits[(size_t(y) * FWidth + x) * 4], 4);
    const uint32_t a = v >> 24;
    if (a == 0) return 0;
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return MakeColor(uint8_t(un((v >> 16) & 255)), uint8_t(un((v >> 8) & 255)), uint8_t(un(v & 255)),
                     uint8_t(a));
}

namespace {
TCanvasFactory& DefaultFactory() {
    static TCanvasFactory factory;
    return factory;
}
} // namespace

void TBitmap::SetDefaultCanvasFactory(TCanvasFactory factory) {
    DefaultFactory() = std::move(factory);
}

TCanvasFactory TBitmap::DefaultCanvasFactory() {
    if (DefaultFactory()) return DefaultFactory();
    return [](TBitmap& b) { return CreateQtBitmapCanvas(b); };
}

void TBitmap::SetCanvasFactory(TCanvasFactory factory) {
    FCanvas.reset();
    FCanvasFactory = std::move(factory);
}

TCanvas& TBitmap::Canvas() {
    if (!FCanvas) FCanvas = FCanvasFactory ? FCanvasFactory(*this) : DefaultCanvasFactory()(*this);
    return *FCanvas;
}

void TBitmap::BitmapChanged() {
    if (OnChange) OnChange(this);
}

void TBitmap::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* b = AssignSourceCast<TBitmap>(source)) {
        auto& src = const_cast<TBitmap&>(*b);
        std::scoped_lock guard(src.FLock, FLock); // the source's monitor, then ours
        FCanvas.reset();
        FWidth = src.FWidth;
        FHeight = src.FHeight;
        FScale = src.FScale;
        FBits = src.FBits;
        BitmapChanged();
        return;
    }
    TPersistent::Assign(source);
}

void TBitmap::LoadFromFile(const std::string& path) {
    if (!TBitmapCodecManager::LoadFromFile(path, *this))
        throw EBitmapLoadingFailed(vx::Format("Loading bitmap failed (%s).", path.c_str()));
}

void TBitmap::SaveToFile(const std::string& path) const {
    if (!TBitmapCodecManager::SaveToFile(path, *this)) throw EBitmapSavingFailed("Saving bitmap failed.");
}

void TBitmap::LoadFromStream(vx::TStream& stream) {
    if (!TBitmapCodecManager::LoadFromStream(stream, *this))
        throw EBitmapLoadingFailed("Loading bitmap failed.");
}

void TBitmap::SaveToStream(vx::TStream& stream, const std::string& extension) const {
    if (!TBitmapCodecManager::SaveToStream(stream, *this, extension))
        throw EBitmapSavingFailed("Saving bitmap failed.");
}

vx::TBytes TBitmap::PngData() const {
    if (IsEmpty()) return {};
    vx::TBytesStream stream;
    SaveToStream(stream, ".png");
    return stream.ToBytes();
}

void TBitmap::SetPngData(const vx::TBytes& data) {
    if (data.empty()) {
        SetSize(0, 0);
        return;
    }
    vx::TBytesStream stream(data);
    LoadFromStream(stream);
}

void TBitmap::Resize(int width, int height) {
    TBitmap scaled(width, height);
    if (!IsEmpty() && !scaled.IsEmpty()) {
        TCanvas& canvas = scaled.Canvas();
        if (canvas.BeginScene()) {
            canvas.DrawBitmap(*this, BoundsF(), scaled.BoundsF(), 1, false);
            canvas.EndScene();
        }
    }
    Assign(&scaled);
}

void TBitmapSurface::SetSize(int width, int height) {
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FBits.assign(size_t(FWidth) * FHeight * 4, 0);
}

void TBitmapSurface::Assign(TBitmap& bitmap) {
    SetSize(bitmap.Width(), bitmap.Height());
    if (!FBits.empty()) std::memcpy(FBits.data(), bitmap.Bits().data(), FBits.size());
}

void TBitmapSurface::AssignTo(TBitmap& bitmap) const {
    bitmap.SetSize(FWidth, FHeight);
    TBitmapData data;
    if (!bitmap.Map(TMapAccess::Write, data)) return;
    std::memcpy(data.Data, FBits.data(), FBits.size());
    bitmap.Unmap(data);
}

// ---------------------------------------------------------------- canvas

bool TCanvas::BeginScene() {
    if (FSceneCount == 0) {
        if (!DoBeginScene()) return false;
        FMatrix = TMatrix::Identity();
        MatrixChanged();
    }
    ++FSceneCount;
    return true;
}

void TCanvas::EndScene() {
    if (FSceneCount == 0) return;
    if (--FSceneCount == 0) {
        FSavedCount = 0;
        FKeptCount = 0;
        DoEndScene();
        if (FBitmap) FBitmap->BitmapChanged();
    }
}

int TCanvas::Width() const {
    return FBitmap ? FBitmap->Width() : 0;
}
int TCanvas::Height() const {
    return FBitmap ? FBitmap->Height() : 0;
}

void TCanvas::SetMatrix(const TMatrix& m) {
    FMatrix = m;
    MatrixChanged();
}

void TCanvas::SaveState() {
    if (FSavedCount == FSaved.size()) FSaved.push_back(std::make_unique<TSaved>());
    TSaved& saved = *FSaved[FSavedCount++];
    saved.Matrix = FMatrix;
    saved.Kept = false;
    DoSaveState();
}

// Nothing could change fill, stroke or font since the saves without a copy, so the current ones
// are what each of them saved.
void TCanvas::KeepSavedState() {
    for (; FKeptCount < FSavedCount; ++FKeptCount) {
        TSaved& saved = *FSaved[FKeptCount];
        saved.Fill.Assign(&FFill);
        saved.Stroke.Assign(&FStroke);
        saved.Font.Assign(&FFont);
        saved.Kept = true;
    }
}

void TCanvas::RestoreState() {
    if (FSavedCount == 0) return;
    const TSaved& saved = *FSaved[--FSavedCount];
    if (saved.Kept) {
        FFill.Assign(&saved.Fill);
        FStroke.Assign(&saved.Stroke);
        FFont.Assign(&saved.Font);
    }
    FKeptCount = std::min(FKeptCount, FSavedCount);
    DoRestoreState();
    FMatrix = saved.Matrix;
    MatrixChanged();
}

TPathData TCanvas::RoundRectPath(const TRectF& r, float xRadius, float yRadius, TCorners corners,
                                 TCornerType type) {
    TPathData path;
    const float rx = std::min(std::max(xRadius, 0.0f), r.Width() / 2);
    const float ry = std::min(std::max(yRadius, 0.0f), r.Height() / 2);
    if (rx <= 0 || ry <= 0 || corners == 0) {
        path.AddRectangle(r);
        return path;
    }
    const float k = type == TCornerType::Round ? 0.5522847498f : 0;
    auto corner = [&](bool on, TPointF from, TPointF cornerPt, TPointF to) {
        if (!on) {
            path.LineTo(cornerPt);
            return;
        }
        path.LineTo(from);
        if (type == TCornerType::Bevel || type == TCornerType::InnerLine)
            path.LineTo(to);
        else
            path.CurveTo(from + (cornerPt - from) * k, to + (cornerPt - to) * k, to);
    };
    path.MoveTo({r.Left + ((corners & crTopLeft) ? rx : 0), r.Top});
    corner(corners & crTopRight, {r.Right - rx, r.Top}, {r.Right, r.Top}, {r.Right, r.Top + ry});
    corner(corners & crBottomRight, {r.Right, r.Bottom - ry}, {r.Right, r.Bottom}, {r.Right - rx, r.Bottom});
    corner(corners & crBottomLeft, {r.Left + rx, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Bottom - ry});
    corner(corners & crTopLeft, {r.Left, r.Top + ry}, {r.Left, r.Top}, {r.Left + rx, r.Top});
    path.ClosePath();
    return path;
}

void TCanvas::FillRect(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                       TCornerType type) {
    FillPath(RoundRectPath(r, xRadius, yRadius, corners, type), opacity, FFill);
}

void TCanvas::DrawRect(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                       TCornerType type) {
    DrawPath(RoundRectPath(r, xRadius, yRadius, corners, type), opacity, FStroke);
}

void TCanvas::DrawRectSides(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                            TSides sides, TCornerType type) {
    if (sides == AllSides) return DrawRect(r, xRadius, yRadius, corners, opacity, type);
    DrawPath(RoundRectSidesPath(r, xRadius, yRadius, corners, type, sides), opacity, FStroke);
}

// The outline of RoundRectPath with only the given sides, each corner with a stroked side beside it
// following the rounded fill.
TPathData TCanvas::RoundRectSidesPath(const TRectF& r, float xRadius, float yRadius, TCorners corners,
                                      TCornerType type, TSides sides) {
    const float rx = std::min(std::max(xRadius, 0.0f), r.Width() / 2);
    const float ry = std::min(std::max(yRadius, 0.0f), r.Height() / 2);
    const bool rounded = rx > 0 && ry > 0;
    struct TCornerShape {
        bool On;
        TPointF From, Point, To;
    };
    // Clockwise from the top right; side i (top, right, bottom, left) runs into corner i.
    const TCornerShape shapes[4] = {
        {rounded && (corners & crTopRight), {r.Right - rx, r.Top}, {r.Right, r.Top}, {r.Right, r.Top + ry}},
        {rounded && (corners & crBottomRight),
         {r.Right, r.Bottom - ry},
         {r.Right, r.Bottom},
         {r.Right - rx, r.Bottom}},
        {rounded && (corners & crBottomLeft),
         {r.Left + rx, r.Bottom},
         {r.Left, r.Bottom},
         {r.Left, r.Bottom - ry}},
        {rounded && (corners & crTopLeft), {r.Left, r.Top + ry}, {r.Left, r.Top}, {r.Left + rx, r.Top}},
    };
    const TSides sideFlags[4] = {sdTop, sdRight, sdBottom, sdLeft};
    const float k = type == TCornerType::Round ? 0.5522847498f : 0;
    auto from = [&](const TCornerShape& c) { return c.On ? c.From : c.Point; };
    auto to = [&](const TCornerShape& c) { return c.On ? c.To : c.Point; };
    TPathData path;
    bool penDown = false;
    auto penAt = [&](const TPointF& p) {
        if (!penDown) path.MoveTo(p);
        penDown = true;
    };
    for (int i = 0; i < 4; ++i) {
        const TCornerShape& c = shapes[i];
        const bool side = sides & sideFlags[i];
        if (side) {
            penAt(to(shapes[(i + 3) % 4]));
            path.LineTo(from(c));
        } else {
            penDown = false;
        }
        if (!c.On) continue; // a square corner: the sides meet at its point
        if (!side && !(sides & sideFlags[(i + 1) % 4])) {
            penDown = false;
            continue;
        }
        penAt(c.From);
        if (type == TCornerType::Bevel || type == TCornerType::InnerLine)
            path.LineTo(c.To);
        else
            path.CurveTo(c.From + (c.Point - c.From) * k, c.To + (c.Point - c.To) * k, c.To);
    }
    return path;
}

void TCanvas::FillEllipse(const TRectF& r, float opacity) {
    TPathData p;
    p.AddEllipse(r);
    FillPath(p, opacity, FFill);
}

void TCanvas::DrawEllipse(const TRectF& r, float opacity) {
    TPathData p;
    p.AddEllipse(r);
    DrawPath(p, opacity, FStroke);
}

void TCanvas::DrawLine(const TPointF& a, const TPointF& b, float opacity) {
    TPathData p;
    p.MoveTo(a);
    p.LineTo(b);
    DrawPath(p, opacity, FStroke);
}

void TCanvas::MeasureText(TRectF& r, const std::string& text, bool wordWrap, TTextAlign horz,
                          TTextAlign vert) {
    r = tk::MeasureText(text, FFont, r, wordWrap, horz, vert);
}

float TCanvas::TextWidth(const std::string& text) {
    return tk::MeasureText(text, FFont, TRectF(0, 0, 1e6f, 1e6f), false).Width();
}

float TCanvas::TextHeight(const std::string& text) {
    return tk::MeasureText(text, FFont, TRectF(0, 0, 1e6f, 1e6f), false).Height();
}

TRectF TCanvas::AlignToPixel(const TRectF& r) const {
    const TMatrix toDevice = FMatrix * TMatrix::CreateScaling(FScale, FScale);
    const TRectF device = toDevice.TransformRect(r);
    const TRectF snapped(std::round(device.Left), std::round(device.Top), std::round(device.Right),
                         std::round(device.Bottom));
    return toDevice.Inverse().TransformRect(snapped);
}

} // namespace tk
