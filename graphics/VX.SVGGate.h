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

#include <cstdint>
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
};

TvxSVGVerdict CheckSVGDocument(std::string_view text);
inline bool SVGDocumentPassesGate(std::string_view text) {
    return CheckSVGDocument(text) == TvxSVGVerdict::Accepted;
}

} // namespace vx
