/*
 * Tests for the zip reader: round trips through every reading route, end-record and comment
 * search, name cleaning and refusal on extraction, restored modes and times, progress events,
 * in-place updating, and corrupt entries. Archives are built in memory or in temporary folders
 * with TZipFile in write mode, then reopened for reading. Helpers make deterministic data, custom
 * headers and central-header offsets so single bytes can be patched before reading. Every archive
 * must be closed after writing before it is opened again for reading.
 */
#include "runtime/Utf.h"
#include "tests/archive/ZipTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <zlib.h>

namespace vx {
namespace {

class ZipReader : public test::ZipTest {};

// Deterministic noise: the same seed always yields the same bytes, keeping only the low eight bits
// of each generator output, so the data barely compresses.
TBytes RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    TBytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Compressible text of exactly `size` bytes, built from a fixed seed so every run and every test
// sees the same content; the last word is cut by the resize.
TBytes TextLike(size_t size) {
    static const char* const kWords[] = {"zip ", "entry ", "header ", "deflate ",
                                         "the ", "of ",    "\n",      "data "};
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size)
        text += kWords[random() % 8];
    text.resize(size);
    return ToBytes(text);
}

// Sorted names in a folder without "." and ".."; a folder that cannot be opened gives an empty
// list, which the refusal tests rely on.
std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An entry written through the core Add with a header of the caller's making.
void AddWithHeader(TZipFile& zip, const TBytes& data, TZipHeader header) {
    TBytesStream source(data);
    zip.Add(source, std::move(header), nullptr);
}

// Only made-by, stored method, external attributes and name are set, so name handling, DOS versus
// Unix rules and attribute bits can be driven directly.
TZipHeader RawHeader(const std::string& name, uint16_t madeBy, uint32_t external) {
    TZipHeader header;
    header.MadeByVersion = madeBy;
    header.CompressionMethod = zcStored;
    header.ExternalAttributes = external;
    header.FileName = ToBytes(name);
    return header;
}

// Offset of the central header of entry `index`.
size_t CentralHeaderOffset(const TBytes& archive, int index) {
    // Each further search starts four bytes past the previous signature so the same header is not
    // found again.
    size_t at = test::FindSignature(archive, SIGNATURE_CENTRALHEADER);
    for (int i = 0; i < index; ++i)
        at = test::FindSignature(archive, SIGNATURE_CENTRALHEADER, at + 4);
    return at;
}

TEST_F(ZipReader, EntriesOfEverySizeAndMethodComeBackByEveryReadingRoute) {
    // Entries at even positions are deflated and odd ones stored, so empty, one-byte, large text,
    // random and very large data each pass through one method or the other.
    const std::vector<std::pair<std::string, TBytes>> entries = {
        {"empty.txt", {}},
        {"one.bin", {42}},
        {"docs/text.txt", TextLike((1 << 20) + 1)},
        {"media/noise.bin", RandomBytes(300 * 1024, 1)},
        // Deflates to a few kilobytes: its last input block still holds megabytes of output.
        {"docs/blank.txt", TBytes((17 << 20) + 1, ' ')},
        {"docs/deeper/more.txt", TextLike(5000)},
    };
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    for (size_t i = 0; i < entries.size(); ++i)
        zip.Add(entries[i].second, entries[i].first, i % 2 ? zcStored : zcDeflate);
    // A zero-length entry whose name ends in a slash, checked below to become an empty folder on
    // extraction.
    zip.Add(TBytes{}, "emptydir/", zcStored);
    zip.Close();

    // Each entry is checked five ways: by name into bytes, by index into a stream, from the
    // extracted file, as a sized stream read in one call, and through its local header.
    zip.Open(archive, zmRead);
    test::TempDir dir;
    zip.ExtractAll(dir.Path());
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, data] = entries[i];
        TBytes bytes;
        zip.Read(name, bytes);
        EXPECT_EQ(bytes, data) << name;
        TMemoryStream extracted;
        zip.ExtractStream(static_cast<int>(i), extracted);
        EXPECT_EQ(extracted.ToBytes(), data) << name;
        EXPECT_EQ(test::ReadWholeFile(dir / name), ToText(data)) << name;
        std::unique_ptr<TStream> stream;
        TZipHeader local;
        zip.Read(static_cast<int>(i), stream, local);
        EXPECT_EQ(stream->Size(), static_cast<int64_t>(data.size()));
        TBytes streamed(data.size());
        stream->ReadBuffer(streamed.data(), static_cast<int64_t>(streamed.size()));
        EXPECT_EQ(streamed, data) << name;
        EXPECT_EQ(ToText(local.FileName), name);
        EXPECT_EQ(local.ExternalAttributes, 0u);
    }
    EXPECT_TRUE(DirectoryExists(dir / "emptydir"));
    TMemoryStream all;
    // ExtractAllStream writes the entries one after another, so its size is the sum of the data
    // sizes; the folder entry adds nothing.
    zip.ExtractAllStream(all);
    size_t total = 0;
    for (const auto& entry : entries)
        total += entry.second.size();
    EXPECT_EQ(all.Size(), static_cast<int64_t>(total));
}

