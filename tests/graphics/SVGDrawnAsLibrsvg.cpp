/*
 * Draws the same SVG bytes two ways into side x side buffers of four bytes per pixel: once with
 * librsvg and cairo, once with TvxSVGDocument. Tests can then count the channels that differ.
 * Fitted computes the placement both drawers take, and DifferentChannels compares two buffers of
 * equal size. DrawAtBothVouchedSizes only loads and draws, and reports the outcome as a status
 * code for a child process.
 */
#include "tests/graphics/SVGDrawnAsLibrsvg.h"

#include "toolkit/FMX.Graphics.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vx::test {

TPlacement Fitted(const tk::TRectF& box, int side) {
    // For a 20 x 10 box at side 64 the scale is min(3.2, 6.4) = 3.2. That gives 64 x 32, centred
    // at (0, 16).
    const double scale = std::min(side / double(box.Width()), side / double(box.Height()));
    const double width = box.Width() * scale, height = box.Height() * scale;
    return {(side - width) / 2, (side - height) / 2, width, height};
}

std::vector<uint8_t> DrawnByLibrsvg(const std::string& bytes, const TPlacement& at, int side) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (error) g_error_free(error);
    if (!handle) return {};
    rsvg_handle_set_dpi(handle, 96);
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    double pixelWidth = 0, pixelHeight = 0;
    const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &pixelWidth, &pixelHeight) &&
                       pixelWidth > 0 && pixelHeight > 0;
    std::vector<uint8_t> pixels;
    // With neither a view box nor a positive pixel size there is nothing to fit, so the result
    // stays empty, which callers treat as nothing to compare.
    if (hasViewBox || sized) {
        pixels.assign(size_t(side) * side * 4, 0);
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, side, side, side * 4);
        cairo_t* cr = cairo_create(surface);
        RsvgRectangle viewport{at.X, at.Y, at.Width, at.Height};
        // Without a view box, librsvg renders at its own pixel size and cairo scales that onto the
        // placement. For example, 32 x 16 px drawn into 64 x 32 scales by 2.
        if (!hasViewBox) {
            cairo_translate(cr, at.X, at.Y);
            cairo_scale(cr, at.Width / pixelWidth, at.Height / pixelHeight);
            viewport = {0, 0, pixelWidth, pixelHeight};
        }
        rsvg_handle_render_document(handle, cr, &viewport, &error);
        if (error) g_error_free(error);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
    return pixels;
}

std::vector<uint8_t> DrawnByTheDocument(const TvxSVGDocument& document, const TPlacement& at, int side) {
    tk::TBitmap bitmap;
    bitmap.SetSize(side, side);
    bitmap.Clear(0);
    tk::TBitmapData data;
    if (!bitmap.Map(tk::TMapAccess::ReadWrite, data)) return {};
    // Only the offset goes in the matrix; the width and height stretch the view box onto the
    // placement.
    document.Draw(data, tk::TMatrix::CreateTranslation(float(at.X), float(at.Y)), at.Width, at.Height);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        pixels.insert(pixels.end(), data.GetScanline(y), data.GetScanline(y) + side * 4);
    bitmap.Unmap(data);
    return pixels;
}

size_t DifferentChannels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += std::abs(int(a[i]) - int(b[i])) > 2;
    return count;
}

int DrawAtBothVouchedSizes(const std::string& bytes) {
    const std::unique_ptr<TvxSVGDocument> svg = TvxSVGDocument::Load(bytes);
    if (!svg) return 1;
    for (int side : {64, 512}) {
        tk::TBitmap bitmap;
        bitmap.SetSize(side, side);
        tk::TBitmapData pixels;
        if (!bitmap.Map(tk::TMapAccess::ReadWrite, pixels)) return 2;
        svg->Draw(pixels, tk::TMatrix::Identity(), side, side);
        bitmap.Unmap(pixels);
    }
    return 0;
}

} // namespace vx::test
