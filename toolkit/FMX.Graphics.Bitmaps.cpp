/*
 * Holds a bitmap's pixels as one byte vector of premultiplied 32-bit colours, four bytes per
 * pixel, row after row with no padding, guarded by a recursive mutex. Map takes that lock and
 * leaves it held until the matching Unmap, so the two must be paired on one thread. Every change
 * to the pixels ends in BitmapChanged, which raises OnChange. A canvas is made on first use from
 * the bitmap's own factory or the default one, and is dropped whenever the pixel buffer is
 * replaced. Streamed and copied forms go through the codec manager as PNG bytes, while
 * TBitmapSurface is a plain unlocked copy of the pixels.
 */
#include "toolkit/FMX.Graphics.h"

#include <algorithm>
#include <cstring>

namespace tk {

// ---------------------------------------------------------------- bitmaps

int PixelFormatBytes(TPixelFormat f) {
    static const int bytes[] = {0, 4, 4, 4, 4, 8, 2, 2, 2, 2, 2, 4, 4, 1, 2, 1, 2, 1, 2, 4, 8, 4, 8, 16};
    return bytes[int(f)];
}

// Reads the stored 32-bit value as it lies in memory, so the result is still premultiplied; four
// bytes per pixel are assumed whatever PixelFormat says.
TAlphaColor TBitmapData::GetPixel(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, GetScanline(y) + x * 4, 4);
    return v;
}

void TBitmapData::SetPixel(int x, int y, TAlphaColor premultiplied) {
    std::memcpy(GetScanline(y) + x * 4, &premultiplied, 4);
}

// Built once on first call; the PNG property streams through PngData and SetPngData.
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
    // Released explicitly so the canvas goes before the pixel buffer it draws into, whatever order
    // the members would otherwise be destroyed in.
    FCanvas.reset();
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Asking for the current size keeps the pixels and fires no change; any other size clears
    // every pixel to zero.
    if (width == FWidth && height == FHeight) return;
    FCanvas.reset(); // a canvas draws into the old pixel buffer
    FWidth = width;
    FHeight = height;
    FBits.assign(size_t(width) * height * 4, 0);
    BitmapChanged();
}

void TBitmap::SetBitmapScale(float s) {
    // Zero, negative and NaN scales are ignored, as NaN > 0 is false.
    if (s > 0) FScale = s;
}

bool TBitmap::Map(TMapAccess, TBitmapData& data) {
    // Nothing is locked or counted when this fails, so an Unmap after a failed Map must do
    // nothing, which holds because Data stays null.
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
    // Clearing data makes a second Unmap of the same data a no-op, so the lock and count are
    // released only once.
    data = TBitmapData();
    --FMapCount;
    FLock.unlock();
    BitmapChanged();
}

namespace {
// Every whole pixel of bits set to the value (in memory order).
void FillPixels(std::vector<uint8_t>& bits, uint32_t pixel) {
    // Trailing bytes beyond a whole number of pixels are left untouched.
    const size_t size = bits.size() / 4 * 4;
    if (size == 0) return;
    if (pixel == 0) {
        std::memset(bits.data(), 0, size);
        return;
    }
    // The first pixel, then ever larger copies of what is filled already.
    std::memcpy(bits.data(), &pixel, 4);
    // Doubling fill: for 12 bytes, 4 are set, 4 are copied to reach 8, then min(8, 4) = 4 more
    // reach 12.
    for (size_t filled = 4; filled < size;) {
        const size_t copied = std::min(filled, size - filled);
        std::memcpy(bits.data() + filled, bits.data(), copied);
        filled += copied;
    }
}
} // namespace

void TBitmap::Clear(TAlphaColor color) {
    const uint32_t a = AlphaOf(color);
    // Premultiplies with truncation: alpha 128 and red 255 give 255 * 128 / 255 = 128, packed as a
    // native 32-bit value.
    const uint32_t premultiplied = (a << 24) | ((RedOf(color) * a / 255) << 16) |
                                   ((GreenOf(color) * a / 255) << 8) | (BlueOf(color) * a / 255);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FillPixels(FBits, premultiplied);
    BitmapChanged();
}

TAlphaColor TBitmap::Pixel(int x, int y) const {
    // Out of range reads give 0, as does any fully transparent pixel.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
    uint32_t v;
    std::memcpy(&v, &FBits[(size_t(y) * FWidth + x) * 4], 4);
    const uint32_t a = v >> 24;
    if (a == 0) return 0;
    // Undoes premultiplication with rounding: stored 128 at alpha 128 gives (32640 + 64) / 128 =
    // 255; the min clamps values stored above alpha.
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
    // With no default set, canvases come from the Qt bitmap canvas.
    return [](TBitmap& b) { return CreateQtBitmapCanvas(b); };
}

void TBitmap::SetCanvasFactory(TCanvasFactory factory) {
    // Dropping the canvas makes the next Canvas() call use the new factory.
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
        // std::scoped_lock takes both mutexes with deadlock avoidance.
        std::scoped_lock guard(src.FLock, FLock); // the source's monitor, then ours
        FCanvas.reset();
        FWidth = src.FWidth;
        FHeight = src.FHeight;
        FScale = src.FScale;
        FBits = src.FBits;
        BitmapChanged();
        return;
    }
    // A source that is not a bitmap goes to the base class.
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
    // An empty bitmap gives no bytes, and SetPngData turns no bytes back into a 0 x 0 bitmap, so
    // empty survives a round trip.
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
    // Draws the old pixels scaled into a fresh bitmap, then takes it over; if either size is empty
    // or the scene cannot begin, the result is transparent at the new size, and the scale becomes
    // that of a fresh bitmap.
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
    // Always reallocates and zeroes, even at the same size.
    FBits.assign(size_t(FWidth) * FHeight * 4, 0);
}

void TBitmapSurface::Assign(TBitmap& bitmap) {
    SetSize(bitmap.Width(), bitmap.Height());
    // Copies the bitmap's bytes directly, taking them to have the same width-by-height-by-four
    // layout.
    if (!FBits.empty()) std::memcpy(FBits.data(), bitmap.Bits().data(), FBits.size());
}

void TBitmapSurface::AssignTo(TBitmap& bitmap) const {
    bitmap.SetSize(FWidth, FHeight);
    TBitmapData data;
    // An empty bitmap cannot be mapped, so nothing is copied into it.
    if (!bitmap.Map(TMapAccess::Write, data)) return;
    std::memcpy(data.Data, FBits.data(), FBits.size());
    bitmap.Unmap(data);
}

} // namespace tk
