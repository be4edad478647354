/*
 * Tests for how TZipFile writes archives, and for the rules of TZipHeader and TZipExtraFields that
 * the writer relies on. Most tests build an archive in a TMemoryStream or a temporary file, Close
 * it, reopen the same object in read mode and compare the headers and bytes with values computed
 * here. Other tests read raw header fields with Get16/Get32 at fixed offsets. Some tests wrap the
 * output or the source in small stream subclasses that run out of room or deliver fewer bytes than
 * they claim, to check that failures reach the caller and that failed entries stay unlisted.
 * Progress tests tell file-stream events from compressor events by comparing the sender with the
 * TZipFile.
 */
#include "archive/System.Zip2.Internal.h"
#include "runtime/Utf.h"
#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

namespace vx {
namespace {

// Inherits the suite setup that calls InitializeSystemZip2, so the compression methods are
// registered before any test in this fixture adds an entry.
class ZipWriter : public test::ZipTest {};

// The expected CRC-32 comes from zlib's crc32 with a zero seed, so it can be compared with the
// writer's CRC32 fields.
uint32_t CrcOf(const TBytes& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Builds a local wall-clock time. Setting tm_isdst to -1 lets mktime choose daylight saving
// itself, so the date converts back to the same local fields in any season.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return mktime(&local);
}

// Sets the access and modification times to the same second. Because the ASSERT is inside a void
// helper, a failure returns only from this helper, and the calling test goes on.
void SetFileTime(const std::string& path, time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Gives deterministic bytes that depend only on size, drawn from just 'a' to 'g'. Deflate shrinks
// them, and a test can rebuild the same data and compare.
TBytes Pattern(size_t size) {
    TBytes bytes(size);
    uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<uint8_t>((state >> 16) % 7 + 'a');
    }
    return bytes;
}

// With no entries and no comment, only the 22-byte end record is written. Its disk numbers, entry
// counts, directory size, offset and comment length are all zero.
TEST_F(ZipWriter, AnArchiveWithoutEntriesIsABareEndRecord) {
    const TBytes bytes = test::BuildArchive([](TZipFile&) {});
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(Get32(bytes, 0), SIGNATURE_ZIPENDOFHEADER);
    for (size_t at = 4; at < bytes.size(); ++at)
        EXPECT_EQ(bytes[at], 0) << "offset " << at;
}

TEST_F(ZipWriter, EntriesCarryTheFixedHeaderValuesInLocalAndCentralHeaders) {
    const TBytes text = ToBytes("hello hello hello hello");
    const TBytes stored = ToBytes("abc");
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(text, "greeting.txt", zcDeflate);
    zip.Add(stored, "abc.bin", zcStored);
    zip.Close();
    const TBytes bytes = archive.ToBytes();

    // The first local header, rewritten after its data with CRC and sizes.
    EXPECT_EQ(Get32(bytes, 0), SIGNATURE_LOCALHEADER);
    // Offsets follow the local header layout: needed version 20, flags with 0x0800 set (this test
    // and the encoding test show that the bit follows UTF-8 support), and the method at 8. CRC and
    // sizes are at 14, 18 and 22, and the name length and extra length at 26 and 28.
    EXPECT_EQ(Get16(bytes, 4), 20);
    EXPECT_EQ(Get16(bytes, 6), 0x0800);
    EXPECT_EQ(Get16(bytes, 8), zcDeflate);
    EXPECT_EQ(Get32(bytes, 14), CrcOf(text));
    const uint32_t compressed = Get32(bytes, 18);
    EXPECT_GT(compressed, 0u);
    EXPECT_LT(compressed, text.size());
    EXPECT_EQ(Get32(bytes, 22), text.size());
    EXPECT_EQ(Get16(bytes, 26), 12);
    EXPECT_EQ(Get16(bytes, 28), 0);
    EXPECT_EQ(test::ToText(TBytes(bytes.begin() + 30, bytes.begin() + 42)), "greeting.txt");
    // The next header starts right after the first name and its data, because the extra length is
    // zero and no data descriptor follows. Here that is 30 + 12 + compressed.
    const size_t second = 30 + 12 + compressed;
    EXPECT_EQ(Get32(bytes, second), SIGNATURE_LOCALHEADER);
    EXPECT_EQ(Get16(bytes, second + 8), zcStored);
    EXPECT_EQ(Get32(bytes, second + 18), 3u);

    zip.Open(archive, zmRead);
    const std::vector<TZipHeader> infos = zip.FileInfos();
    ASSERT_EQ(infos.size(), 2u);
    for (const TZipHeader& info : infos) {
        // 0x0314 puts 3 in the high byte and 20 in the low byte, the same 20 as the needed
        // version.
        EXPECT_EQ(info.MadeByVersion, 0x0314);
        EXPECT_EQ(info.RequiredVersion, 20);
        EXPECT_EQ(info.Flag, 0x0800);
        EXPECT_EQ(info.InternalAttributes, 0);
        EXPECT_EQ(info.ExternalAttributes, 0u);
        EXPECT_EQ(info.DiskNumberStart, 0);
        EXPECT_TRUE(info.ExtraField.empty());
        EXPECT_TRUE(info.FileComment.empty());
    }
    EXPECT_EQ(infos[0].CRC32, CrcOf(text));
    EXPECT_EQ(infos[0].CompressedSize, compressed);
    EXPECT_EQ(infos[1].LocalHeaderOffset, second);
    EXPECT_EQ(infos[1].CRC32, CrcOf(stored));
    EXPECT_EQ(zip.FileNames(), (std::vector<std::string>{"greeting.txt", "abc.bin"}));
}

TEST_F(ZipWriter, FileEntriesKeepTheirModeAndLocalModificationTime) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("report.txt", "contents");
    ASSERT_EQ(::chmod(path.c_str(), 04751), 0);
    SetFileTime(path, LocalTime(2021, 3, 4, 5, 6, 9));

    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    // An empty entry name makes the writer use the file's own name, as FileNames shows with
    // "report.txt".
    zip.Add(path, "", zcDeflate);
    zip.Add(path, "renamed/copy.txt", zcStored);
    zip.Close();
    zip.Open(archive, zmRead);
    EXPECT_EQ(zip.FileNames(), (std::vector<std::string>{"report.txt", "renamed/copy.txt"}));
    const TZipHeader info = zip.GetFileInfo(0);
    EXPECT_EQ(info.ExternalAttributes, (S_IFREG | 04751u) << 16);
    // DOS date: year - 1980 = 41 shifted by 9, month by 5, then the day. DOS time stores seconds
    // halved, so 9 s becomes 4, under hour << 11 and minute << 5.
    const uint32_t date = 41 << 9 | 3 << 5 | 4;
    const uint32_t time = 5 << 11 | 6 << 5 | 4;
    EXPECT_EQ(info.ModifiedDateTime, date << 16 | time);
}

TEST_F(ZipWriter, DatesOutsideTheDosRangeAreWrittenAsZero) {
    struct Case {
        int Year, Month, Day, Hour, Minute, Second;
        uint32_t Expected;
    };
    // The limits of the 7-bit year field. Times before 1980 and from 2108 on give 0. 1980-01-01
    // 00:00:00 encodes as month 1 and day 1 with year 0 and time 0. 2107-12-31 23:59:59 gives year
    // 127 and seconds 59 / 2 = 29.
    const Case cases[] = {
        {1979, 12, 31, 23, 59, 58, 0},
        {2108, 1, 1, 0, 0, 0, 0},
        {1980, 1, 1, 0, 0, 0, (1u << 5 | 1u) << 16},
        {2107, 12, 31, 23, 59, 59, (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u)},
    };
    test::TempDir dir;
    const std::string path = dir.WriteFile("dated", "x");
    for (const Case& c : cases) {
        SetFileTime(path, LocalTime(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second));
        TMemoryStream archive;
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.Add(path, "dated", zcStored);
        zip.Close();
        zip.Open(archive, zmRead);
        EXPECT_EQ(zip.GetFileInfo(0).ModifiedDateTime, c.Expected) << c.Year;
    }
}

TEST_F(ZipWriter, AFolderBecomesAnEntryWithoutDataAndWithTheFolderType) {
    test::TempDir dir;
    const std::string folder = dir.MakeDir("sub");
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(folder, "", zcDeflate);
    zip.Close();
    zip.Open(archive, zmRead);
    const TZipHeader info = zip.GetFileInfo(0);
    EXPECT_EQ(zip.GetFileName(0), "sub");
    EXPECT_EQ(info.UncompressedSize, 0u);
    // The upper 16 bits hold the mode. Masking the type bits must give 0x4000, the directory type,
    // and no bytes are stored.
    EXPECT_EQ(info.ExternalAttributes >> 16 & 0xF000, 0x4000u);
}

TEST_F(ZipWriter, UnregisteredMethodsAreRefusedByName) {
    // Method 200 has no name of its own, so the message ends in "Unknown".
    const std::pair<TZipCompression, std::string> cases[] = {{12, "BZIP2"}, {14, "LZMA"}, {200, "Unknown"}};
    test::TempDir dir;
    const std::string path = dir.WriteFile("f", "data");
    for (const auto& [method, name] : cases) {
        TMemoryStream archive;
        TZipFile zip;
        zip.Open(archive, zmWrite);
        const std::string expected = "Support for compression method not registered: " + name;
        try {
            zip.Add(ToBytes("data"), "f", method);
            ADD_FAILURE() << "bytes, method " << int(method);
        } catch (const EZipException& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        try {
            zip.Add(path, "f", method);
            ADD_FAILURE() << "file, method " << int(method);
        } catch (const EZipException& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        zip.Close();
        // Both refused adds leave no trace. What remains is the bare 22-byte end record.
        EXPECT_EQ(archive.Size(), 22);
    }
}

TEST_F(ZipWriter, AddNeedsANameAndAWritingMode) {
    TMemoryStream archive;
    TZipFile zip;
    auto message = [](auto&& action) {
        try {
            action();
        } catch (const EZipException& e) {
            return e.Message();
        }
        return std::string("no exception");
    };
    // Before Open, adding fails on the mode check, even though the name is valid.
    EXPECT_EQ(message([&] { zip.Add(ToBytes("x"), "x", zcStored); }), "File must be open for writing");
    zip.Open(archive, zmWrite);
    EXPECT_EQ(message([&] { zip.Add(ToBytes("x"), "", zcStored); }), "File name must not be empty");
    // This overload takes a file path. An empty path fails with the same message as an empty entry
    // name.
    EXPECT_EQ(message([&] { zip.Add(std::string(), "x", zcStored); }), "File name must not be empty");
    zip.Add(ToBytes("x"), "x", zcStored);
    zip.Close();
    zip.Open(archive, zmRead);
    EXPECT_EQ(message([&] { zip.Add(ToBytes("y"), "y", zcStored); }), "File must be open for writing");
    EXPECT_EQ(message([&] { zip.SetComment("c"); }), "File must be open for writing");
    EXPECT_EQ(message([&] { zip.SetFileComment(0, "c"); }), "File must be open for writing");
    EXPECT_EQ(message([&] { zip.SetUTF8Support(false); }), "File must be open for writing");
    // Only a change of the UTF-8 setting needs writing mode. Setting it to the value it already
    // has is accepted in read mode.
    zip.SetUTF8Support(true); // unchanged value: allowed in any mode
    zip.Close();
    EXPECT_EQ(message([&] { zip.Comment(); }), "File must be open");
    EXPECT_EQ(message([&] { zip.FileCount(); }), "File must be open");
    // zmClosed is not a mode that Open accepts.
    EXPECT_EQ(message([&] { zip.Open(archive, zmClosed); }), "Invalid argument");
}

TEST_F(ZipWriter, The65536thEntryIsRefusedAndTheArchiveStillCloses) {
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    const TBytes empty;
    // 65535 is the largest count that the end record's 16-bit fields can hold. This loop fills the
    // archive up to that count.
    for (int i = 0; i < 65535; ++i)
        zip.Add(empty, std::to_string(i), zcStored);
    try {
        zip.Add(empty, "one too many", zcStored);
        FAIL() << "entry 65536 accepted";
    } catch (const EZipException& e) {
        EXPECT_EQ(e.Message(), "The number of files has been exceeded");
    }
    zip.Close();
    const TBytes bytes = archive.ToBytes();
    // The end record is the last 22 bytes. Entries on this disk and total entries sit at offsets 8
    // and 10, and both must still read 65535 after the refusal.
    const size_t end = bytes.size() - 22;
    EXPECT_EQ(Get32(bytes, end), SIGNATURE_ZIPENDOFHEADER);
    EXPECT_EQ(Get16(bytes, end + 8), 65535);
    EXPECT_EQ(Get16(bytes, end + 10), 65535);
    zip.Open(archive, zmRead);
    EXPECT_EQ(zip.FileCount(), 65535);
    EXPECT_EQ(zip.GetFileName(65534), "65534");
}

TEST_F(ZipWriter, CommentsAreCutTo65535Bytes) {
    // A repeating a–z text longer than the limit, so the check can tell exactly where it was cut.
    std::string comment(70000, ' ');
    for (size_t i = 0; i < comment.size(); ++i)
        comment[i] = static_cast<char>('a' + i % 26);
    const TBytes bytes = test::BuildArchive([&](TZipFile& zip) { zip.SetComment(comment); });
    ASSERT_EQ(bytes.size(), 22u + 65535u);
    // The end record's comment length is at offset 20, and the comment bytes follow it at 22.
    EXPECT_EQ(Get16(bytes, 20), 65535);
    EXPECT_EQ(test::ToText(TBytes(bytes.begin() + 22, bytes.end())), comment.substr(0, 65535));
}

TEST_F(ZipWriter, BytesAndTheSameFileGiveTheSameEntry) {
    test::TempDir dir;
    // 3 MiB + 17 bytes, more than one read block. Reading from the file in blocks must deflate to
    // the same bytes as the single in-memory buffer.
    const TBytes data = Pattern(3 * 1024 * 1024 + 17);
    const std::string path = dir.WriteFile("data.txt", test::ToText(data));
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(data, "bytes", zcDeflate);
    zip.Add(path, "file", zcDeflate);
    zip.Close();
    zip.Open(archive, zmRead);
    const TZipHeader a = zip.GetFileInfo(0);
    const TZipHeader b = zip.GetFileInfo(1);
    EXPECT_EQ(a.CRC32, CrcOf(data));
    EXPECT_EQ(a.CRC32, b.CRC32);
    EXPECT_EQ(a.CompressedSize, b.CompressedSize);
    EXPECT_EQ(a.UncompressedSize, b.UncompressedSize);
    TBytes read;
    zip.Read("file", read);
    EXPECT_EQ(read, data);
}

TEST_F(ZipWriter, NamesUseCodePage437OrTheGivenEncodingWhenUtf8IsOff) {
    // Latin-1, as an encoding a caller might hand in.
    class TLatin1 : public TZipEncoding {
      public:
        std::string GetString(const TBytes& bytes) const override {
            std::string text;
            for (uint8_t b : bytes)
                AppendUtf8(text, b);
            return text;
        }
        TBytes GetBytes(std::string_view text) const override {
            TBytes bytes;
            for (char32_t c : Utf8ToUtf32(text))
                bytes.push_back(c < 256 ? static_cast<uint8_t>(c) : '?');
            return bytes;
        }
    } latin1;

    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    // Entry 0 is added while UTF-8 is on. Entry 1 is added with UTF-8 off and the default code
    // page 437. Entry 2 is added with the Latin-1 encoding set.
    zip.Add(ToBytes("1"), "caf\u00e9/Stra\u00dfe\u20ac.txt", zcStored);
    zip.SetUTF8Support(false);
    zip.Add(ToBytes("2"), "caf\u00e9/Stra\u00dfe\u20ac.txt", zcStored);
    zip.SetEncoding(&latin1);
    zip.Add(ToBytes("3"), "caf\u00e9.txt", zcStored);
    zip.SetFileComment(0, "r\u00e9sum\u00e9");
    zip.Close();

    // Reading with a null encoding falls back to code page 437. This is why entry 1's name decodes
    // back, and why entry 2 and the comment need Latin-1 set again first.
    zip.SetEncoding(nullptr);
    zip.Open(archive, zmRead);
    const std::vector<TZipHeader> infos = zip.FileInfos();
    EXPECT_EQ(infos[0].Flag, 0); // the comment was set while UTF-8 was off
    EXPECT_EQ(infos[1].Flag, 0);
    // In code page 437, é is 0x82, ß is 0xE1, and € has no byte, so it becomes '?'. The literal is
    // split so that "e" is not read as part of the \xe1 escape.
    EXPECT_EQ(infos[1].FileName, ToBytes("caf\x82/Stra\xe1"
                                         "e?.txt"));
    EXPECT_EQ(infos[2].FileName, ToBytes("caf\xe9.txt"));
    EXPECT_EQ(infos[0].FileComment, ToBytes("r\xe9sum\xe9"));
    EXPECT_EQ(zip.GetFileName(1), "caf\u00e9/Stra\u00dfe?.txt");
    zip.SetEncoding(&latin1);
    EXPECT_EQ(zip.GetFileName(2), "caf\u00e9.txt");
    EXPECT_EQ(zip.GetFileComment(0), "r\u00e9sum\u00e9");
}

TEST_F(ZipWriter, CodePage437RoundTripsEveryByte) {
    const TZipEncoding& cp437 = TZipEncoding::CodePage437();
    TBytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    // Every byte 0–255 must survive decoding and encoding, so the table is one-to-one. The four
    // samples check single high bytes against their characters.
    EXPECT_EQ(cp437.GetBytes(cp437.GetString(all)), all);
    EXPECT_EQ(cp437.GetString(ToBytes("\x80\x9b\xe0\xfe")), "\u00c7\u00a2\u03b1\u25a0");
}

// One progress call as recorded by the handler. FromZip is true when the sender is the TZipFile
// itself, not a file progress stream.
struct ProgressEvent {
    bool FromZip;
    std::string StreamFile; // the file of a sending progress stream
    std::string FileName;
    std::string HeaderName;
    int64_t Position;
};

TEST_F(ZipWriter, ProgressFiresForEveryBlockReadFromAFile) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("big.bin", test::ToText(Pattern(2 * 1024 * 1024 + 512 * 1024)));
    TMemoryStream archive;
    TZipFile zip;
    std::vector<ProgressEvent> events;
    zip.OnProgress = [&](void* sender, const std::string& fileName, const TZipHeader& header,
                         int64_t position) {
        const bool fromZip = sender == &zip;
        // Any sender other than the TZipFile is taken to be the file stream that reports reads,
        // and its FileName is recorded.
        const std::string streamFile = fromZip ? "" : static_cast<TFileStreamProgress*>(sender)->FileName();
        events.push_back({fromZip, streamFile, fileName, test::ToText(header.FileName), position});
    };
    zip.Open(archive, zmWrite);
    zip.Add(path, "big.bin", zcStored);
    ASSERT_EQ(events.size(), 3u);
    // A 2.5 MiB stored file is read in 1 MiB blocks, so the positions are 1 MiB, 2 MiB and then
    // the remaining 512 KiB.
    const int64_t expected[] = {1 << 20, 2 << 20, (2 << 20) + (512 << 10)};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_FALSE(events[i].FromZip);
        EXPECT_EQ(events[i].StreamFile, path);
        EXPECT_EQ(events[i].FileName, path);
        EXPECT_EQ(events[i].HeaderName, "big.bin");
        EXPECT_EQ(events[i].Position, expected[i]);
    }

    // Deflate adds the compressor's own events, each with the bytes it has taken in so far.
    events.clear();
    zip.Add(path, "big.deflated", zcDeflate);
    int64_t last = 0;
    size_t fromZip = 0;
    for (const ProgressEvent& event : events) {
        if (!event.FromZip) continue;
        ++fromZip;
        EXPECT_GE(event.Position, last);
        // The compressor counts only bytes it has taken in, so its positions never pass the file
        // size of 2.5 MiB.
        EXPECT_LE(event.Position, expected[2]);
        last = event.Position;
    }
    EXPECT_GT(fromZip, 0u);

    // Bytes give one event after the copy, without a current file.
    events.clear();
    zip.Add(TBytes(1000, 'z'), "z", zcStored);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].FromZip);
    EXPECT_EQ(events[0].FileName, "");
    EXPECT_EQ(events[0].HeaderName, "z");
    EXPECT_EQ(events[0].Position, 1000);
    zip.Close();
}

