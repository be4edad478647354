#pragma once
// SVG documents that cost a renderer far more than their size, as stored image collections may hold
// them; made on demand so that the repository keeps none.

#include <string>

namespace vx::test {

// On one line, as data URLs hold it.
std::string Base64(const std::string& bytes);
// A valid 8-bit grey PNG of zeros; its compressed data grows with the pixels but is small.
std::string PNGOfZeros(int width, int height);

// One entity of 100,000 characters referenced 20,000 times (about 160 KB) in a text.
std::string EntityExpansionSVG();
// The same in one attribute, and in a style sheet as rules.
std::string EntityExpansionInAnAttributeSVG();
std::string EntityExpansionInAStyleSheetSVG();
// Ten levels of entities, each referring ten times to the one below: 10^9 characters from 1 KB.
std::string BillionLaughsSVG();
// An entity from a file or the network.
std::string ExternalEntitySVG();
// A parameter entity, expanded in the internal subset itself.
std::string ParameterEntitySVG();
// One text element of that many characters.
std::string LongTextSVG(int characters);
// A 20,000 by 20,000 PNG embedded as a data URL (about 520 KB).
std::string HugeEmbeddedPNGSVG();
// An image element showing the data URL.
std::string ImageSVG(const std::string& dataURL);

} // namespace vx::test
