/*
 * Tests the date-time runtime, where a TDateTime is a double counting days from a zero day, with
 * the fraction giving the time of day. The tests cover encoding and decoding, rounding to the
 * millisecond, Unix seconds, local and UTC conversion, ISO 8601 writing and parsing, and pattern
 * formatting. Ms turns a value into whole Unix milliseconds, so most expectations compare integers
 * instead of doubles. Any test that needs local time first creates a ScopedTimeZone with kBerlin,
 * so its results do not depend on the machine's zone.
 */
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <memory>

namespace vx {
namespace {

// Comparing integer milliseconds keeps the expectations exact where two doubles for the same
// moment could differ in their last bits.
int64_t Ms(TDateTime value) {
    return DateTimeToUnixMilliseconds(value);
}

using test::kBerlin;
using test::ScopedTimeZone;

// Day 25569 is the Unix epoch, and noon adds 0.5, so 36526 days plus half a day gives 36526.5.
TEST(DateTime, EncodeGivesDaysSince1899) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1, 0, 0, 0, 0), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0), 36526.5);
    // Before the zero day the fraction also counts away from zero: one day back is -1, and six
    // more hours go to -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25); // earlier days count backwards
    // 08:32:26.123 is 30746123 ms, and 30746123 / 86400000 gives the fraction 0.3558579...
    EXPECT_NEAR(EncodeDateTime(2026, 12, 16, 8, 32, 26, 123), 46372.355857905095, 1e-9);
    EXPECT_NO_THROW(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    // Each array breaks exactly one field: a non-leap February 29, month 13, April 31, hour 24,
    // minute 60, millisecond 1000 and year 0. The streamed fields name the case that failed.
    for (const auto& bad : {std::array{2023, 2, 29, 0, 0, 0, 0}, std::array{2026, 13, 1, 0, 0, 0, 0},
                            std::array{2026, 4, 31, 0, 0, 0, 0}, std::array{2026, 1, 1, 24, 0, 0, 0},
                            std::array{2026, 1, 1, 0, 60, 0, 0}, std::array{2026, 1, 1, 0, 0, 0, 1000},
                            std::array{0, 1, 1, 0, 0, 0, 0}})
        EXPECT_THROW(EncodeDateTime(bad[0], bad[1], bad[2], bad[3], bad[4], bad[5], bad[6]), EConvertError)
            << bad[0] << "-" << bad[1] << "-" << bad[2] << " " << bad[3] << ":" << bad[4];
}

// The dates include values before the zero day, where the encoding is negative, as well as the
// last day of year 9999.
TEST(DateTime, DecodeRoundTripsEveryMillisecondPosition) {
    for (const auto& date : {std::array{1600, 2, 29}, std::array{1899, 12, 29}, std::array{1899, 12, 30},
                             std::array{1970, 1, 1}, std::array{2026, 12, 31}, std::array{9999, 12, 31}}) {
        // A step of 997 shares no factor with 1000, so msOfDay % 1000 takes every value from 0 to
        // 999 over the roughly 86,700 steps of a day.
        for (int64_t msOfDay = 0; msOfDay < 86400000; msOfDay += 997) {
            const int hour = static_cast<int>(msOfDay / 3600000),
                      minute = static_cast<int>(msOfDay / 60000 % 60);
            const int second = static_cast<int>(msOfDay / 1000 % 60), ms = static_cast<int>(msOfDay % 1000);
            int y, m, d, h, n, s, z;
            DecodeDateTime(EncodeDateTime(date[0], date[1], date[2], hour, minute, second, ms), y, m, d, h, n,
                           s, z);
            const std::array<int, 7> decoded{y, m, d, h, n, s, z};
            const std::array<int, 7> encoded{date[0], date[1], date[2], hour, minute, second, ms};
            // ASSERT stops at the first mismatch, so one bad date does not produce thousands of
            // failures.
            ASSERT_EQ(decoded, encoded) << date[0] << "-" << date[1] << "-" << date[2] << " +" << msOfDay;
        }
    }
}

