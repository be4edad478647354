// Zip64 at its boundaries. A sparse memory stream stands in for archives of more than 4 GiB; one real
// archive of that size is written from sparse files and checked with Info-ZIP.

#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint32_t kMarker = 0xFFFFFFFF;

// Holds only the pages that received non-zero bytes; everything else reads as zeros.
class TSparseStream : public TStream {
  public:
    // Copies at most the bytes left before FSize, walking the range page by page and filling pages
    // that were never stored with zeros. For example, 10 bytes from position 65530 take 6 bytes
    // from page 0 at offset 65530 and then 4 bytes from page 1 at offset 0.
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, count);
        auto* out = static_cast<uint8_t*>(buffer);
        for (int64_t done = 0; done < n;) {
            const int64_t page = (FPosition + done) / kPage;
            const int64_t offset = (FPosition + done) % kPage;
            const int64_t chunk = std::min(kPage - offset, n - done);
            const auto found = FPages.find(page);
            if (found == FPages.end())
                std::memset(out + done, 0, static_cast<size_t>(chunk));
            else
                std::memcpy(out + done, found->second.data() + offset, static_cast<size_t>(chunk));
            done += chunk;
        }
        FPosition += n;
        return n;
    }
    // A chunk creates a page only if it holds a non-zero byte, so gigabytes of zeros cost no
    // memory. Once a page exists, zeros are copied into it as well, so they overwrite earlier
    // data. Writing past the end leaves a gap that reads as zeros, and the size grows to the new
    // position.
    int64_t Write(const void* buffer, int64_t count) override {
        const auto* in = static_cast<const uint8_t*>(buffer);
        for (int64_t done = 0; done < count;) {
            const int64_t page = (FPosition + done) / kPage;
            const int64_t offset = (FPosition + done) % kPage;
            const int64_t chunk = std::min(kPage - offset, count - done);
            auto found = FPages.find(page);
            if (found != FPages.end() || !AllZero(in + done, chunk)) {
                if (found == FPages.end()) found = FPages.emplace(page, TBytes(kPage, 0)).first;
                std::memcpy(found->second.data() + offset, in + done, static_cast<size_t>(chunk));
            }
            done += chunk;
        }
        FPosition += count;
        FSize = std::max(FSize, FPosition);
        return count;
    }
    // Negative targets clamp to 0. Seeking past FSize does not grow the stream; only a later Write
    // does.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? FPosition
                                                                : FSize;
        FPosition = std::max<int64_t>(0, base + offset);
        return FPosition;
    }
    int64_t Size() override { return FSize; }
    // Drops every page that starts at or after the new size; rounding up keeps the page the new
    // end falls inside. For example, newSize 65537 gives lower_bound(2), so pages 0 and 1 stay.
    // Growing the size adds no pages, so the new range reads as zeros.
    void SetSize(int64_t newSize) override {
        FSize = newSize;
        FPages.erase(FPages.lower_bound((newSize + kPage - 1) / kPage), FPages.end());
    }

    // Positions the stream and reads through the base class's SetPosition and ReadBuffer, so the
    // stream position moves as a side effect.
    TBytes ReadAt(uint64_t position, size_t count) {
        TBytes bytes(count);
        SetPosition(static_cast<int64_t>(position));
        ReadBuffer(bytes.data(), static_cast<int64_t>(count));
        return bytes;
    }
    // Counts stored pages, each holding at least one non-zero byte when created; tests use it to
    // show that large zero runs took no memory.
    size_t PageCount() const { return FPages.size(); }

  private:
    static constexpr int64_t kPage = 64 * 1024;
    // The count never exceeds kPage, because each caller's chunk is at most kPage minus the offset
    // within the page.
    static bool AllZero(const uint8_t* data, int64_t count) {
        static const TBytes zeros(kPage, 0);
        return std::memcmp(data, zeros.data(), static_cast<size_t>(count)) == 0;
    }

    // Ordered by page index so that SetSize can erase the whole tail with one lower_bound.
    std::map<int64_t, TBytes> FPages;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A source of `size` zero bytes.
class TZeroStream : public TStream {
  public:
    explicit TZeroStream(int64_t size) : FSize(size) {}
    // Clamps like TSparseStream::Read, so exactly FSize zero bytes come out before reads return 0.
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, count);
        std::memset(buffer, 0, static_cast<size_t>(n));
        FPosition += n;
        return n;
    }
    // A read-only source: writes are refused by reporting 0 bytes taken.
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? FPosition
                                                                : FSize;
        return FPosition = base + offset;
    }
    void SetSize(int64_t) override {}

  private:
    int64_t FSize;
    int64_t FPosition = 0;
};

