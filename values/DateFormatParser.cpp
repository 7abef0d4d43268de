/*
 * Initialize maps each DB form to its catalogue name and builds the choice list, and FormatInfo
 * caches what each format text stands for. NormalizeValue, CheckValue and ParseDateTime all start
 * from that cached information. Detection goes to the detector; parsing matches the upper-cased
 * text against an entry's strict pattern, then its relaxed one, and reads each group by its
 * TDatePart. ParseIn keeps its last valid result, so the same entry and text are parsed once. The
 * hooks InitNativeFormats, ConvertNative and AdjustValue let a dialect add native formats and
 * rewrite values.
 */
#include "values/DateFormatParser.h"

#include <charconv>

#include "base/Error.h"

namespace lw {

namespace {

// ParseIn returns this instead of raising for an unknown layout, a value matching neither pattern,
// or a serial that is not a number.
const TDateTime kNoDate{};  // 1900-01-01 00:00:00

[[noreturn]] void InvalidDate(std::string_view value) {
    throw ConversionError("'" + std::string(value) + "' is not a valid date and time");
}

bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Returns -1 for empty, non-digit or overflowing text, because from_chars must consume every
// character: "12a" gives -1.
int ToInt(std::string_view digits) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && ptr == digits.data() + digits.size() ? value : -1;
}

// Nanoseconds of a decimal fraction written with any number of digits.
int FractionNanos(std::string_view digits) {
    // Pads or cuts to exactly nine digits: "12" gives 120000000 (120 ms), "1234567" gives
    // 123456700, and digits past the ninth are dropped, not rounded.
    int nanos = 0;
    for (size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return nanos;
}

// A spreadsheet serial: digits, optionally one decimal mark ("." or the
// locale's) and more digits, an optional leading minus. False otherwise.
bool ReadSerial(std::string_view text, const std::string& separator, double& out) {
    std::string plain(Trim(text));
    // Only the first locale separator becomes "."; with "," as separator "45000,5" reads as
    // 45000.5, and a second "," later fails the character scan.
    if (!separator.empty() && separator != ".") {
        size_t pos = plain.find(separator);
        if (pos != std::string::npos) plain.replace(pos, separator.size(), ".");
    }
    if (plain.empty()) return false;
    size_t digits = 0, marks = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        char c = plain[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++marks;
        else if (!(c == '-' && i == 0)) return false;
    }
    // A minus counts only as the first character, so "-" alone fails here for having no digits.
    if (digits == 0 || marks > 1) return false;
    // The scan only counts characters; parsing must still consume the whole text, and a range
    // error also gives false.
    auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), out);
    return ec == std::errc() && ptr == plain.data() + plain.size();
}

// Removes one pair of enclosing quotes when no quote of that kind is inside.
// Quotes are never un-doubled: callers may pass text already escaped for an
// SQL literal, and un-doubling it would undo the escaping.
std::string_view StripEnclosingQuotes(std::string_view text) {
    // Double quotes go first, then single, so a value wrapped in both loses both pairs; a pair
    // stays when another quote of its kind is inside, as in 'it''s'.
    for (char q : {'"', '\''}) {
        if (text.size() >= 2 && text.front() == q && text.back() == q && text.find(q, 1) == text.size() - 1)
            text = text.substr(1, text.size() - 2);
    }
    return text;
}

