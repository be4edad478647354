#pragma once
// SVG documents that cost a renderer far more than their size, as stored image collections may hold
// them; made on demand so that the repository keeps none.

#include <string>

namespace vx::test {

// On one line, as data URLs hold it.
std::string Base64(const std::string& bytes);
// A valid 8-bit grey PNG of zeros; its compressed data grows with the pixels but is small.
std::string PNGOfZeros(int width, int height);

// One entity of 100,000 characters referenced 20,000 times (about 160 KB).
std::string EntityExpansionSVG();
// One text element of that many characters.
std::string LongTextSVG(int characters);
// A 20,000 by 20,000 PNG embedded as a data URL (about 520 KB).
std::string HugeEmbeddedPNGSVG();
// An image element showing the data URL.
std::string ImageSVG(const std::string& dataURL);

} // namespace vx::test
