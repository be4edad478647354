/*
 * Tests TFileStream's open and create modes, its error messages and sharing conflicts, its refusal
 * of pipes, sockets and devices without blocking, and TMemoryStream's growth, seeking, copying and
 * resizing. File tests work inside a TempDir, and open attempts that might block run in a child
 * process with a time limit.
 */
#include "runtime/Streams.h"
#include "runtime/Exceptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace vx {
namespace {

TEST(FileStream, CreateWriteReadBack) {
    test::TempDir dir;
    const std::string path = dir / "a.bin";
    {
        // The inner scope closes the writer before the file is opened again for reading.
        TFileStream out(path, fmCreate);
        out.WriteBuffer("hello world", 11);
        EXPECT_EQ(out.Size(), 11);
    }
    TFileStream in(path, fmOpenRead);
    char buffer[5];
    in.SetPosition(6);
    in.ReadBuffer(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    // Only 11 bytes exist and the position is already at the end, so ReadBuffer cannot fill even
    // one byte and throws EReadError.
    EXPECT_THROW(in.ReadBuffer(buffer, 1), EReadError);
}

TEST(FileStream, OpenErrorsNameTheFile) {
    test::TempDir dir;
    try {
        TFileStream in(dir / "missing", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        // The message quotes the full path.
        EXPECT_NE(e.Message().find("Cannot open file \"" + dir / "missing" + "\""), std::string::npos);
    }
    // A missing parent folder and an existing file opened with fmExclusive both raise
    // EFCreateError.
    EXPECT_THROW(TFileStream(dir / "no/such/folder", fmCreate), EFCreateError);
    dir.WriteFile("there", "x");
    EXPECT_THROW(TFileStream(dir / "there", fmCreate | fmExclusive), EFCreateError);
}

TEST(FileStream, SharingModesConflict) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("shared", "data");
    {
        // While an exclusive holder is open, a deny-write open fails but a deny-none open
        // succeeds.
        TFileStream holder(path, fmOpenRead | fmShareExclusive);
        EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
        EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone));
    }
    // Two deny-write readers can share the file, but an exclusive read-write open is refused.
    TFileStream reader1(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite));
    EXPECT_THROW(TFileStream(path, fmOpenReadWrite | fmShareExclusive), EFOpenError);
}

// Nobody writes into the pipe: a blocking open would wait for ever.
TEST(FileStream, APipeOrSocketIsRefusedWithoutWaiting) {
    test::TempDir dir;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = dir / "socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most the buffer size minus one leaves the last byte as the NUL terminator, since
    // address starts zeroed.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {pipe, socketPath, std::string("/dev/null")}) {
        for (const uint32_t mode :
             {fmOpenRead | fmShareDenyWrite, uint32_t(fmOpenWrite), uint32_t(fmCreate)}) {
            // Each open runs in a child with a 5-second limit, so a blocking open shows up as a
            // timeout instead of hanging the test run.
            const test::TChildEnd end = test::RunInChildWithin(std::chrono::seconds(5), [&] {
                try {
                    TFileStream stream(path, mode);
                } catch (const EFOpenError& e) {
                    // The message wording depends on whether the mode opened or created the file.
                    return e.Message() == "Cannot open file \"" + path + "\". Not a regular file";
                } catch (const EFCreateError& e) {
                    return e.Message() == "Cannot create file \"" + path + "\". Not a regular file";
                }
                return false;
            });
            EXPECT_EQ(end, test::TChildEnd::Passed) << path << " mode " << mode << ": " << test::ToText(end);
        }
    }
    ::close(listener);
    // A link to a regular file is still followed.
    const std::string target = dir.WriteFile("target.txt", "through the link");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
    TFileStream linked(dir / "link", fmOpenRead);
    // The link is followed to its target, whose text is 16 bytes long.
    EXPECT_EQ(linked.Size(), 16);
}

TEST(MemoryStream, GrowsSeeksAndCopies) {
    TMemoryStream memory;
    memory.WriteBuffer("abcdef", 6);
    // After the write the position is 6. Seeking -2 from the end moves it to 4.
    memory.Seek(-2, TSeekOrigin::soEnd);
    char two[2];
    memory.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "ef");
    // Unlike ReadBuffer, Read at the end returns 0 instead of throwing.
    EXPECT_EQ(memory.Read(two, 2), 0);

    TMemoryStream copy;
    // With these arguments the whole source, all 6 bytes, is copied even though its position was
    // at the end.
    EXPECT_EQ(copy.CopyFrom(memory, 0, 4), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Memory()), 6), "abcdef");
    // Shrinking to 3 also pulls the position back from 6 to the new end.
    copy.SetSize(3);
    EXPECT_EQ(copy.Size(), 3);
    EXPECT_EQ(copy.Position(), 3);
}

} // namespace
} // namespace vx