// Unlike the test above, the archive is a file on disk. The filter keeps only the file stream's
// events for big.bin, so the two small copies add none.
TEST_F(ZipWriter, StoredFilesGoingIntoAFileArchiveKeepTheirChecksumAndProgress) {
    test::TempDir dir;
    const TBytes data = Pattern((2 << 20) + (512 << 10) + 17);
    const std::string big = dir.WriteFile("big.bin", test::ToText(data));
    const std::string small = dir.WriteFile("small.bin", "small");
    std::vector<int64_t> positions;
    TZipFile zip;
    zip.OnProgress = [&](void* sender, const std::string& fileName, const TZipHeader&, int64_t position) {
        if (sender != &zip && fileName == big) positions.push_back(position);
    };
    zip.Open(dir / "archive.zip", zmWrite);
    zip.Add(small, "small.bin", zcStored);
    zip.Add(big, "big.bin", zcStored);
    zip.Add(small, "after.bin", zcStored);
    zip.Close();
    EXPECT_EQ(positions, (std::vector<int64_t>{1 << 20, 2 << 20, static_cast<int64_t>(data.size())}));

    zip.Open(dir / "archive.zip", zmRead);
    EXPECT_EQ(zip.GetFileInfo(1).CRC32, CrcOf(data));
    // Stored data is not compressed, so the compressed size equals the data size. Reading
    // after.bin checks that the entry after the big one starts where it should.
    EXPECT_EQ(zip.GetFileInfo(1).CompressedSize, data.size());
    TBytes bytes;
    zip.Read("big.bin", bytes);
    EXPECT_EQ(bytes, data);
    zip.Read("after.bin", bytes);
    EXPECT_EQ(test::ToText(bytes), "small");
}

