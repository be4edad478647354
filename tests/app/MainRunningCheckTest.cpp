// The running check against a real holder of Vesperan's names: another process that has created them.

#include "tests/app/MainTestSupport.h"

#include "foundation/VX.Mutex.Posix.h"
#include "foundation/VX.Mutex.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vx::test {
namespace {

using ::testing::ElementsAre;

// A child process that creates the named mutex, says so and keeps it until it is killed.
class MutexHolder {
  public:
    explicit MutexHolder(const std::string& name)
        : FChild([name](const TChildChannel& channel) {
              const std::shared_ptr<IvxMutex> mutex = TvxMutex::Create(name);
              channel.Report(mutex ? 'y' : 'n');
              channel.Await();
              return 0;
          }),
          FHolds(FChild.Receive() == 'y') {}

    bool Holds() const { return FHolds; }
    // Kills and reaps the child, so that it no longer counts as a live holder.
    void Kill() { FChild.Kill(); }

  private:
    TChildProcess FChild;
    bool FHolds;
};

bool ListsProcess(const std::string& blockFile, pid_t pid) {
    const std::string bytes = ReadWholeFile(blockFile);
    if (bytes.size() != SharedMutexBlockSize) return false;
    int32_t slots[SharedMutexProcessSlots];
    std::memcpy(slots, bytes.data() + offsetof(TvxSharedMutex, PID_List), sizeof(slots));
    return std::find(std::begin(slots), std::end(slots), pid) != std::end(slots);
}

// A child process that runs the running check over and over until it is killed.
class CheckingProcess {
  public:
    CheckingProcess()
        : FChild([](const TChildChannel&) -> int {
              for (;;)
                  IsVesperanRunning();
          }) {}

    // Watches the block file for the time given and stops the checker at a moment when the block
    // lists it; false when that moment never came.
    bool StopWhileListedIn(const std::string& blockFile, std::chrono::milliseconds watch) {
        const pid_t pid = FChild.Pid();
        const auto end = std::chrono::steady_clock::now() + watch;
        while (std::chrono::steady_clock::now() < end) {
            if (!ListsProcess(blockFile, pid)) continue;
            kill(pid, SIGSTOP);
            int status = 0;
            waitpid(pid, &status, WUNTRACED);
            if (ListsProcess(blockFile, pid)) return true;
            kill(pid, SIGCONT);
        }
        return false;
    }

  private:
    TChildProcess FChild;
};

void ExpectEveryProcessSlotTakenIsSeen(const char* name) {
    std::vector<std::unique_ptr<MutexHolder>> holders;
    while (holders.size() < SharedMutexProcessSlots) {
        holders.push_back(std::make_unique<MutexHolder>(name));
        ASSERT_TRUE(holders.back()->Holds());
    }
    EXPECT_TRUE(IsVesperanRunning()) << "a name whose every process slot is taken";
}

// While another process checks over and over, Vesperan holds the name and lets go again; the
// checker must never be in the block, where Vesperan and other checkers would count it as a holder
// and where, as its last holder, it could leave a starting Vesperan in a removed block.
void ExpectTheCheckerNeverJoinsTheBlock(const char* name) {
    const std::string file = SharedMutexFileName(name);
    constexpr std::chrono::milliseconds watch(200);
    CheckingProcess checker;
    bool listed = false;
    for (int round = 0; round < 2 && !listed; ++round) {
        MutexHolder vesperan(name);
        ASSERT_TRUE(vesperan.Holds());
        listed = checker.StopWhileListedIn(file, watch);
        EXPECT_TRUE(IsVesperanRunning()) << "Vesperan, started while the checker ran, is not seen";
        vesperan.Kill();
        if (!listed) listed = checker.StopWhileListedIn(file, watch);
    }
    EXPECT_FALSE(listed) << "the checker registered in the block";
    EXPECT_FALSE(IsVesperanRunning()) << "another checker took the checker for Vesperan";
    const std::shared_ptr<IvxMutex> vesperan = TvxMutex::Create(name);
    ASSERT_TRUE(vesperan);
    EXPECT_FALSE(vesperan->GetAlreadyExisted()) << "Vesperan took the checker for another Vesperan";
}

// One test: tests run in parallel processes, and a holder of the name would make another test's
// "not running" wrong.
TEST_F(MainCommandsTest, EitherNameHeldByAnotherProcessMeansVesperanRunsAndStopsTheCommands) {
    TMainCommands commands(FWindow);
    FWindow.ExportPathText = ArchivePath();
    FWindow.ImportPathText = ArchivePath();
    for (const char* name : {"VesperanAppMutex", "VesperanAppMutex8"}) {
        SCOPED_TRACE(name);
        FWindow.Log.clear();
        EXPECT_FALSE(IsVesperanRunning());
        MutexHolder holder(name);
        ASSERT_TRUE(holder.Holds());
        EXPECT_TRUE(IsVesperanRunning());
        EXPECT_TRUE(IsVesperanRunning()) << "the check itself keeps nothing open";

        commands.Button_DoExportClick();
        commands.Button_DoImportClick();
        EXPECT_THAT(FWindow.Log,
                    ElementsAre("Warning:Vesperan is currently running.\n\nPlease close Vesperan before "
                                "exporting profiles.",
                                "Warning:Vesperan is currently running.\n\nPlease close Vesperan before "
                                "importing profiles."));

        holder.Kill();
        EXPECT_FALSE(IsVesperanRunning());
        FWindow.Log.clear();
        commands.Button_DoExportClick();
        EXPECT_THAT(FWindow.Log, ElementsAre("ShowResult:No profiles selected for export."));

        ExpectEveryProcessSlotTakenIsSeen(name);
        ExpectTheCheckerNeverJoinsTheBlock(name);
        EXPECT_FALSE(IsVesperanRunning());
    }
}

} // namespace
} // namespace vx::test
