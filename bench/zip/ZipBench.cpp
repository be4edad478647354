// Whole-process comparison of the zip container with the tools a user would pick instead:
//   writing 500 MiB of text-like files with Deflate against `zip -6`,
//   writing 1 GiB of incompressible media files with Stored against `cp -r`,
//   extracting both archives against `unzip`,
// and the peak memory of writing and extracting one 2 GiB entry. Every figure comes from this one run.
// The fixtures (about 9 GiB with the archives) go to a scratch folder under $TMPDIR.
//
// Usage: zip_bench. It also runs itself as the measured process: zip_bench write|extract|make-data ...

#include "archive/System.Zip2.h"
#include "bench/BenchSupport.h"
#include "runtime/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vx;

constexpr int64_t kMiB = 1 << 20;

// ---- the measured work of our side

// threads: the deflate threads, 0 for one for each processor as the export writes.
int WriteArchive(const std::string& archive, const std::string& method, const std::string& folder,
                 int threads) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    const std::string base = ExtractFilePath(ExcludeTrailingPathDelimiter(folder));
    TZipFile zip;
    zip.Open(archive, zmWrite);
    zip.SetDeflateThreads(threads);
    for (const std::string& file : files)
        zip.Add(file, file.substr(base.size()), method == "stored" ? zcStored : zcDeflate);
    zip.Close();
    return 0;
}

int ExtractArchive(const std::string& archive, const std::string& folder) {
    TZipFile::ExtractZipFile(archive, folder, nullptr);
    return 0;
}

// ---- fixtures

uint64_t gState = 0x9E3779B97F4A7C15ull;
uint64_t NextRandom() {
    gState ^= gState << 13;
    gState ^= gState >> 7;
    gState ^= gState << 17;
    return gState;
}

void SaveFile(const std::string& path, const std::string& data) {
    bench::WriteFile(path, data.data(), data.size());
}

// Words of a made-up language with a skewed frequency, in lines of prose: compresses like text.
std::string TextLike(int64_t size) {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 6000; ++i) {
            std::string word;
            const int length = 2 + static_cast<int>(NextRandom() % 9);
            for (int c = 0; c < length; ++c)
                word += static_cast<char>('a' + NextRandom() % 26);
            list.push_back(word);
        }
        return list;
    }();
    std::string text;
    text.reserve(static_cast<size_t>(size) + 64);
    int column = 0;
    while (static_cast<int64_t>(text.size()) < size) {
        const uint64_t r = NextRandom();
        const std::string& word = words[static_cast<size_t>((r % 6000) * ((r >> 20) % 6000) / 6000)];
        text += word;
        column += static_cast<int>(word.size()) + 1;
        if (r >> 60 == 0) text += '.';
        text += column > 72 ? '\n' : ' ';
        if (column > 72) column = 0;
    }
    text.resize(static_cast<size_t>(size));
    return text;
}

std::string Noise(int64_t size) {
    std::string data(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        const uint64_t r = NextRandom();
        std::memcpy(&data[i], &r, 8);
    }
    return data;
}

int MakeText(const std::string& work) {
    ForceDirectories(work + "text");
    for (int i = 0; i < 100; ++i)
        SaveFile(work + "text/document" + std::to_string(i) + ".txt", TextLike(5 * kMiB));
    return 0;
}

int MakeData(const std::string& work) {
    MakeText(work);
    ForceDirectories(work + "media");
    ForceDirectories(work + "big");
    for (int i = 0; i < 8; ++i)
        SaveFile(work + "media/clip" + std::to_string(i) + ".mp4", Noise(128 * kMiB));
    // 2 GiB of repeated text for the memory figures: cheap to make and quick to deflate.
    const std::string block = TextLike(16 * kMiB);
    TFileStream big(work + "big/entry.txt", fmCreate);
    for (int i = 0; i < 128; ++i)
        big.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
    return 0;
}

uint64_t FreeBytes(const std::string& path) {
    struct statvfs info {};
    return ::statvfs(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.f_bavail) * info.f_frsize : 0;
}

// ---- the comparisons

std::function<void()> Removing(const std::string& path) {
    return [path] {
        DeleteDirectoryTree(path);
        DeleteFile(path);
        ::sync();
    };
}

