// Archives built to do harm: entries that share or overlap their data, data that runs into the central
// directory, local headers that name another file, and deflate data that does not end where the entry
// says. Each is refused, naming the entry, before any file is written.

#include "archive/System.Zip2.Internal.h"
#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace vx {
namespace {

class ZipHostile : public test::ZipTest {};

constexpr size_t kCentralFixed = 46;

// An archive taken apart into the bytes before its central directory and its central records, so that
// a test can rearrange the records and build it again.
struct RawArchive {
    TBytes Entries;
    std::vector<TBytes> Central;

    static RawArchive Of(const TBytes& archive) {
        const size_t end = test::FindSignature(archive, SIGNATURE_ZIPENDOFHEADER);
        const size_t directory = Get32(archive, end + 16);
        RawArchive raw;
        raw.Entries.assign(archive.begin(), archive.begin() + static_cast<ptrdiff_t>(directory));
        for (size_t at = directory, i = 0; i < Get16(archive, end + 10); ++i) {
            const size_t length =
                kCentralFixed + Get16(archive, at + 28) + Get16(archive, at + 30) + Get16(archive, at + 32);
            raw.Central.emplace_back(archive.begin() + static_cast<ptrdiff_t>(at),
                                     archive.begin() + static_cast<ptrdiff_t>(at + length));
            at += length;
        }
        return raw;
    }

