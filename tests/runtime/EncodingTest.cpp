/*
 * Tests TEncoding: byte-order mark detection, each encoding's preamble, UTF-16 byte order, round
 * trips through the Unicode encodings, UTF-7 against published examples, and what each encoding
 * does with bad input. Bytes and Text copy byte for byte between std::string and TBytes, so tests
 * can write byte sequences as string literals.
 */
#include "runtime/Encoding.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TBytes Bytes(std::string_view text) {
    return TBytes(text.begin(), text.end());
}
std::string Text(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// DetectPreamble returns the matching encoding and the length of its mark, or nullptr with a
// length of 0.
TEST(Encoding, DetectPreambleRecognisesEachMark) {
    struct Case {
        std::string bytes;
        const TEncoding* expected;
        size_t length;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFtext", &TEncoding::UTF8(), 3},
        {"\xFF\xFE"
         "a",
         &TEncoding::Unicode(), 2},
        {std::string("\xFE\xFF\0a", 4), &TEncoding::BigEndianUnicode(), 2},
        {"\xEF\xBB", nullptr, 0}, // cut short
        {"text", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        // Presetting 99 checks that the length is also written when nothing matches.
        size_t length = 99;
        const TBytes bytes = Bytes(c.bytes);
        EXPECT_EQ(TEncoding::DetectPreamble(bytes.data(), bytes.size(), length), c.expected) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
}

TEST(Encoding, PreamblesAndUtf16ByteOrder) {
    EXPECT_EQ(TEncoding::UTF8().GetPreamble(), (TBytes{0xEF, 0xBB, 0xBF}));
    // Default and UTF-7 write no mark at all.
    EXPECT_TRUE(TEncoding::Default().GetPreamble().empty());
    EXPECT_TRUE(TEncoding::UTF7().GetPreamble().empty());
    EXPECT_EQ(TEncoding::Unicode().GetPreamble(), (TBytes{0xFF, 0xFE}));
    EXPECT_EQ(TEncoding::BigEndianUnicode().GetPreamble(), (TBytes{0xFE, 0xFF}));
    // "A", the euro sign and an emoji that needs a surrogate pair.
    const std::string text = "A\u20AC\U0001F600";
    // "A" is 0x0041, the euro sign 0x20AC, and the emoji the surrogate pair 0xD83D 0xDE00. Unicode
    // writes each unit low byte first, and BigEndianUnicode writes it high byte first.
    EXPECT_EQ(TEncoding::Unicode().GetBytes(text), (TBytes{0x41, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(TEncoding::BigEndianUnicode().GetBytes(text),
              (TBytes{0x00, 0x41, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}));
}

TEST(Encoding, EveryUnicodeEncodingRoundTrips) {
    // The text mixes "+", "~" and "\", which UTF-7 cannot send directly, with non-Latin
    // characters, an emoji outside the basic plane, CR LF and a tab.
    const std::string text = "Gr\u00FC\u00DFe + ~\\ \u65E5\u672C\u8A9E \U0001F600-a\r\nline2\t!";
    for (const TEncoding* encoding : {&TEncoding::UTF8(), &TEncoding::Default(), &TEncoding::Unicode(),
                                      &TEncoding::BigEndianUnicode(), &TEncoding::UTF7()}) {
        EXPECT_EQ(encoding->GetString(encoding->GetBytes(text)), text) << encoding->Name();
    }
}

// Each case is checked both ways. A plain "+" is written as "+-". A shifted run can end without
// "-" when the next character, such as ".", cannot be read as base64.
TEST(Encoding, Utf7MatchesRfc2152Examples) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"Hi Mom -\u263A-!", "Hi Mom -+Jjo--!"},
        {"A\u2262\u0391.", "A+ImIDkQ."},
        {"\u65E5\u672C\u8A9E", "+ZeVnLIqe-"},
        {"1 + 1", "1 +- 1"},
        {"a~b", "a+AH4-b"}, // "~" is not sent directly, and "b" would read as base64 without the "-"
        {"\U0001F600", "+2D3eAA-"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(TEncoding::UTF7().GetBytes(c.text)), c.encoded) << c.text;
        EXPECT_EQ(TEncoding::UTF7().GetString(Bytes(c.encoded)), c.text) << c.encoded;
    }
    // A shifted run may end at the end of the text without "-".
    EXPECT_EQ(TEncoding::UTF7().GetString(Bytes("+ZeVnLIqe")), "\u65E5\u672C\u8A9E");
    // Bytes above 0x7F are not valid UTF-7, and each one decodes to U+FFFD.
    EXPECT_EQ(TEncoding::UTF7().GetString(Bytes("\xC3\xA9")), "\uFFFD\uFFFD");
}

TEST(Encoding, DecodingFaultsDependOnEncoding) {
    // UTF-8 keeps bytes that are not valid UTF-8, so nothing of a file is lost.
    const std::string invalid = "a\xC3(\xFF";
    EXPECT_EQ(TEncoding::UTF8().GetString(Bytes(invalid)), invalid);
    EXPECT_EQ(TEncoding::Default().GetString(Bytes(invalid)), invalid);
    // A lone high surrogate, then "A", then a lone last byte.
    EXPECT_EQ(TEncoding::Unicode().GetString(TBytes{0x00, 0xD8, 0x41, 0x00, 0x42}), "\uFFFDA\uFFFD");
    // 0xDC00 read high byte first is a low surrogate with no high one before it.
    EXPECT_EQ(TEncoding::BigEndianUnicode().GetString(TBytes{0xDC, 0x00, 0x00, 0x41}), "\uFFFDA");
    // ASCII replaces each non-ASCII character, not each byte, with one "?". So the two-byte
    // letters and the four-byte emoji each become a single "?".
    EXPECT_EQ(Text(TEncoding::ASCII().GetBytes("Gr\u00FC\u00DFe \U0001F600")), "Gr??e ?");
    // On decoding, a byte above 0x7F also becomes "?".
    EXPECT_EQ(TEncoding::ASCII().GetString(Bytes("ok\xE9")), "ok?");
}

} // namespace
} // namespace vx