TEST(DateTime, DecodeRoundsToTheNearestMillisecond) {
    const double millisecond = 1.0 / 86400000.0;
    // Just short of midnight is midnight of the next day, never 23:59:59 with 1000 ms.
    const TDateTime almostMidnight = EncodeDateTime(2026, 12, 31, 23, 59, 59, 999) + 0.6 * millisecond;
    // 0.6 ms past 23:59:59.999 rounds up to the next whole millisecond, and the carry moves
    // through the day, month and year.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", almostMidnight), "2027-01-01 00:00:00.000");
    // 1e-10 days is under 0.01 ms, so the value rounds back to noon rather than showing
    // 11:59:59.999.
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", 36526.5 - 1e-10), "12:00:00.000");
    // 0.4 ms rounds down, so the value stays on the whole second.
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", EncodeDateTime(2026, 1, 1, 8, 0, 0, 0) + 0.4 * millisecond),
              "08:00:00.000");
    // Adding one millisecond at a time keeps every step distinct.
    TDateTime value = EncodeDateTime(2026, 6, 1, 10, 0, 59, 0);
    // The rounding error builds up over 1500 floating additions, yet the result still lands on
    // 10:00:59 plus 1.5 s, which is 10:01:00.500.
    for (int i = 0; i < 1500; ++i)
        value += millisecond;
    EXPECT_EQ(FormatDateTime("nn:ss.zzz", value), "01:00.500");
}

// UnixToDateTime(0) is day 25569, and the time of day goes in as 1/86400 of a day per second.
TEST(DateTime, UnixTime) {
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2026, 12, 16, 8, 32, 26, 123)), 1797409946);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1797409946)), 1797409946);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-1)), -1); // 1969-12-31 23:59:59 lies in second -1
    // Half a second before the epoch is -0.5 s. It floors to -1 rather than truncating to 0.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1969, 12, 31, 23, 59, 59, 500)), -1);
    // The 2-second slack allows for the two clock reads falling on either side of a second
    // boundary.
    EXPECT_LE(std::abs(DateTimeToUnix(NowUTC()) - static_cast<int64_t>(std::time(nullptr))), 2);
}

// Each case is checked in both directions, and the cases sit on both sides of each Berlin clock
// change and across a year end.
TEST(DateTime, LocalAndUtcFollowTheZoneAtThatMoment) {
    ScopedTimeZone zone(kBerlin);
    struct Case {
        std::array<int, 7> utc;
        std::array<int, 7> local;
    };
    const Case cases[] = {
        {{2026, 1, 15, 12, 0, 0, 250}, {2026, 1, 15, 13, 0, 0, 250}},   // winter, +1
        {{2026, 7, 15, 12, 0, 0, 250}, {2026, 7, 15, 14, 0, 0, 250}},   // summer, +2
        {{2026, 3, 29, 0, 59, 59, 999}, {2026, 3, 29, 1, 59, 59, 999}}, // last moment before the change
        {{2026, 3, 29, 1, 30, 0, 0}, {2026, 3, 29, 3, 30, 0, 0}},       // just after it
        {{2026, 10, 25, 1, 30, 0, 0}, {2026, 10, 25, 2, 30, 0, 0}},     // after the change back
        {{2026, 12, 31, 23, 30, 0, 0}, {2027, 1, 1, 0, 30, 0, 0}},      // across the year
    };
    const auto encode = [](const std::array<int, 7>& f) {
        return EncodeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ms(UTCToLocal(encode(c.utc))), Ms(encode(c.local))) << DateToISO8601(encode(c.utc));
        EXPECT_EQ(Ms(LocalToUTC(encode(c.local))), Ms(encode(c.utc))) << DateToISO8601(encode(c.utc));
    }
    // The current offset is one or two hours depending on the season. The 2 s margin covers the
    // time between the Now and NowUTC calls.
    const int64_t offset = Ms(Now()) - Ms(NowUTC());
    EXPECT_TRUE(std::abs(offset - 3600000) < 2000 || std::abs(offset - 7200000) < 2000) << offset;
}

TEST(DateTime, ISO8601WritesUtcWithMilliseconds) {
    // By default the input is taken as UTC and written with a Z suffix, with milliseconds always
    // padded to three digits.
    EXPECT_EQ(DateToISO8601(EncodeDateTime(2026, 12, 16, 8, 32, 26, 123)), "2026-12-16T08:32:26.123Z");
    EXPECT_EQ(DateToISO8601(EncodeDateTime(2026, 1, 2, 3, 4, 5, 6)), "2026-01-02T03:04:05.006Z");
    ScopedTimeZone zone(kBerlin);
    // With false the input is local Berlin time, so 14:00 in summer is written as 12:00Z. Reading
    // with false converts back to local time.
    EXPECT_EQ(DateToISO8601(EncodeDateTime(2026, 7, 15, 14, 0, 0, 250), false), "2026-07-15T12:00:00.250Z");
    EXPECT_EQ(Ms(ISO8601ToDate("2026-07-15T12:00:00.250Z", false)),
              Ms(EncodeDateTime(2026, 7, 15, 14, 0, 0, 250)));
    // A local time written and read back is the same moment to the millisecond.
    const TDateTime local = EncodeDateTime(2026, 3, 29, 3, 0, 0, 1);
    // 03:00:00.001 falls just after the spring gap, so the round trip has to find the right offset
    // on that day.
    EXPECT_EQ(Ms(ISO8601ToDate(DateToISO8601(local, false), false)), Ms(local));
}

