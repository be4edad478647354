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

void SetCopyFileRangeFunction(TCopyFileRangeFunction Function) {
    gCopyFileRange = Function ? Function : SystemCopyFileRange;
}

int64_t CopyFileRange(int Source, int64_t SourceOffset, int Dest, int64_t DestOffset, int64_t Count,
                      const std::function<bool(int64_t Done, int64_t Length)>& Piece) {
    const TCopyFileRangeFunction copy = gCopyFileRange.load();
    int64_t done = 0;
    while (done < Count) {
        off_t from = SourceOffset + done;
        off_t to = DestOffset + done;
        const auto length = static_cast<size_t>(std::min(Count - done, kFileRangePiece));
        const ssize_t n = copy(Source, &from, Dest, &to, length, 0);
        if (n < 0 && errno == EINTR) continue;
        // A refusal (EXDEV, ENOSYS, EOPNOTSUPP, EINVAL) or a failure: reading and writing go on.
        if (n <= 0) break;
        const int64_t piece = n;
        done += piece;
        if (!Piece(done - piece, piece)) break;
    }
    return done;
}

} // namespace vx
