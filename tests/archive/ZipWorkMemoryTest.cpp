// An archive takes work memory for what it holds: opening, reading, extracting and adding to a small
// one never maps a whole copy block or read window (fresh memory costs the kernel a fault per page).

#include "runtime/Streams.h"
#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The largest array the program allocates while armed; arrays are what work buffers are made of.
std::atomic<bool> gArmed{false};
std::atomic<size_t> gLargest{0};

} // namespace

void* operator new[](std::size_t size) {
    if (gArmed.load()) {
        size_t seen = gLargest.load();
        while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace vx {
namespace {

class ZipWorkMemory : public test::ZipTest {};

TEST_F(ZipWorkMemory, ASmallArchiveTakesNoWholeBlockOrWindow) {
    TBytesStream archive;
    {
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.Add(test::ToBytes(std::string(3000, 'd')), "deflated.txt", zcDeflate);
        zip.Add(test::ToBytes("stored bytes"), "stored.bin", zcStored);
        zip.Close();
    }
    test::TempDir dir;
    gLargest = 0;
    gArmed = true;
    TZipFile zip;
    zip.Open(archive, zmRead);
    for (int i = 0; i < zip.FileCount(); ++i) {
        TBytes bytes;
        zip.Read(i, bytes);
        zip.Extract(i, dir.Path(), true);
    }
    zip.Close();
    zip.Open(archive, zmReadWrite);
    zip.Add(test::ToBytes("added"), "added.txt", zcDeflate);
    zip.Close();
    gArmed = false;
    // The zlib streams' own 64 KiB buffers are the largest left.
    EXPECT_LE(gLargest.load(), size_t{64 << 10});
    EXPECT_EQ(test::ReadWholeFile(dir / "stored.bin"), "stored bytes");
}

} // namespace
} // namespace vx
