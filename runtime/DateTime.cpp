/*
 * Converts between TDateTime, a day count shifted by kUnixDateDelta whose fraction is the time of
 * day, and a calendar, ISO 8601 text and formatted text. Every conversion passes through signed
 * Unix milliseconds and proleptic Gregorian day counts. Local time comes from the C library's
 * localtime_r and timegm at the moment in question. Parsing reads into Unix milliseconds, then
 * into TDateTime; formatting decodes a TDateTime into fields first.
 */
#include "runtime/DateTime.h"

#include "runtime/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace vx {

namespace {

constexpr int64_t kMsPerDay = 86400000;

int64_t FloorDiv(int64_t a, int64_t b) {
    // Rounds toward minus infinity: FloorDiv(-1, 1000) is -1, not 0, so times before 1970 still
    // get a time of day from 0 upward.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           millisecond >= 0 && millisecond < 1000;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the era-based civil-calendar algorithm).
int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, so the leap day ends the year. For 2000-03-01: era 5,
    // yearOfEra 0, dayOfYear 0, giving 5·146097 − 719468 = 11017.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int64_t UnixMilliseconds(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // int64_t{1000} widens the product before it can overflow int.
    return DaysFromCivil(year, month, day) * kMsPerDay +
           ((hour * 60 + minute) * 60 + second) * int64_t{1000} + millisecond;
}

// Seconds that local time is ahead of UTC at the moment t.
int64_t LocalOffsetSeconds(int64_t unixSeconds) {
    const auto t = static_cast<time_t>(unixSeconds);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return 0;
    // timegm reads the local fields as if they were UTC, so the difference is the offset at that
    // moment. If localtime_r fails, the result is 0, the same as UTC.
    return static_cast<int64_t>(::timegm(&local)) - unixSeconds;
}

int64_t RealTimeMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int64_t DateTimeToUnixMilliseconds(TDateTime value) {
    // In a TDateTime the integer part is the day and the fraction's magnitude is the time of day,
    // whatever the sign. So -1.25 is day -1 at 06:00: whole is -1 and timeOfDay is 21600000.
    // llround rounds to the nearest millisecond.
    const double whole = std::trunc(value);
    const auto timeOfDay = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
    return (static_cast<int64_t>(whole) - kUnixDateDelta) * kMsPerDay + timeOfDay;
}

TDateTime UnixMillisecondsToDateTime(int64_t milliseconds) {
    // Flooring keeps the remainder between 0 and one day, so the fraction is never negative.
    const int64_t days = FloorDiv(milliseconds, kMsPerDay);
    const double whole = static_cast<double>(days + kUnixDateDelta);
    const double fraction =
        static_cast<double>(milliseconds - days * kMsPerDay) / static_cast<double>(kMsPerDay);
    // This mirrors the read above: day -1 at 06:00 becomes -1 − 0.25 = -1.25.
    return whole >= 0 ? whole + fraction : whole - fraction;
}

TDateTime Now() {
    return UTCToLocal(NowUTC());
}

TDateTime NowUTC() {
    return UnixMillisecondsToDateTime(RealTimeMilliseconds());
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& result) {
    // Ranges are checked before any arithmetic; only years 1 to 9999 are accepted.
    if (!IsValidDate(year, month, day) || !IsValidTime(hour, minute, second, millisecond)) return false;
    result =
        UnixMillisecondsToDateTime(UnixMilliseconds(year, month, day, hour, minute, second, millisecond));
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    TDateTime result = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, result))
        throw EConvertError(Format("Invalid date/time: %04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day,
                                   hour, minute, second, millisecond));
    return result;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
    const int64_t total = DateTimeToUnixMilliseconds(value);
    const int64_t days = FloorDiv(total, kMsPerDay);
    CivilFromDays(days, year, month, day);
    int64_t rest = total - days * kMsPerDay;
    // rest is within one day because of the floor, so hour is at most 23.
    millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    second = static_cast<int>(rest % 60);
    rest /= 60;
    minute = static_cast<int>(rest % 60);
    hour = static_cast<int>(rest / 60);
}

