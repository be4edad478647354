// Real SVG files through the gate: a sample kept beside this test (svg-corpus/README.md names the packages)
// and the icon themes scripts/deps.sh installs. None is refused, Illustrator's entities and fonts in
// style sheets included; each is drawn by the SVG document exactly as librsvg draws the same bytes on
// its own. What the files cost librsvg to draw is measured by svg_corpus_bench.

#include "graphics/VX.SVGDocument.h"
#include "graphics/VX.SVGGate.h"
#include "tests/graphics/SVGDrawnAsLibrsvg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::DifferentChannels;
using test::DrawnByLibrsvg;
using test::DrawnByTheDocument;
using test::Fitted;
using test::TPlacement;

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Regular SVG files below the folders (links are the same files again), in a fixed order.
std::vector<fs::path> SVGFilesIn(const std::vector<fs::path>& folders) {
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file() && !it->is_symlink() && it->path().extension() == ".svg")
                files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct TTally {
    int Files = 0, Compared = 0;
};

// Every file let through, and drawn at each side as librsvg draws it.
void CheckFile(const fs::path& path, const std::vector<int>& sides, TTally& tally) {
    SCOPED_TRACE(path.string());
    const std::string bytes = ReadAll(path);
    ++tally.Files;
    TvxSVGVerdict verdict = TvxSVGVerdict::Accepted;
    const std::unique_ptr<TvxSVGDocument> document = TvxSVGDocument::Load(bytes, &verdict);
    ASSERT_EQ(verdict, TvxSVGVerdict::Accepted) << SVGVerdictText(verdict);
    if (!document || !(document->ViewBox().Width() > 0) || !(document->ViewBox().Height() > 0)) return;
    for (int side : sides) {
        const TPlacement at = Fitted(document->ViewBox(), side);
        const std::vector<uint8_t> theirs = DrawnByLibrsvg(bytes, at, side);
        if (theirs.empty()) continue; // sized by its ink: nothing of librsvg's own to compare with
        const std::vector<uint8_t> ours = DrawnByTheDocument(*document, at, side);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(DifferentChannels(ours, theirs), 0u) << "at " << side << " px";
        ++tally.Compared;
    }
}

TEST(SVGCorpus, TheHardFilesOfTheSampleAreLetThroughAndDrawnAsLibrsvgDrawsThem) {
    const std::vector<fs::path> files = SVGFilesIn({fs::path(VX_SVG_CORPUS_DIR)});
    ASSERT_GE(files.size(), 19u);
    TTally tally;
    for (const fs::path& path : files)
        CheckFile(path, {64, 512}, tally);
    EXPECT_EQ(tally.Compared, 2 * tally.Files);
}

// The themes of scripts/deps.sh: gartoon's internal subsets, Adwaita's symbolic and full-colour icons.
TEST(SVGCorpus, TheInstalledIconThemesAreLetThroughAndDrawnAsLibrsvgDrawsThem) {
    const std::vector<fs::path> files =
        SVGFilesIn({"/usr/share/icons/gartoon", "/usr/share/icons/Adwaita", "/usr/share/icons/hicolor"});
    ASSERT_GE(files.size(), 1000u)
        << "scripts/deps.sh installs adwaita-icon-theme and gnome-icon-theme-gartoon";
    TTally tally;
    for (const fs::path& path : files)
        CheckFile(path, {64}, tally);
    EXPECT_GE(tally.Compared, tally.Files * 9 / 10);
}

} // namespace
} // namespace vx
