/*
 * Checks the retrying load, save and create calls of the memory, string and file streams, and the
 * text and pointer handling of the memory stream. A missing file fails with no retry. A file held
 * with an exclusive share, or a save into a folder that does not exist, fails only after the
 * retries and their pauses. When the holder is released or the folder appears during those pauses,
 * the call succeeds. Created files get rights set by the process mask or by an explicit value.
 */
#include "foundation/VX.Streams.h"

#include "runtime/Encoding.h"
#include "runtime/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace vx {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Rounds down to whole milliseconds, so 9.9 ms counts as 9.
milliseconds Elapsed(steady_clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
}

// Both streams are timed together, so their two failures combined must stay under 10 ms.
TEST(StreamsRetry, MissingFileFailsAtOnce) {
    test::TempDir dir;
    TvxMemoryStream memory;
    TvxStringStream text;
    const auto start = steady_clock::now();
    EXPECT_FALSE(memory.LoadFromFileRetry(dir / "missing"));
    EXPECT_FALSE(text.LoadFromFileRetry(dir / "missing"));
    EXPECT_LT(Elapsed(start), milliseconds(10)); // below the shortest pause
}

TEST(StreamsRetry, FiveFailedAttemptsAnswerFalseAfterPauses) {
    test::TempDir dir;
    const std::string held = dir.WriteFile("held.bin", "locked");
    // The holder stays open for the whole test, so the open by CreateRetry at the end also fails,
    // even with fmShareDenyWrite.
    const TFileStream holder(held, fmOpenRead | fmShareExclusive);
    TvxMemoryStream memory;
    auto start = steady_clock::now();
    EXPECT_FALSE(memory.LoadFromFileRetry(held));
    // Five pauses of 10 to 99 ms each.
    EXPECT_GE(Elapsed(start), milliseconds(50));
    // The upper bound is 5 × 99 = 495 ms of pauses plus 400 ms for scheduling.
    EXPECT_LT(Elapsed(start), milliseconds(5 * 99 + 400));

    start = steady_clock::now();
    // A missing folder is retried, unlike a missing file, so this save also waits at least 50 ms.
    EXPECT_FALSE(memory.SaveToFileRetry(dir / "no/folder/out.bin"));
    EXPECT_GE(Elapsed(start), milliseconds(50));
    EXPECT_EQ(TvxFileStream::CreateRetry(held, fmOpenRead | fmShareDenyWrite), nullptr);
}

TEST(StreamsRetry, SucceedsOnceTheFileIsReleased) {
    test::TempDir dir;
    const std::string held = dir.WriteFile("held.txt", "payload");
    // Held in a unique_ptr so the other thread can close it with reset.
    auto holder = std::make_unique<TFileStream>(held, fmOpenRead | fmShareExclusive);
    // The first attempt fails; the fifth comes at least 40 ms later, long after the release.
    std::thread release([&] {
        std::this_thread::sleep_for(milliseconds(5));
        holder.reset();
    });
    TvxStringStream text;
    const bool loaded = text.LoadFromFileRetry(held);
    release.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(text.DataString(), "payload");

    TvxMemoryStream memory;
    memory.WriteBuffer("saved", 5);
    // The folder appears about 5 ms after the first attempt failed, so a later attempt writes the
    // file.
    std::thread makeFolder([&] {
        std::this_thread::sleep_for(milliseconds(5));
        ForceDirectories(dir / "later/");
    });
    const bool saved = memory.SaveToFileRetry(dir / "later/out.bin");
    makeFolder.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(test::ReadWholeFile(dir / "later/out.bin"), "saved");
}

TEST(StreamsRetry, CreateRetryOpensWithTheUsualRights) {
    test::TempDir dir;
    // The mask is fixed at 022 so the expected 0644 does not depend on the runner's mask, and it
    // is restored at once.
    const mode_t previousMask = ::umask(022);
    auto created = TvxFileStream::CreateRetry(dir / "new.bin", fmCreate);
    ::umask(previousMask);
    ASSERT_NE(created, nullptr);
    created->WriteBuffer("abc", 3);
    // Closing the file before stat makes the three bytes visible to the reader opened below.
    created.reset();
    struct stat info {};
    ::stat((dir / "new.bin").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    auto withRights = TvxFileStream::CreateRetry(dir / "private.bin", fmCreate, 0600);
    ASSERT_NE(withRights, nullptr);
    ::stat((dir / "private.bin").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto reader = TvxFileStream::CreateRetry(dir / "new.bin", fmOpenRead);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Size(), 3);
}

TEST(StreamsRetry, MemoryStreamTextIsUtf7) {
    // '+' is the shift character of UTF-7, and the non-ASCII letters need its escaped form.
    const std::string text = "Hi Mom \u263A, \u00E9t\u00E9 + more";
    TvxMemoryStream memory;
    memory.WriteString(text);
    EXPECT_EQ(memory.ToBytes(), TEncoding::UTF7().GetBytes(text));
    for (uint8_t byte : memory.ToBytes())
        EXPECT_LT(byte, 0x80); // seven bits only

    // DataString reads from the current position, so the stream must be rewound first.
    memory.SetPosition(0);
    EXPECT_EQ(memory.DataString(), text);
    EXPECT_EQ(memory.Position(), memory.Size());
    EXPECT_EQ(memory.DataString(), ""); // the read moved to the end

    // Bytes starts at the position and ToBytes returns everything, so at position 3 the first
    // three bytes are missing.
    memory.SetPosition(3);
    const TBytes all = memory.ToBytes();
    EXPECT_EQ(memory.Bytes(), TBytes(all.begin() + 3, all.end()));
    memory.SetPosition(0);
    EXPECT_EQ(memory.ByteString().substr(0, 7), "Hi Mom ");
}

TEST(StreamsRetry, SetPointerDescribesTheCallersMemory) {
    char buffer[] = {'w', 'x', 'y', 'z'};
    TvxMemoryStream memory;
    // Only three of the four bytes are described, so 'z' never shows.
    memory.SetPointer(buffer, 3);
    EXPECT_EQ(memory.Size(), 3);
    EXPECT_EQ(memory.ByteString(), "wxy");
    // The change shows in the next read, so the stream reads the caller's buffer rather than a
    // copy, and that buffer must outlive the stream.
    buffer[0] = 'W';
    memory.SetPosition(0);
    EXPECT_EQ(memory.ByteString(), "Wxy");
}

} // namespace
} // namespace vx