TDateTime UnixToDateTime(int64_t seconds) {
    return UnixMillisecondsToDateTime(seconds * 1000);
}

int64_t DateTimeToUnix(TDateTime value) {
    // Floors, so half a second before 1970 gives -1.
    return FloorDiv(DateTimeToUnixMilliseconds(value), 1000);
}

TDateTime UTCToLocal(TDateTime utc) {
    const int64_t milliseconds = DateTimeToUnixMilliseconds(utc);
    return UnixMillisecondsToDateTime(milliseconds + LocalOffsetSeconds(FloorDiv(milliseconds, 1000)) * 1000);
}

// The offset is looked up at the moment the local time denotes: first guessed from the local reading itself,
// then taken again at the corrected moment, which settles it on both sides of a daylight-saving change.
TDateTime LocalToUTC(TDateTime local) {
    const int64_t milliseconds = DateTimeToUnixMilliseconds(local);
    const int64_t guess = FloorDiv(milliseconds, 1000);
    // guess minus its own offset approximates the UTC moment, and the offset is read again there.
    // With +3600, a local 12:00 is looked up at 11:00 UTC.
    const int64_t offset = LocalOffsetSeconds(guess - LocalOffsetSeconds(guess));
    return UnixMillisecondsToDateTime(milliseconds - offset * 1000);
}

