#include "uikit/VX.PictureHelper.h"

#include "foundation/VX.FPUFix.h"
#include "graphics/VX.Graphics.h"
#include "uikit/VX.InterfaceColorType.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

const std::string ActiveColorPlaceholder = "<active_color>";
const std::array<std::string, 2> ColorNames = {"dark", "light"};

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Halves to even, as the runtime rounds; sides that do not fit a bitmap give -1.
int RoundSide(double value) {
    if (!(std::abs(value) <= MaxPictureSize)) return -1;
    return int(std::nearbyint(value));
}

// Unique over all helpers and their changes.
uint64_t NewStamp() {
    static uint64_t last = 0;
    return ++last;
}

bool ValidBitmapSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= MaxPictureSize && height <= MaxPictureSize;
}

// An SVG keeps its aspect inside the bitmap; a shape is fitted and centred by the shape engine.
void DrawPicture(tk::TBitmap& bitmap, TvxSVGImage* svg, const IvxShapePtr& shape, int width, int height) {
    if (svg) return svg->RenderToBitmap(bitmap, width, height, true);
    bitmap.SetSize(width, height);
    bitmap.Clear(0);
    FitShapeImage(bitmap, shape);
}

} // namespace

// ---- TvxPictureMap

const tk::TMetaClass& TvxPictureMap::StaticClass() {
    static const tk::TMetaClass meta("TvxPictureMap", &TvxCustomBorders::StaticClass());
    return meta;
}

// ---- TvxPictureHelper

const tk::TMetaClass& TvxPictureHelper::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxPictureHelper", &tk::TPersistent::StaticClass());
        m.AddString<TvxPictureHelper>("ImageCollectionName", &TvxPictureHelper::ImageCollectionName,
                                      &TvxPictureHelper::SetImageCollectionName);
        m.AddString<TvxPictureHelper>("ImageName", &TvxPictureHelper::ImageName,
                                      &TvxPictureHelper::SetImageName);
        m.AddObject<TvxPictureHelper, TvxPictureMap>("PictureMap", &TvxPictureHelper::PictureMap);
        // The image has no properties of its own to copy one by one: copies take it whole.
        m.AddObject<TvxPictureHelper, TvxImageCollectionImage>("Image", &TvxPictureHelper::Image).Copy =
            [](const tk::TPersistent& source, tk::TPersistent& dest) {
                static_cast<TvxPictureHelper&>(dest).SetImage(
                    static_cast<const TvxPictureHelper&>(source).Image());
            };
        m.AddEnum<TvxPictureHelper, TvxSvgCutFlag>("SVGCutFlag", &TvxPictureHelper::SVGCutFlag,
                                                   &TvxPictureHelper::SetSVGCutFlag,
                                                   {"scfNone", "scfHorz", "scfVert"});
        return m;
    }();
    return meta;
}

TvxPictureHelper::TvxPictureHelper()
    : FStamp(NewStamp()), FImage(std::make_unique<TvxImageCollectionImage>(nullptr)),
      FChangeLink(std::make_unique<TvxImageCollectionChangeLink>()),
      FPictureMap(std::make_unique<TvxPictureMap>()) {
    FChangeLink->OnChange = [this](TvxImageCollection*) { Changed(this); };
    for (auto& link : FColorChangeLinks) {
        link = std::make_unique<TvxImageCollectionChangeLink>();
        link->OnChange = FChangeLink->OnChange;
    }
    FPictureMap->OnChange = [this](tk::TPersistent* sender) { Changed(sender); };
    FImage->OnChanged = [this] { Changed(FImage.get()); };
}

TvxPictureHelper::~TvxPictureHelper() {
    FImage.reset();
    FChangeLink.reset(); // unregisters
    for (auto& link : FColorChangeLinks)
        link.reset();
}

TvxImageCollection* TvxPictureHelper::FindImageCollection() const {
    const std::string name = ReplaceAll(FImageCollectionName, ActiveColorPlaceholder, ActiveColorName());
    const TvxImageCollectionList* list = ImageCollectionList();
    return name.empty() || !list ? nullptr : list->FindImageCollection(name);
}

TvxSVGImage* TvxPictureHelper::GetSVGImage() const {
    if (TvxSVGImage* own = FImage->GetSVG()) return own;
    if (FImageName.empty()) return nullptr;
    const TvxImageCollection* collection = FindImageCollection();
    return collection ? collection->GetSVG(FImageName) : nullptr;
}

