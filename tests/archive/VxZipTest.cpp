/*
 * Tests the TvxZip archive wrapper and its mask helpers against archives written and read with the
 * lower-level TZipFile. Helpers build repeatable text entries, write them to an archive, and read
 * back the extracted folder tree or each entry's compression method. A test creates a TvxZip,
 * opens it on a path or a stream and gives it a base folder. It then either extracts the entries
 * that match colon-separated masks, or collects files and compresses them. Close ends the session
 * and drops the gathered masks.
 */
#include "archive/VX.Zip.h"
#include "archive/VX.Zip2.h"
#include "runtime/Utf.h"
#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace vx {
namespace {

struct Entry {
    std::string Name;
    std::string Data;
    // Entries are deflated unless a test sets them to stored.
    TZipCompression Method = zcDeflate;
};

// Text that deflates to about a third, so that big entries span several blocks either way.
std::string Words(size_t size, unsigned seed) {
    static const char* const words[] = {"profile", "slide", "video", "audio", "image", "data",
                                        "layout",  "theme", "font",  "quill", "mark",  "vesperan"};
    // A fixed seed gives the same text on every run, so content checks and progress counts repeat.
    std::mt19937 random(seed);
    std::string text;
    // The last word and its separator can run past size, so a little extra room is reserved, and
    // the text is cut back to exactly size below.
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[random() % std::size(words)];
        text += random() % 7 == 0 ? '\n' : ' ';
    }
    text.resize(size);
    return text;
}

// Returns the path, so a test can write and name the archive in one expression.
std::string WriteArchive(const std::string& path, const std::vector<Entry>& entries) {
    TZipFile zip;
    zip.Open(path, zmWrite);
    for (const Entry& entry : entries)
        zip.Add(ToBytes(entry.Data), entry.Name, entry.Method);
    zip.Close();
    return path;
}

// Every file and folder below a folder, folders with a trailing "/".
std::set<std::string> TreeOf(const std::string& folder) {
    std::set<std::string> tree;
    // A missing folder gives an empty set, so an extraction that created nothing compares equal to
    // an empty expectation.
    if (!DirectoryExists(folder)) return tree;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        // Names are relative to folder, e.g. <folder>/sub/d.txt becomes sub/d.txt, so they compare
        // with entry names directly.
        std::string name = std::filesystem::relative(item.path(), folder).string();
        if (item.is_directory()) name += '/';
        tree.insert(name);
    }
    return tree;
}

// Entry names with their methods, as our reader sees them.
std::map<std::string, int> MethodsOf(const std::string& archivePath) {
    TZipFile zip;
    zip.Open(archivePath, zmRead);
    std::map<std::string, int> methods;
    for (int i = 0; i < zip.FileCount(); ++i)
        methods[zip.GetFileName(i)] = zip.GetFileInfo(i).CompressionMethod;
    zip.Close();
    return methods;
}

// Records every overall percentage and every per-file report in arrival order. The two vectors let
// tests check that both events fire together with equal percentages.
struct ProgressLog {
    std::vector<int32_t> Percents;
    std::vector<std::pair<std::string, int32_t>> FilePercents;

    void Attach(TvxZip& zip) {
        // The abort argument is never set, so attaching a log never stops work.
        zip.SetOnProgress([this](TvxZip*, int32_t percent, bool&) { Percents.push_back(percent); });
        zip.SetOnFileProgress([this](TvxZip*, const std::string& name, int32_t percent, bool&) {
            FilePercents.emplace_back(name, percent);
        });
    }
};

// Percentages must rise strictly, start above 0 and end at 100; a repeat such as {30, 30, 100}
// fails.
void ExpectRisingToHundred(const std::vector<int32_t>& percents) {
    ASSERT_FALSE(percents.empty());
    for (size_t i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]) << "at " << i << " of " << ::testing::PrintToString(percents);
    EXPECT_GT(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
}

class VxZip : public test::ZipTest {};

// ---- masks

