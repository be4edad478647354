#pragma once
// Base64 (RFC 4648, the standard alphabet with "=" padding): binary data as text in XML, in lines of 76
// characters separated by CR LF. The digit writer and reader below are the one bit packing of the program:
// whole bytes here and in data URLs, UTF-16 units in UTF-7's modified base64.

#include "runtime/Streams.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

inline constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of four: a line never splits a group of digits.
inline constexpr size_t Base64LineLength = 76;

// The value of a base64 digit; -1 for any other byte.
int Base64Value(uint8_t c);

// Bits in, in widths up to 16, digits out to anything with push_back (a string or TBytes).
template <class TOut> class TBase64DigitWriter {
  public:
    explicit TBase64DigitWriter(TOut& out) : FOut(out) {}

    void Put(uint32_t value, int width) {
        FBits = (FBits << width) | (value & ((1u << width) - 1));
        FBitCount += width;
        while (FBitCount >= 6) {
            FBitCount -= 6;
            FOut.push_back(static_cast<char>(Base64Alphabet[(FBits >> FBitCount) & 0x3F]));
        }
        FBits &= (1u << FBitCount) - 1;
    }

    // The bits left over, zero-filled to one more digit.
    void Flush() {
        if (FBitCount > 0)
            FOut.push_back(static_cast<char>(Base64Alphabet[(FBits << (6 - FBitCount)) & 0x3F]));
        FBits = 0;
        FBitCount = 0;
    }

  private:
    TOut& FOut;
    uint32_t FBits = 0;
    int FBitCount = 0;
};

// Digits in, bits out in widths up to 16.
class TBase64DigitReader {
  public:
    // value is a digit's value (0 to 63).
    void Put(int value) {
        FBits = (FBits << 6) | static_cast<uint32_t>(value);
        FBitCount += 6;
    }

    // The next width bits, once that many are in.
    bool Take(int width, uint32_t& value) {
        if (FBitCount < width) return false;
        FBitCount -= width;
        value = FBits >> FBitCount;
        FBits &= (1u << FBitCount) - 1;
        return true;
    }

    void Reset() {
        FBits = 0;
        FBitCount = 0;
    }

  private:
    uint32_t FBits = 0;
    int FBitCount = 0;
};

// Padded to a multiple of four digits; lines of lineLength digits separated by CR LF (none after the last
// line); lineLength 0 writes one line.
std::string EncodeBase64(const uint8_t* data, size_t size, size_t lineLength = Base64LineLength);
inline std::string EncodeBase64(const TBytes& bytes, size_t lineLength = Base64LineLength) {
    return EncodeBase64(bytes.data(), bytes.size(), lineLength);
}

// The bytes of a text such as EncodeBase64 writes: digits with line breaks (CR, LF) anywhere and "="
// padding at the end, which may be left out. None, with nothing allocated, for any other character,
// padding followed by a digit or longer than two, digits that stop one short of a byte (a lone digit
// after a multiple of four), or more than maxBytes bytes. The result takes at most the text's length
// x 3 / 4 bytes.
std::optional<TBytes> DecodeBase64(std::string_view text,
                                   size_t maxBytes = std::numeric_limits<size_t>::max());

} // namespace vx