TEST_F(ZipReader, CommentsOfEveryLengthUpTo65513BytesAreFound) {
    // Lengths around the borders of the backward search reads included.
    for (const size_t length : {0, 100, 1005, 1006, 1010, 1022, 1023, 2028, 3000, 65513}) {
        std::string comment(length, ' ');
        for (size_t i = 0; i < length; ++i)
            comment[i] = static_cast<char>('A' + i % 23);
        TMemoryStream archive;
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.Add(ToBytes("x"), "x", zcStored);
        zip.SetComment(comment);
        zip.Close();
        zip.Open(archive, zmRead);
        EXPECT_EQ(zip.Comment(), comment) << length;
        EXPECT_EQ(zip.FileCount(), 1) << length;
    }
}

TEST_F(ZipReader, AnEndRecordMoreThan65535BytesFromTheEndIsNotFound) {
    // A 65514-byte comment pushes the end record one byte past that 65535-byte reach.
    const TBytes bytes = test::BuildArchive([](TZipFile& zip) { zip.SetComment(std::string(65514, 'c')); });
    TBytesStream archive(bytes);
    TZipFile zip;
    EXPECT_EQ(MessageOf([&] { zip.Open(archive, zmRead); }), "Error reading zip file");
    // A failed open leaves the object closed rather than half open.
    EXPECT_EQ(zip.Mode(), zmClosed);
    EXPECT_FALSE(TZipFile::IsValid(archive));
}

TEST_F(ZipReader, AnEmptyStreamIsAnErrorForReadingAndANewArchiveForUpdating) {
    TMemoryStream archive;
    TZipFile zip;
    // Reading needs an end record, but updating starts an empty stream as a new archive that then
    // takes entries.
    EXPECT_EQ(MessageOf([&] { zip.Open(archive, zmRead); }), "Stream read error");
    zip.Open(archive, zmReadWrite);
    EXPECT_EQ(zip.FileCount(), 0);
    zip.Add(ToBytes("new"), "new.txt", zcDeflate);
    zip.Close();
    zip.Open(archive, zmRead);
    TBytes bytes;
    zip.Read("new.txt", bytes);
    EXPECT_EQ(ToText(bytes), "new");
}

TEST_F(ZipReader, UnknownEntriesAndWrongModesAreRefused) {
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(ToBytes("a"), "a", zcStored);
    TBytes bytes;
    // Reading and extracting while the archive is open for writing are refused with the same
    // message.
    EXPECT_EQ(MessageOf([&] { zip.Read(0, bytes); }), "File must be open for reading");
    EXPECT_EQ(MessageOf([&] { zip.ExtractAll("/nonexistent"); }), "File must be open for reading");
    TMemoryStream sink;
    EXPECT_EQ(MessageOf([&] { zip.ExtractAllStream(sink); }), "File must be open for reading");
    zip.Close();
    zip.Open(archive, zmRead);
    // Index -1 and an index equal to the entry count are both out of range for one entry.
    for (const int index : {-1, 1})
        EXPECT_EQ(MessageOf([&] { zip.Read(index, bytes); }), "The specified file was not found") << index;
    EXPECT_EQ(MessageOf([&] { zip.Read("b", bytes); }), "The specified file was not found");
    EXPECT_EQ(MessageOf([&] { zip.Extract("b", "/nonexistent", true); }), "The specified file was not found");
    // GetFileName reports a bad index with a list error rather than the zip not-found message.
    EXPECT_THROW(zip.GetFileName(1), EListError);
}

