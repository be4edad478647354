// Stored entries and the finished archive are copied inside the kernel in pieces of at most 1 MiB; a
// kernel that refuses or fails part-way leaves the rest to reading and writing, and a stored entry's
// checksum is that of the bytes the archive holds.

#include "archive/System.Zip2.h"
#include "archive/VX.FileRangeCopy.h"
#include "archive/VX.ProfileArchiver.h"
#include "tests/archive/ZipTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vx {
namespace {

using test::ToText;

// The kernel as a test plays it; a plain function, so its settings live here.
struct FakeKernel {
    int Errno = 0;        // the refusal or failure to play, 0 for none
    int PiecesBefore = 0; // pieces copied before it
    int Calls = 0;
    size_t LargestPiece = 0;
    bool ChangeSourceAfterEachPiece = false;
};
FakeKernel gKernel;

ssize_t PlayedCopyFileRange(int source, off_t* sourceOffset, int dest, off_t* destOffset, size_t count,
                            unsigned flags) {
    gKernel.LargestPiece = std::max(gKernel.LargestPiece, count);
    if (gKernel.Errno != 0 && gKernel.Calls++ >= gKernel.PiecesBefore) {
        errno = gKernel.Errno;
        return -1;
    }
    const off_t start = *sourceOffset;
    const ssize_t n = ::copy_file_range(source, sourceOffset, dest, destOffset, count, flags);
    // As if the file were being rewritten while it is copied: what a second read of it would see is
    // no longer what went into the archive.
    if (n > 0 && gKernel.ChangeSourceAfterEachPiece) {
        const int writable = ::open(("/proc/self/fd/" + std::to_string(source)).c_str(), O_WRONLY);
        if (writable >= 0) {
            EXPECT_EQ(::pwrite(writable, "CHANGED", 7, start), 7);
            ::close(writable);
        }
    }
    return n;
}

class KernelCopy : public test::ZipTest {
  protected:
    void SetUp() override {
        gKernel = FakeKernel{};
        SetCopyFileRangeFunction(PlayedCopyFileRange);
    }
    void TearDown() override { SetCopyFileRangeFunction(nullptr); }

    // Writes one stored entry of the data through a file archive; answers the last progress position.
    int64_t WriteStored(const std::string& data, const std::string& archive) {
        const std::string source = FDir.WriteFile("source.mp4", data);
        int64_t last = -1;
        TZipFile zip;
        zip.OnProgress = [&](void*, const std::string&, const TZipHeader&, int64_t position) {
            last = position;
        };
        zip.Open(archive, zmWrite);
        zip.Add(source, "clip.mp4", zcStored);
        zip.Close();
        return last;
    }

    std::string ReadEntry(const std::string& archive) {
        TZipFile zip;
        zip.Open(archive, zmRead);
        TBytes bytes;
        zip.Read(0, bytes); // checks the CRC-32
        return ToText(bytes);
    }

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

TEST_F(KernelCopy, StoredEntriesAndTheFinishedArchiveComeOutWholeWhateverTheKernelDoes) {
    const std::string data = test::NoiseBytes((7 << 19) + 4321, 11); // 3.5 MiB and a bit
    for (const KernelCase& c : kRefusals) {
        SCOPED_TRACE(std::to_string(c.Errno) + " after " + std::to_string(c.PiecesBefore) + " pieces");
        gKernel = FakeKernel{c.Errno, c.PiecesBefore};
        const std::string archive = FDir / "stored.zip";
        EXPECT_EQ(WriteStored(data, archive), static_cast<int64_t>(data.size()));
        EXPECT_TRUE(ReadEntry(archive) == data);
        EXPECT_LE(gKernel.LargestPiece, static_cast<size_t>(1 << 20));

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

TEST_F(KernelCopy, AStoredEntrysChecksumIsThatOfTheBytesInTheArchive) {
    gKernel.ChangeSourceAfterEachPiece = true;
    const std::string data(3 << 20, 'm');
    const std::string archive = FDir / "changing.zip";
    WriteStored(data, archive);
    EXPECT_GT(gKernel.LargestPiece, 0u) << "the kernel copy was not used";
    EXPECT_TRUE(ReadEntry(archive) == data);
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
