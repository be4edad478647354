// A copy written through TvxPartFile shows under its target's name only when complete, whichever kind
// the file system allows; the hidden kind is claimed while in use and swept once its writer died.

#include "foundation/VX.FileClaim.h"
#include "foundation/VX.PartFile.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

int RefuseUnnamed(const char*, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
}

class PartFile : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!GetParam()) SetOpenUnnamedFunction(RefuseUnnamed);
    }
    void TearDown() override { SetOpenUnnamedFunction(nullptr); }
    bool UnnamedFiles() const { return GetParam(); }

    // The folder's names other than target's.
    std::vector<std::string> Others() const {
        std::vector<std::string> others;
        for (const std::string& name : test::ListingOf(FDir.Path()))
            if (name != "target") others.push_back(name);
        return others;
    }

    test::TempDir FDir;
};

TEST_P(PartFile, TheTargetChangesOnlyWhenCommitted) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an older file" : "new");
        const std::string target = FDir / "target";
        if (existed) FDir.WriteFile("target", "older");
        for (const bool commit : {false, true}) {
            {
                TvxPartFile part(target);
                EXPECT_EQ(part.Unnamed(), UnnamedFiles());
                part.Stream().WriteBuffer("new content", 11);
                // While it is written: the target as it was, and at most one hidden part beside it.
                EXPECT_EQ(FileExists(target), existed);
                const std::vector<std::string> others = Others();
                if (UnnamedFiles()) {
                    EXPECT_TRUE(others.empty()) << others.front();
                } else {
                    ASSERT_EQ(others.size(), 1u);
                    EXPECT_TRUE(TvxPartFile::IsPartNameOf("target", others.front())) << others.front();
                }
                if (commit) part.Commit();
            }
            EXPECT_TRUE(Others().empty());
            if (commit)
                EXPECT_EQ(test::ReadWholeFile(target), "new content");
            else if (existed)
                EXPECT_EQ(test::ReadWholeFile(target), "older");
            else
                EXPECT_FALSE(PathExists(target, false));
        }
        DeleteFile(target);
    }
}

TEST_P(PartFile, AFailureIsReportedByTheTargetsNameAndLeavesNothing) {
    // A folder in the target's place cannot be replaced.
    FDir.WriteFile("target/inside", "kept");
    {
        TvxPartFile part(FDir / "target");
        try {
            part.Commit();
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file \"" + FDir / "target" + "\". Is a directory");
        }
    }
    EXPECT_TRUE(Others().empty());
    EXPECT_EQ(test::ReadWholeFile(FDir / "target/inside"), "kept");
    try {
        TvxPartFile part(FDir / "missing/target");
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create file \"" + FDir / "missing/target" + "\". No such file or directory");
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PartFile, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WithUnnamedFiles" : "WithoutUnnamedFiles";
});

TEST(PartFileSweep, OnlyTheTargetsOwnPartsThatNoLiveProcessClaimsGo) {
    test::TempDir dir;
    const std::pair<const char*, bool> names[] = {
        {".a.vsprofile.123456.part", true},   {".a.vsprofile.12345.part", false},
        {".a.vsprofile.1234567.part", false}, {".a.vsprofile.12345x.part", false},
        {"a.vsprofile.123456.part", false},   {".b.vsprofile.123456.part", false},
        {".a.vsprofile.123456.part2", false},
    };
    for (const auto& [name, removed] : names) {
        SCOPED_TRACE(name);
        dir.WriteFile(name, "x");
        EXPECT_EQ(TvxPartFile::RemoveStaleParts(dir / "a.vsprofile"), removed ? 1 : 0);
        EXPECT_EQ(FileExists(dir / name), !removed);
        DeleteFile(dir / name);
    }
    // A part that a live process writes stays; once it is killed, the part goes.
    SetOpenUnnamedFunction(RefuseUnnamed);
    test::TKillableChild child([&](const auto& reached) {
        TvxPartFile part(dir / "a.vsprofile");
        reached();
    });
    SetOpenUnnamedFunction(nullptr);
    ASSERT_TRUE(child.WaitForMoment(60s));
    EXPECT_EQ(TvxPartFile::RemoveStaleParts(dir / "a.vsprofile"), 0);
    EXPECT_EQ(test::ListingOf(dir.Path()).size(), 1u);
    child.Kill();
    EXPECT_EQ(TvxPartFile::RemoveStaleParts(dir / "a.vsprofile"), 1);
    EXPECT_TRUE(test::ListingOf(dir.Path()).empty());
}

