// A copy written through TvxPartFile shows under its target's name only when complete, whichever kind
// the file system allows; the hidden kind is recorded while in use and swept once its writer died, and
// nothing the program did not make is ever taken for a part.

#include "foundation/VX.FileClaim.h"
#include "foundation/VX.PartFile.h"
#include "foundation/VX.PartRecord.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

int RefuseUnnamed(const char*, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
}

// The part journal in a folder of the test's own.
class ScopedJournal {
  public:
    ScopedJournal() : FEnv("XDG_STATE_HOME", FState.Path()) {}
    std::vector<std::string> Records() const { return test::ListingOf(PartJournalFolder()); }

  private:
    test::TempDir FState;
    test::ScopedEnv FEnv;
};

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

    ScopedJournal FJournal;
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

// Two writers of one name: the second finds the name taken and may choose another.
TEST_P(PartFile, ANewFileTakesItsNameOnlyWhereNothingIs) {
    const std::string target = FDir.WriteFile("target", "older");
    {
        TvxPartFile part(target);
        part.Stream().WriteBuffer("new", 3);
        EXPECT_FALSE(part.TryCommitNew());
        EXPECT_EQ(test::ReadWholeFile(target), "older");
        ASSERT_TRUE(DeleteFile(target));
        EXPECT_TRUE(part.TryCommitNew());
    }
    EXPECT_EQ(test::ReadWholeFile(target), "new");
    EXPECT_TRUE(Others().empty());
    EXPECT_TRUE(FJournal.Records().empty());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PartFile, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WithUnnamedFiles" : "WithoutUnnamedFiles";
});

// What a dead writer left goes, and only that: a file named exactly as a part is named stays unless a
// record of the program's names it, and so does one put in a part's place after its writer died.
TEST(PartFileSweep, OnlyRecordedPartsOfDeadWritersGo) {
    const ScopedJournal journal;
    test::TempDir dir;
    const char* const lookalikes[] = {".Talk.654321.part", ".a.vsprofile.123456.part", ".x.111111.part"};
    for (const char* name : lookalikes)
        dir.WriteFile(name, "the user's");
    SetOpenUnnamedFunction(RefuseUnnamed);
    test::TKillableChild child([&](const auto& reached) {
        TvxPartFile part(dir / "a.vsprofile");
        part.Stream().WriteBuffer("half", 4);
        reached();
    });
    SetOpenUnnamedFunction(nullptr);
    ASSERT_TRUE(child.WaitForMoment(60s));
    ASSERT_EQ(test::ListingOf(dir.Path()).size(), 4u);
    // Alive, it keeps its part.
    EXPECT_EQ(SettleAbandonedRecords(), 0);
    EXPECT_EQ(test::ListingOf(dir.Path()).size(), 4u);
    child.Kill();
    EXPECT_EQ(SettleAbandonedRecords(), 1);
    EXPECT_TRUE(journal.Records().empty());
    std::vector<std::string> left = test::ListingOf(dir.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>(std::begin(lookalikes), std::end(lookalikes)));
    for (const char* name : lookalikes)
        EXPECT_EQ(test::ReadWholeFile(dir / name), "the user's") << name;
}

TEST(PartFileSweep, WhatTookAPartsPlaceAfterItsWriterDiedStays) {
    const ScopedJournal journal;
    test::TempDir dir;
    const std::string elsewhere = dir.WriteFile("elsewhere/file", "kept");
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        std::string partPath;
        SetOpenUnnamedFunction(RefuseUnnamed);
        {
            test::TKillableChild child([&](const auto& reached) {
                TvxPartFile part(dir / "a.vsprofile");
                reached();
            });
            SetOpenUnnamedFunction(nullptr);
            ASSERT_TRUE(child.WaitForMoment(60s));
            child.Kill();
        }
        for (const std::string& name : test::ListingOf(dir.Path()))
            if (TvxPartFile::IsPartNameOf("a.vsprofile", name)) partPath = dir / name;
        ASSERT_FALSE(partPath.empty());
        ASSERT_TRUE(DeleteFile(partPath));
        if (link)
            ASSERT_EQ(::symlink(elsewhere.c_str(), partPath.c_str()), 0);
        else
            dir.WriteFile(ExtractFileName(partPath), "the user's");
        EXPECT_EQ(SettleAbandonedRecords(), 1);
        EXPECT_TRUE(PathExists(partPath, false));
        EXPECT_EQ(test::ReadWholeFile(partPath), link ? "kept" : "the user's");
        DeleteFile(partPath);
    }
    EXPECT_EQ(test::ReadWholeFile(elsewhere), "kept");
}

// A maker killed at any step of making its part, also after the part got its name but before its
// identity was written, leaves nothing once the next run settled: the record names the part first.
TEST(PartFileSweep, AMakerKilledAtAnyStepOfMakingItsPartLeavesNothingOnceSettled) {
    const ScopedJournal journal;
    test::TempDir dir;
    struct Maker {
        const char* Name;
        std::function<void()> Make;
    };
    const Maker makers[] = {
        {"a part folder", [&] { TvxPartFolder part(dir / "Sunday"); }},
        {"a part file",
         [&] {
             SetOpenUnnamedFunction(RefuseUnnamed);
             TvxPartFile part(dir / "a.vsprofile");
         }},
    };
    for (const Maker& maker : makers)
        for (const TvxRecordStep step : {TvxRecordStep::NameRecorded, TvxRecordStep::IdentityDue}) {
            const bool made = step == TvxRecordStep::IdentityDue;
            SCOPED_TRACE(std::string(maker.Name) + (made ? ", killed once made" : ", killed once named"));
            {
                test::TKillableChild child([&](const auto& reached) {
                    SetRecordStepHook([&](TvxRecordStep now, const std::string&) {
                        if (now == step) reached();
                    });
                    maker.Make();
                });
                ASSERT_TRUE(child.WaitForMoment(60s));
                child.Kill();
            }
            EXPECT_EQ(test::ListingOf(dir.Path()).size(), made ? 1u : 0u);
            EXPECT_EQ(SettleAbandonedRecords(), 1);
            EXPECT_TRUE(test::ListingOf(dir.Path()).empty());
            EXPECT_TRUE(journal.Records().empty());
        }
}