TEST(VxZipMasks, AMaskTextSplitsAtColonsIntoTrimmedLowerCaseMasks) {
    // Colons split the text, and each mask is trimmed and lower-cased. Empty pieces before or
    // between colons are kept. Text that ends right at a colon drops the empty last piece, while a
    // space after the colon leaves an empty mask, as in "a: ".
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"*.TXT", {"*.txt"}},
        {" a.txt : Sub/*.BIN ", {"a.txt", "sub/*.bin"}},
        {"\t*.VSP\n", {"*.vsp"}},
        {"a:", {"a"}},
        {"a::b", {"a", "", "b"}},
        {":a", {"", "a"}},
        {"a: ", {"a", ""}},
        {"\xC3\x89T\xC3\x89.TXT", {"\xC3\x89t\xC3\x89.txt"}}, // only A to Z change
    };
    for (const auto& [text, expected] : cases) {
        const TvxFileMaskList masks(text);
        EXPECT_EQ(std::vector<std::string>(masks.begin(), masks.end()), expected) << "'" << text << "'";
    }
}

TEST(VxZipMasks, EntryNamesMatchMasksByFolderAndNamePart) {
    struct Case {
        const char* Name;
        const char* Mask;
        bool Matches;
    };
    const Case cases[] = {
        {"a.txt", "*", true},
        {"folder/", "*", true}, // a folder entry loses its "/"
        {"README", "*.*", true},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"\xC3\xA9.txt", "?.txt", true}, // "?" is one character, not one byte
        {"A.TXT", "*.txt", true},
        {"a.txt", "*.t", false},
        {"x.tar.gz", "*.gz", true},
        {"a", "a*", true},
        {"a.txt", "", false},
        {"sub/a.txt", "a.txt", true}, // no folder part: any folder
        {"Data/x.txt", "data/*", true},
        {"other/data/x.txt", "data/*", false},
        {"profiles/Ann/Ann.VSP", "*/*.vsp", true},
        {"profiles/Ann/Ann Data/deep/Ann.vsp", "*/*.vsp", true}, // "*" runs across "/"
        {"Ann.vsp", "*/*.vsp", false},                           // no folder to match the folder part
        {"\xC3\xA9.txt", "\xC3\x89.TXT", false},                 // case is ignored for A to Z only
        {"\xC3\xA9.txt", "\xC3\xA9.TXT", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZipEntryMatchesMask(c.Name, c.Mask), c.Matches) << c.Name << " against " << c.Mask;
}

TEST(VxZipMasks, WildcardRules) {
    // An empty text matches only an empty pattern. Elsewhere a star may stand for nothing, as in
    // "a*c*" against "abc". Matching must reach the end of both: for "abcbc" against "a*bc", the
    // star has to take the first "bc" so that the last one ends the text.
    EXPECT_TRUE(ZipWildcardMatch("", ""));
    EXPECT_FALSE(ZipWildcardMatch("", "*"));
    EXPECT_TRUE(ZipWildcardMatch("abcbc", "a*bc"));
    EXPECT_TRUE(ZipWildcardMatch("abc", "a*c*"));
    EXPECT_FALSE(ZipWildcardMatch("abc", "*b"));
    EXPECT_FALSE(ZipWildcardMatch("abc", "abcd"));
    EXPECT_FALSE(ZipWildcardMatch("abc", "a?"));
}

// ---- extraction

std::vector<Entry> MixedEntries() {
    // Eight entries mixing name case and the stored and deflated methods, with nested files that
    // have no folder entries of their own and one empty folder entry.
    return {{"a.txt", "alpha"},          {"B.TXT", "bravo", zcStored}, {"c.bin", "charlie"},
            {"sub/d.txt", "delta"},      {"sub/e.BIN", "echo"},        {"sub/deep/f.bin", "foxtrot"},
            {"g.dat", "golf", zcStored}, {"empty/", "", zcStored}};
}

