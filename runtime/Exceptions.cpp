/*
 * Builds message text for the exceptions: printf-style formatting into a string, and the text of
 * an errno value.
 */
#include "runtime/Exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vx {

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // vsnprintf consumes the va_list it reads, so the length is measured on a copy and the second
    // call gets args untouched.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    // A length of zero, or a negative one from a formatting error, gives an empty string.
    if (length > 0) {
        // One extra byte holds the null vsnprintf writes; formatting 42 with "%d" measures 2, uses
        // 3 bytes, then trims to "42".
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), format, args);
        result.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return result;
}

std::string SysErrorMessage(int errorCode) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

} // namespace vx
