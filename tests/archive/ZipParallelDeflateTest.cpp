// Deflate on worker threads: archives hold the same entries as single-threaded ones, pass Info-ZIP and
// Python's zipfile, report progress in the order of the adds, keep a bounded number of chunks in memory,
// a cancel leaves only whole entries, and a system short of threads or memory gets its archive written
// by the threads it lets start, down to the calling thread alone.

#include "archive/System.Zip2.ParallelDeflate.h"
#include "tests/archive/ZipTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ThreadLimit.h"

#include <gtest/gtest.h>

#include "foundation/VX.Thread.h"

#include <atomic>
#include <linux/capability.h>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr int64_t kChunk = TZipParallelDeflate::kChunkSize;

// Text that compresses, with matches reaching back across chunk borders.
std::string TextOf(int64_t size, unsigned seed) {
    std::mt19937 random(seed);
    static const char* const words[] = {"slide ", "profile ", "video ", "theme ", "layout ", "\n", "42 "};
    std::string text;
    while (static_cast<int64_t>(text.size()) < size)
        text += words[random() % 7];
    text.resize(static_cast<size_t>(size));
    return text;
}

std::string NoiseOf(int64_t size) {
    return test::NoiseBytes(static_cast<size_t>(size), 7);
}

struct SourceFile {
    std::string Name;
    std::string Data;
    TZipCompression Method;
};

// Many small files, a stored one between them, and a few large ones (one of incompressible data).
std::vector<SourceFile> MixedStore() {
    std::vector<SourceFile> files;
    for (int i = 0; i < 150; ++i)
        files.push_back({"small/" + std::to_string(i) + ".txt", TextOf(i * 97 % 5000, i), zcDeflate});
    files.insert(files.begin() + 40, {"media/clip.mp4", NoiseOf(300 << 10), zcStored});
    files.insert(files.begin() + 60, {"big/text.txt", TextOf(5 * kChunk + 1234, 1), zcDeflate});
    files.insert(files.begin() + 90, {"big/noise.bin", NoiseOf(3 * kChunk), zcDeflate});
    files.push_back({"empty.txt", "", zcDeflate});
    files.push_back({"last/text.txt", TextOf(2 * kChunk + 1, 2), zcDeflate});
    return files;
}

// The mixed store with a stored file large enough for the stored copy's writer thread.
std::vector<SourceFile> StoreWithLargeStoredFile() {
    std::vector<SourceFile> files = MixedStore();
    files.insert(files.begin() + 70, {"media/large.mp4", NoiseOf(3 << 20), zcStored});
    return files;
}

struct ProgressEvent {
    std::string FileName;
    int64_t Position;
};

class ZipParallelDeflate : public test::ZipTest {
  protected:
    std::vector<std::string> WriteSources(const std::vector<SourceFile>& files) {
        std::vector<std::string> paths;
        for (const SourceFile& file : files)
            paths.push_back(FDir.WriteFile("src/" + file.Name, file.Data));
        return paths;
    }

    // Writes the files with the given number of deflate threads; answers the progress events.
    std::vector<ProgressEvent> WriteArchive(const std::string& archive, const std::vector<SourceFile>& files,
                                            const std::vector<std::string>& paths, int threads) {
        std::vector<ProgressEvent> events;
        TZipFile zip;
        zip.OnProgress = [&](void*, const std::string& name, const TZipHeader&, int64_t position) {
            events.push_back({name, position});
        };
        zip.Open(archive, zmWrite);
        zip.SetDeflateThreads(threads);
        for (size_t i = 0; i < files.size(); ++i)
            zip.Add(paths[i], files[i].Name, files[i].Method);
        zip.Close();
        return events;
    }

    test::TempDir FDir;
};

// The file names of the events, each run of one name once.
std::vector<std::string> FileOrder(const std::vector<ProgressEvent>& events) {
    std::vector<std::string> order;
    for (const ProgressEvent& event : events)
        if (order.empty() || order.back() != event.FileName) order.push_back(event.FileName);
    return order;
}