TEST_F(VxZip, ExtractFilesWritesTheEntriesThatMatchAnyMask) {
    test::TempDir dir;
    const std::string archive = WriteArchive(dir / "mixed.zip", MixedEntries());
    const std::pair<std::string, std::set<std::string>> cases[] = {
        {" *.txt : SUB/*.bin ", {"a.txt", "B.TXT", "sub/", "sub/d.txt", "sub/e.BIN"}},
        {"*/*.BIN", {"sub/", "sub/e.BIN", "sub/deep/", "sub/deep/f.bin"}},
        {"g.dat:", {"g.dat"}},
        {"", {}},
        {"*",
         {"a.txt", "B.TXT", "c.bin", "sub/", "sub/d.txt", "sub/e.BIN", "sub/deep/", "sub/deep/f.bin", "g.dat",
          "empty/"}},
    };
    int run = 0;
    for (const auto& [masks, expected] : cases) {
        // A fresh output folder for each case keeps the trees apart.
        const std::string out = dir / ("out" + std::to_string(run++) + "/");
        ForceDirectories(out);
        auto zip = TvxZip::Create();
        zip->SetBaseDir(out);
        ASSERT_TRUE(zip->Open(archive));
        zip->ExtractFiles(masks);
        EXPECT_EQ(TreeOf(out), expected) << "masks '" << masks << "'";
    }
    // run - 1 is the last case, the "*" mask, whose folder holds every entry; the files keep the
    // case of their entry names.
    const std::string all = dir / ("out" + std::to_string(run - 1) + "/");
    EXPECT_EQ(test::ReadWholeFile(all + "sub/deep/f.bin"), "foxtrot");
    EXPECT_EQ(test::ReadWholeFile(all + "B.TXT"), "bravo");
}

TEST_F(VxZip, GatheredMasksAreUsedOnceAndDroppedByClose) {
    test::TempDir dir;
    const std::string archive = WriteArchive(dir / "mixed.zip", MixedEntries());
    const std::string out = dir / "out/";
    auto zip = TvxZip::Create();
    ASSERT_TRUE(zip->Open(archive));
    zip->SetBaseDir(out);
    // Gathered masks are trimmed and lower-cased like mask text, so " c.BIN" finds c.bin.
    // ExtractFiles without an argument uses them.
    zip->AddExtractFileMask("*.dat");
    zip->AddExtractFileMask(" c.BIN");
    zip->ExtractFiles();
    EXPECT_EQ(TreeOf(out), (std::set<std::string>{"c.bin", "g.dat"}));

    // The tree is cleared so the second pass shows only what it writes itself.
    DeleteDirectoryTree(out);
    ForceDirectories(out);
    zip->ExtractFiles();
    EXPECT_EQ(TreeOf(out), std::set<std::string>{}) << "the masks were used up";

    zip->AddExtractFileMask("*");
    // The mask gathered just before Close is lost, so the reopened archive extracts nothing.
    zip->Close();
    ASSERT_TRUE(zip->Open(archive));
    zip->ExtractFiles();
    EXPECT_EQ(TreeOf(out), std::set<std::string>{}) << "Close dropped the masks";
}

// The check before extracting sees every entry of the extracting pass; what it raises leaves the base
// folder as it was, and the archive stays open for another try.
TEST_F(VxZip, TheCheckBeforeExtractingSeesTheEntriesAndItsRefusalWritesNothing) {
    test::TempDir dir;
    const std::string archive = WriteArchive(dir / "mixed.zip", MixedEntries());
    const std::string out = dir / "out/";
    ForceDirectories(out);
    auto zip = TvxZip::Create();
    zip->SetBaseDir(out);
    ASSERT_TRUE(zip->Open(archive));
    int checks = 0;
    bool refuse = true;
    // The check receives the archive's entries as a TZipFile; throwing from it stops the pass
    // before any file is written.
    zip->SetOnBeforeExtract([&](const TZipFile& entries) {
        ++checks;
        EXPECT_EQ(entries.FileCount(), int(MixedEntries().size()));
        if (refuse) throw EZipException("refused");
    });
    EXPECT_THROW(zip->ExtractFiles("*"), EZipException);
    EXPECT_EQ(TreeOf(out), std::set<std::string>{});
    EXPECT_TRUE(zip->Active());

    refuse = false;
    zip->ExtractFiles("g.dat");
    EXPECT_EQ(TreeOf(out), std::set<std::string>{"g.dat"});
    // The check ran once for each ExtractFiles call, the refused one included.
    EXPECT_EQ(checks, 2);
}