// The file stream reports what it has read and the deflater what it has compressed, which lags behind;
// together they must still only move forward, for files and for streams of every method.
TEST_F(ZipWriter, ProgressPositionsWithinAnEntryNeverFall) {
    test::TempDir dir;
    std::string text;
    // Builds at least 5 MiB of varied text lines that deflate well. The multiplier and modulus
    // only vary the numbers from line to line.
    for (int i = 0; text.size() < (5u << 20); ++i)
        text += "progress line " + std::to_string(i * 7919 % 100003) + " of a large text\n";
    const std::string big = dir.WriteFile("big.txt", text);
    for (const TZipCompression method : {zcDeflate, zcStored}) {
        for (const bool fromFile : {true, false}) {
            SCOPED_TRACE(std::string(method == zcStored ? "stored" : "deflated") +
                         (fromFile ? " file" : " bytes"));
            std::vector<int64_t> positions;
            TZipFile zip;
            zip.OnProgress = [&](void*, const std::string&, const TZipHeader&, int64_t position) {
                positions.push_back(position);
            };
            TMemoryStream archive;
            zip.Open(archive, zmWrite);
            if (fromFile)
                zip.Add(big, "big.txt", method);
            else
                zip.Add(ToBytes(text), "big.txt", method);
            zip.Close();
            // Stored bytes report once, when they are all written.
            ASSERT_GE(positions.size(), method == zcStored && !fromFile ? 1u : 3u);
            for (size_t i = 1; i < positions.size(); ++i)
                ASSERT_LE(positions[i - 1], positions[i]) << "event " << i;
            EXPECT_EQ(positions.back(), static_cast<int64_t>(text.size()));
        }
    }
}

