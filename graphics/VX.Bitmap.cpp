/*
 * Extends the toolkit bitmap with a class chosen per bitmap type, decoding from files and streams,
 * two cached pixel properties (transparency and dominant luminance), and AGG mappings. Creation
 * goes through process-wide class slots picked by type. Loads decode into a temporary bitmap and
 * replace the pixels through a surface, refreshing whichever cached values are wanted. A cached
 * value is worked out on first read once marked stale, and is refreshed on each Unmap when wanted.
 * MapAgg and MapAggImg each allow one open mapping at a time, closed by UnMapAgg or UnMapAggImg or
 * by the destructor.
 */
#include "graphics/VX.Bitmap.h"

#include "graphics/VX.BitmapUtils.h"
#include "graphics/VX.Graphics.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vx {

using namespace tk;

namespace {

// Both slots start as the base class until SetSafeBitmapClass or SetLocalBitmapClass replaces
// them.
TvxBitmapClass GSafeClass = BitmapClassOf<TvxBitmap>();
TvxBitmapClass GLocalClass = BitmapClassOf<TvxBitmap>();

// Holds the bitmap's re-entrant lock for a scope.
class TBitmapLock {
  public:
    // The const_cast lets const methods such as SaveToStream hold the lock.
    explicit TBitmapLock(const TBitmap& bitmap) : FBitmap(const_cast<TBitmap&>(bitmap)) { FBitmap.Lock(); }
    ~TBitmapLock() { FBitmap.Unlock(); }
    TBitmapLock(const TBitmapLock&) = delete;
    TBitmapLock& operator=(const TBitmapLock&) = delete;

  private:
    TBitmap& FBitmap;
};

// The codecs refuse images above the toolkit's maximum bitmap size before decoding them.
void DecodeFile(const std::string& fileName, TBitmap& decoded) {
    // A failed decode throws rather than returning false.
    if (!TBitmapCodecManager::LoadFromFile(fileName, decoded))
        throw EBitmapLoadingFailed(Format("Loading bitmap failed (%s).", fileName.c_str()));
}

void DecodeStream(TStream& stream, TBitmap& decoded) {
    if (!TBitmapCodecManager::LoadFromStream(stream, decoded))
        throw EBitmapLoadingFailed("Loading bitmap failed.");
}

// Refused before the pixels are allocated, like an image too large to load.
void CheckBitmapSize(int width, int height) {
    if (width > TBitmapCodecManager::MaxBitmapSize || height > TBitmapCodecManager::MaxBitmapSize)
        throw EBitmapSizeTooBig(Format("Bitmap size too big (%d x %d; at most %d on a side).", width, height,
                                       TBitmapCodecManager::MaxBitmapSize));
}

} // namespace

TvxBitmap::TvxBitmap() = default;

TvxBitmap::~TvxBitmap() {
    // Closes any AGG mapping the caller left open.
    if (FMappedAgg) TBitmap::Unmap(FAggBD);
    if (FMappedAggImg) TBitmap::Unmap(FAggImgBD);
}

// ---------------------------------------------------------------- classes and creation

void TvxBitmap::SetSafeBitmapClass(TvxBitmapClass cls) {
    GSafeClass = cls;
}

void TvxBitmap::SetLocalBitmapClass(TvxBitmapClass cls) {
    GLocalClass = cls;
}

TvxBitmapClass TvxBitmap::GetBitmapClass(TvxBitmapType type) {
    switch (type) {
    case TvxBitmapType::btSafe:
        return GSafeClass;
    case TvxBitmapType::btLocal:
        return GLocalClass;
    case TvxBitmapType::btGUI:
        break;
    }
    // GUI bitmaps, and any type not listed, always use the base class, never the slots.
    return BitmapClassOf<TvxBitmap>();
}

std::unique_ptr<TvxBitmap> TvxBitmap::CreateBitmap(TvxBitmapType type) {
    std::unique_ptr<TvxBitmap> bitmap = GetBitmapClass(type)();
    // The type is set after construction, so the class picked by the slot records what it was made
    // for.
    bitmap->SetBitmapType(type);
    return bitmap;
}

std::unique_ptr<TvxBitmap> TvxBitmap::CreateBitmap(TvxBitmapType type, int width, int height) {
    std::unique_ptr<TvxBitmap> bitmap = CreateBitmap(type);
    bitmap->SetSize(width, height);
    return bitmap;
}