TEST_F(ZipParallelDeflate, ArchivesHoldWhatSingleThreadedOnesHoldAndProgressFollowsTheAdds) {
    const std::vector<SourceFile> files = MixedStore();
    const std::vector<std::string> paths = WriteSources(files);
    const std::vector<ProgressEvent> single = WriteArchive(FDir / "single.zip", files, paths, 1);
    const std::vector<ProgressEvent> parallel = WriteArchive(FDir / "parallel.zip", files, paths, 4);

    TZipFile one;
    TZipFile four;
    one.Open(FDir / "single.zip", zmRead);
    four.Open(FDir / "parallel.zip", zmRead);
    ASSERT_EQ(four.FileCount(), static_cast<int>(files.size()));
    for (int i = 0; i < four.FileCount(); ++i) {
        SCOPED_TRACE(files[i].Name);
        const TZipHeader a = one.GetFileInfo(i);
        const TZipHeader b = four.GetFileInfo(i);
        EXPECT_EQ(four.GetFileName(i), files[i].Name);
        EXPECT_EQ(b.CompressionMethod, files[i].Method);
        EXPECT_EQ(b.CRC32, a.CRC32);
        EXPECT_EQ(b.UncompressedSize64(), a.UncompressedSize64());
        EXPECT_EQ(b.ExternalAttributes, a.ExternalAttributes);
        EXPECT_EQ(b.ModifiedDateTime, a.ModifiedDateTime);
        EXPECT_EQ(b.ExtraField, a.ExtraField);
        TBytes data;
        four.Read(i, data);
        EXPECT_TRUE(ToText(data) == files[i].Data);
    }

    // Each file reports in the order of the adds, up to its whole size.
    EXPECT_EQ(FileOrder(parallel), FileOrder(single));
    for (size_t i = 0; i < parallel.size(); ++i) {
        const ProgressEvent& event = parallel[i];
        if (i > 0 && parallel[i - 1].FileName == event.FileName) {
            EXPECT_GE(event.Position, parallel[i - 1].Position);
        }
        if (i + 1 == parallel.size() || parallel[i + 1].FileName != event.FileName) {
            EXPECT_EQ(event.Position, static_cast<int64_t>(test::ReadWholeFile(event.FileName).size()))
                << event.FileName;
        }
    }
}

TEST_F(ZipParallelDeflate, InfoZipAndPythonAcceptTheArchive) {
    const std::vector<SourceFile> files = MixedStore();
    WriteArchive(FDir / "parallel.zip", files, WriteSources(files), 3);
    if (test::ToolExists("/usr/bin/unzip")) {
        const test::ToolResult result = test::RunTool({"/usr/bin/unzip", "-t", FDir / "parallel.zip"});
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
    }
    if (test::ToolExists(test::kPython)) {
        const test::ToolResult result = test::RunTool({test::kPython, "-c",
                                                       "import sys, zipfile\n"
                                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                                       "bad = z.testzip()\n"
                                                       "sys.exit(1 if bad else 0)\n",
                                                       FDir / "parallel.zip"});
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
    }
}

// Sizes around the chunk borders, where the dictionary and the flushes meet.
TEST_F(ZipParallelDeflate, EntriesOfEveryChunkCountRoundTrip) {
    const int64_t sizes[] = {1, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk, 7 * kChunk + 3};
    std::vector<SourceFile> files;
    for (const int64_t size : sizes)
        files.push_back({"f" + std::to_string(size), TextOf(size, static_cast<unsigned>(size)), zcDeflate});
    WriteArchive(FDir / "sizes.zip", files, WriteSources(files), 2);
    TZipFile zip;
    zip.Open(FDir / "sizes.zip", zmRead);
    for (size_t i = 0; i < files.size(); ++i) {
        TBytes data;
        zip.Read(static_cast<int>(i), data);
        EXPECT_TRUE(ToText(data) == files[i].Data) << files[i].Name;
        // Compressed, and the flushes cost only a few bytes per chunk.
        EXPECT_LT(zip.GetFileInfo(static_cast<int>(i)).CompressedSize64(), files[i].Data.size() / 2 + 64);
    }
}

TEST_F(ZipParallelDeflate, ChunksInFlightStayBoundedWhateverTheFileSize) {
    for (const int64_t chunks : {int64_t{16}, int64_t{64}}) {
        SCOPED_TRACE(chunks);
        const std::vector<SourceFile> files = {{"big.txt", TextOf(chunks * kChunk, 3), zcDeflate}};
        TZipFile zip;
        zip.Open(FDir / "big.zip", zmWrite);
        zip.SetDeflateThreads(4);
        zip.Add(WriteSources(files)[0], "big.txt", zcDeflate);
        zip.Close();
        EXPECT_GE(zip.PeakDeflateChunksInFlight(), 1);
        EXPECT_LE(zip.PeakDeflateChunksInFlight(), 10);
    }
}

