// TDateTime: a calendar date and wall-clock time as written in a value,
// without a time zone, to the nanosecond. A plain struct so that callers (the
// row writer, the SQL builder) can read the parts or format them directly.
//
// Spreadsheet serials count days from 1899-12-30 (serial 0); the fraction of
// a serial is the time of day. Years run from 1 to 9999.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace lw {

struct TDateTime {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Nanosecond = 0;  // 0 .. 999'999'999

    auto operator<=>(const TDateTime&) const = default;

    // True when every part is in range: year 1..9999, a day that exists in
    // its month, hour 0..23, minute and second 0..59.
    bool IsValid() const;

    // "yyyy-mm-dd hh:nn:ss" followed by "." and the first fractionDigits
    // digits of the fraction when fractionDigits > 0 (at most 9).
    std::string ToText(int fractionDigits = 0) const;
    std::string DateText() const;  // "yyyy-mm-dd"
    std::string TimeText() const;  // "hh:nn:ss"

    // Days since 1899-12-30 (may be negative) for the date part.
    int64_t DaysSinceSerialEpoch() const;
    // The spreadsheet serial of this moment (days plus the day fraction).
    double ToSerial() const;
    // The moment of a serial, rounded to the millisecond; raises
    // ConversionError "'<number>' is not a valid date and time" for a
    // negative serial or one beyond 9999-12-31.
    static TDateTime FromSerial(double serial);
    // The date of a day count since 1899-12-30.
    static TDateTime FromSerialDays(int64_t days);
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// "%g"-style text of a number with 15 significant digits, as it appears in
// the message of an invalid serial.
std::string FloatText(double value);

}  // namespace lw
