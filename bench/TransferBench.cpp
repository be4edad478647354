// Times a whole export and import with vxtransfer on two generated profile stores against what a user
// would do by hand, ours and theirs in alternation, and reports the peak memory of both.
//   export: vxtransfer export DEST        against  zip -r -6 -n .mp4:.mp3:.png of the same files, then cp
//   import: vxtransfer import ARCHIVE 3   against  unzip of that archive, then cp -r of what came out
// Usage: transfer_bench [MiB] [runs] (defaults 1024 and 5). The media store: 3 profiles in version 3,
// each with 4,000 small text files and media (videos, images, audio) that make up the rest of MiB. The
// text store: 4 profiles of 5,000 small text files each (20,000 files, no media).

#include "bench/BenchSupport.h"
#include "runtime/Paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTextFilesPerFolder = 100;
constexpr int64_t kMiB = 1048576;

class Random {
  public:
    explicit Random(uint64_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return FState;
    }
    int64_t Below(int64_t bound) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(bound)); }

  private:
    uint64_t FState;
};

// Words of a small vocabulary in random order: compresses about as well as real notes and lyrics.
std::string TextCorpus(size_t size) {
    static const char* const kWords[] = {
        "grace", "the",    "of",    "and",  "sound",  "light",   "verse",   "chorus", "lord", "sing",
        "we",    "praise", "slide", "song", "hope",   "bridge",  "morning", "peace",  "in",   "all",
        "to",    "heart",  "joy",   "love", "church", "evening", "amen",    "holy",   "is",   "our"};
    Random random(11);
    std::string text;
    text.reserve(size + 16);
    int column = 0;
    while (text.size() < size) {
        const std::string word = kWords[random.Below(std::size(kWords))];
        text += word;
        column += static_cast<int>(word.size()) + 1;
        if (column > 60) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    text.resize(size);
    return text;
}

void WriteNoiseFile(const std::string& path, int64_t size, uint64_t seed) {
    Random random(seed);
    std::vector<uint64_t> block(static_cast<size_t>(kMiB / 8));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (int64_t done = 0; done < size;) {
        for (uint64_t& word : block)
            word = random.Next();
        const int64_t count = std::min<int64_t>(kMiB, size - done);
        if (fd < 0 || ::write(fd, block.data(), static_cast<size_t>(count)) != count) {
            std::perror(path.c_str());
            std::exit(2);
        }
        done += count;
    }
    ::close(fd);
}

struct Store {
    int64_t Bytes = 0;
    int Files = 0;
};

struct StoreShape {
    const char* Name;
    int Profiles;
    int TextFilesPerProfile;
    bool Media; // the rest of the requested size as media files
};

// One profile's data folder: text files in folders of 100 (a few hidden), media for the rest.
void GenerateProfile(const std::string& data, int index, int textFiles, int64_t mediaBytes,
                     const std::string& corpus, Store& store) {
    Random random(static_cast<uint64_t>(index) + 100);
    for (int i = 0; i < textFiles; ++i) {
        const std::string folder = data + "Slides/Set " + std::to_string(i / kTextFilesPerFolder) + "/";
        if (i % kTextFilesPerFolder == 0) vx::ForceDirectories(folder);
        const std::string name = (i % 500 == 0 ? ".state " : "slide ") + std::to_string(i) + ".txt";
        const int64_t size = 512 + random.Below(15 * 1024);
        const int64_t offset = random.Below(static_cast<int64_t>(corpus.size()) - size);
        vx::bench::WriteFile(folder + name, corpus.data() + offset, static_cast<size_t>(size));
        store.Bytes += size;
        ++store.Files;
    }
    struct Media {
        const char* Folder;
        const char* Extension;
        int Count;
        double Share;
    };
    const Media media[] = {{"Resources/Videos/", ".mp4", 4, 0.80},
                           {"Resources/Images/", ".png", 40, 0.15},
                           {"Audio/", ".mp3", 5, 0.05}};
    for (const Media& kind : media) {
        if (mediaBytes == 0) break;
        vx::ForceDirectories(data + kind.Folder);
        const int64_t size = static_cast<int64_t>(static_cast<double>(mediaBytes) * kind.Share) / kind.Count;
        for (int i = 0; i < kind.Count; ++i) {
            WriteNoiseFile(data + kind.Folder + "item " + std::to_string(i) + kind.Extension, size,
                           static_cast<uint64_t>(index * 1000 + i) + 7);
            store.Bytes += size;
            ++store.Files;
        }
    }
}

Store GenerateStore(const std::string& shared, const StoreShape& shape, int64_t totalBytes) {
    const std::string corpus = TextCorpus(static_cast<size_t>(8 * kMiB));
    const int64_t textBytes = shape.TextFilesPerProfile * (512 + 15 * 512);
    const int64_t mediaBytes =
        shape.Media ? std::max<int64_t>(totalBytes / shape.Profiles - textBytes, 0) : 0;
    const std::string profiles = shared + "Quillmark/Vesperan.v8/Profiles/";
    vx::ForceDirectories(profiles);
    Store store;
    for (int p = 0; p < shape.Profiles; ++p) {
        const std::string name = "Profile " + std::to_string(p + 1);
        const std::string data = shared + "Quillmark/Vesperan/" + name + "/";
        const std::string settings = "[Profile]\nAppInstDataDir=" + data + "\n";
        vx::bench::WriteFile(profiles + name + ".vsp", settings.data(), settings.size());
        GenerateProfile(data, p, shape.TextFilesPerProfile, mediaBytes, corpus, store);
    }
    return store;
}

// A child measured by wait4 starts from the memory of this process, so the generator's buffers must
// never live here.
void GenerateInChild(const std::string& shared, const StoreShape& shape, int64_t totalBytes) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const Store store = GenerateStore(shared, shape, totalBytes);
        std::printf("%s store: %d files, %.1f MiB in %d profiles\n", shape.Name, store.Files,
                    static_cast<double>(store.Bytes) / kMiB, shape.Profiles);
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "generating the store failed\n");
        std::exit(2);
    }
}