TEST(PartFolder, ItTakesTheTargetsNameOnlyWhenCommittedAndNeverOverAnother) {
    test::TempDir dir;
    const std::string target = dir / "Sunday";
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "not committed");
        {
            TvxPartFolder part(target);
            dir.WriteFile(ExtractFileName(part.Path()) + "/Slides/song.txt", "la");
            const std::vector<std::string> listing = test::ListingOf(dir.Path());
            ASSERT_EQ(listing.size(), 1u);
            EXPECT_TRUE(TvxPartFile::IsPartNameOf("Sunday", listing.front())) << listing.front();
            if (commit) part.Commit();
        }
        EXPECT_EQ(test::ListingOf(dir.Path()),
                  commit ? std::vector<std::string>{"Sunday"} : std::vector<std::string>{});
    }
    EXPECT_EQ(test::ReadWholeFile(target + "/Slides/song.txt"), "la");
    {
        TvxPartFolder part(target);
        try {
            part.Commit();
            ADD_FAILURE() << "no exception";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), "Cannot create folder \"" + target + "\". File exists");
        }
    }
    EXPECT_EQ(test::ListingOf(dir.Path()), std::vector<std::string>{"Sunday"});
    EXPECT_EQ(test::ReadWholeFile(target + "/Slides/song.txt"), "la");
    try {
        TvxPartFolder part(dir / "missing/Sunday");
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create folder \"" + dir / "missing/Sunday" + "\". No such file or directory");
    }
}

// The sweeps of a whole folder take the parts of any target, each only of its own kind.
TEST(PartFolderSweep, PartsOfAnyTargetThatNoLiveProcessClaimsGo) {
    test::TempDir dir;
    struct Entry {
        const char* Name;
        bool Folder;
        bool Removed;
    };
    const Entry entries[] = {
        {".Sunday.123456.part", true, true},
        {".Sunday.123456.part", false, true},
        {".Sun.day_1.654321.part", true, true},
        {"..123456.part", true, false},
        {".Sunday.12345.part", true, false},
        {"Sunday.123456.part", true, false},
        {".Sunday.123456.part.old", true, false},
        {".Sunday.1234567.part", false, false},
        {"Sunday", true, false},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(std::string(entry.Name) + (entry.Folder ? " (folder)" : " (file)"));
        dir.WriteFile(std::string(entry.Name) + (entry.Folder ? "/inside" : ""), "x");
        EXPECT_EQ(entry.Folder ? TvxPartFile::RemoveStalePartsIn(dir.Path())
                               : TvxPartFolder::RemoveStaleParts(dir.Path()),
                  0);
        EXPECT_EQ(entry.Folder ? TvxPartFolder::RemoveStaleParts(dir.Path())
                               : TvxPartFile::RemoveStalePartsIn(dir.Path()),
                  entry.Removed ? 1 : 0);
        EXPECT_EQ(PathExists(dir / entry.Name, false), !entry.Removed);
        DeleteDirectoryTree(dir / entry.Name);
        DeleteFile(dir / entry.Name);
    }
    // A part folder that a live process fills stays; once it is killed, the part goes.
    test::TKillableChild child([&](const auto& reached) {
        TvxPartFolder part(dir / "Sunday");
        reached();
    });
    ASSERT_TRUE(child.WaitForMoment(60s));
    EXPECT_EQ(TvxPartFolder::RemoveStaleParts(dir.Path()), 0);
    EXPECT_EQ(test::ListingOf(dir.Path()).size(), 1u);
    child.Kill();
    EXPECT_EQ(TvxPartFolder::RemoveStaleParts(dir.Path()), 1);
    EXPECT_TRUE(test::ListingOf(dir.Path()).empty());
}

// A claim made after the sweep removed the file (and another took its name) must not hold.
TEST(FileClaim, AClaimHoldsOnlyWhileThePathStillNamesTheFile) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("file", "first");
    const int first = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    TvxFileClaim claim;
    EXPECT_TRUE(claim.Claim(first, path));
    const auto ours = [](const std::string& name, bool) { return name == "file"; };
    EXPECT_EQ(RemoveUnclaimed(dir.Path(), ours), 0);
    claim.Release();
    ::close(first);

    const int removed = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(removed, 0);
    EXPECT_EQ(RemoveUnclaimed(dir.Path(), ours), 1);
    dir.WriteFile("file", "second");
    EXPECT_FALSE(claim.Claim(removed, path));
    ::close(removed);
    EXPECT_EQ(RemoveUnclaimed(dir.Path(), ours), 1);
}

} // namespace
} // namespace vx
