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
// Length in UTF-16 code units.
size_t Utf16Length(std::string_view text);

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
bool EndsWith(std::string_view text, std::string_view suffix);
bool ContainsTextAscii(std::string_view text, std::string_view part);

// Decimal text to integer; raises EConvertError "'%s' is not a valid integer value" on anything else or
// on a value outside 32 bits.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& value);

} // namespace vx
