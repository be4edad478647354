#pragma once
// The recursive file listing: every file below a folder, hidden ones included, in the order the
// directory yields them (the files of a folder before its sub-folders).

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

// Called with the file's full path and its size; -1 when the file cannot be examined (a dangling link).
using TWalkFileEvent = std::function<void(const std::string& path, int64_t size)>;

// Links to folders are not followed (no cycles); links to files report their target's size. Sub-folders
// that cannot be opened and entries that vanish are passed over. A folder that cannot be opened at the
// top raises EInOutError.
void WalkFiles(const std::string& folder, const TWalkFileEvent& onFile);

} // namespace vx
