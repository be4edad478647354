#include "foundation/VX.StringUtils.h"

#include "runtime/StringList.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(StringUtils, NaturalOrder) {
    struct TCase {
        const char* first;
        const char* second;
    };
    // Each first comes strictly before its second.
    const TCase before[] = {
        {"Profile 2", "Profile 10"},
        {"a1", "a01"},     // equal numbers: fewer characters first
        {"a1", "a 1"},     // the blank counts in that tie
        {"x1.10", "x1.5"}, // 1.10 reads as 1.1
        {"Beta", "alpha"}, // code units, letter case counts
        {"ab", "a b"},     // no decision in the walk: shorter first
        {"", "a"},
        {"v1.", "v1.0"}, // the "." belongs to the number even without a digit after it
        {"a ", "ab"},    // a blank that runs to the end stands before any character
        {"2", "a"},
        {"file9", "file10b"},
        {"\u00E9", "\u20AC"},     // U+00E9 before U+20AC
        {"\u20AC", "\U0001F600"}, // U+20AC before the surrogate pair D83D DE00
    };
    for (const TCase& c : before) {
        EXPECT_EQ(CompareStringsNatural(c.first, c.second), -1)
            << '"' << c.first << "\" vs \"" << c.second << '"';
        EXPECT_EQ(CompareStringsNatural(c.second, c.first), 1)
            << '"' << c.second << "\" vs \"" << c.first << '"';
    }
    const TCase equal[] = {{"", ""}, {"Profile 7", "Profile 7"}, {"a1b", "a1b"}};
    for (const TCase& c : equal)
        EXPECT_EQ(CompareStringsNatural(c.first, c.second), 0) << c.first;
}

TEST(StringUtils, SortsStringListsNaturally) {
    TStringList list;
    for (const char* name : {"Profile 10", "a", "Profile 2", "Profile 1"})
        list.Add(name);
    list.CustomSort(StringListCompareNatural);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "Profile 1");
    EXPECT_EQ(list[1], "Profile 2");
    EXPECT_EQ(list[2], "Profile 10");
    EXPECT_EQ(list[3], "a");
}

} // namespace
} // namespace vx
