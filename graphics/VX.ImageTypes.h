#pragma once
// The image type of encoded data, told from its first bytes.

#include "runtime/Streams.h"

#include <string>

namespace vx {

// ".gif", ".bmp", ".png", ".tiff" or ".jpg"; empty when the first four bytes match none. The
// stream's position is left as it was.
std::string ImageTypeOfStream(TStream& stream);
// The same for a file; a file whose header matches nothing answers its extension (lower case).
std::string ImageTypeOfFile(const std::string& fileName);

} // namespace vx
