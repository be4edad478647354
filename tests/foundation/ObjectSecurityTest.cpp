#include "foundation/VX.ObjectSecurity.h"

#include "runtime/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx {
namespace {


std::string Acl(const std::string& path) {
    std::string output;
    if (FILE* pipe = ::popen(("getfacl -p -- '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

bool HaveAclTools() {
    return ::access("/usr/bin/setfacl", X_OK) == 0 && ::access("/usr/bin/getfacl", X_OK) == 0;
}

std::vector<std::string> gGranted;

bool RecordGrant(const std::string& path) {
    gGranted.push_back(path);
    return true;
}

TEST(ObjectSecurity, AReplacementRunsInsteadUntilItIsRemoved) {
    test::TempDir dir;
    const std::string folder = dir.MakeDir("data");
    ::chmod(folder.c_str(), 0700);
    gGranted.clear();
    EXPECT_EQ(SetGrantEveryoneFullAccess(RecordGrant), nullptr);
    EXPECT_TRUE(GrantEveryoneFullAccess(folder));
    EXPECT_EQ(SetGrantEveryoneFullAccess(nullptr), &RecordGrant);
    EXPECT_EQ(gGranted, std::vector<std::string>{folder});
    EXPECT_EQ(test::FileMode(folder), 0700u);
    EXPECT_TRUE(GrantEveryoneFullAccess(folder));
    EXPECT_EQ(test::FileMode(folder), 0777u);
    EXPECT_EQ(gGranted.size(), 1u);
}

TEST(ObjectSecurity, FolderOpensToEveryoneAndPassesItOn) {
    test::TempDir dir;
    const std::string folder = dir.MakeDir("data");
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(GrantEveryoneFullAccess(folder));
    EXPECT_EQ(test::FileMode(folder), 0777u);
    if (!HaveAclTools()) GTEST_SKIP() << "setfacl/getfacl are not installed";

    const std::string acl = Acl(folder);
    for (const char* entry : {"default:user::rwx", "default:group::rwx", "default:other::rwx"})
        EXPECT_NE(acl.find(entry), std::string::npos) << acl;
    // What is created inside inherits the access, whatever the creator's umask.
    const mode_t previousMask = ::umask(022);
    const int handle = ::open((folder + "new.txt").c_str(), O_CREAT | O_WRONLY, 0666);
    ::umask(previousMask);
    ASSERT_GE(handle, 0);
    ::close(handle);
    EXPECT_EQ(test::FileMode(folder + "new.txt"), 0666u);
}

TEST(ObjectSecurity, FilesAndOddPathsStillAnswerTrue) {
    test::TempDir dir;
    const std::string file = dir.WriteFile("plain.txt", "x");
    ::chmod(file.c_str(), 0600);
    EXPECT_TRUE(GrantEveryoneFullAccess(file));
    EXPECT_EQ(test::FileMode(file), 0777u);
    // A relative name that looks like an option is still the path.
    const std::string dashed = dir.WriteFile("-R", "x");
    ::chmod(dashed.c_str(), 0600);
    const std::string previous = GetCurrentDirectory();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    EXPECT_TRUE(GrantEveryoneFullAccess("-R"));
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    EXPECT_EQ(test::FileMode(dashed), 0777u);
    EXPECT_TRUE(GrantEveryoneFullAccess(dir / "missing"));
    // A name that a shell would act on is only a name here.
    const std::string marker = dir / "marker";
    EXPECT_TRUE(GrantEveryoneFullAccess(dir / "x; touch " + marker));
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

} // namespace
} // namespace vx
