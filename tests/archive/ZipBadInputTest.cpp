// Damaged and hostile archives: every one must end in an exception of the zip unit or the inflater,
// with nothing written outside the target folder.

#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <random>

namespace vx {
namespace {

class ZipBadInput : public test::ZipTest {};

constexpr uint16_t kPlaceholderID = 0x9999;

// An archive with a deflated entry, a stored entry that carries a 16-byte placeholder extra field (to be
// turned into a Zip64 field), and a comment.
TBytes SampleArchive() {
    return test::BuildArchive([](TZipFile& zip) {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "line " + std::to_string(i) + " of the sample\n";
        zip.Add(ToBytes(text), "docs/text.txt", zcDeflate);
        TZipHeader header;
        header.MadeByVersion = 0x0300;
        header.CompressionMethod = zcStored;
        header.FileName = ToBytes("media/stored.bin");
        // The extra field begins with ID 0x9999 stored little-endian and a declared data size of
        // 16; resizing to 20 fills those 16 data bytes with zeros, so the field has room for two
        // 8-byte Zip64 values.
        header.ExtraField = {0x99, 0x99, 16, 0};
        header.ExtraField.resize(20, 0);
        TBytesStream source(TBytes(3000, 0x5A));
        zip.Add(source, header, nullptr);
        zip.SetComment("sample comment");
    });
}

// Returns the offset of the central header with this index by searching again from 4 bytes past
// each previous match. Index 0 is "docs/text.txt" and index 1 is "media/stored.bin".
size_t CentralHeader(const TBytes& bytes, int index) {
    size_t at = test::FindSignature(bytes, SIGNATURE_CENTRALHEADER);
    for (int i = 0; i < index; ++i)
        at = test::FindSignature(bytes, SIGNATURE_CENTRALHEADER, at + 4);
    return at;
}

size_t EndRecord(const TBytes& bytes) {
    return test::FindSignature(bytes, SIGNATURE_ZIPENDOFHEADER);
}

// Opens the bytes in read mode and runs the action, returning the message of any Exception from
// either step, or "success". Exceptions of any other type are not caught and propagate to the
// test.
std::string Outcome(const TBytes& bytes, const std::function<void(TZipFile&)>& action) {
    TBytesStream stream(bytes);
    TZipFile zip;
    try {
        zip.Open(stream, zmRead);
        action(zip);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "success";
}

std::string ReadEntry(const TBytes& bytes, int index) {
    return Outcome(bytes, [index](TZipFile& zip) {
        TBytes data;
        zip.Read(index, data);
    });
}

TEST_F(ZipBadInput, EveryTruncatedArchiveIsRefusedOnOpening) {
    const TBytes full = SampleArchive();
    // The uncut archive must open with both entries first, so each failure below comes from the
    // cut.
    ASSERT_EQ(Outcome(full, [](TZipFile& zip) { EXPECT_EQ(zip.FileCount(), 2); }), "success");
    // Every proper prefix is tried, from length 0 up to one byte short. Each one loses at least
    // the end of the trailing record or the comment, so opening must fail.
    for (size_t length = 0; length < full.size(); ++length) {
        const TBytes cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(length));
        const std::string outcome = Outcome(cut, [](TZipFile&) {});
        EXPECT_TRUE(outcome == "Error reading zip file" || (length == 0 && outcome == "Stream read error"))
            << "length " << length << ": " << outcome;
    }
}

TEST_F(ZipBadInput, WrongSignaturesAreNamed) {
    const TBytes good = SampleArchive();
    TBytes local = good;
    // Offset 0 holds the local header of the first entry, so this spoils that header's signature.
    local[0] = 'Q';
    EXPECT_EQ(Outcome(local, [](TZipFile&) {}),
              "Zip entry \"docs/text.txt\" is corrupt: no local header at its offset");
    TBytes central = good;
    central[CentralHeader(good, 1) + 2] = 9;
    EXPECT_EQ(Outcome(central, [](TZipFile&) {}), "Invalid Zip Central Header signature");
    TBytes end = good;
    end[EndRecord(good) + 3] = 9;
    EXPECT_EQ(Outcome(end, [](TZipFile&) {}), "Error reading zip file");
}

TEST_F(ZipBadInput, ABrokenExtraFieldIsRefusedWhenItsZip64DataIsNeeded) {
    TBytes bytes = SampleArchive();
    const size_t central = CentralHeader(bytes, 1);
    // Offset 24 in a central header is the uncompressed size. The 0xFFFFFFFF marker makes the
    // entry depend on its Zip64 extra field.
    Set32(bytes, central + 24, 0xFFFFFFFF);
    // The 16-byte name ends at 46 + 16, where the extra field starts, and its data size follows
    // the 2-byte ID.
    Set16(bytes, central + 46 + 16 + 2, 200); // the field claims more data than the block holds
    EXPECT_EQ(Outcome(bytes, [](TZipFile& zip) { EXPECT_EQ(zip.GetFileName(1), "media/stored.bin"); }),
              "success");
    EXPECT_EQ(ReadEntry(bytes, 1), "Invalid extra field");
    // Damage to entry 1 must not affect reading entry 0.
    EXPECT_EQ(ReadEntry(bytes, 0), "success");
}

TEST_F(ZipBadInput, OffsetsPastTheEndAreReadErrors) {
    const TBytes good = SampleArchive();
    const size_t end = EndRecord(good);
    struct Case {
        const char* What;
        std::function<void(TBytes&)> Damage;
        bool OfLocalHeader;
    };
    // Offsets in the end record: 10 is the total entry count and 16 is the directory's offset.
    // Offset 42 in a central header is the local header offset.
    const Case cases[] = {
        {"directory past the end",
         [&](TBytes& b) { Set32(b, end + 16, static_cast<uint32_t>(b.size() + 100)); }, false},
        {"directory marker without Zip64 record", [&](TBytes& b) { Set32(b, end + 16, 0xFFFFFFFF); }, false},
        {"more entries than the directory holds", [&](TBytes& b) { Set16(b, end + 10, 65535); }, false},
        {"directory size ignored, count too high by one", [&](TBytes& b) { Set16(b, end + 10, 3); }, false},
        {"local header past the end",
         [&](TBytes& b) { Set32(b, CentralHeader(b, 1) + 42, static_cast<uint32_t>(b.size() - 10)); }, true},
        {"local header far past the end", [&](TBytes& b) { Set32(b, CentralHeader(b, 1) + 42, 0xF0000000); },
         true},
        {"Zip64 local header offset beyond any file",
         [&](TBytes& b) {
             const size_t c = CentralHeader(b, 1);
             // The 0xFFFFFFFF marker sends the reader to the Zip64 field. The field's ID becomes
             // 0x0001 with 8 data bytes, and that single value, with its top bit set, becomes the
             // offset.
             Set32(b, c + 42, 0xFFFFFFFF);
             Set16(b, c + 46 + 16, 0x0001);
             Set16(b, c + 46 + 18, 8);
             Set64(b, c + 46 + 20, 0x8000000000000010ull);
         },
         true},
    };
    for (const Case& c : cases) {
        TBytes bytes = good;
        c.Damage(bytes);
        const std::string outcome = Outcome(bytes, [](TZipFile&) {});
        // Local header damage must name the entry. Directory damage may surface as either generic
        // message, depending on where reading stops.
        if (c.OfLocalHeader)
            EXPECT_EQ(
                outcome,
                "Zip entry \"media/stored.bin\" is corrupt: its local header lies outside the entries' data")
                << c.What;
        else
            EXPECT_TRUE(outcome == "Error reading zip file" ||
                        outcome == "Invalid Zip Central Header signature")
                << c.What << ": " << outcome;
    }
}

TEST_F(ZipBadInput, HugeDeclaredSizesFailWithoutAllocatingThem) {
    const TBytes good = SampleArchive();
    const size_t central = CentralHeader(good, 1);
    TBytes plain = good;
    // 0xFFFFFFFE is one below the Zip64 marker, so it is taken as a real uncompressed size of
    // almost 4 GiB.
    Set32(plain, central + 24, 0xFFFFFFFE);
    TBytes zip64 = good;
    // Both 32-bit sizes become markers. The Zip64 field's two values, uncompressed at +20 and then
    // compressed at +28, are set to 2^62.
    Set32(zip64, central + 20, 0xFFFFFFFF);
    Set32(zip64, central + 24, 0xFFFFFFFF);
    Set16(zip64, central + 46 + 16, 0x0001);
    Set64(zip64, central + 46 + 20, uint64_t{1} << 62);
    Set64(zip64, central + 46 + 28, uint64_t{1} << 62);
    const std::string read = ReadEntry(plain, 1);
    EXPECT_NE(read.find("\"media/stored.bin\" is corrupt: its data ends after"), std::string::npos) << read;
    test::TempDir dir;
    const std::string extract = Outcome(plain, [&](TZipFile& zip) { zip.Extract(1, dir.Path(), true); });
    EXPECT_NE(extract.find("is corrupt"), std::string::npos) << extract;
    // A failed extraction must leave no partial file behind.
    EXPECT_FALSE(PathExists(dir / "media/stored.bin"));
    // A compressed size beyond the archive is refused on opening.
    EXPECT_EQ(Outcome(zip64, [](TZipFile&) {}),
              "Zip entry \"media/stored.bin\" is corrupt: its data runs into the central directory");
}

// True when the folder holds nothing but `name`, or nothing at all. It is false when the folder
// cannot be opened.
bool OnlyEntryIs(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool only = true;
    while (dirent* entry = ::readdir(dir)) {
        const std::string found = entry->d_name;
        if (found != "." && found != ".." && found != name) only = false;
    }
    ::closedir(dir);
    return only;
}

// Random damage to a good archive, many times over: opening, listing, reading and extracting may fail,
// but only with the unit's own exceptions, and never outside the target folder.
TEST_F(ZipBadInput, RandomDamageNeverEscapesOrCrashes) {
    const TBytes good = SampleArchive();
    // A fixed seed makes every round reproducible, so a failing round number can be replayed.
    std::mt19937 random(20240601);
    test::TempDir dir;
    const std::string target = dir / "out/";
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        TBytes bytes = good;
        // Each round applies one to four damages.
        const int damages = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < damages; ++d) {
            // The position is drawn from the current size, since earlier deletions in the round
            // may have shortened the bytes.
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<uint8_t>(random());
                break;
            case 1:
                bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 2:
                bytes[at] = 0xFF;
                break;
            default:
                // A deletion shifts every later byte by one, which misaligns all offsets after it.
                bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at));
                break;
            }
        }
        ForceDirectories(target);
        TBytesStream stream(bytes);
        TZipFile zip;
        // Only the unit's Exception is caught. Any other exception escapes the round and fails the
        // test.
        try {
            zip.Open(stream, zmRead);
            ++opened;
            for (int i = 0; i < zip.FileCount(); ++i) {
                try {
                    zip.GetFileName(i);
                    TBytes data;
                    zip.Read(i, data);
                } catch (const Exception&) {
                }
                try {
                    zip.Extract(i, target, true);
                } catch (const Exception&) {
                }
            }
        } catch (const Exception&) {
        }
        // Nothing may appear in the temporary folder beside "out", whatever the damaged names
        // said.
        ASSERT_TRUE(OnlyEntryIs(dir.Path(), "out")) << "round " << round;
        DeleteDirectoryTree(target);
    }
    EXPECT_GT(opened, 100); // the damage must not only ever hit the end record
}

} // namespace
} // namespace vx
