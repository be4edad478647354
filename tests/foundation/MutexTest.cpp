/*
 * Tests the named mutex that TvxMutex builds on a block file under /tmp, mapped shared by every
 * process that opens the name. Child processes run small bodies over a TChildChannel, reporting
 * one character and then following single-character commands, so that the parent can hold, lock,
 * kill or release them at chosen moments. The parent checks the results by reading the block
 * file's raw bytes at offsetof positions in TvxSharedMutex, mostly the reference count and the
 * list of registered process ids. Every fixture test works on a name of its own and unlinks its
 * file afterwards. The cases cover lifetime, the slot limit, timed and endless locks, dead or
 * stuck holders, foreign files under the name, races at the last close, and bytes forged into the
 * block.
 */
#include "foundation/VX.Mutex.Posix.h"
#include "foundation/VX.Mutex.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Elapsed.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vx;
using namespace std::chrono_literals;

namespace {

using test::Clock;
using test::MillisecondsSince;
using MutexPtr = std::shared_ptr<IvxMutex>;

// lstat looks at the name itself, so a symbolic link counts as existing even when its target is
// gone.
bool PathExists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// memcpy reads a value that may be unaligned in the string; the caller must keep offset plus four
// within the bytes.
int32_t Int32At(const std::string& bytes, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// A missing file, or one of any size other than SharedMutexBlockSize, gives an empty list. A zero
// entry is a free slot. Entries keep slot order, and one process registered twice shows up twice.
std::vector<int32_t> RegisteredPids(const std::string& blockFile) {
    const std::string bytes = test::ReadWholeFile(blockFile);
    std::vector<int32_t> pids;
    if (bytes.size() != SharedMutexBlockSize) return pids;
    for (int slot = 0; slot < SharedMutexProcessSlots; ++slot) {
        // Slot n sits n * 4 bytes past PID_List; slot 3, for example, starts 12 bytes in.
        const int32_t pid = Int32At(bytes, offsetof(TvxSharedMutex, PID_List) + slot * sizeof(int32_t));
        if (pid != 0) pids.push_back(pid);
    }
    return pids;
}

using test::TChildBody;
using test::TChildChannel;
using test::TChildProcess;

// Child bodies. Each reports 'y' when it got what it asked for, 'n' otherwise, then follows commands.

// Keeps the name open until told 'x'.
TChildBody HoldOpen(const std::string& name) {
    // The name is captured by value because the body runs in the child long after this function
    // has returned.
    return [name](const TChildChannel& channel) {
        MutexPtr mutex = TvxMutex::Create(name);
        channel.Report(mutex ? 'y' : 'n');
        // The mutex object lives until the body returns, so the child stays registered until any
        // command arrives or the channel ends.
        channel.Await();
        return 0;
    };
}

// Takes the lock; on 'u' unlocks and reports 'u'; ends on 'x' (or when the parent goes away).
TChildBody HoldLocked(const std::string& name) {
    return [name](const TChildChannel& channel) {
        MutexPtr mutex = TvxMutex::Create(name);
        channel.Report(mutex && mutex->Lock(INFINITE) ? 'y' : 'n');
        // A zero from Await ends the loop as well as 'x'; other commands are ignored.
        while (char command = channel.Await()) {
            if (command == 'x') break;
            if (command == 'u') {
                // UnLock(false) drops a single level of the child's one lock.
                mutex->UnLock(false);
                channel.Report('u');
            }
        }
        return 0;
    };
}

// Maps the block file itself and takes one of its platform mutexes, as a process does that dies
// (or hangs) in the middle of the mutex code.
TChildBody HoldBlockMutex(const std::string& blockFile, bool guard) {
    return [blockFile, guard](const TChildChannel& channel) {
        // The file is opened directly rather than through TvxMutex, so this child never takes a
        // slot or changes the reference count.
        const int fd = open(blockFile.c_str(), O_RDWR);
        void* mapping = fd < 0
                            ? MAP_FAILED
                            : mmap(nullptr, SharedMutexBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapping == MAP_FAILED) {
            channel.Report('n');
            return 1;
        }
        auto* block = static_cast<TvxSharedMutex*>(mapping);
        // guard picks the block's Lock mutex; otherwise the body takes the mutex inside the lock
        // state's semaphore.
        pthread_mutex_t* target = guard ? &block->Lock : &block->Semaphore.Mutex;
        channel.Report(pthread_mutex_lock(target) == 0 ? 'y' : 'n');
        channel.Await();
        // Only a child that is told to go on unlocks; a killed child leaves the pthread mutex
        // owned by a dead process, which is the case the tests build.
        pthread_mutex_unlock(target);
        return 0;
    };
}

// Whether the process has the file mapped, as its memory map lists it.
bool MapsFile(pid_t pid, const std::string& path) {
    // This is a plain substring search in the Linux /proc memory map of that process.
    return test::ReadWholeFile("/proc/" + std::to_string(pid) + "/maps").find(path) != std::string::npos;
}

// Polls every millisecond. The condition is checked at least once, and the answer is false only
// once more than limit has gone by.
bool BecomesTrueWithin(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto start = Clock::now();
    while (!condition()) {
        if (Clock::now() - start > limit) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Runs a call on a thread of its own and gives up waiting after the limit; a call that never returns
// is left behind blocked, so that the test fails instead of hanging.
template <class T> std::optional<T> ReturnsWithin(std::chrono::milliseconds limit, std::function<T()> call) {
    // The state is shared so that a detached thread which returns late still writes into live
    // memory.
    struct TState {
        std::mutex Lock;
        std::condition_variable Done;
        std::optional<T> Result;
    };
    auto state = std::make_shared<TState>();
    // The thread is detached, so a call that never returns blocks only that thread; the shared_ptr
    // keeps state alive for it.
    std::thread([state, call] {
        T result = call();
        std::lock_guard<std::mutex> guard(state->Lock);
        state->Result = result;
        state->Done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(state->Lock);
    // The predicate covers spurious wakeups and a result that arrived before the wait began; on a
    // timeout Result stays empty.
    state->Done.wait_for(guard, limit, [&] { return state->Result.has_value(); });
    return state->Result;
}

// Every test has a name of its own, with this process's id in it, so that parallel runs never meet.
class MutexTest : public ::testing::Test {
  protected:
    // For example "MutexTest.1234.SlashesAreRemoved", so two concurrent test binaries never share
    // a block.
    void SetUp() override {
        FName = std::string("MutexTest.") + std::to_string(getpid()) + "." +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // Removes any file a test left behind, for instance after killing the last holder; a failing
    // unlink is ignored.
    void TearDown() override { unlink(File().c_str()); }

    const std::string& Name() const { return FName; }
    // Follows SharedMutexFileName's rule: every slash dropped, then the "/tmp/vx." prefix and the
    // ".mutex" suffix.
    std::string File() const { return SharedMutexFileName(FName); }

    // A child that has the name open (or locked), started and confirmed.
    std::unique_ptr<TChildProcess> StartChild(const TChildBody& body) const {
        auto child = std::make_unique<TChildProcess>(body);
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a function with a value;
        // the child is handed back either way, so it is still cleaned up.
        EXPECT_GT(child->Pid(), 0) << "fork failed";
        // Receive blocks until the child reports, so the child is registered (or locked) before
        // the test goes on.
        EXPECT_EQ(child->Receive(), 'y') << "the child did not get the mutex";
        return child;
    }

  private:
    std::string FName;
};

} // namespace

TEST(SharedMutexFileNameTest, SlashesAreRemoved) {
    EXPECT_EQ(SharedMutexFileName("VesperanAppMutex"), "/tmp/vx.VesperanAppMutex.mutex");
    // Leading, inner, doubled and trailing slashes are all dropped.
    EXPECT_EQ(SharedMutexFileName("/a/b//c/"), "/tmp/vx.abc.mutex");
}

TEST_F(MutexTest, ANameWithSlashesUsesTheFileWithoutThem) {
    MutexPtr mutex = TvxMutex::Create("sub/" + Name());
    ASSERT_TRUE(mutex);
    EXPECT_TRUE(PathExists(SharedMutexFileName("sub" + Name())));
}

TEST_F(MutexTest, CreateMakesASharedBlockFileAndTheLastReleaseRemovesIt) {
    MutexPtr first = TvxMutex::Create(Name());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->GetAlreadyExisted());
    // Mode 0666 lets every local user open the block, which is why the forged-write tests further
    // down matter.
    EXPECT_EQ(test::FileMode(File()), 0666u);

    const std::string bytes = test::ReadWholeFile(File());
    ASSERT_EQ(bytes.size(), SharedMutexBlockSize);
    EXPECT_EQ(bytes[offsetof(TvxSharedMutex, Named)], 1);
    EXPECT_EQ(bytes[offsetof(TvxSharedMutex, Ready)], 1);
    // RefCount counts registrations: one right after the first Create.
    EXPECT_EQ(Int32At(bytes, offsetof(TvxSharedMutex, RefCount)), 1);
    EXPECT_EQ(RegisteredPids(File()), std::vector<int32_t>{getpid()});

    // A second Create in the same process finds itself alive and registered, and takes a second
    // slot with the same pid.
    MutexPtr second = TvxMutex::Create(Name());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->GetAlreadyExisted()) << "this process is alive and registered";
    EXPECT_EQ(RegisteredPids(File()), (std::vector<int32_t>{getpid(), getpid()}));

    // Dropping one of two registrations keeps the file; only the release that leaves no
    // registration unlinks it.
    second.reset();
    EXPECT_TRUE(PathExists(File()));
    EXPECT_EQ(RegisteredPids(File()), std::vector<int32_t>{getpid()});
    first.reset();
    EXPECT_FALSE(PathExists(File()));
}

TEST_F(MutexTest, OpenOfAMissingNameAnswersNothingAndLeavesNoFile) {
    // Open never creates a block, not even an empty file.
    EXPECT_FALSE(TvxMutex::Open(Name()));
    EXPECT_FALSE(PathExists(File()));
}

TEST_F(MutexTest, OpenWhileAnotherLiveProcessHasTheNameAnswersAnObject) {
    auto child = StartChild(HoldOpen(Name()));
    // Open registers this process beside the child, and releasing it leaves only the child in the
    // list.
    MutexPtr opened = TvxMutex::Open(Name());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->GetAlreadyExisted());
    opened.reset();
    EXPECT_TRUE(PathExists(File())) << "the other process still has the name open";
    EXPECT_EQ(RegisteredPids(File()), std::vector<int32_t>{child->Pid()});

    // On 'x' the child's body returns and its release, as the last one, removes the file.
    child->Send('x');
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_FALSE(PathExists(File())) << "the last process to close did not remove the file";
}

TEST_F(MutexTest, OpenAfterEveryRegisteredProcessDiedAnswersNothingAndRemovesTheFile) {
    auto child = StartChild(HoldOpen(Name()));
    // Killing the child leaves the file with a stale pid in it; Open finds no live process,
    // answers nothing and removes the file.
    child->Kill();
    ASSERT_TRUE(PathExists(File()));
    EXPECT_FALSE(TvxMutex::Open(Name()));
    EXPECT_FALSE(PathExists(File()));
}

TEST_F(MutexTest, AnEleventhProcessGetsNothingUntilADeadHoldersSlotIsFreed) {
    std::vector<std::unique_ptr<TChildProcess>> children;
    // Fills every process slot with a live child.
    for (int i = 0; i < SharedMutexProcessSlots; ++i)
        children.push_back(StartChild(HoldOpen(Name())));
    ASSERT_EQ(RegisteredPids(File()).size(), size_t(SharedMutexProcessSlots));

    // With every slot taken, both Create and Open refuse and leave the list as it was.
    EXPECT_FALSE(TvxMutex::Create(Name()));
    EXPECT_FALSE(TvxMutex::Open(Name()));
    EXPECT_EQ(RegisteredPids(File()).size(), size_t(SharedMutexProcessSlots))
        << "the refused opener changed the process list";

    children.front()->Kill();
    // Open must notice that the first child is dead, free its slot and take it.
    MutexPtr mutex = TvxMutex::Open(Name());
    ASSERT_TRUE(mutex) << "the dead process's slot was not freed";
    const std::vector<int32_t> pids = RegisteredPids(File());
    EXPECT_EQ(std::count(pids.begin(), pids.end(), children.front()->Pid()), 0);
    EXPECT_EQ(std::count(pids.begin(), pids.end(), getpid()), 1);

    // The first child is already dead, so only the others are told to finish.
    for (size_t i = 1; i < children.size(); ++i) {
        children[i]->Send('x');
        EXPECT_EQ(children[i]->Wait(), 0);
    }
    mutex.reset();
    EXPECT_FALSE(PathExists(File()));
}

TEST_F(MutexTest, TimedLocksAgainstAnotherProcessEndWithinTheirBounds) {
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    auto holder = StartChild(HoldLocked(Name()));

    auto start = Clock::now();
    // Lock(0) answers at once; 200 ms leaves room for scheduling.
    EXPECT_FALSE(mutex->Lock(0));
    EXPECT_LT(MillisecondsSince(start), 200);

    start = Clock::now();
    EXPECT_FALSE(mutex->Lock(1500));
    const long long waited = MillisecondsSince(start);
    // A timed lock waits out at least its full limit; the upper bound of 3300 ms allows slack.
    EXPECT_GE(waited, 1500);
    EXPECT_LE(waited, 3300);

    holder->Send('u');
    // Waiting for the child's 'u' makes sure it has really unlocked before Lock(0) is tried.
    ASSERT_EQ(holder->Receive(), 'u');
    EXPECT_TRUE(mutex->Lock(0));
}

TEST_F(MutexTest, AnEndlessLockReturnsAsSoonAsTheHolderUnlocks) {
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    auto holder = StartChild(HoldLocked(Name()));
    // The time is kept as a raw tick count, so that a plain atomic integer can carry it between
    // threads.
    std::atomic<int64_t> sentAt{0};
    std::thread unlocker([&] {
        std::this_thread::sleep_for(300ms);
        // The time is taken just before the command, so the delay measured afterwards includes the
        // child's unlock and the wakeup.
        sentAt = Clock::now().time_since_epoch().count();
        holder->Send('u');
    });
    EXPECT_TRUE(mutex->Lock(INFINITE));
    const auto lockedAt = Clock::now();
    unlocker.join();
    // Rebuilds the unlock time from the tick count; for example, sending at 300 ms and locking at
    // 320 ms gives 20 ms.
    const auto afterUnlock = lockedAt - Clock::time_point(Clock::duration(sentAt.load()));
    EXPECT_LT(afterUnlock, 1000ms) << "the waiter was not woken by the unlock";
}

TEST_F(MutexTest, AnEndlessLockTakesOverWithinTwoSecondsOfTheHoldersDeath) {
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    auto holder = StartChild(HoldLocked(Name()));
    std::atomic<int64_t> diedAt{0};
    std::thread killer([&] {
        std::this_thread::sleep_for(300ms);
        // diedAt is stored after Kill returns, so the bound is measured from the death.
        holder->Kill();
        diedAt = Clock::now().time_since_epoch().count();
    });
    // mutex is captured by value, so the object outlives the test if the call never returns and
    // its thread is left behind.
    const std::optional<bool> locked = ReturnsWithin<bool>(10s, [mutex] { return mutex->Lock(INFINITE); });
    const auto lockedAt = Clock::now();
    killer.join();
    ASSERT_TRUE(locked.has_value()) << "the dead holder's lock was never released";
    EXPECT_TRUE(*locked);
    // 2500 ms gives the two seconds of the test name some slack.
    EXPECT_LE(lockedAt - Clock::time_point(Clock::duration(diedAt.load())), 2500ms);
}

TEST_F(MutexTest, TheLockOfADeadHolderIsTakenWithoutWaiting) {
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    auto holder = StartChild(HoldLocked(Name()));
    EXPECT_FALSE(mutex->Lock(0));
    holder->Kill();
    // Once the holder is dead, even a zero-timeout lock takes the lock over without waiting.
    EXPECT_TRUE(mutex->Lock(0));
}

TEST_F(MutexTest, TheOwningThreadNestsAndUnlockAllDropsEveryLevel) {
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    // Tries a zero-timeout lock from a new thread and undoes it if it worked, so the check leaves
    // the state unchanged.
    auto lockedElsewhere = [&] {
        bool locked = false;
        std::thread([&] {
            locked = mutex->Lock(0);
            if (locked) mutex->UnLock(false);
        }).join();
        return locked;
    };
    ASSERT_TRUE(mutex->Lock(0));
    ASSERT_TRUE(mutex->Lock(0));
    // Three successful locks by one thread make three nested levels; Lock(INFINITE) returns at
    // once because the caller already owns the lock.
    ASSERT_TRUE(mutex->Lock(INFINITE));
    EXPECT_FALSE(lockedElsewhere());

    // UnLock(true) from a thread that owns nothing has no effect.
    std::thread([&] { mutex->UnLock(true); }).join();
    EXPECT_FALSE(lockedElsewhere()) << "a thread that does not own the lock unlocked it";

    // Three levels become two.
    mutex->UnLock(false);
    EXPECT_FALSE(lockedElsewhere()) << "one unlock dropped a nested lock";
    // UnLock(true) drops both remaining levels at once.
    mutex->UnLock(true);
    EXPECT_TRUE(lockedElsewhere());
    mutex->UnLock(true); // nothing held: changes nothing
    EXPECT_TRUE(mutex->Lock(0));
}

TEST_F(MutexTest, ReleasingTheObjectUnlocksEveryLevel) {
    // While the child keeps the block and its file alive, the lock state survives the release, so
    // the final check proves the release itself unlocked both levels.
    auto keeper = StartChild(HoldOpen(Name())); // keeps the block alive past the release
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    ASSERT_TRUE(mutex->Lock(0));
    ASSERT_TRUE(mutex->Lock(0));
    mutex.reset();
    MutexPtr again = TvxMutex::Create(Name());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Lock(0));
}

TEST_F(MutexTest, AnUnnamedMutexWorksBetweenThreadsWithoutAFile) {
    // An empty name makes a mutex for this process only: no file and no registration.
    MutexPtr mutex = TvxMutex::Create("");
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(mutex->GetAlreadyExisted());
    // SharedMutexFileName("") is checked to make sure no file was made for the empty name either.
    EXPECT_FALSE(PathExists(SharedMutexFileName("")));
    ASSERT_TRUE(mutex->Lock(0));

    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        locked = mutex->Lock(INFINITE);
        // The waiter unlocks right away, so join cannot block on it.
        mutex->UnLock(false);
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(locked);
    const auto unlockedAt = Clock::now();
    mutex->UnLock(false); // the waiter holds nothing that would keep the owner out here
    waiter.join();
    EXPECT_TRUE(locked);
    EXPECT_LT(MillisecondsSince(unlockedAt), 1000) << "the waiter was not woken by the unlock";
}

TEST_F(MutexTest, TheClassOperations) {
    // The class operations accept a null pointer: Lock answers false and UnLock does nothing.
    EXPECT_FALSE(TvxMutex::Lock(MutexPtr(), 0));
    TvxMutex::UnLock(MutexPtr());

    auto holder = StartChild(HoldLocked(Name()));
    // Lock by name answers an empty pointer when another process holds the lock past the timeout.
    EXPECT_FALSE(TvxMutex::Lock(Name(), 0));
    holder->Send('u');
    ASSERT_EQ(holder->Receive(), 'u');

    // Lock by name answers an object that already holds the lock.
    MutexPtr mutex = TvxMutex::Lock(Name(), 0);
    ASSERT_TRUE(mutex);
    EXPECT_TRUE(TvxMutex::Lock(mutex, 0)) << "the owner nests";
    // Two unlocks match the two levels: the one from Lock by name and the nested one.
    TvxMutex::UnLock(mutex);
    TvxMutex::UnLock(mutex);
    // Another thread can take the lock only once both levels are gone.
    std::thread([&] { EXPECT_TRUE(TvxMutex::Lock(mutex, 0)) << "two unlocks did not free it"; }).join();
}

TEST_F(MutexTest, AProcessThatDiedHoldingTheLockStateMutexDoesNotBlockLock) {
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    // The returned child is killed while it holds the lock state's mutex, then destroyed at the
    // end of the statement.
    StartChild(HoldBlockMutex(File(), false))->Kill();
    // ReturnsWithin turns a hang on the dead-owned mutex into a test failure; Lock(1000) must
    // succeed.
    const std::optional<bool> locked = ReturnsWithin<bool>(5s, [mutex] { return mutex->Lock(1000); });
    ASSERT_TRUE(locked.has_value()) << "Lock hung on the dead process's mutex";
    EXPECT_TRUE(*locked);
}

TEST_F(MutexTest, AProcessThatDiedHoldingTheGuardDoesNotStallOpen) {
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    // This time the dead process held the guard, which Open and Create take first.
    StartChild(HoldBlockMutex(File(), true))->Kill();
    const auto start = Clock::now();
    const std::optional<MutexPtr> opened =
        ReturnsWithin<MutexPtr>(10s, [name = Name()] { return TvxMutex::Open(name); });
    ASSERT_TRUE(opened.has_value()) << "Open hung on the dead process's guard";
    EXPECT_TRUE(*opened) << "the block was taken as abandoned";
    // 3500 ms is below the 4000 ms that a guard which stays taken costs in the tests further down,
    // so a dead owner must be recovered, not waited out.
    EXPECT_LT(MillisecondsSince(start), 3500) << "Open waited for the guard to count as stuck";
}

TEST_F(MutexTest, ABlockWhoseSetUpNeverFinishedIsMadeAnew) {
    {
        // O_EXCL makes sure the file is this test's own and not left over from an earlier one.
        const int fd = open(File().c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, SharedMutexBlockSize), 0); // all zero: Ready never set
        close(fd);
    }
    const auto start = Clock::now();
    MutexPtr mutex = TvxMutex::Create(Name());
    ASSERT_TRUE(mutex);
    // Create waits at least four seconds before it treats the unfinished set-up as abandoned.
    EXPECT_GE(MillisecondsSince(start), 4000);
    // The rebuilt block counts as new: not already existing, Ready set, and only this process in
    // it.
    EXPECT_FALSE(mutex->GetAlreadyExisted());
    EXPECT_EQ(test::ReadWholeFile(File())[offsetof(TvxSharedMutex, Ready)], 1);
    EXPECT_EQ(RegisteredPids(File()), std::vector<int32_t>{getpid()});
    EXPECT_TRUE(mutex->Lock(0));
}

TEST_F(MutexTest, ABlockWhoseGuardStaysTakenIsReplacedAndTheOldOneCannotRemoveTheNewFile) {
    MutexPtr stale = TvxMutex::Create(Name());
    ASSERT_TRUE(stale);
    // A live child holds the guard and never lets go, so the block can only be replaced.
    auto stuck = StartChild(HoldBlockMutex(File(), true)); // alive, never lets go

    const auto start = Clock::now();
    MutexPtr fresh = TvxMutex::Create(Name());
    ASSERT_TRUE(fresh);
    // The fresh block takes as long as an unfinished set-up does, at least four seconds.
    EXPECT_GE(MillisecondsSince(start), 4000);
    EXPECT_FALSE(fresh->GetAlreadyExisted());
    // Only this process is in the new block; stale still has the old one mapped.
    EXPECT_EQ(RegisteredPids(File()), std::vector<int32_t>{getpid()});

    // Once the guard is free, stale can finish its own release.
    stuck->Kill(); // the stale block's guard comes free for its own release
    stale.reset();
    // stale's release must not unlink the file now at the name, because that file holds the fresh
    // block.
    EXPECT_TRUE(PathExists(File())) << "releasing the replaced block removed the new block's file";
    EXPECT_TRUE(fresh->Lock(0));
    fresh.reset();
    EXPECT_FALSE(PathExists(File()));
}

namespace {

// Something that is not a block, planted under a mutex's file name by another user of the folder.
struct PlantedFile {
    // What labels the case in SCOPED_TRACE.
    const char* What;
    // Makes it at path (with helpers next to victim); answers how to check it is unchanged.
    std::function<std::function<void()>(const std::string& path, const std::string& victim)> Plant;
};

// Unlinks on every way out of the scope, including a failed ASSERT.
struct TRemoveOnExit {
    std::string Path;
    ~TRemoveOnExit() { unlink(Path.c_str()); }
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    // This is an ordinary file with mode 0644, not made through the mutex code.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ASSERT in a void function only returns from it; the caller goes on.
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

std::function<void()> ExpectContent(const std::string& path, const std::string& content) {
    // Captures both strings by value, so the check can run after the planting call has returned.
    return [path, content] { EXPECT_EQ(test::ReadWholeFile(path), content) << path; };
}

// Each entry puts something other than a block at the name; the hard links show that a matching
// size alone must not make a file count as a block.
const PlantedFile PlantedFiles[] = {
    {"a symbolic link to an empty file",
     [](const std::string& path, const std::string& victim) {
         WriteBytes(victim, "");
         EXPECT_EQ(symlink(victim.c_str(), path.c_str()), 0);
         return ExpectContent(victim, "");
     }},
    {"a second name of an empty file",
     [](const std::string& path, const std::string& victim) {
         WriteBytes(victim, "");
         EXPECT_EQ(link(victim.c_str(), path.c_str()), 0);
         return ExpectContent(victim, "");
     }},
    {"a second name of a file of the block's size",
     [](const std::string& path, const std::string& victim) {
         // Filled with 'A' so that any write into it shows up in the later check.
         const std::string content(SharedMutexBlockSize, 'A');
         WriteBytes(victim, content);
         EXPECT_EQ(link(victim.c_str(), path.c_str()), 0);
         return ExpectContent(victim, content);
     }},
    {"a file of another size",
     [](const std::string& path, const std::string&) {
         WriteBytes(path, "not a block");
         return ExpectContent(path, "not a block");
     }},
    {"a folder",
     [](const std::string& path, const std::string&) {
         EXPECT_EQ(mkdir(path.c_str(), 0777), 0);
         // For a folder or a fifo only the type is checked, since there is no content to compare.
         return std::function<void()>([path] {
             struct stat status {};
             EXPECT_TRUE(lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
         });
     }},
    {"a fifo",
     [](const std::string& path, const std::string&) {
         EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
         return std::function<void()>([path] {
             struct stat status {};
             EXPECT_TRUE(lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
         });
     }},
};

} // namespace

TEST_F(MutexTest, AnythingButABlockFileUnderTheNameIsLeftAlone) {
    // The victims live in /tmp as well, so that hard links to them can be made.
    const std::string victim = "/tmp/vx-mutextest-victim." + std::to_string(getpid());
    const TRemoveOnExit removeVictim{victim};
    for (const PlantedFile& planted : PlantedFiles) {
        SCOPED_TRACE(planted.What);
        const std::function<void()> expectUnchanged = planted.Plant(File(), victim);
        const auto start = Clock::now();
        const std::optional<bool> refused = ReturnsWithin<bool>(
            5s, [name = Name()] { return !TvxMutex::Create(name) && !TvxMutex::Open(name); });
        ASSERT_TRUE(refused.has_value()) << "opening did not end";
        EXPECT_TRUE(*refused);
        // Refusing must not wait for the guard or for a set-up to finish.
        EXPECT_LT(MillisecondsSince(start), 1000);
        EXPECT_TRUE(PathExists(File()));
        expectUnchanged();
        // rmdir removes the folder; any other entry is unlinked, and the victim is removed before
        // the next case.
        if (rmdir(File().c_str()) != 0) unlink(File().c_str());
        unlink(victim.c_str());
    }
}

// The last holder removes the file while an opener that has already mapped it waits for the guard,
// which another process holds for as long as the removal takes.
TEST_F(MutexTest, AnOpenerWhoseFileWasRemovedWhileItWaitedForTheGuardJoinsTheBlockAtTheName) {
    // Runs once leaving the name free after the removal, and once with a new block made at the
    // name.
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another process made a new block" : "the name stayed free");
        auto lastHolder = StartChild(HoldOpen(Name()));
        // The guard holder maps the same file, so the opener started next gets stuck on the guard.
        auto guardHolder = StartChild(HoldBlockMutex(File(), true));
        // The opener is not started through StartChild, because it cannot report until the guard
        // comes free.
        TChildProcess opener(HoldOpen(Name()));
        // The opener shows the file in its memory map once it has mapped the block.
        ASSERT_TRUE(BecomesTrueWithin(3s, [&] { return MapsFile(opener.Pid(), File()); }));

        // What the last holder's release leaves: no live process in the block, and no file.
        lastHolder->Kill();
        // Killing the last holder and unlinking by hand leave the state its release would leave.
        ASSERT_EQ(unlink(File().c_str()), 0);
        std::unique_ptr<TChildProcess> newHolder;
        // The new holder's Create finds no file and makes a new block with a file of its own.
        if (replaced) newHolder = StartChild(HoldOpen(Name()));
        // Freeing the guard lets the opener go on with the block it had mapped.
        guardHolder->Send('x');
        EXPECT_EQ(guardHolder->Wait(), 0);

        ASSERT_EQ(opener.Receive(), 'y');
        const std::vector<int32_t> pids = RegisteredPids(File());
        // The opener must end up registered exactly once, in the block whose file is now at the
        // name.
        EXPECT_EQ(std::count(pids.begin(), pids.end(), opener.Pid()), 1)
            << "the opener stayed in the removed block";
        // Open succeeds only where a live process is registered, so it must find the opener
        // through the name.
        MutexPtr later = TvxMutex::Open(Name());
        EXPECT_TRUE(later) << "a later Open did not find the opener";
        later.reset();
        opener.Send('x');
        EXPECT_EQ(opener.Wait(), 0);
        if (newHolder) {
            newHolder->Send('x');
            EXPECT_EQ(newHolder->Wait(), 0);
        }
        // When every holder has finished, the last release has removed the file.
        EXPECT_FALSE(PathExists(File()));
    }
}

// Closing as the last holder while another process opens, round after round: the opener always gets
// the block, and it is the one at the name.
TEST_F(MutexTest, AnOpenerMeetingTheLastHoldersCloseAlwaysEndsUpInTheBlockAtTheName) {
    // Create's answer is dropped at the end of each statement, so the closer opens and closes in a
    // single step.
    TChildProcess closer([name = Name()](const TChildChannel& channel) {
        channel.Report('y');
        while (channel.Await() == 'c')
            TvxMutex::Create(name); // opened and closed at once, mostly as the only holder
        return 0;
    });
    ASSERT_EQ(closer.Receive(), 'y');
    constexpr int rounds = 2000;
    int lost = 0;
    int hidden = 0;
    // Each round races this process's Create against the closer's close, over 2000 rounds.
    for (int round = 0; round < rounds; ++round) {
        closer.Send('c');
        // mutex is held until the end of the round, then released before the next one.
        MutexPtr mutex = TvxMutex::Create(Name());
        if (!mutex) {
            ++lost;
            continue;
        }
        const std::vector<int32_t> pids = RegisteredPids(File());
        // A round counts as hidden when this process is not registered once in the file at the
        // name, for example after joining a block that had just been unlinked.
        if (std::count(pids.begin(), pids.end(), getpid()) != 1) ++hidden;
    }
    closer.Send('x');
    EXPECT_EQ(closer.Wait(), 0);
    EXPECT_EQ(lost, 0) << "Create answered nothing";
    EXPECT_EQ(hidden, 0) << "the opener was not in the block at the name";
}

namespace {

// The block's bytes past its guard, which a look may take and let go.
std::string BlockPastTheGuard(const std::string& file) {
    const std::string bytes = test::ReadWholeFile(file);
    // The first SharedMutexSlotSize bytes hold the guard, which a look may take and release; a
    // short file is compared whole.
    return bytes.size() > SharedMutexSlotSize ? bytes.substr(SharedMutexSlotSize) : bytes;
}

} // namespace

TEST_F(MutexTest, IsHeldAnswersWhetherALiveProcessHasTheNameOpenAndChangesNothing) {
    // A look at a missing name answers false and makes no file.
    EXPECT_FALSE(TvxMutex::IsHeld(Name()));
    EXPECT_FALSE(PathExists(File())) << "the look made a file";

    auto holder = StartChild(HoldOpen(Name()));
    std::string before = BlockPastTheGuard(File());
    EXPECT_TRUE(TvxMutex::IsHeld(Name()));
    // A look takes no slot, so the block past the guard is byte for byte as it was.
    EXPECT_EQ(BlockPastTheGuard(File()), before) << "the look changed the block";

    holder->Kill();
    // A killed holder's pid stays in the list; IsHeld counts only live processes and must not free
    // the slot.
    EXPECT_FALSE(TvxMutex::IsHeld(Name())) << "a dead holder counted";
    EXPECT_EQ(BlockPastTheGuard(File()), before) << "the look freed the dead holder's slot";

    MutexPtr own = TvxMutex::Create(Name());
    ASSERT_TRUE(own);
    // This process counts too when it holds the name itself.
    EXPECT_TRUE(TvxMutex::IsHeld(Name())) << "this process's own hold";
    own.reset();
    EXPECT_FALSE(TvxMutex::IsHeld(Name()));
    // The empty name never has a file, so it is never held.
    EXPECT_FALSE(TvxMutex::IsHeld(""));
}

TEST_F(MutexTest, IsHeldNeedsNoProcessSlotAndIgnoresTheLock) {
    std::vector<std::unique_ptr<TChildProcess>> holders;
    for (int i = 0; i < SharedMutexProcessSlots; ++i)
        holders.push_back(StartChild(HoldOpen(Name())));
    // Every slot is full, so Open refuses, yet IsHeld, which takes no slot, still sees the
    // holders.
    ASSERT_FALSE(TvxMutex::Open(Name())) << "the name has a free slot";
    EXPECT_TRUE(TvxMutex::IsHeld(Name())) << "a full name was not seen";
    holders.clear();

    auto locker = StartChild(HoldLocked(Name()));
    const auto start = Clock::now();
    EXPECT_TRUE(TvxMutex::IsHeld(Name()));
    // IsHeld must not wait for the lock that the child holds.
    EXPECT_LT(MillisecondsSince(start), 500) << "the look waited for the lock";
}

namespace {

// Bytes that any local user can write into the block file, which is writable by everyone.
struct HostileWrite {
    // Offset is the byte position in the block file that Bytes overwrite.
    size_t Offset;
    std::string Bytes;
};

std::string Int32Bytes(int32_t value) {
    // The value's bytes in the machine's native order.
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

void WriteIntoBlock(const std::string& file, const HostileWrite& write) {
    // O_WRONLY without O_TRUNC, so pwrite changes only the given bytes and keeps the file size.
    const int fd = open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, write.Bytes.data(), write.Bytes.size(), off_t(write.Offset)),
              ssize_t(write.Bytes.size()));
    close(fd);
}

// A mutex's lock word (its first four bytes on glibc) naming thread 1 as the owner: a robust mutex
// whose owner never dies is never let go.
HostileWrite ForgedOwner(size_t mutexOffset) {
    return {mutexOffset, Int32Bytes(1)};
}

// The offsets of the block's three shared pthread objects.
const size_t GuardOffset = offsetof(TvxSharedMutex, Lock);
const size_t LockStateMutexOffset = offsetof(TvxSharedMutex, Semaphore) + offsetof(TvxSharedSemaphore, Mutex);
const size_t ConditionOffset = offsetof(TvxSharedMutex, Semaphore) + offsetof(TvxSharedSemaphore, Condition);

// What a holder does after the block was written into; its answer is reported as 'y' or 'n'.
struct HolderAfterWrite {
    const char* What;
    HostileWrite Write;
    bool LockFirst;
    std::function<bool(MutexPtr&)> Act;
    bool Answer;
    // AtLeastMs is the shortest time the action may take; a timed lock must still wait out its
    // full limit.
    long long AtLeastMs;
};

} // namespace

TEST_F(MutexTest, AForgedOwnerOfTheBlocksMutexesCannotHangAHolder) {
    // With the lock state's mutex forged, every Lock must answer false rather than block, even
    // without a limit; UnLock and the release must return.
    const HolderAfterWrite cases[] = {
        {"Lock(1500), the lock state's mutex forged", ForgedOwner(LockStateMutexOffset), false,
         [](MutexPtr& mutex) { return mutex->Lock(1500); }, false, 1500},
        {"Lock(0), the lock state's mutex forged", ForgedOwner(LockStateMutexOffset), false,
         [](MutexPtr& mutex) { return mutex->Lock(0); }, false, 0},
        {"Lock without a limit, the lock state's mutex forged", ForgedOwner(LockStateMutexOffset), false,
         [](MutexPtr& mutex) { return mutex->Lock(INFINITE); }, false, 0},
        {"UnLock, the lock state's mutex forged", ForgedOwner(LockStateMutexOffset), true,
         [](MutexPtr& mutex) {
             mutex->UnLock(true);
             return true;
         },
         true, 0},
        {"releasing, the guard forged", ForgedOwner(GuardOffset), false,
         [](MutexPtr& mutex) {
             mutex.reset();
             return true;
         },
         true, 0},
    };
    for (const HolderAfterWrite& test : cases) {
        SCOPED_TRACE(test.What);
        // The child locks first only where LockFirst asks for it, and reports whether it got the
        // mutex before the write.
        auto holder = StartChild([&](const TChildChannel& channel) {
            MutexPtr mutex = TvxMutex::Create(Name());
            channel.Report(mutex && (!test.LockFirst || mutex->Lock(0)) ? 'y' : 'n');
            if (channel.Await() != 'g') return 1;
            channel.Report(test.Act(mutex) ? 'y' : 'n');
            return 0;
        });
        // The write happens after the child has mapped and registered the block, as a foreign
        // local user could do.
        WriteIntoBlock(File(), test.Write);
        const auto start = Clock::now();
        holder->Send('g');
        // Receive answers 0 when no report comes within eight seconds, which counts as a hang.
        const char answer = holder->Receive(8s);
        const long long took = MillisecondsSince(start);
        EXPECT_NE(answer, 0) << "the holder hung";
        if (answer != 0) {
            EXPECT_EQ(answer, test.Answer ? 'y' : 'n');
            EXPECT_GE(took, test.AtLeastMs);
            // The upper bound is twice the minimum or 5000 ms, whichever is larger: 1500 gives
            // 5000, and 0 gives 5000.
            EXPECT_LT(took, std::max<long long>(test.AtLeastMs * 2, 5000));
        }
        // The child may still be blocked, so it is killed, and its file is removed by hand.
        holder->Kill();
        unlink(File().c_str());
    }
}

namespace {

struct LookAfterWrite {
    const char* What;
    HostileWrite Write;
    bool Held;
};

// A damaged count, process id or flag, or a forged guard, makes a look answer not held; a forged
// lock-state mutex or a broken condition does not, since a look ignores the lock.
const LookAfterWrite LooksAfterWrites[] = {
    {"a count above the slots", {offsetof(TvxSharedMutex, RefCount), Int32Bytes(1000)}, false},
    {"a negative count", {offsetof(TvxSharedMutex, RefCount), Int32Bytes(-1)}, false},
    {"a count that does not match the list", {offsetof(TvxSharedMutex, RefCount), Int32Bytes(2)}, false},
    {"a negative process id",
     {offsetof(TvxSharedMutex, PID_List) + 3 * sizeof(int32_t), Int32Bytes(-7)},
     false},
    {"a damaged named flag", {offsetof(TvxSharedMutex, Named), "A"}, false},
    {"a damaged ready flag", {offsetof(TvxSharedMutex, Ready), "\x07"}, false},
    {"the guard forged", ForgedOwner(GuardOffset), false},
    {"the lock state's mutex forged", ForgedOwner(LockStateMutexOffset), true},
    {"the condition overwritten", {ConditionOffset, std::string(SharedConditionSlotSize, '\xff')}, true},
};

} // namespace

TEST_F(MutexTest, ALookAtABlockWhoseStateCannotBeRightAnswersNotHeldAndEnds) {
    for (const LookAfterWrite& test : LooksAfterWrites) {
        SCOPED_TRACE(test.What);
        auto holder = StartChild(HoldOpen(Name()));
        WriteIntoBlock(File(), test.Write);
        // The look runs in a child process, so a look that hangs only costs the eight-second wait.
        TChildProcess look([name = Name()](const TChildChannel& channel) {
            channel.Report(TvxMutex::IsHeld(name) ? 'y' : 'n');
            return 0;
        });
        const char answer = look.Receive(8s);
        EXPECT_NE(answer, 0) << "the look hung";
        if (answer != 0) {
            EXPECT_EQ(answer, test.Held ? 'y' : 'n');
        }
        holder->Kill();
        unlink(File().c_str());
    }
}