std::string DateToISO8601(TDateTime value, bool inputIsUTC) {
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(inputIsUTC ? value : LocalToUTC(value), year, month, day, hour, minute, second,
                   millisecond);
    // Local input is converted first, so the text is always UTC with milliseconds and "Z".
    return Format("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day, hour, minute, second, millisecond);
}

namespace {

class TIsoReader {
  public:
    explicit TIsoReader(std::string_view text) : FText(text) {}
    bool AtEnd() const { return FPos >= FText.size(); }
    bool Skip(char c) {
        if (AtEnd() || FText[FPos] != c) return false;
        ++FPos;
        return true;
    }
    bool SkipAny(std::string_view set) {
        if (AtEnd() || set.find(FText[FPos]) == std::string_view::npos) return false;
        ++FPos;
        return true;
    }
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
    // Exactly count decimal digits.
    bool Number(size_t count, int& value) {
        // No sign is accepted, and fewer than count digits fail without moving on.
        if (FPos + count > FText.size()) return false;
        value = 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = FText[FPos + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        FPos += count;
        return true;
    }
    // One or more digits after the decimal sign, rounded to milliseconds (1000 is possible).
    bool Fraction(int& milliseconds) {
        const size_t start = FPos;
        int scale = 100;
        milliseconds = 0;
        while (!AtEnd() && FText[FPos] >= '0' && FText[FPos] <= '9') {
            const int digit = FText[FPos] - '0';
            // The first three digits are weighted 100, 10 and 1. The fourth rounds up when it is 5
            // or more, and later digits are read but ignored: ".9996" gives 1000.
            if (scale > 0)
                milliseconds += digit * scale;
            else if (FPos - start == 3 && digit >= 5)
                ++milliseconds;
            scale /= 10;
            ++FPos;
        }
        return FPos > start;
    }

  private:
    std::string_view FText;
    size_t FPos = 0;
};

// Minutes that the written time is ahead of UTC.
bool ReadZone(TIsoReader& reader, int& offsetMinutes) {
    offsetMinutes = 0;
    // No zone, like "Z", means UTC.
    if (reader.SkipAny("Zz") || reader.AtEnd()) return true;
    const char sign = reader.Peek();
    if (!reader.SkipAny("+-")) return false;
    int hours = 0, minutes = 0;
    if (!reader.Number(2, hours) || hours > 23) return false;
    // Minutes are needed only if something follows the hours, and the colon is optional: "+05",
    // "+0530" and "+05:30" all parse.
    if (!reader.AtEnd()) {
        reader.Skip(':');
        if (!reader.Number(2, minutes) || minutes > 59) return false;
    }
    offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

bool ParseISO8601(std::string_view text, int64_t& unixMilliseconds) {
    TIsoReader reader(text);
    int year, month, day, hour = 0, minute = 0, second = 0, millisecond = 0, offsetMinutes = 0;
    if (!reader.Number(4, year) || !reader.Skip('-') || !reader.Number(2, month) || !reader.Skip('-') ||
        !reader.Number(2, day) || !IsValidDate(year, month, day))
        return false;
    // 'T', 't' or a space may separate date and time. A date alone means midnight UTC.
    if (reader.SkipAny("Tt ")) {
        if (!reader.Number(2, hour) || !reader.Skip(':') || !reader.Number(2, minute)) return false;
        if (reader.Skip(':')) {
            if (!reader.Number(2, second)) return false;
            if (reader.SkipAny(".,") && !reader.Fraction(millisecond)) return false;
        }
        // The time is checked with 0 milliseconds, because a fraction of 1000 carries into the
        // next second when added below.
        if (!IsValidTime(hour, minute, second, 0) || !ReadZone(reader, offsetMinutes)) return false;
    }
    if (!reader.AtEnd()) return false;
    // The offset is subtracted: 10:00+02:00 becomes 08:00 UTC.
    unixMilliseconds = UnixMilliseconds(year, month, day, hour, minute, second, 0) + millisecond -
                       int64_t{offsetMinutes} * 60000;
    return true;
}

} // namespace

bool TryISO8601ToDate(std::string_view text, TDateTime& result, bool returnUTC) {
    int64_t milliseconds = 0;
    if (!ParseISO8601(text, milliseconds)) return false;
    const TDateTime utc = UnixMillisecondsToDateTime(milliseconds);
    // Anything but returnUTC converts the moment to local time.
    result = returnUTC ? utc : UTCToLocal(utc);
    return true;
}

TDateTime ISO8601ToDate(std::string_view text, bool returnUTC) {
    TDateTime result = 0;
    if (!TryISO8601ToDate(text, result, returnUTC))
        throw EConvertError(Format("'%s' is not a valid date and time", std::string(text).c_str()));
    return result;
}

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string Padded(int value, int width) {
    // The width is passed as an argument; wider values are not cut.
    return Format("%0*d", width, value);
}

} // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Quoted text is copied without its quotes; an unclosed quote copies to the end.
        if (c == '"' || c == '\'') {
            const size_t close = pattern.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? pattern.size() : close;
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end == pattern.size() ? end : end + 1;
            continue;
        }
        const char letter = LowerAscii(c);
        if (std::string_view("ymdhnsz").find(letter) == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && LowerAscii(pattern[i + run]) == letter)
            ++run;
        // Runs of y of any length are read whole: 1 or 2 give a two-digit year, more give four
        // digits. Other letters are capped at 2, and z at 3, so "ddd" prints the day twice, as
        // "05" and then "5".
        if (letter != 'y') run = std::min<size_t>(run, letter == 'z' ? 3 : 2);
        const int width = static_cast<int>(run);
        switch (letter) {
        case 'y':
            out += run <= 2 ? Padded(year % 100, 2) : Padded(year, 4);
            break;
        case 'm':
            // afterHour survives literal characters, so in "hh:mm" the mm is the minute; any other
            // letter resets it.
            out += Padded(afterHour ? minute : month, width);
            break;
        case 'd':
            out += Padded(day, width);
            break;
        case 'h':
            out += Padded(hour, width);
            break;
        case 'n':
            out += Padded(minute, width);
            break;
        case 's':
            out += Padded(second, width);
            break;
        default:
            // Only "zzz" pads to three digits; z and zz print the millisecond unpadded.
            out += Padded(millisecond, run == 3 ? 3 : 1);
            break;
        }
        afterHour = letter == 'h';
        i += run;
    }
    return out;
}

} // namespace vx
