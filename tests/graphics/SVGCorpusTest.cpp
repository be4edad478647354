// Real SVG files through the gate: a sample kept beside this test (svg-corpus/README.md names the packages)
// and the icon themes scripts/deps.sh installs. None is refused but for an entity declaration, which stays
// refused whatever it costs; each one let through is drawn by the SVG document exactly as librsvg draws
// the same bytes on its own. What the files cost librsvg to draw is measured by svg_corpus_bench.

#include "graphics/VX.SVGDocument.h"
#include "graphics/VX.SVGGate.h"
#include "toolkit/FMX.Graphics.h"

#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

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

// The view box fitted into a square of that side and centred, as a user places an icon.
struct TPlacement {
    double X = 0, Y = 0, Width = 0, Height = 0;
};

TPlacement Fitted(const tk::TRectF& box, int side) {
    const double scale = std::min(side / double(box.Width()), side / double(box.Height()));
    const double width = box.Width() * scale, height = box.Height() * scale;
    return {(side - width) / 2, (side - height) / 2, width, height};
}

// librsvg alone: a document with a view box fitted by librsvg into the placement, one without scaled
// there from its size in pixels. Empty when librsvg does not parse it or it has neither.
std::vector<uint8_t> DrawnByLibrsvg(const std::string& bytes, const TPlacement& at, int side) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (error) g_error_free(error);
    if (!handle) return {};
    rsvg_handle_set_dpi(handle, 96);
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    double pixelWidth = 0, pixelHeight = 0;
    const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &pixelWidth, &pixelHeight) &&
                       pixelWidth > 0 && pixelHeight > 0;
    std::vector<uint8_t> pixels;
    if (hasViewBox || sized) {
        pixels.assign(size_t(side) * side * 4, 0);
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, side, side, side * 4);
        cairo_t* cr = cairo_create(surface);
        RsvgRectangle viewport{at.X, at.Y, at.Width, at.Height};
        if (!hasViewBox) {
            cairo_translate(cr, at.X, at.Y);
            cairo_scale(cr, at.Width / pixelWidth, at.Height / pixelHeight);
            viewport = {0, 0, pixelWidth, pixelHeight};
        }
        rsvg_handle_render_document(handle, cr, &viewport, &error);
        if (error) g_error_free(error);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
    return pixels;
}

std::vector<uint8_t> DrawnByTheDocument(const TvxSVGDocument& document, const TPlacement& at, int side) {
    tk::TBitmap bitmap;
    bitmap.SetSize(side, side);
    bitmap.Clear(0);
    tk::TBitmapData data;
    if (!bitmap.Map(tk::TMapAccess::ReadWrite, data)) return {};
    document.Draw(data, tk::TMatrix::CreateTranslation(float(at.X), float(at.Y)), at.Width, at.Height);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        pixels.insert(pixels.end(), data.GetScanline(y), data.GetScanline(y) + side * 4);
    bitmap.Unmap(data);
    return pixels;
}

// Channels further apart than rounding can take them.
size_t DifferentChannels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += std::abs(int(a[i]) - int(b[i])) > 2;
    return count;
}

struct TTally {
    int Files = 0, Compared = 0, EntityFiles = 0;
};

// Every file let through unless it declares an entity, and drawn at each side as librsvg draws it.
void CheckFile(const fs::path& path, const std::vector<int>& sides, TTally& tally) {
    SCOPED_TRACE(path.string());
    const std::string bytes = ReadAll(path);
    ++tally.Files;
    if (bytes.find("<!ENTITY") != std::string::npos) {
        ++tally.EntityFiles;
        EXPECT_EQ(CheckSVGDocument(bytes), TvxSVGVerdict::EntityDeclaration);
        return;
    }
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
    EXPECT_EQ(tally.EntityFiles, 0);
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
