// A folder is removed with all it holds at any depth an archive or a user could make, deeper than a
// path may be long, with a few handles to spare; links inside are removed, never followed, and a folder
// that is not the one asked for stays. A part folder that cannot be removed keeps its record.

#include "foundation/VX.FolderTreeRemoval.h"
#include "foundation/VX.PartFile.h"
#include "foundation/VX.PartRecord.h"

#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

// A chain of levels folders "d" below root, each with a file, and every hundredth read-only; made
// relative to the level above, so that no path gets longer than one name.
bool MakeDeepTree(const std::string& root, int levels) {
    if (::mkdir(root.c_str(), 0700) != 0) return false;
    int folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && folder >= 0; ++level) {
        const int file = ::openat(folder, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file < 0 || ::mkdirat(folder, "d", 0700) != 0) return false;
        ::close(file);
        const int inner = ::openat(folder, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = inner;
    }
    if (folder < 0) return false;
    ::close(folder);
    return true;
}

// Read-only folders on the way down: their emptying needs the owner's bits back.
void MakeEveryHundredthReadOnly(const std::string& root, int levels) {
    int folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && folder >= 0; ++level) {
        const int inner = ::openat(folder, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (level % 100 == 99) ::chmod(("/proc/self/fd/" + std::to_string(folder)).c_str(), 0500);
        ::close(folder);
        folder = inner;
    }
    if (folder >= 0) ::close(folder);
}

// Handles may be short: the lowest free handle becomes the limit, then a few more are allowed.
bool AllowFewMoreHandles(int more) {
    const int free = ::dup(0);
    if (free < 0) return false;
    ::close(free);
    const rlimit limit{static_cast<rlim_t>(free + more), static_cast<rlim_t>(free + more)};
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(FolderTreeRemoval, TreesOfAnyDepthGoWithFewHandlesToSpare) {
    constexpr int kNotMade = 3, kNoLimit = 4, kRemovalFailed = 5, kStillThere = 6;
    for (const int levels : {1, 600, 5000}) {
        SCOPED_TRACE(levels);
        const test::TempDir dir;
        const std::string root = dir / "deep";
        test::TChildProcess child([&](const test::TChildChannel&) {
            if (!MakeDeepTree(root, levels)) return kNotMade;
            MakeEveryHundredthReadOnly(root, levels);
            if (!AllowFewMoreHandles(8)) return kNoLimit;
            if (!RemoveOwnFolderTree(root)) return kRemovalFailed;
            return PathExists(root, false) ? kStillThere : 0;
        });
        EXPECT_EQ(child.WaitWithin(120s), 0);
        EXPECT_FALSE(PathExists(root, false));
    }
}

TEST(FolderTreeRemoval, ALinkInsideIsRemovedAndWhatItLeadsToStays) {
    const test::TempDir dir;
    const std::string outside = dir.WriteFile("outside/keep.txt", "the user's");
    ForceDirectories(dir / "tree/inner");
    dir.WriteFile("tree/inner/ours.txt", "ours");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "tree/inner/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (dir / "tree/file-link").c_str()), 0);
    EXPECT_TRUE(RemoveOwnFolderTree(dir / "tree"));
    EXPECT_FALSE(PathExists(dir / "tree", false));
    EXPECT_TRUE(FileExists(outside));
}

TEST(FolderTreeRemoval, AFolderThatIsNotTheOneAskedForStays) {
    const test::TempDir dir;
    dir.WriteFile("tree/a/b.txt", "b");
    const int parent = ::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);
    EXPECT_FALSE(RemoveFolderTreeAt(parent, "tree", [](int) { return false; }));
    ::close(parent);
    EXPECT_TRUE(FileExists(dir / "tree/a/b.txt"));
    // A link to a folder is not the folder: it is not entered.
    ASSERT_EQ(::symlink((dir / "tree").c_str(), (dir / "link").c_str()), 0);
    EXPECT_FALSE(RemoveOwnFolderTree(dir / "link"));
    EXPECT_TRUE(FileExists(dir / "tree/a/b.txt"));
}

// While no handle can be opened (the child ends so) the part folder stays, and so does its record: the
// next run's settling removes the folder once its maker is gone.
TEST(FolderTreeRemoval, APartFolderThatCannotBeRemovedKeepsItsRecord) {
    constexpr int kNoLimit = 3;
    const test::TempDir dir;
    const test::TempDir state;
    const test::ScopedEnv stateHome("XDG_STATE_HOME", state.Path());
    test::TChildProcess child([&](const test::TChildChannel&) {
        const TvxPartFolder part(dir / "Sunday");
        return AllowFewMoreHandles(0) ? 0 : kNoLimit;
    });
    const std::optional<int> code = child.WaitWithin(60s);
    if (code == kNoLimit) GTEST_SKIP() << "the handle limit cannot be set here";
    ASSERT_EQ(code, 0);
    ASSERT_EQ(test::ListingOf(dir.Path()).size(), 1u) << "the part folder was removed after all";
    EXPECT_EQ(SettleAbandonedRecords(), 1) << "its record went while it stayed";
    EXPECT_EQ(test::ListingOf(dir.Path()), std::vector<std::string>{});
}

} // namespace
} // namespace vx