// An offset is subtracted to get UTC: 09:32 at +01:00 and 03:02 at -05:30 (plus 5:30) both give
// 08:32Z. Fractions round to the nearest millisecond, so .1229 gives 123, .12 gives 120 (moment -
// 3), and .9996 carries into the next second (moment - 123 + 1000).
TEST(DateTime, ISO8601ReadsTheCommonForms) {
    const int64_t moment = Ms(EncodeDateTime(2026, 12, 16, 8, 32, 26, 123));
    struct Case {
        std::string text;
        int64_t expected;
    };
    const Case cases[] = {
        {"2026-12-16T08:32:26.123Z", moment},
        {"2026-12-16T09:32:26.123+01:00", moment},
        {"2026-12-16T03:02:26.123-05:30", moment},
        {"2026-12-16T10:32:26.123+0200", moment},
        {"2026-12-16T09:32:26.123+01", moment},
        {"2026-12-16T08:32:26.123", moment}, // no offset: UTC
        {"2026-12-16t08:32:26,123z", moment},
        {"2026-12-16T08:32:26.1229Z", moment},
        {"2026-12-16T08:32:26.12Z", moment - 3},
        {"2026-12-16T08:32:26.1Z", moment - 23},
        {"2026-12-16T08:32:26Z", moment - 123},
        {"2026-12-16T08:32Z", moment - 26123},
        {"2026-12-16T08:32:26.9996Z", moment - 123 + 1000},
        {"2026-12-16", moment - (8 * 3600 + 32 * 60 + 26) * 1000 - 123},
    };
    for (const Case& c : cases) {
        TDateTime result = 0;
        ASSERT_TRUE(TryISO8601ToDate(c.text, result)) << c.text;
        EXPECT_EQ(Ms(result), c.expected) << c.text;
    }
    // The rejected forms include a one-digit offset, an offset of 24 hours, an hour with no
    // minutes, a fraction with no digits, trailing text and a two-digit year.
    for (const char* bad :
         {"", "garbage", "2026-13-01", "2026-02-30", "2026-12-16T25:00:00Z", "2026-12-16T08:60Z",
          "2026-12-16T08:32:26.Z", "2026-12-16T08:32:26.123+1", "2026-12-16T08:32:26.123+24:00",
          "2026-12-16X", "2026-12-16T08", "2026-12-16T08:32:26.123Z trailing", "26-12-16"}) {
        // Presetting 7 checks that a failed parse leaves the output argument untouched.
        TDateTime result = 7;
        EXPECT_FALSE(TryISO8601ToDate(bad, result)) << bad;
        EXPECT_EQ(result, 7) << bad;
    }
    // The throwing form raises EConvertError and quotes the input in its message. FAIL runs only
    // if nothing was thrown.
    try {
        ISO8601ToDate("yesterday");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'yesterday' is not a valid date and time");
    }
}

// Pattern letters work in either case. A single letter gives no padding, so z prints 45 rather
// than 045. The "m" after an hour pattern stands for minutes.
TEST(DateTime, FormatDateTimePatterns) {
    const TDateTime value = EncodeDateTime(2026, 2, 6, 8, 3, 9, 45);
    struct Case {
        std::string pattern;
        std::string expected;
    };
    const Case cases[] = {
        {"yyyymmddhhnnss", "20260206080309"},
        {"YYYY-MM-DD HH:NN:SS.ZZZ", "2026-02-06 08:03:09.045"},
        {"d/m/yy h:n:s.z", "6/2/26 8:3:9.45"},
        {"hh:mm", "08:03"}, // minutes after an hour
        {"mm", "02"},
        {"\"at\" hh 'o''clock' ", "at 08 oclock "},
        {"[yyyy] #", "[2026] #"},
        {"'unclosed", "unclosed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, value), c.expected) << c.pattern;
}

} // namespace
} // namespace vx
