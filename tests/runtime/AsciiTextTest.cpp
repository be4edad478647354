/*
 * Tests the ASCII-only case-insensitive text helpers. Each comparison is checked against the same
 * comparison on AsciiLower copies, and TAsciiCaseLess is checked as a std::map ordering in which
 * spellings that differ only in ASCII case name one key.
 */
#include "runtime/Utf.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Comparisons that ignore the case of A to Z only, against lower-casing both sides.
TEST(AsciiText, SameLessAndPrefixAgreeWithComparingLowerCasedCopies) {
    struct TCase {
        const char *A, *B;
    };
    // '[' lies between 'Z' and 'a' in ASCII, so "Z" < "[" on raw bytes, but lowered "z" > "[": the
    // helpers must lower before ordering.
    const TCase cases[] = {
        {"", ""},
        {"Fill", "fill"},
        {"FILL.Color", "fill.color"},
        {"fill", "fil"},
        {"a", "B"},
        {"B", "a"},
        {"Z", "["},
        {"z", "["},
        {"@", "a"},
        {"\xC3\x84", "\xC3\xA4"}, // not ASCII: Ä and ä stay apart
        {"ab\x80", "AB\x7F"},
        {"vx.window.bk1.style", "VX.Window.BK2.style"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " / " + c.B);
        const std::string a = vx::AsciiLower(c.A), b = vx::AsciiLower(c.B);
        EXPECT_EQ(vx::SameTextAscii(c.A, c.B), a == b);
        EXPECT_EQ(vx::LessTextAscii(c.A, c.B), a < b);
        // Both argument orders are checked so that a one-sided result shows up.
        EXPECT_EQ(vx::LessTextAscii(c.B, c.A), b < a);
        EXPECT_EQ(vx::StartsWithTextAscii(c.A, c.B), a.starts_with(b));
        EXPECT_EQ(vx::StartsWithTextAscii(c.B, c.A), b.starts_with(a));
    }
}

TEST(AsciiText, CaseLessMapFindsAnySpellingOfAKey) {
    std::map<std::string, int, vx::TAsciiCaseLess> map;
    map["Vx.Button.Style"] = 1;
    map["vx.edit.style"] = 2;
    EXPECT_EQ(map.count("VX.BUTTON.STYLE"), 1u);
    // Lookup by std::string_view compiles only because TAsciiCaseLess is a transparent comparator.
    EXPECT_EQ(map.find(std::string_view("vx.Edit.Style"))->second, 2);
    // operator[] finds the existing entry and overwrites its value, keeping the first spelling as
    // the key.
    map["VX.EDIT.STYLE"] = 3; // the same key
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find("vx.edit.style")->second, 3);
    EXPECT_EQ(map.count("vx.edit.styles"), 0u);
}
