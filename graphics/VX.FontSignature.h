#pragma once
// Fonts told by their first bytes, as style sheets embed them in data URLs (@font-face): TrueType,
// OpenType, their collections, WOFF and WOFF2.

#include <cstddef>
#include <cstdint>

namespace vx {

// Enough leading bytes to tell.
inline constexpr size_t FontSignatureBytes = 4;
bool IsFontData(const uint8_t* first, size_t count);

} // namespace vx
