/*
 * Every UTF-8 reader here decodes through DecodeUtf8, so conversions, UTF-16 lengths and offsets
 * agree that each bad byte is one U+FFFD. Encoding goes through AppendUtf8 and AppendUtf16, which
 * turn values no Unicode scalar may take into U+FFFD. Case folding decodes, maps each code point
 * and re-encodes, while the ASCII helpers work byte by byte and leave every other byte alone. The
 * integer parsers trim, parse decimal with from_chars and report any failure as EConvertError.
 */
#include "runtime/Utf.h"

#include "runtime/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vx {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[pos]; advances pos. Invalid input yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view text, size_t& pos, bool& valid) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    valid = true;
    // ASCII needs no continuation bytes: one byte, one code point.
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // length stays 0 for a continuation byte or a lead of 0xF8 and above, which start no sequence;
    // minimum is the smallest value each length may encode, so overlong forms are caught below.
    size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    }
    // A sequence cut off by the end of the text is invalid; only its lead byte is consumed, so
    // decoding resumes at the next byte.
    if (length == 0 || pos + length > text.size()) {
        valid = false;
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            valid = false;
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC gives (0x2 << 6 | 0x02) << 6 | 0x2C =
        // 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and encoded surrogates are refused, again consuming one
    // byte: C0 80 gives code 0, below minimum 0x80, so the pair yields two U+FFFD, one per byte.
    if (code < minimum || code > 0x10FFFF || IsHighSurrogate(code) || IsLowSurrogate(code)) {
        valid = false;
        ++pos;
        return kReplacement;
    }
    pos += length;
    return code;
}

} // namespace

void AppendUtf8(std::string& out, char32_t c) {
    // Values that UTF-8 may not carry become U+FFFD before the length is chosen.
    if (c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacement;
    // One to four bytes by range; U+00E9 gives 0xC0 | 0x3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string Utf8ToUtf32(std::string_view text) {
    std::u32string result;
    // One code point per byte is an upper bound, since each decode consumes at least one byte.
    result.reserve(text.size());
    // The validity flag is not consulted: bad bytes stay in the result as U+FFFD.
    bool valid = true;
    for (size_t pos = 0; pos < text.size();)
        result += DecodeUtf8(text, pos, valid);
    return result;
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char32_t c : text)
        AppendUtf8(result, c);
    return result;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacement;
    // Past U+FFFF the value less 0x10000 splits into 10 high and 10 low bits: U+1F600 gives 0xF600
    // >> 10 = 0x3D, so D83D, and 0xF600 & 0x3FF = 0x200, so DE00.
    if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    bool valid = true;
    for (size_t pos = 0; pos < text.size();)
        AppendUtf16(result, DecodeUtf8(text, pos, valid));
    return result;
}

char32_t Utf16CodePointAt(std::u16string_view text, size_t position) {
    const char32_t unit = text[position];
    // Pairs only when a low surrogate directly follows a high one: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. Otherwise the unit itself comes back, an unpaired surrogate
    // included.
    if (IsHighSurrogate(unit) && position + 1 < text.size() && IsLowSurrogate(text[position + 1]))
        return 0x10000 + ((unit - 0xD800) << 10) + (text[position + 1] - 0xDC00);
    return unit;
}

namespace {

// The code units of a code point as Utf16CodePointAt read it (an unpaired surrogate is one).
size_t Utf16Units(char32_t c) {
    // A value at or past 0x10000 can only have come from a pair, so it spans two units; a lone
    // surrogate lies below that and spans one.
    return c >= 0x10000 ? 2 : 1;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t c = Utf16CodePointAt(text, i);
        // A lone surrogate reaches AppendUtf8 as itself and is written as U+FFFD there.
        AppendUtf8(result, c);
        i += Utf16Units(c);
    }
    return result;
}

size_t NextUtf16Position(std::u16string_view text, size_t position) {
    // At or past the end, the position clamps to the end.
    if (position >= text.size()) return text.size();
    return position + Utf16Units(Utf16CodePointAt(text, position));
}

size_t PreviousUtf16Position(std::u16string_view text, size_t position) {
    position = std::min(position, text.size());
    if (position == 0) return 0;
    // Steps back over two units only when they form a whole pair; a lone low surrogate is stepped
    // over by itself.
    const bool pair =
        position >= 2 && IsLowSurrogate(text[position - 1]) && IsHighSurrogate(text[position - 2]);
    return position - (pair ? 2 : 1);
}

bool IsValidUtf8(std::string_view text) {
    bool valid = true;
    for (size_t pos = 0; pos < text.size();) {
        DecodeUtf8(text, pos, valid);
        if (!valid) return false;
    }
    return true;
}

size_t Utf16Length(std::string_view text) {
    size_t units = 0;
    bool valid = true;
    for (size_t pos = 0; pos < text.size();)
        units += Utf16Units(DecodeUtf8(text, pos, valid));
    return units;
}