TvxBitmap* TvxPictureHelper::GetBitmap() const {
    if (TvxBitmap* own = FImage->GetBitmap()) return own;
    if (FImageName.empty()) return nullptr;
    const TvxImageCollection* collection = FindImageCollection();
    return collection ? collection->GetBitmap(FImageName) : nullptr;
}

IvxShapePtr TvxPictureHelper::GetShape() const {
    if (IvxShapePtr own = FImage->GetShape()) return own;
    if (FImageName.empty()) return nullptr;
    const TvxImageCollection* collection = FindImageCollection();
    return collection ? collection->GetShape(FImageName) : nullptr;
}

void TvxPictureHelper::SetImageCollectionName(const std::string& value) {
    FImageCollectionName = value;
    RegisterChangeLinks();
    Changed();
}

void TvxPictureHelper::RegisterChangeLinks() {
    TvxImageCollectionList* list = ImageCollectionList();
    if (!list) return;
    list->RegisterChanges(FImageCollectionName, FChangeLink.get()); // replaces the registration before
    const bool perColor = FImageCollectionName.find(ActiveColorPlaceholder) != std::string::npos;
    for (size_t i = 0; i < ColorNames.size(); ++i)
        if (perColor)
            list->RegisterChanges(ReplaceAll(FImageCollectionName, ActiveColorPlaceholder, ColorNames[i]),
                                  FColorChangeLinks[i].get());
        else
            list->UnRegisterChanges(FColorChangeLinks[i].get());
}

void TvxPictureHelper::SetImageName(const std::string& value) {
    if (value == FImageName) return;
    FImageName = value;
    SetImageCollectionName(FImageCollectionName);
}

void TvxPictureHelper::SetSVGCutFlag(TvxSvgCutFlag value) {
    if (value == FSVGCutFlag) return;
    FSVGCutFlag = value;
    Changed();
}

// The SVG's size, else the shape's (rounded), else the bitmap's; false without a picture.
bool TvxPictureHelper::NaturalSize(int& width, int& height) const {
    if (TvxSVGImage* svg = GetSVGImage()) {
        width = svg->Width();
        height = svg->Height();
    } else if (IvxShapePtr shape = GetShape()) {
        width = RoundSide(shape->GetWidth());
        height = RoundSide(shape->GetHeight());
    } else if (const TvxBitmap* bitmap = GetBitmap()) {
        width = bitmap->Width();
        height = bitmap->Height();
    } else {
        width = height = 0;
        return false;
    }
    return true;
}

int TvxPictureHelper::Width() const {
    int width, height;
    NaturalSize(width, height);
    return width;
}

int TvxPictureHelper::Height() const {
    int width, height;
    NaturalSize(width, height);
    return height;
}

bool TvxPictureHelper::Valid() const {
    return GetSVGImage() || GetBitmap() || GetShape();
}

// A side left 0 follows from the other by the aspect; an SVG not cut is fitted into both.
void TvxPictureHelper::TargetSize(int w0, int h0, int& width, int& height) const {
    if (width == 0 && height == 0) {
        width = w0;
        height = h0;
    } else if (height == 0) {
        height = RoundSide(SafeDivide(h0, w0) * width);
    } else if (width == 0) {
        width = RoundSide(SafeDivide(w0, h0) * height);
    } else if (FSVGCutFlag == TvxSvgCutFlag::scfNone && GetSVGImage()) {
        tk::TRect fitted;
        AspectFitRect(fitted, width, height, w0, h0, false, 2);
        width = fitted.Width();
        height = fitted.Height();
    }
    if (!ValidBitmapSize(width, height)) width = height = 0; // nothing to draw into
}

TvxBitmap* TvxPictureHelper::GetCachedBitmap(int width, int height) {
    return GetCachedBitmap(FBitmapCache, width, height);
}