std::string ProgramBeside(const std::string& name) {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return name;
    return vx::ExtractFilePath(std::string(path, static_cast<size_t>(length))) + name;
}

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// The machine is shared: the ratios mean most when the load around them is known.
void PrintLoad(const std::string& when) {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when.c_str(), load[0], load[1], load[2]);
}

struct StoreTargets {
    double Export;
    double Import;
};

// Generates one store in its own folders, measures both directions on it and removes it again.
void BenchStore(const StoreShape& shape, const StoreTargets& targets, int64_t totalMiB, int runs,
                const std::string& scratch) {
    const std::string root = scratch + shape.Name + "/";
    const std::string sourceHome = root + "source/users/me";
    const std::string sourceShared = root + "source/users/Shared/";
    const std::string targetHome = root + "target/users/me";
    const std::string targetShared = root + "target/users/Shared/";
    const std::string temp = root + "tmp/";
    for (const std::string& folder : {sourceHome, targetHome, temp, root + "out/", root + "theirs/"})
        vx::ForceDirectories(folder);
    ::setenv("TMPDIR", temp.c_str(), 1);
    GenerateInChild(sourceShared, shape, totalMiB * kMiB);
    const std::string vxtransfer = ProgramBeside("vxtransfer");
    PrintLoad(std::string("before the ") + shape.Name + " store");

    // ---- export; the last round leaves our archive for the import
    const std::string archive = root + "out/Profiles.vsprofile";
    const std::string theirZip = temp + "theirs.zip";
    const std::string theirArchive = root + "theirs/Profiles.zip";
    long exportPeak = 0;
    long zipPeak = 0;
    ::setenv("HOME", sourceHome.c_str(), 1);
    const vx::bench::TPairedTimes exportTimes = vx::bench::AlternatingMedians(
        [&] {
            exportPeak = std::max(exportPeak, vx::bench::RunMeasured({vxtransfer, "export", archive}));
        },
        [&] {
            zipPeak =
                std::max(zipPeak, vx::bench::RunMeasured({"zip", "-r", "-q", "-6", "-n", ".mp4:.mp3:.png",
                                                          theirZip, "Vesperan", "Vesperan.v8"},
                                                         sourceShared + "Quillmark"));
            vx::bench::RunCommand({"cp", theirZip, theirArchive});
        },
        runs,
        // Ours replaces its archive; zip would add to an old one.
        [&] {
            vx::DeleteFile(theirZip);
            vx::DeleteFile(theirArchive);
        });
    std::printf("%s store: our archive %.1f MiB, theirs %.1f MiB\n", shape.Name,
                static_cast<double>(vx::FileSizeOf(archive)) / kMiB,
                static_cast<double>(vx::FileSizeOf(theirArchive)) / kMiB);
    vx::DeleteFile(theirZip);
    vx::DeleteFile(theirArchive);

    // ---- import, both from our archive
    const std::string unzipped = temp + "unzipped/";
    const std::string theirCopy = root + "theirs/profiles";
    long importPeak = 0;
    long unzipPeak = 0;
    ::setenv("HOME", targetHome.c_str(), 1);
    const vx::bench::TPairedTimes importTimes = vx::bench::AlternatingMedians(
        [&] {
            importPeak = std::max(importPeak, vx::bench::RunMeasured({vxtransfer, "import", archive, "3"}));
        },
        [&] {
            unzipPeak = std::max(unzipPeak, vx::bench::RunMeasured({"unzip", "-q", archive, "-d", unzipped}));
            vx::bench::RunCommand({"cp", "-r", unzipped + "profiles", theirCopy});
        },
        runs,
        [&] {
            vx::DeleteDirectoryTree(targetShared);
            vx::DeleteDirectoryTree(unzipped);
            vx::DeleteDirectoryTree(theirCopy);
        });

    PrintLoad(std::string("after the ") + shape.Name + " store");
    const std::string store = std::string(shape.Name) + " store, ";
    vx::bench::ReportPaired(store + "export vs zip -r -6 -n .mp4:.mp3:.png + cp", exportTimes, runs,
                            targets.Export);
    vx::bench::ReportPaired(store + "import vs unzip + cp -r", importTimes, runs, targets.Import);
    std::printf("%s store, peak memory: export %.1f MiB, import %.1f MiB (target < 64 MiB%s); zip %.1f MiB, "
                "unzip %.1f MiB\n",
                shape.Name, MiB(exportPeak), MiB(importPeak),
                std::max(exportPeak, importPeak) < 64 * 1024 ? "" : ", ABOVE TARGET", MiB(zipPeak),
                MiB(unzipPeak));
    std::fflush(stdout);
    vx::DeleteDirectoryTree(root);
}

} // namespace

int main(int argc, char** argv) {
    const int64_t totalMiB = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int runs = std::max(argc > 2 ? std::atoi(argv[2]) : 5, 1);
    vx::bench::ScratchDir scratch("vx-transfer-bench");
    std::printf("generating the stores in %s (media store about %lld MiB)\n", scratch.Path().c_str(),
                static_cast<long long>(totalMiB));
    std::printf("memory floor (a child that does nothing): %.1f MiB\n",
                MiB(vx::bench::RunMeasured({"true"})));
    BenchStore({"media", 3, 4000, true}, {0.5, 0.8}, totalMiB, runs, scratch.Path());
    BenchStore({"text", 4, 5000, false}, {0.35, 0.8}, totalMiB, runs, scratch.Path());
    return 0;
}