size_t Utf8OffsetOfUtf16(std::string_view text, size_t position) {
    size_t units = 0, pos = 0;
    bool valid = true;
    while (pos < text.size()) {
        // Decodes into next, so pos still holds the character's first byte when the count passes
        // position.
        size_t next = pos;
        units += Utf16Units(DecodeUtf8(text, next, valid));
        // For "a" followed by U+1F600 and position 2, the pair lifts the count from 1 to 3, past
        // 2, so the pair's start, byte 1, is returned.
        if (units > position) return pos;
        pos = next;
    }
    // A position at or past the text's unit count gives the byte size.
    return pos;
}

char32_t FoldCase(char32_t c) {
    // 'A' to 'Z' sit 32 below their lower case: 'A' (0x41) becomes 0x61.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // The range 0xC0 to 0xDE folds by 32, with 0xD7 left as it is.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs upper/lower as even/odd, except a shifted run from U+0139 to U+0148
        // and from U+0179 to U+017E.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // 0x178 folds outside the block, to 0xFF, and the values listed next come back unchanged.
        if (c == 0x178) return 0xFF;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // In the shifted runs odd values are upper case (0x139 becomes 0x13A); elsewhere even ones
        // are (0x100 becomes 0x101).
        if (oddUpper) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    // 0x391 to 0x3AB fold by 32 except 0x3A2; 0x410 to 0x42F fold by 32 and 0x400 to 0x40F by 80,
    // so 0x400 becomes 0x450.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

std::string FoldCase(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool valid = true;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const char32_t c = DecodeUtf8(text, pos, valid);
        // Each valid code point is folded and re-encoded; invalid bytes are copied unchanged
        // rather than replaced.
        if (valid)
            AppendUtf8(result, FoldCase(c));
        else
            result.append(text.substr(start, pos - start)); // keep invalid bytes as they are
    }
    return result;
}

bool SameTextFolded(std::string_view a, std::string_view b) {
    return CompareTextFolded(a, b) == 0;
}

int CompareTextFolded(std::string_view a, std::string_view b) {
    // Folds both texts in full, then the sign is that of std::string::compare on the folded bytes.
    return FoldCase(a).compare(FoldCase(b));
}

namespace {

char AsciiLowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

} // namespace

std::string AsciiLower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = AsciiLowerChar(c);
    return result;
}

std::string AsciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return result;
}

// Without copies: name lookups in the toolkit run this in their inner loops.
bool SameTextAscii(std::string_view a, std::string_view b) {
    // Texts of different lengths never match, since only A to Z change and each stays one byte.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
    return true;
}

bool LessTextAscii(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so bytes from 0x80 sort after every ASCII byte.
        const auto x = static_cast<unsigned char>(AsciiLowerChar(a[i]));
        const auto y = static_cast<unsigned char>(AsciiLowerChar(b[i]));
        if (x != y) return x < y;
    }
    // On a shared prefix, the shorter text orders first.
    return a.size() < b.size();
}

bool ContainsTextAscii(std::string_view text, std::string_view part) {
    // Lowers copies of both texts, unlike SameTextAscii; an empty part is found in any text.
    return AsciiLower(text).find(AsciiLower(part)) != std::string::npos;
}

namespace {
bool IsTrimmed(char c) {
    // Control bytes and the space are trimmed; bytes from 0x80, which begin or continue multi-byte
    // characters, never are.
    return static_cast<unsigned char>(c) <= 0x20;
}
} // namespace

std::string TrimLeft(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && IsTrimmed(text[first]))
        ++first;
    return std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
    size_t last = text.size();
    while (last > 0 && IsTrimmed(text[last - 1]))
        --last;
    return std::string(text.substr(0, last));
}

std::string Trim(std::string_view text) {
    return TrimLeft(TrimRight(text));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}
bool StartsWithTextAscii(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

int64_t StrToInt64(std::string_view text) {
    // Blanks around the number are allowed; the error message still quotes the text as given.
    const std::string trimmed = Trim(text);
    int64_t value = 0;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // from_chars accepts '-' but not '+', so a single leading '+' is skipped here.
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // Empty text, no digits, an out-of-range value or trailing characters all fail: "12ab" stops
    // at 'a', so end != last.
    if (trimmed.empty() || error != std::errc() || end != last)
        throw EConvertError(Format("'%s' is not a valid integer value", std::string(text).c_str()));
    return value;
}

int32_t StrToInt(std::string_view text) {
    const int64_t value = StrToInt64(text);
    // Parsed as 64 bits first so that a value out of 32-bit range gets the same message:
    // "3000000000" parses but exceeds the int32 maximum.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EConvertError(Format("'%s' is not a valid integer value", std::string(text).c_str()));
    return static_cast<int32_t>(value);
}

bool TryStrToInt(std::string_view text, int32_t& value) {
    // Only EConvertError becomes false; value is assigned only when the parse succeeds.
    try {
        value = StrToInt(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

} // namespace vx
