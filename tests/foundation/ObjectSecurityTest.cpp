/*
 * Checks GrantEveryoneFullAccess, which opens a path to every user: a folder ends with mode 0777
 * and, where ACLs are kept, default entries giving rwx to owner, group and others, so that what is
 * created inside stays open. A replacement installed with SetGrantEveryoneFullAccess runs in place
 * of the real grant until it is removed. A table of starting modes and ACLs compares the grant
 * with a folder prepared by chmod 777 and setfacl -d, and further tests cover a file system
 * without ACLs, plain files, option-like names, missing paths and shell metacharacters, all of
 * which must still answer true.
 */
#include "foundation/VX.ObjectSecurity.h"

#include "runtime/Paths.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace vx {
namespace {

// The ACLs as getfacl prints them, without the line naming the path.
std::string Acl(const std::string& path) {
    return test::RunTool({"/usr/bin/getfacl", "-p", "--omit-header", "--", path}).Output;
}

bool HaveAclTools() {
    return ::access("/usr/bin/setfacl", X_OK) == 0 && ::access("/usr/bin/getfacl", X_OK) == 0;
}

// Paths handed to RecordGrant; it is global and outlives each test, so the test that uses it
// clears it first.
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
    // The setter returns the replacement installed before, so nullptr here means there was none.
    EXPECT_EQ(SetGrantEveryoneFullAccess(RecordGrant), nullptr);
    EXPECT_TRUE(GrantEveryoneFullAccess(folder));
    // Installing nullptr removes the replacement and hands back the one it displaced, RecordGrant.
    EXPECT_EQ(SetGrantEveryoneFullAccess(nullptr), &RecordGrant);
    EXPECT_EQ(gGranted, std::vector<std::string>{folder});
    // The replacement ran instead of the real grant, so the folder keeps the 0700 set above.
    EXPECT_EQ(test::FileMode(folder), 0700u);
    EXPECT_TRUE(GrantEveryoneFullAccess(folder));
    EXPECT_EQ(test::FileMode(folder), 0777u);
    // The second grant reached the real code: RecordGrant saw only the first path.
    EXPECT_EQ(gGranted.size(), 1u);
}

TEST(ObjectSecurity, FolderOpensToEveryoneAndPassesItOn) {
    test::TempDir dir;
    const std::string folder = dir.MakeDir("data");
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(GrantEveryoneFullAccess(folder));
    EXPECT_EQ(test::FileMode(folder), 0777u);
    // The mode check above comes first, so it still runs where the ACL tools are missing.
    if (!HaveAclTools()) GTEST_SKIP() << "setfacl/getfacl are not installed";

    const std::string acl = Acl(folder);
    for (const char* entry : {"default:user::rwx", "default:group::rwx", "default:other::rwx"})
        EXPECT_NE(acl.find(entry), std::string::npos) << acl;
    // What is created inside inherits the access, whatever the creator's umask.
    const mode_t previousMask = ::umask(022);
    // Without a default ACL, umask 022 would turn the requested 0666 into 0644; a default ACL
    // takes the umask's place, so the file keeps 0666.
    const int handle = ::open((folder + "new.txt").c_str(), O_CREAT | O_WRONLY, 0666);
    ::umask(previousMask);
    ASSERT_GE(handle, 0);
    ::close(handle);
    EXPECT_EQ(test::FileMode(folder + "new.txt"), 0666u);
}

bool RunShell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Each folder state is set on two twins; the tool the grant once spawned opens one, the grant the other,
// and both must end with the same mode and the same ACLs.
struct TFolderState {
    const char* Name;
    mode_t Mode;
    const char* Acl; // setfacl arguments, or none
};

const TFolderState kFolderStates[] = {
    {"closed, no ACL", 0700, nullptr},
    {"named user in the access ACL", 0750, "-m u:65534:r-x"},
    {"named user in the default ACL, narrow mask", 0755, "-d -m u:65534:r-x,g::r-x,m::r--"},
    {"named group in the default ACL", 0755, "-d -m g:65534:rw-"},
    {"narrow default ACL", 0755, "-d -m u::r-x,g::---,o::---"},
    {"default ACL with only a mask beyond its base", 0755, "-d -m u::rwx,g::r--,o::---,m::r-x"},
    {"set-group-ID folder", 02750, nullptr},
    {"set-user-ID and sticky folder", 05700, nullptr},
};

