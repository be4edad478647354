#pragma once
// An SVG document drawn by the project's SVG document and by librsvg alone, pixel for pixel, for the
// tests that show a document is drawn as librsvg draws it.

#include "graphics/VX.SVGDocument.h"
#include "toolkit/FMX.Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

// The view box fitted into a square of that side and centred, as a user places an icon.
struct TPlacement {
    double X = 0, Y = 0, Width = 0, Height = 0;
};

TPlacement Fitted(const tk::TRectF& box, int side);

// librsvg alone: a document with a view box fitted by librsvg into the placement, one without scaled
// there from its size in pixels. Empty when librsvg does not parse it or it has neither.
std::vector<uint8_t> DrawnByLibrsvg(const std::string& bytes, const TPlacement& at, int side);

std::vector<uint8_t> DrawnByTheDocument(const TvxSVGDocument& document, const TPlacement& at, int side);

// Loads the document and draws it at 64 and at 512 pixels a side, as the gate vouches for; 0 when both
// drew, 1 when it did not load, 2 when a bitmap could not be mapped. For a child's body.
int DrawAtBothVouchedSizes(const std::string& bytes);

// Channels further apart than rounding can take them.
size_t DifferentChannels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

} // namespace vx::test