    TBytes Build() const {
        TBytes out = Entries;
        for (const TBytes& record : Central)
            out.insert(out.end(), record.begin(), record.end());
        TBytes end(22, 0);
        Set32(end, 0, SIGNATURE_ZIPENDOFHEADER);
        Set16(end, 8, static_cast<uint16_t>(Central.size()));
        Set16(end, 10, static_cast<uint16_t>(Central.size()));
        Set32(end, 12, static_cast<uint32_t>(out.size() - Entries.size()));
        Set32(end, 16, static_cast<uint32_t>(Entries.size()));
        out.insert(out.end(), end.begin(), end.end());
        return out;
    }
};

// Opening must fail with exactly this message, and extracting the archive must write nothing.
void ExpectRefusedOnOpening(const TBytes& archive, const std::string& message) {
    test::TempDir dir;
    const std::string path = dir / "hostile.zip";
    TMemoryStream file;
    file.WriteBuffer(archive.data(), static_cast<int64_t>(archive.size()));
    file.SaveToFile(path);
    const std::string target = dir.MakeDir("out");
    try {
        TZipFile::ExtractZipFile(path, target, nullptr);
        ADD_FAILURE() << "the archive was accepted";
    } catch (const EZipException& e) {
        EXPECT_EQ(e.Message(), message);
    }
    EXPECT_TRUE(test::ListingOf(target).empty());
}

std::string Zeros(size_t size) {
    return std::string(size, '\0');
}

TEST_F(ZipHostile, ManyEntriesSharingOneDeflatedBlockAreRefused) {
    // Unchecked, the 200 entries would write 200 times 64 KiB from one block of about 100 bytes.
    RawArchive raw = RawArchive::Of(
        test::BuildArchive([](TZipFile& zip) { zip.Add(ToBytes(Zeros(65536)), "bomb.bin", zcDeflate); }));
    raw.Central.resize(200, raw.Central[0]);
    ExpectRefusedOnOpening(raw.Build(), "Zip entry \"bomb.bin\" is corrupt: it overlaps entry \"bomb.bin\"");
}

TEST_F(ZipHostile, AnEntryStartingInsideAnotherEntrysDataIsRefused) {
    const std::string first = test::NoiseBytes(300, 1);
    RawArchive raw = RawArchive::Of(test::BuildArchive([&](TZipFile& zip) {
        zip.Add(ToBytes(first), "first.bin", zcStored);
        zip.Add(ToBytes("second"), "second.txt", zcStored);
    }));
    // The first entry's data now claims the second one's local header as well.
    Set32(raw.Central[0], 20, 310);
    Set32(raw.Central[0], 24, 310);
    ExpectRefusedOnOpening(raw.Build(),
                           "Zip entry \"second.txt\" is corrupt: it overlaps entry \"first.bin\"");
}

TEST_F(ZipHostile, DataRunningIntoTheCentralDirectoryIsRefused) {
    for (const TZipCompression method : {zcStored, zcDeflate}) {
        RawArchive raw = RawArchive::Of(test::BuildArchive([&](TZipFile& zip) {
            zip.Add(ToBytes("first entry"), "first.txt", zcStored);
            zip.Add(ToBytes(test::NoiseBytes(500, 2)), "last.bin", method);
        }));
        TBytes& last = raw.Central[1];
        Set32(last, 20, Get32(last, 20) + 1);
        if (method == zcStored) Set32(last, 24, Get32(last, 24) + 1);
        ExpectRefusedOnOpening(raw.Build(),
                               "Zip entry \"last.bin\" is corrupt: its data runs into the central directory");
    }
}

TEST_F(ZipHostile, ALocalHeaderNamingAnotherFileIsRefused) {
    RawArchive raw = RawArchive::Of(test::BuildArchive([](TZipFile& zip) {
        zip.Add(ToBytes("{}"), "manifest.json", zcStored);
        zip.Add(ToBytes("data"), "profiles/a.vsp", zcStored);
    }));
    TBytes& central = raw.Central[1];
    central[kCentralFixed + 9] = 'b';
    ExpectRefusedOnOpening(
        raw.Build(), "Zip entry \"profiles/b.vsp\" is corrupt: its local header names \"profiles/a.vsp\"");
}

TEST_F(ZipHostile, AnEntryWithoutALocalHeaderAtItsOffsetIsRefused) {
    RawArchive raw = RawArchive::Of(test::BuildArchive([](TZipFile& zip) {
        zip.Add(ToBytes("one"), "one.txt", zcStored);
        zip.Add(ToBytes("two"), "two.txt", zcStored);
    }));
    Set32(raw.Central[1], 42, Get32(raw.Central[1], 42) + 2);
    ExpectRefusedOnOpening(raw.Build(), "Zip entry \"two.txt\" is corrupt: no local header at its offset");
}

TBytes Deflated(const std::string& data) {
    TMemoryStream out;
    {
        TZCompressionStream deflater(out);
        deflater.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        deflater.Finish();
    }
    return out.ToBytes();
}

// A Deflate entry whose data area holds `raw` and whose headers declare `declared` compressed bytes,
// followed by an ordinary entry.
TBytes DeflateEntryOver(const std::string& content, const TBytes& raw, uint32_t declared) {
    RawArchive archive = RawArchive::Of(test::BuildArchive([&](TZipFile& zip) {
        zip.Add(raw, "victim.txt", zcStored);
        zip.Add(ToBytes("after"), "after.txt", zcStored);
    }));
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    for (auto [record, at] : {std::pair{&archive.Entries, size_t{0}}, {&archive.Central[0], size_t{2}}}) {
        Set16(*record, at + 8, zcDeflate);
        Set32(*record, at + 14, crc);
        Set32(*record, at + 18, declared);
        Set32(*record, at + 22, static_cast<uint32_t>(content.size()));
    }
    return archive.Build();
}

std::string TextOf(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + " of a text that deflates well\n";
    return text;
}

// Opening succeeds (the declared spans are disjoint); the entry is refused when it is read.
TEST_F(ZipHostile, TheInflaterReadsNoFurtherThanTheDeclaredCompressedSize) {
    // The whole deflate stream is present, but the entry declares only part of it: the rest must not
    // be read, or the entry's span would not bound what it writes.
    const std::string content = TextOf(2000);
    const TBytes deflated = Deflated(content);
    const TBytes bytes = DeflateEntryOver(content, deflated, static_cast<uint32_t>(deflated.size() / 2));
    test::ExpectRefusedEverywhere(bytes, "its data ends after");
}

TEST_F(ZipHostile, DeflateDataEndingBeforeTheDeclaredCompressedSizeIsRefused) {
    const std::string content = TextOf(200);
    TBytes padded = Deflated(content);
    padded.insert(padded.end(), {'p', 'a', 'd'});
    test::ExpectRefusedEverywhere(DeflateEntryOver(content, padded, static_cast<uint32_t>(padded.size())),
                                  "its deflate data does not end at its compressed size");
}

TEST_F(ZipHostile, AnExactlyDeclaredDeflateEntryStillReads) {
    const std::string content = TextOf(200);
    const TBytes deflated = Deflated(content);
    TBytesStream archive(DeflateEntryOver(content, deflated, static_cast<uint32_t>(deflated.size())));
    TZipFile zip;
    zip.Open(archive, zmRead);
    TBytes read;
    zip.Read(0, read);
    EXPECT_EQ(ToText(read), content);
}

TEST_F(ZipHostile, AProgramInFrontOfTheArchiveAndGapsBetweenEntriesAreAccepted) {
    RawArchive raw = RawArchive::Of(test::BuildArchive([](TZipFile& zip) {
        zip.Add(ToBytes(TextOf(50)), "a.txt", zcDeflate);
        zip.Add(ToBytes("b"), "b.txt", zcStored);
    }));
    const size_t stub = 1000;
    const size_t gap = 17;
    const uint32_t second = Get32(raw.Central[1], 42);
    raw.Entries.insert(raw.Entries.begin() + second, gap, 0xEE);
    raw.Entries.insert(raw.Entries.begin(), stub, 0x7F);
    Set32(raw.Central[0], 42, static_cast<uint32_t>(stub));
    Set32(raw.Central[1], 42, static_cast<uint32_t>(stub + second + gap));
    TBytesStream archive(raw.Build());
    TZipFile zip;
    zip.Open(archive, zmRead);
    test::TempDir dir;
    zip.ExtractAll(dir.Path());
    EXPECT_EQ(test::ReadWholeFile(dir / "a.txt"), TextOf(50));
    EXPECT_EQ(test::ReadWholeFile(dir / "b.txt"), "b");
}

} // namespace
} // namespace vx
