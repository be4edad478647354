/*
 * Runs copy_file_range over a range through a replaceable function pointer held in an atomic, one
 * piece of at most kFileRangePiece bytes at a time. CopyFileRange loads the pointer once per call,
 * so a replacement set meanwhile applies only to later calls.
 */
#include "archive/VX.FileRangeCopy.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace vx {

namespace {

ssize_t SystemCopyFileRange(int source, off_t* sourceOffset, int dest, off_t* destOffset, size_t count,
                            unsigned flags) {
    return ::copy_file_range(source, sourceOffset, dest, destOffset, count, flags);
}

std::atomic<TCopyFileRangeFunction> gCopyFileRange{SystemCopyFileRange};

} // namespace

void SetCopyFileRangeFunction(TCopyFileRangeFunction function) {
    gCopyFileRange = function ? function : SystemCopyFileRange;
}

int64_t CopyFileRange(int source, int64_t sourceOffset, int dest, int64_t destOffset, int64_t count,
                      const std::function<bool(int64_t done, int64_t length)>& piece) {
    const TCopyFileRangeFunction copy = gCopyFileRange.load();
    int64_t done = 0;
    while (done < count) {
        // Both offsets are rebuilt from done on every pass, and passing pointers leaves the files'
        // own positions where they were.
        off_t from = sourceOffset + done;
        off_t to = destOffset + done;
        const auto length = static_cast<size_t>(std::min(count - done, kFileRangePiece));
        const ssize_t n = copy(source, &from, dest, &to, length, 0);
        // An interrupted call leaves done unchanged, so the same piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A refusal (EXDEV, ENOSYS, EOPNOTSUPP, EINVAL) or a failure: reading and writing go on.
        if (n <= 0) break;
        const int64_t copied = n;
        done += copied;
        // The callback gets the piece's start within the range, e.g. 1048576 and 4096 after two
        // pieces.
        if (!piece(done - copied, copied)) break;
    }
    return done;
}

} // namespace vx