TEST_F(ZipParallelDeflate, ACancelInALargeEntryLeavesOnlyTheWholeEntriesBeforeIt) {
    const std::string before = FDir.WriteFile("src/before.txt", TextOf(5000, 4));
    const std::string big = FDir.WriteFile("src/big.txt", TextOf(40 * kChunk, 5));
    const std::string after = FDir.WriteFile("src/after.txt", TextOf(5000, 6));
    std::atomic<bool> cancel{false};
    int64_t lastBigPosition = 0;
    TZipFile zip;
    zip.OnProgress = [&](void*, const std::string& name, const TZipHeader&, int64_t position) {
        if (name != big) return;
        lastBigPosition = position;
        if (position >= 3 * kChunk) cancel = true;
    };
    zip.Open(FDir / "cancel.zip", zmWrite);
    zip.SetDeflateThreads(4);
    zip.SetCancel(&cancel);
    zip.Add(before, "before.txt", zcDeflate);
    zip.Add(big, "big.txt", zcDeflate);
    zip.Add(after, "after.txt", zcDeflate);
    zip.Close();
    EXPECT_TRUE(zip.Cancelled());
    // The writer stopped at the chunk that saw the cancel.
    EXPECT_EQ(lastBigPosition, 3 * kChunk);

    TZipFile read;
    read.Open(FDir / "cancel.zip", zmRead);
    ASSERT_EQ(read.FileCount(), 1);
    EXPECT_EQ(read.GetFileName(0), "before.txt");
    if (test::ToolExists("/usr/bin/unzip")) {
        const test::ToolResult result = test::RunTool({"/usr/bin/unzip", "-t", FDir / "cancel.zip"});
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
    }
}

// Small files go to the workers in batches; a cancel while batches are in flight keeps the entries
// written up to the one that saw it, in the order of the adds, and nothing of the batches after it.
TEST_F(ZipParallelDeflate, ACancelAmongBatchedSmallFilesLeavesTheWholeEntriesUpToIt) {
    std::vector<SourceFile> files;
    for (int i = 0; i < 400; ++i)
        files.push_back({"small/" + std::to_string(i) + ".txt", TextOf(1000 + i * 37 % 3000, i), zcDeflate});
    const std::vector<std::string> paths = WriteSources(files);
    std::atomic<bool> cancel{false};
    std::vector<std::string> reported;
    TZipFile zip;
    zip.OnProgress = [&](void*, const std::string& name, const TZipHeader&, int64_t) {
        if (reported.empty() || reported.back() != name) reported.push_back(name);
        if (reported.size() == 150) cancel = true;
    };
    zip.Open(FDir / "cancel.zip", zmWrite);
    zip.SetDeflateThreads(4);
    zip.SetCancel(&cancel);
    for (size_t i = 0; i < files.size(); ++i)
        zip.Add(paths[i], files[i].Name, files[i].Method);
    zip.Close();
    EXPECT_TRUE(zip.Cancelled());
    ASSERT_EQ(reported.size(), 150u);

    TZipFile read;
    read.Open(FDir / "cancel.zip", zmRead);
    ASSERT_EQ(read.FileCount(), 150);
    for (int i = 0; i < read.FileCount(); ++i) {
        EXPECT_EQ(read.GetFileName(i), files[i].Name);
        EXPECT_EQ(reported[i], paths[i]);
        TBytes data;
        read.Read(i, data);
        EXPECT_TRUE(ToText(data) == files[i].Data) << files[i].Name;
    }
    if (test::ToolExists("/usr/bin/unzip")) {
        const test::ToolResult result = test::RunTool({"/usr/bin/unzip", "-t", FDir / "cancel.zip"});
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
    }
}

TEST_F(ZipParallelDeflate, AFileThatShrankAfterItWasAddedIsAnErrorAndItsEntryIsLeftOut) {
    const std::string kept = FDir.WriteFile("src/kept.txt", TextOf(5000, 8));
    // Longer than the chunks that the workers may read ahead before the writer takes any.
    const std::string shrinking = FDir.WriteFile("src/shrinking.txt", TextOf(40 * kChunk, 9));
    TMemoryStream archive;
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.SetDeflateThreads(2);
    zip.Add(kept, "kept.txt", zcDeflate);
    zip.Add(shrinking, "shrinking.txt", zcDeflate);
    ASSERT_EQ(::truncate(shrinking.c_str(), kChunk + 10), 0);
    EXPECT_THROW(zip.Flush(), EReadError);
    zip.Close();

    TZipFile read;
    read.Open(archive, zmRead);
    ASSERT_EQ(read.FileCount(), 1);
    TBytes data;
    read.Read(0, data);
    EXPECT_EQ(data.size(), 5000u);
}