// Counts what it is given and keeps nothing.
class TCountingSink : public TStream {
  public:
    int64_t Read(void*, int64_t) override { return 0; }
    // Adds the count and returns it, reporting every byte as taken.
    int64_t Write(const void*, int64_t count) override { return FCount += count, count; }
    // Ignores the target and reports the byte count as the position.
    int64_t Seek(int64_t, TSeekOrigin) override { return FCount; }
    void SetSize(int64_t) override {}
    int64_t Count() const { return FCount; }

  private:
    int64_t FCount = 0;
};

class Zip64 : public test::ZipTest {};

struct LocalRecord {
    uint16_t RequiredVersion;
    uint32_t CompressedSize, UncompressedSize;
    TBytes ExtraField;
};

// Reads the 30-byte fixed part of a local file header: version needed at 4, compressed size at 18,
// uncompressed size at 22, and name and extra lengths at 26 and 28. The extra field is read from
// just after the name.
LocalRecord ReadLocalRecord(TSparseStream& archive, uint64_t offset) {
    const TBytes head = archive.ReadAt(offset, 30);
    EXPECT_EQ(Get32(head, 0), SIGNATURE_LOCALHEADER);
    const uint16_t nameLength = Get16(head, 26);
    const uint16_t extraLength = Get16(head, 28);
    return {Get16(head, 4), Get32(head, 18), Get32(head, 22),
            archive.ReadAt(offset + 30 + nameLength, extraLength)};
}

// Returns the Zip64 extra field's payload, or an empty buffer when the field is absent, so tests
// can compare the central and local copies directly.
TBytes Zip64Data(const TBytes& extraField) {
    const TZipExtraFields fields = TZipExtraFields::Parse(extraField);
    const TZipExtraField* field = fields.Find(ZIP64_EXTRA_FIELD_ID);
    return field ? field->Data : TBytes{};
}

// The central directory's offset from the end records, checking the Zip64 pair when present.
struct EndRecords {
    bool HasZip64;
    uint32_t Offset32;
    uint64_t Zip64Offset;
    uint64_t Zip64Entries;
};

// Assumes the archive has no comment, so the end record is the last 22 bytes. The Zip64 locator
// would be the 20 bytes before it, and a 56-byte Zip64 end record with no extensible data would
// sit just before the locator. Without a locator, Zip64Offset and Zip64Entries stay 0.
EndRecords ReadEndRecords(TSparseStream& archive) {
    const uint64_t size = static_cast<uint64_t>(archive.Size());
    const TBytes end = archive.ReadAt(size - 22, 22);
    EXPECT_EQ(Get32(end, 0), SIGNATURE_ZIPENDOFHEADER);
    EndRecords records{false, Get32(end, 16), 0, 0};
    const TBytes locator = archive.ReadAt(size - 42, 20);
    if (Get32(locator, 0) != SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORYLOCATOR) return records;
    records.HasZip64 = true;
    EXPECT_EQ(Get32(locator, 16), 1u);
    const uint64_t recordOffset = Get64(locator, 8);
    EXPECT_EQ(recordOffset, size - 42 - 56);
    const TBytes record = archive.ReadAt(recordOffset, 56);
    EXPECT_EQ(Get32(record, 0), SIGNATURE_ZIP64_ENDOFCENTRALDIRECTORY);
    // The stored record size excludes its own first 12 bytes: 56 − 12 = 44.
    EXPECT_EQ(Get64(record, 4), 44u);
    EXPECT_EQ(Get16(record, 12), 20);
    EXPECT_EQ(Get16(record, 14), 20);
    // The entries on this disk must equal the total entries, and the directory's offset plus its
    // size must land exactly on the Zip64 record.
    EXPECT_EQ(Get64(record, 24), Get64(record, 32));
    EXPECT_EQ(Get64(record, 48) + Get64(record, 40), recordOffset);
    records.Zip64Offset = Get64(record, 48);
    records.Zip64Entries = Get64(record, 32);
    return records;
}

// Checks only the number of bytes extracted, so no 4 GiB buffer is needed.
void ExpectEntryReadsBack(TZipFile& zip, int index, int64_t size) {
    TCountingSink sink;
    zip.ExtractStream(index, sink);
    EXPECT_EQ(sink.Count(), size);
}

