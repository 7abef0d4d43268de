/*
 * Converts between calendar parts, text and spreadsheet serials. Two helpers turn a proleptic
 * Gregorian date into days since 1970-01-01 and back. Serials are those day counts shifted by the
 * count of 1899-12-30, with the time of day as the fraction. Text is built by appending
 * fixed-width zero-padded fields into one string. FromSerial rounds to whole milliseconds before
 * splitting the value into parts.
 */
#include "values/DateTime.h"

#include <cmath>
#include <cstdio>

#include "base/Error.h"

namespace lw {

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day ends the year. Example 2000-03-01: y stays
    // 2000, era 5, yoe 0, doy 0, and the result is 5*146097-719468 = 11017.
    y -= m <= 2;
    // Floor division for negative years, so each 400-year era (146097 days) starts at a multiple
    // of 400.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0, and (153*mp+2)/5 gives the day of year of each month's first day.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    // Inverse of DaysFromCivil: shift to the 0000-03-01 origin, then split into era, year of era
    // and March-based day of year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The subtracted terms remove the leap days, so one division by 365 gives the year of era
    // (0..399).
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year in the March-based count.
    year = static_cast<int>(y + (month <= 2));
}

// -25569: serial 0 lies 25569 days before 1970-01-01.
const int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);
// 2958465, the serial day of 9999-12-31. FromSerial rejects anything from the next day on.
const int64_t kMaxSerialDay = DaysFromCivil(9999, 12, 31) - kSerialEpoch;

constexpr int kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Appends value zero-padded to width digits, as "%0*d" writes it.
void AppendDigits(std::string& out, int value, int width) {
    // The fast path takes only a non-negative value that fits in width digits; width is checked
    // before it indexes the table. 12345 at width 4, or -5, goes through snprintf, which widens
    // the field or prints the sign.
    if (value < 0 || width < 1 || width > 9 || value >= kPowersOfTen[width]) {
        // Out of the parts' ranges: the C library's text, sign and all.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
        out += buffer;
        return;
    }
    const size_t end = out.size() + static_cast<size_t>(width);
    out.resize(end);
    // Every position is written from the right; once value reaches 0 the remaining positions get
    // '0'. For example, 7 at width 2 gives "07".
    for (size_t i = end; i-- > end - static_cast<size_t>(width); value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

void AppendDate(std::string& out, const TDateTime& t) {
    AppendDigits(out, t.Year, 4);
    out += '-';
    AppendDigits(out, t.Month, 2);
    out += '-';
    AppendDigits(out, t.Day, 2);
}

void AppendTime(std::string& out, const TDateTime& t) {
    AppendDigits(out, t.Hour, 2);
    out += ':';
    AppendDigits(out, t.Minute, 2);
    out += ':';
    AppendDigits(out, t.Second, 2);
}
}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // Gives 0 for a month outside 1..12, so no day can pass a check against it.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string FloatText(double value) {
    char buffer[64];
    // Gives up to 15 significant digits, so 0.1 prints as "0.1" and not as its 17-digit binary
    // expansion.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

bool TDateTime::IsValid() const {
    return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month) &&
           Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 &&
           Nanosecond >= 0 && Nanosecond <= 999'999'999;
}

std::string TDateTime::DateText() const {
    std::string text;
    text.reserve(10);
    AppendDate(text, *this);
    return text;
}

std::string TDateTime::TimeText() const {
    std::string text;
    text.reserve(8);
    AppendTime(text, *this);
    return text;
}

std::string TDateTime::ToText(int fractionDigits) const {
    std::string text;
    text.reserve(30);
    AppendDate(text, *this);
    text += ' ';
    AppendTime(text, *this);
    if (fractionDigits > 0) {
        if (fractionDigits > 9) fractionDigits = 9;
        std::string fraction;
        // The fraction is padded to nine digits before it is cut, so leading zeros survive.
        // 5'000'000 ns with 3 digits gives ".005". Extra digits are cut off, not rounded.
        AppendDigits(fraction, Nanosecond, 9);
        text += '.';
        text.append(fraction, 0, static_cast<size_t>(fractionDigits));
    }
    return text;
}

int64_t TDateTime::DaysSinceSerialEpoch() const {
    // The unsigned casts rely on Month and Day being positive, as IsValid requires.
    return DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - kSerialEpoch;
}

double TDateTime::ToSerial() const {
    // Seconds of the day: 12:00:00 gives 43200, which is a fraction of 0.5.
    double seconds = Hour * 3600.0 + Minute * 60.0 + Second + Nanosecond / 1e9;
    return static_cast<double>(DaysSinceSerialEpoch()) + seconds / 86400.0;
}

TDateTime TDateTime::FromSerialDays(int64_t days) {
    TDateTime result;
    // No range check here. Direct callers may pass any count.
    CivilFromDays(days + kSerialEpoch, result.Year, result.Month, result.Day);
    return result;
}

TDateTime TDateTime::FromSerial(double serial) {
    // Rejects NaN, infinities, negatives and any serial from the day after 9999-12-31 on.
    if (!std::isfinite(serial) || serial < 0 || serial >= static_cast<double>(kMaxSerialDay + 1))
        throw ConversionError("'" + FloatText(serial) + "' is not a valid date and time");
    // Whole milliseconds since the epoch, so that 0.1 of a day is exactly
    // 02:24:00 and not 02:23:59.
    const int64_t totalMs = std::llround(serial * 86'400'000.0);
    int64_t days = totalMs / 86'400'000;
    int64_t ms = totalMs % 86'400'000;
    // A serial just below the limit can round to millisecond 0 of the next day. It is pulled back
    // to 23:59:59.999 of the last day.
    if (days > kMaxSerialDay) {  // rounded past the last representable millisecond
        days = kMaxSerialDay;
        ms = 86'399'999;
    }
    TDateTime result = FromSerialDays(days);
    // Example: serial 0.75 gives totalMs 64'800'000, day 0 and 18:00:00 on 1899-12-30.
    result.Hour = static_cast<int>(ms / 3'600'000);
    result.Minute = static_cast<int>(ms / 60'000 % 60);
    result.Second = static_cast<int>(ms / 1000 % 60);
    // Only millisecond precision survives, so Nanosecond is a multiple of 1'000'000.
    result.Nanosecond = static_cast<int>(ms % 1000) * 1'000'000;
    return result;
}

}  // namespace lw