TEST_F(ZipReader, IndexOfIgnoresTheCaseOfAsciiLettersOnly) {
    TMemoryStream archive;
    TZipFile zip;
    // Before open and after close the lookup finds nothing.
    EXPECT_EQ(zip.IndexOf("manifest.json"), -1);
    zip.Open(archive, zmWrite);
    zip.Add(ToBytes("{}"), "profiles/x.vsp", zcDeflate);
    zip.Add(ToBytes("{}"), "manifest.json", zcDeflate);
    zip.Add(ToBytes("{}"), "\u00c4rger.txt", zcDeflate);
    zip.Close();
    zip.Open(archive, zmRead);
    EXPECT_EQ(zip.IndexOf("MANIFEST.JSON"), 1);
    EXPECT_EQ(zip.IndexOf("Manifest.Json"), 1);
    // Only ASCII letters are folded: the upper-case non-ASCII first letter matches as stored, but
    // its lower-case form does not.
    EXPECT_EQ(zip.IndexOf("\u00c4RGER.TXT"), 2);
    EXPECT_EQ(zip.IndexOf("\u00e4rger.txt"), -1);
    // A prefix of a name is not a match.
    EXPECT_EQ(zip.IndexOf("manifest"), -1);
    zip.Close();
    EXPECT_EQ(zip.IndexOf("manifest.json"), -1);
}

TEST_F(ZipReader, DosEntriesUseBackslashesAndTheFolderBit) {
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    // DOS made-by value with backslash separators; 0x20 marks a file and 0x10 the folder bit,
    // which makes "top\empty" a folder.
    AddWithHeader(zip, ToBytes("leaf"), RawHeader("top\\mid\\leaf.txt", 0x0014, 0x20));
    AddWithHeader(zip, {}, RawHeader("top\\empty", 0x0014, 0x10));
    zip.Close();
    zip.Open(archive, zmRead);
    test::TempDir dir;
    zip.ExtractAll(dir.Path());
    EXPECT_EQ(test::ReadWholeFile(dir / "top/mid/leaf.txt"), "leaf");
    EXPECT_TRUE(DirectoryExists(dir / "top/empty"));
}

TEST_F(ZipReader, NamesThatLeaveTheTargetFolderAreRefusedBeforeAnythingIsCreated) {
    // Absolute paths, parent steps (also with backslashes for DOS), a lone "..", a trailing ".."
    // and names holding a NUL byte must all be refused.
    const std::vector<std::pair<std::string, uint16_t>> refused = {
        {"/abs.txt", 0x0314},
        {"../up.txt", 0x0314},
        {"a/../../up.txt", 0x0314},
        {"..", 0x0314},
        {"deep/sub/..", 0x0314},
        {"..\\up.txt", 0x0014},
        {"\\root.txt", 0x0014},
        {std::string("nul\0name", 8), 0x0314},
        {std::string("dir\0/x", 6), 0x0314},
    };
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    for (const auto& [name, madeBy] : refused)
        AddWithHeader(zip, ToBytes("bad"), RawHeader(name, madeBy, 0));
    // Dots inside a name part are not parent steps, so this name is accepted.
    AddWithHeader(zip, ToBytes("fine"), RawHeader("a..b/c...txt", 0x0314, 0));
    zip.Close();

    test::TempDir dir;
    // The target sits two levels deep so that an escape such as "deep/sub/.." would show up in the
    // parent folders listed below.
    const std::string target = dir.MakeDir("deep/sub/target");
    zip.Open(archive, zmRead);
    for (int i = 0; i < static_cast<int>(refused.size()); ++i) {
        EXPECT_THROW(zip.Extract(i, target, true), EZipException) << i;
        EXPECT_THROW(zip.Extract(i, target, false), EZipException) << i;
    }
    // Refusal happens before any folder or file is made, both with and without subfolders.
    EXPECT_TRUE(ListFolder(target).empty());
    EXPECT_EQ(ListFolder(dir / "deep/sub"), std::vector<std::string>{"target"});
    EXPECT_EQ(ListFolder(dir / "deep"), std::vector<std::string>{"sub"});
    zip.Extract(static_cast<int>(refused.size()), target, true);
    EXPECT_EQ(test::ReadWholeFile(target + "a..b/c...txt"), "fine");
}

TEST_F(ZipReader, AnExistingLinkAtTheTargetIsReplacedNotFollowed) {
    test::TempDir dir;
    const std::string outside = dir.WriteFile("outside.txt", "keep me");
    const std::string target = dir.MakeDir("target");
    // A link at the entry's path points at a file outside the target, which must stay untouched.
    ASSERT_EQ(::symlink(outside.c_str(), (target + "entry.txt").c_str()), 0);
    const TBytes bytes =
        test::BuildArchive([](TZipFile& zip) { zip.Add(ToBytes("new"), "entry.txt", zcStored); });
    TBytesStream archive(bytes);
    TZipFile zip;
    zip.Open(archive, zmRead);
    zip.ExtractAll(target);
    EXPECT_EQ(test::ReadWholeFile(outside), "keep me");
    EXPECT_FALSE(IsSymbolicLink(target + "entry.txt"));
    EXPECT_EQ(test::ReadWholeFile(target + "entry.txt"), "new");
}