std::unique_ptr<TvxBitmap> TvxBitmap::CreateBitmapFromStream(TvxBitmapType type, TStream& stream) {
    std::unique_ptr<TvxBitmap> bitmap = CreateBitmap(type);
    // If decoding then throws, the unique_ptr frees the new bitmap as the exception leaves.
    bitmap->FLoadDataType = TBitmapCodecManager::ImageTypeOf(stream);
    TBitmap decoded;
    DecodeStream(stream, decoded);
    bitmap->ReplacePixels(decoded);
    return bitmap;
}

std::unique_ptr<TvxBitmap> TvxBitmap::CreateBitmapFromFile(TvxBitmapType type, const std::string& fileName) {
    std::unique_ptr<TvxBitmap> bitmap = CreateBitmap(type);
    bitmap->FLoadDataType = TBitmapCodecManager::ImageTypeOfFile(fileName);
    TBitmap decoded;
    DecodeFile(fileName, decoded);
    bitmap->ReplacePixels(decoded);
    return bitmap;
}

std::unique_ptr<TvxBitmap> TvxBitmap::CreateSameBitmap(const TvxBitmap& bitmap) {
    // Same type only: neither the size nor the pixels are copied.
    return CreateBitmap(bitmap.FBitmapType);
}

std::unique_ptr<TvxBitmap> TvxBitmap::CreateSizedInstance(int width, int height) const {
    auto bitmap = std::make_unique<TvxBitmap>();
    bitmap->SetBitmapType(FBitmapType);
    bitmap->SetSize(width, height);
    return bitmap;
}

// ---------------------------------------------------------------- assignment

void TvxBitmap::Assign(const TPersistent* source) {
    TBitmap::Assign(source);
    // A self-assignment stops after the base copy.
    if (source == this) return;
    if (auto* vx = dynamic_cast<const TvxBitmap*>(source))
        AssignBasic(*vx);
    else if (dynamic_cast<const TBitmap*>(source)) {
        // Pixels from elsewhere: what was cached no longer describes them.
        FIsTransparentSet = false;
        FLuminaceCoverageSet = false;
    }
}

bool TvxBitmap::AssignTo(TPersistent* dest) const {
    if (auto* vx = dynamic_cast<TvxBitmap*>(dest)) {
        vx->AssignBasic(*this);
        return true;
    }
    return TBitmap::AssignTo(dest);
}

void TvxBitmap::AssignBasic(const TvxBitmap& source) {
    if (&source == this) return;
    // Only the load type, the wanted flags and the cached values are copied; pixels are not.
    FLoadDataType = source.FLoadDataType;
    FWantIsTransparent = source.FWantIsTransparent;
    FIsTransparent = source.FIsTransparent;
    FIsTransparentSet = source.FIsTransparentSet;
    FWantLuminaceCoverage = source.FWantLuminaceCoverage;
    FLuminaceCoverage = source.FLuminaceCoverage;
    FLuminaceCoverageSet = source.FLuminaceCoverageSet;
}

void TvxBitmap::AssignSurface(TBitmapSurface& surface) {
    surface.AssignTo(*this);
    // Marked stale first, so values that are not wanted are worked out on read. The wanted ones
    // are recomputed at once from the surface.
    FIsTransparentSet = false;
    FLuminaceCoverageSet = false;
    UpdateCachedProperties(TvxBitmapData::Create(surface));
}

void TvxBitmap::ReplacePixels(TBitmap& decoded) {
    TBitmapSurface surface;
    surface.Assign(decoded);
    AssignSurface(surface);
}

void TvxBitmap::Clear(TAlphaColor color) {
    TBitmap::Clear(color);
    // A solid fill is transparent exactly when its alpha is not 255, known without scanning.
    // Luminance must still be measured.
    SetIsTransparent(AlphaOf(color) != 255);
    FLuminaceCoverageSet = false;
}

void TvxBitmap::Clear(int width, int height) {
    SetSize(width, height);
    // Opaque black, so IsTransparent becomes false.
    Clear(TAlphaColors::Black);
}

// ---------------------------------------------------------------- cached values

bool TvxBitmap::IsTransparent() {
    // Scans the pixels only on the first read after the value was marked stale.
    if (!FIsTransparentSet) SetIsTransparent(BitmapHasTransparency(*this));
    return FIsTransparent;
}

void TvxBitmap::SetIsTransparent(bool value) {
    FIsTransparent = value;
    FIsTransparentSet = true;
}

int TvxBitmap::LuminaceCoverage() {
    if (!FLuminaceCoverageSet) SetLuminaceCoverage(DominantLuminancePercent(*this));
    return FLuminaceCoverage;
}

void TvxBitmap::SetLuminaceCoverage(int value) {
    FLuminaceCoverage = value;
    FLuminaceCoverageSet = true;
}