TEST_F(Zip64, AnEntryOf4GiBMovesSizesAndLaterOffsetsIntoZip64Fields) {
    // 4 GiB + 5 cannot fit in 32 bits, so both of this entry's size fields must hold the marker.
    const int64_t bigSize = static_cast<int64_t>(k4GiB) + 5;
    TSparseStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(ToBytes("first"), "first.txt", zcStored);
    TZeroStream zeros(bigSize);
    zip.Add(zeros, "big.bin", zcStored, 0100644);
    zip.Add(ToBytes("after the big one"), "after.txt", zcDeflate);
    zip.Close();
    // Only headers and the small entries create pages; the zeros of big.bin never do.
    EXPECT_LT(archive.PageCount(), 8u);

    zip.Open(archive, zmRead);
    const std::vector<TZipHeader> infos = zip.FileInfos();
    ASSERT_EQ(infos.size(), 3u);
    const TZipHeader& big = infos[1];
    EXPECT_EQ(big.UncompressedSize, kMarker);
    EXPECT_EQ(big.CompressedSize, kMarker);
    EXPECT_EQ(big.RequiredVersion, 45);
    // The high byte 3 is the Unix host, which carries the mode given to Add; the low byte is 45,
    // version 4.5.
    EXPECT_EQ(big.MadeByVersion, 0x032D);
    const TBytes bigZip64 = Zip64Data(big.ExtraField);
    // 16 bytes: the uncompressed size and then the compressed size, with no offset, since big.bin
    // starts near 0.
    ASSERT_EQ(bigZip64.size(), 16u);
    EXPECT_EQ(Get64(bigZip64, 0), static_cast<uint64_t>(bigSize));
    EXPECT_EQ(Get64(bigZip64, 8), static_cast<uint64_t>(bigSize));
    const LocalRecord bigLocal = ReadLocalRecord(archive, big.LocalHeaderOffset64());
    EXPECT_EQ(bigLocal.UncompressedSize, kMarker);
    EXPECT_EQ(bigLocal.CompressedSize, kMarker);
    EXPECT_EQ(bigLocal.RequiredVersion, 45);
    EXPECT_EQ(Zip64Data(bigLocal.ExtraField), bigZip64);

    // The entry after it: sizes fit, its offset does not, in the central and the local header.
    const TZipHeader& after = infos[2];
    EXPECT_EQ(after.LocalHeaderOffset, kMarker);
    EXPECT_NE(after.UncompressedSize, kMarker);
    EXPECT_EQ(after.RequiredVersion, 45);
    const TBytes afterZip64 = Zip64Data(after.ExtraField);
    ASSERT_EQ(afterZip64.size(), 8u);
    // The offset lies past big.bin's 4 GiB + 5 bytes of data, so only the offset goes into this
    // entry's Zip64 field.
    EXPECT_GE(Get64(afterZip64, 0), k4GiB);
    const LocalRecord afterLocal = ReadLocalRecord(archive, Get64(afterZip64, 0));
    EXPECT_EQ(Zip64Data(afterLocal.ExtraField), afterZip64);
    EXPECT_EQ(afterLocal.RequiredVersion, 45);

    const EndRecords end = ReadEndRecords(archive);
    EXPECT_TRUE(end.HasZip64);
    // The directory starts after more than 4 GiB of data, so the 32-bit end record carries the
    // marker.
    EXPECT_EQ(end.Offset32, kMarker);
    EXPECT_EQ(end.Zip64Entries, 3u);
    EXPECT_GT(end.Zip64Offset, k4GiB);

    ExpectEntryReadsBack(zip, 1, bigSize);
    TBytes bytes;
    zip.Read("after.txt", bytes);
    EXPECT_EQ(test::ToText(bytes), "after the big one");
}

TEST_F(Zip64, ADirectoryEndingBeyond4GiBGetsZip64EndRecordsWithTheRealOffset) {
    // Entry data ends just below 4 GiB, so the directory starts below and ends above 0xFFFFFFFF.
    const int64_t fillSize = 4294967200;
    TSparseStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    TZeroStream zeros(fillSize);
    zip.Add(zeros, "a", zcStored, 0100644);
    zip.Add(ToBytes("b"), "b", zcStored);
    zip.Close();

    const EndRecords end = ReadEndRecords(archive);
    EXPECT_TRUE(end.HasZip64);
    EXPECT_LT(end.Offset32, kMarker);
    EXPECT_EQ(end.Offset32, end.Zip64Offset);
    EXPECT_LT(end.Zip64Offset, k4GiB);
    // The two central headers, each 46 fixed bytes plus a one-byte name, add 94 bytes. The
    // directory therefore crosses 0xFFFFFFFF even though its start fits in 32 bits.
    EXPECT_GT(end.Zip64Offset + 2 * (46 + 1), 0xFFFFFFFFu);
    zip.Open(archive, zmRead);
    for (const TZipHeader& info : zip.FileInfos()) {
        // Every size and offset fits in 32 bits, so neither entry carries a Zip64 field; only the
        // end records do.
        EXPECT_FALSE(info.IsZip64());
        EXPECT_TRUE(info.ExtraField.empty());
    }
    TBytes bytes;
    zip.Read("b", bytes);
    EXPECT_EQ(test::ToText(bytes), "b");
}

