// A request to end (SIGTERM at log-out, SIGHUP, Ctrl+C) that comes in the middle of a transfer cancels
// it as the Cancel button does: the process ends soon after, and nothing of its temporaries stays. The
// transfer runs in a child process that waits for the signal the programs wait for.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.ProfileArchiver.h"
#include "foundation/VX.EndSignals.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

class ProfileArchiverEndSignal : public test::TransferFixture {
  protected:
    // The transfer in a child whose end signals set its cancel flag. At the first progress text that
    // starts with moment the child reports, and waits there until the signal has come; it exits with 0
    // when the transfer then ended cancelled, with 2 when its progress went on by more than
    // percentAfter after the signal.
    std::unique_ptr<test::TChildProcess> SignalledAt(bool import, const std::string& moment,
                                                     int32_t percentAfter = 100) {
        if (import) UseTarget();
        return std::make_unique<test::TChildProcess>([=, this](const test::TChildChannel& channel) {
            std::atomic<bool> cancel{false};
            TvxEndSignals signals([&](int) { cancel = true; });
            bool reached = false;
            int32_t reachedPercent = 0;
            int32_t lastPercent = 0;
            const TvxArchiveProgress progress = [&](void*, const std::string& text, int32_t percent) {
                lastPercent = std::max(lastPercent, percent);
                if (reached || !text.starts_with(moment)) return;
                reached = true;
                reachedPercent = percent;
                channel.Report('r');
                const auto end = std::chrono::steady_clock::now() + 60s;
                while (!cancel && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(1ms);
            };
            if (import)
                TvxProfileArchiver::ExtractArchive(ArchivePath(), {0, 1, 2}, 3, progress, &cancel);
            else
                TvxProfileArchiver::CreateArchive(ArchivePath(), SourceProfiles(), true, progress, &cancel);
            if (reached && lastPercent > reachedPercent + percentAfter) return 2;
            return reached && cancel ? 0 : 1;
        });
    }

    static std::vector<std::string> HiddenIn(const std::string& folder) {
        std::vector<std::string> hidden;
        for (const std::string& name : test::ListingOf(folder))
            if (name.starts_with(".")) hidden.push_back(name);
        return hidden;
    }
};

TEST_F(ProfileArchiverEndSignal, ASignalCancelsTheTransferAndItsTemporariesGo) {
    Export(true);
    const struct {
        const char* Moment;
        bool Import;
        int Signal;
    } cases[] = {
        {"Extracting: ", true, SIGTERM},
        {"Importing: ", true, SIGHUP},
        {"Copying ", false, SIGTERM},
        {"Adding: ", false, SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Moment) + " " + strsignal(c.Signal));
        auto child = SignalledAt(c.Import, c.Moment);
        ASSERT_EQ(child->Receive(120s), 'r') << "the transfer never reached the moment";
        ASSERT_EQ(::kill(child->Pid(), c.Signal), 0);
        EXPECT_EQ(child->WaitWithin(60s), 0) << "the transfer did not end cancelled";
        EXPECT_EQ(test::ListingOf(FTemp), std::vector<std::string>{});
        EXPECT_EQ(HiddenIn(TargetDataRoot()), std::vector<std::string>{});
        EXPECT_EQ(HiddenIn(TargetProfilesFolder(3)), std::vector<std::string>{});
        EXPECT_EQ(HiddenIn(ExtractFilePath(ArchivePath())), std::vector<std::string>{});
        // What a cancelled import had installed stays, each profile whole.
        EXPECT_EQ(DataFolders().size(), SettingsFiles().size());
    }
}

// A signal inside one large entry ends the transfer part-way through it, in either direction: an
// import extracting a deflated entry, an export storing a media file. The files are sparse, so they
// cost little disk; a percent of progress stands for several MiB of the entry.
TEST_F(ProfileArchiverEndSignal, ASignalInsideOneLargeEntryEndsTheTransferPartWayThroughIt) {
    constexpr off_t kLarge = off_t{768} << 20;
    const auto sparse = [&](const std::string& path) {
        ForceDirectories(ExtractFilePath(path));
        const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(::ftruncate(handle, kLarge), 0);
        ::close(handle);
    };
    sparse(SourceDataFolder("Sunday") + "Slides/large.bin");
    Export(true);
    sparse(SourceDataFolder("Sunday") + "Resources/Videos/large.mp4");
    const struct {
        const char* Moment;
        bool Import;
    } cases[] = {
        {"Extracting: large.bin", true},
        {"Adding: large.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Moment);
        auto child = SignalledAt(c.Import, c.Moment, 2);
        ASSERT_EQ(child->Receive(120s), 'r') << "the transfer never reached the entry";
        ASSERT_EQ(::kill(child->Pid(), SIGTERM), 0);
        EXPECT_EQ(child->WaitWithin(120s), 0) << "the transfer did not end cancelled inside the entry";
        EXPECT_EQ(test::ListingOf(FTemp), std::vector<std::string>{});
        EXPECT_EQ(HiddenIn(TargetDataRoot()), std::vector<std::string>{});
        EXPECT_EQ(HiddenIn(ExtractFilePath(ArchivePath())), std::vector<std::string>{});
    }
}

} // namespace
} // namespace vx
