#include "graphics/VX.SVGDocument.h"

#include "graphics/VX.SVGGate.h"

#include <librsvg/rsvg.h>

#include <cmath>

namespace vx {

namespace {

constexpr double SVGDpi = 96;
// The viewport a root without a size of its own is measured and drawn in: percentages in its content
// resolve against it.
constexpr double ContentViewportSide = 300;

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

cairo_matrix_t CairoMatrix(const tk::TMatrix& m) {
    cairo_matrix_t result;
    cairo_matrix_init(&result, m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
    return result;
}

} // namespace

struct TvxSVGDocument::THandle {
    explicit THandle(RsvgHandle* handle) : Handle(handle) {}
    ~THandle() { g_object_unref(Handle); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    RsvgHandle* Handle;
};

TvxSVGDocument::TvxSVGDocument(std::unique_ptr<THandle> handle) : FHandle(std::move(handle)) {}
TvxSVGDocument::~TvxSVGDocument() = default;

std::unique_ptr<TvxSVGDocument> TvxSVGDocument::Load(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > MaxSVGDocumentBytes || !SVGDocumentPassesGate(bytes)) return nullptr;
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (error) g_error_free(error);
    if (!handle) return nullptr;
    rsvg_handle_set_dpi(handle, SVGDpi);
    std::unique_ptr<TvxSVGDocument> document(new TvxSVGDocument(std::make_unique<THandle>(handle)));
    document->Measure();
    return document;
}

void TvxSVGDocument::Measure() {
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(FHandle->Handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    if (!rsvg_handle_get_intrinsic_size_in_pixels(FHandle->Handle, &FWidth, &FHeight)) {
        FWidth = LengthInPixels(hasWidth, width, hasViewBox, viewBox.width);
        FHeight = LengthInPixels(hasHeight, height, hasViewBox, viewBox.height);
    }
    if (hasViewBox)
        FViewBox = tk::TRectF(float(viewBox.x), float(viewBox.y), float(viewBox.x + viewBox.width),
                              float(viewBox.y + viewBox.height));
    else
        FViewBox = tk::TRectF(0, 0, float(FWidth), float(FHeight));
    // Absent sides read as 100 %: of nothing, without a view box.
    if (!hasViewBox && width.unit == RSVG_UNIT_PERCENT && height.unit == RSVG_UNIT_PERCENT) MeasureContent();
}

// As viewers show a root that declares no size: as large as its ink, which becomes its view box.
void TvxSVGDocument::MeasureContent() {
    const RsvgRectangle viewport{0, 0, ContentViewportSide, ContentViewportSide};
    RsvgRectangle ink{};
    GError* error = nullptr;
    const bool measured =
        rsvg_handle_get_geometry_for_layer(FHandle->Handle, nullptr, &viewport, &ink, nullptr, &error);
    if (error) g_error_free(error);
    const tk::TRectF box(float(ink.x), float(ink.y), float(ink.x + ink.width), float(ink.y + ink.height));
    if (!measured || !(box.Width() > 0) || !(box.Height() > 0) || !std::isfinite(box.Width()) ||
        !std::isfinite(box.Height()))
        return;
    FWidth = ink.width;
    FHeight = ink.height;
    FViewBox = box;
    FSizedByContent = true;
}

bool TvxSVGDocument::HasElement(const std::string& id) const {
    return !id.empty() && rsvg_handle_has_sub(FHandle->Handle, ("#" + id).c_str());
}

void TvxSVGDocument::Draw(const tk::TBitmapData& pixels, const tk::TMatrix& matrix, double width,
                          double height, const std::string& id) const {
    const double boxWidth = FViewBox.Width(), boxHeight = FViewBox.Height();
    if (!(boxWidth > 0) || !(boxHeight > 0) || !(width > 0) || !(height > 0) || !pixels.Data) return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.Data, CAIRO_FORMAT_ARGB32,
                                                                   pixels.Width, pixels.Height, pixels.Pitch);
    cairo_t* cr = cairo_create(surface);
    const cairo_matrix_t m = CairoMatrix(matrix);
    cairo_set_matrix(cr, &m);
    // The view box is the viewport, so the document's own alignment has nothing left to change.
    cairo_scale(cr, width / boxWidth, height / boxHeight);
    // The document has no view box of its own to place its ink: it is moved to the origin here.
    if (FSizedByContent) cairo_translate(cr, -FViewBox.Left, -FViewBox.Top);
    // A matrix that cannot be inverted (zero, not finite) leaves the context in error.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        const RsvgRectangle viewport = FSizedByContent
                                           ? RsvgRectangle{0, 0, ContentViewportSide, ContentViewportSide}
                                           : RsvgRectangle{0, 0, boxWidth, boxHeight};
        GError* error = nullptr;
        if (HasElement(id))
            rsvg_handle_render_layer(FHandle->Handle, cr, ("#" + id).c_str(), &viewport, &error);
        else
            rsvg_handle_render_document(FHandle->Handle, cr, &viewport, &error);
        if (error) g_error_free(error);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

} // namespace vx
