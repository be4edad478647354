#pragma once
// Well-formed XML nested as deep as asked: the input of every depth-limit test.

#include <string>

namespace vx::test {

// depth <a> elements, one inside the other, with inner at the bottom.
inline std::string NestedXML(int depth, const std::string& inner = {}) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

} // namespace vx::test
