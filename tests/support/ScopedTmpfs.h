#pragma once
// A tmpfs of a given size mounted over a folder for one test, to play a disk that fills up.

#include "runtime/Paths.h"

#include <string>
#include <sys/mount.h>

namespace vx::test {

// A tmpfs of a few MiB mounted over a folder for one test; Mounted() is false where mounting is not
// allowed, and the test then skips.
class ScopedTmpfs {
  public:
    ScopedTmpfs(const std::string& folder, const std::string& size) : FFolder(folder) {
        ForceDirectories(folder);
        FMounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~ScopedTmpfs() {
        if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool Mounted() const { return FMounted; }

  private:
    std::string FFolder;
    bool FMounted = false;
};

} // namespace vx::test
