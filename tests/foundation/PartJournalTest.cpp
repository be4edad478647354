// The part journal is used only as a real folder of the user's, private to the user: a link in its
// place leads the program nowhere, what another user made there never locks the user out, and what is
// named as a record but is none goes, never what a link leads to. Its errors say that the journal is
// the cause, where it is and what to do.

#include "foundation/VX.PartJournal.h"
#include "foundation/VX.PartRecord.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

uid_t OwnerOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class PartJournal : public ::testing::Test {
  protected:
    std::string State() const { return FState.Path(); }
    std::string Journal() const { return FState / "vesperan-transfer/parts/"; }

    test::TempDir FState;
    test::ScopedEnv FEnv{"XDG_STATE_HOME", FState.Path()};
};

// With "parts" or the folder above it a link to a user's folder, nothing there is taken for a record:
// the program keeps its journal beside it.
TEST_F(PartJournal, ALinkInThePlaceOfTheJournalLeadsNowhere) {
    for (const bool linkAbove : {false, true}) {
        SCOPED_TRACE(linkAbove ? "vesperan-transfer a link" : "parts a link");
        test::TempDir users;
        users.WriteFile("parts/1.123456.record", "the user's");
        users.WriteFile("parts/notes.txt", "the user's");
        const std::string link = linkAbove ? State() + "vesperan-transfer" : Journal();
        if (!linkAbove) ForceDirectories(State() + "vesperan-transfer");
        const std::string to = linkAbove ? users.Path() : users / "parts";
        ASSERT_EQ(::symlink(to.c_str(), ExcludeTrailingPathDelimiter(link).c_str()), 0);

        EXPECT_EQ(SettleAbandonedRecords(), 0);
        {
            const TvxPartRecord record;
            EXPECT_EQ(test::ListingOf(PartJournalFolder()).size(), 1u);
            EXPECT_EQ(SettleAbandonedRecords(), 0);
        }
        EXPECT_EQ(SettleAbandonedRecords(), 0);
        EXPECT_EQ(test::ReadWholeFile(users / "parts/1.123456.record"), "the user's");
        EXPECT_EQ(test::ReadWholeFile(users / "parts/notes.txt"), "the user's");
        EXPECT_EQ(test::ListingOf(users / "parts").size(), 2u);
        DeleteDirectoryTree(State());
        ForceDirectories(State());
    }
}

// A journal folder others may write to (a umask of 0, a chmod) is made the user's alone before use.
TEST_F(PartJournal, AJournalOpenToOthersIsMadePrivateBeforeUse) {
    ForceDirectories(Journal());
    ASSERT_EQ(::chmod(Journal().c_str(), 0777), 0);
    ASSERT_EQ(::chmod((State() + "vesperan-transfer").c_str(), 0777), 0);
    const TvxPartRecord record;
    EXPECT_EQ(ModeOf(ExcludeTrailingPathDelimiter(Journal())), 0700u);
    EXPECT_EQ(ModeOf(State() + "vesperan-transfer") & 022, 0u);
    EXPECT_EQ(test::ListingOf(Journal()).size(), 1u);
}

// What is named as a record but is none goes with the next settling: a link (never what it leads to),
// a folder, a file too large for a record, a pipe.
TEST_F(PartJournal, EntriesNamedAsRecordsThatAreNoRecordsGo) {
    test::TempDir outside;
    const std::string file = outside.WriteFile("file", "kept");
    const std::string folder = outside.WriteFile("folder/inside", "kept");
    ForceDirectories(Journal());
    ASSERT_EQ(::symlink(file.c_str(), (Journal() + "1.100000.record").c_str()), 0);
    ASSERT_EQ(::symlink(outside.Path().c_str(), (Journal() + "1.200000.record").c_str()), 0);
    FState.WriteFile("vesperan-transfer/parts/1.300000.record/inside", "junk");
    ASSERT_EQ(::symlink(outside.Path().c_str(), (Journal() + "1.300000.record/escape").c_str()), 0);
    FState.WriteFile("vesperan-transfer/parts/1.400000.record", std::string((1 << 20) + 1, 'x'));
    ASSERT_EQ(::mkfifo((Journal() + "1.500000.record").c_str(), 0600), 0);
    FState.WriteFile("vesperan-transfer/parts/notes.txt", "not named as a record");

    EXPECT_EQ(SettleAbandonedRecords(), 5);
    EXPECT_EQ(test::ListingOf(Journal()), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(test::ReadWholeFile(file), "kept");
    EXPECT_EQ(test::ReadWholeFile(folder), "kept");
}

// A record an older version wrote (no handles) is settled by what it recorded: the folder whose birth
// time it names goes, a file born at another moment stays.
TEST_F(PartJournal, ARecordOfAnOlderVersionIsSettledByWhatItRecorded) {
    test::TempDir dir;
    const std::string folder = ExcludeTrailingPathDelimiter(dir.MakeDir("VSProfileImport_20260102030405"));
    dir.WriteFile("VSProfileImport_20260102030405/inside.txt", "ours");
    const std::string file = dir.WriteFile("VSProfileExport_20260102030405.vsprofile", "the user's");
    const TvxPartIdentity folderIdentity = IdentityOfPath(folder);
    if (folderIdentity.BirthSeconds == 0) GTEST_SKIP() << "the file system keeps no birth times";
    TvxPartIdentity fileIdentity = IdentityOfPath(file);
    fileIdentity.BirthSeconds -= 1;
    std::string record;
    for (const auto& [role, path, identity] :
         {std::tuple(kRecordedFolder, folder, folderIdentity), std::tuple(kRecordedFile, file, fileIdentity)})
        for (const std::string& field :
             {std::string(role), path, std::to_string(identity.Device), std::to_string(identity.Inode),
              std::to_string(identity.BirthSeconds), std::to_string(identity.BirthNanoseconds),
              std::to_string(identity.Type)})
            record += field + '\0';
    FState.WriteFile("vesperan-transfer/parts/1.123456.record", record);
    ASSERT_EQ(::chmod(Journal().c_str(), 0700), 0);

    EXPECT_EQ(SettleAbandonedRecords(), 1);
    EXPECT_FALSE(PathExists(folder, false));
    EXPECT_EQ(test::ReadWholeFile(file), "the user's");
    EXPECT_TRUE(test::ListingOf(Journal()).empty());
}

// The user's own part of a test, run in a child as nobody (as root) or as the user.
int AsNobody(const std::function<int()>& body) {
    test::TChildProcess child([&](const test::TChildChannel&) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 90;
        return body();
    });
    const std::optional<int> code = child.WaitWithin(120s);
    return code ? *code : -2;
}

