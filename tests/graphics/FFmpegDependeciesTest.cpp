// Loading the FFmpeg set from the folder beside the program: all of it or nothing, its log silenced,
// and the program running on without it.

#include "foundation/VX.FPUFix.h"
#include "graphics/VX.BitmapUtils.h"
#include "graphics/VX.FFmpeg.Dependecies.h"
#include "graphics/VX.FFmpeg.Utils.h"
#include "runtime/Paths.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vx {
namespace {

namespace fs = std::filesystem;

// Each test may load, unload or replace the shared FFmpeg set. The temporary folder supplies
// folders that are absent or incomplete.
class FFmpegDependecies : public test::FFmpegTest {
  protected:
    // Every other test expects the set loaded.
    void TearDown() override { TvxFFmpegDependecies::Initialize(); }

    // A folder with links to only some of the libraries beside the program.
    static std::string PartialFolder(const test::TempDir& dir, const std::vector<std::string>& keep) {
        // Link names are appended straight to this folder, so it must end with a separator. Each
        // new link copies the target of the matching link in the library folder, so every matched
        // entry there must be a symbolic link, or read_symlink throws. Matching by prefix keeps
        // every file whose name starts with a kept library name.
        const std::string folder = dir.MakeDir("FFmpeg6");
        for (const auto& entry : fs::directory_iterator(TvxFFmpegDependecies::LibraryFolder()))
            for (const std::string& prefix : keep)
                if (entry.path().filename().string().starts_with(prefix))
                    fs::create_symlink(fs::read_symlink(entry.path()),
                                       folder + entry.path().filename().string());
        return folder;
    }

