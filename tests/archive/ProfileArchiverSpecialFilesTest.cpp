// Pipes, sockets and dangling links in a profile's data folder: the transfer passes them over instead
// of waiting on them for ever or stopping; a link to a regular file is still followed, a link to a
// folder never.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vx {
namespace {

using test::ProgressLog;

std::set<std::string> EntryNames(const std::string& archive) {
    TZipFile zip;
    zip.Open(archive, zmRead);
    std::set<std::string> names;
    for (int i = 0; i < zip.FileCount(); ++i)
        names.insert(zip.GetFileName(i));
    zip.Close();
    return names;
}

class ProfileArchiverSpecialFiles : public test::TransferFixture {
  protected:
    ProfileArchiverSpecialFiles() {
        const std::string data = SourceDataFolder("Sunday");
        EXPECT_EQ(::mkfifo((data + "Slides/pipe").c_str(), 0600), 0);
        EXPECT_EQ(::symlink((FRoot / "gone").c_str(), (data + "dangling").c_str()), 0);
        EXPECT_EQ(::symlink((data + "Audio/hymn.mp3").c_str(), (data + "hymn-link").c_str()), 0);
        // A link back up would lead a walk that entered it in circles.
        EXPECT_EQ(::symlink(data.c_str(), (data + "Slides/up").c_str()), 0);
        FSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Relative, so that the long temporary path fits the address.
        const std::string cwd = GetCurrentDirectory();
        EXPECT_EQ(::chdir((data + "Slides").c_str()), 0);
        std::string("socket").copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::chdir(cwd.c_str()), 0);
    }
    ~ProfileArchiverSpecialFiles() override { ::close(FSocket); }

    static std::string GetCurrentDirectory() {
        char buffer[4096];
        return ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    }

    int FSocket = -1;
};

TEST_F(ProfileArchiverSpecialFiles, ExportAndImportPassThemOverAndFollowLinksToFiles) {
    const test::TChildEnd end = test::RunInChildWithin(std::chrono::seconds(60), [&] {
        ProgressLog log;
        Export(true, &log);
        const std::set<std::string> names = EntryNames(ArchivePath());
        const std::string prefix = "profiles/Sunday/Sunday Data/";
        const bool skipped = !names.count(prefix + "Slides/pipe") && !names.count(prefix + "Slides/socket") &&
                             !names.count(prefix + "dangling");
        const bool followed = names.count(prefix + "hymn-link") == 1;
        for (const std::string& name : names)
            if (name.starts_with(prefix + "Slides/up")) return false;
        if (!skipped || !followed || !log.Saw("Export complete")) return false;
        Import({0});
        return test::ReadWholeFile(TargetDataRoot() + "Sunday/hymn-link") == test::kHymn &&
               test::ReadWholeFile(TargetDataRoot() + "Sunday/Slides/song.txt") ==
                   test::ReadWholeFile(SourceDataFolder("Sunday") + "Slides/song.txt");
    });
    EXPECT_EQ(end, test::TChildEnd::Passed) << test::ToText(end);
}

} // namespace
} // namespace vx
