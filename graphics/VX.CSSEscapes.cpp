#include "graphics/VX.CSSEscapes.h"

#include "runtime/Utf.h"

namespace vx {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r' || c == '\f';
}

// An escape at text[at] (its backslash) appended to out; the position after it.
size_t Escape(std::string_view text, size_t at, std::string& out) {
    size_t pos = at + 1;
    if (pos >= text.size()) return pos;
    if (IsLineBreak(text[pos])) {
        // A continued line: "\r\n" is one break.
        return pos + (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1);
    }
    if (HexDigit(text[pos]) < 0) {
        out += text[pos];
        return pos + 1;
    }
    uint32_t code = 0;
    for (int digits = 0; digits < 6 && pos < text.size() && HexDigit(text[pos]) >= 0; ++digits)
        code = code * 16 + uint32_t(HexDigit(text[pos++]));
    const bool valid = code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    AppendUtf8(out, valid ? char32_t(code) : char32_t(0xFFFD));
    // One white space after the digits belongs to the escape.
    if (pos < text.size() && text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
        return pos + 2;
    if (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || IsLineBreak(text[pos]))) ++pos;
    return pos;
}

} // namespace

std::string CSSUnescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\\') {
            i = Escape(text, i, out);
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace vx