void TvxBitmap::UpdateCachedProperties(const TvxBitmapData& data) {
    if (FWantIsTransparent) SetIsTransparent(BitmapHasTransparency(data));
    if (FWantLuminaceCoverage) SetLuminaceCoverage(DominantLuminancePercent(data));
}

void TvxBitmap::Unmap(TBitmapData& data) {
    if (!data.Data) return;
    // Refreshes the wanted values from the pixels before releasing them, since writes through the
    // mapping may have changed them. Unmapped data (a null pointer) does nothing.
    UpdateCachedProperties(TvxBitmapData::Create(data));
    TBitmap::Unmap(data);
}

// ---------------------------------------------------------------- loading and saving

bool TvxBitmap::LoadFromFile(const std::string& fileName) {
    TBitmapLock lock(*this);
    const std::string type = TBitmapCodecManager::ImageTypeOfFile(fileName);
    // An unknown type clears the load type and returns false, and the pixels are kept.
    if (type.empty()) {
        FLoadDataType.clear();
        return false;
    }
    TBitmap decoded;
    // Decoding comes before the type is stored, so a decode that throws keeps the old type.
    DecodeFile(fileName, decoded);
    FLoadDataType = type;
    ReplacePixels(decoded);
    return true;
}

bool TvxBitmap::LoadFromStream(TStream& stream) {
    const std::string type = TBitmapCodecManager::ImageTypeOf(stream);
    if (type.empty()) {
        // The pixels stay, but they no longer come from a known load.
        FLoadDataType.clear();
        return false;
    }
    TBitmap decoded;
    DecodeStream(stream, decoded);
    FLoadDataType = type;
    ReplacePixels(decoded);
    return true;
}

void TvxBitmap::SaveToStream(TStream& stream) const {
    if (!FLoadDataType.empty())
        SaveToStream(stream, FLoadDataType);
    else
        TBitmap::SaveToStream(stream);
}

void TvxBitmap::SaveToStream(TStream& stream, const std::string& extension) const {
    TBitmapLock lock(*this);
    if (!TBitmapCodecManager::SaveToStream(stream, *this, extension))
        throw EBitmapSavingFailed("Saving bitmap failed.");
}

void TvxBitmap::ReadData(TStream& stream) {
    int64_t size = 0;
    // A 64-bit byte count comes first. Example: 500 with 300 bytes left throws before anything is
    // decoded.
    stream.ReadBuffer(&size, sizeof size);
    const int64_t left = stream.Size() - stream.Position();
    if (size < 0 || size > left)
        throw EReadError(Format("Bitmap data of %lld bytes does not fit the %lld bytes left in the stream.",
                                (long long)size, (long long)left));
    const int64_t end = stream.Position() + size;
    TBitmapLock lock(*this);
    struct TPositionAtEnd {
        TStream& Stream;
        int64_t End;
        // Runs on every exit, including throws, so the stream ends up just past this bitmap's
        // bytes.
        ~TPositionAtEnd() { Stream.SetPosition(End); }
    } atEnd{stream, end};
    // No bytes hold no image: a failed load like any other, the pixels kept.
    if (size == 0) throw EBitmapLoadingFailed("Loading bitmap failed.");
    // Exactly the stored bytes, so a decoder cannot read into the properties after them.
    TMemoryStream copy;
    // Copies exactly the stored bytes into a memory stream for the decoder.
    copy.CopyFrom(stream, size);
    copy.SetPosition(0);
    TBitmap decoded;
    DecodeStream(copy, decoded);
    ReplacePixels(decoded);
}

// ---------------------------------------------------------------- resizing and rotating

void TvxBitmap::ResampleBitmap(TvxBitmap& source, TvxResampleQuality quality) {
    TBitmapData src, dst;
    // If the source can't be mapped, nothing changes. If this bitmap can't be mapped, the source
    // is still released.
    if (!source.Map(TMapAccess::Read, src)) return;
    if (Map(TMapAccess::Write, dst)) {
        CopyBitmapData(TvxBitmapData::Create(dst), TvxBitmapData::Create(src), quality);
        // Goes through TvxBitmap::Unmap, so this bitmap's wanted values are refreshed from the new
        // pixels.
        Unmap(dst);
    }
    // The base Unmap skips the cache refresh, since a read left the source's pixels unchanged.
    source.TBitmap::Unmap(src);
}

std::unique_ptr<TvxBitmap> TvxBitmap::CreateThumbnail(int width, int height, TvxResampleQuality quality) {
    // Checked before any pixels are allocated.
    CheckBitmapSize(width, height);
    TBitmapLock lock(*this);
    std::unique_ptr<TvxBitmap> thumbnail = CreateSizedInstance(width, height);
    // Load type and cached values are copied first; the resample's Unmap then refreshes whichever
    // are wanted.
    thumbnail->AssignBasic(*this);
    // An empty source yields a sized thumbnail with no resampled pixels.
    if (!IsEmpty()) thumbnail->ResampleBitmap(*this, quality);
    return thumbnail;
}

