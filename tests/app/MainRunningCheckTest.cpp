// The running check against a real holder of Vesperan's names: another process that has created them.

#include "tests/app/MainTestSupport.h"

#include "foundation/VX.Mutex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {
namespace {

using ::testing::ElementsAre;

// A forked process that creates the named mutex, says so and keeps it until it is killed. The test
// process has no other threads at this point; the child still uses only the mutex code and system
// calls, and ends with _exit.
class MutexHolder {
  public:
    explicit MutexHolder(const std::string& name) {
        int ready[2];
        if (pipe(ready) != 0) return;
        FPid = fork();
        if (FPid == 0) {
            close(ready[0]);
            const std::shared_ptr<IvxMutex> mutex = TvxMutex::Create(name);
            const char signal = mutex ? 'y' : 'n';
            [[maybe_unused]] const ssize_t written = write(ready[1], &signal, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char signal = 0;
        if (FPid > 0 && poll(&wait, 1, 10000) == 1 && read(ready[0], &signal, 1) == 1) FHolds = signal == 'y';
        close(ready[0]);
    }
    ~MutexHolder() { Kill(); }
    MutexHolder(const MutexHolder&) = delete;
    MutexHolder& operator=(const MutexHolder&) = delete;

    bool Holds() const { return FHolds; }
    // Kills and reaps the child, so that it no longer counts as a live holder.
    void Kill() {
        if (FPid <= 0) return;
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = 0;
    }

  private:
    pid_t FPid = -1;
    bool FHolds = false;
};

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
    }
}

} // namespace
} // namespace vx::test
