/*
 * Implements each TEncoding as a private subclass, handed out as one function-local static
 * instance by the factory functions. GetBytes turns the program's UTF-8 into the target bytes and
 * GetString turns bytes back into UTF-8, using the Utf helpers for UTF-16 and UTF-32 and the
 * Base64 helpers for UTF-7's shifted runs. DetectPreamble tries the byte-order marks of UTF-8,
 * UTF-16LE and UTF-16BE against the start of a buffer.
 */
#include "runtime/Encoding.h"

#include "runtime/Base64.h"
#include "runtime/Utf.h"

#include <cstring>

namespace vx {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool HasPrefix(const uint8_t* data, size_t size, const TBytes& prefix) {
    // An empty prefix never matches, so an encoding without a mark never claims data.
    return !prefix.empty() && size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

// UTF-8 text passes through unchanged in both directions: the program's strings are UTF-8 already, and
// bytes that are not valid UTF-8 are kept rather than lost.
class TUtf8Encoding : public TEncoding {
  public:
    explicit TUtf8Encoding(bool withPreamble) : FWithPreamble(withPreamble) {}
    // The two UTF-8 instances differ only in mark and name; the bytes they produce and read are
    // the same.
    TBytes GetPreamble() const override { return FWithPreamble ? TBytes{0xEF, 0xBB, 0xBF} : TBytes{}; }
    TBytes GetBytes(std::string_view utf8) const override { return TBytes(utf8.begin(), utf8.end()); }
    std::string GetString(const uint8_t* data, size_t size) const override {
        return std::string(reinterpret_cast<const char*>(data), size);
    }
    std::string Name() const override { return FWithPreamble ? "UTF-8" : "UTF-8 (no byte-order mark)"; }

  private:
    bool FWithPreamble;
};

class TUtf16Encoding : public TEncoding {
  public:
    explicit TUtf16Encoding(bool bigEndian) : FBigEndian(bigEndian) {}
    TBytes GetPreamble() const override { return FBigEndian ? TBytes{0xFE, 0xFF} : TBytes{0xFF, 0xFE}; }

    TBytes GetBytes(std::string_view utf8) const override {
        const std::u16string units = Utf8ToUtf16(utf8);
        TBytes bytes;
        // Each UTF-16 unit gives exactly two bytes; a character outside the basic plane already
        // arrives as two surrogate units.
        bytes.reserve(units.size() * 2);
        for (const char16_t unit : units) {
            const auto high = static_cast<uint8_t>(unit >> 8);
            const auto low = static_cast<uint8_t>(unit & 0xFF);
            bytes.push_back(FBigEndian ? high : low);
            bytes.push_back(FBigEndian ? low : high);
        }
        return bytes;
    }

    // A lone last byte becomes U+FFFD, as do unpaired surrogates.
    std::string GetString(const uint8_t* data, size_t size) const override {
        std::u16string units;
        units.reserve(size / 2 + 1);
        // i + 1 < size stops before an odd last byte: with size 5, units come from bytes 0-1 and
        // 2-3, and byte 4 becomes U+FFFD below.
        for (size_t i = 0; i + 1 < size; i += 2) {
            const uint8_t first = data[i];
            const uint8_t second = data[i + 1];
            // Bytes 41 00 read as 0x0041 little endian but as 0x4100 big endian.
            units += static_cast<char16_t>(FBigEndian ? (first << 8) | second : (second << 8) | first);
        }
        if (size % 2 != 0) units += kReplacement;
        return Utf16ToUtf8(units);
    }

    std::string Name() const override { return FBigEndian ? "UTF-16BE" : "UTF-16LE"; }

