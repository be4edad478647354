#pragma once
// File-name masks: "*" matches any run of characters, "?" one character, "[abc]" one of a set, "[a-z]" one
// of a range, "[!a-c]" one outside the set. Letter case is ignored. A "[" without its "]" is an ordinary
// character.

#include <string_view>

namespace vx {

bool MatchesMask(std::string_view name, std::string_view mask);

} // namespace vx