// A failure in the middle of copying a large stored file (a raising progress handler, a source that
// shrinks) stops the copy, reaches the caller and leaves the entry out.
TEST_F(ZipWriter, AFailureWhileCopyingALargeFileLeavesTheEntryOut) {
    test::TempDir dir;
    const std::string big = dir.WriteFile("big.bin", test::ToText(Pattern(40 << 20)));
    // A plain type not derived from Exception. It checks that whatever the handler throws reaches
    // the caller unchanged.
    struct Stop {};
    for (const bool shrink : {false, true}) {
        SCOPED_TRACE(shrink ? "shrinking source" : "raising handler");
        // Rewrites the full 40 MiB, so each pass starts from the whole source.
        if (shrink) dir.WriteFile("big.bin", test::ToText(Pattern(40 << 20)));
        TZipFile zip;
        int events = 0;
        zip.OnProgress = [&](void* sender, const std::string&, const TZipHeader&, int64_t) {
            // Compressor events and the first two file events are ignored. The third file event
            // (events is 2, at 3 MiB read) either throws, or truncates the file to exactly what
            // has been read, so the next read finds no more bytes.
            if (sender == &zip || events++ != 2) return;
            if (!shrink) throw Stop{};
            ASSERT_EQ(::truncate(big.c_str(), 3 << 20), 0);
        };
        TMemoryStream archive;
        zip.Open(archive, zmWrite);
        zip.Add(ToBytes("kept"), "kept.txt", zcStored);
        if (shrink)
            EXPECT_THROW(zip.Add(big, "big.bin", zcStored), EReadError);
        else
            EXPECT_THROW(zip.Add(big, "big.bin", zcStored), Stop);
        zip.Close();
        // The handler is cleared so that reading the archive back cannot call it.
        zip.OnProgress = nullptr;
        zip.Open(archive, zmRead);
        // Only the entry added before the failure is listed, and the half-copied one is left out.
        EXPECT_EQ(zip.FileNames(), std::vector<std::string>{"kept.txt"});
    }
}