  private:
    bool FBigEndian;
};

// RFC 2152 sets D and O and the white space that may appear unencoded. "+", "\" and "~" are not among
// them.
bool IsDirectUtf7(char16_t c) {
    if (c >= 0x80) return false;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("'(),-./:? \t\r\n!\"#$%&*;<=>@[]^_`{|}").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

class TUtf7Encoding : public TEncoding {
  public:
    TBytes GetPreamble() const override { return {}; }

    TBytes GetBytes(std::string_view utf8) const override {
        TBytes out;
        TBase64Writer shifted{out};
        for (const char16_t unit : Utf8ToUtf16(utf8)) {
            // "+" is written as the literal pair "+-" rather than starting a shifted run.
            if (unit == '+' || IsDirectUtf7(unit)) {
                // The closing "-" is needed only where the next byte would otherwise read as base64.
                if (shifted.Active())
                    shifted.Close(Base64Value(static_cast<uint8_t>(unit)) >= 0 || unit == '-');
                out.push_back(static_cast<uint8_t>(unit));
                if (unit == '+') out.push_back('-');
            } else {
                shifted.Put(unit);
            }
        }
        // A run still open at the end is closed with "-".
        if (shifted.Active()) shifted.Close(true);
        return out;
    }

    // Bytes above 0x7F are not UTF-7 and become U+FFFD.
    std::string GetString(const uint8_t* data, size_t size) const override {
        std::u16string units;
        units.reserve(size);
        // True between a "+" that opens a run and the byte that ends it.
        bool shifted = false;
        TBase64DigitReader reader;
        for (size_t i = 0; i < size; ++i) {
            const uint8_t c = data[i];
            if (shifted) {
                const int value = Base64Value(c);
                if (value >= 0) {
                    reader.Put(value);
                    uint32_t unit = 0;
                    // A unit is added only once Take yields 16 bits; until then the digit waits in
                    // the reader.
                    if (reader.Take(16, unit)) units += static_cast<char16_t>(unit);
                    continue;
                }
                // A byte outside base64 ends the run; unless it is "-", it falls through and is
                // read as an ordinary byte, so a "+" here can open a new run.
                shifted = false;
                if (c == '-') continue; // the "-" that ends a shifted run is absorbed
            }
            // "+-" is the escaped literal plus and is checked before a "+" opens a run.
            if (c == '+' && i + 1 < size && data[i + 1] == '-') {
                units += u'+';
                ++i;
            } else if (c == '+') {
                shifted = true;
                // Reset so bits left from an earlier run do not leak into this one.
                reader.Reset();
            } else {
                units += c < 0x80 ? static_cast<char16_t>(c) : kReplacement;
            }
        }
        return Utf16ToUtf8(units);
    }

    std::string Name() const override { return "UTF-7"; }

  private:
    // Writes UTF-16 code units as modified base64 after a "+".
    class TBase64Writer {
      public:
        // FDigits writes its base64 digits into the same vector FOut appends to.
        explicit TBase64Writer(TBytes& out) : FOut(out), FDigits(out) {}
        bool Active() const { return FActive; }
        void Put(char16_t unit) {
            // The opening "+" is written only for the first unit of a run.
            if (!FActive) FOut.push_back('+');
            FActive = true;
            FDigits.Put(unit, 16);
        }
        void Close(bool withDash) {
            FDigits.Flush();
            if (withDash) FOut.push_back('-');
            FActive = false;
        }

      private:
        TBytes& FOut;
        TBase64DigitWriter<TBytes> FDigits;
        bool FActive = false;
    };
};

class TAsciiEncoding : public TEncoding {
  public:
    TBytes GetPreamble() const override { return {}; }
    TBytes GetBytes(std::string_view utf8) const override {
        TBytes bytes;
        // Going through UTF-32 gives one "?" per code point, so "é" (two UTF-8 bytes) becomes a
        // single "?".
        for (const char32_t c : Utf8ToUtf32(utf8))
            bytes.push_back(c < 0x80 ? static_cast<uint8_t>(c) : '?');
        return bytes;
    }
    std::string GetString(const uint8_t* data, size_t size) const override {
        // Prefilled with "?", so each byte at or above 0x80 stays "?", one for one.
        std::string text(size, '?');
        for (size_t i = 0; i < size; ++i)
            if (data[i] < 0x80) text[i] = static_cast<char>(data[i]);
        return text;
    }
    std::string Name() const override { return "US-ASCII"; }
};

} // namespace

const TEncoding& TEncoding::UTF8() {
    // Built once on first call, thread-safely under C++11 rules for function-local statics, and
    // kept until program end.
    static const TUtf8Encoding encoding(true);
    return encoding;
}

const TEncoding& TEncoding::Default() {
    static const TUtf8Encoding encoding(false);
    return encoding;
}

const TEncoding& TEncoding::Unicode() {
    static const TUtf16Encoding encoding(false);
    return encoding;
}

const TEncoding& TEncoding::BigEndianUnicode() {
    static const TUtf16Encoding encoding(true);
    return encoding;
}

const TEncoding& TEncoding::UTF7() {
    static const TUtf7Encoding encoding;
    return encoding;
}

const TEncoding& TEncoding::ASCII() {
    static const TAsciiEncoding encoding;
    return encoding;
}

bool TEncoding::StartsWithPreamble(const uint8_t* data, size_t size) const {
    return HasPrefix(data, size, GetPreamble());
}

const TEncoding* TEncoding::DetectPreamble(const uint8_t* data, size_t size, size_t& preambleLength) {
    // Only these three have marks; UTF-7, ASCII and Default return empty ones, which HasPrefix
    // never matches.
    for (const TEncoding* encoding : {&UTF8(), &Unicode(), &BigEndianUnicode()}) {
        if (encoding->StartsWithPreamble(data, size)) {
            // 3 for UTF-8, 2 for either UTF-16.
            preambleLength = encoding->GetPreamble().size();
            return encoding;
        }
    }
    preambleLength = 0;
    return nullptr;
}

} // namespace vx
