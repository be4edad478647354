#include "runtime/Streams.h"
#include "runtime/Exceptions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(FileStream, CreateWriteReadBack) {
    test::TempDir dir;
    const std::string path = dir / "a.bin";
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("hello world", 11);
        EXPECT_EQ(out.Size(), 11);
    }
    TFileStream in(path, fmOpenRead);
    char buffer[5];
    in.SetPosition(6);
    in.ReadBuffer(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_THROW(in.ReadBuffer(buffer, 1), EReadError);
}

TEST(FileStream, OpenErrorsNameTheFile) {
    test::TempDir dir;
    try {
        TFileStream in(dir / "missing", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find("Cannot open file \"" + dir / "missing" + "\""), std::string::npos);
    }
    EXPECT_THROW(TFileStream(dir / "no/such/folder", fmCreate), EFCreateError);
    dir.WriteFile("there", "x");
    EXPECT_THROW(TFileStream(dir / "there", fmCreate | fmExclusive), EFCreateError);
}

TEST(FileStream, SharingModesConflict) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("shared", "data");
    {
        TFileStream holder(path, fmOpenRead | fmShareExclusive);
        EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
        EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone));
    }
    TFileStream reader1(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite));
    EXPECT_THROW(TFileStream(path, fmOpenReadWrite | fmShareExclusive), EFOpenError);
}

TEST(MemoryStream, GrowsSeeksAndCopies) {
    TMemoryStream memory;
    memory.WriteBuffer("abcdef", 6);
    memory.Seek(-2, TSeekOrigin::soEnd);
    char two[2];
    memory.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "ef");
    EXPECT_EQ(memory.Read(two, 2), 0);

    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(memory, 0, 4), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Memory()), 6), "abcdef");
    copy.SetSize(3);
    EXPECT_EQ(copy.Size(), 3);
    EXPECT_EQ(copy.Position(), 3);
}

} // namespace
} // namespace vx
