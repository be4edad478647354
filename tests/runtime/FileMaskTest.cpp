/*
 * Tests MatchesMask. "*" matches any run, including an empty one, and "?" matches exactly one
 * character, counted as a code point rather than a byte. Brackets give a set or range, and a
 * leading "!" negates it. Letters compare without regard to case, and that includes accented
 * letters.
 */
#include "runtime/FileMask.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

TEST(FileMask, MatchTable) {
    struct Case {
        std::string name;
        std::string mask;
        bool matches;
    };
    // A "[" with no closing "]" is an ordinary character, a trailing "-" in a set is literal, and
    // "*.*" needs a dot somewhere in the name.
    const Case cases[] = {
        {"Profile 2.vsp", "*.vsp", true},
        {"PROFILE.VSP", "*.vsp", true},
        {"profile.vsp", "*.VSP", true},
        {"\u00C9t\u00E9.vsp", "\u00E9T\u00C9.VSP", true},
        {"profile.vsp.bak", "*.vsp", false},
        {"a.txt", "?.txt", true},
        {"\u00E9.txt", "?.txt", true}, // one character of two bytes
        {"\U0001F600.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {".txt", "?.txt", false},
        {"b1", "[abc]1", true},
        {"B1", "[abc]1", true},
        {"d1", "[abc]1", false},
        {"m", "[a-z]", true},
        {"M", "[a-z]", true},
        {"5", "[a-z]", false},
        {"x7", "x[0-9]", true},
        {"b", "[!a-c]", false},
        {"d", "[!a-c]", true},
        {"-", "[a-]", true},
        {"[x", "[x", true}, // no "]": an ordinary "["
        {"ax", "[x", false},
        {"x.y", "*.*", true},
        {".hidden", "*.*", true},
        {"noext", "*.*", false},
        {"", "*", true},
        {"", "?", false},
        {"", "", true},
        {"a", "", false},
        {"abc", "a*c", true},
        {"abc", "a*b", false},
        {"abcbcd", "a*bcd", true}, // the first "bc" is a false start
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppx", false},
        {"abc", "**a**b**c**", true},
        {"aXbXc", "a?b*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

// Sixty "*a" pairs against 2000 "a"s would take exponential time for a matcher that retries every
// star at every position. Both calls have to return the right answer.
TEST(FileMask, ManyStarsDoNotBlowUp) {
    const std::string name(2000, 'a');
    std::string mask;
    for (int i = 0; i < 60; ++i)
        mask += "*a";
    EXPECT_FALSE(MatchesMask(name, mask + "*b"));
    EXPECT_TRUE(MatchesMask(name + "b", mask + "*b"));
}

} // namespace
} // namespace vx
