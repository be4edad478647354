/*
 * Compares the first four bytes against each known font signature in turn; fewer than four bytes
 * is never a font.
 */
#include "graphics/VX.FontSignature.h"

#include <cstring>

namespace vx {

bool IsFontData(const uint8_t* first, size_t count) {
    static const char* const Signatures[] = {
        "\x00\x01\x00\x00", "true", "typ1", "OTTO", "ttcf", "wOFF", "wOF2"};
    if (count < FontSignatureBytes) return false;
    for (const char* signature : Signatures)
        if (std::memcmp(first, signature, FontSignatureBytes) == 0) return true;
    return false;
}

} // namespace vx
