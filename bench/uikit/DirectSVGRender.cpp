/*
 * Parses the SVG bytes into a librsvg handle once and keeps its view box; each call draws the
 * whole document into a new ARGB32 surface, fitted and centred, then discards it.
 */
#include "bench/uikit/DirectSVGRender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vx::bench {

TDirectSVGRender::TDirectSVGRender(const std::string& svg, int size) : FSize(size) {
    FHandle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr);
    if (!FHandle) {
        std::fprintf(stderr, "librsvg cannot parse the document\n");
        std::exit(2);
    }
    rsvg_handle_set_dpi(FHandle, 96);
    gboolean hasWidth, hasHeight, hasViewBox;
    RsvgLength width, height;
    rsvg_handle_get_intrinsic_dimensions(FHandle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &FBox);
}

TDirectSVGRender::~TDirectSVGRender() {
    g_object_unref(FHandle);
}

void TDirectSVGRender::operator()() const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FSize, FSize);
    cairo_t* cr = cairo_create(surface);
    // The smaller ratio fits the whole box: a 64 x 32 box at size 64 gives scale 1, offsets 0 and
    // 16.
    const double scale = std::min(FSize / FBox.width, FSize / FBox.height);
    cairo_translate(cr, (FSize - FBox.width * scale) / 2, (FSize - FBox.height * scale) / 2);
    cairo_scale(cr, scale, scale);
    // The context is already scaled, so the viewport spans the view box in its own units.
    const RsvgRectangle viewport{0, 0, FBox.width, FBox.height};
    rsvg_handle_render_document(FHandle, cr, &viewport, nullptr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace vx::bench