// A file on a disk that fills up after `room` bytes: writes beyond it fail as write(2) does there.
class TFillingDisk : public THandleStream {
  public:
    TFillingDisk(int handle, int64_t room) : THandleStream(handle), FRoom(room) {}

    // Writes only what still fits below FRoom. For example, with 64 KiB of room, position 60 KiB
    // and 8 KiB asked, 4 KiB is written, FLastError is set to ENOSPC and 4096 is returned. Once
    // the position reaches FRoom, every write returns 0.
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t fits = std::clamp<int64_t>(FRoom - Position(), 0, count);
        const int64_t written = fits > 0 ? THandleStream::Write(buffer, fits) : 0;
        if (written < count) FLastError = ENOSPC;
        return written;
    }

  private:
    int64_t FRoom;
};

TEST_F(ZipWriter, AFullDiskIsReportedWithItsReasonByEveryMethodAndSize) {
    test::TempDir dir;
    const std::string big = dir.WriteFile("big.bin", test::ToText(Pattern(3 << 20)));
    const std::string small = dir.WriteFile("small.bin", test::ToText(Pattern(200 << 10)));
    // Both files are bigger than the 64 KiB of room, so every method and size runs into the full
    // disk while its data is written.
    for (const std::string& file : {big, small}) {
        for (const TZipCompression method : {zcStored, zcDeflate}) {
            SCOPED_TRACE(file + (method == zcStored ? " stored" : " deflated"));
            const int handle = ::open((dir / "archive.zip").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(handle, 0);
            TFillingDisk disk(handle, 64 << 10);
            TZipFile zip;
            zip.Open(disk, zmWrite);
            try {
                zip.Add(file, "entry.bin", method);
                ADD_FAILURE() << "the full disk went unnoticed";
            } catch (const EWriteError& e) {
                // The text after the colon is the system's message for ENOSPC, taken from the
                // stream's last error.
                EXPECT_EQ(e.Message(), "Stream write error: No space left on device");
            }
            ::close(handle);
        }
    }
}

// Small deflated entries reach the archive several in one write; those of a write that failed are not
// listed, and the disk's reason is reported.
TEST_F(ZipWriter, AFullDiskUnderManySmallParallelEntriesListsOnlyThoseWritten) {
    test::TempDir dir;
    std::vector<std::string> files;
    // 700 noise files of 3000 bytes each hardly deflate. Together they come to about 2 MB, more
    // than the 1.5 MiB of room.
    for (int i = 0; i < 700; ++i)
        files.push_back(dir.WriteFile("src/" + std::to_string(i) + ".bin", test::NoiseBytes(3000, i)));
    // Past the first of those writes, short of the whole.
    constexpr int64_t kRoom = 1536 << 10;
    const int handle = ::open((dir / "archive.zip").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(handle, 0);
    TFillingDisk disk(handle, kRoom);
    TZipFile zip;
    zip.Open(disk, zmWrite);
    // With four deflate threads, small entries are compressed in parallel and written to the
    // archive in batches.
    zip.SetDeflateThreads(4);
    try {
        for (size_t i = 0; i < files.size(); ++i)
            zip.Add(files[i], std::to_string(i), zcDeflate);
        // Flush pushes out entries that are still pending, so a failing batch is reported here
        // even if every Add returned.
        zip.Flush();
        ADD_FAILURE() << "the full disk went unnoticed";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error: No space left on device");
    }
    // Some entries fit and some did not. Each listed entry keeps its place in the order, and its
    // data ends within the room that was written.
    ASSERT_GT(zip.FileCount(), 0);
    EXPECT_LT(zip.FileCount(), static_cast<int>(files.size()));
    for (int i = 0; i < zip.FileCount(); ++i) {
        const TZipHeader header = zip.GetFileInfo(i);
        EXPECT_EQ(zip.GetFileName(i), std::to_string(i));
        EXPECT_LE(static_cast<int64_t>(header.LocalHeaderOffset64() + header.CompressedSize64()), kRoom);
    }
    ::close(handle);
}

// Claims more bytes than it delivers.
class TShortStream : public TMemoryStream {
  public:
    explicit TShortStream(int64_t delivered) : FDelivered(delivered) {}
    // Reports three times what Read will deliver. For example, 1,500,000 delivered means a claimed
    // size of 4,500,000, so the writer runs out of data early.
    int64_t Size() override { return FDelivered * 3; }
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = std::min(count, FDelivered - FRead);
        std::memset(buffer, 'q', static_cast<size_t>(n));
        FRead += n;
        return n;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        // A zero offset from the current position is answered with the bytes read so far. Any
        // other seek treats the offset as absolute, whatever the origin.
        return origin == TSeekOrigin::soCurrent && offset == 0 ? FRead : FRead = offset;
    }

  private:
    int64_t FDelivered;
    int64_t FRead = 0;
};

TEST_F(ZipWriter, AFailedAddIsNotListedAndTheArchiveStaysReadable) {
    test::TempDir dir;
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(ToBytes("first"), "first", zcDeflate);
    // A missing source fails when it is opened (EFOpenError). The short stream fails while it is
    // being read (EReadError). Neither failure may leave an entry behind.
    EXPECT_THROW(zip.Add(dir / "missing", "missing", zcDeflate), EFOpenError);
    TShortStream shortSource(1500000);
    EXPECT_THROW(zip.Add(shortSource, "short", zcDeflate, 0644), EReadError);
    zip.Add(ToBytes("second"), "second", zcStored);
    zip.Close();

    zip.Open(archive, zmRead);
    // Entry 1 being "second" shows that the two failed adds took no index.
    EXPECT_EQ(zip.FileNames(), (std::vector<std::string>{"first", "second"}));
    TBytes bytes;
    zip.Read(1, bytes);
    EXPECT_EQ(test::ToText(bytes), "second");
}

TEST_F(ZipWriter, ASeparateCentralHeaderGetsSizesButKeepsItsOffsetAndExtraBlock) {
    const TBytes data = ToBytes("payload payload payload");
    TZipHeader local;
    local.MadeByVersion = 0x0300;
    local.CompressionMethod = zcDeflate;
    local.FileName = ToBytes("entry.txt");
    TZipHeader central = local;
    central.FileComment = ToBytes("a note");
    central.ExtraField = {0x55, 0x54, 0x01, 0x00, 0x07};
    central.LocalHeaderOffset = 0;
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    TBytesStream source(data);
    // When a separate central header is given, the writer fills in its sizes, CRC and length
    // fields. It keeps the caller's comment, extra block and offset of 0.
    zip.Add(source, local, &central);
    EXPECT_EQ(central.UncompressedSize, data.size());
    EXPECT_EQ(central.CRC32, CrcOf(data));
    EXPECT_EQ(central.FileCommentLength, 6);
    EXPECT_EQ(central.ExtraFieldLength, 5);
    zip.Close();
    zip.Open(archive, zmRead);
    EXPECT_EQ(zip.GetFileComment(0), "a note");
    EXPECT_EQ(zip.GetFileInfo(0).ExtraField, central.ExtraField);
    TBytes read;
    zip.Read(0, read);
    EXPECT_EQ(read, data);
}

// ---- header rules

TEST(ZipHeaderRules, SizesAtTheMarkerTravelTogetherInTheZip64Field) {
    TZipHeader header;
    // 0xFFFFFFFE is just below the 0xFFFFFFFF marker, so it still fits the 32-bit field. No Zip64
    // field is added and the needed version stays 20.
    header.SetUncompressedSize64(0xFFFFFFFE);
    header.SetCompressedSize64(100);
    EXPECT_FALSE(header.IsZip64());
    EXPECT_TRUE(header.ExtraField.empty());
    EXPECT_EQ(header.NeededVersion(), 20);

    // Reaching the marker puts both size fields at 0xFFFFFFFF. One 16-byte Zip64 field is added,
    // with uncompressed first and compressed second, and the needed version becomes 45.
    header.SetUncompressedSize64(0xFFFFFFFF);
    EXPECT_EQ(header.UncompressedSize, 0xFFFFFFFFu);
    EXPECT_EQ(header.CompressedSize, 0xFFFFFFFFu);
    header.SetCompressedSize64(1234);
    // Once Zip64 is in use, even a small compressed size goes into the extra field and leaves the
    // marker in place.
    EXPECT_EQ(header.CompressedSize, 0xFFFFFFFFu);
    EXPECT_EQ(header.NeededVersion(), 45);
    ASSERT_EQ(header.ExtraField.size(), 4u + 16u);
    EXPECT_EQ(Get16(header.ExtraField, 0), ZIP64_EXTRA_FIELD_ID);
    EXPECT_EQ(Get16(header.ExtraField, 2), 16);
    EXPECT_EQ(Get64(header.ExtraField, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Get64(header.ExtraField, 12), 1234u);
    EXPECT_EQ(header.ExtraFieldLength, 20);
    EXPECT_EQ(header.UncompressedSize64(), 0xFFFFFFFFu);
    EXPECT_EQ(header.CompressedSize64(), 1234u);

    // An offset of 5 << 32 no longer fits 32 bits. It is added to the same field, which grows from
    // 16 to 24 data bytes.
    header.SetLocalHeaderOffset64(uint64_t{5} << 32);
    EXPECT_EQ(header.LocalHeaderOffset, 0xFFFFFFFFu);
    EXPECT_EQ(Get16(header.ExtraField, 2), 24);
    EXPECT_EQ(header.LocalHeaderOffset64(), uint64_t{5} << 32);
}

TEST(ZipHeaderRules, TheZip64FieldIsReplacedInPlaceAndRemovedWhenNoLongerDue) {
    TZipHeader header;
    const TBytes timeField = {0x55, 0x54, 0x05, 0x00, 1, 2, 3, 4, 5};
    const TBytes otherField = {0x78, 0x75, 0x01, 0x00, 9};
    header.ExtraField = timeField;
    // The Zip64 field is added after the time field, and another field is then appended after it.
    // The second set must update it where it stands, not move it to the end.
    header.SetLocalHeaderOffset64(uint64_t{1} << 32);
    header.ExtraField.insert(header.ExtraField.end(), otherField.begin(), otherField.end());
    header.SetLocalHeaderOffset64((uint64_t{1} << 32) + 7);
    const TZipExtraFields fields = TZipExtraFields::Parse(header.ExtraField);
    ASSERT_EQ(fields.Items.size(), 3u);
    EXPECT_EQ(fields.Items[0].HeaderID, 0x5455);
    EXPECT_EQ(fields.Items[1].HeaderID, ZIP64_EXTRA_FIELD_ID);
    EXPECT_EQ(fields.Items[2].HeaderID, 0x7578);
    EXPECT_EQ(header.LocalHeaderOffset64(), (uint64_t{1} << 32) + 7);

    // An offset of 64 fits again, so the Zip64 field is removed and the other two fields stay in
    // their order.
    header.SetLocalHeaderOffset64(64);
    TBytes expected = timeField;
    expected.insert(expected.end(), otherField.begin(), otherField.end());
    EXPECT_EQ(header.ExtraField, expected);
    EXPECT_FALSE(header.IsZip64());
}

TEST(ZipHeaderRules, AShortZip64FieldLeavesThe32BitValues) {
    TZipHeader header;
    header.UncompressedSize = 0xFFFFFFFF;
    header.CompressedSize = 0xFFFFFFFF;
    header.LocalHeaderOffset = 0xFFFFFFFF;
    // Zip64 ID 1 with 12 data bytes. The first 8 bytes have 1 at byte 4, which reads as 1 << 32 in
    // little-endian. The 4 bytes left are too few for the 8-byte compressed size, so it and the
    // offset keep their 32-bit values.
    header.ExtraField = {0x01, 0x00, 0x0C, 0x00};
    for (int i = 0; i < 8; ++i)
        header.ExtraField.push_back(i == 4 ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        header.ExtraField.push_back(0xAA);
    EXPECT_EQ(header.UncompressedSize64(), uint64_t{1} << 32);
    EXPECT_EQ(header.CompressedSize64(), 0xFFFFFFFFu);
    EXPECT_EQ(header.LocalHeaderOffset64(), 0xFFFFFFFFu);
}

TEST(ZipHeaderRules, BrokenExtraBlocksAreRefusedWhenTheirZip64DataIsNeeded) {
    // A header cut off after 3 bytes, a declared size of 8 with 3 bytes behind it, and a declared
    // size of 9 with 1 byte behind it.
    const TBytes broken[] = {
        {0x01, 0x00, 0x08}, {0x01, 0x00, 0x08, 0x00, 1, 2, 3}, {0x55, 0x54, 0x09, 0x00, 1}};
    for (const TBytes& block : broken) {
        try {
            TZipExtraFields::Parse(block);
            ADD_FAILURE() << "parsed a block of " << block.size() << " bytes";
        } catch (const EZipException& e) {
            EXPECT_EQ(e.Message(), "Invalid extra field");
        }
        TZipHeader header;
        header.ExtraField = block;
        header.UncompressedSize = 12;
        EXPECT_EQ(header.UncompressedSize64(), 12u); // no marker: the block is not looked at
        header.UncompressedSize = 0xFFFFFFFF;
        // At the marker, the 64-bit getter must parse the block, so the broken block raises the
        // error.
        EXPECT_THROW(header.UncompressedSize64(), EZipException);
    }
}

TEST(ZipHeaderRules, ExtraFieldsRoundTripInOrder) {
    // Three fields in a row, the middle one with ID 1 and no data. Parsing and then serializing
    // must give back the same bytes.
    const TBytes block = {0x55, 0x54, 0x03, 0x00, 1, 2, 3, 0x01, 0x00, 0x00, 0x00, 0x75, 0x70, 0x01, 0x00, 9};
    const TZipExtraFields fields = TZipExtraFields::Parse(block);
    ASSERT_EQ(fields.Items.size(), 3u);
    EXPECT_EQ(fields.Items[1].DataSize, 0);
    EXPECT_EQ(fields.Items[2].Data, TBytes{9});
    EXPECT_EQ(fields.Serialize(), block);
    // Find returns a pointer into Items itself, and nullptr for an ID that is not present.
    EXPECT_EQ(fields.Find(0x7075), &fields.Items[2]);
    EXPECT_EQ(fields.Find(0x1234), nullptr);
}

} // namespace
} // namespace vx