    // A scratch folder for each test; paths under it serve as folders that never exist.
    test::TempDir temp;
};

TEST_F(FFmpegDependecies, LoadsTheWholeSetAndSoundTouch) {
    // After the fixture starts, the full set and SoundTouch are loaded from a folder named
    // FFmpeg6.
    EXPECT_TRUE(TvxFFmpegDependecies::Loaded());
    EXPECT_TRUE(TvxFFmpegDependecies::SoundTouchLoaded());
    EXPECT_TRUE(TvxFFmpegDependecies::LibraryFolder().ends_with("/FFmpeg6/"));
}

TEST_F(FFmpegDependecies, PixelFormatNumbersNameTheFormatsMeant) {
    // The pixel-format numbers built into this code must give these names from the loaded
    // library's av_get_pix_fmt_name.
    const TvxFFmpegFunctions* f = TvxFFmpegDependecies::Functions();
    struct Case {
        int number;
        const char* name;
    } const cases[] = {{AV_PIX_FMT_RGB24, "rgb24"},       {AV_PIX_FMT_BGR24, "bgr24"},
                       {AV_PIX_FMT_GRAY8, "gray"},        {AV_PIX_FMT_BGR4, "bgr4"},
                       {AV_PIX_FMT_RGBA, "rgba"},         {AV_PIX_FMT_BGRA, "bgra"},
                       {AV_PIX_FMT_BGR565BE, "bgr565be"}, {AV_PIX_FMT_YA8, "ya8"}};
    for (const auto& c : cases)
        EXPECT_STREQ(f->av_get_pix_fmt_name(c.number), c.name) << c.number;
}

TEST_F(FFmpegDependecies, FFmpegLogIsSilenced) {
    const std::string util = TvxFFmpegDependecies::LibraryFolder() + "libavutil.so.57";
    // RTLD_NOLOAD only returns a handle to a library already in the process, so this inspects the
    // copy the set loaded. Either the .57 or the .58 name is accepted.
    void* handle = dlopen(util.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen((TvxFFmpegDependecies::LibraryFolder() + "libavutil.so.58").c_str(),
                        RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto getLevel = reinterpret_cast<int (*)()>(dlsym(handle, "av_log_get_level"));
    ASSERT_NE(getLevel, nullptr);
    EXPECT_EQ(getLevel(), -8); // AV_LOG_QUIET
    // Releases the reference this dlopen took.
    dlclose(handle);
}

// Each case lacks at least one library. A failed load must leave nothing counted as loaded: no
// function table and no SoundTouch, even when the set was loaded before the call.
TEST_F(FFmpegDependecies, MissingOrIncompleteFolderLeavesNothingLoaded) {
    struct Case {
        const char* name;
        std::vector<std::string> keep;
    } const cases[] = {
        {"empty folder", {}},
        {"scaler without the rest", {"libavutil", "libswscale"}},
        {"all but the last library",
         {"libavutil", "libswscale", "libswresample", "libavcodec", "libavformat", "libavfilter",
          "libSoundTouch"}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        EXPECT_FALSE(TvxFFmpegDependecies::LoadFrom(PartialFolder(dir, c.keep))) << c.name;
        EXPECT_FALSE(TvxFFmpegDependecies::Loaded()) << c.name;
        EXPECT_EQ(TvxFFmpegDependecies::Functions(), nullptr) << c.name;
        EXPECT_FALSE(TvxFFmpegDependecies::SoundTouchLoaded()) << c.name;
    }
    // A folder that does not exist fails the same way.
    EXPECT_FALSE(TvxFFmpegDependecies::LoadFrom(temp / "no such folder/"));
    EXPECT_FALSE(TvxFFmpegDependecies::Loaded());
}

// Has the same signature as readlink but fails with ENOENT, so the program cannot learn its own
// path.
ssize_t OwnPathUnknown(const char*, char*, size_t) {
    errno = ENOENT;
    return -1;
}

// A program must never load libraries from wherever it happens to be started.
TEST_F(FFmpegDependecies, WithoutItsOwnPathTheProgramLoadsNoneFromTheWorkingFolder) {
    // The working folder gets its own FFmpeg6 link to the real libraries, so loading from it would
    // succeed if relative folders were accepted.
    const std::string work = temp.MakeDir("work");
    fs::create_directory_symlink(TvxFFmpegDependecies::LibraryFolder(), work + "FFmpeg6");
    const std::string before = GetCurrentDirectory();
    ASSERT_EQ(::chdir(work.c_str()), 0);
    SetReadLinkFunction(OwnPathUnknown);
    // Unloading and reloading reruns the start-up search while the program's path is unknown.
    TvxFFmpegDependecies::Finalize();
    TvxFFmpegDependecies::Initialize();
    const bool loadedAtStart = TvxFFmpegDependecies::Loaded();
    const std::string folder = TvxFFmpegDependecies::LibraryFolder();
    const bool loadedFromRelative = TvxFFmpegDependecies::LoadFrom("FFmpeg6/");
    // The readlink hook and the working folder are restored before any expectation is checked.
    // Later tests therefore run with the normal path and folder whatever happens here.
    SetReadLinkFunction(nullptr);
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_FALSE(loadedAtStart);
    // Without its own path, the library folder is left empty.
    EXPECT_EQ(folder, "");
    EXPECT_FALSE(loadedFromRelative);
    EXPECT_FALSE(TvxFFmpegDependecies::Loaded());
}

TEST_F(FFmpegDependecies, UnloadingClearsTheTable) {
    // Finalize must clear both the FFmpeg and the SoundTouch state, and Initialize must be able to
    // load again afterwards.
    TvxFFmpegDependecies::Finalize();
    EXPECT_FALSE(TvxFFmpegDependecies::Loaded());
    EXPECT_FALSE(TvxFFmpegDependecies::SoundTouchLoaded());
    TvxFFmpegDependecies::Initialize();
    EXPECT_TRUE(TvxFFmpegDependecies::Loaded());
}

TEST_F(FFmpegDependecies, WithoutTheSetConversionsLeaveTheTargetAndCopiesStillCopy) {
    // Loading from an absent folder leaves the set unloaded for the rest of this test; TearDown
    // reloads it.
    ASSERT_FALSE(TvxFFmpegDependecies::LoadFrom(temp / "absent/"));
    TvxPixelBuffer source(4, 3, tk::TPixelFormat::BGRA), dest(4, 3, tk::TPixelFormat::BGRA),
        other(4, 3, tk::TPixelFormat::RGB);
    source.Data().Clear(0xFF112233);
    other.Data().Clear(0xFF445566);
    const std::vector<uint8_t> before(other.Bytes(), other.Bytes() + other.Size());
    // Without the set, a conversion from BGRA into RGB leaves the target byte for byte as it was.
    ConvertBitmapData(other.Data(), source.Data(), TvxResampleQuality::rqHigh);
    EXPECT_EQ(std::vector<uint8_t>(other.Bytes(), other.Bytes() + other.Size()), before);
    // With the same format and size, the bytes are still copied without the set.
    CopyBitmapData(dest.Data(), source.Data(), TvxResampleQuality::rqHigh);
    EXPECT_EQ(std::vector<uint8_t>(dest.Bytes(), dest.Bytes() + dest.Size()),
              std::vector<uint8_t>(source.Bytes(), source.Bytes() + source.Size()));
}

} // namespace
} // namespace vx
