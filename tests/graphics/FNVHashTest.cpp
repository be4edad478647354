// The 32-bit FNV-1a hash against the published test vectors, and built up in pieces.

#include "graphics/VX.FNVHash.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

uint32_t HashOf(const std::string& text) {
    uint32_t hash = FNV1aInit();
    FNV1aUpdate(text.data(), text.size(), hash);
    return hash;
}

TEST(FNVHash, MatchesTheReferenceVectors) {
    struct Case {
        const char* text;
        uint32_t hash;
    } const cases[] = {
        {"", 0x811C9DC5u},
        {"a", 0xE40C292Cu},
        {"foobar", 0xBF9CF968u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashOf(c.text), c.hash) << '"' << c.text << '"';
}

TEST(FNVHash, BytesAreTakenUnsigned) {
    // 0xFF must xor as 255, not as a sign-extended -1 (which would flip the upper bits).
    const unsigned char high = 0xFF;
    uint32_t hash = FNV1aInit();
    FNV1aUpdate(&high, 1, hash);
    EXPECT_EQ(hash, (0x811C9DC5u ^ 0xFFu) * 16777619u);
}

TEST(FNVHash, PiecesHashLikeTheWhole) {
    const std::string text = "polygon points";
    uint32_t hash = FNV1aInit();
    FNV1aUpdate(text.data(), 5, hash);
    FNV1aUpdate(text.data() + 5, text.size() - 5, hash);
    EXPECT_EQ(hash, HashOf(text));
}

} // namespace
} // namespace vx
