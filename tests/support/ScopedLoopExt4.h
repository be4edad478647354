#pragma once
// An ext4 file system in an image file, loop-mounted over a folder for one test: made with 128-byte
// inodes it keeps no birth time, as older and network file systems do.

#include "runtime/Paths.h"
#include "tests/support/RunTool.h"

#include <cstdio>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace vx::test {

class ScopedLoopExt4 {
  public:
    // The image goes to image (a path outside folder); Mounted() is false where it cannot be made or
    // mounted (not root, no mkfs.ext4, no loop devices), and Reason() says why.
    ScopedLoopExt4(const std::string& image, const std::string& folder) : FFolder(folder) {
        static const char* const kMake = "/usr/sbin/mkfs.ext4";
        static const char* const kMount = "/usr/bin/mount";
        if (::geteuid() != 0) {
            FReason = "mounting a file system needs root";
            return;
        }
        if (!ToolExists(kMake) || !ToolExists(kMount)) {
            FReason = "mkfs.ext4 or mount is missing";
            return;
        }
        ForceDirectories(folder);
        ForceDirectories(ExtractFilePath(image));
        if (!WriteEmpty(image) || ::truncate(image.c_str(), 64 << 20) != 0) {
            FReason = "the image cannot be made";
            return;
        }
        const ToolResult made = RunTool({kMake, "-q", "-F", "-I", "128", image});
        if (made.ExitCode != 0) {
            FReason = "mkfs.ext4 failed: " + made.Output;
            return;
        }
        const ToolResult mounted = RunTool({kMount, "-o", "loop", image, folder});
        if (mounted.ExitCode != 0) {
            FReason = "the loop mount failed: " + mounted.Output;
            return;
        }
        FMounted = true;
    }
    ~ScopedLoopExt4() {
        if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    ScopedLoopExt4(const ScopedLoopExt4&) = delete;
    ScopedLoopExt4& operator=(const ScopedLoopExt4&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Reason() const { return FReason; }

  private:
    static bool WriteEmpty(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        std::fclose(file);
        return true;
    }

    std::string FFolder;
    std::string FReason;
    bool FMounted = false;
};

} // namespace vx::test