// A method for tests: the compressor keeps one byte of its input, the decompressor gives back zeros up
// to the local header's size.
constexpr TZipCompression kSqueeze = 93;
// A method whose output is far larger than its input.
constexpr TZipCompression kExpand = 94;

// Swallows and counts the input. On destruction it writes the single byte "s" straight into the
// archive, so each entry's compressed data is one byte, whatever its input size.
class TSqueezeStream : public TStream {
  public:
    explicit TSqueezeStream(TStream& archive) : FArchive(archive) {}
    ~TSqueezeStream() override { FArchive.WriteBuffer("s", 1); }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override { return FTaken += count, count; }
    int64_t Seek(int64_t, TSeekOrigin) override { return FTaken; }
    void SetSize(int64_t) override {}

  private:
    TStream& FArchive;
    int64_t FTaken = 0;
};

// Each Write puts 4 GiB of zeros into the archive: 4096 writes of 1 MiB each, since 2^32 divides
// exactly by 2^20. The compressed data therefore reaches 4 GiB even for a one-byte input.
class TExpandStream : public TStream {
  public:
    explicit TExpandStream(TStream& archive) : FArchive(archive) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override {
        const TBytes zeros(1 << 20, 0);
        for (uint64_t left = k4GiB; left > 0; left -= zeros.size())
            FArchive.WriteBuffer(zeros.data(), 1 << 20);
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    void SetSize(int64_t) override {}

  private:
    TStream& FArchive;
};

class Zip64Methods : public Zip64 {
  protected:
    // Registers both test methods once for the suite, after the base setup. The squeeze
    // decompressor returns zeros sized from the local header, so reading back checks that header's
    // Zip64 size. Expand gets no decompressor, since its entries are never read.
    static void SetUpTestSuite() {
        Zip64::SetUpTestSuite();
        TZipMethod squeeze;
        squeeze.Compress = [](TStream& s, TZipFile&, const TZipHeader&) {
            return std::make_unique<TSqueezeStream>(s);
        };
        squeeze.Decompress = [](TStream&, TZipFile&, const TZipHeader& local) {
            return std::make_unique<TZeroStream>(static_cast<int64_t>(local.UncompressedSize64()));
        };
        // Its one byte of data does not mark where it ends.
        squeeze.EndsByItself = false;
        TZipFile::RegisterCompressionMethod(kSqueeze, std::move(squeeze));
        TZipFile::RegisterCompressionHandler(
            kExpand,
            [](TStream& s, TZipFile&, const TZipHeader&) { return std::make_unique<TExpandStream>(s); },
            nullptr);
    }
    // Unregisters both methods so their IDs do not leak into other suites.
    static void TearDownTestSuite() {
        TZipFile::UnregisterCompressionHandler(kSqueeze);
        TZipFile::UnregisterCompressionHandler(kExpand);
    }
};

TEST_F(Zip64Methods, ACompressedEntryThatCouldReachTheMarkerReservesTheZip64SizesFromTheStart) {
    // 0xFFF00000 is 1 MiB below 2^32 and fits in 32 bits. Zip64 sizes are still expected, because
    // the compressed size is not known until the data is written.
    const int64_t size = 0xFFF00000;
    TSparseStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(ToBytes("small"), "small", kSqueeze);
    TZeroStream zeros(size);
    zip.Add(zeros, "nearly4GiB", kSqueeze, 0100600);
    zip.Close();

    zip.Open(archive, zmRead);
    const TZipHeader small = zip.GetFileInfo(0);
    EXPECT_FALSE(small.IsZip64());
    // Five input bytes cannot reach the marker, so this entry keeps plain 32-bit sizes.
    EXPECT_EQ(small.CompressedSize, 1u);
    const TZipHeader large = zip.GetFileInfo(1);
    EXPECT_EQ(large.UncompressedSize, kMarker);
    EXPECT_EQ(large.CompressedSize, kMarker);
    EXPECT_EQ(large.UncompressedSize64(), static_cast<uint64_t>(size));
    EXPECT_EQ(large.CompressedSize64(), 1u);
    EXPECT_EQ(large.RequiredVersion, 45);
    const LocalRecord local = ReadLocalRecord(archive, large.LocalHeaderOffset64());
    EXPECT_EQ(local.UncompressedSize, kMarker);
    EXPECT_EQ(Zip64Data(local.ExtraField), Zip64Data(large.ExtraField));
    // The data follows the header that was written first, whose length did not change.
    EXPECT_EQ(archive.ReadAt(large.LocalHeaderOffset64() + 30 + 10 + 20, 1), ToBytes("s"));
    ExpectEntryReadsBack(zip, 1, size);
}

TEST_F(Zip64Methods, AnEntryThatWouldChangeItsHeaderLengthIsRefusedAndTheArchiveStaysGood) {
    TSparseStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(ToBytes("kept"), "kept.txt", zcDeflate);
    try {
        // The 4 GiB of compressed output would need Zip64 sizes that this entry's local header did
        // not reserve, so Add must throw.
        zip.Add(ToBytes("x"), "exploding", kExpand);
        // Reached only if Add returns normally.
        FAIL() << "an entry with a grown header was accepted";
    } catch (const EZipException& e) {
        EXPECT_EQ(e.Message(), "Error writing zip file");
    }
    zip.Close();
    // The 4 GiB of zeros took no pages, but FSize grew past them. A small size therefore shows the
    // archive was cut back after the failed entry.
    EXPECT_LT(archive.Size(), 200);
    zip.Open(archive, zmRead);
    EXPECT_EQ(zip.FileNames(), std::vector<std::string>{"kept.txt"});
    TBytes bytes;
    zip.Read(0, bytes);
    EXPECT_EQ(test::ToText(bytes), "kept");
}

// ---- a real archive of more than 4 GiB

uint64_t FreeBytes(const std::string& path) {
    // Available blocks times fragment size. A failed statvfs returns 0, so the test skips.
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return 0;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// A sparse file with a few marked places, so that the checksum covers more than zeros.
void MakeSparseFile(const std::string& path, int64_t size) {
    // ftruncate gives the file its full size without writing, and pwrite then marks four places.
    // The place at k4GiB − 3 covers the bytes from 2^32 − 3 to 2^32 + 5, so the data straddles the
    // 4 GiB boundary.
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    for (const int64_t at : {int64_t{0}, size / 2, static_cast<int64_t>(k4GiB) - 3, size - 8})
        ASSERT_EQ(::pwrite(fd, "marked!!", 8, at), 8);
    ::close(fd);
}

TEST_F(Zip64, ARealArchiveOfMoreThan4GiBPassesUnzip) {
    if (!test::ToolExists("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
    test::TempDir dir;
    // The stored entry writes all bigSize bytes into the archive, whatever the source file
    // occupies on disk.
    if (FreeBytes(dir.Path()) < (uint64_t{10} << 30))
        GTEST_SKIP() << "less than 10 GiB free in " << dir.Path();
    // One MiB more than 4 GiB puts after.txt's local header past the 32-bit range.
    const int64_t bigSize = static_cast<int64_t>(k4GiB) + (1 << 20);
    const std::string big = dir / "big.raw";
    MakeSparseFile(big, bigSize);
    const std::string small = dir.WriteFile("small.txt", "the entry after the big one\n");
    const std::string archivePath = dir / "large.zip";
    {
        TZipFile zip;
        zip.Open(archivePath, zmWrite);
        zip.Add(small, "before.txt", zcDeflate);
        zip.Add(big, "big.raw", zcStored);
        zip.Add(small, "after.txt", zcDeflate);
        zip.Close();
    }
    EXPECT_GT(FileSizeOf(archivePath), static_cast<int64_t>(k4GiB));

    // unzip -t checks every entry's CRC without extracting and prints "No errors detected" on
    // success.
    const test::ToolResult check = test::RunTool({"/usr/bin/unzip", "-t", archivePath});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    EXPECT_NE(check.Output.find("No errors detected"), std::string::npos) << check.Output;

    TZipFile zip;
    zip.Open(archivePath, zmRead);
    // Entry 2 is after.txt, whose header lies beyond 4 GiB, so its 32-bit offset holds the marker.
    EXPECT_EQ(zip.GetFileInfo(2).LocalHeaderOffset, kMarker);
    TCountingSink sink;
    zip.ExtractStream("big.raw", sink);
    EXPECT_EQ(sink.Count(), bigSize);
    TBytes after;
    zip.Read("after.txt", after);
    EXPECT_EQ(test::ToText(after), "the entry after the big one\n");
}

} // namespace
} // namespace vx