TvxBitmap* TvxPictureHelper::GetCachedBitmap(TvxPictureCache& cache, int width, int height) {
    int w0, h0;
    if (!NaturalSize(w0, h0)) {
        cache.Clear();
        return nullptr;
    }
    TargetSize(w0, h0, width, height);
    TvxBitmap* bitmap = cache.Bitmap.get();
    if (bitmap && bitmap->Width() == width && bitmap->Height() == height && cache.Stamp == FStamp &&
        cache.ColorName == ActiveColorName())
        return bitmap;
    cache.Stamp = FStamp;
    cache.ColorName = ActiveColorName();
    cache.Bitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, width, height);
    bitmap = cache.Bitmap.get();
    if (width == 0 || height == 0) return bitmap;
    TvxSVGImage* svg = GetSVGImage();
    IvxShapePtr shape = svg ? nullptr : GetShape();
    if (svg || shape) {
        if (FSVGCutFlag != TvxSvgCutFlag::scfNone && !FPictureMap->AllZero())
            DrawCut(*bitmap, svg, shape, w0, h0);
        else
            DrawPicture(*bitmap, svg, shape, width, height);
    } else if (const TvxBitmap* source = GetBitmap()) {
        if (!FPictureMap->AllZero()) {
            CutBitmap(*bitmap, *source, FPictureMap->Rect());
        } else {
            bitmap->Assign(source);
            bitmap->Resize(width, height);
        }
    }
    return bitmap;
}

// Draws the picture at the cache's height (horizontal cut) or width (vertical cut), keeping its
// aspect, and stretches it into the cache nine-slice fashion with the margins scaled alike.
void TvxPictureHelper::DrawCut(TvxBitmap& cache, TvxSVGImage* svg, const IvxShapePtr& shape, int w0,
                               int h0) const {
    const bool horizontal = FSVGCutFlag == TvxSvgCutFlag::scfHorz;
    const int width = horizontal ? RoundSide(SafeDivide(w0, h0) * cache.Height()) : cache.Width();
    const int height = horizontal ? cache.Height() : RoundSide(SafeDivide(h0, w0) * cache.Width());
    if (width <= 0 || height <= 0) return;
    const double factor = horizontal ? SafeDivide(cache.Height(), h0) : SafeDivide(cache.Width(), w0);
    const tk::TRect& map = FPictureMap->Rect();
    const tk::TRect sides(RoundSide(map.Left * factor), RoundSide(map.Top * factor),
                          RoundSide(map.Right * factor), RoundSide(map.Bottom * factor));
    auto picture = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    DrawPicture(*picture, svg, shape, width, height);
    CutBitmap(cache, *picture, sides);
}

void TvxPictureHelper::CutBitmap(tk::TBitmap& dest, const tk::TBitmap& source, const tk::TRect& sides) {
    const float l = float(sides.Left), t = float(sides.Top), r = float(sides.Right), b = float(sides.Bottom);
    const float sw = float(source.Width()), sh = float(source.Height());
    const float dw = float(dest.Width()), dh = float(dest.Height());
    struct TPiece {
        tk::TRectF Source, Dest;
    };
    const auto piece = [](float x, float y, float w, float h) { return tk::TRectF(x, y, x + w, y + h); };
    const TPiece pieces[] = {
        {piece(0, 0, l, t), piece(0, 0, l, t)},                                      // top-left
        {piece(sw - r, 0, r, t), piece(dw - r, 0, r, t)},                            // top-right
        {piece(0, sh - b, l, b), piece(0, dh - b, l, b)},                            // bottom-left
        {piece(sw - r, sh - b, r, b), piece(dw - r, dh - b, r, b)},                  // bottom-right
        {piece(0, t, l, sh - t - b), piece(0, t, l, dh - t - b)},                    // left
        {piece(l, 0, sw - l - r, t), piece(l, 0, dw - l - r, t)},                    // top
        {piece(sw - r, t, r, sh - t - b), piece(dw - r, t, r, dh - t - b)},          // right
        {piece(l, sh - b, sw - l - r, b), piece(l, dh - b, dw - l - r, b)},          // bottom
        {piece(l, t, sw - l - r, sh - t - b), piece(l, t, dw - l - r, dh - t - b)}}; // centre
    // Margins that do not fit the bitmaps (from style data) leave pieces without area or reaching
    // outside the source: those are skipped.
    const tk::TRectF sourceBounds = source.BoundsF();
    tk::TCanvas& canvas = dest.Canvas();
    if (!canvas.BeginScene()) return;
    try {
        for (const TPiece& p : pieces)
            if (!p.Source.IsEmpty() && !p.Dest.IsEmpty() && sourceBounds.Contains(p.Source))
                canvas.DrawBitmap(source, p.Source, p.Dest, 1);
    } catch (...) {
        canvas.EndScene();
        throw;
    }
    canvas.EndScene();
}

void TvxPictureHelper::Changed() {
    ClearCache();
    FStamp = NewStamp();
    TvxPersistent::Changed();
}

