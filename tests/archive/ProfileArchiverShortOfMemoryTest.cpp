// An export that runs short of memory or threads (a low address-space limit: each thread wants its
// stack) fails with its cause in words, as any other failure does, and leaves no temporary archive.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.ProfileArchiver.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace vx {
namespace {

using testing::ContainsRegex;

// In the child: the message goes to a file, with nothing but system calls.
void WriteMessage(const std::string& path, const char* message) {
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (handle < 0) return;
    [[maybe_unused]] const auto written = ::write(handle, message, std::strlen(message));
    ::close(handle);
}

class ProfileArchiverShortOfMemory : public test::TransferFixture {};

TEST_F(ProfileArchiverShortOfMemory, AnExportFailsWithItsCauseAndLeavesNoTemporaryArchive) {
    if (!test::kAddressSpaceCanBeLimited) GTEST_SKIP() << "the sanitizers need more address space";
    ForceDirectories(ExtractFilePath(ArchivePath()));
    const TvxProfileList profiles = SourceProfiles();
    const std::string messageFile = FRoot / "message.txt";
    const std::string archive = ArchivePath();
    int failures = 0;
    // From nothing to grow by up to what a deflate thread for every processor of a large machine needs.
    for (size_t extra = 0; extra <= size_t{320} << 20; extra += size_t{8} << 20) {
        SCOPED_TRACE(std::to_string(extra >> 20) + " MiB to grow by");
        const std::optional<int> end = test::RunWithAddressSpaceGrowth(extra, [&] {
            // Without a thread the export may still run in what the heap holds free.
            if (extra == 0) test::UseUpMemory(512 << 10);
            try {
                TvxProfileArchiver::CreateArchive(archive, profiles, true, {}, nullptr);
                return 0;
            } catch (const std::exception& error) {
                WriteMessage(messageFile, error.what());
                return 1;
            }
        });
        ASSERT_TRUE(end.has_value()) << "the export hung";
        ASSERT_TRUE(*end == 0 || *end == 1) << "the export ended with " << *end;
        EXPECT_TRUE(TempIsEmpty());
        if (*end == 1) {
            ++failures;
            // Ours ("Out of memory", "Cannot start a thread: ..."), zlib's or the system's, never the
            // name of an exception class.
            EXPECT_THAT(test::ReadWholeFile(messageFile), ContainsRegex("memory|thread"));
            EXPECT_FALSE(PathExists(ArchivePath(), false));
        } else {
            EXPECT_EQ(TvxProfileArchiver::ReadArchiveManifest(ArchivePath())->Profiles().size(), 5u);
            DeleteFile(ArchivePath());
        }
    }
    EXPECT_GT(failures, 0);
}

} // namespace
} // namespace vx
