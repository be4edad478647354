#pragma once
// Date-times as days since 1899-12-30 with the time of day as the fraction, as the program's data and
// interfaces carry them; conversion to and from Unix time, UTC and ISO 8601 text.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Before 1899-12-30 the whole part counts the day backwards and the fraction still adds time of day
// (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

inline constexpr int64_t kUnixDateDelta = 25569; // days from 1899-12-30 to 1970-01-01

TDateTime Now();
TDateTime NowUTC();

// Raises EConvertError for a date or time that does not exist.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& result);
// Rounds to the nearest millisecond first, so 23:59:59.9996 decodes as the next day's midnight.
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);

TDateTime UnixToDateTime(int64_t seconds);
// The whole second the moment lies in.
int64_t DateTimeToUnix(TDateTime value);
// Milliseconds since 1970-01-01 of a date-time, rounded to the nearest millisecond, and back.
int64_t DateTimeToUnixMilliseconds(TDateTime value);
TDateTime UnixMillisecondsToDateTime(int64_t milliseconds);

// With the local time zone's offset from UTC at that moment.
TDateTime LocalToUTC(TDateTime local);
TDateTime UTCToLocal(TDateTime utc);

// "yyyy-mm-ddThh:nn:ss.zzzZ"; a local input is converted to UTC first.
std::string DateToISO8601(TDateTime value, bool inputIsUTC = true);
// Accepts a date ("yyyy-mm-dd") optionally followed by "T" and a time (hh:nn, hh:nn:ss, with any number of
// fraction digits) and "Z" or an offset (+hh:mm, +hhmm, +hh). A text without an offset is UTC.
// The result is UTC, or local time when returnUTC is false.
bool TryISO8601ToDate(std::string_view text, TDateTime& result, bool returnUTC = true);
// Raises EConvertError "'<text>' is not a valid date and time".
TDateTime ISO8601ToDate(std::string_view text, bool returnUTC = true);

// Pattern letters, in either case: yyyy (yy), mm (m) month, dd (d), hh (h), nn (n), ss (s), zzz (z);
// mm or m right after an hour means minutes. Text in double or single quotes and every other character
// are copied.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

} // namespace vx