double TimedRun(const std::vector<std::string>& arguments, const std::string& folder = "") {
    const auto start = std::chrono::steady_clock::now();
    bench::RunMeasured(arguments, folder);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ours and theirs take turns, so that both meet the same load of the machine: one warm-up run each,
// then the median of `runs`.
void Compare(const std::string& name, const std::vector<std::string>& ours,
             const std::vector<std::string>& theirs, const std::string& theirFolder,
             const std::function<void()>& prepare, double target, int runs) {
    std::vector<double> oursMs, theirsMs;
    for (int run = 0; run <= runs; ++run) {
        prepare();
        const double a = TimedRun(ours);
        prepare();
        const double b = TimedRun(theirs, theirFolder);
        if (run == 0) continue;
        oursMs.push_back(a);
        theirsMs.push_back(b);
    }
    bench::ReportRatio(name, Median(oursMs), Median(theirsMs), target);
}

// How the Deflate write of the text scales with the deflate threads it has: the median of three runs
// at each count, and the speed-up over one thread.
int ThreadScaling() {
    bench::ScratchDir scratch("vxzipscaling");
    const std::string& work = scratch.Path();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    bench::RunCommand({self, "make-text", work});
    ::sync();
    const std::string textZip = work + "text.zip";
    double single = 0;
    for (const int threads : {1, 2, 4, 8, 16}) {
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            Removing(textZip)();
            times.push_back(
                TimedRun({self, "write", textZip, "deflate", work + "text", std::to_string(threads)}));
        }
        const double ms = Median(times);
        if (threads == 1) single = ms;
        std::printf(
            "zip: write 500 MiB of text, Deflate, %2d thread(s): %7.1f ms, %6.1f MiB/s, %.2f times one\n",
            threads, ms, 500.0 / (ms / 1000.0), single / ms);
        std::fflush(stdout);
    }
    return 0;
}

int Benchmark() {
    bench::ScratchDir scratch("vxzipbench");
    const std::string& work = scratch.Path();
    if (FreeBytes(work) < (uint64_t{9} << 30)) {
        std::printf("zip_bench skipped: less than 9 GiB free in %s\n", work.c_str());
        return 0;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // In a process of its own, so that this one stays small: a spawned child starts out sharing its memory.
    bench::RunCommand({self, "make-data", work});
    ::sync();

    const std::string textZip = work + "text.zip", mediaZip = work + "media.zip", out = work + "out";
    Compare("zip: write 500 MiB of text, Deflate, against zip -6",
            {self, "write", textZip, "deflate", work + "text"}, {"zip", "-q", "-r", "-6", textZip, "text"},
            work, Removing(textZip), 1.05, 3);
    Compare(
        "zip: write 1 GiB of media, Stored, against cp -r",
        {self, "write", mediaZip, "stored", work + "media"}, {"cp", "-r", work + "media", out}, "",
        [&] {
            Removing(mediaZip)();
            Removing(out)();
        },
        1.3, 7);
    bench::RunCommand({self, "write", textZip, "deflate", work + "text"});
    bench::RunCommand({self, "write", mediaZip, "stored", work + "media"});
    Compare("zip: extract the Deflate archive, against unzip", {self, "extract", textZip, out},
            {"unzip", "-q", "-o", textZip, "-d", out}, "", Removing(out), 1.0, 3);
    Compare("zip: extract the Stored archive, against unzip", {self, "extract", mediaZip, out},
            {"unzip", "-q", "-o", mediaZip, "-d", out}, "", Removing(out), 1.0, 3);

    const std::string bigZip = work + "big.zip";
    for (const char* method : {"stored", "deflate"}) {
        Removing(bigZip)();
        const long write = bench::RunMeasured({self, "write", bigZip, method, work + "big"});
        Removing(out)();
        const long extract = bench::RunMeasured({self, "extract", bigZip, out});
        const bool small = std::max(write, extract) < 64 * 1024;
        std::printf(
            "zip: peak memory for a 2 GiB entry, %s: write %ld KiB, extract %ld KiB (target < 65536 KiB)%s\n",
            method, write, extract, small ? "" : "  ABOVE TARGET");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    InitializeSystemZip2();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "write") return WriteArchive(args[1], args[2], args[3], 0);
        if (args.size() == 5 && args[0] == "write")
            return WriteArchive(args[1], args[2], args[3], std::stoi(args[4]));
        if (args.size() == 2 && args[0] == "make-text")
            return MakeText(IncludeTrailingPathDelimiter(args[1]));
        if (args.size() == 1 && args[0] == "threads") return ThreadScaling();
        if (args.size() == 3 && args[0] == "extract") return ExtractArchive(args[1], args[2]);
        if (args.size() == 2 && args[0] == "make-data")
            return MakeData(IncludeTrailingPathDelimiter(args[1]));
        if (args.empty()) return Benchmark();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: zip_bench [threads]\n");
    return 2;
}