TEST(PartFolder, ItTakesTheTargetsNameOnlyWhenCommittedAndNeverOverAnother) {
    const ScopedJournal journal;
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
        EXPECT_TRUE(journal.Records().empty());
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
        // Taken: another name, and back under a hidden one, which goes with it.
        EXPECT_FALSE(part.TryCommit(target));
        ASSERT_TRUE(part.TryCommit(dir / "Monday"));
        EXPECT_TRUE(DirectoryExists(dir / "Monday"));
        part.Uncommit();
        EXPECT_FALSE(PathExists(dir / "Monday", false));
        EXPECT_TRUE(DirectoryExists(part.Path()));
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

// A profile may carry read-only folders: its part goes whole, whether its maker gives up on it or a
// later run sweeps it after a kill; folders named as parts are named that no record names stay.
TEST(PartFolderSweep, APartGoesWholeEvenWithReadOnlyFoldersAndOnlyARecordedOne) {
    const ScopedJournal journal;
    test::TempDir dir;
    dir.WriteFile(".Sunday.123456.part/inside", "the user's");
    dir.WriteFile(".Talk.654321.part/inside", "the user's");
    // A link inside a part goes, never what it leads to.
    test::TempDir outside;
    const std::string kept = outside.WriteFile("kept", "kept");
    const auto fill = [&](const std::string& part) {
        ASSERT_EQ(::symlink(outside.Path().c_str(), (part + "/escape").c_str()), 0);
        dir.WriteFile(ExtractFileName(part) + "/Slides/locked/song.txt", "la");
        dir.WriteFile(ExtractFileName(part) + "/Slides/locked/deeper/more.txt", "la");
        ASSERT_EQ(::chmod((part + "/Slides/locked/deeper").c_str(), 0500), 0);
        ASSERT_EQ(::chmod((part + "/Slides/locked").c_str(), 0500), 0);
        ASSERT_EQ(::chmod((part + "/Slides").c_str(), 0), 0);
    };
    {
        TvxPartFolder part(dir / "Sunday");
        fill(part.Path());
    }
    EXPECT_EQ(test::ListingOf(dir.Path()).size(), 2u);
    test::TKillableChild child([&](const auto& reached) {
        TvxPartFolder part(dir / "Sunday");
        fill(part.Path());
        reached();
    });
    ASSERT_TRUE(child.WaitForMoment(60s));
    EXPECT_EQ(SettleAbandonedRecords(), 0);
    EXPECT_EQ(test::ListingOf(dir.Path()).size(), 3u);
    child.Kill();
    EXPECT_EQ(SettleAbandonedRecords(), 1);
    std::vector<std::string> left = test::ListingOf(dir.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Sunday.123456.part", ".Talk.654321.part"}));
    EXPECT_TRUE(journal.Records().empty());
    EXPECT_EQ(test::ReadWholeFile(kept), "kept");
}

// Permission bits bind every user but root: as root, the same sweep runs in a child as nobody, so that
// a read-only folder inside a part still stands in the way of an emptying that ignores it.
TEST(PartFolderSweep, AReadOnlyFolderInsideAPartIsNoObstacleForAnyUser) {
    test::TempDir dir;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
    }
    test::TChildProcess child([&](const test::TChildChannel&) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        const auto fill = [&](const std::string& part) {
            dir.WriteFile(ExtractFileName(part) + "/Slides/locked/song.txt", "la");
            return ::chmod((part + "/Slides/locked").c_str(), 0500) == 0 &&
                   ::chmod((part + "/Slides").c_str(), 0500) == 0;
        };
        {
            TvxPartFolder part(dir / "Sunday");
            if (!fill(part.Path())) return 11;
        }
        if (test::ListingOf(dir.Path()) != std::vector<std::string>{"state"}) return 12;
        {
            test::TKillableChild writer([&](const auto& reached) {
                TvxPartFolder part(dir / "Sunday");
                if (fill(part.Path())) reached();
            });
            if (!writer.WaitForMoment(60s)) return 13;
            writer.Kill();
        }
        if (SettleAbandonedRecords() != 1) return 14;
        return test::ListingOf(dir.Path()) == std::vector<std::string>{"state"} ? 0 : 15;
    });
    EXPECT_EQ(child.WaitWithin(120s), 0);
}

// A claim made after its file was removed (and another took its name) must not hold.
TEST(FileClaim, AClaimHoldsOnlyWhileThePathStillNamesTheFile) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("file", "first");
    const int first = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    TvxFileClaim claim;
    EXPECT_TRUE(claim.Claim(first, path));
    claim.Release();
    ASSERT_TRUE(DeleteFile(path));
    dir.WriteFile("file", "second");
    EXPECT_FALSE(claim.Claim(first, path));
    ::close(first);
}

} // namespace
} // namespace vx
