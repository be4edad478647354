// A cancel raised while one large entry is written into an archive or extracted from one stops that
// entry part-way, whichever way its data goes: the entry is left out of the archive (which ends after
// the whole entries before it), and an extracted file is removed. The entries are 64 MiB of zeros,
// read from sparse files, so they cost little disk; how far the copy went after the cancel is measured
// in bytes, never in time.

#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kEntrySize = 64 * kMiB;
constexpr int64_t kCancelAt = 4 * kMiB;
// A copy looks at the flag before each block of at most 1 MiB, and progress may lag a block behind.
constexpr int64_t kAllowedAfterCancel = 3 * kMiB;

// Raised by a test's progress once an entry has gone on well past its cancel: the old way of copying a
// whole entry is then cut short instead of filling the disk.
struct TWentOnPastTheCancel {
    int64_t Position;
};

// Raises the cancel flag once an entry's progress reaches kCancelAt, and notes how far it got.
class TCancelInTheEntry {
  public:
    explicit TCancelInTheEntry(std::string entry) : FEntry(std::move(entry)) {}

    void Progress(const std::string& name, int64_t position) {
        if (name != FEntry) return;
        FLast = std::max(FLast, position);
        if (!FCancelledAt && position >= kCancelAt) {
            FCancelledAt = position;
            Flag = true;
        }
        if (FCancelledAt && position > *FCancelledAt + kAllowedAfterCancel)
            throw TWentOnPastTheCancel{position};
    }
    TZipProgressEvent Event() {
        return [this](void*, const std::string& name, const TZipHeader&, int64_t position) {
            Progress(name, position);
        };
    }
    bool Reached() const { return FCancelledAt.has_value(); }
    int64_t Last() const { return FLast; }

    std::atomic<bool> Flag{false};

  private:
    std::string FEntry;
    std::optional<int64_t> FCancelledAt;
    int64_t FLast = 0;
};

class ZipCancel : public test::ZipTest {
  protected:
    std::string SparseFile(const std::string& name, int64_t size) {
        const std::string path = FDir / name;
        const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(::ftruncate(handle, size), 0);
        ::close(handle);
        return path;
    }
    std::string SmallFile(const std::string& name) { return FDir.WriteFile(name, "a small file before it"); }

    static int64_t SizeOf(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
    }

    test::TempDir FDir;
};

TEST_F(ZipCancel, ACancelInALargeEntryBeingAddedLeavesItOutAndCutsTheArchive) {
    const struct {
        const char* Name;
        TZipCompression Method;
        int Threads;
    } cases[] = {
        {"deflated on the calling thread", zcDeflate, 1},
        {"stored through the copy pipeline", zcStored, 1},
        {"stored among deflate threads", zcStored, 4},
        {"deflated by deflate threads", zcDeflate, 4},
    };
    const std::string small = SmallFile("small.txt");
    const std::string big = SparseFile("big.bin", kEntrySize);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string archive = FDir / "cancel.zip";
        TCancelInTheEntry cancel(big);
        TZipFile zip;
        zip.OnProgress = cancel.Event();
        zip.Open(archive, zmWrite);
        zip.SetDeflateThreads(c.Threads);
        zip.SetCancel(&cancel.Flag);
        try {
            zip.Add(small, "small.txt", zcDeflate);
            zip.Add(big, "big.bin", c.Method);
            zip.Close();
        } catch (const TWentOnPastTheCancel& past) {
            ADD_FAILURE() << "the entry went on to " << past.Position << " bytes after the cancel";
            continue;
        }
        ASSERT_TRUE(cancel.Reached());
        EXPECT_TRUE(zip.Cancelled());
        EXPECT_LT(cancel.Last(), kEntrySize);
        EXPECT_LT(SizeOf(archive), kMiB) << "the unfinished entry's data stayed in the archive";
        TZipFile read;
        read.Open(archive, zmRead);
        ASSERT_EQ(read.FileCount(), 1);
        EXPECT_EQ(read.GetFileName(0), "small.txt");
    }
}

// A source that is no file: zeros, counted as they are read; the cancel comes from inside a read.
class TZeroSource : public TStream {
  public:
    TZeroSource(int64_t size, std::atomic<bool>& cancel) : FSize(size), FCancel(cancel) {}

    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = std::max<int64_t>(0, std::min(count, FSize - FPosition));
        std::memset(buffer, 0, static_cast<size_t>(n));
        FPosition += n;
        if (!FCancelledAt && FPosition >= kCancelAt) {
            FCancelledAt = FPosition;
            FCancel = true;
        }
        if (FCancelledAt && FPosition > *FCancelledAt + kAllowedAfterCancel)
            throw TWentOnPastTheCancel{FPosition};
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        FPosition = origin == TSeekOrigin::soBeginning ? offset
                    : origin == TSeekOrigin::soCurrent ? FPosition + offset
                                                       : FSize + offset;
        return FPosition;
    }
    int64_t Size() override { return FSize; }
    void SetSize(int64_t) override {}

  private:
    int64_t FSize;
    int64_t FPosition = 0;
    std::atomic<bool>& FCancel;
    std::optional<int64_t> FCancelledAt;
};

TEST_F(ZipCancel, ACancelInALargeEntryFromAStreamLeavesItOut) {
    for (const TZipCompression method : {zcDeflate, zcStored}) {
        SCOPED_TRACE(ZipCompressionName(method));
        std::atomic<bool> cancel{false};
        TZeroSource source(kEntrySize, cancel);
        TMemoryStream archive;
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.SetCancel(&cancel);
        try {
            zip.Add(test::ToBytes("before"), "before.txt", zcDeflate);
            zip.Add(source, "zeros.bin", method, 0100644);
            zip.Close();
        } catch (const TWentOnPastTheCancel& past) {
            ADD_FAILURE() << "the entry was read to " << past.Position << " bytes after the cancel";
            continue;
        }
        EXPECT_TRUE(zip.Cancelled());
        EXPECT_LT(archive.Size(), kMiB);
        TZipFile read;
        read.Open(archive, zmRead);
        ASSERT_EQ(read.FileCount(), 1);
        EXPECT_EQ(read.GetFileName(0), "before.txt");
    }
}

TEST_F(ZipCancel, ACancelInALargeEntryBeingExtractedRemovesItsFileAndExtractsNoMore) {
    const std::string big = SparseFile("big.bin", kEntrySize);
    for (const TZipCompression method : {zcDeflate, zcStored}) {
        SCOPED_TRACE(ZipCompressionName(method));
        const std::string archive = FDir / "big.zip";
        {
            TZipFile zip;
            zip.Open(archive, zmWrite);
            zip.Add(big, "big.bin", method);
            zip.Add(test::ToBytes("after"), "after.txt", zcDeflate);
            zip.Close();
        }
        const test::TempDir target;
        TCancelInTheEntry cancel(target / "big.bin");
        TZipFile zip;
        zip.OnProgress = cancel.Event();
        zip.Open(archive, zmRead);
        zip.SetCancel(&cancel.Flag);
        try {
            zip.ExtractAll(target.Path());
        } catch (const TWentOnPastTheCancel& past) {
            ADD_FAILURE() << "the entry went on to " << past.Position << " bytes after the cancel";
            continue;
        }
        ASSERT_TRUE(cancel.Reached());
        EXPECT_TRUE(zip.Cancelled());
        EXPECT_FALSE(PathExists(target / "big.bin", false)) << "the partial file stayed";
        EXPECT_FALSE(PathExists(target / "after.txt", false)) << "an entry after the cancel was extracted";
    }
}

} // namespace
} // namespace vx
