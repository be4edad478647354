/*
 * Tests TMemIniFile, which reads a whole file into memory and looks up sections and keys without
 * regard to case. Writes change only the in-memory copy until UpdateFile saves it. GetStrings
 * gives the text form, and SetStrings parses lines back in. Lines and TextOf turn a string list or
 * an ini into plain values that expectations can compare.
 */
#include "runtime/IniFile.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

std::vector<std::string> Lines(const TStringList& list) {
    return {list.begin(), list.end()};
}

std::string TextOf(const TMemIniFile& ini) {
    TStringList lines;
    ini.GetStrings(lines);
    return lines.Text();
}

// The file mixes CR LF, LF and lone CR line ends, has a key before any section, a comment, a line
// without "=", a repeated key in another case, and a section that appears twice in different case.
TEST(MemIniFile, ParsesSectionsKeysAndNoise) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("settings.vsp", "orphan=before any section\r\n"
                                                           "; comment\r\n"
                                                           "  [Profile]  \r\n"
                                                           "  appinstdatadir =  /Users/Shared/Data/  \r\n"
                                                           "\r\n"
                                                           "Name=Sunday = Service\r\n"
                                                           "no equals sign here\r\n"
                                                           "name=second spelling loses\r\n"
                                                           "[Other]\n"
                                                           "x=1\r"
                                                           "[PROFILE]\n"
                                                           "Extra=merged into the first Profile\n"
                                                           "Last=no line end");
    const TMemIniFile ini(path);
    EXPECT_EQ(ini.FileName(), path);
    // Spaces around section names, keys and values are trimmed, and lookups ignore case.
    EXPECT_EQ(ini.ReadString("Profile", "AppInstDataDir", "?"), "/Users/Shared/Data/");
    EXPECT_EQ(ini.ReadString("profile", "APPINSTDATADIR", "?"), "/Users/Shared/Data/");
    // The line splits at the first "=", so later "=" signs stay in the value. The first spelling
    // of a repeated key wins.
    EXPECT_EQ(ini.ReadString("Profile", "name", "?"), "Sunday = Service");
    // A key that appears before any section header is dropped.
    EXPECT_EQ(ini.ReadString("Profile", "orphan", "none"), "none");
    EXPECT_EQ(ini.ReadString("Missing", "x", "default"), "default");
    EXPECT_TRUE(ini.ValueExists("OTHER", "X"));
    EXPECT_FALSE(ini.ValueExists("Profile", "x"));
    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_FALSE(ini.SectionExists("orphan"));

    TStringList names;
    names.Add("stale");
    // ReadSections replaces the list's contents, so "stale" is gone. Names keep their first
    // spelling and their file order.
    ini.ReadSections(names);
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"Profile", "Other"}));
    ini.ReadSection("PROFILE", names);
    // The second "[PROFILE]" merges into the first, and its keys follow the first section's keys.
    EXPECT_EQ(Lines(names), (std::vector<std::string>{"appinstdatadir", "Name", "Extra", "Last"}));
    // An unknown section leaves the list empty rather than unchanged.
    ini.ReadSection("nothing", names);
    EXPECT_EQ(names.Count(), 0);
}

// Only a whole decimal int32, with an optional sign, is read. Trailing text, an empty value, hex
// and anything out of range all return the default.
TEST(MemIniFile, ReadIntegerFallsBackOnAnythingButAnInteger) {
    TMemIniFile ini("");
    struct Case {
        std::string text;
        int32_t expected;
    };
    const Case cases[] = {{"42", 42}, {"-7", -7},  {"+3", 3},         {"12abc", 5},
                          {"", 5},    {"0x10", 5}, {"99999999999", 5}};
    for (const Case& c : cases) {
        ini.WriteString("S", "k", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "k", 5), c.expected) << c.text;
    }
    EXPECT_EQ(ini.ReadInteger("S", "missing", -1), -1);
    // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int.
    ini.WriteInteger("S", "n", -2147483647 - 1);
    EXPECT_EQ(ini.ReadString("S", "n", ""), "-2147483648");
}

