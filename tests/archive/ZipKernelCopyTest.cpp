// The finished archive is copied inside the kernel in pieces of at most 1 MiB; a kernel that refuses or
// fails part-way leaves the rest to reading and writing.

#include "archive/VX.FileRangeCopy.h"
#include "archive/VX.ProfileArchiver.h"
#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vx {
namespace {

// The kernel as a test plays it; a plain function, so its settings live here.
struct FakeKernel {
    int Errno = 0;        // the refusal or failure to play, 0 for none
    int PiecesBefore = 0; // pieces copied before it
    int Calls = 0;
    size_t LargestPiece = 0;
};
FakeKernel gKernel;

ssize_t PlayedCopyFileRange(int source, off_t* sourceOffset, int dest, off_t* destOffset, size_t count,
                            unsigned flags) {
    gKernel.LargestPiece = std::max(gKernel.LargestPiece, count);
    if (gKernel.Errno != 0 && gKernel.Calls++ >= gKernel.PiecesBefore) {
        errno = gKernel.Errno;
        return -1;
    }
    return ::copy_file_range(source, sourceOffset, dest, destOffset, count, flags);
}

class KernelCopy : public test::ZipTest {
  protected:
    void SetUp() override {
        gKernel = FakeKernel{};
        SetCopyFileRangeFunction(PlayedCopyFileRange);
    }
    void TearDown() override { SetCopyFileRangeFunction(nullptr); }

    test::TempDir FDir;
};

struct KernelCase {
    int Errno;
    int PiecesBefore;
};

const KernelCase kRefusals[] = {
    {0, 0},     {EXDEV, 0},  {ENOSYS, 0}, {EOPNOTSUPP, 0}, {EINVAL, 0},
    {EXDEV, 1}, {EINVAL, 2}, {EIO, 1},    {ENOSPC, 3},
};

TEST_F(KernelCopy, TheFinishedArchiveComesOutWholeWhateverTheKernelDoes) {
    const std::string archive = FDir.WriteFile("archive.zip", test::NoiseBytes((7 << 19) + 4321, 11));
    for (const KernelCase& c : kRefusals) {
        SCOPED_TRACE(std::to_string(c.Errno) + " after " + std::to_string(c.PiecesBefore) + " pieces");
        gKernel = FakeKernel{c.Errno, c.PiecesBefore};
        int32_t lastPercent = -1;
        const bool copied = CopyFileWithProgress(
            archive, FDir / "copy.zip",
            [&](void*, const std::string&, int32_t percent) { lastPercent = percent; }, nullptr, 50, 45);
        EXPECT_TRUE(copied);
        EXPECT_EQ(lastPercent, 95);
        EXPECT_TRUE(test::ReadWholeFile(FDir / "copy.zip") == test::ReadWholeFile(archive));
        EXPECT_LE(gKernel.LargestPiece, static_cast<size_t>(1 << 20));
    }
}

TEST_F(KernelCopy, ACancelDuringTheArchiveCopyLeavesNoDestination) {
    const std::string source = FDir.WriteFile("archive.zip", test::NoiseBytes(5 << 20, 12));
    std::atomic<bool> cancel{false};
    int events = 0;
    const bool copied = CopyFileWithProgress(
        source, FDir / "copy.zip",
        [&](void*, const std::string&, int32_t) {
            if (++events == 2) cancel = true;
        },
        &cancel, 50, 45);
    EXPECT_FALSE(copied);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(test::ListingOf(FDir.Path()), std::vector<std::string>{"archive.zip"});
}

} // namespace
} // namespace vx