// The message of the journal's failure, or "" when a record could be made.
std::string FailureOfARecord() {
    try {
        const TvxPartRecord record;
        return "";
    } catch (const EFCreateError& e) {
        return e.Message();
    }
}

class PartJournalOfTwoUsers : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "playing two users needs root";
        ASSERT_EQ(::chown(FHome.Path().c_str(), kNobody, kNobody), 0);
    }

    std::string Home() const { return FHome.Path(); }

    test::TempDir FHome;
    test::ScopedEnv FHomeEnv{"HOME", FHome.Path()};
    test::ScopedEnv FStateEnv{"XDG_STATE_HOME", ""};
};

// Root running with the user's HOME (sudo -E) makes the folders it needs there owned by the user, who
// then uses them as ever.
TEST_F(PartJournalOfTwoUsers, RootWithTheUsersHomeLeavesTheJournalToTheUser) {
    { const TvxPartRecord record; }
    for (const char* folder :
         {".local", ".local/state", ".local/state/vesperan-transfer", ".local/state/vesperan-transfer/parts"})
        EXPECT_EQ(OwnerOf(Home() + folder), kNobody) << folder;
    EXPECT_EQ(AsNobody([] {
                  const std::string failure = FailureOfARecord();
                  std::fputs(failure.c_str(), stderr);
                  return failure.empty() && SettleAbandonedRecords() == 0 ? 0 : 1;
              }),
              0);
}

// A journal that root made owned by itself (as an older version did) does not lock the user out: the
// user's own goes beside it.
TEST_F(PartJournalOfTwoUsers, AJournalAnotherUserMadeDoesNotLockTheUserOut) {
    const std::string state = FHome.MakeDir(".local/state");
    ASSERT_EQ(::chown((Home() + ".local").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(state.c_str(), kNobody, kNobody), 0);
    FHome.MakeDir(".local/state/vesperan-transfer/parts");
    ASSERT_EQ(::chmod((state + "vesperan-transfer/parts").c_str(), 0700), 0);
    EXPECT_EQ(AsNobody([&] {
                  const std::string failure = FailureOfARecord();
                  std::fputs(failure.c_str(), stderr);
                  if (!failure.empty()) return 1;
                  const TvxPartRecord record;
                  if (PartJournalFolder() != state + "vesperan-transfer.65534/parts/") return 2;
                  return test::ListingOf(PartJournalFolder()).size() == 1 ? 0 : 3;
              }),
              0);
    EXPECT_EQ(test::ListingOf(state + "vesperan-transfer/parts").size(), 0u);
}

// Where the user can make no journal at all, the message says that the journal is the cause, where it
// is and what to do; for a HOME the user may not write to, the cause is the permission.
TEST_F(PartJournalOfTwoUsers, WhereNoJournalCanBeMadeTheMessageSaysWhyWhereAndWhatToDo) {
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
        const char* Path;
        const char* Cause;
    };
    const Case cases[] = {
        {"a read-only home", [&] { ASSERT_EQ(::chmod(Home().c_str(), 0555), 0); }, ".local",
         "Permission denied. Make that folder writable for you"},
        {"the state folder and the journal made by root",
         [&] {
             FHome.MakeDir(".local/state/vesperan-transfer/parts");
             ASSERT_EQ(::chown((Home() + ".local").c_str(), kNobody, kNobody), 0);
         },
         ".local/state/vesperan-transfer", "it belongs to another user (user id 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Prepare();
        const std::string path = Home() + c.Path;
        EXPECT_EQ(AsNobody([&] {
                      const std::string failure = FailureOfARecord();
                      std::fputs((failure + "\n").c_str(), stderr);
                      return Contains(failure, "transfer journal") && Contains(failure, "\"" + path + "\"") &&
                                     Contains(failure, c.Cause)
                                 ? 0
                                 : 1;
                  }),
                  0);
        ::chmod(Home().c_str(), 0755);
        DeleteDirectoryTree(Home() + ".local");
    }
}

} // namespace
} // namespace vx