TEST_F(VxZip, AnEntryThatWouldLeaveTheBaseFolderStopsTheExtraction) {
    test::TempDir dir;
    const std::string base = dir / "base/inner/";
    struct Case {
        std::string Name;
        uint16_t MadeBy; // a DOS host (0) separates folders with "\"
    };
    // Three names climb out with ".." or are absolute. The last uses backslashes, which separate
    // folders only because the made-by host is DOS.
    const Case cases[] = {{"../evil.txt", 0x314},
                          {"ok/../../../evil2.txt", 0x314},
                          {dir / "absolute.txt", 0x314},
                          {"..\\..\\evil3.txt", 20}};
    for (const Case& c : cases) {
        const std::string archive = dir / "escape.zip";
        {
            TZipFile zip;
            zip.Open(archive, zmWrite);
            zip.Add(ToBytes("good"), "good.txt", zcDeflate);
            // A raw header lets the entry name be set byte for byte.
            TZipHeader header;
            header.MadeByVersion = c.MadeBy;
            header.FileName = ToBytes(c.Name);
            header.FileNameLength = static_cast<uint16_t>(header.FileName.size());
            TBytesStream data(ToBytes("evil"));
            zip.Add(data, header, nullptr);
            zip.Close();
        }
        auto zip = TvxZip::Create();
        zip->SetBaseDir(base);
        EXPECT_FALSE(DirectoryExists(base)) << "a closed archive prepares no folder";
        ASSERT_TRUE(zip->Open(archive));
        zip->SetBaseDir(base);
        EXPECT_THROW(zip->ExtractFiles("*"), EZipException) << c.Name;
        zip->Close();
        // good.txt, written before the escaping entry, stays, and nothing appears outside
        // base/inner.
        EXPECT_EQ(TreeOf(dir.Path()),
                  (std::set<std::string>{"base/", "base/inner/", "base/inner/good.txt", "escape.zip"}))
            << c.Name;
        // Removing base resets the tree for the next round; escape.zip is rewritten each time.
        DeleteDirectoryTree(dir / "base");
    }
}

std::vector<Entry> ProgressEntries() {
    // Entries far larger than one block report several times while copied. An empty file and a
    // folder entry sit among them.
    return {{"small.txt", Words(300 * 1024, 1)},
            {"docs/big.txt", Words(2500 * 1024, 2)},
            {"empty.txt", ""},
            {"folder/", "", zcStored},
            {"media/clip.bin", Words(1800 * 1024, 3), zcStored},
            {"tail.txt", Words(700 * 1024, 4)}};
}

TEST_F(VxZip, ExtractionPercentagesRiseWithoutRepeatsToHundred) {
    test::TempDir dir;
    const std::string archive = WriteArchive(dir / "progress.zip", ProgressEntries());
    const std::string out = dir / "out/";
    auto zip = TvxZip::Create();
    zip->SetBaseDir(out);
    ASSERT_TRUE(zip->Open(archive));
    // Two runs on one open archive show that percentages restart with each ExtractFiles, and that
    // the second pass overwrites the files.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ProgressLog log;
        log.Attach(*zip);
        zip->ExtractFiles("*");
        ExpectRisingToHundred(log.Percents);
        ASSERT_EQ(log.FilePercents.size(), log.Percents.size());
        std::map<std::string, int> reports;
        for (size_t i = 0; i < log.Percents.size(); ++i) {
            // Each file report carries the same percentage as the overall report made at the same
            // step, and names the target path under out.
            EXPECT_EQ(log.FilePercents[i].second, log.Percents[i]);
            ASSERT_TRUE(StartsWith(log.FilePercents[i].first, out)) << log.FilePercents[i].first;
            // Counts the reports for each entry, keyed by its name relative to out.
            ++reports[log.FilePercents[i].first.substr(out.size())];
        }
        EXPECT_GE(reports["docs/big.txt"], 3) << "a big entry reports while it is copied";
        EXPECT_GE(reports["media/clip.bin"], 1);
    }
    for (const Entry& entry : ProgressEntries()) {
        if (!EndsWith(entry.Name, "/")) {
            EXPECT_EQ(test::ReadWholeFile(out + entry.Name), entry.Data) << entry.Name;
        }
    }
}

TEST_F(VxZip, EntriesWithoutBytesReportHundredOnce) {
    test::TempDir dir;
    const std::string archive =
        WriteArchive(dir / "empty.zip", {{"a.txt", ""}, {"dir/", "", zcStored}, {"dir/b.txt", ""}});
    auto zip = TvxZip::Create();
    ProgressLog log;
    log.Attach(*zip);
    ASSERT_TRUE(zip->Open(archive));
    zip->SetBaseDir(dir / "out");
    zip->ExtractFiles("*");
    // Three entries without bytes give a single report of 100, not one report per entry.
    EXPECT_EQ(log.Percents, std::vector<int32_t>{100});
    EXPECT_TRUE(FileExists(dir / "out/dir/b.txt"));
}

