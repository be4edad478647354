#pragma once
// Opening a file or folder to every user of the computer.

#include <string>

namespace vx {

// Gives owner, group and others full access to path and, for a folder, makes what is later created
// inside it inherit that access. Answers true whatever of that the file system allowed.
bool GrantEveryoneFullAccess(const std::string& path);

// Replaces what GrantEveryoneFullAccess does (null restores the real one) and answers the replacement
// that was in place: a sandboxed run, such as a fuzz target, checks where access is asked for instead.
using TGrantAccessFunc = bool (*)(const std::string& path);
TGrantAccessFunc SetGrantEveryoneFullAccess(TGrantAccessFunc replacement);

} // namespace vx