TEST_F(ZipReader, AnEmptyEntryWithTheDataDescriptorFlagExtractsToAnEmptyFile) {
    // The data-descriptor flag with the deflate method and no data at all; the extracted file must
    // still exist and be empty.
    TZipHeader header = RawHeader("empty.dat", 0x0314, (S_IFREG | 0644u) << 16);
    header.Flag = 0x0008;
    header.CompressionMethod = zcDeflate;
    const TBytes bytes = test::BuildArchive([&](TZipFile& zip) { AddWithHeader(zip, {}, header); });
    TBytesStream archive(bytes);
    TZipFile zip;
    zip.Open(archive, zmRead);
    test::TempDir dir;
    zip.Extract(0, dir.Path(), true);
    EXPECT_TRUE(FileExists(dir / "empty.dat"));
    EXPECT_EQ(FileSizeOf(dir / "empty.dat"), 0);
    // Pre-filled so the test shows that Read replaces the buffer's contents instead of leaving the
    // old bytes.
    TBytes read = {1, 2, 3};
    zip.Read(0, read);
    EXPECT_TRUE(read.empty());
}

// Builds the extra field: a two-byte tag, the length after it at offset 2 (5 plus the name, for
// the version byte and the checksum), a version byte, at offset 5 the CRC-32 of the stored header
// name plus `crcDelta`, then the UTF-8 name; a nonzero delta makes the checksum wrong on purpose.
TBytes UnicodePathField(const std::string& headerName, const std::string& utf8Name, uint32_t crcDelta) {
    TBytes field = {0x75, 0x70, 0, 0, 1};
    test::Set16(field, 2, static_cast<uint16_t>(5 + utf8Name.size()));
    field.resize(9);
    Set32(field, 5,
          static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(headerName.data()),
                                      static_cast<uInt>(headerName.size()))) +
              crcDelta);
    field.insert(field.end(), utf8Name.begin(), utf8Name.end());
    return field;
}

TEST_F(ZipReader, AUnicodePathFieldNamesTheEntryWhenItsChecksumMatches) {
    TZipHeader good = RawHeader("uber.txt", 0x0314, 0);
    good.ExtraField = UnicodePathField("uber.txt", "\u00fcber.txt", 0);
    TZipHeader wrong = RawHeader("plain.txt", 0x0314, 0);
    // The checksum is off by one, so the field is ignored and the stored name "plain.txt" is used.
    wrong.ExtraField = UnicodePathField("plain.txt", "fancy.txt", 1);
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    AddWithHeader(zip, ToBytes("1"), good);
    AddWithHeader(zip, ToBytes("2"), wrong);
    zip.Close();
    zip.Open(archive, zmRead);
    test::TempDir dir;
    zip.ExtractAll(dir.Path());
    EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"plain.txt", "\u00fcber.txt"}));

    std::string name;
    EXPECT_TRUE(TZipFile::GetUTF8PathFromExtraField(good, name));
    EXPECT_EQ(name, "\u00fcber.txt");
    TZipHeader cut = good;
    // Dropping the last byte makes the stated length longer than the field, which is refused.
    cut.ExtraField.resize(cut.ExtraField.size() - 1);
    EXPECT_FALSE(TZipFile::GetUTF8PathFromExtraField(cut, name));
    // Eight bytes end inside the checksum, which is refused too.
    cut.ExtraField.resize(8);
    EXPECT_FALSE(TZipFile::GetUTF8PathFromExtraField(cut, name));
}

