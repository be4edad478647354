/*
 * Compares two UTF-8 texts in natural order after converting both to UTF-16. Each text gets a
 * cursor that skips blanks and reads runs of digits as numbers, which then compare by value. Any
 * other code unit compares directly. The list callback applies the same comparison to two items of
 * a string list.
 */
#include "foundation/VX.StringUtils.h"

#include "runtime/StringList.h"
#include "runtime/Utf.h"

#include <cmath>

namespace vx {

namespace {

// A cursor over UTF-16 code units that reads 0 past the end, like a terminated string.
class TNaturalCursor {
  public:
    explicit TNaturalCursor(const std::u16string& text) : FText(text) {}

    bool AtCharacter() const { return FIndex < FText.size(); }
    char16_t Current() const { return AtCharacter() ? FText[FIndex] : u'\0'; }
    void Advance() { ++FIndex; }
    bool AtDigit() const { return Current() >= u'0' && Current() <= u'9'; }

    int SkipBlanks() {
        int count = 0;
        for (; Current() == u' '; Advance())
            ++count;
        return count;
    }

    // Digits with at most one "." (kept even when no digit follows); answers the value and adds the
    // characters read to count.
    double ReadNumber(int& count) {
        double value = 0;
        bool seenDot = false;
        int fractionDigits = 0;
        for (;; Advance(), ++count) {
            const char16_t c = Current();
            if (c == u'.' && !seenDot) {
                seenDot = true;
            } else if (c >= u'0' && c <= u'9') {
                const int digit = c - u'0';
                if (!seenDot) {
                    value = value * 10 + digit;
                } else {
                    // Each fraction digit is scaled by a float power of ten: "3.25" reads 3, then
                    // adds 2 times 0.1f and 5 times 0.01f.
                    const float power = std::pow(10.0f, static_cast<float>(-++fractionDigits));
                    value += digit * power;
                }
            } else {
                return value;
            }
        }
    }

  private:
    const std::u16string& FText;
    size_t FIndex = 0;
};

template <typename T> int CompareValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareStringsNatural(const std::string& s1, const std::string& s2) {
    const std::u16string text1 = Utf8ToUtf16(s1);
    const std::u16string text2 = Utf8ToUtf16(s2);
    TNaturalCursor cursor1(text1);
    TNaturalCursor cursor2(text2);
    while (cursor1.AtCharacter() && cursor2.AtCharacter()) {
        int count1 = cursor1.SkipBlanks();
        int count2 = cursor2.SkipBlanks();
        if (cursor1.AtDigit() && cursor2.AtDigit()) {
            const double number1 = cursor1.ReadNumber(count1);
            const double number2 = cursor2.ReadNumber(count2);
            if (const int order = CompareValues(number1, number2); order != 0) return order;
            // Equal values fall back to the characters read, leading blanks included: " 7" counts
            // 2 and "7" counts 1, so " 7" comes after "7".
            if (const int order = CompareValues(count1, count2); order != 0) return order;
            // No Advance here: ReadNumber already stands on the first character after the number.
            continue;
        }
        // A cursor that skipped to its end reads 0, which comes before any character, so "a "
        // comes before "a b".
        if (const int order = CompareValues(cursor1.Current(), cursor2.Current()); order != 0) return order;
        cursor1.Advance();
        cursor2.Advance();
    }
    // Reached when either text runs out; the total lengths decide, so "a" comes before "ab" and
    // equal texts give 0.
    return CompareValues(text1.size(), text2.size());
}

int StringListCompareNatural(TStringList& list, int index1, int index2) {
    return CompareStringsNatural(list[index1], list[index2]);
}

} // namespace vx
