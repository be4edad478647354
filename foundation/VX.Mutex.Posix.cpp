#include "foundation/VX.Mutex.Posix.h"

#include "foundation/VX.HighResTickCount.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

// How long an opener waits for a block's set-up and guard before it takes the block as abandoned.
constexpr uint32_t SetUpWaitMs = 4000;
// The longest single wait on the condition; a dead holder is noticed when one ends unsignalled.
constexpr uint32_t ConditionSliceMs = 2000;
// How long the block's mutexes are waited for where no time-out is given: every user can write into
// the block, and a mutex given a forged owner there is never let go.
constexpr uint32_t BlockMutexWaitMs = 4000;

uint32_t MillisecondsSince(uint32_t startTick) {
    return GetHighResTickCount() - startTick;
}

uint32_t RemainingWait(uint32_t waitTime, uint32_t startTick) {
    if (waitTime == INFINITE) return INFINITE;
    const uint32_t spent = MillisecondsSince(startTick);
    return spent >= waitTime ? 0 : waitTime - spent;
}

timespec CalendarDeadline(uint32_t ms) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// The mutexes are robust: when their holder died, the next locker gets them with EOWNERDEAD and
// makes them usable again instead of waiting for ever.
bool TryLockMutex(pthread_mutex_t* mutex) {
    int result = pthread_mutex_trylock(mutex);
    if (result == EOWNERDEAD) result = pthread_mutex_consistent(mutex);
    return result == 0;
}

// Lets go of a mutex just taken over from a dead holder. ThreadSanitizer does not see that hand-over
// in a timed lock, so this unlock is the one place it reports (suppressed in tests/tsan.supp).
[[gnu::noinline]] void ReleaseTakenOverMutex(pthread_mutex_t* mutex) {
    pthread_mutex_unlock(mutex);
}

// A mutex taken over from a dead holder is made usable, let go and locked again, so that what holds
// it afterwards is an ordinary lock.
bool TimedLockMutex(pthread_mutex_t* mutex, uint32_t ms) {
    const timespec deadline = CalendarDeadline(ms);
    int result;
    while ((result = pthread_mutex_timedlock(mutex, &deadline)) == EOWNERDEAD) {
        if (pthread_mutex_consistent(mutex) != 0) return false;
        ReleaseTakenOverMutex(mutex);
    }
    return result == 0;
}

void InitSharedMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void InitSharedCondition(pthread_cond_t* condition) {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_cond_init(condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

void ZeroSemaphore(TvxSharedMutex* block) {
    std::memset(&block->Semaphore, 0, sizeof(block->Semaphore));
}

void InitSemaphore(TvxSharedMutex* block) {
    ZeroSemaphore(block);
    InitSharedMutex(&block->Semaphore.Mutex);
    InitSharedCondition(&block->Semaphore.Condition);
}

// Another process sets it while we look.
std::atomic_ref<uint8_t> ReadyFlag(TvxSharedMutex* block) {
    return std::atomic_ref<uint8_t>(block->Ready);
}

bool WaitForReady(TvxSharedMutex* block) {
    const uint32_t start = GetHighResTickCount();
    while (ReadyFlag(block).load() == 0) {
        if (MillisecondsSince(start) > SetUpWaitMs) return false;
        sched_yield();
    }
    return true;
}

bool ProcessExists(pid_t pid) {
    return getsid(pid) != -1;
}

bool HolderIsGone(const TvxSharedSemaphore& semaphore) {
    return semaphore.LockedPID == 0 || !ProcessExists(static_cast<pid_t>(semaphore.LockedPID));
}

// The folder is writable by every user: a link, a non-regular file, a file with more names than
// this one or with contents of another size is not a block and is left alone.
bool IsBlockFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_nlink == 1 &&
           (status.st_size == 0 || status.st_size == static_cast<off_t>(SharedMutexBlockSize));
}

bool SetBlockFileSize(int fd) {
    int result;
    do {
        result = ftruncate(fd, SharedMutexBlockSize);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Maps an open file when it is a block file; nullptr otherwise. A file that is still empty must grow
// before it is mapped, since touching a page past its end faults; without mayGrow it is not mapped.
TvxSharedMutex* MapBlockFile(int fd, const struct stat& status, bool mayGrow) {
    if (!IsBlockFile(status)) return nullptr;
    const bool full = status.st_size == static_cast<off_t>(SharedMutexBlockSize);
    if (!full && !(mayGrow && SetBlockFileSize(fd))) return nullptr;
    void* mapping = mmap(nullptr, SharedMutexBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return mapping == MAP_FAILED ? nullptr : static_cast<TvxSharedMutex*>(mapping);
}

// Opens an existing block file; non-blocking, so that a fifo planted under the name cannot stall it.
int OpenExistingBlockFile(const char* path) {
    return open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// Creates the file, or opens the one at the name; -1 when neither works.
int OpenOrCreateBlockFile(const char* path, bool& created) {
    for (;;) {
        int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        created = fd >= 0;
        if (created) {
            fchmod(fd, 0666);
            return fd;
        }
        if (errno != EEXIST) return -1;
        fd = OpenExistingBlockFile(path);
        // The last holder may remove the file between the two opens; the name is then free again.
        if (fd >= 0 || errno != ENOENT) return fd;
    }
}

// Under the guard. The block's folder is writable by every user, so its counts may be anything:
// what the mutex code leaves behind has a count that matches the filled slots, and no negative id.
bool HolderListIsSound(const TvxSharedMutex& block) {
    if (block.Named != 1 || block.Ready != 1) return false;
    int32_t filled = 0;
    for (const int32_t pid : block.PID_List) {
        if (pid < 0) return false;
        if (pid != 0) ++filled;
    }
    return block.RefCount == filled;
}

// Under the guard, changing nothing.
int32_t LiveHolders(const TvxSharedMutex& block) {
    return static_cast<int32_t>(std::count_if(std::begin(block.PID_List), std::end(block.PID_List),
                                              [](int32_t pid) { return pid != 0 && ProcessExists(pid); }));
}

} // namespace

std::string SharedMutexFileName(const std::string& mutexName) {
    std::string name = mutexName;
    name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
    return "/tmp/vx." + name + ".mutex";
}

bool SharedMutexIsHeld(const std::string& mutexName) {
    if (mutexName.empty()) return false;
    const int fd = OpenExistingBlockFile(SharedMutexFileName(mutexName).c_str());
    if (fd < 0) return false;
    struct stat status {};
    TvxSharedMutex* const block = fstat(fd, &status) == 0 ? MapBlockFile(fd, status, false) : nullptr;
    close(fd);
    if (!block) return false;
    bool held = false;
    if (WaitForReady(block) && TimedLockMutex(&block->Lock, SetUpWaitMs)) {
        held = HolderListIsSound(*block) && LiveHolders(*block) > 0;
        pthread_mutex_unlock(&block->Lock);
    }
    munmap(block, SharedMutexBlockSize);
    return held;
}

TvxMutexPosix::~TvxMutexPosix() {
    UnLock(true);
    Close();
}

bool TvxMutexPosix::OpenBlock(const std::string& mutexName) {
    const bool named = !mutexName.empty();
    for (;;) {
        if (named) {
            FSharedMutex = MapFile(mutexName);
        } else {
            SetAlreadyExisted(false);
            FSharedMutex = new TvxSharedMutex{};
        }
        if (!FSharedMutex) return false;
        if (!GetAlreadyExisted()) {
            InitialiseNewBlock(named);
        } else if (!BlockIsUsable()) {
            if (!DiscardAbandonedBlock()) return false;
            continue;
        }
        if (!EnterGuard()) {
            DropBlock();
            return false;
        }
        if (!named || NameHoldsMappedFile()) break;
        // The last holder removed the file while we waited for its guard: whoever opens the name
        // from now on would never find us in this block.
        LeaveGuard();
        DropBlock();
    }
    const bool blockExisted = GetAlreadyExisted();
    CountProcesses();
    SetUpSemaphore(blockExisted);
    FAquired = RegisterProcess();
    LeaveGuard();
    if (!FAquired) DropBlock();
    return FAquired;
}

TvxSharedMutex* TvxMutexPosix::MapFile(const std::string& mutexName) {
    FMutexName = SharedMutexFileName(mutexName);
    for (;;) {
        bool created = false;
        const int fd = OpenOrCreateBlockFile(FMutexName.c_str(), created);
        if (fd < 0) return nullptr;
        struct stat status {};
        const bool known = fstat(fd, &status) == 0;
        TvxSharedMutex* const block = known ? MapBlockFile(fd, status, true) : nullptr;
        close(fd);
        // Opened just as the last holder removed it: the name is free again.
        if (known && status.st_nlink == 0) continue;
        SetAlreadyExisted(!created);
        FFileDevice = status.st_dev;
        FFileInode = status.st_ino;
        if (!block && created) RemoveOwnFile();
        return block;
    }
}

void TvxMutexPosix::DropBlock() {
    if (!FSharedMutex) return;
    if (FMutexName.empty())
        delete FSharedMutex;
    else
        munmap(FSharedMutex, SharedMutexBlockSize);
    FSharedMutex = nullptr;
}

void TvxMutexPosix::InitialiseNewBlock(bool named) {
    std::memset(FSharedMutex, 0, SharedMutexBlockSize);
    InitSharedMutex(&FSharedMutex->Lock);
    FSharedMutex->Named = named ? 1 : 0;
}

bool TvxMutexPosix::BlockIsUsable() {
    if (!WaitForReady(FSharedMutex)) return false;
    if (!TimedLockMutex(&FSharedMutex->Lock, SetUpWaitMs)) return false;
    pthread_mutex_unlock(&FSharedMutex->Lock);
    return true;
}

// A block whose set-up or guard is stuck is given up: the file goes, so that the next attempt makes a
// new one. False when our file cannot be removed, since another attempt would only find it again.
bool TvxMutexPosix::DiscardAbandonedBlock() {
    ZeroSemaphore(FSharedMutex);
    const bool removed = RemoveOwnFile();
    DropBlock();
    return removed;
}

// Removes the file at the name only while it is still the one we mapped; a file that another process
// made in its place is not ours. True when the name no longer holds our file.
bool TvxMutexPosix::RemoveOwnFile() {
    struct stat status {};
    if (lstat(FMutexName.c_str(), &status) != 0) return errno == ENOENT;
    if (!IsMappedFile(status)) return true;
    return unlink(FMutexName.c_str()) == 0 || errno == ENOENT;
}

bool TvxMutexPosix::NameHoldsMappedFile() {
    struct stat status {};
    return lstat(FMutexName.c_str(), &status) == 0 && IsMappedFile(status);
}

bool TvxMutexPosix::IsMappedFile(const struct stat& status) const {
    return status.st_dev == FFileDevice && status.st_ino == FFileInode;
}

bool TvxMutexPosix::EnterGuard() {
    if (FLockCount.fetch_add(1) > 0) return true;
    if (TimedLockMutex(&FSharedMutex->Lock, BlockMutexWaitMs)) return true;
    FLockCount.fetch_sub(1);
    return false;
}

void TvxMutexPosix::LeaveGuard() {
    if (FLockCount.fetch_sub(1) == 1) pthread_mutex_unlock(&FSharedMutex->Lock);
}

// Under the guard: frees the slots of processes that no longer exist.
void TvxMutexPosix::CountProcesses() {
    int32_t live = 0;
    for (int32_t& pid : FSharedMutex->PID_List) {
        if (pid == 0) continue;
        if (ProcessExists(pid))
            ++live;
        else
            pid = 0;
    }
    FSharedMutex->RefCount = live;
}

// Under the guard: the first process makes the semaphore; a later one repairs it when its mutex is
// stuck.
void TvxMutexPosix::SetUpSemaphore(bool blockExisted) {
    TvxSharedSemaphore& semaphore = FSharedMutex->Semaphore;
    if (FSharedMutex->RefCount == 0) {
        SetAlreadyExisted(false);
        InitSemaphore(FSharedMutex);
        ReadyFlag(FSharedMutex).store(1);
    } else if (blockExisted) {
        if (TimedLockMutex(&semaphore.Mutex, SetUpWaitMs))
            pthread_mutex_unlock(&semaphore.Mutex);
        else
            InitSemaphore(FSharedMutex);
    }
}

// Under the guard.
bool TvxMutexPosix::RegisterProcess() {
    for (int32_t& pid : FSharedMutex->PID_List) {
        if (pid != 0) continue;
        pid = getpid();
        ++FSharedMutex->RefCount;
        return true;
    }
    return false;
}

// Under the guard. The last process out clears the lock state and removes the file.
void TvxMutexPosix::UnregisterProcess() {
    CountProcesses();
    if (FSharedMutex->RefCount <= 0) return;
    int32_t* const end = FSharedMutex->PID_List + SharedMutexProcessSlots;
    int32_t* const own = std::find(FSharedMutex->PID_List, end, getpid());
    if (own == end) return;
    *own = 0;
    if (--FSharedMutex->RefCount > 0) return;
    ZeroSemaphore(FSharedMutex);
    if (!FMutexName.empty()) RemoveOwnFile();
}

void TvxMutexPosix::Close() {
    if (!FSharedMutex) return;
    // A guard that cannot be had leaves our slot behind; it is freed once this process is gone.
    if (FAquired && EnterGuard()) {
        UnregisterProcess();
        LeaveGuard();
    }
    FAquired = false;
    DropBlock();
}

bool TvxMutexPosix::LockLow(uint32_t waitTime) {
    if (!FSharedMutex) return false;
    TvxSharedSemaphore& semaphore = FSharedMutex->Semaphore;
    const uint32_t start = GetHighResTickCount();
    const bool entered =
        waitTime == 0 ? TryLockMutex(&semaphore.Mutex)
                      : TimedLockMutex(&semaphore.Mutex, waitTime == INFINITE ? BlockMutexWaitMs : waitTime);
    if (!entered) return false;
    if (semaphore.Locked && !HolderIsGone(semaphore)) {
        if (waitTime == 0) {
            pthread_mutex_unlock(&semaphore.Mutex);
            return false;
        }
        do {
            if (!WaitForUnlock(RemainingWait(waitTime, start))) return false;
        } while (semaphore.Locked && (waitTime == INFINITE || MillisecondsSince(start) <= waitTime));
        if (semaphore.Locked) {
            pthread_mutex_unlock(&semaphore.Mutex);
            return false;
        }
    }
    semaphore.Locked = 1;
    semaphore.LockedPID = static_cast<uint32_t>(getpid());
    pthread_mutex_unlock(&semaphore.Mutex);
    return true;
}

// One slice of waiting on the condition, with the semaphore's mutex held. A slice that ends without
// a signal releases the lock of a holder that is gone.
bool TvxMutexPosix::WaitForUnlock(uint32_t waitTime) {
    TvxSharedSemaphore& semaphore = FSharedMutex->Semaphore;
    const timespec deadline = CalendarDeadline(std::min(waitTime, ConditionSliceMs));
    int result = pthread_cond_timedwait(&semaphore.Condition, &semaphore.Mutex, &deadline);
    if (result == ENOTRECOVERABLE) return false;
    if (result == EOWNERDEAD) pthread_mutex_consistent(&semaphore.Mutex);
    if (result != 0 && HolderIsGone(semaphore)) semaphore.Locked = 0;
    return true;
}

void TvxMutexPosix::UnLockLow() {
    if (!FSharedMutex) return;
    TvxSharedSemaphore& semaphore = FSharedMutex->Semaphore;
    if (!TimedLockMutex(&semaphore.Mutex, BlockMutexWaitMs)) return;
    semaphore.Locked = 0;
    semaphore.LockedPID = 0;
    pthread_cond_signal(&semaphore.Condition);
    pthread_mutex_unlock(&semaphore.Mutex);
}

} // namespace vx
