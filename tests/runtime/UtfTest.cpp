// UTF-16 positions of UTF-8 and UTF-16 texts: steps over surrogate pairs, the byte offset of a
// position, and the units a code point takes.

#include "runtime/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vx;

namespace {

// Each UTF-16 position of the text with the byte it starts at (a position inside a pair: the pair's).
struct TOffsetCase {
    const char* Name;
    std::string Text;
    std::vector<size_t> Offsets; // for positions 0 .. units, then one past the end
};

} // namespace

TEST(Utf16Positions, ByteOffsetsOfEveryPosition) {
    const TOffsetCase cases[] = {
        {"empty", "", {0, 0}},
        {"ASCII", "ab", {0, 1, 2, 2}},
        {"two bytes, three bytes", "\xC3\xA9\xE2\x82\xAC", {0, 2, 5, 5}},
        {"a pair between ASCII",
         "a\xF0\x9F\x98\x80"
         "b",
         {0, 1, 1, 5, 6, 6}},
        {"two pairs", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {0, 0, 4, 4, 8, 8}},
        {"invalid bytes count one unit each", "a\xE2\x82\xFF", {0, 1, 2, 3, 4, 4}},
    };
    for (const TOffsetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Utf16Length(c.Text) + 2, c.Offsets.size());
        EXPECT_EQ(Utf8ToUtf16(c.Text).size(), Utf16Length(c.Text));
        for (size_t position = 0; position < c.Offsets.size(); ++position)
            EXPECT_EQ(Utf8OffsetOfUtf16(c.Text, position), c.Offsets[position]) << "position " << position;
    }
}

// Steps from every position of a text; positions inside a pair step to the pair's ends.
TEST(Utf16Positions, StepsNeverSplitAPair) {
    const struct {
        const char* Name;
        std::u16string Text;
        std::vector<size_t> Next, Previous; // from positions 0 .. size + 1
    } cases[] = {
        {"empty", u"", {0, 0}, {0, 0}},
        {"a pair between letters", u"a\U0001F600b", {1, 3, 3, 4, 4, 4}, {0, 0, 1, 1, 3, 3}},
        {"two pairs", u"\U0001F600\U0001F600", {2, 2, 4, 4, 4, 4}, {0, 0, 0, 2, 2, 2}},
        {"unpaired surrogates are one unit each",
         u"\xD800"
         "a\xDC00",
         {1, 2, 3, 3, 3},
         {0, 0, 1, 2, 2}},
        {"a low before a high is no pair", u"\xDC00\xD800", {1, 2, 2, 2}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Next.size(), c.Text.size() + 2);
        for (size_t position = 0; position < c.Next.size(); ++position) {
            EXPECT_EQ(NextUtf16Position(c.Text, position), c.Next[position]) << "from " << position;
            EXPECT_EQ(PreviousUtf16Position(c.Text, position), c.Previous[position]) << "from " << position;
        }
    }
}

TEST(Utf16Positions, CodePointsAtPositionsAndBack) {
    const std::u16string text = u"\u00E9\U0001F600\xD800";
    EXPECT_EQ(Utf16CodePointAt(text, 0), U'\u00E9');
    EXPECT_EQ(Utf16CodePointAt(text, 1), U'\U0001F600');
    EXPECT_EQ(Utf16CodePointAt(text, 2), char32_t(0xDE00)) << "inside a pair: the low half";
    EXPECT_EQ(Utf16CodePointAt(text, 3), char32_t(0xD800)) << "a high half at the end is unpaired";
    std::u16string out;
    for (char32_t c : {U'A', U'\U0001F600', char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000)})
        AppendUtf16(out, c);
    EXPECT_EQ(out, u"A\U0001F600\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(text), "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
}
