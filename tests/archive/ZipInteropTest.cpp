// Interoperability both ways: archives we write pass Info-ZIP (unzip -t, zipinfo) and Python's zipfile;
// archives that Info-ZIP zip and Python's zipfile write are read and extracted by ours.

#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <zlib.h>

namespace vx {
namespace {

// Absolute paths to the Info-ZIP tools; each test that needs one calls RequireTool first, so a
// machine without it skips rather than fails.
const std::string kUnzip = "/usr/bin/unzip";
const std::string kZipInfo = "/usr/bin/zipinfo";
const std::string kZip = "/usr/bin/zip";

class ZipInterop : public test::ZipTest {
  protected:
    // Marks the test skipped when the tool is not installed.
    static void RequireTool(const std::string& tool) {
        if (!test::ToolExists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
};

// Compressible text of repeated numbered lines; 3000 lines gives a readme that deflate shrinks a
// great deal.
std::string TextOf(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox\n";
    return text;
}

// The fixed seed makes the noise the same on every run; each byte keeps the low 8 bits of one
// generator output, so the data barely compresses and suits a stored entry.
std::string NoiseOf(size_t size) {
    std::mt19937 random(99);
    std::string noise(size, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    return noise;
}

// zlib's crc32 seeded with 0, the same value Python's zlib.crc32 gives, so it can be compared with
// the script's %08x field.
uint32_t CrcOf(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// What the archive of our making holds, by name.
struct OurEntry {
    std::string Name;
    std::string Data;
    TZipCompression Method;
};

// Built once and shared, so every test sees the same entries in the same order; entry 0 is the one
// that later gets the file comment. The noise size is 1<<20|77, that is 1048653 bytes.
const std::vector<OurEntry>& OurEntries() {
    static const std::vector<OurEntry> entries = {
        {"docs/readme.txt", TextOf(3000), zcDeflate},
        {"media/noise.bin", NoiseOf(1 << 20 | 77), zcStored},
        {"empty.txt", "", zcDeflate},
        {"\u00fcn\u00efc\u00f8d\u00e9/\u6587\u4ef6.txt", "unicode name", zcDeflate},
    };
    return entries;
}

// Written from files, so that modes and times travel too; plus a folder entry.
std::string WriteOurArchive(const test::TempDir& dir) {
    const std::string path = dir / "ours.zip";
    TZipFile zip;
    zip.Open(path, zmWrite);
    for (const OurEntry& entry : OurEntries()) {
        // The source file is named by the entry's index (0, 1, 2, 3), taken from its place in the
        // vector, so the source paths stay plain ASCII while the archive names carry the Unicode.
        const std::string source =
            dir.WriteFile("src/" + std::to_string(&entry - &OurEntries()[0]), entry.Data);
        ::chmod(source.c_str(), 0640);
        zip.Add(source, entry.Name, entry.Method);
    }
    // The folder entry is added last, after the four files, and its name ends in a slash.
    zip.Add(dir.MakeDir("src/folder"), "folder/", zcStored);
    zip.SetComment("archive comment");
    // Index 0 is docs/readme.txt, the first entry added.
    zip.SetFileComment(0, "first entry");
    zip.Close();
    return path;
}

TEST_F(ZipInterop, UnzipTestsOurArchiveWithoutErrors) {
    RequireTool(kUnzip);
    test::TempDir dir;
    const std::string path = WriteOurArchive(dir);
    // unzip -t lists every member it tests, so each entry name should appear in its output.
    const test::ToolResult result = test::RunTool({kUnzip, "-t", path});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_NE(result.Output.find("No errors detected in compressed data"), std::string::npos)
        << result.Output;
    for (const OurEntry& entry : OurEntries())
        EXPECT_NE(result.Output.find(entry.Name), std::string::npos) << entry.Name;

    // And unzip extracts the same bytes.
    const test::ToolResult extract = test::RunTool({kUnzip, "-q", path, "-d", dir / "unzipped"});
    // unzip exits 0 only if every member extracted without error.
    EXPECT_EQ(extract.ExitCode, 0) << extract.Output;
    for (const OurEntry& entry : OurEntries())
        EXPECT_EQ(test::ReadWholeFile(dir / ("unzipped/" + entry.Name)), entry.Data) << entry.Name;
    struct stat info {};
    ASSERT_EQ(::stat((dir / "unzipped/docs/readme.txt").c_str(), &info), 0);
    // The 0640 set on the source file must reach unzip through the entry's external attributes.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// zipinfo -v, one block per central directory entry.
std::map<std::string, std::string> ZipInfoBlocks(const std::string& output) {
    // The output is split at each marker, and each block runs up to the next marker or to the end.
    // The fourth line of a block is the indented entry name, which becomes the key with its
    // leading spaces removed.
    std::map<std::string, std::string> blocks;
    const std::string marker = "Central directory entry #";
    for (size_t at = output.find(marker); at != std::string::npos;) {
        // Searching from at + 1 skips the marker this block starts with.
        const size_t next = output.find(marker, at + 1);
        const std::string block =
            output.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::istringstream lines(block);
        std::string line;
        std::getline(lines, line); // title
        std::getline(lines, line); // underline
        std::getline(lines, line); // blank
        std::getline(lines, line); // the name, indented
        blocks[line.substr(line.find_first_not_of(' '))] = block;
        at = next;
    }
    return blocks;
}

// Only the first occurrence of the label is used. The check looks only within that one line: from
// the label up to the next newline, or to the end of the block when there is none.
void ExpectLine(const std::string& block, const std::string& label, const std::string& value) {
    const size_t at = block.find(label);
    ASSERT_NE(at, std::string::npos) << label << "\n" << block;
    const size_t end = block.find('\n', at);
    const std::string line = block.substr(at, end - at);
    EXPECT_NE(line.find(value), std::string::npos) << line;
}

TEST_F(ZipInterop, ZipInfoShowsTheVersionsFlagsAndMethodsWeWrite) {
    RequireTool(kZipInfo);
    test::TempDir dir;
    const std::string path = WriteOurArchive(dir);
    const test::ToolResult result = test::RunTool({kZipInfo, "-v", path});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const std::map<std::string, std::string> blocks = ZipInfoBlocks(result.Output);
    // One block per file entry plus one for "folder/".
    ASSERT_EQ(blocks.size(), OurEntries().size() + 1) << result.Output;
    for (const OurEntry& entry : OurEntries()) {
        ASSERT_TRUE(blocks.count(entry.Name)) << entry.Name << "\n" << result.Output;
        const std::string& block = blocks.at(entry.Name);
        ExpectLine(block, "file system or operating system of origin:", "Unix");
        ExpectLine(block, "version of encoding software:", "2.0");
        ExpectLine(block, "minimum software version required to extract:", "2.0");
        ExpectLine(block, "compression method:", entry.Method == zcStored ? "none (stored)" : "deflated");
        ExpectLine(block, "extended local header:", "no");
        ExpectLine(block, "file security status:", "not encrypted");
        // 100640 octal is the regular-file type bits with the 0640 permissions, so every file must
        // carry both.
        ExpectLine(block, "Unix file attributes (100640 octal):", "-rw-r-----");
        // The writer adds no extra fields, so zipinfo finds none to describe.
        EXPECT_EQ(block.find("extra field contains"), std::string::npos) << block;
    }
    // The 040 prefix is the directory type; the line must show the "d" of a directory mode.
    ExpectLine(blocks.at("folder/"), "Unix file attributes (040", "d");
    EXPECT_NE(result.Output.find("archive comment"), std::string::npos);
    EXPECT_NE(result.Output.find("first entry"), std::string::npos);
}

TEST_F(ZipInterop, PythonZipfileReadsOurArchive) {
    RequireTool(test::kPython);
    test::TempDir dir;
    const std::string path = WriteOurArchive(dir);
    // Prints one pipe-separated line per entry, so the C++ side can match each entry with a single
    // substring.
    const std::string script = R"(
import sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z:
    print("testzip", z.testzip())
    print("comment", z.comment.decode())
    for i in z.infolist():
        data = z.read(i)
        print("entry|%s|%d|%d|%d|%d|%d|%o|%d|%08x|%s" % (i.filename, i.compress_type, i.create_system,
              i.create_version, i.extract_version, i.flag_bits, i.external_attr >> 16, len(data),
              zlib.crc32(data), i.comment.decode()))
)";
    const test::ToolResult result = test::RunTool({test::kPython, "-c", script, path});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_NE(result.Output.find("testzip None\n"), std::string::npos) << result.Output;
    EXPECT_NE(result.Output.find("comment archive comment\n"), std::string::npos) << result.Output;
    for (const OurEntry& entry : OurEntries()) {
        // 3 is the Unix host system, 20 the made-by and needed versions, and 2048 the UTF-8 name
        // flag (0x800). The mode is printed in octal after shifting out the low 16 bits. The
        // method is printed as its number, the same way Python prints compress_type.
        const std::string expected =
            Format("entry|%s|%d|3|20|20|2048|100640|%zu|%08x|%s\n", entry.Name.c_str(), entry.Method,
                   entry.Data.size(), CrcOf(entry.Data), &entry == &OurEntries()[0] ? "first entry" : "");
        EXPECT_NE(result.Output.find(expected), std::string::npos) << expected << result.Output;
    }
    // Only the prefix up to the directory type is matched, since the rest of the attribute digits
    // and the sizes follow.
    EXPECT_NE(result.Output.find("entry|folder/|0|3|20|20|2048|40"), std::string::npos) << result.Output;
}

// What the other tools are given to pack: a tree with text, noise, an empty file and an executable.
struct TheirTree {
    // Keys start with "tree/", the names the tools store when run inside "in".
    std::map<std::string, std::string> Files; // relative to the folder that holds "tree"
};

// Only files are listed in Files; "emptydir" is made on disk but checked separately. run.sh gets
// 0750 so the extraction can check that the execute bits survive.
TheirTree MakeTree(const test::TempDir& dir) {
    TheirTree tree;
    tree.Files = {
        {"tree/readme.txt", TextOf(2000)},
        {"tree/bin/noise.dat", NoiseOf(200000)},
        {"tree/empty", ""},
        {"tree/bin/run.sh", "#!/bin/sh\necho hi\n"},
    };
    for (const auto& [name, data] : tree.Files)
        dir.WriteFile("in/" + name, data);
    ::chmod((dir / "in/tree/bin/run.sh").c_str(), 0750);
    dir.MakeDir("in/tree/emptydir");
    return tree;
}

// Reads each entry by name, then extracts the whole archive to ours/ and compares the files on
// disk, run.sh's mode and readme.txt's modification time.
void ExpectTreeExtractedByUs(const std::string& archivePath, const TheirTree& tree,
                             const test::TempDir& dir) {
    TZipFile zip;
    zip.Open(archivePath, zmRead);
    for (const auto& [name, data] : tree.Files) {
        TBytes bytes;
        zip.Read(name, bytes);
        EXPECT_EQ(ToText(bytes), data) << name;
    }
    const std::string target = dir / "ours/";
    // Clearing the target means files left by an earlier case cannot pass for this case's output.
    DeleteDirectoryTree(target);
    zip.ExtractAll(target);
    for (const auto& [name, data] : tree.Files)
        EXPECT_EQ(test::ReadWholeFile(target + name), data) << name;
    struct stat info {};
    ASSERT_EQ(::stat((target + "tree/bin/run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    struct stat original {};
    ASSERT_EQ(::stat((dir / "in/tree/readme.txt").c_str(), &original), 0);
    ASSERT_EQ(::stat((target + "tree/readme.txt").c_str(), &info), 0);
    EXPECT_LE(std::abs(info.st_mtime - original.st_mtime), 2); // DOS times count in two seconds
}

TEST_F(ZipInterop, WeReadWhatInfoZipWrites) {
    RequireTool(kZip);
    test::TempDir dir;
    const TheirTree tree = MakeTree(dir);
    struct Case {
        const char* Name;
        std::vector<std::string> Options;
    };
    // -0 stores, -9 compresses hardest and -fz forces Zip64 records, so one reader meets each of
    // these layouts.
    const Case cases[] = {
        {"default", {}},
        {"stored", {"-0"}},
        {"best", {"-9"}},
        {"forced Zip64", {"-fz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string archive = dir / "infozip.zip";
        // zip updates an archive that already exists, so each case starts from none.
        DeleteFile(archive);
        std::vector<std::string> arguments = {kZip, "-q", "-r"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.insert(arguments.end(), {archive, "tree"});
        // Run inside "in" so the stored names begin with "tree/".
        const test::ToolResult zipped = test::RunTool(arguments, dir / "in");
        ASSERT_EQ(zipped.ExitCode, 0) << zipped.Output;
        ExpectTreeExtractedByUs(archive, tree, dir);
        // With -r, zip records the empty directory as its own entry.
        EXPECT_TRUE(DirectoryExists(dir / "ours/tree/emptydir"));
    }
}

TEST_F(ZipInterop, WeReadInfoZipStreamingOutputWithDataDescriptors) {
    RequireTool(kZip);
    test::TempDir dir;
    const TheirTree tree = MakeTree(dir);
    // "-" sends the archive to standard output. Since that cannot be seeked back, zip writes data
    // descriptors (flag bit 3, 0x0008). Only the listed files are named, with no -r, so no
    // directory entries appear.
    std::vector<std::string> arguments = {kZip, "-q", "-"};
    for (const auto& entry : tree.Files)
        arguments.push_back(entry.first);
    const test::ToolResult zipped = test::RunTool(arguments, dir / "in");
    ASSERT_EQ(zipped.ExitCode, 0);
    const std::string archive = dir.WriteFile("streamed.zip", zipped.Output);
    TZipFile zip;
    zip.Open(archive, zmRead);
    // Exactly one entry per listed file, as no directories were packed.
    ASSERT_EQ(zip.FileCount(), static_cast<int>(tree.Files.size()));
    EXPECT_NE(zip.GetFileInfo(0).Flag & 0x0008, 0);
    // Closed before ExpectTreeExtractedByUs opens the same file again.
    zip.Close();
    ExpectTreeExtractedByUs(archive, tree, dir);
}

TEST_F(ZipInterop, WeReadWhatPythonZipfileWrites) {
    RequireTool(test::kPython);
    // The Unseekable wrapper hides seek from zipfile, so it must write data descriptors. The
    // force_zip64 entries carry Zip64 records whatever their size, and stored64.bin keeps
    // ZipInfo's default method, stored.
    const std::string script = R"(
import sys, io, zipfile
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
def fill(z):
    z.writestr("text.txt", "hello python\n" * 1000, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("stored.bin", bytes(range(256)) * 40, compress_type=zipfile.ZIP_STORED)
    z.writestr("empty.txt", b"", compress_type=zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("folder/"), b"")
    z.writestr("dir/\u00fcn\u00efc\u00f8d\u00e9.txt", "unicode name", compress_type=zipfile.ZIP_DEFLATED)
    info = zipfile.ZipInfo("forced64.txt")
    info.compress_type = zipfile.ZIP_DEFLATED
    with z.open(info, "w", force_zip64=True) as f:
        f.write(b"forced zip64 " * 500)
    stored64 = zipfile.ZipInfo("stored64.bin")
    with z.open(stored64, "w", force_zip64=True) as f:
        f.write(b"\x01\x02" * 3000)
    z.comment = b"python comment"
with open(sys.argv[1], "wb") as raw:
    with zipfile.ZipFile(raw if sys.argv[2] == "seekable" else Unseekable(raw), "w") as z:
        fill(z)
)";
    // The C++ copies of the script's data, built the same way.
    std::string text, stored, forced, stored64;
    for (int i = 0; i < 1000; ++i)
        text += "hello python\n";
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b)
            stored += static_cast<char>(b);
    for (int i = 0; i < 500; ++i)
        forced += "forced zip64 ";
    for (int i = 0; i < 3000; ++i)
        stored64 += "\x01\x02";
    // "folder/" holds no data, so it is checked as a directory after extraction; with it the
    // archive has seven entries.
    const std::map<std::string, std::string> expected = {
        {"text.txt", text},       {"stored.bin", stored},
        {"empty.txt", ""},        {"dir/\u00fcn\u00efc\u00f8d\u00e9.txt", "unicode name"},
        {"forced64.txt", forced}, {"stored64.bin", stored64},
    };
    // Each mode gets its own temporary directory, so the second run's extraction cannot find the
    // first's files.
    for (const char* mode : {"seekable", "unseekable"}) {
        SCOPED_TRACE(mode);
        test::TempDir dir;
        const std::string archive = dir / "python.zip";
        const test::ToolResult written = test::RunTool({test::kPython, "-c", script, archive, mode});
        ASSERT_EQ(written.ExitCode, 0) << written.Output;
        TZipFile zip;
        zip.Open(archive, zmRead);
        EXPECT_EQ(zip.Comment(), "python comment");
        // Six files with data plus "folder/".
        EXPECT_EQ(zip.FileCount(), 7);
        for (const auto& [name, data] : expected) {
            TBytes bytes;
            zip.Read(name, bytes);
            EXPECT_EQ(ToText(bytes), data) << name;
        }
        zip.ExtractAll(dir / "out");
        for (const auto& [name, data] : expected)
            EXPECT_EQ(test::ReadWholeFile(dir / ("out/" + name)), data) << name;
        EXPECT_TRUE(DirectoryExists(dir / "out/folder"));
    }
}

} // namespace
} // namespace vx
