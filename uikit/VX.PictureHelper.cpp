/*
 * Finds a picture in the helper's own image or in a named image collection and renders it into a
 * cached bitmap at a requested size, optionally cut nine-slice by the picture map. The collection
 * name may hold the active-colour placeholder, replaced by the active colour's name on lookup, and
 * change links are registered for the plain name and for each colour variant so that collection
 * changes reach Changed. Every change clears the cache and takes a fresh stamp; a cached bitmap is
 * reused only while its size, stamp and colour name still match. The subclasses add a text colour,
 * borders with a default height, or borders with scaled fitting, each calling Changed on a new
 * value.
 */
#include "uikit/VX.PictureHelper.h"

#include "foundation/VX.FPUFix.h"
#include "graphics/VX.Graphics.h"
#include "toolkit/FMX.Bounds.h"
#include "uikit/VX.InterfaceColorType.h"

#include <algorithm>

namespace vx {

namespace {

// Where this appears in a collection name, lookup substitutes the active colour's name, e.g.
// "icons_<active_color>" becomes "icons_dark".
const std::string ActiveColorPlaceholder = "<active_color>";
// Indexed alike with FColorChangeLinks: link 0 follows the dark variant, link 1 the light one.
const std::array<std::string, 2> ColorNames = {"dark", "light"};

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search resumes past the inserted text, so a replacement that itself contains the pattern
    // is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Unique over all helpers and their changes.
uint64_t NewStamp() {
    // One counter shared by every helper; each call gives the next value, so a stamp identifies
    // one helper in one state.
    static uint64_t last = 0;
    return ++last;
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
    // Any collection change goes through Changed, which clears the cache and renews the stamp
    // before OnChange.
    FChangeLink->OnChange = [this](TvxImageCollection*) { Changed(this); };
    for (auto& link : FColorChangeLinks) {
        link = std::make_unique<TvxImageCollectionChangeLink>();
        // The colour links share this handler, so a change to either colour's collection counts
        // like one to the named collection.
        link->OnChange = FChangeLink->OnChange;
    }
    FPictureMap->OnChange = [this](tk::TPersistent* sender) { Changed(sender); };
    // Edits to the helper's own image invalidate the cache too.
    FImage->OnChanged = [this] { Changed(FImage.get()); };
}

TvxPictureHelper::~TvxPictureHelper() {
    FImage.reset();
    FChangeLink.reset(); // unregisters
    for (auto& link : FColorChangeLinks)
        link.reset();
}

TvxImageCollection* TvxPictureHelper::FindImageCollection() const {
    // The active colour is substituted before lookup; an empty name or no collection list finds
    // nothing.
    const std::string name = ReplaceAll(FImageCollectionName, ActiveColorPlaceholder, ActiveColorName());
    const TvxImageCollectionList* list = ImageCollectionList();
    return name.empty() || !list ? nullptr : list->FindImageCollection(name);
}

template <class TPicture> const TPicture* TvxPictureHelper::FindPicture() const {
    // The helper's own image, when it holds a present picture of this kind, wins over the
    // collection's image of the same name.
    if (const TPicture* own = FImage->PresentPicture<TPicture>()) return own;
    if (FImageName.empty()) return nullptr;
    const TvxImageCollection* collection = FindImageCollection();
    return collection ? collection->FindPicture<TPicture>(FImageName) : nullptr;
}

TvxSVGImage* TvxPictureHelper::GetSVGImage() const {
    // ContentOf gives an empty content when no picture of this kind is found.
    return ContentOf(FindPicture<TvxSVGPicture>());
}

TvxBitmap* TvxPictureHelper::GetBitmap() const {
    return ContentOf(FindPicture<TvxBitmapPicture>());
}

IvxShapePtr TvxPictureHelper::GetShape() const {
    return ContentOf(FindPicture<TvxShapePicture>());
}

// Pictures drawn at any size come before a bitmap: an SVG, then a shape.
const TvxPicture* TvxPictureHelper::Picture() const {
    if (const TvxPicture* svg = FindPicture<TvxSVGPicture>()) return svg;
    if (const TvxPicture* shape = FindPicture<TvxShapePicture>()) return shape;
    return FindPicture<TvxBitmapPicture>();
}

void TvxPictureHelper::SetImageCollectionName(const std::string& value) {
    // Re-registering on every set keeps the colour links in step with whether the new name holds
    // the placeholder; no equality check, so this always fires Changed.
    FImageCollectionName = value;
    RegisterChangeLinks();
    Changed();
}

void TvxPictureHelper::RegisterChangeLinks() {
    TvxImageCollectionList* list = ImageCollectionList();
    if (!list) return;
    list->RegisterChanges(FImageCollectionName, FChangeLink.get()); // replaces the registration before
    // With the placeholder each colour variant gets its own link; without it, earlier colour
    // registrations are dropped.
    const bool perColor = FImageCollectionName.find(ActiveColorPlaceholder) != std::string::npos;
    for (size_t i = 0; i < ColorNames.size(); ++i)
        if (perColor)
            list->RegisterChanges(ReplaceAll(FImageCollectionName, ActiveColorPlaceholder, ColorNames[i]),
                                  FColorChangeLinks[i].get());
        else
            list->UnRegisterChanges(FColorChangeLinks[i].get());
}

void TvxPictureHelper::SetImageName(const std::string& value) {
    // An unchanged name does nothing; otherwise the collection setter re-registers the links and
    // fires Changed.
    if (value == FImageName) return;
    FImageName = value;
    SetImageCollectionName(FImageCollectionName);
}

void TvxPictureHelper::SetSVGCutFlag(TvxSvgCutFlag value) {
    if (value == FSVGCutFlag) return;
    FSVGCutFlag = value;
    Changed();
}

int TvxPictureHelper::Width() const {
    const TvxPicture* picture = Picture();
    // A helper with no picture measures 0 by 0.
    return picture ? picture->Width() : 0;
}

int TvxPictureHelper::Height() const {
    const TvxPicture* picture = Picture();
    return picture ? picture->Height() : 0;
}

bool TvxPictureHelper::Valid() const {
    return Picture() != nullptr;
}

// A side left 0 follows from the other by the aspect; with both given and no cut, the picture fits
// itself into the box (an SVG keeps its aspect).
void TvxPictureHelper::TargetSize(const TvxPicture& picture, int& width, int& height) const {
    const int w0 = picture.Width(), h0 = picture.Height();
    // A 200x100 picture asked for width 50 and height 0 gets height round(100/200*50) = 25; both
    // sides 0 give 200x100.
    if (width == 0 && height == 0) {
        width = w0;
        height = h0;
    } else if (height == 0) {
        height = RoundPictureSide(SafeDivide(h0, w0) * width);
    } else if (width == 0) {
        width = RoundPictureSide(SafeDivide(w0, h0) * height);
    } else if (FSVGCutFlag == TvxSvgCutFlag::scfNone) {
        picture.FitBox(width, height);
    }
    if (!ValidPictureSize(width, height)) width = height = 0; // nothing to draw into
}

TvxBitmap* TvxPictureHelper::GetCachedBitmap(int width, int height) {
    return GetCachedBitmap(FBitmapCache, width, height);
}

TvxBitmap* TvxPictureHelper::GetCachedBitmap(TvxPictureCache& cache, int width, int height) {
    const TvxPicture* picture = Picture();
    // Without any picture the cache is emptied and null returned, whereas an invalid size still
    // yields a bitmap.
    if (!picture) {
        cache.Clear();
        return nullptr;
    }
    // The size is resolved before the cache test, so requests that resolve alike reuse the bitmap.
    TargetSize(*picture, width, height);
    TvxBitmap* bitmap = cache.Bitmap.get();
    // Matching the colour name makes a switch between dark and light redraw, since the collection
    // found may differ.
    if (bitmap && bitmap->Width() == width && bitmap->Height() == height && cache.Stamp == FStamp &&
        cache.ColorName == ActiveColorName())
        return bitmap;
    cache.Stamp = FStamp;
    cache.ColorName = ActiveColorName();
    cache.Bitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI, width, height);
    bitmap = cache.Bitmap.get();
    // A size zeroed by TargetSize still gives a bitmap, with nothing drawn into it.
    if (width == 0 || height == 0) return bitmap;
    // A picture made of pixels is cut in its own pixels whenever a map is set; one drawn at any size
    // only when a cut flag asks for it.
    if (FPictureMap->AllZero())
        picture->Draw(*bitmap, width, height);
    else if (const tk::TBitmap* pixels = picture->Pixels())
        CutBitmap(*bitmap, *pixels, FPictureMap->Rect());
    else if (FSVGCutFlag != TvxSvgCutFlag::scfNone)
        DrawCut(*bitmap, *picture);
    else
        picture->Draw(*bitmap, width, height);
    return bitmap;
}

// Draws the picture at the cache's height (horizontal cut) or width (vertical cut), keeping its
// aspect, and stretches it into the cache nine-slice fashion with the margins scaled alike.
void TvxPictureHelper::DrawCut(TvxBitmap& cache, const TvxPicture& picture) const {
    const int w0 = picture.Width(), h0 = picture.Height();
    const bool horizontal = FSVGCutFlag == TvxSvgCutFlag::scfHorz;
    // A 100x50 picture in a cache 40 high with a horizontal cut draws 80x40, since 100/50*40 = 80.
    const int width = horizontal ? RoundPictureSide(SafeDivide(w0, h0) * cache.Height()) : cache.Width();
    const int height = horizontal ? cache.Height() : RoundPictureSide(SafeDivide(h0, w0) * cache.Width());
    // A side rounding to 0, or the -1 of an oversize side, leaves the cache as created.
    if (width <= 0 || height <= 0) return;
    const double factor = horizontal ? SafeDivide(cache.Height(), h0) : SafeDivide(cache.Width(), w0);
    const tk::TRect& map = FPictureMap->Rect();
    // Map margins are in the picture's own pixels and scale with it: at factor 40/50 = 0.8 a
    // 10-pixel margin becomes 8.
    const tk::TRect sides(RoundPictureSide(map.Left * factor), RoundPictureSide(map.Top * factor),
                          RoundPictureSide(map.Right * factor), RoundPictureSide(map.Bottom * factor));
    auto drawn = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    // The picture is drawn into its own bitmap first, because the cut reads pieces from a source
    // and writes them into the cache.
    picture.Draw(*drawn, width, height);
    CutBitmap(cache, *drawn, sides);
}

void TvxPictureHelper::CutBitmap(tk::TBitmap& dest, const tk::TBitmap& source, const tk::TRect& sides) {
    // Sides are margin widths, not coordinates: corners copy unscaled, edges stretch along one
    // axis and the centre along both; with a 30-wide source, left and right 10, and a 100-wide
    // dest, the top edge maps source x 10..20 to dest x 10..90.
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
    // A scene that fails to begin leaves dest untouched.
    if (!canvas.BeginScene()) return;
    try {
        for (const TPiece& p : pieces)
            if (!p.Source.IsEmpty() && !p.Dest.IsEmpty() && sourceBounds.Contains(p.Source))
                canvas.DrawBitmap(source, p.Source, p.Dest, 1);
    } catch (...) {
        // EndScene runs on both paths so a throwing draw does not leave the canvas inside a scene.
        canvas.EndScene();
        throw;
    }
    canvas.EndScene();
}

void TvxPictureHelper::Changed() {
    ClearCache();
    // The new stamp makes caches held outside FBitmapCache, passed to the other GetCachedBitmap,
    // miss on their next use as well.
    FStamp = NewStamp();
    TvxPersistent::Changed();
}

bool TvxPictureHelper::AssignTo(tk::TPersistent* dest) const {
    auto helper = dynamic_cast<TvxPictureHelper*>(dest);
    if (!helper) return TvxPersistent::AssignTo(dest);
    helper->FImage->Assign(FImage.get());
    // Clearing the collection name first means the following setters run against an empty name and
    // look up nothing of the old one.
    helper->SetImageCollectionName("");
    helper->SetImageName(FImageName);
    helper->FPictureMap->Assign(FPictureMap.get());
    helper->SetSVGCutFlag(FSVGCutFlag);
    // Set last, so the links are registered for the copied name and one final Changed follows the
    // copied map and cut flag.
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
    // A new colour counts as a change: the cache is cleared and the stamp renewed.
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
    // A zero divisor leaves borders and height unscaled.
    if (divisor == 0) return;
    // Batching holds back OnChange from SetDefaultHeight until EndUpdate, where it fires once.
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
    // Without stretching the picture sits at the origin at its own size.
    if (!stretch) return tk::TRectF(0, 0, float(pictureWidth), float(pictureHeight));
    // A picture without area shrinks to a zero-sized rect at the centre.
    if (pictureWidth <= 0 || pictureHeight <= 0) return tk::TRectF(rect.CenterPoint(), 0, 0);
    // A uniform scale by the tighter side: a 100x50 picture in a 60x60 rect scales by min(0.6,
    // 1.2) = 0.6 to 60x30, then is centred.
    const float scale = std::min(rect.Width() / float(pictureWidth), rect.Height() / float(pictureHeight));
    return tk::TRectF(0, 0, pictureWidth * scale, pictureHeight * scale).CenterAt(rect);
}

tk::TRectF TvxPictureHelperBS::GetBitmapRect(const tk::TRectF& rect) const {
    // Borders pad the rect only when ScaleSize is set, which also turns stretching on.
    const tk::TRectF inner = FScaleSize ? FBorders->PaddingRect(rect) : rect;
    return GetBitmapRect(inner, FScaleSize, Width(), Height());
}

bool TvxPictureHelperBS::AssignTo(tk::TPersistent* dest) const {
    // Other destinations take the base's answer; any helper gets the base fields, but only a BS
    // helper also gets ScaleSize and Borders.
    if (!TvxPictureHelper::AssignTo(dest)) return false;
    if (auto helper = dynamic_cast<TvxPictureHelperBS*>(dest)) {
        helper->SetScaleSize(FScaleSize);
        helper->FBorders->Assign(FBorders.get());
    }
    return true;
}

} // namespace vx
