/*
 * Runs the file and folder helpers against real files in a temporary folder. Covered are the
 * HOME-based system paths, the extension helpers, FileCopy, FileMove and FileSetAttributes.
 * FileCopy gets most of the cases: content, mode and modification seconds are kept, progress is
 * reported per 1 MiB block, and copies over an existing file, from a folder, from a missing source
 * or from a pipe are refused. A partial copy is removed when a write fails or the cancel flag is
 * raised. Limits and signal handlers changed for a case are restored right after the call under
 * test.
 */
#include "foundation/VX.FileDirUtils.h"

#include "foundation/VX.FileSearch.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vx {
namespace {

// The fixed seed makes every call with the same count return the same bytes, so a test can compare
// a copy with content it already holds.
std::string RandomBytes(size_t count) {
    std::mt19937 generator(42);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// With HOME inside users, the users folder is HOME's parent and Shared sits beside the home
// folder. A trailing slash on HOME gives the same answer, and folder kind 9 answers an empty
// string.
TEST(FileDirUtils, SharedFolderIsBesideTheHomeFolder) {
    test::TempDir dir;
    {
        const test::ScopedEnv home("HOME", dir / "users/alice");
        EXPECT_EQ(GetSystemDirectoryPath(vxUsersDirectory, vxLocalDomain), dir / "users");
        EXPECT_EQ(GetSharedFolderPath(), dir / "users/Shared/");
    }
    {
        const test::ScopedEnv home("HOME", dir / "users/bob/");
        EXPECT_EQ(GetSharedFolderPath(), dir / "users/Shared/");
    }
    EXPECT_EQ(GetSystemDirectoryPath(9, vxLocalDomain), "");
}

// RemoveFileExt drops only the last extension and ignores dots in folder names; a name ending in a
// dot loses that dot. ExtractFileNameNoExt keeps inner dots and answers empty for a path ending in
// a slash.
TEST(FileDirUtils, NameHelpers) {
    const std::pair<const char*, const char*> withoutExt[] = {
        {"/p/a.b", "/p/a"}, {"/p/a.b.c", "/p/a.b"}, {"/p.d/name", "/p.d/name"}, {"name.", "name"}, {"", ""}};
    for (const auto& [path, expected] : withoutExt)
        EXPECT_EQ(RemoveFileExt(path), expected) << path;

    const std::pair<const char*, const char*> nameNoExt[] = {
        {"/p/Sunday.Service.vsp", "Sunday.Service"}, {"/p/plain", "plain"}, {"x.vsp", "x"}, {"/p/", ""}};
    for (const auto& [path, expected] : nameNoExt)
        EXPECT_EQ(ExtractFileNameNoExt(path), expected) << path;
}

struct TProgressLog {
    std::vector<std::pair<int64_t, int64_t>> calls;
    // FileCopy hands back the data pointer it was given; Record casts it to the log and appends
    // each pair of file size and bytes written.
    static void Record(void* data, int64_t fileSize, int64_t written) {
        static_cast<TProgressLog*>(data)->calls.emplace_back(fileSize, written);
    }
};

TEST(FileDirUtils, FileCopyKeepsContentModeAndTime) {
    test::TempDir dir;
    const std::string content = RandomBytes(2 * 1024 * 1024 + 17);
    const std::string source = dir.WriteFile("source.bin", content);
    ::chmod(source.c_str(), 0750);
    const timespec times[2] = {{1600000000, 0}, {1600000000, 500}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);

    TProgressLog log;
    ASSERT_TRUE(FileCopy(source, dir / "copy.bin", &TProgressLog::Record, &log));
    EXPECT_EQ(test::ReadWholeFile(dir / "copy.bin"), content);
    EXPECT_EQ(test::FileMode(dir / "copy.bin"), 0750u);
    struct stat info {};
    ::stat((dir / "copy.bin").c_str(), &info);
    EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
    const int64_t size = static_cast<int64_t>(content.size());
    // For 2 MiB + 17 bytes, progress comes after each full 1 MiB block and once more at the end:
    // (size, 1 MiB), (size, 2 MiB), (size, size).
    const std::vector<std::pair<int64_t, int64_t>> expected = {
        {size, 1 << 20}, {size, 2 << 20}, {size, size}};
    EXPECT_EQ(log.calls, expected);
}

// The copy block is shared by every copy of a thread: a smaller file after a larger one, and an empty
// one, must get exactly their own bytes, on this thread and another.
TEST(FileDirUtils, FileCopiesOneAfterAnotherGetOnlyTheirOwnBytes) {
    test::TempDir dir;
    // The sizes run large, small, empty, then 1 MiB, so any bytes left over from the 1.5 MiB copy
    // would show up in a later, smaller copy.
    const std::string sizes[] = {RandomBytes(1536 * 1024), RandomBytes(10), "", RandomBytes(1 << 20)};
    const auto copyAll = [&](const std::string& tag) {
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const std::string source = dir.WriteFile(tag + std::to_string(i), sizes[i]);
            ASSERT_TRUE(FileCopy(source, source + ".copy"));
            EXPECT_EQ(test::ReadWholeFile(source + ".copy"), sizes[i]) << tag << i;
        }
    };
    copyAll("main");
    std::thread other(copyAll, "other");
    other.join();
}

// Each refusal leaves the target untouched or absent. An existing target keeps its old content,
// and copying a folder, a missing source, or into a missing folder creates nothing.
TEST(FileDirUtils, FileCopyRefusesAndLeavesNothingBehind) {
    test::TempDir dir;
    const std::string source = dir.WriteFile("source.txt", "new");
    const std::string existing = dir.WriteFile("existing.txt", "old");
    EXPECT_FALSE(FileCopy(source, existing));
    EXPECT_EQ(test::ReadWholeFile(existing), "old");
    EXPECT_FALSE(FileCopy(dir.MakeDir("folder"), dir / "folder-copy"));
    EXPECT_FALSE(PathExists(dir / "folder-copy", false));
    EXPECT_FALSE(FileCopy(dir / "missing", dir / "missing-copy"));
    EXPECT_FALSE(PathExists(dir / "missing-copy", false));
    EXPECT_FALSE(FileCopy(source, dir / "no/such/folder/copy.txt"));
}

TEST(FileDirUtils, FileCopyOfAPipeIsRefusedWithoutWaiting) {
    test::TempDir dir;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The copy runs in a child with a 5 s limit. Opening a FIFO for reading blocks while no writer
    // exists, so a copy that waited would end as a timeout instead of hanging the run.
    const test::TChildEnd end = test::RunInChildWithin(std::chrono::seconds(5), [&] {
        return !FileCopy(pipe, dir / "copy") && !PathExists(dir / "copy", false);
    });
    EXPECT_EQ(end, test::TChildEnd::Passed) << test::ToText(end);
}

TEST(FileDirUtils, FileCopyThatFailsWritingRemovesThePartialFile) {
    test::TempDir dir;
    const std::string source = dir.WriteFile("big.bin", RandomBytes(3 * 1024 * 1024));
    // A file-size limit makes the second block's write fail with EFBIG.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored first because, by default, going over the limit kills the process instead
    // of failing the write.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // 1 MiB + 100 bytes lets the first 1 MiB block fit, while the second block crosses the limit.
    limited.rlim_cur = 1024 * 1024 + 100;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const bool copied = FileCopy(source, dir / "partial.bin");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_FALSE(copied);
    EXPECT_FALSE(PathExists(dir / "partial.bin", false));
}

// A cancel raised while a large file is copied stops the copy at its next block; nothing of it stays.
// The source is sparse, so it costs little disk.
TEST(FileDirUtils, FileCopyStopsPartWayOnceCancelled) {
    constexpr int64_t kMiB = 1 << 20;
    test::TempDir dir;
    const std::string source = dir / "large.bin";
    // Truncating an empty file to 64 MiB gives a sparse file of zeros without writing its data.
    const int handle = ::open(source.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::ftruncate(handle, 64 * kMiB), 0);
    ::close(handle);
    struct TWatch {
        std::atomic<bool> Cancel{false};
        int64_t CancelledAt = 0;
        int64_t Last = 0;
    } watch;
    // The callback raises the cancel flag the first time 4 MiB are written and records that point;
    // Last shows how far progress went afterwards.
    const auto progress = [](void* data, int64_t, int64_t written) {
        auto& seen = *static_cast<TWatch*>(data);
        seen.Last = written;
        if (!seen.Cancel && written >= 4 * kMiB) {
            seen.CancelledAt = written;
            seen.Cancel = true;
        }
    };
    // errno is cleared so that the ECANCELED check sees only what FileCopy set.
    errno = 0;
    EXPECT_FALSE(FileCopy(source, dir / "copy.bin", progress, &watch, &watch.Cancel));
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_FALSE(PathExists(dir / "copy.bin", false));
    ASSERT_GT(watch.CancelledAt, 0);
    // At most one more 1 MiB block may be reported after the cancel: a cancel at 4 MiB allows Last
    // up to 5 MiB.
    EXPECT_LE(watch.Last, watch.CancelledAt + kMiB) << "the copy went on after the cancel";
}

// Moving over a read-only destination replaces it. A move into a missing folder, or from a missing
// source, fails and leaves the destination's content as it was.
TEST(FileDirUtils, FileMoveReplacesAndFailsSafely) {
    test::TempDir dir;
    const std::string source = dir.WriteFile("a.txt", "from a");
    const std::string dest = dir.WriteFile("b.txt", "old b");
    ::chmod(dest.c_str(), 0444);
    EXPECT_TRUE(FileMove(source, dest));
    EXPECT_EQ(test::ReadWholeFile(dest), "from a");
    EXPECT_FALSE(FileExists(source));

    EXPECT_FALSE(FileMove(dest, dir / "missing/folder/b.txt"));
    EXPECT_EQ(test::ReadWholeFile(dest), "from a");
    // A move whose source is gone leaves the destination alone.
    EXPECT_FALSE(FileMove(dir / "gone.txt", dest));
    EXPECT_EQ(test::ReadWholeFile(dest), "from a");
}

// faReadOnly clears every write bit (0664 becomes 0444) and faNormal gives 0644. On a folder,
// faReadOnly gives 0555 and faDirectory 0755. An empty path or a missing file fails.
TEST(FileDirUtils, FileSetAttributesTogglesWritePermission) {
    test::TempDir dir;
    const std::string file = dir.WriteFile("f.txt", "x");
    ::chmod(file.c_str(), 0664);
    EXPECT_TRUE(FileSetAttributes(file, faReadOnly | faArchive));
    EXPECT_EQ(test::FileMode(file), 0444u);
    EXPECT_TRUE(FileSetAttributes(file, faNormal));
    EXPECT_EQ(test::FileMode(file), 0644u);

    const std::string folder = dir.MakeDir("d"); // with its trailing "/"
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(FileSetAttributes(folder, faReadOnly));
    EXPECT_EQ(test::FileMode(folder), 0555u);
    EXPECT_TRUE(FileSetAttributes(folder, faDirectory));
    EXPECT_EQ(test::FileMode(folder), 0755u);

    EXPECT_FALSE(FileSetAttributes("", faNormal));
    EXPECT_FALSE(FileSetAttributes(dir / "missing", faNormal));
}

} // namespace
} // namespace vx
