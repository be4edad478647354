#pragma once
// The check an SVG document passes before a renderer sees it. SVG comes from stored image collections
// and is untrusted, and a renderer's cost is not bounded by the size of the text: entities expand,
// text is laid out at a cost that grows with the square of its length, and an embedded image decodes
// to far more memory than its bytes. The gate reads the text once, in one pass, and refuses:
// - anything but plain text markup: NUL bytes (UTF-16/32) other than a padding at the end, gzip data,
// encodings whose markup is not
//   ASCII (UTF-7, EBCDIC ...);
// - markup declarations: a document type whose internal subset holds anything but attribute list
//   declarations (and comments) that default no attribute other than a namespace, and internal entities
//   whose literal value holds no markup and no reference (graphics/VX.SVGEntities.h); any other markup
//   declaration. Every attribute the renderer sees is in the text, and every reference expands to a
//   value written there: the gate reads attributes, text and style sheets with their references
//   expanded, and counts the expansions against MaxSVGEntityExpansion;
// - XInclude, which pulls in text and documents from data URLs unseen;
// - text in text elements weighing more than MaxSVGTextCost, all together;
// - embedded data (data: URLs anywhere the renderer may load them: attributes, style sheets,
//   processing instructions; with CSS escapes replaced but in references) that is not a PNG, JPEG, GIF or
//   WebP image whose header gives a size within bounds, or an SVG document that passes the gate itself,
//   nested at most MaxSVGNesting deep, or in a style sheet a font (TrueType, OpenType, WOFF), which the
//   renderer does not load.
// Images count by the pixels their decoder makes, all of them together; fonts by their bytes.
// - a drawing that costs more than its caps (graphics/VX.SVGCost.h counts it): elements, and elements as
//   drawn (an element referred to counts once more for every time it is drawn: use, filters, clip paths,
//   masks, patterns, markers at every vertex); path segments, in one path and all together, and their
//   pairs (the crossings a path's filling and stroking may meet); filter primitives as applied, by their
//   passes over the pixels of their regions at 512 pixels a side; dashes (outlines over the shortest dash
//   pattern); text larger than the view. Text counts as drawn too.
// - filter primitives with numbers the renderer cannot take: a convolution kernel that is not as long as
//   its order makes it, or longer than MaxSVGKernelNumbers; a turbulence of more than
//   MaxSVGTurbulenceOctaves octaves. These anywhere in the document, drawn or not.
// The check's cost is linear in the text; what it keeps is bounded by the element cap.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Text as drawn, weighed as characters: the renderer lays out each run of characters between two tags
// at a cost that grows with the square of its length (5,000 in one run take it about as long as 100,000
// in runs of ten), so a run of n characters weighs n + n * n / SVGTextRunSquaresPerCharacter more; and it
// fills each letter's outline, so every character weighs 1 + SVGTextAreaWeight * s * s, s being the
// largest font size as drawn in sides of the view (letters of the view's size weigh 3; ordinary labels
// hardly more than 1). At the cap the renderer lays out and draws in about a second at 64 pixels.
inline constexpr double MaxSVGTextCost = 65536;
inline constexpr double SVGTextRunSquaresPerCharacter = 250;
inline constexpr double SVGTextAreaWeight = 2;
// The toolkit's largest bitmap side.
inline constexpr int64_t MaxSVGImageSide = 16384;
// 64 MiB of pixels at 4 bytes each, for all embedded images together.
inline constexpr int64_t MaxSVGImagePixels = int64_t(16) * 1024 * 1024;
// Documents embedded in documents embedded in the document.
inline constexpr int MaxSVGNesting = 2;
// What entity references expand to, all together, in characters (Illustrator's namespaces take a few
// hundred, its style entities some tens on each element). The dearest use of 1 MiB of expansions, a
// style sheet of short rules, costs the renderer about 0.17 s and 75 MB; one entity of 100,000
// characters referenced 20,000 times (2 GB) takes it 2.5 s and 1.9 GB.
inline constexpr int64_t MaxSVGEntityExpansion = int64_t(1024) * 1024;
// Entities one document declares (Illustrator declares a dozen): each costs the gate a table entry, and
// librsvg 2.54 loses 100 bytes for each one it parses.
inline constexpr int MaxSVGEntities = 256;
// Bytes of fonts embedded in style sheets, all together. The renderer loads none of them, only its style
// sheet parser reads past them (an electronics part's font takes 10 to 50 KB).
inline constexpr int64_t MaxSVGFontBytes = int64_t(4) * 1024 * 1024;
// Elements in the text: the renderer keeps a few hundred bytes for each, the gate about 250 (a symbol
// collection of 30,000 elements takes the renderer 80 MB).
inline constexpr int MaxSVGElements = 65536;
// Elements as drawn; each costs the renderer some microseconds.
inline constexpr double MaxSVGElementInstances = 50000;
// Segments (lines, curves, arcs; a rectangle or an ellipse counts as a few) of one path, and of all paths
// as drawn: one stroked path of 262,144 short segments takes the renderer about a second and 150 MB at
// 512 pixels, a million of them in many paths about as long and a third of that.
inline constexpr double MaxSVGPathSegments = 262144;
inline constexpr double MaxSVGSegments = 1048576;
// The gate vouches for a drawing of up to this many pixels a side: what depends on pixels is weighed at
// this size. The program draws larger pictures too; what they cost grows with their pixels (README).
inline constexpr double SVGVouchedSide = 512;
// The crossings the raster may meet, of one path and of all as drawn: a path of n segments counts n and
// the pairs of its segments that meet in a cell as large as its segments are long on average (each pair
// as often as it shares a cell; graphics/VX.SVGCrossings.h): about 0.7 n * n for segments between random
// points of the view (2,000 of them take the renderer 0.7 s at 512 pixels, 4,000 1.8 s, whether the
// view is small or large), a few n for an outline however detailed (a flag's emblem of 15,000 segments
// draws in 25 ms).
inline constexpr double MaxSVGSegmentPairs = 2048.0 * 2048.0;
// Filter primitives as applied, weighed by their passes over the pixels of their region at 512 pixels,
// in passes over the whole view (graphics/VX.SVGCost.Filters.cpp): a colour matrix over it is one (15 to
// 20 ms in librsvg on a loaded machine), a blur or lighting 2.5, a displacement 16, a turbulence 1.5 and
// 1.1 for each octave, a convolution 1 and one for every 11 numbers of its kernel, a morphology 1.25
// and its radius in pixels squared (up to 4 times the radius and 80); a flood, an offset or a tile a
// quarter. A kernel unit below a pixel counts the pixels it makes. A region larger than the view is
// clipped there; applying a filter costs a tenth of a pass, half a pass over the element, a twentieth
// of its primitives' passes and, for a blur in linear RGB, a fifth more over the whole view whatever
// the region. At the cap librsvg takes 1 to 2 s at 512 pixels: an emoji's 116 inner shadows over small
// parts of the picture weigh 123 passes (0.6 to 1 s), an icon's four dilations and shadows 125 (1.7 s).
inline constexpr double MaxSVGFilterCost = 128;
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

