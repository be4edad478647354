#pragma once
// The check an SVG document passes before a renderer sees it. SVG comes from stored image collections
// and is untrusted, and a renderer's cost is not bounded by the size of the text: entities expand,
// text is laid out at a cost that grows with the square of its length, and an embedded image decodes
// to far more memory than its bytes. The gate reads the text once, in one pass, and refuses:
// - anything but plain text markup: NUL bytes (UTF-16/32), gzip data, encodings whose markup is not
//   ASCII (UTF-7, EBCDIC ...);
// - entity declarations: a document type with an internal subset, any other markup declaration;
// - XInclude, which pulls in text and documents from data URLs unseen;
// - more than MaxSVGTextCharacters characters in text elements, all together;
// - embedded data (data: URLs anywhere the renderer may load them: attributes, style sheets,
//   processing instructions) that is not a PNG, JPEG, GIF or WebP image whose header gives a size
//   within bounds, or an SVG document that passes the gate itself, nested at most MaxSVGNesting deep.
// Images count by the pixels their decoder makes, all of them together.
// - a drawing that costs more than its caps (graphics/VX.SVGCost.h counts it): elements, and elements as
//   drawn (an element referred to counts once more for every time it is drawn: use, filters, clip paths,
//   masks, patterns, markers at every vertex); path segments, in one path and all together, and their
//   pairs (a path's crossings, which its filling and stroking meet, grow with their square); filter
//   primitives as applied; dashes (outlines over the shortest dash pattern); text larger than the view.
//   Text characters count as drawn too.
// - filter primitives with numbers the renderer cannot take: a convolution kernel that is not as long as
//   its order makes it, or longer than MaxSVGKernelNumbers; a turbulence of more than
//   MaxSVGTurbulenceOctaves octaves. These anywhere in the document, drawn or not.
// The check's cost is linear in the text; what it keeps is bounded by the element cap.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Icons hold a few letters; an illustration's labels a few hundred. At this many characters one text
// element lays out in about 0.1 s.
inline constexpr int64_t MaxSVGTextCharacters = 1000;
// The toolkit's largest bitmap side.
inline constexpr int64_t MaxSVGImageSide = 16384;
// 64 MiB of pixels at 4 bytes each, for all embedded images together.
inline constexpr int64_t MaxSVGImagePixels = int64_t(16) * 1024 * 1024;
// Documents embedded in documents embedded in the document.
inline constexpr int MaxSVGNesting = 2;
// Elements in the text: the renderer keeps a few hundred bytes for each, the gate a few numbers.
inline constexpr int MaxSVGElements = 20000;
// Elements as drawn; each costs the renderer some microseconds.
inline constexpr double MaxSVGElementInstances = 50000;
// Segments of one path (lines, curves, arcs; a rectangle or an ellipse counts as a few).
inline constexpr double MaxSVGPathSegments = 4096;
// Segments of all paths as drawn, and the sum of each drawn path's segments squared: one path of
// MaxSVGPathSegments segments that all cross each other draws in about half a second.
inline constexpr double MaxSVGSegments = 262144;
inline constexpr double MaxSVGSegmentPairs = MaxSVGPathSegments * MaxSVGPathSegments;
// Filter primitives as applied (a drop shadow takes four or five); 32 dilations over a 64 pixel view take
// the renderer about half a second.
inline constexpr double MaxSVGFilterPrimitives = 32;
// Dashes along all outlines; each takes the stroker about 40 bytes.
inline constexpr double MaxSVGDashes = 1000000;
// The largest font size as drawn, in sides of the view box.
inline constexpr double MaxSVGTextToView = 8;
// A convolution kernel of 20 by 20. librsvg 2.54 aborts the process on a kernel of 400 numbers or more
// whose order is not 400 numbers (21 by 21, or 3 by 3 with 401 numbers); a kernel must hold as many
// numbers as its order gives, and at most this many.
inline constexpr double MaxSVGKernelNumbers = 400;
// Each octave halves the amplitude: past 16 octaves they add less than a 16-bit channel resolves, while
// the renderer's time grows with them (100,000 octaves take it half a minute at 64 pixels).
inline constexpr double MaxSVGTurbulenceOctaves = 16;

enum class TvxSVGVerdict {
    Accepted,
    NotPlainText,
    Malformed,
    EntityDeclaration,
    XInclude,
    TextTooLong,
    ImageTooLarge,
    ImagesTooLarge,
    UnreadableEmbeddedData,
    NestedTooDeep,
    TooManyElements,
    TooManyInstances,
    PathTooLong,
    PathsTooComplex,
    TooManyFilters,
    TooManyDashes,
    TextTooLarge,
    BadConvolutionKernel,
    TooManyOctaves,
};

TvxSVGVerdict CheckSVGDocument(std::string_view text);
// Whether the verdict refuses what drawing the document would cost (and not what it is).
bool SVGVerdictRefusesCost(TvxSVGVerdict verdict);
// What the verdict refuses, with its cap ("a path of more than 4096 segments").
std::string SVGVerdictText(TvxSVGVerdict verdict);
inline bool SVGDocumentPassesGate(std::string_view text) {
    return CheckSVGDocument(text) == TvxSVGVerdict::Accepted;
}

} // namespace vx