TEST_F(ZipReader, ExtractedNameIsWhereExtractWritesTheEntry) {
    struct Case {
        std::string Stored;
        uint16_t MadeBy;
        uint32_t External;
        std::string UnicodePath; // none when empty
        std::string Expected;
    };
    // Unix folder type with mode 0755 in the upper 16 bits of the external attributes, which by
    // itself makes "moded" a folder.
    const uint32_t folderMode = (S_IFDIR | 0755u) << 16;
    // Traces: "./" prefixes and "." parts are dropped ("a/./c/./d.txt" gives "a/c/d.txt"),
    // repeated slashes fold ("a//b" gives "a/b"), a backslash is a separator only for DOS entries,
    // folders gain a trailing slash, "./" cleans to the empty name of the target itself, and a
    // matching Unicode path is cleaned the same way.
    const std::vector<Case> cases = {
        {"./manifest.json", 0x0314, 0, "", "manifest.json"},
        {"a//b", 0x0314, 0, "", "a/b"},
        {"a/./c/./d.txt", 0x0314, 0, "", "a/c/d.txt"},
        {"plain/name.txt", 0x0314, 0, "", "plain/name.txt"},
        {"unix\\back.txt", 0x0314, 0, "", "unix\\back.txt"},
        {"dos\\mid\\leaf.txt", 0x0014, 0x20, "", "dos/mid/leaf.txt"},
        {"dos\\.\\folder", 0x0014, 0x10, "", "dos/folder/"},
        {"slashed//", 0x0314, 0, "", "slashed/"},
        {"moded", 0x0314, folderMode, "", "moded/"},
        {"other/", 0x0A14, 0, "", "other/"},
        {"./", 0x0314, 0, "", ""},
        {"uber.txt", 0x0314, 0, "./\u00fcber//x.txt", "\u00fcber/x.txt"},
    };
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    for (const Case& c : cases) {
        TZipHeader header = RawHeader(c.Stored, c.MadeBy, c.External);
        if (!c.UnicodePath.empty()) header.ExtraField = UnicodePathField(c.Stored, c.UnicodePath, 0);
        // Each entry's data is its expected name, so reading the file back shows it landed at that
        // path.
        AddWithHeader(zip, ToBytes(c.Expected), header);
    }
    zip.Close();

    zip.Open(archive, zmRead);
    test::TempDir dir;
    zip.ExtractAll(dir.Path());
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        const Case& c = cases[static_cast<size_t>(i)];
        EXPECT_EQ(zip.ExtractedName(i), c.Expected) << c.Stored;
        if (EndsWith(c.Expected, "/") || c.Expected.empty())
            EXPECT_TRUE(DirectoryExists(dir / c.Expected)) << c.Stored;
        else
            EXPECT_EQ(test::ReadWholeFile(dir / c.Expected), c.Expected) << c.Stored;
    }
    // "unix\back.txt" stays one file name at the top, since backslashes are ordinary characters in
    // Unix entries.
    EXPECT_EQ(ListFolder(dir.Path()),
              (std::vector<std::string>{"a", "dos", "manifest.json", "moded", "other", "plain", "slashed",
                                        "unix\\back.txt", "\u00fcber"}));
}

TEST_F(ZipReader, ExtractedNameRefusesWhatExtractRefuses) {
    // "." and "./." clean to the empty name; unlike the "./" folder entry above, these are files
    // and are refused.
    const std::vector<std::pair<std::string, uint16_t>> refused = {
        {"../up.txt", 0x0314}, {"/abs.txt", 0x0314}, {"..\\up.txt", 0x0014}, {".", 0x0314}, {"./.", 0x0314},
    };
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    for (const auto& [name, madeBy] : refused)
        AddWithHeader(zip, ToBytes("bad"), RawHeader(name, madeBy, 0));
    zip.Close();
    zip.Open(archive, zmRead);
    test::TempDir dir;
    for (int i = 0; i < static_cast<int>(refused.size()); ++i) {
        const std::string message = MessageOf([&] { zip.ExtractedName(i); });
        EXPECT_NE(message, "no exception") << refused[static_cast<size_t>(i)].first;
        // ExtractedName must fail with the very message Extract gives, so callers can check a name
        // before extracting.
        EXPECT_EQ(MessageOf([&] { zip.Extract(i, dir.Path(), true); }), message);
    }
    EXPECT_TRUE(ListFolder(dir.Path()).empty());
}