TEST_F(VxZip, AbortFromEitherEventStopsAfterTheCurrentEntry) {
    test::TempDir dir;
    std::vector<Entry> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back({"file" + std::to_string(i) + ".txt", Words(400 * 1024, i)});
    const std::string archive = WriteArchive(dir / "abort.zip", entries);
    // Abort is requested from each event in turn. Setting it at the first call stops the pass
    // after file0.txt without an exception.
    for (const bool fileEvent : {true, false}) {
        SCOPED_TRACE(fileEvent ? "OnFileProgress" : "OnProgress");
        const std::string out = dir / (fileEvent ? "file/" : "plain/");
        auto zip = TvxZip::Create();
        ASSERT_TRUE(zip->Open(archive));
        zip->SetBaseDir(out);
        int calls = 0;
        if (fileEvent) {
            zip->SetOnFileProgress([&calls](TvxZip*, const std::string&, int32_t, bool& abort) {
                ++calls;
                abort = true;
            });
        } else {
            zip->SetOnProgress([&calls](TvxZip*, int32_t, bool& abort) {
                ++calls;
                abort = true;
            });
        }
        EXPECT_NO_THROW(zip->ExtractFiles("*"));
        EXPECT_EQ(TreeOf(out), std::set<std::string>{"file0.txt"});
        EXPECT_EQ(test::ReadWholeFile(out + "file0.txt"), entries[0].Data) << "the current entry is finished";
        EXPECT_GE(calls, 1);

        // The next extraction starts without the abort.
        zip->SetOnFileProgress(nullptr);
        zip->SetOnProgress(nullptr);
        zip->ExtractFiles("*");
        EXPECT_EQ(TreeOf(out).size(), entries.size());
    }
}

TEST_F(VxZip, ZipErrorsWhileExtractingReachTheCallerAndLeaveTheArchiveUsable) {
    test::TempDir dir;
    const std::string data = Words(200 * 1024, 9);
    TBytes bytes;
    {
        TMemoryStream stream;
        TZipFile zip;
        zip.Open(stream, zmWrite);
        zip.Add(ToBytes(data), "bad.txt", zcDeflate);
        zip.Add(ToBytes("fine"), "ok.txt", zcDeflate);
        zip.Close();
        bytes = stream.ToBytes();
    }
    // 200 KiB of word text deflates to roughly 70 KB, so bytes 200 to 2199 lie past bad.txt's
    // local header, inside its compressed data, and every one of them is altered.
    for (size_t i = 200; i < 2200; ++i)
        bytes[i] ^= 0x5A; // inside the deflate data of bad.txt
    TBytesStream stream(bytes);
    auto zip = TvxZip::Create();
    zip->SetBaseDir(dir.Path());
    ASSERT_TRUE(zip->Open(stream));
    // Corrupt data raises an Exception that reaches the caller; a zip-specific type is not
    // required here.
    EXPECT_THROW(zip->ExtractFiles("bad.txt"), Exception);
    // The archive stays open, so the intact ok.txt still extracts from the same session.
    EXPECT_TRUE(zip->Active());
    zip->ExtractFiles("ok.txt");
    EXPECT_EQ(test::ReadWholeFile(dir / "ok.txt"), "fine");
}

// ---- compression

