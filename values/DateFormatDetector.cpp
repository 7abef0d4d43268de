/*
 * Recognises which of a list of date and time layouts a text is written in, and describes the
 * capture groups of each layout. Each kLayouts template is expanded once into a strict and a
 * relaxed regex, split into its groups, given a TDatePart per group, and given a required and an
 * allowed character set; the catalogue is one function-local static shared by every detector.
 * Detection trims, upper-cases and unquotes the text, then tries entries in table order and
 * returns the first whose character sets and regex both accept it. A successful DetectIndex leaves
 * the winning entry's groups in the detector's match_.
 */
#include "values/DateFormatDetector.h"

#include <map>

#include "base/StrUtil.h"

namespace lw {

namespace {

// The group patterns dates are written with; a parse reads a matched group
// by the token of its group pattern.
const std::vector<std::pair<std::string, std::string>>& Tokens() {
    // Function-local, so that a detector made during static initialisation
    // of another file still sees the table.
    static const std::vector<std::pair<std::string, std::string>> tokens = {
        {R"((\d{4}))", "YEAR_4_REG"},
        {R"((\d{2}))", "YEAR_2_REG"},
        {R"((1[0-2]|0?[0-9]))", "MONTH_D_REG"},
        {R"((1[0-2]|0[0-9]))", "MONTH_D_2_REG"},
        {R"(([^\d\s\-\\]*))", "MONTH_W_REG"},
        {R"(([1|2][0-9]|3[0-1]|0?[0-9]))", "DAY_REG"},
        {R"(([1|2][0-9]|3[0-1]|0[0-9]))", "DAY_2_REG"},
        {R"((2[0-4]|1[0-9]|0?[0-9]))", "HOUR_REG"},
        {R"(([0-5]?[0-9]))", "MINUTE_REG"},
        {R"((0?[0-9]|[1-5][0-9]))", "SECOND_REG"},
        {R"((\d{3}))", "F3_REG"},
        {R"((\d{6}))", "F6_REG"},
        {R"((\d{7}))", "F7_REG"},
        {R"((\d{9}))", "F9_REG"},
    };
    return tokens;
}

// The layouts, in detection order. %NAME% stands for the group pattern of
// token NAME; %ZONE% for an optional sign, hour, optional colon and optional
// minute; %AMPM% for a run of characters that are neither digits nor blanks.
// Entry 26 has unescaped dots between its date groups on purpose.
const std::pair<const char*, const char*> kLayouts[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", R"(^%DAY_REG%/%MONTH_W_REG%/%YEAR_4_REG%:%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+%ZONE%$)"},
    {"mon dd yyyy hh:miAM", R"(^%MONTH_W_REG%\s+%DAY_REG%\s+%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%%AMPM%$)"},
    {"mm/dd/yyyy", R"(^%MONTH_D_REG%/%DAY_REG%/%YEAR_4_REG%$)"},
    {"yyyy.mm.dd", R"(^%YEAR_4_REG%\.%MONTH_D_REG%\.%DAY_REG%$)"},
    {"dd/mm/yyyy", R"(^%DAY_REG%/%MONTH_D_REG%/%YEAR_4_REG%$)"},
    {"dd.mm.yyyy", R"(^%DAY_REG%\.%MONTH_D_REG%\.%YEAR_4_REG%$)"},
    {"dd-mm-yyyy", R"(^%DAY_REG%-%MONTH_D_REG%-%YEAR_4_REG%$)"},
    {"dd mon yyyy", R"(^%DAY_REG%\s+%MONTH_W_REG%\s+%YEAR_4_REG%$)"},
    {"mon dd, yyyy", R"(^%MONTH_W_REG%\s+%DAY_REG%,\s+%YEAR_4_REG%$)"},
    {"hh24:mi:ss", R"(^%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"mon dd yyyy hh:mi:ss:fffAM", R"(^%MONTH_W_REG%\s+%DAY_REG%\s+%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%:%F3_REG%%AMPM%$)"},
    {"mm-dd-yyyy", R"(^%MONTH_D_REG%-%DAY_REG%-%YEAR_4_REG%$)"},
    {"yyyy/mm/dd", R"(^%YEAR_4_REG%/%MONTH_D_REG%/%DAY_REG%$)"},
    {"yyyymmdd", R"(^(19|20)%YEAR_2_REG%%MONTH_D_2_REG%%DAY_2_REG%$)"},
    {"yyyymmddhh24miss", R"(^%YEAR_4_REG%%MONTH_D_2_REG%%DAY_2_REG%%HOUR_REG%%MINUTE_REG%%SECOND_REG%$)"},
    {"dd mon yyyy hh24:mi:ss:fff", R"(^%DAY_REG%\s+%MONTH_W_REG%\s+%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%:%F3_REG%$)"},
    {"hh24:mi:ss:fff", R"(^%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%:%F3_REG%$)"},
    {"hh24:mi:ss AM", R"(^%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+%AMPM%$)"},
    {"yyyy-mm-dd hh24:mi:ss", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy-mm-dd hh24:mi", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%$)"},
    {"yyyymmdd hh24:mi:ss", R"(^%YEAR_4_REG%%MONTH_D_2_REG%%DAY_2_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy-mm-dd hh24:mi:ss.f", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.(\d)$)"},
    {"yyyy-mm-dd hh24:mi:ss.ff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%YEAR_2_REG%$)"},
    {"yyyy-mm-dd hh24:mi:ss.fff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F3_REG%$)"},
    {"yyyy-mm-ddThh24:mi:ss.fff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F3_REG%$)"},
    {"yyyy.mm.dd hh24:mi:ss.fff", R"(^%YEAR_4_REG%.%MONTH_D_REG%.%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F3_REG%$)"},
    {"yyyy mm dd hh24:mi:ss", R"(^%YEAR_4_REG%\s+%MONTH_D_REG%\s+%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"mm/dd/yy", R"(^%MONTH_D_REG%/%DAY_REG%/%YEAR_2_REG%$)"},
    {"yy.mm.dd", R"(^%YEAR_2_REG%\.%MONTH_D_REG%\.%DAY_REG%$)"},
    {"dd/mm/yy", R"(^%DAY_REG%/%MONTH_D_REG%/%YEAR_2_REG%$)"},
    {"dd.mm.yy", R"(^%DAY_REG%\.%MONTH_D_REG%\.%YEAR_2_REG%$)"},
    {"dd-mm-yy", R"(^%DAY_REG%-%MONTH_D_REG%-%YEAR_2_REG%$)"},
    {"dd mon yy", R"(^%DAY_REG%\s+%MONTH_W_REG%\s+%YEAR_2_REG%$)"},
    {"mon dd, yy", R"(^%MONTH_W_REG%\s+%DAY_REG%,\s+%YEAR_2_REG%$)"},
    {"mm-dd-yy", R"(^%MONTH_D_REG%-%DAY_REG%-%YEAR_2_REG%$)"},
    {"yy/mm/dd", R"(^%YEAR_2_REG%/%MONTH_D_REG%/%DAY_REG%$)"},
    {"yymmdd", R"(^%YEAR_2_REG%%MONTH_D_2_REG%%DAY_2_REG%$)"},
    {"yyyymm", R"(^%YEAR_4_REG%%MONTH_D_2_REG%$)"},
    {"yyyy-mm", R"(^%YEAR_4_REG%-%MONTH_D_2_REG%$)"},
    {"mm/dd/yy hh:mi:ss AM", R"(^%MONTH_D_REG%/%DAY_REG%/%YEAR_2_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+%AMPM%$)"},
    {"yyyy-mm-dd", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%$)"},
    {"dd/mm/yyyy hh24:mi:ss", R"(^%DAY_REG%/%MONTH_D_REG%/%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"mm.dd.yyyy hh24.mi.ss", R"(^%MONTH_D_REG%\.%DAY_REG%\.%YEAR_4_REG%\s+%HOUR_REG%\.%MINUTE_REG%\.%SECOND_REG%$)"},
    {"yyyy/mm/dd hh24:mi", R"(^%YEAR_4_REG%/%MONTH_D_REG%/%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%$)"},
    {"dd/mm/yyyy hh24:mi", R"(^%DAY_REG%/%MONTH_D_REG%/%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%$)"},
    {"dd-mon-yy", R"(^%DAY_REG%-%MONTH_W_REG%-%YEAR_2_REG%$)"},
    {"yyyy/mm/dd AM hh:mi:ss", R"(^%YEAR_4_REG%/%MONTH_D_REG%/%DAY_REG%\s+%AMPM%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy-mm-dd AM hh:mi:ss", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%AMPM%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%-%HOUR_REG%\.%MINUTE_REG%\.%SECOND_REG%\.%F6_REG%$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F6_REG%$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F7_REG%$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F9_REG%$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F7_REG%\s+%ZONE%$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F6_REG%%ZONE%$)"},
    {"dy, dd mon yyyy", R"(^\w{3},\s+%DAY_REG%\s+%MONTH_W_REG%\s+%YEAR_4_REG%$)"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", R"(^\w{3},\s+%DAY_REG%\s+%MONTH_W_REG%\s+%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+%ZONE%$)"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", R"(^\w{3}\s+%MONTH_W_REG%\s+%DAY_REG%\s+%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+(GMT)%ZONE%$)"},
    {"dy mon dd hh24:mi:ss TZR yyyy", R"(^\w{3}\s+%MONTH_W_REG%\s+%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+%ZONE%\s+%YEAR_4_REG%$)"},
    {"ISODate", R"(^ISODATE)"},
    {"yyyy-mm-dd hh24:mi:ssTZR", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%%ZONE%$)"},
    {"yyyy-mm-dd hh24:mi:ssZ", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%Z$)"},
    {"yyyy-mm-ddThh24:mi:ssZ", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F3_REG%Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F6_REG%Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F6_REG%$)"},
    {"yyyy-mm-ddThh24:mi:ss", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy-mm-ddThh24:mi:ssTZR", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%%ZONE%$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%T%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\.%F3_REG%%ZONE%$)"},
    {"dd.mm.yyyy.", R"(^%DAY_REG%\.%MONTH_D_REG%\.%YEAR_4_REG%\.$)"},
    {"dd.mm.yyyy. hh24:mi:ss", R"(^%DAY_REG%\.%MONTH_D_REG%\.%YEAR_4_REG%\.\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"dd.mm.yyyy hh24:mi:ss", R"(^%DAY_REG%\.%MONTH_D_REG%\.%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy/mm/dd hh24:mi:ss", R"(^%YEAR_4_REG%/%MONTH_D_REG%/%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"mm/dd/yy hh24:mi:ss", R"(^%MONTH_D_REG%/%DAY_REG%/%YEAR_2_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"dd-mm-yy hh24:mi", R"(^%YEAR_2_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%$)"},
    {"mm/dd/yyyy hh:mi:ss AM", R"(^%MONTH_D_REG%/%DAY_REG%/%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+%AMPM%$)"},
    {"dd/mm/yyyy hh:mi:ss AM", R"(^%DAY_REG%/%MONTH_D_REG%/%YEAR_4_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+%AMPM%$)"},
    {"mm/dd/yy hh:mi AM", R"(^%MONTH_D_REG%/%DAY_REG%/%YEAR_2_REG%\s+%HOUR_REG%:%MINUTE_REG%\s+%AMPM%$)"},
    {"dd/mm/yyyy hh24.mi", R"(^%DAY_REG%/%MONTH_D_REG%/%YEAR_4_REG%\s+%HOUR_REG%\.%MINUTE_REG%$)"},
    {"yyyy_mm_dd_hh24:mi:ss", R"(^%YEAR_4_REG%_%MONTH_D_REG%_%DAY_REG%_%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy_mm_dd hh24:mi:ss", R"(^%YEAR_4_REG%_%MONTH_D_REG%_%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy_mm_dd hh24_mi_ss", R"(^%YEAR_4_REG%_%MONTH_D_REG%_%DAY_REG%\s+%HOUR_REG%_%MINUTE_REG%_%SECOND_REG%$)"},
    {"yyyy:mm:dd", R"(^%YEAR_4_REG%:%MONTH_D_REG%:%DAY_REG%$)"},
    {"yyyy:mm:dd hh24:mi:ss", R"(^%YEAR_4_REG%:%MONTH_D_REG%:%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%$)"},
    {"yyyy:mm:dd hh24:mi:ssTZR", R"(^%YEAR_4_REG%:%MONTH_D_REG%:%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%%ZONE%$)"},
    {"yyyy-mm-dd hh24:mi:ss UTC", R"(^%YEAR_4_REG%-%MONTH_D_REG%-%DAY_REG%\s+%HOUR_REG%:%MINUTE_REG%:%SECOND_REG%\s+(UTC)$)"},
    {"Excel Time", R"(^0\.(\d*)$)"},
    {"Excel Date", R"(^(\d{1,5})$)"},
    {"Excel DateTime", R"(^(\d{1,5})\.(\d*)$)"},
};

// Looks a token up by name in table order; an unknown name yields the empty pattern, so its
// placeholder expands to nothing.
const std::string& TokenPattern(std::string_view token) {
    for (const auto& [pattern, name] : Tokens())
        if (name == token) return pattern;
    // Static, because the function returns a reference.
    static const std::string none;
    return none;
}

// Group patterns of the relaxed layouts: the digit count of each part
// without its range.
const std::pair<const char*, const char*> kRelaxedTokens[] = {
    {"MONTH_D_REG", R"((\d{1,2}))"},  {"MONTH_D_2_REG", R"((\d{2}))"}, {"DAY_REG", R"((\d{1,2}))"},
    {"DAY_2_REG", R"((\d{2}))"},      {"HOUR_REG", R"((\d{1,2}))"},    {"MINUTE_REG", R"((\d{1,2}))"},
    {"SECOND_REG", R"((\d{1,2}))"},
};

// Replaces each %NAME% placeholder of a layout template with its group pattern and copies every
// other character as written, so the template's anchors, escapes and separators stay regex syntax.
// For example, "^%HOUR_REG%:%MINUTE_REG%$" becomes "^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$", or
// "^(\d{1,2}):(\d{1,2})$" when relaxed.
std::string ExpandLayout(std::string_view layout, bool relaxed = false) {
    auto group = [relaxed](std::string_view token) -> std::string {
        // Relaxed mode takes the kRelaxedTokens pattern when the token is listed there and the
        // strict pattern otherwise, so years and fractions keep their exact digit counts.
        if (relaxed)
            for (const auto& [name, pattern] : kRelaxedTokens)
                if (name == token) return pattern;
        return TokenPattern(token);
    };
    // Built through the same lambda, so a relaxed layout also relaxes its zone; the zone adds two
    // capture groups, hour then minute, and the trailing ? makes the minute group optional.
    const std::string zone = "[+|-]?" + group("HOUR_REG") + ":?" + group("MINUTE_REG") + "?";
    // Unlike MONTH_W_REG, the AM/PM run also admits hyphens and backslashes, which keeps the texts
    // of the two groups distinct for AssignParts.
    static const std::string ampm = R"(([^\d\s]*))";
    std::string out;
    size_t i = 0;
    while (i < layout.size()) {
        if (layout[i] == '%') {
            size_t end = layout.find('%', i + 1);
            std::string_view name = layout.substr(i + 1, end - i - 1);
            if (name == "ZONE") out += zone;
            else if (name == "AMPM") out += ampm;
            else out += group(name);
            i = end + 1;
        } else {
            out += layout[i++];
        }
    }
    return out;
}

// The parenthesised groups of a pattern text, as the parse reads them: an
// opening bracket up to the last closing bracket before the next opening one.
std::vector<std::string> GroupTexts(const std::string& pattern) {
    std::vector<std::string> groups;
    size_t pos = pattern.find('(');
    while (pos != std::string::npos) {
        size_t next = pattern.find('(', pos + 1);
        // The closing bracket is searched for backward from just before the next opening one, so
        // in "(19|20)(\d{2})" the first group ends at its own ")"; for the last group next is npos
        // and the search starts at the pattern's end.
        size_t close = pattern.rfind(')', next == std::string::npos ? std::string::npos : next - 1);
        // A "(" with no ")" between it and the next "(" gives no entry, because the ")" found
        // would lie before it.
        if (close != std::string::npos && close > pos) groups.push_back(pattern.substr(pos, close - pos + 1));
        pos = next;
    }
    return groups;
}

// Gives each group a TDatePart from its token and from the groups before it. For "dy mon dd yyyy
// hh24:mi:ss GMTTZR" the groups are month word, day, year, hour, minute, second, the untokened
// "(GMT)", zone hour and zone minute, so ZoneHourGroup is 8 and ZoneMinuteGroup is 9.
void AssignParts(TDateFormatEntry& e) {
    bool seenHour = false, seenMinute = false, seenSecond = false;
    // Serial layouts are the ones named "Excel ..."; their groups are read by pattern text rather
    // than by token.
    e.IsSerial = StartsText("Excel ", e.Name);
    for (size_t i = 0; i < e.Groups.size(); ++i) {
        const std::string& g = e.Groups[i];
        const std::string token = TDateFormatDetector::TokenOf(g);
        TDatePart part = TDatePart::None;
        if (e.IsSerial) {
            // "(\d{1,5})" is the day count; "(\d*)", the only other serial group, is the fraction
            // after the point.
            part = g == R"((\d{1,5}))" ? TDatePart::Serial : TDatePart::SerialFraction;
        } else if (token == "YEAR_4_REG") {
            part = TDatePart::Year4;
        } else if (token == "YEAR_2_REG") {
            // Two digits after the seconds are hundredths ("ss.ff").
            part = seenSecond ? TDatePart::Fraction : TDatePart::Year2;
        } else if (token == "MONTH_D_REG" || token == "MONTH_D_2_REG") {
            part = TDatePart::Month;
        } else if (token == "MONTH_W_REG") {
            part = TDatePart::MonthWord;
        } else if (token == "DAY_REG" || token == "DAY_2_REG") {
            part = TDatePart::Day;
        } else if (token == "HOUR_REG") {
            // The first hour token is the time's hour, and any later one can only come from
            // %ZONE%. The stored number is 1-based because capture group 0 is the whole match, so
            // Groups[i] is capture group i + 1.
            part = seenHour ? TDatePart::ZoneHour : TDatePart::Hour;
            if (seenHour) e.ZoneHourGroup = static_cast<int>(i) + 1;
            seenHour = true;
        } else if (token == "MINUTE_REG") {
            // A minute group is the zone minute only after both the time's minute and a zone hour
            // have been seen.
            part = seenMinute && e.ZoneHourGroup ? TDatePart::ZoneMinute : TDatePart::Minute;
            if (part == TDatePart::ZoneMinute) e.ZoneMinuteGroup = static_cast<int>(i) + 1;
            seenMinute = true;
        } else if (token == "SECOND_REG") {
            part = TDatePart::Second;
            seenSecond = true;
        } else if (token.find('F') != std::string::npos) {
            part = TDatePart::Fraction;
        } else if (g == "(19|20)") {
            part = TDatePart::Century;
        } else if (g == R"((\d))") {
            part = TDatePart::Fraction;
        } else if (g == R"(([^\d\s]*))") {
            part = TDatePart::AmPm;
        }
        // One part per group, None included, so Parts stays index-aligned with Groups.
        e.Parts.push_back(part);
    }
}

// The characters a layout requires and the characters it allows, read from
// its layout text, so that detection skips a pattern without running it when
// the text lacks a separator the layout needs or has one it cannot hold.
void DeriveCharSets(std::string_view layout, TDateFormatEntry& e) {
    // Digits start out allowed, and each literal character of the template is added as both
    // required and allowed. For "yyyy-mm-dd" the result is required {-} and allowed digits plus
    // "-", so a text holding a "/" or lacking a "-" is skipped.
    TCharSet digits;
    for (char c = '0'; c <= '9'; ++c) digits.Add(c);
    e.Allowed.Merge(digits);
    bool open = true;  // no "$" at the end: anything may follow
    for (size_t i = 0; i < layout.size(); ++i) {
        const char c = layout[i];
        if (c == '%') {
            const size_t end = layout.find('%', i + 1);
            const std::string_view name = layout.substr(i + 1, end - i - 1);
            // A month word or an AM/PM run can hold letters and punctuation, so the allowed set is
            // opened up entirely.
            if (name == "MONTH_W_REG" || name == "AMPM") e.Allowed = TCharSet::All();
            // The zone's optional sign and colon; its digits are already allowed.
            if (name == "ZONE") for (char z : std::string_view("+-|:")) e.Allowed.Add(z);
            i = end;
        } else if (c == '\\' && i + 1 < layout.size()) {
            const char k = layout[++i];
            // \s is recorded as a plain space, both required and allowed.
            if (k == 's') e.Required.Add(' '), e.Allowed.Add(' ');
            else if (k == 'w') e.Allowed = TCharSet::All();
            else if (k != 'd') e.Required.Add(k), e.Allowed.Add(k);
        } else if (c == '{') {
            // Skips a repetition count such as {4}, so its digits and comma are not read as
            // separators.
            i = layout.find('}', i);
        } else if (c == '.') {
            e.Allowed = TCharSet::All();  // an unescaped dot: any character
        } else if (c == '$') {
            open = false;
        } else if (c >= '0' && c <= '9') {
            // Digits of alternatives ("(19|20)") are allowed, never required.
        } else if (c != '^' && c != '(' && c != ')' && c != '|' && c != '*' && c != '+' && c != '?') {
            // Any other character is a literal separator or letter, such as "/", ",", "T", "Z" or
            // the letters of "GMT", and the upper-cased detection text must contain it.
            e.Required.Add(c), e.Allowed.Add(c);
        }
    }
    // A template without a closing $, such as the one for "ISODate", lets any text follow what it
    // matches.
    if (open) e.Allowed = TCharSet::All();
}

// Entries keeps the kLayouts order, so an entry's index is its detection rank; ByName maps each
// name to that index.
struct TCatalogue {
    std::vector<TDateFormatEntry> Entries;
    std::map<std::string, size_t, TextLess> ByName;

    TCatalogue() {
        Entries.reserve(std::size(kLayouts));
        for (const auto& [name, layout] : kLayouts) {
            std::string pattern = ExpandLayout(layout);
            // The same template is expanded twice, strict and relaxed. The remaining members start
            // empty or zero and are filled by the next two calls; AssignParts reads Groups, so
            // Groups must already be set here.
            TDateFormatEntry e{name, pattern, TRegex(pattern), TRegex(ExpandLayout(layout, true)), GroupTexts(pattern), {}, 0, 0, false, {}, {}};
            AssignParts(e);
            DeriveCharSets(layout, e);
            // The index is taken before push_back, so it is the new entry's index; emplace keeps
            // the first index if a name repeats.
            ByName.emplace(e.Name, Entries.size());
            Entries.push_back(std::move(e));
        }
    }
};

// Built on first use and shared by every detector; C++ runs the initialisation of a function-local
// static once, even with concurrent callers.
const TCatalogue& Catalogue() {
    static const TCatalogue catalogue;
    return catalogue;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Removes enclosing quote characters; a doubled quote inside becomes one.
std::string Dequote(std::string text, char quote) {
    // A text shorter than two characters, or not quoted at both ends, comes back unchanged.
    if (text.size() < 2 || text.front() != quote || text.back() != quote) return text;
    std::string inner;
    inner.reserve(text.size() - 2);
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        inner += text[i];
        // A doubled quote gives one quote because its second half is skipped; the check i + 2 <
        // size keeps the closing quote from being taken as that second half. For 'a''b' this
        // yields a'b.
        if (text[i] == quote && i + 2 < text.size() && text[i + 1] == quote) ++i;
    }
    return inner;
}

}  // namespace

// Calling Catalogue() here moves the one-time build of every regex to the first construction
// instead of the first detection.
TDateFormatDetector::TDateFormatDetector() : match_(24) { Catalogue(); }

// Trims blanks, then strips one pair of double quotes and then one pair of single quotes, keeping
// letter case. A single-quoted value inside double quotes loses both pairs, while a double-quoted
// value inside single quotes loses only the single quotes.
std::string TDateFormatDetector::Unwrap(std::string_view value) {
    size_t b = 0, e = value.size();
    while (b < e && IsBlank(value[b])) ++b;
    while (e > b && IsBlank(value[e - 1])) --e;
    return Dequote(Dequote(std::string(value.substr(b, e - b)), '"'), '\'');
}

// Like Unwrap but upper-cased before unquoting, so the literal letters of the layouts (T, Z, GMT,
// ISODATE) match in one case.
std::string TDateFormatDetector::DetectionText(std::string_view value) {
    size_t b = 0, e = value.size();
    while (b < e && IsBlank(value[b])) ++b;
    while (e > b && IsBlank(value[e - 1])) --e;
    return Dequote(Dequote(UpperCase(value.substr(b, e - b)), '"'), '\'');
}

int TDateFormatDetector::DetectIndex(std::string_view value) {
    const std::string text = DetectionText(value);
    // The character sets reject most layouts without running their regex: an entry is tried only
    // if the text has every required character and no character outside the allowed set.
    const TCharSet chars = CharsOf(text);
    const auto& entries = Catalogue().Entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TDateFormatEntry& e = entries[i];
        if (!chars.Has(e.Required) || !e.Allowed.Has(chars)) continue;
        // The first match wins, so table order settles ambiguous texts: "mm/dd/yyyy" comes before
        // "dd/mm/yyyy", so a slashed text whose first two numbers are both at most 12 is reported
        // as month first.
        if (e.Regex.Search(text, match_)) return static_cast<int>(i);
    }
    return -1;
}

std::string TDateFormatDetector::Detect(std::string_view value) {
    int index = DetectIndex(value);
    return index < 0 ? std::string(kCannotDetect) : Catalogue().Entries[static_cast<size_t>(index)].Name;
}

size_t TDateFormatDetector::Count() const { return Catalogue().Entries.size(); }

// at() throws std::out_of_range for an index at or past Count().
const TDateFormatEntry& TDateFormatDetector::Entry(size_t index) const { return Catalogue().Entries.at(index); }

int TDateFormatDetector::IndexOf(std::string_view name) const {
    const auto& byName = Catalogue().ByName;
    // -1 for a name not in the catalogue; the lookup goes through the TextLess ordering of ByName
    // rather than a scan.
    auto it = byName.find(name);
    return it == byName.end() ? -1 : static_cast<int>(it->second);
}

// Null for an unknown name; the pointer stays valid as long as the catalogue, which is never
// rebuilt.
const TDateFormatEntry* TDateFormatDetector::Find(std::string_view name) const {
    int index = IndexOf(name);
    return index < 0 ? nullptr : &Catalogue().Entries[static_cast<size_t>(index)];
}

const std::vector<std::pair<std::string, std::string>>& TDateFormatDetector::TokenTable() { return Tokens(); }

// Compares a whole group text with each token pattern through SameText. Groups written by the
// layouts themselves, such as "(19|20)", "(\d)", "(GMT)" or the AM/PM run, give the empty string.
std::string TDateFormatDetector::TokenOf(std::string_view groupText) {
    for (const auto& [pattern, name] : Tokens())
        if (SameText(pattern, groupText)) return name;
    return {};
}

}  // namespace lw
