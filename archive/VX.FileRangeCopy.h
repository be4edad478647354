#pragma once
// Copies between two open files inside the kernel (copy_file_range), in pieces of at most 1 MiB, for
// callers that fall back to reading and writing where the kernel cannot.

#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace vx {

inline constexpr int64_t kFileRangePiece = 1 << 20;

// copy_file_range's shape; a test replaces it to play a kernel that refuses or fails.
using TCopyFileRangeFunction = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);
// Null restores the system's.
void SetCopyFileRangeFunction(TCopyFileRangeFunction function);

// Copies up to count bytes from source at sourceOffset to dest at destOffset, the files' own positions
// untouched, and calls piece(done, length) after each piece; piece answering false stops the copy.
// Answers the bytes copied: fewer than count where the source ends, piece stops, or the kernel refuses
// or fails (EXDEV, ENOSYS, EOPNOTSUPP, EINVAL where it cannot copy between these files; any other
// error is left for the reading and writing that follow to report with its cause).
int64_t CopyFileRange(int source, int64_t sourceOffset, int dest, int64_t destOffset, int64_t count,
                      const std::function<bool(int64_t done, int64_t length)>& piece);

} // namespace vx
