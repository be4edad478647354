// Times the size computation of a profile's data folder against `du -sb` on the same generated tree
// and prints the ratio. Usage: profile_size_bench [file-count] (default 100000).

#include "archive/VX.ProfileTransferUtils.h"
#include "bench/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : 100000;
    vx::bench::ScratchDir scratch("vx-size-bench");
    const std::string tree = scratch.Path() + "Data/";
    std::printf("generating %d files in %s\n", fileCount, tree.c_str());
    vx::bench::WriteFileTree(tree, fileCount);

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