TEST_F(VxZip, CollectedFilesAreWrittenWithTheirMethodsAndRelativeNames) {
    test::TempDir dir;
    const std::string base = dir / "base";
    const std::map<std::string, std::string> files = {
        {"top.txt", Words(5000, 1)},        {"top.log", "log"},
        {"Media/clip.bin", Words(6000, 2)}, {"media/lower.bin", Words(6000, 3)},
        {"docs/readme.txt", "readme"},      {"docs/Media/inner.bin", Words(3000, 4)},
        {"raw/pic.jpg", Words(4000, 5)}};
    for (const auto& [name, data] : files)
        dir.WriteFile("base/" + name, data);
    const std::string archive = dir / "out.zip";

    auto zip = TvxZip::Create();
    // Files under a folder named exactly "Media" are stored at any depth. "media/lower.bin" is
    // deflated, so the match is case-sensitive.
    zip->StoreDirNames().Add("Media");
    ASSERT_TRUE(zip->Open(archive, fmCreate));
    zip->SetBaseDir(base);
    // AddFiles looks only in the folder its mask names, so docs/readme.txt and top.log stay out. A
    // second argument of true stores the files regardless of their folder, as raw/pic.jpg shows.
    zip->AddFiles("*.txt", false);
    zip->AddFilesRecursive("*.bin", false);
    zip->AddFiles("raw/*.jpg", true);
    zip->CompressFiles();
    zip->Close();

    // Recursion collects every folder on the way, written as folder entries.
    const std::map<std::string, int> expected = {{"top.txt", zcDeflate},
                                                 {"Media/", zcStored},
                                                 {"Media/clip.bin", zcStored},
                                                 {"media/", zcStored},
                                                 {"media/lower.bin", zcDeflate},
                                                 {"docs/", zcStored},
                                                 {"docs/Media/", zcStored},
                                                 {"docs/Media/inner.bin", zcStored},
                                                 {"raw/", zcStored},
                                                 {"raw/pic.jpg", zcStored}};
    EXPECT_EQ(MethodsOf(archive), expected);

    TZipFile reader;
    reader.Open(archive, zmRead);
    for (const auto& [name, method] : expected) {
        if (EndsWith(name, "/")) continue;
        TBytes data;
        reader.Read(name, data);
        // Reading every file back shows that stored and deflated data both come back as the source
        // bytes.
        EXPECT_EQ(ToText(data), files.at(name)) << name;
    }
    reader.Close();

    // The rest cross-checks the archive with Python's zipfile module and is skipped where python3
    // is missing.
    if (!test::ToolExists(test::kPython)) GTEST_SKIP() << "python3 is not installed";
    const std::string script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print("testzip", z.testzip())
    for i in sorted(z.infolist(), key=lambda i: i.filename):
        print(i.filename, i.compress_type, i.is_dir())
)";
    // testzip prints None when every entry's CRC checks out. compress_type prints the method
    // number, so the lines match only if zcStored and zcDeflate equal the ZIP method numbers.
    const test::ToolResult result = test::RunTool({test::kPython, "-c", script, archive});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    std::ostringstream wanted;
    wanted << "testzip None\n";
    // Expected lines follow the map's sorted order, which matches the script's sort by filename
    // for these ASCII names.
    for (const auto& [name, method] : expected)
        wanted << name << ' ' << method << ' ' << (EndsWith(name, "/") ? "True" : "False") << '\n';
    EXPECT_EQ(result.Output, wanted.str());
}

TEST_F(VxZip, CompressionPercentagesRiseWithoutRepeatsToHundred) {
    test::TempDir dir;
    dir.WriteFile("base/big.txt", Words(3 * 1024 * 1024, 7));
    dir.WriteFile("base/small.txt", Words(100 * 1024, 8));
    dir.WriteFile("base/stored.bin", Words(1500 * 1024, 9));
    dir.WriteFile("base/empty.txt", "");
    TMemoryStream stream;
    auto zip = TvxZip::Create();
    ProgressLog log;
    log.Attach(*zip);
    ASSERT_TRUE(zip->Open(stream));
    zip->SetBaseDir(dir / "base");
    zip->AddFiles("*.txt", false);
    // At 3 MB, big.txt is large enough to report at least three times while it deflates;
    // stored.bin goes in with the stored flag.
    zip->AddFiles("*.bin", true);
    zip->CompressFiles();
    ExpectRisingToHundred(log.Percents);
    int bigReports = 0;
    for (const auto& [name, percent] : log.FilePercents) {
        EXPECT_TRUE(StartsWith(name, dir / "base/")) << name;
        // The bool adds 1 for each report that names big.txt.
        bigReports += name == dir / "base/big.txt";
    }
    EXPECT_GE(bigReports, 3) << "a big file reports while it is compressed";
    zip->Close();

    TZipFile reader;
    reader.Open(stream, zmRead);
    // All four files are written, the empty one included.
    EXPECT_EQ(reader.FileCount(), 4);
}

