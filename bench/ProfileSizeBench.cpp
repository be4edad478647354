// Times the size computation of a profile's data folder against `du -sb` on the same generated tree
// and prints the ratio. Usage: profile_size_bench [file-count] (default 100000).

#include "archive/VX.ProfileTransferUtils.h"
#include "bench/BenchSupport.h"
#include "runtime/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Folders of 100 files, ten to a parent, sizes spread over 0 to 8 KiB.
void GenerateTree(const std::string& root, int fileCount) {
    std::string content(8192, 'v');
    for (int i = 0; i < fileCount; ++i) {
        const std::string folder =
            root + "d" + std::to_string(i / 1000) + "/s" + std::to_string(i / 100 % 10) + "/";
        if (i % 100 == 0) vx::ForceDirectories(folder);
        vx::bench::WriteFile(folder + "f" + std::to_string(i) + ".dat", content.data(), (i * 7919) % 8193);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : 100000;
    vx::bench::ScratchDir scratch("vx-size-bench");
    const std::string tree = scratch.Path() + "Data/";
    std::printf("generating %d files in %s\n", fileCount, tree.c_str());
    GenerateTree(tree, fileCount);

    vx::TvxProfile profile(3, "Bench", "/none.vsp", tree);
    const auto ours = [&] { vx::TvxProfilesMgr::CalculateProfileSize(profile); };
    const auto du = [&] { vx::bench::RunCommand({"du", "-sb", tree}); };

    const double oursMs = vx::bench::MedianMilliseconds(ours, 5);
    const double duMs = vx::bench::MedianMilliseconds(du, 5);
    std::printf("size of %d files: %lld bytes\n", fileCount,
                static_cast<long long>(profile.TotalSizeBytes()));
    vx::bench::ReportRatio("profile size vs du -sb", oursMs, duMs, 1.5);
    return 0;
}
