// A command-line driver of the archiver for benchmarks and tests (not a feature of the program):
//   vxtransfer export DEST [--no-resources]      every profile of the store that HOME points at
//   vxtransfer import ARCHIVE VERSION [INDEX...]  the given manifest indexes (all when none) into VERSION
//   vxtransfer manifest ARCHIVE                   the manifest's entries
// Prints each progress text with its percent and ends with the window's result text (the same function
// builds both); exits 0 on success and 1 on a failure or a cancel. SIGTERM, SIGHUP and Ctrl+C cancel the
// transfer, which then removes its temporaries before the driver ends.

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "archive/VX.TransferEnding.h"
#include "foundation/VX.EndSignals.h"
#include "foundation/VX.FileDirUtils.h"
#include "runtime/Exceptions.h"
#include "runtime/Utf.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::atomic<bool> gCancel{false};

void PrintProgress(void*, const std::string& text, int32_t percent) {
    std::printf("[%3d%%] %s\n", percent, text.c_str());
}

int Usage() {
    std::fprintf(stderr, "usage: vxtransfer export DEST [--no-resources]\n"
                         "       vxtransfer import ARCHIVE VERSION [INDEX...]\n"
                         "       vxtransfer manifest ARCHIVE\n");
    return 2;
}

int Finish(bool ok, const std::string& text) {
    std::printf("%s\n", text.c_str());
    return ok ? 0 : 1;
}

int Finish(const vx::TvxTransferEnding& ending) {
    return Finish(ending.Outcome == vx::TvxTransferOutcome::Succeeded, ending.Text);
}

int Export(const std::string& dest, bool includeResources) {
    vx::TvxProfileList profiles;
    try {
        profiles = vx::TvxProfilesMgr::GetProfilesList();
        for (const auto& profile : profiles)
            vx::TvxProfilesMgr::CalculateProfileSize(*profile);
    } catch (...) {
        return Finish(false, vx::ExportFailedText(vx::CurrentExceptionMessage()));
    }
    return Finish(vx::RunExport(dest, profiles, includeResources, PrintProgress, &gCancel));
}

// As the window imports: the positions are those of the listing read first, and an archive changed
// since is refused.
int Import(const std::string& archive, int32_t version, std::vector<int32_t> indexes) {
    vx::TvxArchiveListing listing;
    try {
        listing = vx::TvxProfileArchiver::ReadArchiveListing(archive);
    } catch (...) {
        return Finish(false, vx::ImportFailedText(vx::CurrentExceptionMessage()));
    }
    if (indexes.empty())
        for (size_t i = 0; i < listing.Manifest->Profiles().size(); ++i)
            indexes.push_back(static_cast<int32_t>(i));
    return Finish(vx::RunImport(archive, listing.Identity, indexes, version, PrintProgress, &gCancel));
}

int PrintManifest(const std::string& archive) {
    try {
        const auto manifest = vx::TvxProfileArchiver::ReadArchiveManifest(archive);
        for (size_t i = 0; i < manifest->Profiles().size(); ++i) {
            const auto& entry = *manifest->Profiles()[i];
            std::printf("%zu\t%s\tversion %d\t%s\t%s\n", i, entry.ProfileName().c_str(),
                        entry.VSVersionIndex(), entry.HasResources() ? "with media" : "without media",
                        vx::FormatSize(entry.DataSizeBytes()).c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        return Finish(false, std::string("Could not read archive: ") + e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    const auto endSignals = vx::TvxEndSignals::TryWatch(
        [](int) { gCancel = true; },
        [](const std::string& why) {
            std::fprintf(stderr, "vxtransfer: the end signals end it at once: %s\n", why.c_str());
        });
    vx::InitializeSystemZip2();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "export" && args.size() <= 3) {
            if (args.size() == 3 && args[2] != "--no-resources") return Usage();
            return Export(args[1], args.size() == 2);
        }
        if (args.size() >= 3 && args[0] == "import") {
            std::vector<int32_t> indexes;
            for (size_t i = 3; i < args.size(); ++i)
                indexes.push_back(vx::StrToInt(args[i]));
            const int32_t version = vx::StrToInt(args[2]);
            if (version < 0 || version >= vx::VSVersionCount) return Usage();
            return Import(args[1], version, indexes);
        }
        if (args.size() == 2 && args[0] == "manifest") return PrintManifest(args[1]);
    } catch (const vx::EConvertError&) {
    }
    return Usage();
}