bool TvxPictureHelper::AssignTo(tk::TPersistent* dest) const {
    auto helper = dynamic_cast<TvxPictureHelper*>(dest);
    if (!helper) return TvxPersistent::AssignTo(dest);
    helper->FImage->Assign(FImage.get());
    helper->SetImageCollectionName("");
    helper->SetImageName(FImageName);
    helper->FPictureMap->Assign(FPictureMap.get());
    helper->SetSVGCutFlag(FSVGCutFlag);
    helper->SetImageCollectionName(FImageCollectionName);
    return true;
}

// ---- TvxPictureHelperTC

const tk::TMetaClass& TvxPictureHelperTC::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxPictureHelperTC", &TvxPictureHelper::StaticClass());
        m.AddColor<TvxPictureHelperTC>("TextColor", &TvxPictureHelperTC::TextColor,
                                       &TvxPictureHelperTC::SetTextColor);
        return m;
    }();
    return meta;
}

void TvxPictureHelperTC::SetTextColor(TColor value) {
    if (value == FTextColor) return;
    FTextColor = value;
    Changed();
}

// ---- TvxPictureHelperBD

const tk::TMetaClass& TvxPictureHelperBD::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxPictureHelperBD", &TvxPictureHelper::StaticClass());
        m.AddObject<TvxPictureHelperBD, TvxBorders>("Borders", &TvxPictureHelperBD::Borders);
        m.AddInt<TvxPictureHelperBD>("DefaultHeight", &TvxPictureHelperBD::DefaultHeight,
                                     &TvxPictureHelperBD::SetDefaultHeight);
        return m;
    }();
    return meta;
}

TvxPictureHelperBD::TvxPictureHelperBD() : FBorders(std::make_unique<TvxBorders>()) {}
TvxPictureHelperBD::~TvxPictureHelperBD() = default;

void TvxPictureHelperBD::SetDefaultHeight(int value) {
    if (value == FDefaultHeight) return;
    FDefaultHeight = value;
    Changed();
}

void TvxPictureHelperBD::ChangeScale(int multiplier, int divisor) {
    if (divisor == 0) return;
    BeginUpdate();
    FBorders->ChangeScale(multiplier, divisor);
    SetDefaultHeight(MulDivFloat(FDefaultHeight, multiplier, divisor));
    EndUpdate();
}

// ---- TvxPictureHelperBS

const tk::TMetaClass& TvxPictureHelperBS::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxPictureHelperBS", &TvxPictureHelper::StaticClass());
        m.AddObject<TvxPictureHelperBS, tk::TBounds>("Borders", &TvxPictureHelperBS::Borders);
        m.AddBool<TvxPictureHelperBS>("ScaleSize", &TvxPictureHelperBS::ScaleSize,
                                      &TvxPictureHelperBS::SetScaleSize);
        return m;
    }();
    return meta;
}

TvxPictureHelperBS::TvxPictureHelperBS() : FBorders(std::make_unique<tk::TBounds>(0, 0, 0, 0)) {}
TvxPictureHelperBS::~TvxPictureHelperBS() = default;

void TvxPictureHelperBS::SetScaleSize(bool value) {
    if (value == FScaleSize) return;
    FScaleSize = value;
    Changed();
}

tk::TRectF TvxPictureHelperBS::GetBitmapRect(const tk::TRectF& rect, bool stretch, int pictureWidth,
                                             int pictureHeight) {
    if (!stretch) return tk::TRectF(0, 0, float(pictureWidth), float(pictureHeight));
    if (pictureWidth <= 0 || pictureHeight <= 0) return tk::TRectF(rect.CenterPoint(), 0, 0);
    const float scale = std::min(rect.Width() / float(pictureWidth), rect.Height() / float(pictureHeight));
    return tk::TRectF(0, 0, pictureWidth * scale, pictureHeight * scale).CenterAt(rect);
}

tk::TRectF TvxPictureHelperBS::GetBitmapRect(const tk::TRectF& rect) const {
    const tk::TRectF inner = FScaleSize ? FBorders->PaddingRect(rect) : rect;
    return GetBitmapRect(inner, FScaleSize, Width(), Height());
}

bool TvxPictureHelperBS::AssignTo(tk::TPersistent* dest) const {
    if (!TvxPictureHelper::AssignTo(dest)) return false;
    if (auto helper = dynamic_cast<TvxPictureHelperBS*>(dest)) {
        helper->SetScaleSize(FScaleSize);
        helper->FBorders->Assign(FBorders.get());
    }
    return true;
}

} // namespace vx