TEST(MemIniFile, EditingKeepsOrderAndGivesTheTextForm) {
    TMemIniFile ini("");
    ini.WriteString("First", "a", "1");
    ini.WriteString("Second", "b", "2");
    ini.WriteString("first", "A", "changed"); // same key: value replaced, spelling kept
    ini.WriteString("First", "c", "3");
    ini.WriteString("Third", "d", "4");
    // Sections are written in creation order with a blank line between them, and none after the
    // last.
    EXPECT_EQ(TextOf(ini), "[First]\na=changed\nc=3\n\n[Second]\nb=2\n\n[Third]\nd=4\n");

    // Deleting ignores case, and deleting a missing key or section does nothing.
    ini.DeleteKey("FIRST", "a");
    ini.DeleteKey("First", "missing");
    ini.EraseSection("second");
    ini.EraseSection("missing");
    // A section created again after being erased goes at the end. A re-added key goes at the end
    // of its section.
    ini.WriteString("Second", "e", "5"); // comes back at the end
    ini.WriteString("First", "a", "again");
    EXPECT_EQ(TextOf(ini), "[First]\nc=3\na=again\n\n[Third]\nd=4\n\n[Second]\ne=5\n");
    EXPECT_EQ(ini.ReadString("third", "D", ""), "4"); // lookups still right after removals

    TStringList lines;
    ini.GetStrings(lines);
    TMemIniFile copy("");
    // SetStrings parses the lines again, so the copy gives the same text.
    copy.SetStrings(lines);
    EXPECT_EQ(TextOf(copy), TextOf(ini));
    copy.Clear();
    EXPECT_EQ(TextOf(copy), "");
    EXPECT_FALSE(copy.SectionExists("First"));
}

// A missing file loads as empty without an error.
TEST(MemIniFile, MissingFileIsEmptyAndNothingIsWrittenUntilUpdate) {
    test::TempDir dir;
    TMemIniFile ini(dir / "new.ini", &TEncoding::UTF8());
    EXPECT_EQ(TextOf(ini), "");
    ini.WriteString("Profile", "Key", "value");
    EXPECT_FALSE(FileExists(dir / "new.ini"));
    ini.UpdateFile();
    // The UTF-8 encoding given to the constructor puts its mark in front of the saved text.
    EXPECT_EQ(test::ReadWholeFile(dir / "new.ini"), "\xEF\xBB\xBF[Profile]\nKey=value\n");
    // Reading back without an encoding still finds the value because the mark is detected.
    EXPECT_EQ(TMemIniFile(dir / "new.ini").ReadString("profile", "key", ""), "value");
    // A path below a file is missing as well.
    EXPECT_EQ(TextOf(TMemIniFile(dir / "new.ini/below")), "");
}

// With UTF-8, an empty ini saves only the mark. With the default encoding, the file is still
// created but stays empty.
TEST(MemIniFile, EmptyIniSavesAsTheMarkAlone) {
    test::TempDir dir;
    TMemIniFile(dir / "utf8.ini", &TEncoding::UTF8()).UpdateFile();
    EXPECT_EQ(test::ReadWholeFile(dir / "utf8.ini"), "\xEF\xBB\xBF");
    TMemIniFile(dir / "plain.ini").UpdateFile();
    EXPECT_TRUE(FileExists(dir / "plain.ini"));
    EXPECT_EQ(test::ReadWholeFile(dir / "plain.ini"), "");
    EXPECT_EQ(TextOf(TMemIniFile(dir / "utf8.ini", &TEncoding::UTF8())), "");
}

