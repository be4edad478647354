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
#include <thread>

namespace vx {
namespace {

using namespace std::chrono_literals;

class ProfileArchiverEndSignal : public test::TransferFixture {
  protected:
    // The transfer in a child whose end signals set its cancel flag. At the first progress text that
    // starts with moment the child reports, and waits there until the signal has come; it exits with 0
    // when the transfer then ended cancelled.
    std::unique_ptr<test::TChildProcess> SignalledAt(bool import, const std::string& moment) {
        if (import) UseTarget();
        return std::make_unique<test::TChildProcess>([=, this](const test::TChildChannel& channel) {
            std::atomic<bool> cancel{false};
            TvxEndSignals signals([&](int) { cancel = true; });
            bool reached = false;
            const TvxArchiveProgress progress = [&](void*, const std::string& text, int32_t) {
                if (reached || !text.starts_with(moment)) return;
                reached = true;
                channel.Report('r');
                const auto end = std::chrono::steady_clock::now() + 60s;
                while (!cancel && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(1ms);
            };
            if (import)
                TvxProfileArchiver::ExtractArchive(ArchivePath(), {0, 1, 2}, 3, progress, &cancel);
            else
                TvxProfileArchiver::CreateArchive(ArchivePath(), SourceProfiles(), true, progress, &cancel);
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

} // namespace
} // namespace vx
