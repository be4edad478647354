/*
 * Holds SVG text and a document parsed from it on demand. Setters and Assign only mark the text
 * for parsing, and each query or render calls Parse first, so a document is loaded at most once
 * per change. Sizes come from the document's view box, each edge rounded before the span is taken.
 * Rendering sizes and clears the bitmap first, then maps its pixels and draws the view box scaled
 * and centred into them.
 */
#include "uikit/VX.SVGImage.h"

#include "graphics/VX.Bitmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {

// Each edge rounded (halves to even), then the difference, held to the range of int (0 when not a
// number): a view box may be of any size.
int RoundedSpan(double low, double high) {
    // Example: 0.5 and 10.5 round to 0 and 10, a span of 10; infinite edges clamp to the int
    // limits, while inf minus inf gives NaN.
    const double span = std::nearbyint(high) - std::nearbyint(low);
    // Converting NaN to int is undefined, so it is caught before the clamp.
    if (std::isnan(span)) return 0;
    return int(
        std::clamp(span, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

const tk::TMetaClass& TvxSVGImage::StaticClass() {
    static const tk::TMetaClass meta("TvxSVGImage", &tk::TPersistent::StaticClass());
    return meta;
}

TvxSVGImage::TvxSVGImage() = default;
TvxSVGImage::~TvxSVGImage() = default;

void TvxSVGImage::SetSVG(const std::string& text) {
    // Unlike SetRootID, the same text is still marked, so it is always parsed again.
    FSVG = text;
    MarkForParsing();
}

void TvxSVGImage::SetRootID(const std::string& id) {
    if (id == FRootID) return;
    FRootID = id;
    MarkForParsing();
}

void TvxSVGImage::Parse() {
    if (!FNeedsParsing) return;
    // The flag is cleared before loading, so a text that fails to load stays an empty document
    // until the text or root id changes.
    FNeedsParsing = false;
    FDocument = TvxSVGDocument::Load(FSVG);
}

double TvxSVGImage::AspectRatio() {
    Parse();
    // A missing document or zero height gives 1 instead of dividing by zero.
    if (!FDocument || FDocument->Height() == 0) return 1.0;
    return FDocument->Width() / FDocument->Height();
}

bool TvxSVGImage::Empty() {
    Parse();
    return !FDocument;
}

tk::TRectF TvxSVGImage::ViewBox() {
    Parse();
    return FDocument ? FDocument->ViewBox() : tk::TRectF();
}

int TvxSVGImage::Width() {
    const tk::TRectF box = ViewBox();
    return RoundedSpan(box.Left, box.Right);
}

int TvxSVGImage::Height() {
    const tk::TRectF box = ViewBox();
    return RoundedSpan(box.Top, box.Bottom);
}

tk::TPointF TvxSVGImage::Size() {
    return tk::TPointF(float(Width()), float(Height()));
}

void TvxSVGImage::Assign(const tk::TPersistent* source) {
    if (auto image = dynamic_cast<const TvxSVGImage*>(source)) {
        FSVG = image->FSVG;
        FRootID = image->FRootID;
        MarkForParsing();
        return;
    }
    tk::TPersistent::Assign(source);
}

void TvxSVGImage::LoadFromStream(TStream& stream) {
    // A position past the end would give a negative count; it is held at 0, which reads an empty
    // text.
    const int64_t count = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    std::string text(size_t(count), '\0');
    stream.ReadBuffer(text.data(), count);
    SetSVG(text);
}

void TvxSVGImage::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TvxSVGImage::SaveToStream(TStream& stream) const {
    stream.WriteBuffer(FSVG.data(), int64_t(FSVG.size()));
}

void TvxSVGImage::DrawDocument(const tk::TBitmapData& data, bool keepAspect) {
    // Callers reach here only with a parsed document. The negated comparisons also reject NaN
    // sizes.
    const tk::TRectF box = FDocument->ViewBox();
    if (!(box.Width() > 0) || !(box.Height() > 0)) return;
    double scaleX = data.Width / double(box.Width());
    double scaleY = data.Height / double(box.Height());
    // Example: a 100x50 bitmap and a 200x200 box give scales 0.5 and 0.25; with keepAspect both
    // become 0.25, so 50x50 is drawn offset by (25, 0).
    if (keepAspect) scaleX = scaleY = std::min(scaleX, scaleY);
    const double width = box.Width() * scaleX, height = box.Height() * scaleY;
    const tk::TMatrix centred =
        tk::TMatrix::CreateTranslation(float((data.Width - width) / 2), float((data.Height - height) / 2));
    FDocument->Draw(data, centred, width, height, FRootID);
}

void TvxSVGImage::RenderToBitmap(tk::TBitmap& bitmap, int width, int height, bool keepAspect) {
    // Both sides are zeroed even when only one is out of range, so the bitmap is still resized and
    // cleared and keeps no old content.
    if (width < 0 || height < 0 || width > MaxPictureSize || height > MaxPictureSize) width = height = 0;
    bitmap.SetSize(width, height);
    bitmap.Clear(0);
    // A zero side returns before parsing, so nothing is parsed for an empty render.
    if (width == 0 || height == 0) return;
    Parse();
    if (!FDocument) return;
    tk::TBitmapData data;
    // When the pixels cannot be mapped, the bitmap stays cleared.
    if (!bitmap.Map(tk::TMapAccess::ReadWrite, data)) return;
    DrawDocument(data, keepAspect);
    bitmap.Unmap(data);
}

void TvxSVGImage::RenderToBitmap(tk::TPersistent& dest, int width, int height) {
    auto bitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btLocal);
    RenderToBitmap(*bitmap, width, height, true);
    dest.Assign(bitmap.get());
}

} // namespace vx
