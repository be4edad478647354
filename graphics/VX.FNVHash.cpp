/*
 * Folds each byte into a running 32-bit hash: XOR with the byte, then multiply by the prime,
 * wrapping modulo 2^32.
 */
#include "graphics/VX.FNVHash.h"

namespace vx {

void FNV1aUpdate(const void* buffer, size_t length, uint32_t& hash) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * FNV1aPrime;
}

} // namespace vx
