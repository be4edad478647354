/*
 * Each picture kind owns its content and turns it into and back from its stored bytes: an SVG as
 * its document text, a bitmap through a byte stream, a shape as shape XML. Set stores a fresh copy
 * of the value, through Assign or an XML round trip, and assignment between pictures goes through
 * Set. Shape text the engine reads no shape from is kept unread and written back as it came. Draw
 * sizes the target bitmap and renders into it, and each picture is measured and drawn only while
 * Present.
 */
#include "uikit/VX.Picture.h"

#include "graphics/VX.Graphics.h"
#include "shapes/VX.Shape.BitmapFactory.h"
#include "shapes/VX.Shape.XML.h"

#include <cmath>
#include <string_view>

namespace vx {

namespace {

// Skipped before a stored shape text is parsed, but the unread text keeps it.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

TBytes BytesOf(std::string_view text) {
    return TBytes(text.begin(), text.end());
}

// A new object from make, assigned from the value; none without a value.
template <class T, class TMake> std::unique_ptr<T> CopyOf(const T* value, TMake make) {
    if (!value) return nullptr;
    std::unique_ptr<T> copy = make();
    copy->Assign(value);
    return copy;
}

} // namespace

bool ValidPictureSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= MaxPictureSize && height <= MaxPictureSize;
}

int RoundPictureSide(double value) {
    // The negated test also sends NaN to -1, since every comparison with NaN is false; under the
    // default rounding mode 12.5 gives 12 and 13.5 gives 14.
    if (!(std::abs(value) <= MaxPictureSize)) return -1;
    return int(std::nearbyint(value));
}

// The base keeps the box unchanged; only the SVG picture overrides it.
void TvxPicture::FitBox(int&, int&) const {}

// ---- TvxSVGPicture ----

TvxSVGPicture& TvxSVGPicture::operator=(const TvxSVGPicture& other) {
    // Going through Set means assigning from a picture with no document leaves this one with none.
    Set(other.Content());
    return *this;
}

void TvxSVGPicture::Set(const TvxSVGImage* value) {
    FSVG = CopyOf(value, [] { return std::make_unique<TvxSVGImage>(); });
}

std::optional<TBytes> TvxSVGPicture::Stored() const {
    if (!Present()) return std::nullopt;
    return BytesOf(FSVG->SVG());
}

void TvxSVGPicture::Load(const TBytes& data) {
    // The document is created on first load, so Load works on a picture that was never Set.
    if (!FSVG) FSVG = std::make_unique<TvxSVGImage>();
    FSVG->SetSVG(std::string(data.begin(), data.end()));
}

void TvxSVGPicture::FitBox(int& width, int& height) const {
    tk::TRect fitted;
    AspectFitRect(fitted, width, height, Width(), Height(), false, 2);
    width = fitted.Width();
    height = fitted.Height();
}

void TvxSVGPicture::Draw(tk::TBitmap& bitmap, int width, int height) const {
    FSVG->RenderToBitmap(bitmap, width, height, true);
}

// ---- TvxBitmapPicture ----

TvxBitmapPicture& TvxBitmapPicture::operator=(const TvxBitmapPicture& other) {
    Set(other.Content());
    return *this;
}

void TvxBitmapPicture::Set(const TvxBitmap* value) {
    FBitmap = CopyOf(value, [] { return TvxBitmap::CreateBitmap(TvxBitmapType::btGUI); });
}

std::optional<TBytes> TvxBitmapPicture::Stored() const {
    if (!Present()) return std::nullopt;
    TBytesStream stream;
    FBitmap->SaveToStream(stream);
    return stream.Bytes();
}

void TvxBitmapPicture::Load(const TBytes& data) {
    if (!FBitmap) FBitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btGUI);
    TBytesStream stream(data);
    bool loaded = false;
    // A decoder exception and a false answer both become EvxImageCollectionError, so readers of
    // collection data see one error type for bad bitmap bytes.
    try {
        loaded = FBitmap->LoadFromStream(stream);
    } catch (const std::exception& e) {
        throw EvxImageCollectionError(std::string("bitmap does not decode: ") + e.what());
    }
    if (!loaded) throw EvxImageCollectionError("bitmap is of no known image type");
}

double TvxBitmapPicture::AspectRatio() const {
    return double(FBitmap->Width()) / FBitmap->Height();
}

void TvxBitmapPicture::Draw(tk::TBitmap& bitmap, int width, int height) const {
    // Pixels are copied first, then resized; a TvxBitmap target uses its own Resize.
    bitmap.Assign(FBitmap.get());
    if (auto vxBitmap = dynamic_cast<TvxBitmap*>(&bitmap))
        vxBitmap->Resize(width, height);
    else
        bitmap.Resize(width, height);
}

// ---- TvxShapePicture ----

TvxShapePicture& TvxShapePicture::operator=(const TvxShapePicture& other) {
    // The unread text is taken before Set, which clears it, and restored afterwards, so a copy
    // writes back the same stored text, even on self-assignment.
    std::string unread = other.FUnreadXML;
    Set(other.FShape);
    FUnreadXML = std::move(unread);
    return *this;
}

void TvxShapePicture::Set(const IvxShapePtr& value) {
    FUnreadXML.clear();
    if (!value) {
        FShape.reset();
        return;
    }
    // The XML round trip yields a separate shape instead of sharing the caller's.
    FShape = ShapeFromXML(ShapeToXML(value));
}

std::optional<TBytes> TvxShapePicture::Stored() const {
    // A readable shape wins; otherwise an unread text is written back byte for byte, byte-order
    // mark included.
    if (Present()) return BytesOf(ShapeToXML(FShape));
    if (!FUnreadXML.empty()) return BytesOf(FUnreadXML);
    return std::nullopt;
}

void TvxShapePicture::Load(const TBytes& data) {
    std::string stored(data.begin(), data.end());
    FShape.reset();
    FUnreadXML.clear();
    std::string_view xml = stored;
    if (xml.starts_with(Utf8Bom)) xml.remove_prefix(Utf8Bom.size());
    // Empty text, or a byte-order mark alone, leaves the picture empty with nothing stored.
    if (xml.empty()) return;
    try {
        FShape = ShapeFromXML(std::string(xml));
    } catch (const Exception&) {
        FShape.reset();
    }
    // A parsed shape that reports itself empty is dropped as well, and its text kept unread.
    if (Present()) return;
    FShape.reset();
    FUnreadXML = std::move(stored);
}

double TvxShapePicture::AspectRatio() const {
    // A zero side answers 1.0 rather than dividing by zero.
    if (FShape->GetWidth() == 0 || FShape->GetHeight() == 0) return 1.0;
    return double(FShape->GetWidth()) / FShape->GetHeight();
}

void TvxShapePicture::Draw(tk::TBitmap& bitmap, int width, int height) const {
    bitmap.SetSize(width, height);
    // Cleared to 0 before drawing and again if the engine throws, so a failed shape leaves no
    // partial drawing.
    bitmap.Clear(0);
    try {
        TvxShapeBitmapFactory::RenderShapeFit(FShape, bitmap, true);
    } catch (const Exception&) {
        bitmap.Clear(0);
    }
}

} // namespace vx