// Whether the archive holds the files, each under its name and method, with its data.
bool HoldsTheFiles(const std::string& archive, const std::vector<SourceFile>& files) {
    TZipFile zip;
    zip.Open(archive, zmRead);
    if (zip.FileCount() != static_cast<int>(files.size())) return false;
    for (int i = 0; i < zip.FileCount(); ++i) {
        TBytes data;
        zip.Read(i, data);
        if (zip.GetFileName(i) != files[i].Name || zip.GetFileInfo(i).CompressionMethod != files[i].Method ||
            ToText(data) != files[i].Data)
            return false;
    }
    return true;
}

enum TChildResult { kWritten = 0, kFailed = 1, kWrong = 2, kNoLimit = 98 };

// With no thread to start, every entry is deflated and every stored file copied on the calling thread.
TEST_F(ZipParallelDeflate, WithoutAThreadToStartTheCallingThreadWritesTheWholeArchive) {
    const std::vector<SourceFile> files = StoreWithLargeStoredFile();
    const std::vector<std::string> paths = WriteSources(files);
    for (const int threads : {0, 1, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " deflate threads asked for");
        test::TChildProcess child([&](const test::TChildChannel&) {
            if (!test::AllowNoMoreThreads()) return kNoLimit;
            try {
                WriteArchive(FDir / "alone.zip", files, paths, threads);
            } catch (const std::exception&) {
                return kFailed;
            }
            return HoldsTheFiles(FDir / "alone.zip", files) ? kWritten : kWrong;
        });
        const std::optional<int> end = child.WaitWithin(std::chrono::seconds(120));
        ASSERT_TRUE(end.has_value()) << "the child hung";
        if (*end == kNoLimit) GTEST_SKIP() << "the number of threads cannot be limited here";
        EXPECT_EQ(*end, kWritten);
    }
}

// A large machine's worth of deflate threads asked for, and room for only a few of their stacks: the
// ones that start write the archive, with work memory for as many as there are.
TEST_F(ZipParallelDeflate, AShortAddressSpaceGetsTheArchiveWrittenByTheThreadsThatStart) {
    if (!test::kAddressSpaceCanBeLimited) GTEST_SKIP() << "the sanitizers need more address space";
    const std::vector<SourceFile> files = StoreWithLargeStoredFile();
    const std::vector<std::string> paths = WriteSources(files);
    for (const size_t extra :
         {size_t{12} << 20, size_t{16} << 20, size_t{24} << 20, size_t{40} << 20, size_t{64} << 20}) {
        SCOPED_TRACE(std::to_string(extra >> 20) + " MiB to grow by");
        const std::optional<int> end = test::RunWithAddressSpaceGrowth(extra, [&] {
            try {
                WriteArchive(FDir / "short.zip", files, paths, 16);
            } catch (const std::exception&) {
                return kFailed;
            }
            return HoldsTheFiles(FDir / "short.zip", files) ? kWritten : kWrong;
        });
        ASSERT_TRUE(end.has_value()) << "the child hung";
        EXPECT_EQ(*end, kWritten);
    }
}

// Whether no worker, some or all of them could start, and whether or not the work finds its memory, the
// archive is written or the failure is raised to the caller: no thread is left running and none ends
// the process.
TEST_F(ZipParallelDeflate, ThreadsOrMemoryRunningShortRaiseAnErrorAndEndNoProcess) {
    if (!test::kAddressSpaceCanBeLimited) GTEST_SKIP() << "the sanitizers need more address space";
    const std::vector<SourceFile> files = MixedStore();
    const std::vector<std::string> paths = WriteSources(files);
    const std::string archive = FDir / "short.zip";
    int failures = 0;
    // Steps well below one worker's stack, up to what eight workers need.
    for (size_t extra = 0; extra <= size_t{96} << 20; extra += size_t{2} << 20) {
        SCOPED_TRACE(std::to_string(extra >> 20) + " MiB to grow by");
        const std::optional<int> end = test::RunWithAddressSpaceGrowth(extra, [&] {
            // Without a thread the archive may still be written in what the heap holds free.
            if (extra == 0) test::UseUpMemory(64 << 10);
            try {
                WriteArchive(archive, files, paths, 8);
                return 0;
            } catch (const std::exception&) {
                return 1;
            }
        });
        ASSERT_TRUE(end.has_value()) << "the child hung";
        ASSERT_TRUE(*end == 0 || *end == 1) << "the child ended with " << *end;
        failures += *end;
    }
    EXPECT_GT(failures, 0);
}

} // namespace
} // namespace vx