TEST_F(ZipReader, ModesAreRestoredWithoutSetUserOrGroupIdAndTimesAreKept) {
    struct Case {
        uint32_t Stored;
        uint32_t Restored;
    };
    // Set-user-ID and set-group-ID bits are stripped (06755 gives 0755) while the sticky bit
    // stays; mode 0 gives 0666 less the umask 022, that is 0644.
    const Case cases[] = {{06755, 0755}, {04700, 0700}, {01644, 01644}, {0600, 0600}, {0, 0644}};
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    // DOS date in the high half: year 1980+40, month 6, day 15; time in the low half: 13:14 and 8
    // two-second units, 16 seconds, which is what `expected` below spells out.
    const uint32_t dosTime = (40u << 9 | 6u << 5 | 15u) << 16 | (13u << 11 | 14u << 5 | 8u);
    for (const Case& c : cases) {
        // Mode 0 stands for "no attributes": the file keeps the mode it was created with.
        TZipHeader header =
            RawHeader("f" + std::to_string(c.Stored), 0x0314, c.Stored ? (S_IFREG | c.Stored) << 16 : 0);
        header.ModifiedDateTime = dosTime;
        AddWithHeader(zip, ToBytes("x"), header);
    }
    zip.Close();
    zip.Open(archive, zmRead);
    test::TempDir dir;
    // The umask is fixed so the mode-0 file's 0644 does not depend on the environment.
    const mode_t oldMask = ::umask(022);
    zip.ExtractAll(dir.Path());
    ::umask(oldMask);
    tm expected{};
    expected.tm_year = 2020 - 1900;
    expected.tm_mon = 5;
    expected.tm_mday = 15;
    expected.tm_hour = 13;
    expected.tm_min = 14;
    expected.tm_sec = 16;
    // tm_isdst -1 lets mktime pick daylight saving for local time, matching how the extractor
    // turns the DOS time into a file time.
    expected.tm_isdst = -1;
    const time_t expectedTime = mktime(&expected);
    for (const Case& c : cases) {
        struct stat info {};
        ASSERT_EQ(::stat((dir / ("f" + std::to_string(c.Stored))).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.Restored) << std::oct << c.Stored;
        EXPECT_EQ(info.st_mtime, expectedTime);
    }
}

TEST_F(ZipReader, ExtractingWithoutSubfoldersFlattensNamesAndSkipsFolders) {
    test::TempDir source;
    const std::string folder = source.MakeDir("folder");
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.Add(ToBytes("deep"), "a/b/c.txt", zcDeflate);
    // Adding a folder path makes a folder entry, which the flat extraction skips.
    zip.Add(folder, "a/folder", zcStored);
    zip.Close();
    zip.Open(archive, zmRead);
    test::TempDir dir;
    // Without subfolders "a/b/c.txt" lands as "c.txt" directly in the target.
    zip.Extract(0, dir.Path(), false);
    zip.Extract(1, dir.Path(), false);
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"c.txt"});
    zip.Extract(1, dir.Path(), true);
    EXPECT_TRUE(DirectoryExists(dir / "a/folder"));
}

TEST_F(ZipReader, ExtractionReportsEveryWrittenBlockAndAFinalEvent) {
    // 2.5 MiB stored, so with 1 MiB blocks the events come at 1 MiB, 2 MiB and 2.5 MiB, followed
    // by a final event at the same 2.5 MiB.
    const TBytes data = RandomBytes((2 << 20) + (512 << 10), 3);
    const TBytes bytes = test::BuildArchive([&](TZipFile& zip) { zip.Add(data, "sub/big.bin", zcStored); });
    TBytesStream archive(bytes);
    TZipFile zip;
    struct Event {
        void* Sender;
        std::string FileName;
        std::string HeaderName;
        int64_t Position;
    };
    std::vector<Event> events;
    zip.OnProgress = [&](void* sender, const std::string& fileName, const TZipHeader& header,
                         int64_t position) {
        events.push_back({sender, fileName, ToText(header.FileName), position});
    };
    zip.Open(archive, zmRead);
    test::TempDir dir;
    zip.Extract(0, dir.Path(), true);
    const int64_t expected[] = {1 << 20, 2 << 20, (2 << 20) + (512 << 10), (2 << 20) + (512 << 10)};
    ASSERT_EQ(events.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].FileName, dir / "sub/big.bin");
        EXPECT_EQ(events[i].HeaderName, "sub/big.bin");
        EXPECT_EQ(events[i].Position, expected[i]);
        // Only the final event carries the TZipFile as its sender.
        EXPECT_EQ(events[i].Sender == &zip, i == 3);
    }
}