// out = the ASCII upper case of text, in out's own storage.
void AssignUpper(std::string& out, std::string_view text) {
    // Only a-z change, so lengths and offsets stay equal to text's, which ParseIn relies on when
    // it reads groups from the original text.
    out.assign(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool IsSerialName(std::string_view name) {
    // The comparison is case-sensitive, against the catalogue spelling.
    return name == "Excel DateTime" || name == "Excel Date" || name == "Excel Time";
}

}  // namespace

TDateFormatParser::TDateFormatParser() : TDateFormatParser(TUserLocale::Current()) {}

TDateFormatParser::TDateFormatParser(const TUserLocale& locale)
    : detector_(std::make_unique<TDateFormatDetector>()),
      translator_(std::make_unique<TDateLocaleTranslator>(locale)),
      decimalSeparator_(locale.DecimalSeparator) {
    // During this constructor a virtual call reaches this class's ToDBFormatName only, so derived
    // classes must run Initialize again for their DB forms.
    Initialize();
}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::Initialize() {
    // Everything is emptied first because a derived constructor runs this a second time; the
    // format cache and the last parse would otherwise keep answers built on the base DB forms.
    dbNames_.clear();
    lastFormat_.clear();
    lastResolved_.clear();
    formatInfos_.clear();
    parsedEntry_ = nullptr;
    nativeFormats_.clear();
    choices_.clear();
    for (size_t i = 0; i < detector_->Count(); ++i) {
        const std::string& name = detector_->Entry(i).Name;
        // emplace keeps the first catalogue name when two layouts share a DB form, while the
        // choice list below lists each of them.
        dbNames_.emplace(ToDBFormatName(name), name);
    }
    InitNativeFormats();
    choices_.push_back(kAutoDetect);
    for (size_t i = 0; i < detector_->Count(); ++i) choices_.push_back(ToDBFormatName(detector_->Entry(i).Name));
}

std::string TDateFormatParser::DetectFormat(std::string_view value) {
    // Every detection, including each sample value of DetectColumnFormat, empties the month and
    // AM/PM caches first.
    ResetCaches();
    return detector_->Detect(value);
}

void TDateFormatParser::ResetCaches() {
    monthFormats_.clear();
    amPmFormats_.clear();
}

std::string TDateFormatParser::ToDBFormatName(std::string_view name) const { return std::string(name); }

std::string TDateFormatParser::DefaultDBFormat() const { return ToDBFormatName("yyyy-mm-dd hh24:mi:ss"); }

std::string TDateFormatParser::DetectDBFormat(std::string_view value) {
    std::string format = DetectFormat(value);
    // Upper-casing makes any letter case of the undetectable answer fall back to the default.
    if (UpperCase(format) == "CANNOT DETECT") return DefaultDBFormat();
    return ToDBFormatName(format);
}

std::string TDateFormatParser::ToDBFormat(std::string_view storedFormat, int /*fieldType*/) const {
    return std::string(storedFormat);
}

std::string TDateFormatParser::CatalogueNameOf(std::string_view dbForm) const {
    auto it = dbNames_.find(dbForm);
    return it == dbNames_.end() ? std::string() : it->second;
}

bool TDateFormatParser::IsKnownFormat(std::string_view format) {
    const std::string_view text = TrimView(format);
    // Empty and "Auto Detect" are known without a cache entry; "detect per record" is known
    // through PerRecord.
    if (text.empty() || SameText(text, kAutoDetect)) return true;
    const TFormatInfo& info = FormatInfo(text);
    // Given covers a catalogue name typed directly, Entry a DB form that maps back to a layout,
    // Native a dialect format and Serial the three spreadsheet layouts.
    return info.PerRecord || info.Given || info.Entry || info.Native || info.Serial;
}

std::string TDateFormatParser::ResolveFormat(std::string_view format) const {
    // A column passes the same format for every value: remember the last.
    if (format == lastFormat_) return lastResolved_;
    auto it = dbNames_.find(format);
    lastFormat_ = std::string(format);
    // An unknown text resolves to itself, so FormatInfo can still find it among native formats or
    // serial names.
    lastResolved_ = it == dbNames_.end() ? std::string(format) : it->second;
    return lastResolved_;
}

const TDateFormatParser::TFormatInfo& TDateFormatParser::FormatInfo(std::string_view format) {
    auto it = formatInfos_.find(format);
    if (it != formatInfos_.end()) return it->second;
    // Formats come from column settings: a handful. Texts without end (a
    // caller passing each value's own) must not grow the cache without end.
    if (formatInfos_.size() >= 64) formatInfos_.clear();
    TFormatInfo info;
    // The per-record keyword is compared lower-cased, so it matches in any letter case.
    info.PerRecord = LowerCase(format) == kDetectPerRecord;
    info.Resolved = ResolveFormat(format);
    // Given is set when the text is itself a catalogue name, Entry when its resolution is one.
    info.Given = detector_->Find(format);
    info.Entry = detector_->Find(info.Resolved);
    info.Native = nativeFormats_.count(info.Resolved) != 0;
    info.Serial = IsSerialName(info.Resolved);
    return formatInfos_.emplace(std::string(format), std::move(info)).first->second;
}

std::string TDateFormatParser::NormalizeValue(std::string_view value, std::string_view format) {
    if (value.empty()) return {};
    const std::string_view stripped = StripEnclosingQuotes(TrimView(value));
    // A value of only blanks or only an enclosing quote pair also gives "" without consulting the
    // format.
    if (stripped.empty()) return {};
    // value_ and givenFormat_ are what the hooks read and rewrite through ValueText() and
    // GivenFormat().
    value_.assign(stripped);
    givenFormat_.assign(format);
    const TFormatInfo& info = FormatInfo(format);
    bool native = false, serial = false;
    if (info.PerRecord) {
        // Per record, the layout is detected for each value, so native and serial handling is
        // decided value by value; "Cannot Detect" is no serial name.
        effectiveFormat_ = detector_->Detect(value_);
        native = nativeFormats_.count(effectiveFormat_) != 0;
        serial = IsSerialName(effectiveFormat_);
    } else {
        effectiveFormat_.assign(info.Resolved);
        native = info.Native;
        serial = info.Serial;
    }
    // Native conversion wins over serial, and AdjustValue runs for every non-empty value,
    // converted or not.
    if (native)
        ConvertNative();
    else if (serial)
        ConvertSerial();
    AdjustValue();
    return value_;
}

void TDateFormatParser::CheckValue(std::string_view value, std::string_view format) {
    const TFormatInfo& info = FormatInfo(format);
    // Per-record formats accept every value.
    if (info.PerRecord) return;
    // The format as a layout name and as the layout its DB form stands for:
    // a value written in either is accepted.
    const TDateFormatEntry* entries[] = {info.Given, info.Entry};
    // After the quote stripping, Unwrap may remove a further enclosing pair and un-double inner
    // quotes, so matching sees the plain text.
    const std::string text = TDateFormatDetector::Unwrap(StripEnclosingQuotes(TrimView(value)));
    AssignUpper(upper_, text);
    bool known = false;
    for (const TDateFormatEntry* entry : entries) {
        if (!entry) continue;
        // Reaching a serial or ISODate entry ends the check without error, even if the other entry
        // would not match.
        if (entry->IsSerial || entry->Name == "ISODate") return;
        known = true;
        TRegexMatch& match = detector_->Scratch();
        // The relaxed pattern lets a value such as month 13 reach ParseIn, which then raises "not
        // a valid date and time" instead of the layout error.
        if (entry->Regex.Search(upper_, match) || entry->RelaxedRegex.Search(upper_, match)) {
            // Raises for 31 April, hour 25, ...; the layout is the one the
            // entry's name resolves to, as when the name is passed as a format.
            const TFormatInfo& named = FormatInfo(entry->Name);
            ParseIn(value, named.Entry, named.PerRecord);
            return;
        }
    }
    // known stays false when neither format text names a layout, so such formats accept every
    // value.
    if (known)
        throw ConversionError("'" + std::string(value) + "' is not a valid date for the layout " + std::string(format));
}

void TDateFormatParser::ConvertSerial() {
    double serial = 0;
    // A text that is not a plain number is left as it is.
    if (!ReadSerial(value_, decimalSeparator_, serial)) return;
    const TDateTime moment = TDateTime::FromSerial(serial);
    // The text takes the layout the column's format promises the database.
    if (effectiveFormat_ == "Excel Time")
        value_ = moment.TimeText();
    else if (effectiveFormat_ == "Excel Date")
        value_ = moment.DateText();
    else
        value_ = moment.ToText();
}

TDateTime TDateFormatParser::ParseDateTime(std::string_view value, std::string_view format) {
    const TFormatInfo& info = FormatInfo(format);
    return ParseIn(value, info.Entry, info.PerRecord);
}

TDateTime TDateFormatParser::ParseIn(std::string_view value, const TDateFormatEntry* entry, bool perRecord) {
    // The value is unwrapped here, so callers may pass it quoted.
    const std::string text = TDateFormatDetector::Unwrap(value);
    if (perRecord) {
        int index = detector_->DetectIndex(text);
        entry = index < 0 ? nullptr : &detector_->Entry(static_cast<size_t>(index));
    }
    if (!entry) return kNoDate;
    // Only results that passed IsValid are stored, so an invalid value raises again on each call.
    if (entry == parsedEntry_ && text == parsedText_) return parsed_;
    if (entry->Name == "ISODate") {
        // The date inside the wrapper, in whatever layout it is written.
        const std::string upperText = UpperCase(text);
        const size_t open = upperText.find("ISODATE(\"");
        const size_t close = open == std::string::npos ? open : text.find("\")", open + 9);
        if (close == std::string::npos) return kNoDate;
        // The inner text is parsed with per-record detection, so any catalogue layout may sit
        // inside, and a nested ISODate is unwrapped again.
        return ParseDateTime(text.substr(open + 9, close - open - 9), kDetectPerRecord);
    }
    if (entry->IsSerial) {
        // Any serial number, so that one beyond the date range raises
        // rather than passing as "no date".
        double serial = 0;
        if (!ReadSerial(text, decimalSeparator_, serial)) return kNoDate;
        return TDateTime::FromSerial(serial);
    }
    // Matching runs on the upper-cased text, so that "T", "Z" and month
    // words match in any letter case; parts are read from the text itself
    // (ASCII upper-casing keeps every offset).
    AssignUpper(upper_, text);
    TRegexMatch& match = detector_->Scratch();
    // The strict pattern is tried first, the relaxed one second; matching neither gives kNoDate,
    // not an error.
    if (!entry->Regex.Search(upper_, match) && !entry->RelaxedRegex.Search(upper_, match)) return kNoDate;

    TDateTime result;
    // -1 marks century and two-digit year as unseen; amPm is 0 for none, 1 for AM and 2 for PM, as
    // the adjustment below uses them.
    int century = -1, year2 = -1, amPm = 0;
    for (size_t i = 0; i < entry->Parts.size(); ++i) {
        const int group = static_cast<int>(i) + 1;
        // A group that took no part in the match leaves the TDateTime default for its part.
        if (!match.Matched(group)) continue;
        const std::string_view part = TrimView(match.Group(text, group));
        // A numeric part that is not all digits after trimming keeps the default, except Century,
        // which ToInt turns into -1 so the year falls back to 20.
        const bool digits = IsDigits(part);
        switch (entry->Parts[i]) {
            case TDatePart::Century: century = ToInt(part); break;
            case TDatePart::Year4: if (digits) result.Year = ToInt(part); break;
            case TDatePart::Year2: if (digits) year2 = ToInt(part); break;
            case TDatePart::Month: if (digits) result.Month = ToInt(part); break;
            case TDatePart::MonthWord: {
                // Month words go through the locale translator, and 0 there means an unknown word,
                // which raises.
                int month = translator_->MonthWordToNumber(part);
                if (month == 0) InvalidDate(value);
                result.Month = month;
                break;
            }
            case TDatePart::Day: if (digits) result.Day = ToInt(part); break;
            case TDatePart::Hour: if (digits) result.Hour = ToInt(part); break;
            case TDatePart::Minute: if (digits) result.Minute = ToInt(part); break;
            case TDatePart::Second: if (digits) result.Second = ToInt(part); break;
            case TDatePart::Fraction: if (digits) result.Nanosecond = FractionNanos(part); break;
            case TDatePart::AmPm:
                if (!part.empty()) {
                    amPm = translator_->AmPmKind(part);
                    if (amPm == 0) InvalidDate(value);
                }
                break;
            default: break;
        }
    }
    // Century "19" and year "99" give 1999; without a century group "99" gives 2099.
    if (year2 >= 0) result.Year = (century >= 0 ? century : 20) * 100 + year2;
    // Only hours 0-12 are adjusted: 12 AM becomes 0, 3 PM becomes 15, and a larger hour with AM/PM
    // text stays as written.
    if (amPm != 0 && result.Hour <= 12) {
        if (amPm == 2 && result.Hour < 12) result.Hour += 12;
        if (amPm == 1 && result.Hour == 12) result.Hour = 0;
    }
    // Validity is checked on the assembled parts, so 31 April or hour 25 let through by the
    // relaxed pattern raise here.
    if (!result.IsValid()) InvalidDate(value);
    parsedEntry_ = entry;
    parsedText_ = text;
    parsed_ = result;
    return result;
}

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, size_t column) {
    const std::string defaultFormat = DefaultDBFormat();
    std::string result = defaultFormat;
    // Nothing is detected when there are no rows or the first row lacks the column; later short
    // rows are skipped.
    if (rows.empty() || rows.front().size() < column + 1) return result;
    for (const auto& row : rows) {
        if (column >= row.size()) continue;
        const std::string& value = row[column];
        if (value.empty() || UpperCase(value) == "N/A") continue;
        // Each value overwrites result, so the last one decides: an undetectable last value falls
        // back to the default even when earlier ones were detected.
        result = DetectFormat(value);
    }
    if (SameText(result, TDateFormatDetector::kCannotDetect)) result = defaultFormat;
    // The default is already a DB form, so only a detected catalogue name is converted.
    if (result != defaultFormat) result = ToDBFormatName(result);
    return result;
}

std::string TDateFormatParser::DetectColumnFormatRaw(const TSampleRows& rows, size_t column) {
    std::string result = "CANNOT DETECT";
    if (rows.empty() || rows.front().size() < column + 1) return result;
    for (const auto& row : rows) {
        if (column >= row.size()) continue;
        // Unlike DetectColumnFormat, "N/A" is detected too and the result stays a catalogue name,
        // not a DB form.
        if (!row[column].empty()) result = DetectFormat(row[column]);
    }
    return result;
}

}  // namespace lw
