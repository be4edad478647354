/*
 * Tells an image type from the first four bytes of a stream or file. A file falls back to its
 * lower-cased extension when those bytes match nothing or it cannot be opened or read.
 */
#include "graphics/VX.ImageTypes.h"

#include "runtime/Exceptions.h"
#include "runtime/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace vx {

namespace {
std::string ImageTypeOfHeader(const uint8_t* h, int64_t size) {
    if (size < 4) return {};
    if (std::memcmp(h, "GIF8", 4) == 0) return ".gif";
    if (h[0] == 'B' && h[1] == 'M') return ".bmp";
    if (std::memcmp(h, "\x89PNG", 4) == 0) return ".png";
    // Both TIFF byte orders are accepted.
    if (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0) return ".tiff";
    if (h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return ".jpg";
    return {};
}
} // namespace

std::string ImageTypeOfStream(TStream& stream) {
    const int64_t start = stream.Position();
    uint8_t header[4] = {};
    // Read may return fewer than four bytes; got carries that count, so a short stream matches
    // nothing.
    const int64_t got = stream.Read(header, sizeof header);
    // Restored before matching, so the caller can read from the same start again.
    stream.SetPosition(start);
    return ImageTypeOfHeader(header, got);
}

std::string ImageTypeOfFile(const std::string& fileName) {
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        const std::string type = ImageTypeOfStream(file);
        if (!type.empty()) return type;
    } catch (const Exception&) {
        // An unreadable file is told by its name alone.
    }
    std::string extension = ExtractFileExt(fileName);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

} // namespace vx