TEST_F(ZipReader, UpdatingInPlaceAppendsAndLeavesNothingAfterTheNewEndRecord) {
    test::TempDir dir;
    const std::string path = dir / "update.zip";
    TZipFile zip;
    zip.Open(path, zmWrite);
    zip.Add(ToBytes("one"), "one", zcDeflate);
    zip.Add(ToBytes("two"), "two", zcStored);
    zip.SetComment(std::string(500, 'c'));
    zip.Close();

    zip.Open(path, zmReadWrite);
    EXPECT_EQ(zip.Comment(), std::string(500, 'c'));
    zip.SetComment("short");
    zip.Close();
    const TBytes shortened = ToBytes(test::ReadWholeFile(path));
    // The end record is 22 bytes plus the 5-byte comment, so it starts 27 bytes before the end; a
    // leftover of the old 500-byte comment would move it.
    EXPECT_EQ(Get32(shortened, shortened.size() - 27), SIGNATURE_ZIPENDOFHEADER);

    zip.Open(path, zmReadWrite);
    // Reading first brings the old central directory into view, where the new entry then goes.
    TBytes before;
    zip.Read(0, before);
    EXPECT_EQ(ToText(before), "one");
    zip.Add(ToBytes("three"), "three", zcDeflate);
    // The new entry is readable at index 2 before the archive is closed.
    zip.Read(2, before);
    EXPECT_EQ(ToText(before), "three");
    EXPECT_EQ(zip.ExtractedName(2), "three");
    zip.Close();
    zip.Open(path, zmRead);
    // Entries keep their order, with the appended entry last and the new comment kept.
    EXPECT_EQ(zip.FileNames(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(zip.Comment(), "short");
    for (const char* name : {"one", "two", "three"}) {
        TBytes bytes;
        zip.Read(name, bytes);
        EXPECT_EQ(ToText(bytes), name);
    }
}

TEST_F(ZipReader, ExtractingAgainAfterTheFoldersWereRemovedMakesThemAgain) {
    const TBytes bytes = test::BuildArchive([](TZipFile& zip) {
        zip.Add(ToBytes("1"), "sub/one.txt", zcStored);
        zip.Add(ToBytes("2"), "sub/two.txt", zcDeflate);
    });
    TBytesStream archive(bytes);
    TZipFile zip;
    zip.Open(archive, zmRead);
    test::TempDir dir;
    // Each round deletes the folder made by the first extraction, so the second entry must create
    // it again instead of assuming it still exists.
    for (int round = 0; round < 2; ++round) {
        zip.Extract(0, dir.Path(), true);
        ASSERT_TRUE(DeleteDirectoryTree(dir / "sub"));
        zip.Extract(1, dir.Path(), true);
        EXPECT_EQ(test::ReadWholeFile(dir / "sub/two.txt"), "2") << round;
    }
}

TEST_F(ZipReader, IsValidAnswersWhetherAnEndRecordExists) {
    test::TempDir dir;
    EXPECT_FALSE(TZipFile::IsValid(dir / "missing.zip"));
    EXPECT_FALSE(TZipFile::IsValid(dir.WriteFile("text.zip", "not an archive at all")));
    EXPECT_FALSE(TZipFile::IsValid(dir.WriteFile("empty.zip", "")));
    const TBytes bytes = test::BuildArchive([](TZipFile& zip) { zip.Add(ToBytes("x"), "x", zcStored); });
    EXPECT_TRUE(TZipFile::IsValid(dir.WriteFile("good.zip", ToText(bytes))));
    TBytesStream stream(bytes);
    // IsValid on a stream must put the position back where it found it, here 7.
    stream.SetPosition(7);
    EXPECT_TRUE(TZipFile::IsValid(stream));
    EXPECT_EQ(stream.Position(), 7);
}

TEST_F(ZipReader, ExtractZipFileUnpacksEverythingWithProgress) {
    test::TempDir dir;
    const std::string path = dir / "all.zip";
    {
        TZipFile zip;
        zip.Open(path, zmWrite);
        zip.Add(ToBytes("alpha"), "a/alpha.txt", zcDeflate);
        zip.Add(ToBytes("beta"), "b.txt", zcStored);
        zip.Close();
    }
    int events = 0;
    TZipFile::ExtractZipFile(path, dir / "out",
                             [&](void*, const std::string&, const TZipHeader&, int64_t) { ++events; });
    EXPECT_EQ(test::ReadWholeFile(dir / "out/a/alpha.txt"), "alpha");
    EXPECT_EQ(test::ReadWholeFile(dir / "out/b.txt"), "beta");
    // Two entries are extracted, so at least two events are expected.
    EXPECT_GE(events, 2);
}

TEST_F(ZipReader, ZipDirectoryContentsStoresRelativePaths) {
    test::TempDir dir;
    dir.WriteFile("tree/top.txt", "top");
    dir.WriteFile("tree/sub/inner.txt", "inner");
    dir.WriteFile("tree/sub/.hidden", "hidden");
    const std::string path = dir / "tree.zip";
    // The source path ends with a slash, and the stored names are relative to it, hidden files
    // included.
    TZipFile::ZipDirectoryContents(path, dir / "tree/", zcDeflate, nullptr);
    TZipFile zip;
    zip.Open(path, zmRead);
    std::vector<std::string> names = zip.FileNames();
    // Sorted because the order of a folder walk is not fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sub/.hidden", "sub/inner.txt", "top.txt"}));
    TBytes bytes;
    zip.Read("sub/inner.txt", bytes);
    EXPECT_EQ(ToText(bytes), "inner");
}

// ---- corrupt entries

struct CorruptArchive {
    // Archive bytes with one deflated victim entry followed by a stored one.
    TBytes Bytes;
    size_t Central; // central header of the entry
    size_t Data;    // first byte of its data
};

CorruptArchive DeflatedPattern(const TBytes& data) {
    CorruptArchive archive;
    archive.Bytes = test::BuildArchive([&](TZipFile& zip) {
        zip.Add(data, "victim.txt", zcDeflate);
        zip.Add(ToBytes("after"), "after.txt", zcStored);
    });
    archive.Central = CentralHeaderOffset(archive.Bytes, 0);
    // A local header is 30 fixed bytes followed by the name, and these entries carry no extra
    // field, so the data starts right after "victim.txt".
    archive.Data = 30 + std::string("victim.txt").size();
    return archive;
}

TEST_F(ZipReader, AChecksumMismatchIsAnErrorNamingTheEntry) {
    CorruptArchive archive = DeflatedPattern(TextLike(200000));
    // Offset 16 of a central header holds the CRC-32; flipping its lowest bit makes the check fail
    // after the data is fully decoded.
    Set32(archive.Bytes, archive.Central + 16, Get32(archive.Bytes, archive.Central + 16) ^ 1);
    ExpectRefusedEverywhere(archive.Bytes, "CRC-32 mismatch");
}

TEST_F(ZipReader, DataShorterThanItsSizeIsAnErrorNamingTheEntry) {
    CorruptArchive archive = DeflatedPattern(TextLike(200000));
    // Offset 24 holds the uncompressed size; 200010 claims 10 bytes more than the 200000 the
    // stream decodes to.
    Set32(archive.Bytes, archive.Central + 24, 200010);
    ExpectRefusedEverywhere(archive.Bytes, "ends after 200000 of 200010 bytes");
}

TEST_F(ZipReader, DataLongerThanItsSizeIsAnErrorNamingTheEntry) {
    CorruptArchive archive = DeflatedPattern(TextLike(200000));
    // 199990 is 10 bytes less than the stream yields, so decoding runs past the stated size.
    Set32(archive.Bytes, archive.Central + 24, 199990);
    ExpectRefusedEverywhere(archive.Bytes, "runs past its size of 199990 bytes");
}

TEST_F(ZipReader, AStoredEntryWithAWrongSizeIsRefused) {
    TBytes bytes = test::BuildArchive([&](TZipFile& zip) {
        zip.Add(TextLike(1000), "victim.txt", zcStored);
        zip.Add(ToBytes("after"), "after.txt", zcStored);
    });
    // For a stored entry the data runs out after 1000 bytes, where 1010 were promised.
    Set32(bytes, CentralHeaderOffset(bytes, 0) + 24, 1010);
    ExpectRefusedEverywhere(bytes, "its data ends after 1000 of 1010 bytes");
}

TEST_F(ZipReader, ADeflateStreamTheInflaterRejectsIsAnErrorNamingTheEntryAndLeavesNoFile) {
    CorruptArchive archive = DeflatedPattern(TextLike(200000));
    archive.Bytes[archive.Data] = 0x07; // final block of the reserved type
    TBytesStream stream(archive.Bytes);
    TZipFile zip;
    zip.Open(stream, zmRead);
    test::TempDir dir;
    EXPECT_EQ(
        MessageOf([&] { zip.Extract(0, dir.Path(), true); }),
        "Zip entry \"victim.txt\" is corrupt: its compressed data cannot be decoded (invalid block type)");
    // A failed decode removes the partly written file.
    EXPECT_FALSE(PathExists(dir / "victim.txt", false));
    TBytes read;
    EXPECT_THAT(MessageOf([&] { zip.Read(0, read); }), testing::HasSubstr("\"victim.txt\" is corrupt"));
}

TEST_F(ZipReader, AnUnregisteredMethodIsRefusedByName) {
    TBytes bytes = test::BuildArchive([](TZipFile& zip) { zip.Add(ToBytes("x"), "x", zcStored); });
    // Offset 10 of a central header holds the compression method; 12 is named in the message as
    // BZIP2, which has no registered decoder.
    test::Set16(bytes, CentralHeaderOffset(bytes, 0) + 10, 12);
    TBytesStream stream(bytes);
    TZipFile zip;
    zip.Open(stream, zmRead);
    TBytes read;
    EXPECT_EQ(MessageOf([&] { zip.Read(0, read); }), "Support for compression method not registered: BZIP2");
}

} // namespace
} // namespace vx
