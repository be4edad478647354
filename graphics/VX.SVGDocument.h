#pragma once
// An SVG document parsed by librsvg: the one place that reads, measures and draws SVG, for the kit's SVG
// images and for the SVG shapes alike, so that the two always agree on a document's size. A document is
// made from its bytes alone: without a base URL librsvg resolves no reference to a file or the network,
// and without the unlimited flag it refuses oversized and too deeply nested documents; what costs more
// than its size to draw is refused before (graphics/VX.SVGGate.h).

#include "toolkit/FMX.Geometry.h"
#include "toolkit/FMX.Graphics.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

// Documents beyond this size are not parsed.
inline constexpr size_t MaxSVGDocumentBytes = 16 * 1024 * 1024;

class TvxSVGDocument {
  public:
    // None for no bytes, more than MaxSVGDocumentBytes, a document the gate refuses or one that does not
    // parse.
    static std::unique_ptr<TvxSVGDocument> Load(std::string_view bytes);
    ~TvxSVGDocument();
    TvxSVGDocument(const TvxSVGDocument&) = delete;
    TvxSVGDocument& operator=(const TvxSVGDocument&) = delete;

    // The root's size in pixels at 96 per inch. A percentage is of the view box's side; without a view
    // box a side in percent (or in font-relative units) is 0, unless both are (as absent sides are):
    // then the size is that of the document's ink.
    double Width() const { return FWidth; }
    double Height() const { return FHeight; }
    // The declared view box, else the ink's bounds for a root sized by them, else (0, 0, Width, Height).
    const tk::TRectF& ViewBox() const { return FViewBox; }
    // An element with this id (without "#").
    bool HasElement(const std::string& id) const;

    // Draws into mapped premultiplied BGRA pixels: the view box stretched onto the rectangle (0, 0, width,
    // height) in the space that matrix maps to the pixels; only the element with id when the document has
    // one. A view box without area, or a rectangle or matrix that maps nothing, draws nothing.
    void Draw(const tk::TBitmapData& pixels, const tk::TMatrix& matrix, double width, double height,
              const std::string& id = {}) const;

  private:
    struct THandle;
    explicit TvxSVGDocument(std::unique_ptr<THandle> handle);
    void Measure();
    void MeasureContent();

    std::unique_ptr<THandle> FHandle;
    double FWidth = 0, FHeight = 0;
    tk::TRectF FViewBox;
    bool FSizedByContent = false;
};

} // namespace vx