TEST_F(VxZip, AbortWhileCompressingKeepsTheRestCollected) {
    test::TempDir dir;
    for (int i = 0; i < 3; ++i)
        dir.WriteFile("base/f" + std::to_string(i) + ".txt", Words(300 * 1024, i));
    const std::string archive = dir / "out.zip";
    auto zip = TvxZip::Create();
    ASSERT_TRUE(zip->Open(archive, fmCreate | fmShareExclusive));
    zip->SetBaseDir(dir / "base");
    zip->AddFiles("*.txt", false);
    // Aborting at the first progress report stops after the file being written. The files not yet
    // written stay collected for the next call.
    zip->SetOnProgress([](TvxZip*, int32_t, bool& abort) { abort = true; });
    zip->CompressFiles();
    zip->SetOnProgress(nullptr);
    zip->CompressFiles(); // writes the two that were left, replacing the first archive
    zip->Close();

    TZipFile reader;
    reader.Open(archive, zmRead);
    EXPECT_EQ(reader.FileCount(), 2);
    reader.Close();
    if (!test::ToolExists("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
    // unzip -tq tests the data of every entry and exits with 0 when all of them pass.
    const test::ToolResult check = test::RunTool({"/usr/bin/unzip", "-tq", archive});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
}

// ---- opening

TEST_F(VxZip, IsValidAnswersOnlyForZipArchives) {
    test::TempDir dir;
    const std::string archive = WriteArchive(dir / "ok.zip", {{"a.txt", "a"}});
    EXPECT_TRUE(TvxZip::IsValid(archive));
    // A text file, an empty file, a missing path and a folder all answer false; only the archive
    // written above answers true.
    EXPECT_FALSE(TvxZip::IsValid(dir.WriteFile("text.zip", Words(5000, 1))));
    EXPECT_FALSE(TvxZip::IsValid(dir.WriteFile("empty.zip", "")));
    EXPECT_FALSE(TvxZip::IsValid(dir / "missing.zip"));
    EXPECT_FALSE(TvxZip::IsValid(dir.Path())) << "a folder";
}

TEST_F(VxZip, OpenAnswersFalseAndStaysClosedForWhatIsNoArchive) {
    test::TempDir dir;
    const std::string archive = WriteArchive(dir / "ok.zip", {{"a.txt", "a"}});
    const std::string text = dir.WriteFile("text.zip", Words(5000, 1));
    auto zip = TvxZip::Create();
    // Each round first opens a good archive, so the failed Open also shows that the previous
    // session is closed. FileName still records the path that was tried.
    for (const std::string& path : {dir / "missing.zip", text, dir.Path()}) {
        ASSERT_TRUE(zip->Open(archive));
        EXPECT_FALSE(zip->Open(path)) << path;
        EXPECT_FALSE(zip->Active()) << path;
        EXPECT_EQ(zip->FileName(), path);
    }
    // The failed open released the file: another can lock it exclusively.
    EXPECT_NO_THROW(TFileStream(text, fmOpenRead | fmShareExclusive));

    TBytesStream garbage(ToBytes(Words(3000, 2)));
    // A stream of text is refused just like a file of text.
    EXPECT_FALSE(zip->Open(garbage));
    EXPECT_FALSE(zip->Active());

    // Closed, the operations do nothing.
    zip->SetBaseDir(dir / "never");
    zip->ExtractFiles("*");
    zip->AddFiles("*", false);
    zip->CompressFiles();
    // With no archive open, none of these calls created the base folder.
    EXPECT_FALSE(DirectoryExists(dir / "never"));
}

TEST_F(VxZip, AnEmptyStreamOpensAsANewArchive) {
    test::TempDir dir;
    dir.WriteFile("base/a.txt", "alpha");
    TMemoryStream stream;
    auto zip = TvxZip::Create();
    // An empty stream is taken as a new archive rather than refused, and a stream leaves FileName
    // empty.
    ASSERT_TRUE(zip->Open(stream));
    EXPECT_TRUE(zip->Active());
    EXPECT_EQ(zip->FileName(), "");
    zip->SetBaseDir(dir / "base");
    zip->AddFiles("*", false);
    zip->CompressFiles();
    zip->Close();
    EXPECT_TRUE(TZipFile::IsValid(stream));

    const std::string out = dir / "out/";
    // After Close the stream holds a complete archive, which the same TvxZip reopens to extract
    // a.txt.
    ASSERT_TRUE(zip->Open(stream));
    zip->SetBaseDir(out);
    zip->ExtractFiles("*");
    EXPECT_EQ(test::ReadWholeFile(out + "a.txt"), "alpha");
}

} // namespace
} // namespace vx
