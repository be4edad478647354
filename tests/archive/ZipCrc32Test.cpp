// The archive's CRC-32 answers what zlib's does for every length, alignment and running value, whether
// the processor folds long runs in vectors or not.

#include "archive/System.Zip2.Internal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace vx {
namespace {

uint32_t ZlibCrc32(uint32_t crc, const uint8_t* data, size_t count) {
    return static_cast<uint32_t>(crc32_z(crc, data, static_cast<z_size_t>(count)));
}

TEST(ZipCrc32, AgreesWithZlibForEveryLengthAlignmentAndRunningValue) {
    const std::string noise = test::NoiseBytes((1 << 20) + 600, 31);
    const auto* bytes = reinterpret_cast<const uint8_t*>(noise.data());
    // Around each boundary the folding meets: 16, 64 and 256 bytes and their multiples.
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 1100; ++length)
        lengths.push_back(length);
    for (const size_t length : {4095, 4096, 4097, 65536 + 255, 1 << 20})
        lengths.push_back(length);
    for (const uint32_t running : {0u, 0xFFFFFFFFu, 0x1234ABCDu}) {
        for (const size_t offset : {0, 1, 7, 63}) {
            for (const size_t length : lengths) {
                ASSERT_EQ(zipdetail::Crc32(running, bytes + offset, static_cast<int64_t>(length)),
                          ZlibCrc32(running, bytes + offset, length))
                    << "running " << running << ", offset " << offset << ", length " << length;
            }
        }
    }
}

TEST(ZipCrc32, ARunSplitAnywhereGivesTheWholeRunsValue) {
    const std::string noise = test::NoiseBytes(3000, 32);
    const auto* bytes = reinterpret_cast<const uint8_t*>(noise.data());
    const uint32_t whole = ZlibCrc32(0, bytes, noise.size());
    for (const size_t split : {1, 15, 255, 256, 257, 1000, 2744, 2999}) {
        const uint32_t first = zipdetail::Crc32(0, bytes, static_cast<int64_t>(split));
        EXPECT_EQ(zipdetail::Crc32(first, bytes + split, static_cast<int64_t>(noise.size() - split)), whole)
            << "split at " << split;
    }
}

} // namespace
} // namespace vx