void TvxBitmap::Resize(int width, int height) {
    CheckBitmapSize(width, height);
    if (IsEmpty()) {
        // An empty bitmap just takes the new size, with nothing to resample.
        SetSize(width, height);
        return;
    }
    TBitmapLock lock(*this);
    // Resampled into a copy of the same class, then assigned back.
    const std::unique_ptr<TvxBitmap> thumbnail = CreateThumbnail(width, height, TvxResampleQuality::rqHigh);
    Assign(thumbnail.get());
}

void TvxBitmap::ResizeMaintainScale(int width, int height) {
    TRect fitted;
    AspectFitRect(fitted, width, height, Width(), Height(), false, 1);
    // Resizes only when the fitted rectangle differs from the current size.
    if (fitted.Width() != Width() || fitted.Height() != Height()) Resize(fitted.Width(), fitted.Height());
}

void TvxBitmap::Rotate(float angle) {
    // A zero, NaN or infinite angle, or an empty bitmap, leaves it unchanged.
    if (angle == 0 || !std::isfinite(angle) || IsEmpty()) return;
    TBitmapLock lock(*this);
    const float w = float(Width()), h = float(Height());
    TMatrix m =
        TMatrix::CreateTranslation(-w / 2, -h / 2) * TMatrix::CreateRotation(angle * float(M_PI) / 180);
    // The bounding box of the turned bounds gives the new size. Example: 100×50 at 90° gives
    // 50×100.
    const TRectF turned = m.TransformRect(TRectF(0, 0, w, h));
    // Shifts the turned picture so its centre lands in the middle of the new bitmap.
    m = m * TMatrix::CreateTranslation(turned.Width() / 2, turned.Height() / 2);
    // int() truncates. Example: 10×10 at 45° spans about 14.14 and becomes 14.
    CheckBitmapSize(int(turned.Width()), int(turned.Height()));
    std::unique_ptr<TvxBitmap> rotated = CreateSizedInstance(int(turned.Width()), int(turned.Height()));
    TCanvas& canvas = rotated->Canvas();
    if (canvas.BeginScene()) {
        // Cleared to transparent, so the corners outside the picture stay transparent.
        canvas.Clear(0);
        canvas.SetMatrix(m);
        canvas.DrawBitmap(*this, BoundsF(), BoundsF(), 1, false);
        canvas.EndScene();
    }
    rotated->AssignBasic(*this);
    Assign(rotated.get());
    // New corners and a new picture: both cached values are worked out again when asked for.
    FIsTransparentSet = false;
    FLuminaceCoverageSet = false;
}

// ---------------------------------------------------------------- AGG mappings

std::unique_ptr<TvxAgg2DBase> TvxBitmap::MapAgg(TMapAccess access) {
    // Returns null while a mapping is already open, or if mapping fails.
    if (FMappedAgg || !Map(access, FAggBD)) return nullptr;
    FMappedAgg = true;
    const TvxBitmapData data = TvxBitmapData::Create(FAggBD);
    auto agg = std::make_unique<TvxAgg2DBase>(TAggPixelFormat::pfBGRA);
    // The returned renderer writes into the mapped pixels until UnMapAgg unmaps them.
    data.AttachTo(*agg);
    return agg;
}

void TvxBitmap::UnMapAgg(std::unique_ptr<TvxAgg2DBase>& agg) {
    // Without an open mapping, the caller's object is left as it is.
    if (!FMappedAgg) return;
    FMappedAgg = false;
    // TvxBitmap::Unmap refreshes the wanted cached values from what was drawn.
    Unmap(FAggBD);
    agg.reset();
}

std::unique_ptr<TAgg2DImage> TvxBitmap::MapAggImg(TMapAccess access) {
    if (FMappedAggImg || !Map(access, FAggImgBD)) return nullptr;
    FMappedAggImg = true;
    const TvxBitmapData data = TvxBitmapData::Create(FAggImgBD);
    // The image views the mapped pixels with the mapping's width, height and pitch until
    // UnMapAggImg.
    return std::make_unique<TAgg2DImage>(data.LowestRow(), data.Width, data.Height, data.Pitch);
}

void TvxBitmap::UnMapAggImg(std::unique_ptr<TAgg2DImage>& image) {
    if (!FMappedAggImg) return;
    FMappedAggImg = false;
    Unmap(FAggImgBD);
    image.reset();
}

} // namespace vx