// The UTF-8 mark is skipped whether or not an encoding is given. A UTF-16 file is recognised by
// its mark alone, and the non-ASCII lookup still ignores case.
TEST(MemIniFile, ByteOrderMarksAreSkipped) {
    test::TempDir dir;
    const std::string utf8 = dir.WriteFile("utf8.ini", "\xEF\xBB\xBF[S]\nk=v\n");
    EXPECT_EQ(TMemIniFile(utf8, &TEncoding::UTF8()).ReadString("S", "k", ""), "v");
    EXPECT_EQ(TMemIniFile(utf8).ReadString("S", "k", ""), "v");
    const TBytes utf16 = [] {
        TBytes bytes = TEncoding::Unicode().GetPreamble();
        const TBytes body = TEncoding::Unicode().GetBytes("[\u00DCber]\r\nSch\u00FCssel=W\u00E4rt\r\n");
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }();
    const std::string path = dir.WriteFile("utf16.ini", std::string(utf16.begin(), utf16.end()));
    const TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("\u00FCBER", "SCH\u00DCSSEL", ""), "W\u00E4rt");
}

// A folder at the file's path is not treated as missing and raises EFOpenError.
TEST(MemIniFile, FolderInPlaceOfTheFileRaises) {
    test::TempDir dir;
    EXPECT_THROW(TMemIniFile(dir.MakeDir("folder.ini")), EFOpenError);
}

// Root reads any file, so as root the check runs in a child process that gives up its privileges.
TEST(MemIniFile, FileWithoutReadPermissionRaises) {
    test::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string locked = dir.WriteFile("locked.ini", "[S]\nk=v\n");
    ::chmod(locked.c_str(), 0);
    // load passes only if EFOpenError is raised and its message names the path.
    const auto load = [&locked] {
        try {
            TMemIniFile ini(locked);
        } catch (const EFOpenError& e) {
            return e.Message().find("Cannot open file \"" + locked + "\"") != std::string::npos;
        }
        return false;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(load());
        return;
    }
    // EXPECT_EXIT runs the block in a child process. Exit code 2 means dropping privileges failed,
    // and 1 means the load did not fail as expected.
    constexpr uid_t kNobody = 65534;
    EXPECT_EXIT(
        {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
            ::_exit(load() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Bytes that are not valid UTF-8 are stored, found and written back unchanged. ASCII letters
// inside such names still match without regard to case.
TEST(MemIniFile, BytesThatAreNotUtf8AreKeptAsTheyAre) {
    test::TempDir dir;
    // Latin-1 text: "[Sécurité]" and "clé=été".
    const std::string path =
        dir.WriteFile("latin1.ini", "[S\xE9\x63urit\xE9]\ncl\xE9=\xE9t\xE9\n\xC3(=\xFF\n");
    const TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S\xE9\x63urit\xE9", "cl\xE9", ""), "\xE9t\xE9");
    EXPECT_EQ(ini.ReadString("s\xE9\x63URIT\xE9", "\xC3(", ""), "\xFF");
    EXPECT_EQ(TextOf(ini), "[S\xE9\x63urit\xE9]\ncl\xE9=\xE9t\xE9\n\xC3(=\xFF\n");
}

// Twenty 4096-byte files are drawn from a 17-character alphabet with a fixed seed, so a failure
// can be repeated. Loading must succeed, and every listed key must be found again.
TEST(MemIniFile, ArbitraryBytesDoNotBreakLoading) {
    test::TempDir dir;
    std::mt19937 generator(20261216);
    for (int round = 0; round < 20; ++round) {
        std::string content(4096, '\0');
        for (char& c : content)
            c = "[]=;\r\n \xFF\xFE\xEF\xBB\xBF\xC3\xD8\xDC"
                "ab"[generator() % 17];
        const std::string path = dir.WriteFile("random.ini", content);
        TMemIniFile ini(path);
        TStringList sections;
        ini.ReadSections(sections);
        for (const std::string& section : sections) {
            TStringList keys;
            ini.ReadSection(section, keys);
            for (const std::string& key : keys)
                EXPECT_TRUE(ini.ValueExists(section, key));
        }
        TextOf(ini);
    }
}

} // namespace
} // namespace vx
