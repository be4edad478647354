#pragma once
// CSS escapes replaced as the renderer's style parser reads them: "\64 ata:" is "data:", and a backslash
// before a line break continues a string on the next line. The gate judges the data URLs of what the
// parser reads, not of the text as written.

#include <string>
#include <string_view>

namespace vx {

std::string CSSUnescaped(std::string_view text);

} // namespace vx