class ObjectSecurityStates : public testing::TestWithParam<TFolderState> {};

TEST_P(ObjectSecurityStates, FolderEndsAsTheAclToolLeavesIt) {
    if (!HaveAclTools()) GTEST_SKIP() << "setfacl/getfacl are not installed";
    const TFolderState& state = GetParam();
    test::TempDir dir;
    // byTool is brought to the expected state by the shell tools and byGrant by the code under
    // test, both starting from the same table row.
    const std::string byTool = dir.MakeDir("tool"), byGrant = dir.MakeDir("grant");
    for (const std::string& folder : {byTool, byGrant}) {
        ASSERT_EQ(::chmod(folder.c_str(), state.Mode), 0);
        if (state.Acl) {
            ASSERT_TRUE(RunShell(std::string("setfacl ") + state.Acl + " -- '" + folder + "'"));
        }
    }
    // The twins must start alike, or a difference after the grant would say nothing about the
    // grant.
    ASSERT_EQ(Acl(byTool), Acl(byGrant));
    ASSERT_TRUE(
        RunShell("chmod 777 -- '" + byTool + "' && setfacl -d -m u::rwx,g::rwx,o::rwx -- '" + byTool + "'"));
    EXPECT_TRUE(GrantEveryoneFullAccess(byGrant));
    EXPECT_EQ(test::FileMode(byGrant), test::FileMode(byTool)) << state.Name;
    EXPECT_EQ(Acl(byGrant), Acl(byTool)) << state.Name;
    // Guards against both sides agreeing on a state that lacks the default entry for others.
    EXPECT_NE(Acl(byGrant).find("default:other::rwx"), std::string::npos) << Acl(byGrant);
}

INSTANTIATE_TEST_SUITE_P(Table, ObjectSecurityStates, testing::ValuesIn(kFolderStates));

TEST(ObjectSecurity, WithoutAclsTheFolderStillOpens) {
    test::TempDir dir;
    const std::string mountPoint = dir.MakeDir("ramfs");
    // ramfs keeps no extended attributes, so it refuses every ACL.
    if (::mount("ramfs", mountPoint.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a ramfs here";
    const std::string folder = mountPoint + "data";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The grant answers true although no ACL can be set here; only the mode is changed.
    EXPECT_TRUE(GrantEveryoneFullAccess(folder));
    EXPECT_EQ(test::FileMode(folder), 0777u);
    // -1 from getxattr means no default ACL was stored on the folder.
    EXPECT_EQ(::getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0), -1);
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

TEST(ObjectSecurity, FilesAndOddPathsStillAnswerTrue) {
    test::TempDir dir;
    const std::string file = dir.WriteFile("plain.txt", "x");
    ::chmod(file.c_str(), 0600);
    EXPECT_TRUE(GrantEveryoneFullAccess(file));
    EXPECT_EQ(test::FileMode(file), 0777u);
    // A file loses its set-id bits, as `chmod 777` takes them.
    ::chmod(file.c_str(), 06755);
    EXPECT_TRUE(GrantEveryoneFullAccess(file));
    EXPECT_EQ(test::FileMode(file), 0777u);
    // A relative name that looks like an option is still the path.
    const std::string dashed = dir.WriteFile("-R", "x");
    ::chmod(dashed.c_str(), 0600);
    const std::string previous = GetCurrentDirectory();
    // Inside the folder "-R" is a relative name, so the grant must treat it as a path and not as
    // an option.
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    EXPECT_TRUE(GrantEveryoneFullAccess("-R"));
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    EXPECT_EQ(test::FileMode(dashed), 0777u);
    // A path that does not exist still answers true.
    EXPECT_TRUE(GrantEveryoneFullAccess(dir / "missing"));
    // A name that a shell would act on is only a name here.
    const std::string marker = dir / "marker";
    EXPECT_TRUE(GrantEveryoneFullAccess(dir / "x; touch " + marker));
    // The marker must not exist: nothing ran the text after the semicolon as a command.
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

} // namespace
} // namespace vx
