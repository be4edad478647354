// Stored file entries are read, checksummed and written piece by piece, on a writer thread where the
// process may use several processors and one after another where it may use one: the entry holds the
// file's bytes, its CRC-32 is that of the bytes it holds even when the file changes meanwhile, progress
// moves in steps of 1 MiB, and a failure on either side stops the copy and reaches the caller.

#include "tests/archive/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace vx {
namespace {

constexpr int64_t kMiB = 1 << 20;

VX_DECLARE_EXCEPTION(EStopped, Exception)

// Pins the calling thread, and the threads it starts, to one processor for its lifetime.
class TOneProcessor {
  public:
    explicit TOneProcessor(bool pin) : FPinned(pin) {
        if (!FPinned) return;
        sched_getaffinity(0, sizeof(FBefore), &FBefore);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &FBefore)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        EXPECT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    }
    ~TOneProcessor() {
        if (FPinned) sched_setaffinity(0, sizeof(FBefore), &FBefore);
    }

  private:
    bool FPinned;
    cpu_set_t FBefore{};
};

class StoredCopy : public test::ZipTest, public ::testing::WithParamInterface<bool> {
  protected:
    // Stores the file as the only entry of a file archive; answers every progress position.
    std::vector<int64_t> Store(const std::string& file, const std::string& archive,
                               const std::function<void(int64_t)>& onProgress = nullptr) {
        std::vector<int64_t> positions;
        TOneProcessor pin(GetParam());
        TZipFile zip;
        zip.OnProgress = [&](void*, const std::string&, const TZipHeader&, int64_t position) {
            positions.push_back(position);
            if (onProgress) onProgress(position);
        };
        zip.Open(archive, zmWrite);
        zip.Add(file, "clip.mp4", zcStored);
        zip.Close();
        return positions;
    }

    std::string ReadEntry(const std::string& archive) {
        TZipFile zip;
        zip.Open(archive, zmRead);
        TBytes bytes;
        zip.Read(0, bytes); // checks the CRC-32
        return ToText(bytes);
    }

    test::TempDir FDir;
};

TEST_P(StoredCopy, TheEntryHoldsTheFileAndProgressMovesInSteps) {
    const int64_t sizes[] = {0, 1, kMiB - 1, kMiB, kMiB + 1, 9 * (256 << 10) + 17, 7 * kMiB / 2 + 4321};
    for (const int64_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string data = test::NoiseBytes(static_cast<size_t>(size), 21);
        const std::string archive = FDir / "stored.zip";
        const std::vector<int64_t> positions = Store(FDir.WriteFile("source.mp4", data), archive);
        EXPECT_TRUE(ReadEntry(archive) == data);
        if (size == 0) continue;
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.back(), size);
        for (size_t i = 0; i < positions.size(); ++i) {
            const int64_t step = positions[i] - (i == 0 ? 0 : positions[i - 1]);
            if (i + 1 < positions.size())
                EXPECT_EQ(step, kMiB) << "at event " << i;
            else
                EXPECT_TRUE(step > 0 && step <= kMiB) << "the last step is " << step;
        }
    }
}

// A file rewritten or grown by another program while it is stored.
enum class TChange { Rewrite, Append };

TEST_P(StoredCopy, AFileThatChangesWhileStoredGivesAnEntryWhoseChecksumMatches) {
    for (const TChange change : {TChange::Rewrite, TChange::Append}) {
        SCOPED_TRACE(change == TChange::Rewrite ? "rewritten" : "appended to");
        const int64_t size = 24 * kMiB;
        const std::string source = FDir.WriteFile("source.mp4", std::string(size, 'a'));
        const int handle = ::open(source.c_str(), O_WRONLY);
        ASSERT_GE(handle, 0);
        // The other program starts once the copy has, so that the entry's size is the file's first.
        std::atomic<bool> started{false}, done{false};
        std::thread other([&] {
            while (!started && !done)
                std::this_thread::yield();
            const std::string piece(64 << 10, 'b');
            for (int64_t at = 0; !done; at = (at + 7 * static_cast<int64_t>(piece.size()) + 4097) % size) {
                const off_t where = change == TChange::Rewrite ? at : size + at;
                if (::pwrite(handle, piece.data(), piece.size(), where) < 0) break;
            }
        });
        const std::string archive = FDir / "changing.zip";
        Store(source, archive, [&](int64_t) { started = true; });
        done = true;
        other.join();
        ::close(handle);
        std::string entry;
        EXPECT_NO_THROW(entry = ReadEntry(archive));
        EXPECT_EQ(static_cast<int64_t>(entry.size()), size);
        EXPECT_EQ(entry.find_first_not_of("ab"), std::string::npos);
    }
}

// Where the copy fails: in the caller's progress handler (as a cancel that aborts) or in reading a
// source that was cut short after the copy began.
enum class TFailure { ProgressHandler, SourceCutShort };

TEST_P(StoredCopy, AFailureInTheMiddleOfAnEntryStopsTheCopyAndReachesTheCaller) {
    for (const TFailure failure : {TFailure::ProgressHandler, TFailure::SourceCutShort}) {
        SCOPED_TRACE(failure == TFailure::ProgressHandler ? "progress handler" : "source cut short");
        const std::string source = FDir.WriteFile("source.mp4", test::NoiseBytes(16 * kMiB, 22));
        int events = 0;
        const auto onProgress = [&](int64_t) {
            ++events;
            if (failure == TFailure::ProgressHandler && events == 2) throw EStopped("stopped");
            if (failure == TFailure::SourceCutShort && events == 1) {
                ASSERT_EQ(::truncate(source.c_str(), kMiB), 0);
            }
        };
        try {
            Store(source, FDir / "failing.zip", onProgress);
            ADD_FAILURE() << "the failure went unnoticed";
        } catch (const EStopped& e) {
            EXPECT_EQ(failure, TFailure::ProgressHandler);
            EXPECT_EQ(e.Message(), "stopped");
        } catch (const EReadError&) {
            EXPECT_EQ(failure, TFailure::SourceCutShort);
        }
        EXPECT_EQ(events, failure == TFailure::ProgressHandler ? 2 : 1)
            << "the copy went on after the failure";
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, StoredCopy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OneProcessor" : "AllProcessors";
                         });

} // namespace
} // namespace vx
