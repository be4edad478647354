#pragma once
// UTF-8 is the program's string form; these helpers convert to UTF-16 where code units are counted or
// compared, and fold letter case for comparisons that ignore it.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Invalid UTF-8 sequences decode to U+FFFD, one per offending byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates encode as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);

bool IsValidUtf8(std::string_view text);

// UTF-16 positions, as edits and text layouts count them: a character past U+FFFF takes two code
// units, a surrogate pair, and no position inside a pair starts or ends a character.
constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// Length in UTF-16 code units.
size_t Utf16Length(std::string_view text);
// Appends the one or two code units of a code point; one that is no character becomes U+FFFD.
void AppendUtf16(std::u16string& out, char32_t codePoint);
// The character starting at `position` (< text.size()): a whole pair, or an unpaired surrogate as it
// is.
char32_t Utf16CodePointAt(std::u16string_view text, size_t position);
// One character on or back from `position`, never into a pair; clamped to the text.
size_t NextUtf16Position(std::u16string_view text, size_t position);
size_t PreviousUtf16Position(std::u16string_view text, size_t position);
// Where UTF-16 position `position` of the UTF-8 text starts in its bytes. A position inside a pair
// gives the pair's start, one past the end the text's size; an invalid byte counts as one unit, as
// Utf8ToUtf16 makes it.
size_t Utf8OffsetOfUtf16(std::string_view text, size_t position);

// Simple one-to-one lower-case mapping (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic).
char32_t FoldCase(char32_t c);
std::string FoldCase(std::string_view text);
bool SameTextFolded(std::string_view a, std::string_view b);
// Compares after case folding; <0, 0, >0.
int CompareTextFolded(std::string_view a, std::string_view b);

// Only the letters A to Z change.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
// Orders as if both were AsciiLower'ed, without copies; usable as a map's transparent comparator.
bool LessTextAscii(std::string_view a, std::string_view b);
struct TAsciiCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return LessTextAscii(a, b); }
};

// Removes characters up to U+0020 at both ends (or one end).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

bool StartsWith(std::string_view text, std::string_view prefix);
// Whether text starts with prefix, the case of A to Z aside.
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool ContainsTextAscii(std::string_view text, std::string_view part);

// Decimal text to integer; raises EConvertError "'%s' is not a valid integer value" on anything else or
// on a value outside 32 bits.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& value);

} // namespace vx
