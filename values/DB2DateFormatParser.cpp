#include "values/DB2DateFormatParser.h"

#include "values/Regex.h"

namespace lw {

namespace {

bool IsDb2Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void TrimRightBlanks(std::string& s) {
    while (!s.empty() && IsDb2Blank(s.back())) s.pop_back();
}

// Removes the zone text [start, end) and the blanks that would be left
// doubled or trailing in its place.
void EraseZone(std::string& value, size_t start, size_t end) {
    value.erase(start, end - start);
    if (start == value.size() || IsDb2Blank(value[start])) {
        size_t b = start;
        while (b > 0 && IsDb2Blank(value[b - 1])) --b;
        value.erase(b, start - b);
    }
}

const TRegex& TrailingZone() {
    static const TRegex regex(R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
    return regex;
}

}  // namespace

TDB2DateFormatParser::TDB2DateFormatParser() : TDateFormatParser() { Initialize(); }

TDB2DateFormatParser::TDB2DateFormatParser(const TUserLocale& locale) : TDateFormatParser(locale) { Initialize(); }

std::string TDB2DateFormatParser::ToDBFormatName(std::string_view name) const {
    std::string out;
    out.reserve(name.size() + 8);
    size_t i = 0;
    while (i < name.size()) {
        if (name[i] != 'f') {
            out += name[i++];
            continue;
        }
        size_t run = 0;
        while (i + run < name.size() && name[i + run] == 'f') ++run;
        i += run;
        // Runs longer than twelve are written in pieces of twelve first.
        for (; run > 12; run -= 12) out += "FF12";
        out += "FF" + std::to_string(run);
    }
    return UpperCase(out);
}

std::string TDB2DateFormatParser::ToDBFormat(std::string_view storedFormat, int /*fieldType*/) const {
    // A whole SQL expression around the value's parameter goes as written.
    if (storedFormat.find("ParamName") != std::string_view::npos) return std::string(storedFormat);
    if (LowerCase(storedFormat) == kDetectPerRecord) return kPerRecordFormat;
    const std::string stored = UpperCase(storedFormat);
    std::string result = stored.find("ISODATE") != std::string::npos ? "yyyy-mm-ddThh24:mi:ss.fffTZR"
                                                                      : std::string(storedFormat);
    result = ToDBFormatName(result);
    result = ReplaceAll(result, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
    result = ReplaceAll(result, "EXCEL DATE", "YYYY-MM-DD");
    result = ReplaceAll(result, "EXCEL TIME", "HH24:MI:SS");
    result = ReplaceAll(result, " TZR", "");
    result = ReplaceAll(result, "TZR", "");
    // Values lose their zone words in AdjustValue; the format must too.
    for (const char* word : {" GMT", " UTC"}) {
        const std::string w = word;
        if (result.size() >= w.size() && result.compare(result.size() - w.size(), w.size(), w) == 0)
            result.erase(result.size() - w.size());
    }
    if (stored.find("DETECT") == std::string::npos) {
        size_t pos = result.find("DTH");
        if (pos != std::string::npos) result[pos + 1] = ' ';
    }
    if (!result.empty() && result.back() == 'Z') result.pop_back();
    return result;
}

void TDB2DateFormatParser::CutZone(std::string& value) {
    const std::string upper = UpperCase(value);
    TDateFormatDetector& detector = Detector();
    TRegexMatch& match = detector.Scratch();
    const TDateFormatEntry* entry = detector.Find(EffectiveFormat());
    if ((!entry || !entry->Regex.Search(upper, match)) && TDateFormatDetector::DetectionText(value) == upper) {
        // The value is not written in its column's layout (or the layout is
        // "ISODate"): the layout it is written in tells where its zone is.
        int index = detector.DetectIndex(upper);
        entry = index < 0 ? nullptr : &detector.Entry(static_cast<size_t>(index));
    } else if (entry && match.Count() == 0) {
        entry = nullptr;
    }
    if (entry) {
        if (entry->ZoneHourGroup == 0 || !match.Matched(entry->ZoneHourGroup)) return;
        size_t start = match.Start(entry->ZoneHourGroup);
        size_t end = match.End(entry->ZoneHourGroup);
        if (entry->ZoneMinuteGroup && match.Matched(entry->ZoneMinuteGroup)) end = match.End(entry->ZoneMinuteGroup);
        const bool hasSign = start > 0 && (value[start - 1] == '+' || value[start - 1] == '-' || value[start - 1] == '|');
        if (hasSign) --start;
        // An unsigned offset glued to the seconds ("10:20:30" read as
        // second 3, zone 0) is no offset: only a signed one, one set apart
        // by blanks or one after "GMT" is cut.
        const bool apart = start > 0 && (IsDb2Blank(value[start - 1]) ||
                                         (start >= 3 && upper.compare(start - 3, 3, "GMT") == 0));
        if (hasSign || apart) EraseZone(value, start, end);
        return;
    }
    TRegexMatch zone(3);
    if (!TrailingZone().Search(value, zone)) return;
    size_t start = zone.Start(0);
    const bool hasSign = value[start] == '+' || value[start] == '-' || value[start] == '|';
    if (hasSign || (start > 0 && IsDb2Blank(value[start - 1]))) EraseZone(value, start, zone.End(0));
}

void TDB2DateFormatParser::AdjustValue() {
    std::string& value = ValueText();
    const std::string& format = EffectiveFormat();
    const TDateLocaleTranslator& translator = Translator();

    // One SQL format serves every row of the column, so a value detected on
    // its own is written in that format's layout.
    if (SameText(GivenFormat(), kDetectPerRecord)) {
        if (format != TDateFormatDetector::kCannotDetect) value = ParseDateTime(value, kDetectPerRecord).ToText(9);
        return;
    }

    if (AmPmFormats().count(format) ||
        (format.find("AM") != std::string::npos && translator.HasLocalAmPm(value) &&
         AmPmFormats().insert(format).second)) {
        value = translator.ToEnglishAmPm(value);
    }
    if (MonthFormats().count(format) ||
        (UpperCase(format).find("MON") != std::string::npos && translator.HasLocalMonth(value) &&
         MonthFormats().insert(format).second)) {
        value = translator.ToEnglishMonths(value);
    }
    const bool iso = format.find("ISODate") != std::string::npos;
    if (iso) {
        // The wrapper is found in any letter case, as detection finds it; a
        // value without it is kept as it is.
        const std::string upper = UpperCase(value);
        size_t open = upper.find("ISODATE(\"");
        if (open != std::string::npos) {
            size_t from = open + 9;
            size_t close = value.find("\")", from);
            if (close != std::string::npos) value = value.substr(from, close - from);
        }
    }
    if (iso || format.find("TZR") != std::string::npos) CutZone(value);
    if (iso || format.find("TZR") != std::string::npos || format.find("GMT") != std::string::npos ||
        format.find("UTC") != std::string::npos) {
        for (const char* word : {"GMT", "UTC"}) {
            if (value.size() >= 3 && value.compare(value.size() - 3, 3, word) == 0) {
                value.erase(value.find(word));
                TrimRightBlanks(value);
            }
        }
    }
    // The "T" between date and time; a "T" of a word ("Tue", "OCT") stays.
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == 'T' && IsDigit(value[i - 1]) && IsDigit(value[i + 1])) {
            value[i] = ' ';
            break;
        }
    }
    if (value.size() > 1 && value.back() == 'Z' && IsDigit(value[value.size() - 2])) value.pop_back();
}

}  // namespace lw
