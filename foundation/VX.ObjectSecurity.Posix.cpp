#include "foundation/VX.ObjectSecurity.h"

#include "runtime/Paths.h"

#include <atomic>
#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vx {

namespace {

// Starts a program with an argument vector (no shell) and waits for it; its exit status is not needed.
void RunAndWait(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string FindAclTool() {
    for (const char* candidate : {"/usr/bin/setfacl", "/bin/setfacl"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return {};
}

std::atomic<TGrantAccessFunc> gReplacement{nullptr};

} // namespace

TGrantAccessFunc SetGrantEveryoneFullAccess(TGrantAccessFunc replacement) {
    return gReplacement.exchange(replacement);
}

bool GrantEveryoneFullAccess(const std::string& path) {
    if (const TGrantAccessFunc replacement = gReplacement.load()) return replacement(path);
    // "--" keeps a path that starts with "-" from being read as an option.
    RunAndWait({"/bin/chmod", "777", "--", path});
    // Default ACL entries are what new entries inside a folder inherit; files cannot carry them.
    if (const std::string setfacl = FindAclTool(); !setfacl.empty() && DirectoryExists(path))
        RunAndWait({setfacl, "-d", "-m", "u::rwx,g::rwx,o::rwx", "--", path});
    return true;
}

} // namespace vx
