/*
 * Checks the numeric helpers and the application path helpers. RoundToDigits rounds at a power of
 * ten with halves away from zero, and MulDivFloat rounds a*b/c with halves to even. Both must
 * round to nearest whatever rounding mode the caller chose, and leave that mode as it was. The
 * path tests swap how the executable's own link is read through SetReadLinkFunction, where nullptr
 * restores the default.
 */
#include "foundation/VX.FPUFix.h"

#include "runtime/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>

namespace vx {
namespace {

TEST(FPUFix, RoundToDigitsRoundsHalvesAwayFromZero) {
    struct TCase {
        int8_t digits;
        double value;
        double expected;
    };
    // Digits is the power of ten to round at: 2 turns 149 into 100 and -150 into -200, while -1
    // turns -0.25 into -0.3.
    const TCase cases[] = {
        {0, 2.5, 3},       {0, -2.5, -3}, {0, 2.4999, 2}, {-2, 1.2345, 1.23},
        {-1, -0.25, -0.3}, {1, 15, 20},   {2, 149, 100},  {2, -150, -200},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(RoundToDigits(c.digits, c.value), c.expected, 1e-12) << int(c.digits) << " " << c.value;
}

TEST(FPUFix, RoundingIsNearestWhateverTheCallerSelectedAndTheCallersModeSurvives) {
    std::fesetround(FE_UPWARD);
    const int32_t half = MulDivFloat(9, 1, 2);
    const double rounded = RoundToDigits(0, 2.5);
    const int modeAfter = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(half, 4);
    EXPECT_EQ(rounded, 3);
    EXPECT_EQ(modeAfter, FE_UPWARD);
}

TEST(FPUFix, MulDivFloatRoundsHalvesToEven) {
    struct TCase {
        int32_t a, b, c, expected;
    };
    // A zero divisor answers -1. 9/2 = 4.5 goes to the even 4 and 11/2 = 5.5 to 6. The case
    // 2000000000*3/4 must still give 1500000000 even though the product is beyond the int32 range.
    const TCase cases[] = {{5, 3, 0, -1},
                           {7, 3, 2, 10},
                           {9, 1, 2, 4},
                           {11, 1, 2, 6},
                           {-7, 3, 2, -10},
                           {10, 10, 3, 33},
                           {2000000000, 3, 4, 1500000000}};
    for (const TCase& c : cases)
        EXPECT_EQ(MulDivFloat(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(FPUFix, IsBetweenAcceptsEitherOrderAndTheBounds) {
    EXPECT_TRUE(IsBetween(5, 10, 0));
    EXPECT_TRUE(IsBetween(10, 0, 10));
    EXPECT_TRUE(IsBetween(0, 0, 10));
    EXPECT_FALSE(IsBetween(11, 0, 10));
    EXPECT_FALSE(IsBetween(-0.001, 10, 0));
    EXPECT_FALSE(IsBetween(0.1, 0.1f, 1)); // the bound is the single-precision value, just above 0.1
}

TEST(FPUFix, AppFileNameIsTheRunningTestProgram) {
    const std::string exe = GetAppFileName();
    EXPECT_EQ(ExtractFileName(exe), "test_foundation");
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(GetAppFolder(), ExtractFilePath(exe));
    EXPECT_EQ(GetAppFolder().back(), '/');
}

ssize_t OwnPathUnknown(const char*, char*, size_t) {
    errno = EACCES;
    return -1;
}

TEST(FPUFix, WithoutTheExecutablesLinkThereIsNoAppFolder) {
    SetReadLinkFunction(OwnPathUnknown);
    const std::string name = GetAppFileName(), folder = GetAppFolder();
    SetReadLinkFunction(nullptr);
    EXPECT_EQ(name, "");
    EXPECT_EQ(folder, "");
    // After the failing reader is removed, the program's name is found again, so passing nullptr
    // must bring back the default lookup.
    EXPECT_EQ(ExtractFileName(GetAppFileName()), "test_foundation");
}

} // namespace
} // namespace vx