// Each run of text is laid out on its own (a text element, a tspan, what lies between two of them): it
// weighs as many characters more. 30,000 tspans of two letters take the renderer 1.5 s and 180 MB.
inline constexpr double SVGTextRunWeight = 8;
// Elements and references nested as drawn (a use showing a group that uses another ...): the renderer
// recurses through every level, up to 13 KB of stack a reference, 6.5 KB a level (a chain of 650
// patterns, 870 uses overflows its 8 MB; 1 MB holds 80 patterns). At the cap it takes at most 1.7 MB.
inline constexpr double MaxSVGDrawingDepth = 256;
// Layers held at once along one chain: a filtered element and a pattern's tile hold a surface of the
// drawing's size (1 MB at 512 pixels), a masked element two; a chain of 250 masks takes 270 MB at 512
// pixels, 1,000 of them overflow the stack, 32 take 47 MB. An feImage showing an element draws it finer at
// every level it nests (two levels take 740 MB at 512 pixels): it weighs SVGFeImageLayerDepth.
inline constexpr double MaxSVGLayerDepth = 64;
inline constexpr double SVGFeImageLayerDepth = 32;
// Layers composited, each of the drawing's size whatever the element's: opacity, a filter, a blend, a
// pattern's tile weigh 1 (0.27 ms at 512 pixels), a mask SVGMaskLayers (its content's luminance on a
// surface of its own: 2.5 ms); shapes and strokes weigh the share of the view they cover, SVGFillsPerLayer
// views a layer (40,000 strokes over the view take 1.7 s at 512 pixels). At the cap about 0.6 s.
inline constexpr double MaxSVGLayers = 2048;
inline constexpr double SVGMaskLayers = 10;
inline constexpr double SVGFillsPerLayer = 6;
// Pixels of embedded images as drawn, each image once for every time it is drawn: the renderer filters
// every pixel of the image at each draw (7.5 ns at 512 pixels; a 2000 by 2000 PNG drawn 900 times takes
// it 27 s). At the cap about 0.5 s, four images of the largest size.
inline constexpr double MaxSVGImageDrawnPixels = double(int64_t(64) * 1024 * 1024);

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
    ReferencesTooDeep,
    TooManyLayers,
    TooManyImageDraws,
    EntitiesTooLarge,
    FontsTooLarge,
};

TvxSVGVerdict CheckSVGDocument(std::string_view text);
// Whether the verdict refuses what drawing the document would cost (and not what it is).
bool SVGVerdictRefusesCost(TvxSVGVerdict verdict);
// What the verdict refuses, with its cap ("a path of more than 262144 segments ...").
std::string SVGVerdictText(TvxSVGVerdict verdict);
inline bool SVGDocumentPassesGate(std::string_view text) {
    return CheckSVGDocument(text) == TvxSVGVerdict::Accepted;
}

} // namespace vx
