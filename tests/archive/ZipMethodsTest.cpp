// The method registry: what the reader and the writer know of a method comes from its descriptor. A
// method registered by a caller (here a byte-wise XOR) gets the version and worst case it states, the
// check that its data ends at the entry's compressed size and progress while it is read.

#include "archive/System.Zip2.Internal.h"
#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace vx {
namespace {

using test::ToBytes;

constexpr TZipCompression kXor = 201;
constexpr uint8_t kKey = 0x5A;

class TXorWriter : public TStream {
  public:
    explicit TXorWriter(TStream& archive) : FArchive(archive) {}
    int64_t Read(void*, int64_t) override { throw EStreamError("Invalid stream operation"); }
    int64_t Write(const void* buffer, int64_t count) override {
        TBytes bytes(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + count);
        for (uint8_t& byte : bytes)
            byte ^= kKey;
        FArchive.WriteBuffer(bytes.data(), count);
        FPosition += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return FPosition; }
    void SetSize(int64_t) override {}

  private:
    TStream& FArchive;
    int64_t FPosition = 0;
};

// Delivers no more than the entry's size, as a decoder that knows its output length does.
class TXorReader : public TStream {
  public:
    TXorReader(TStream& data, uint64_t size) : FData(data), FLeft(size) {}
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = FData.Read(buffer, static_cast<int64_t>(std::min<uint64_t>(FLeft, count)));
        for (int64_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(buffer)[i] ^= kKey;
        FLeft -= static_cast<uint64_t>(std::max<int64_t>(n, 0));
        return n;
    }
    int64_t Write(const void*, int64_t) override { throw EStreamError("Invalid stream operation"); }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    void SetSize(int64_t) override {}

  private:
    TStream& FData;
    uint64_t FLeft;
};

class ZipMethods : public test::ZipTest {
  protected:
    static void SetUpTestSuite() {
        test::ZipTest::SetUpTestSuite();
        TZipMethod method;
        method.Compress = [](TStream& archive, TZipFile&, const TZipHeader&) {
            return std::make_unique<TXorWriter>(archive);
        };
        method.Decompress = [](TStream& data, TZipFile&, const TZipHeader& local) {
            return std::make_unique<TXorReader>(data, local.UncompressedSize64());
        };
        method.NeededVersion = 63;
        method.WorstCaseSize = [](uint64_t size) { return size; };
        TZipFile::RegisterCompressionMethod(kXor, std::move(method));
    }
    static void TearDownTestSuite() { TZipFile::UnregisterCompressionHandler(kXor); }
};

std::string TextOf(size_t size) {
    std::string text;
    while (text.size() < size)
        text += "slide " + std::to_string(text.size()) + "\n";
    text.resize(size);
    return text;
}

TEST_F(ZipMethods, TheVersionAndTheWorstCaseAreTheMethodsOwn) {
    const TBytes bytes = test::BuildArchive([](TZipFile& zip) {
        zip.Add(ToBytes("hidden"), "xor.txt", kXor);
        zip.Add(ToBytes("plain"), "deflated.txt", zcDeflate);
    });
    TBytesStream stream(bytes);
    TZipFile zip;
    zip.Open(stream, zmRead);
    const TZipHeader foreign = zip.GetFileInfo(0);
    EXPECT_EQ(foreign.RequiredVersion, 63);
    EXPECT_EQ(foreign.MadeByVersion & 0xFF, 63);
    EXPECT_EQ(foreign.NeededVersion(), 63);
    EXPECT_EQ(test::Get16(bytes, 4), 63) << "the local header";
    EXPECT_EQ(zip.GetFileInfo(1).RequiredVersion, 20);
    TBytes read;
    zip.Read(0, read);
    EXPECT_EQ(test::ToText(read), "hidden");

    // A Zip64 header needs 45 with deflate and what the method needs when that is more.
    TZipHeader header;
    header.SetUncompressedSize64(uint64_t{5} << 30);
    header.CompressionMethod = zcDeflate;
    EXPECT_EQ(header.NeededVersion(), 45);
    header.CompressionMethod = kXor;
    EXPECT_EQ(header.NeededVersion(), 63);

    // Data that never grows needs no Zip64 reserve just below the marker; deflate's may grow past it.
    const uint64_t nearMarker = 0xFFFFFF00;
    EXPECT_FALSE(zipdetail::MayNeedZip64Sizes(*zipdetail::FindMethod(kXor), nearMarker));
    EXPECT_TRUE(zipdetail::MayNeedZip64Sizes(*zipdetail::FindMethod(zcDeflate), nearMarker));
    EXPECT_FALSE(zipdetail::MayNeedZip64Sizes(*zipdetail::FindMethod(zcStored), nearMarker));
}

// The entry claims fewer bytes than its data holds: the reader stops at the claimed size and the data
// it did not take is found.
TEST_F(ZipMethods, AForeignMethodsDataMustEndAtItsCompressedSize) {
    const std::string text = TextOf(100);
    TBytes bytes = test::BuildArchive([&](TZipFile& zip) {
        zip.Add(ToBytes(text), "victim.txt", kXor);
        zip.Add(ToBytes("after"), "after", zcStored);
    });
    const size_t central = test::FindSignature(bytes, SIGNATURE_CENTRALHEADER);
    const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), 90));
    for (const size_t crcAt : {size_t{14}, central + 16})
        test::Set32(bytes, crcAt, crc);
    for (const size_t sizeAt : {size_t{22}, central + 24})
        test::Set32(bytes, sizeAt, 90);
    test::ExpectRefusedEverywhere(bytes, "its data does not end at its compressed size");
}

TEST_F(ZipMethods, AForeignMethodsEntryReportsProgressWhileItIsRead) {
    const std::string text = TextOf(3 << 20);
    const TBytes bytes = test::BuildArchive([&](TZipFile& zip) { zip.Add(ToBytes(text), "big.txt", kXor); });
    TBytesStream stream(bytes);
    TZipFile zip;
    zip.Open(stream, zmRead);
    std::vector<int64_t> positions;
    zip.OnProgress = [&](void* sender, const std::string&, const TZipHeader& header, int64_t position) {
        EXPECT_EQ(sender, &zip);
        EXPECT_EQ(header.CompressionMethod, kXor);
        positions.push_back(position);
    };
    TMemoryStream sink;
    zip.ExtractStream(0, sink);
    EXPECT_EQ(sink.Size(), static_cast<int64_t>(text.size()));
    ASSERT_GE(positions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), static_cast<int64_t>(text.size()));
}

} // namespace
} // namespace vx
