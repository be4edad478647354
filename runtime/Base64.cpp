/*
 * Encodes and decodes base64 using the header's digit writer and reader. Encoding writes digits
 * through TLineSink, which breaks lines, and then appends '=' to a multiple of four. Decoding
 * validates and counts the whole text with CountDigits before allocating anything, then feeds
 * every digit to the reader and collects whole bytes.
 */
#include "runtime/Base64.h"

namespace vx {

namespace {

// Breaks the digits into lines as they come.
class TLineSink {
  public:
    TLineSink(std::string& out, size_t lineLength) : FOut(out), FLineLength(lineLength) {}

    void push_back(char c) {
        // A break goes before a digit once the line is full, so none follows the last digit;
        // lineLength 0 never breaks. With lineLength 4, eight digits give "ABCD\r\nEFGH".
        if (FLineLength > 0 && FColumn == FLineLength) {
            FOut += "\r\n";
            FColumn = 0;
        }
        FOut.push_back(c);
        ++FColumn;
    }

  private:
    std::string& FOut;
    size_t FLineLength;
    size_t FColumn = 0;
};

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// The number of digits when the text is well formed; none otherwise.
std::optional<size_t> CountDigits(std::string_view text) {
    size_t digits = 0, padding = 0;
    for (const char c : text) {
        if (IsLineBreak(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (Base64Value(static_cast<uint8_t>(c)) < 0 || padding > 0) return std::nullopt;
        ++digits;
    }
    // A group left with one digit holds only 6 bits, not a byte. With padding, the group must be
    // complete: "QQ==" passes, "QQ=" fails.
    if (digits % 4 == 1 || padding > 2 || (padding > 0 && (digits + padding) % 4 != 0)) return std::nullopt;
    return digits;
}

} // namespace

int Base64Value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string EncodeBase64(const uint8_t* data, size_t size, size_t lineLength) {
    const size_t digits = (size + 2) / 3 * 4;
    std::string out;
    out.reserve(digits + (lineLength > 0 && digits > 0 ? (digits - 1) / lineLength * 2 : 0));
    TLineSink sink(out, lineLength);
    TBase64DigitWriter<TLineSink> writer(sink);
    for (size_t i = 0; i < size; ++i)
        writer.Put(data[i], 8);
    writer.Flush();
    // (size·8 + 5) / 6 digits come from Put and Flush; for 4 bytes that is 6 of 8, so two '='
    // follow.
    for (size_t written = (size * 8 + 5) / 6; written < digits; ++written)
        sink.push_back('=');
    return out;
}

std::optional<TBytes> DecodeBase64(std::string_view text, size_t maxBytes) {
    const std::optional<size_t> digits = CountDigits(text);
    // digits·3/4 is the exact byte count (6 digits give 4 bytes), checked before the reserve.
    if (!digits || *digits * 3 / 4 > maxBytes) return std::nullopt;
    TBytes bytes;
    bytes.reserve(*digits * 3 / 4); // six bits a digit, whole bytes
    TBase64DigitReader reader;
    uint32_t byte = 0;
    for (const char c : text) {
        const int value = Base64Value(static_cast<uint8_t>(c));
        if (value < 0) continue; // line breaks and the padding
        reader.Put(value);
        // Bits left after the last whole byte come from the last digit's zero fill and are
        // dropped.
        if (reader.Take(8, byte)) bytes.push_back(static_cast<uint8_t>(byte));
    }
    return bytes;
}

} // namespace vx
