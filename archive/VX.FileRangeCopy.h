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
void SetCopyFileRangeFunction(TCopyFileRangeFunction Function);

// Copies up to Count bytes from Source at SourceOffset to Dest at DestOffset, the files' own positions
// untouched, and calls Piece(Done, Length) after each piece; Piece answering false stops the copy.
// Answers the bytes copied: fewer than Count where the source ends, Piece stops, or the kernel refuses
// or fails (EXDEV, ENOSYS, EOPNOTSUPP, EINVAL where it cannot copy between these files; any other
// error is left for the reading and writing that follow to report with its cause).
int64_t CopyFileRange(int Source, int64_t SourceOffset, int Dest, int64_t DestOffset, int64_t Count,
                      const std::function<bool(int64_t Done, int64_t Length)>& Piece);

} // namespace vx
