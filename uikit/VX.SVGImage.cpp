#include "uikit/VX.SVGImage.h"

#include "graphics/VX.Bitmap.h"
#include "graphics/VX.SVGGate.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {

constexpr double SVGDpi = 96;

struct THandleRelease {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using THandlePtr = std::unique_ptr<RsvgHandle, THandleRelease>;

// Made from bytes alone: without a base URL librsvg resolves no reference to a file or the network,
// and without the unlimited flag it refuses oversized and too deeply nested documents. What costs
// more than its size to draw is refused before (graphics/VX.SVGGate.h).
THandlePtr LoadHandle(const std::string& text) {
    if (text.empty() || text.size() > MaxSVGDocumentBytes || !SVGDocumentPassesGate(text)) return nullptr;
    GError* error = nullptr;
    THandlePtr handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error));
    if (error) g_error_free(error);
    if (handle) rsvg_handle_set_dpi(handle.get(), SVGDpi);
    return handle;
}

// A side of the root element in pixels when librsvg gives none (a percentage on one side): a
// percentage is of the view box side, font-relative units count as the view box side.
double LengthInPixels(gboolean has, const RsvgLength& length, gboolean hasViewBox, double viewBoxSide) {
    const double side = hasViewBox ? viewBoxSide : 0;
    if (!has) return side;
    switch (length.unit) {
    case RSVG_UNIT_PERCENT:
        return length.length * side;
    case RSVG_UNIT_PX:
        return length.length;
    case RSVG_UNIT_IN:
        return length.length * SVGDpi;
    case RSVG_UNIT_CM:
        return length.length * SVGDpi / 2.54;
    case RSVG_UNIT_MM:
        return length.length * SVGDpi / 25.4;
    case RSVG_UNIT_PT:
        return length.length * SVGDpi / 72;
    case RSVG_UNIT_PC:
        return length.length * SVGDpi / 6;
    default:
        return side;
    }
}

// Each edge rounded (halves to even), then the difference, held to the range of int (0 when not a
// number): a view box may be of any size.
int RoundedSpan(double low, double high) {
    const double span = std::nearbyint(high) - std::nearbyint(low);
    if (std::isnan(span)) return 0;
    return int(
        std::clamp(span, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

struct TvxSVGImage::TDocument {
    THandlePtr Handle;
    double Width = 0, Height = 0;
    tk::TRectF ViewBox;
};

const tk::TMetaClass& TvxSVGImage::StaticClass() {
    static const tk::TMetaClass meta("TvxSVGImage", &tk::TPersistent::StaticClass());
    return meta;
}

TvxSVGImage::TvxSVGImage() = default;
TvxSVGImage::~TvxSVGImage() = default;

void TvxSVGImage::SetSVG(const std::string& text) {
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
    FNeedsParsing = false;
    FDocument.reset();
    THandlePtr handle = LoadHandle(FSVG);
    if (!handle) return;
    auto document = std::make_unique<TDocument>();
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &document->Width, &document->Height)) {
        document->Width = LengthInPixels(hasWidth, width, hasViewBox, viewBox.width);
        document->Height = LengthInPixels(hasHeight, height, hasViewBox, viewBox.height);
    }
    if (hasViewBox)
        document->ViewBox = tk::TRectF(float(viewBox.x), float(viewBox.y), float(viewBox.x + viewBox.width),
                                       float(viewBox.y + viewBox.height));
    else
        document->ViewBox = tk::TRectF(0, 0, float(document->Width), float(document->Height));
    document->Handle = std::move(handle);
    FDocument = std::move(document);
}

double TvxSVGImage::AspectRatio() {
    Parse();
    if (!FDocument || FDocument->Height == 0) return 1.0;
    return FDocument->Width / FDocument->Height;
}

bool TvxSVGImage::Empty() {
    Parse();
    return !FDocument;
}

tk::TRectF TvxSVGImage::ViewBox() {
    Parse();
    return FDocument ? FDocument->ViewBox : tk::TRectF();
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

void TvxSVGImage::DrawDocument(tk::TBitmapData& data, bool keepAspect) {
    const tk::TRectF box = FDocument->ViewBox;
    if (!(box.Width() > 0) || !(box.Height() > 0)) return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data.Data, CAIRO_FORMAT_ARGB32, data.Width,
                                                                   data.Height, data.Pitch);
    cairo_t* cr = cairo_create(surface);
    double scaleX = data.Width / double(box.Width());
    double scaleY = data.Height / double(box.Height());
    if (keepAspect) scaleX = scaleY = std::min(scaleX, scaleY);
    // The view box is the viewport, so the document's own alignment has nothing left to change.
    cairo_translate(cr, (data.Width - box.Width() * scaleX) / 2, (data.Height - box.Height() * scaleY) / 2);
    cairo_scale(cr, scaleX, scaleY);
    const RsvgRectangle viewport{0, 0, box.Width(), box.Height()};
    GError* error = nullptr;
    const std::string id = "#" + FRootID;
    if (!FRootID.empty() && rsvg_handle_has_sub(FDocument->Handle.get(), id.c_str()))
        rsvg_handle_render_layer(FDocument->Handle.get(), cr, id.c_str(), &viewport, &error);
    else
        rsvg_handle_render_document(FDocument->Handle.get(), cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

void TvxSVGImage::RenderToBitmap(tk::TBitmap& bitmap, int width, int height, bool keepAspect) {
    if (width < 0 || height < 0 || width > MaxPictureSize || height > MaxPictureSize) width = height = 0;
    bitmap.SetSize(width, height);
    bitmap.Clear(0);
    if (width == 0 || height == 0) return;
    Parse();
    if (!FDocument) return;
    tk::TBitmapData data;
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
